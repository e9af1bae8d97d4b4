#pragma once
// Internal to platform/fmx: lays text out with Qt's line breaker in the framework's model
// (alignment inside a rectangle, word wrap, trimming with an ellipsis) and draws the result.
#include <QFont>
#include <QPainter>
#include <QString>
#include <string>
#include <vector>

#include "platform/fmx/Graphics.h"
#include "platform/fmx/Types.h"

namespace fmx {

struct TQtTextLine {
  QString Text;
  QPointF TopLeft;
  qreal Width = 0;
};

struct TQtTextBlock {
  QFont Font;
  qreal Ascent = 0;
  std::vector<TQtTextLine> Lines;
  TRectF Bounds;  // the rectangle the lines take
};

struct TQtTextParams {
  TRectF Box;
  bool WordWrap = false;
  TTextAlign HorzAlign = TTextAlign::Leading;
  TTextAlign VertAlign = TTextAlign::Leading;
  TTextTrimming Trimming = TTextTrimming::None;
  bool RightToLeft = false;
};

// Where a line of a free ASpace starts by the alignment (mirrored right to left).
qreal AlignOffset(TTextAlign AAlign, qreal ASpace, bool ARightToLeft);
TQtTextBlock LayoutText(const TFont& AFont, const std::string& AText, const TQtTextParams& AParams);
void DrawTextBlock(QPainter& APainter, const TQtTextBlock& ABlock);

}  // namespace fmx
