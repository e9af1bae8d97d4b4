/*
 * Paints shape controls from their own fill and stroke brushes, and paints text whose settings
 * notify on change. TShape links each brush's change callback to a virtual that repaints, and it
 * insets the drawing rectangle by half the stroke. It also loads both brushes into the canvas
 * before each subclass draws its figure. TTextSettings reports each real change through OnChanged,
 * which TText uses to resize when AutoSize is on and then repaint.
 */
#include "platform/fmx/Shapes.h"

#include "platform/fmx/Canvas.h"
#include "platform/fmx/TextLayout.h"

namespace fmx {

// ---- TShape

TShape::TShape(rtl::TComponent* AOwner) : TControl(AOwner) {
  // Brush edits made through Fill() or Stroke() reach FillChanged or StrokeChanged, which
  // subclasses can override.
  FFill.OnChanged = [this] { FillChanged(); };
  FStroke.OnChanged = [this] { StrokeChanged(); };
}

TRectF TShape::GetShapeRect() const {
  TRectF r = LocalRect();
  // A stroke of thickness 2 on a 100×50 control gives (1,1,99,49), so a line centred on the edge
  // stays inside; with no stroke the full rectangle is used.
  if (FStroke.Kind() != TBrushKind::None) r.Inflate(-FStroke.Thickness() / 2, -FStroke.Thickness() / 2);
  return r;
}

void TShape::PrepareCanvas(TCanvas& ACanvas) const {
  ACanvas.SetFill(FFill);
  ACanvas.SetStroke(FStroke);
}

void TRectangle::Paint() {
  TCanvas& c = *Canvas();
  PrepareCanvas(c);
  TRectF r = GetShapeRect();
  // The fill comes first and the sides second, so the outline lies over the fill.
  c.FillRect(r, XRadius(), YRadius(), Corners(), AbsoluteOpacity(), CornerType());
  c.DrawRectSides(r, XRadius(), YRadius(), Corners(), AbsoluteOpacity(), Sides(), CornerType());
}

void TEllipse::Paint() {
  TCanvas& c = *Canvas();
  PrepareCanvas(c);
  TRectF r = GetShapeRect();
  c.FillEllipse(r, AbsoluteOpacity());
  c.DrawEllipse(r, AbsoluteOpacity());
}

void TLine::Paint() {
  TCanvas& c = *Canvas();
  PrepareCanvas(c);
  TRectF r = GetShapeRect();
  switch (FLineType) {
    case TLineType::Diagonal: c.DrawLine(r.TopLeft(), r.BottomRight(), AbsoluteOpacity()); break;
    case TLineType::Top: c.DrawLine(r.TopLeft(), {r.Right, r.Top}, AbsoluteOpacity()); break;
    case TLineType::Left: c.DrawLine(r.TopLeft(), {r.Left, r.Bottom}, AbsoluteOpacity()); break;
    case TLineType::Bottom: c.DrawLine({r.Left, r.Bottom}, r.BottomRight(), AbsoluteOpacity()); break;
    case TLineType::Right: c.DrawLine({r.Right, r.Top}, r.BottomRight(), AbsoluteOpacity()); break;
  }
}

void TPath::Paint() {
  TCanvas& c = *Canvas();
  PrepareCanvas(c);
  // The path is drawn as given, not inset through GetShapeRect.
  c.FillPath(FData, AbsoluteOpacity());
  c.DrawPath(FData, AbsoluteOpacity());
}

// ---- TTextSettings

TTextSettings::TTextSettings() { FFont.OnChanged = [this] { Changed(); }; }

// Delegating first binds the font's callback to this object. OnChanged is still empty at this
// point, so the copy notifies no one.
TTextSettings::TTextSettings(const TTextSettings& Other) : TTextSettings() { *this = Other; }

TTextSettings& TTextSettings::operator=(const TTextSettings& Other) {
  if (this == &Other) return *this;
  FFontColor = Other.FFontColor;
  FHorzAlign = Other.FHorzAlign;
  FVertAlign = Other.FVertAlign;
  FWordWrap = Other.FWordWrap;
  FTrimming = Other.FTrimming;
  FFont = Other.FFont;  // reports the change
  return *this;
}

void TTextSettings::SetFontColor(TAlphaColor AValue) {
  // An equal value returns early, so OnChanged fires only on a real change; the other setters keep
  // the same rule.
  if (FFontColor == AValue) return;
  FFontColor = AValue;
  Changed();
}

void TTextSettings::SetHorzAlign(TTextAlign AValue) {
  if (FHorzAlign == AValue) return;
  FHorzAlign = AValue;
  Changed();
}

void TTextSettings::SetVertAlign(TTextAlign AValue) {
  if (FVertAlign == AValue) return;
  FVertAlign = AValue;
  Changed();
}

void TTextSettings::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  Changed();
}

void TTextSettings::SetTrimming(TTextTrimming AValue) {
  if (FTrimming == AValue) return;
  FTrimming = AValue;
  Changed();
}

// ---- TText

TText::TText(rtl::TComponent* AOwner) : TControl(AOwner) {
  // Any settings change can change the text's extent, so the size is redone before the repaint.
  FTextSettings.OnChanged = [this] {
    AdjustSize();
    Repaint();
  };
}

void TText::SetText(const std::string& AValue) {
  if (FText == AValue) return;
  FText = AValue;
  AdjustSize();
  Repaint();
}

void TText::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  AdjustSize();
}

void TText::AdjustSize() {
  if (!FAutoSize) return;
  TTextLayout layout;
  layout.SetText(FText);
  layout.SetFont(FTextSettings.Font());
  layout.SetWordWrap(FTextSettings.WordWrap());
  // With wrapping on and a width already set, lines wrap at that width and only the height
  // follows; width 80 gives size (80, height of the wrapped lines). At width 0 the layout has no
  // limit, and both sides come from the text.
  if (FTextSettings.WordWrap() && Width() > 0)
    layout.SetMaxSize({Width(), TTextLayout::MaxLayoutSize});
  TRectF r = layout.TextRect();
  SetSize(FTextSettings.WordWrap() && Width() > 0 ? Width() : r.Width(), r.Height());
}

void TText::Paint() {
  TCanvas& c = *Canvas();
  c.SetFont(FTextSettings.Font());
  c.SetFill(TBrush(TBrushKind::Solid, FTextSettings.FontColor()));
  c.FillText(LocalRect(), FText, FTextSettings.WordWrap(), AbsoluteOpacity(), {},
             FTextSettings.HorzAlign(), FTextSettings.VertAlign(), FTextSettings.Trimming());
}

}  // namespace fmx
