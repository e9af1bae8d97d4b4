#pragma once
// Internal to platform/fmx: standard controls paint through the application's QStyle on the
// canvas's painter, in the control's local coordinates.
#include <QPainter>
#include <cmath>
#include <QStyle>
#include <QStyleOption>

#include "platform/fmx/Controls.h"

namespace fmx {

// The style the standard controls paint with (the application's; Fusion in tests).
QStyle& AppStyle();
// The painter of the canvas the control paints on now (nullptr when it paints elsewhere, such
// as a recording canvas).
QPainter* StylePainter(TControl& AControl);
// The option's rectangle, palette, font metrics and state from the control: enabled, focus
// (or AFocusedLook), hover.
void InitStyleOption(QStyleOption& AOption, TControl& AControl, const TRectF& ARect, bool AFocusedLook = false);
inline QRect ToQRect(const TRectF& R) {
  return QRect(int(std::lround(R.Left)), int(std::lround(R.Top)), int(std::lround(R.Width())),
               int(std::lround(R.Height())));
}

}  // namespace fmx
