/*
 * Builds the Qt objects the canvas paints with from the framework's value types: blank images at
 * the framework's fixed resolution, fonts, brushes, pens and paths. Font sizes go from logical
 * pixels to points. Gradients are set in Qt's object mode, so their coordinates are fractions of
 * the filled shape's bounding box. ToQPen builds its brush with ToQBrush and adds caps, joins and
 * dashes. Paths are copied point by point.
 */
#include "platform/fmx/QtBridge.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace fmx {

QImage NewImage(int AWidth, int AHeight) {
  // QImage leaves new pixel data uninitialised, so the fill below is needed to start every image
  // fully transparent.
  QImage img(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  img.setDotsPerMeterX(kDotsPerMeter);
  img.setDotsPerMeterY(kDotsPerMeter);
  img.fill(Qt::transparent);
  return img;
}

QPaintDevice* MeasureDevice() {
  // The image is made on the first call and the same one is returned from then on.
  static QImage device = NewImage(1, 1);
  return &device;
}

QFont ToQFont(const TFont& AFont) {
  EnsureQtApplication();
  QFont f(ToQString(AFont.Family()));
  // Logical pixels to points at 96 dpi: 16 px gives 12 pt. A size of zero or less becomes 0.75 pt,
  // the point size of one pixel.
  f.setPointSizeF(AFont.Size() > 0 ? AFont.Size() * kPointsPerPixel : 0.75);
  f.setBold(AFont.Style().Contains(TFontStyle::Bold));
  f.setItalic(AFont.Style().Contains(TFontStyle::Italic));
  f.setUnderline(AFont.Style().Contains(TFontStyle::Underline));
  f.setStrikeOut(AFont.Style().Contains(TFontStyle::StrikeOut));
  // Unhinted outlines keep advances fractional and the same at every size and position.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QBrush ToQBrush(const TBrush& ABrush, const QRectF& ARect) {
  switch (ABrush.Kind()) {
    case TBrushKind::None:
      return Qt::NoBrush;
    case TBrushKind::Solid:
      return QBrush(ToQColor(ABrush.Color()));
    case TBrushKind::Gradient: {
      const TGradient& g = ABrush.Gradient();
      QGradientStops stops;
      for (const TGradientPoint& p : g.Points) {
        // Qt takes stop offsets only in the range 0 to 1, so out-of-range offsets are pinned to
        // the nearest end.
        qreal at = std::clamp<qreal>(p.Offset, 0, 1);
        // Qt keeps one of two stops at one offset, which loses a hard step: the later one moves
        // by the smallest distance Qt keeps apart (the earlier one, at the end).
        constexpr qreal kApart = 1e-9;
        // Two points at 0.5 give stops at 0.5 and 0.5 + 1e-9; two at 1.0 give stops at 1 - 1e-9
        // and 1.0.
        if (!stops.isEmpty() && std::abs(at - stops.back().first) < kApart) {
          if (at + kApart <= 1)
            at += kApart;
          else
            stops.back().first = at - kApart;
        }
        stops.append({at, ToQColor(p.Color)});
      }
      if (g.Style == TGradientStyle::Radial) {
        // In object mode, a centre of (0.5, 0.5) and a radius of 0.5 span the shape's bounding
        // box. A box that is not square stretches the circle to an ellipse that touches all four
        // sides. The centre given to the constructor is replaced by setCenter.
        QRadialGradient q(ARect.center(), 0.5);
        q.setCoordinateMode(QGradient::ObjectMode);
        q.setCenter(0.5, 0.5);
        q.setFocalPoint(0.5, 0.5);
        q.setStops(stops);
        return QBrush(q);
      }
      // Start and stop are fractions of the shape's bounds, so (0,0) to (0,1) runs from the top
      // edge to the bottom edge.
      QLinearGradient q(ToQPointF(g.StartPosition), ToQPointF(g.StopPosition));
      q.setCoordinateMode(QGradient::ObjectMode);
      q.setStops(stops);
      return QBrush(q);
    }
    case TBrushKind::Bitmap: {
      const TBitmap* bmp = ABrush.BitmapOrNull();
      if (!bmp || bmp->IsEmpty()) return Qt::NoBrush;
      QBrush b(TBitmapAccess::Image(*bmp));
      // The translation moves the tile's origin to ARect's top-left corner.
      b.setTransform(QTransform::fromTranslate(ARect.left(), ARect.top()));
      return b;
    }
  }
  return Qt::NoBrush;
}

QPen ToQPen(const TStrokeBrush& AStroke, const QRectF& ARect) {
  // A thickness of zero or less gives no pen at all. Qt would otherwise draw width 0 as a
  // one-pixel cosmetic line.
  if (AStroke.Kind() == TBrushKind::None || AStroke.Thickness() <= 0) return Qt::NoPen;
  QPen pen(ToQBrush(AStroke, ARect), AStroke.Thickness());
  pen.setCapStyle(AStroke.Cap() == TStrokeCap::Round ? Qt::RoundCap : Qt::FlatCap);
  switch (AStroke.Join()) {
    case TStrokeJoin::Miter: pen.setJoinStyle(Qt::MiterJoin); break;
    case TStrokeJoin::Round: pen.setJoinStyle(Qt::RoundJoin); break;
    case TStrokeJoin::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
  }
  // Dash and gap lengths in units of the thickness.
  QList<qreal> pattern;
  switch (AStroke.Dash()) {
    case TStrokeDash::Solid: break;
    // At thickness 2, {3, 1} draws 6-pixel dashes with 2-pixel gaps.
    case TStrokeDash::Dash: pattern = {3, 1}; break;
    case TStrokeDash::Dot: pattern = {1, 1}; break;
    case TStrokeDash::DashDot: pattern = {3, 1, 1, 1}; break;
    case TStrokeDash::DashDotDot: pattern = {3, 1, 1, 1, 1, 1}; break;
    case TStrokeDash::Custom:
      // Entries of zero or less become 0.01, so each one stays a positive length.
      for (float v : AStroke.DashArray()) pattern.append(v > 0 ? v : 0.01);
      // An odd pattern {2, 1, 1} becomes {2, 1, 1, 2, 1, 1}, so dashes and gaps alternate across
      // repeats.
      if (pattern.size() % 2) pattern.append(pattern);  // Qt wants dash-gap pairs
      break;
  }
  // Solid, or a custom array with no entries, leaves the pattern empty, and the pen stays a solid
  // line.
  if (!pattern.isEmpty()) {
    pen.setDashPattern(pattern);
    pen.setDashOffset(AStroke.DashOffset());
  }
  return pen;
}

QPainterPath ToQPainterPath(const TPathData& APath) {
  QPainterPath path;
  const auto& pts = APath.Points();
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPathPoint& p = pts[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: path.moveTo(ToQPointF(p.Point)); break;
      case TPathPointKind::LineTo: path.lineTo(ToQPointF(p.Point)); break;
      case TPathPointKind::Close: path.closeSubpath(); break;
      case TPathPointKind::CurveTo:
        // A CurveTo point and the two points after it are taken as the first control point, second
        // control point and end point, whatever kinds those two points have. A CurveTo with fewer
        // than two points after it is dropped.
        if (i + 2 < pts.size()) {
          path.cubicTo(ToQPointF(p.Point), ToQPointF(pts[i + 1].Point), ToQPointF(pts[i + 2].Point));
          i += 2;
        }
        break;
    }
  }
  return path;
}

}  // namespace fmx
