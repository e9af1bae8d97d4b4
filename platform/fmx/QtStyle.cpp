/*
 * Lets controls draw with the application's QStyle. It provides the style itself, a painter taken
 * from the control's canvas, and a style option filled from the control's enabled, focus and
 * mouse-over state.
 */
#include "platform/fmx/QtStyle.h"

#include <QApplication>
#include <QFontMetrics>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtCanvas.h"

namespace fmx {

QStyle& AppStyle() {
  EnsureQtApplication();
  return *QApplication::style();
}

QPainter* StylePainter(TControl& AControl) {
  auto* canvas = dynamic_cast<TQtCanvas*>(AControl.Canvas());
  // Gives nullptr when the canvas is not a TQtCanvas or no scene is open, so callers must check.
  if (!canvas || !canvas->InScene()) return nullptr;
  return &canvas->StylePainter(AControl.AbsoluteOpacity());
}

void InitStyleOption(QStyleOption& O, TControl& C, const TRectF& ARect, bool AFocusedLook) {
  EnsureQtApplication();
  O.rect = ToQRect(ARect);
  O.palette = QApplication::palette();
  O.fontMetrics = QFontMetrics(QApplication::font());
  // The direction is always left to right. A disabled control gets the palette's disabled colour
  // group and no enabled flag.
  O.direction = Qt::LeftToRight;
  O.state = QStyle::State_None;
  if (C.AbsoluteEnabled()) {
    O.state |= QStyle::State_Enabled;
  } else {
    O.palette.setCurrentColorGroup(QPalette::Disabled);
  }
  if (C.IsFocused() || AFocusedLook) O.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  if (C.IsMouseOver()) O.state |= QStyle::State_MouseOver;
}

}  // namespace fmx
