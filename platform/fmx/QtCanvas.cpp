/*
 * Paints on a QImage through a QPainter that exists only within a scene. Nested BeginScene calls
 * are counted, so only the outermost one opens the painter and only the matching EndScene closes
 * it. Every drawing call needs an open scene, since Painter raises otherwise. Rectangles, with or
 * without corners, are built as paths by RectPath and AddCorner. All shapes end in FillShape or
 * StrokeShape, which wrap each opacity change in a save and restore of the painter. Text is laid
 * out by LayoutText and drawn by DrawTextBlock.
 */
#include "platform/fmx/QtCanvas.h"

#include <QPainterPathStroker>
#include <algorithm>

#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtText.h"
#include "platform/rtl/Exceptions.h"

namespace fmx {
namespace {

struct TCornerRadii {
  // Indexed by TCorner(i), as the loop in Radii casts it.
  qreal rx[4] = {0, 0, 0, 0}, ry[4] = {0, 0, 0, 0};  // TopLeft, TopRight, BottomLeft, BottomRight
};

TCornerRadii Radii(const QRectF& R, float XRadius, float YRadius, TCorners ACorners) {
  TCornerRadii c;
  // Radii are capped at half the side: a 40 x 20 rectangle with radius 15 gets rx 15 and ry 10.
  // Corners outside ACorners keep 0.
  qreal rx = std::clamp<qreal>(XRadius, 0, R.width() / 2), ry = std::clamp<qreal>(YRadius, 0, R.height() / 2);
  for (int i = 0; i < 4; ++i)
    if (ACorners.Contains(TCorner(i))) {
      c.rx[i] = rx;
      c.ry[i] = ry;
    }
  return c;
}

// Goes from the current point around one corner at APoint to the next side. AFrom and ATo are
// the points where the corner starts and ends.
void AddCorner(QPainterPath& P, QPointF ACorner, QPointF AFrom, QPointF ATo, TCornerType AType) {
  // A zero radius makes both ends meet at the corner, which then becomes a sharp vertex.
  if (AFrom == ATo) {
    P.lineTo(ACorner);
    return;
  }
  switch (AType) {
    case TCornerType::Round: {
      // Quarter ellipse approximated by a cubic with the usual control distance.
      const qreal k = 0.5522847;
      // Each control point lies about 0.5523 of the way from its end toward the corner.
      P.cubicTo(AFrom + (ACorner - AFrom) * k, ATo + (ACorner - ATo) * k, ATo);
      break;
    }
    case TCornerType::Bevel:
      P.lineTo(ATo);
      break;
    case TCornerType::InnerRound: {
      // The corner is mirrored through the midpoint of its two ends, so the arc bulges into the
      // shape. A corner at (10,0) with ends (8,0) and (10,2) gives (8,2).
      QPointF inner = AFrom + ATo - ACorner;
      const qreal k = 0.5522847;
      P.cubicTo(AFrom + (inner - AFrom) * k, ATo + (inner - ATo) * k, ATo);
      break;
    }
    case TCornerType::InnerLine: {
      QPointF inner = AFrom + ATo - ACorner;
      P.lineTo(inner);
      P.lineTo(ATo);
      break;
    }
  }
}

QPainterPath RectPath(const QRectF& R, float XRadius, float YRadius, TCorners ACorners,
                      TCornerType AType) {
  QPainterPath p;
  // Any radius of zero or less, or an empty corner set, gives a plain rectangle.
  if (XRadius <= 0 || YRadius <= 0 || ACorners.Empty()) {
    p.addRect(R);
    return p;
  }
  TCornerRadii c = Radii(R, XRadius, YRadius, ACorners);
  qreal l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
  // Runs clockwise from where the top-left corner ends. A corner left out has radius 0 and
  // collapses to a vertex in AddCorner.
  p.moveTo(l + c.rx[0], t);
  p.lineTo(r - c.rx[1], t);
  AddCorner(p, {r, t}, {r - c.rx[1], t}, {r, t + c.ry[1]}, AType);
  p.lineTo(r, b - c.ry[3]);
  AddCorner(p, {r, b}, {r, b - c.ry[3]}, {r - c.rx[3], b}, AType);
  p.lineTo(l + c.rx[2], b);
  AddCorner(p, {l, b}, {l + c.rx[2], b}, {l, b - c.ry[2]}, AType);
  p.lineTo(l, t + c.ry[0]);
  AddCorner(p, {l, t}, {l, t + c.ry[0]}, {l + c.rx[0], t}, AType);
  p.closeSubpath();
  return p;
}

}  // namespace

TQtCanvas::~TQtCanvas() {
  // A canvas destroyed in the middle of a scene still ends its painter.
  if (FPainter) FPainter->end();
}

QPainter& TQtCanvas::Painter() {
  if (!FPainter) throw rtl::EInvalidOperation("Canvas painted outside BeginScene/EndScene");
  return *FPainter;
}

bool TQtCanvas::BeginScene() {
  // Nested calls only count up and reuse the painter that is already open.
  if (FSceneCount > 0) {
    ++FSceneCount;
    return true;
  }
  if (FImage.isNull()) return false;
  EnsureQtApplication();
  FPainter = std::make_unique<QPainter>();
  // If begin fails, the painter is dropped, so InScene stays false and the count stays 0.
  if (!FPainter->begin(&FImage)) {
    FPainter.reset();
    return false;
  }
  FPainter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
  // The painter starts in the canvas's current matrix, and SetMatrix keeps it in step afterwards.
  FPainter->setTransform(ToQTransform(Matrix()));
  FSceneCount = 1;
  return true;
}

void TQtCanvas::EndScene() {
  // An EndScene with no scene open is ignored, and only the last of the nested calls ends the
  // painter.
  if (FSceneCount == 0) return;
  if (--FSceneCount > 0) return;
  FPainter->end();
  FPainter.reset();
}

QPainter& TQtCanvas::StylePainter(float AOpacity) {
  QPainter& p = Painter();
  // Pen and brush are reset so QStyle starts from nothing. No state is saved here, so these
  // settings stay until they are restored or the scene ends.
  p.setOpacity(std::clamp(AOpacity, 0.0f, 1.0f));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::NoBrush);
  return p;
}

void TQtCanvas::SetMatrix(const TMatrix& AMatrix) {
  TCanvas::SetMatrix(AMatrix);
  if (FPainter) FPainter->setTransform(ToQTransform(AMatrix));
}

// Logical size: an image 200 pixels wide at a device pixel ratio of 2 is 100 wide.
float TQtCanvas::Width() const { return float(FImage.width() / FImage.devicePixelRatio()); }
float TQtCanvas::Height() const { return float(FImage.height() / FImage.devicePixelRatio()); }

void TQtCanvas::DoSaveState() {
  // Outside a scene there is no painter, so saving and restoring do nothing to it.
  if (FPainter) FPainter->save();
}

void TQtCanvas::DoRestoreState() {
  if (FPainter) FPainter->restore();
}

void TQtCanvas::Clear(TAlphaColor AColor) {
  QPainter& p = Painter();
  p.save();
  // The clear ignores the matrix and the clip, and Source mode replaces pixels, alpha included,
  // instead of blending. Clearing to a transparent colour therefore empties the image.
  p.resetTransform();
  p.setClipping(false);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRectF(0, 0, Width(), Height()), ToQColor(AColor));
  p.restore();
}

void TQtCanvas::IntersectClipRect(const TRectF& ARect) {
  // The clip only shrinks. Restoring a saved state is the only way it grows again.
  Painter().setClipRect(ToQRectF(ARect), Qt::IntersectClip);
}

void TQtCanvas::FillShape(const QPainterPath& APath, float AOpacity) {
  // A fill with nothing to paint, or at an opacity of zero or less, is skipped. Opacity above 1 is
  // capped.
  if (Fill().Kind() == TBrushKind::None || AOpacity <= 0) return;
  QPainter& p = Painter();
  p.save();
  p.setOpacity(std::min(AOpacity, 1.0f));
  QRectF bounds = APath.boundingRect();
  const TBitmap* bmp = Fill().BitmapOrNull();
  if (Fill().Kind() == TBrushKind::Bitmap && Fill().WrapMode() != TWrapMode::Tile) {
    // The picture once, at its own size at the top-left corner or stretched over the
    // shape's bounds, cut to the shape (a texture brush would wrap at the edges).
    if (bmp && !bmp->IsEmpty()) {
      p.setClipPath(APath, Qt::IntersectClip);
      const QImage& img = TBitmapAccess::Image(*bmp);
      if (Fill().WrapMode() == TWrapMode::TileOriginal)
        p.drawImage(bounds.topLeft(), img);
      else
        p.drawImage(bounds, img);
    }
  } else {
    // Solid fills, gradients and tiled bitmaps go through the brush, which is laid over the path's
    // bounds.
    p.fillPath(APath, ToQBrush(Fill(), bounds));
  }
  p.restore();
}

void TQtCanvas::StrokeShape(const QPainterPath& APath, float AOpacity) {
  if (Stroke().Kind() == TBrushKind::None || AOpacity <= 0) return;
  QPainter& p = Painter();
  p.save();
  p.setOpacity(std::min(AOpacity, 1.0f));
  // The stroke's outline is filled: Qt's antialiased stroking leaves the outer quarter of a
  // square corner's pixel empty, the filled outline covers it exactly.
  QPen pen = ToQPen(Stroke(), APath.boundingRect());
  // ToQPen gives NoPen for a thickness of zero or less, and then nothing is drawn.
  if (pen.style() == Qt::NoPen) {
    p.restore();
    return;
  }
  QPainterPathStroker stroker(pen);
  // The outline is filled with the pen's brush, so gradient strokes keep their colours.
  p.fillPath(stroker.createStroke(APath), pen.brush());
  p.restore();
}

void TQtCanvas::FillRect(const TRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                         float AOpacity, TCornerType ACornerType) {
  FillShape(RectPath(ToQRectF(ARect), XRadius, YRadius, ACorners, ACornerType), AOpacity);
}

void TQtCanvas::DrawRect(const TRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                         float AOpacity, TCornerType ACornerType) {
  StrokeShape(RectPath(ToQRectF(ARect), XRadius, YRadius, ACorners, ACornerType), AOpacity);
}

void TQtCanvas::DrawRectSides(const TRectF& ARect, float XRadius, float YRadius,
                              TCorners ACorners, float AOpacity, TSides ASides,
                              TCornerType ACornerType) {
  // With every side present, one closed path is drawn, joined at every corner.
  if (ASides == AllSides) {
    DrawRect(ARect, XRadius, YRadius, ACorners, AOpacity, ACornerType);
    return;
  }
  QRectF R = ToQRectF(ARect);
  TCornerRadii c = Radii(R, XRadius, YRadius, ACorners);
  // A radius of zero or less clears all radii, so each side runs from corner to corner, as in
  // RectPath's plain rectangle.
  if (XRadius <= 0 || YRadius <= 0) c = TCornerRadii();
  qreal l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
  // Sides clockwise from the top; a corner is drawn where both of its sides are.
  struct TSeg {
    TSide Side;
    QPointF From, To;
    int NextCorner;  // index into the radii of the corner after this side
    QPointF Corner, CornerEnd;
    TSide NextSide;
  };
  // Sides run clockwise from the top. Each entry carries the corner that follows its side.
  const TSeg segs[4] = {
      {TSide::Top, {l + c.rx[0], t}, {r - c.rx[1], t}, 1, {r, t}, {r, t + c.ry[1]}, TSide::Right},
      {TSide::Right, {r, t + c.ry[1]}, {r, b - c.ry[3]}, 3, {r, b}, {r - c.rx[3], b}, TSide::Bottom},
      {TSide::Bottom, {r - c.rx[3], b}, {l + c.rx[2], b}, 2, {l, b}, {l, b - c.ry[2]}, TSide::Left},
      {TSide::Left, {l, b - c.ry[2]}, {l, t + c.ry[0]}, 0, {l, t}, {l + c.rx[0], t}, TSide::Top},
  };
  QPainterPath path;
  for (const TSeg& s : segs) {
    if (!ASides.Contains(s.Side)) continue;
    // Each side is a subpath of its own. With only Top and Right, the top-right corner is rounded,
    // while the other ends stop where their radius would have begun.
    path.moveTo(s.From);
    path.lineTo(s.To);
    // Only rx is tested, since Radii always sets rx and ry together.
    if (ASides.Contains(s.NextSide) && c.rx[s.NextCorner] > 0)
      AddCorner(path, s.Corner, s.To, s.CornerEnd, ACornerType);
  }
  StrokeShape(path, AOpacity);
}

void TQtCanvas::DrawLine(TPointF APt1, TPointF APt2, float AOpacity) {
  QPainterPath path(ToQPointF(APt1));
  path.lineTo(ToQPointF(APt2));
  StrokeShape(path, AOpacity);
}

void TQtCanvas::FillEllipse(const TRectF& ARect, float AOpacity) {
  QPainterPath path;
  path.addEllipse(ToQRectF(ARect));
  FillShape(path, AOpacity);
}

void TQtCanvas::DrawEllipse(const TRectF& ARect, float AOpacity) {
  QPainterPath path;
  path.addEllipse(ToQRectF(ARect));
  StrokeShape(path, AOpacity);
}

void TQtCanvas::FillPath(const TPathData& APath, float AOpacity) {
  FillShape(ToQPainterPath(APath), AOpacity);
}

void TQtCanvas::DrawPath(const TPathData& APath, float AOpacity) {
  StrokeShape(ToQPainterPath(APath), AOpacity);
}

void TQtCanvas::DrawBitmap(const TBitmap& ABitmap, const TRectF& ASrcRect, const TRectF& ADstRect,
                           float AOpacity, bool AHighSpeed) {
  // An empty bitmap, or an opacity of zero or less, draws nothing.
  if (ABitmap.IsEmpty() || AOpacity <= 0) return;
  QPainter& p = Painter();
  p.save();
  p.setOpacity(std::min(AOpacity, 1.0f));
  // AHighSpeed turns smoothing off for this draw only, because the restore brings the earlier hint
  // back.
  p.setRenderHint(QPainter::SmoothPixmapTransform, !AHighSpeed);
  // The source rectangle in the bitmap's pixels is scaled onto the destination rectangle.
  p.drawImage(ToQRectF(ADstRect), TBitmapAccess::Image(ABitmap), ToQRectF(ASrcRect));
  p.restore();
}

void TQtCanvas::FillText(const TRectF& ARect, const std::string& AText, bool AWordWrap,
                         float AOpacity, TFillTextFlags AFlags, TTextAlign ATextAlign,
                         TTextAlign AVTextAlign, TTextTrimming ATrimming) {
  if (AText.empty() || Fill().Kind() == TBrushKind::None || AOpacity <= 0) return;
  TQtTextBlock block = LayoutText(Font(), AText,
                                  {ARect, AWordWrap, ATextAlign, AVTextAlign, ATrimming,
                                   AFlags.Contains(TFillTextFlag::RightToLeft)});
  QPainter& p = Painter();
  p.save();
  p.setOpacity(std::min(AOpacity, 1.0f));
  // The text is drawn with a pen made from the fill brush over the laid-out text's bounds, so a
  // gradient spans the text itself and not ARect.
  p.setPen(QPen(ToQBrush(Fill(), ToQRectF(block.Bounds)), 0));
  DrawTextBlock(p, block);
  p.restore();
}

void TQtCanvas::MeasureText(TRectF& ARect, const std::string& AText, bool AWordWrap,
                            TFillTextFlags AFlags, TTextAlign ATextAlign, TTextAlign AVTextAlign) {
  // ARect is replaced by the bounds of the laid-out text. Trimming is off, so the whole text is
  // measured.
  ARect = LayoutText(Font(), AText,
                     {ARect, AWordWrap, ATextAlign, AVTextAlign, TTextTrimming::None,
                      AFlags.Contains(TFillTextFlag::RightToLeft)})
              .Bounds;
}

}  // namespace fmx
