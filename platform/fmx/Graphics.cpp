/*
 * Brushes, stroke brushes, fonts and path data as value types: each setter stores the new value
 * and calls OnChanged, and most return early when the value is unchanged. Copying copies the
 * contents but never OnChanged, so a copy reports to no one until given its own handler. The
 * default font family lives in one function-local static that new fonts copy when constructed.
 */
#include "platform/fmx/Graphics.h"

#include <algorithm>

#include "platform/fmx/Bitmap.h"

namespace fmx {

// ---- TBrush

TBrush::TBrush(TBrushKind AKind, TAlphaColor AColor) : FKind(AKind), FColor(AColor) {}

// The bitmap is deep-copied, so the two brushes never share one; OnChanged starts empty.
TBrush::TBrush(const TBrush& Other)
    : FKind(Other.FKind), FColor(Other.FColor), FGradient(Other.FGradient),
      FWrapMode(Other.FWrapMode) {
  if (Other.FBitmap) FBitmap = std::make_unique<TBitmap>(*Other.FBitmap);
}

TBrush& TBrush::operator=(const TBrush& Other) {
  if (this == &Other) return *this;
  FKind = Other.FKind;
  FColor = Other.FColor;
  FGradient = Other.FGradient;
  FWrapMode = Other.FWrapMode;
  // The source's bitmap is assigned into this brush's own (created if needed), so a reference
  // taken earlier from Bitmap() stays valid; a source without a bitmap drops this one's.
  if (Other.FBitmap)
    Bitmap().Assign(*Other.FBitmap);
  else
    FBitmap.reset();
  // Reported once, after every field is copied; self-assignment returns above without reporting.
  Changed();
  return *this;
}

TBrush::~TBrush() = default;

void TBrush::Changed() const {
  if (OnChanged) OnChanged();
}

void TBrush::SetKind(TBrushKind AValue) {
  if (FKind == AValue) return;
  FKind = AValue;
  Changed();
}

void TBrush::SetColor(TAlphaColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  Changed();
}

void TBrush::SetGradient(const TGradient& AValue) {
  // No equality check: every call reports a change, even with the same gradient.
  FGradient = AValue;
  Changed();
}

TBitmap& TBrush::Bitmap() {
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return *FBitmap;
}

void TBrush::SetBitmap(const TBitmap& AValue) {
  // Only the picture changes; the kind is left as it was, so a Solid brush stays Solid.
  Bitmap().Assign(AValue);
  Changed();
}

void TBrush::SetWrapMode(TWrapMode AValue) {
  if (FWrapMode == AValue) return;
  FWrapMode = AValue;
  Changed();
}

// ---- TStrokeBrush

TStrokeBrush& TStrokeBrush::operator=(const TStrokeBrush& Other) {
  if (this == &Other) return *this;
  FThickness = Other.FThickness;
  FCap = Other.FCap;
  FDash = Other.FDash;
  FJoin = Other.FJoin;
  FDashArray = Other.FDashArray;
  FDashOffset = Other.FDashOffset;
  TBrush::operator=(Other);  // reports the change once everything is copied
  return *this;
}

void TStrokeBrush::SetThickness(float AValue) {
  if (FThickness == AValue) return;
  FThickness = AValue;
  Changed();
}

void TStrokeBrush::SetCap(TStrokeCap AValue) {
  if (FCap == AValue) return;
  FCap = AValue;
  Changed();
}

void TStrokeBrush::SetDash(TStrokeDash AValue) {
  if (FDash == AValue) return;
  FDash = AValue;
  // SetDash(Custom) keeps the current pattern; any other dash empties it, e.g. Dash after
  // SetCustomDash({2, 1}, 0) leaves no pattern and offset 0.
  if (AValue != TStrokeDash::Custom) {
    FDashArray.clear();
    FDashOffset = 0;
  }
  Changed();
}

void TStrokeBrush::SetJoin(TStrokeJoin AValue) {
  if (FJoin == AValue) return;
  FJoin = AValue;
  Changed();
}

void TStrokeBrush::SetCustomDash(std::vector<float> APattern, float AOffset) {
  // Sets FDash directly rather than through SetDash, which would clear the pattern, and always
  // reports.
  FDash = TStrokeDash::Custom;
  FDashArray = std::move(APattern);
  FDashOffset = AOffset;
  Changed();
}

// ---- TFont

namespace {
std::string& DefaultFamilyStore() {
  // Built on first call, so no other static's initialisation order matters; SetDefaultFamily
  // affects only fonts constructed afterwards.
  static std::string family = "DejaVu Sans";
  return family;
}
}  // namespace

TFont::TFont() : FFamily(DefaultFamilyStore()) {}

TFont& TFont::operator=(const TFont& Other) {
  if (this == &Other) return *this;
  FFamily = Other.FFamily;
  FSize = Other.FSize;
  FStyle = Other.FStyle;
  Changed();
  return *this;
}

void TFont::SetFamily(const std::string& AValue) {
  if (FFamily == AValue) return;
  FFamily = AValue;
  Changed();
}

void TFont::SetSize(float AValue) {
  if (FSize == AValue) return;
  FSize = AValue;
  Changed();
}

void TFont::SetStyle(TFontStyles AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void TFont::SetDefaultFamily(const std::string& AFamily) { DefaultFamilyStore() = AFamily; }
const std::string& TFont::DefaultFamily() { return DefaultFamilyStore(); }

// ---- TPathData

void TPathData::CurveTo(TPointF C1, TPointF C2, TPointF AEnd) {
  // All three entries are tagged CurveTo; readers take them in threes as control, control, end.
  FPoints.push_back({TPathPointKind::CurveTo, C1});
  FPoints.push_back({TPathPointKind::CurveTo, C2});
  FPoints.push_back({TPathPointKind::CurveTo, AEnd});
}

void TPathData::AddRectangle(const TRectF& R) {
  MoveTo(R.TopLeft());
  LineTo({R.Right, R.Top});
  LineTo(R.BottomRight());
  LineTo({R.Left, R.Bottom});
  ClosePath();
}

// For R = (0, 0, 10, 10): centre (5, 5), radius 5, first control (10, 7.76); the arcs go from the
// right point through bottom, left and top, 13 points and a Close.
void TPathData::AddEllipse(const TRectF& R) {
  // Four cubic quarter arcs; 0.5523 is the usual control distance for a circle.
  const float k = 0.5522847f;
  float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  float rx = R.Width() / 2, ry = R.Height() / 2;
  MoveTo({cx + rx, cy});
  CurveTo({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
  CurveTo({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
  CurveTo({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
  CurveTo({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
  ClosePath();
}

TRectF TPathData::GetBounds() const {
  bool first = true;
  TRectF b;
  for (const TPathPoint& p : FPoints) {
    // Close entries hold no real point, so they are skipped; an empty path returns a default
    // TRectF.
    if (p.Kind == TPathPointKind::Close) continue;
    if (first) {
      b = {p.Point.X, p.Point.Y, p.Point.X, p.Point.Y};
      first = false;
      continue;
    }
    b.Left = std::min(b.Left, p.Point.X);
    b.Top = std::min(b.Top, p.Point.Y);
    b.Right = std::max(b.Right, p.Point.X);
    b.Bottom = std::max(b.Bottom, p.Point.Y);
  }
  return b;
}

}  // namespace fmx
