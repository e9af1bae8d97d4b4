#pragma once
// Brushes, stroke brushes, fonts and paths: plain value holders that a canvas reads when it
// paints. Each reports its changes through OnChanged so the control that owns it can repaint.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Types.h"

namespace fmx {

class TBitmap;
using TNotifyChange = std::function<void()>;

enum class TBrushKind : uint8_t { None, Solid, Gradient, Bitmap };
enum class TGradientStyle : uint8_t { Linear, Radial };
enum class TWrapMode : uint8_t { Tile, TileOriginal, TileStretch };
enum class TStrokeCap : uint8_t { Flat, Round };
enum class TStrokeDash : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
enum class TStrokeJoin : uint8_t { Miter, Round, Bevel };

struct TGradientPoint {
  TAlphaColor Color;
  float Offset;  // 0..1 along the gradient
  bool operator==(const TGradientPoint&) const = default;
};

// A linear gradient runs from StartPosition to StopPosition, relative to the filled shape's
// bounds: (0, 0) their top-left, (1, 1) their bottom-right. A radial gradient fills the ellipse
// inscribed in the bounds, from its centre (offset 0) to its edge (offset 1).
struct TGradient {
  TGradientStyle Style = TGradientStyle::Linear;
  std::vector<TGradientPoint> Points{{TAlphaColors::Black, 0}, {TAlphaColors::White, 1}};
  TPointF StartPosition{0, 0};
  TPointF StopPosition{0, 1};
  bool operator==(const TGradient&) const = default;
};

class TBrush {
 public:
  TBrush(TBrushKind AKind = TBrushKind::Solid, TAlphaColor AColor = TAlphaColors::Black);
  TBrush(const TBrush& Other);
  TBrush& operator=(const TBrush& Other);  // copies the contents, keeps OnChanged
  virtual ~TBrush();

  void Assign(const TBrush& Source) { *this = Source; }
  TBrushKind Kind() const { return FKind; }
  void SetKind(TBrushKind AValue);
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue);
  const TGradient& Gradient() const { return FGradient; }
  void SetGradient(const TGradient& AValue);
  // The bitmap of a Bitmap brush; created on first use.
  TBitmap& Bitmap();
  const TBitmap* BitmapOrNull() const { return FBitmap.get(); }
  void SetBitmap(const TBitmap& AValue);
  TWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TWrapMode AValue);

  TNotifyChange OnChanged;

 protected:
  void Changed() const;

 private:
  TBrushKind FKind;
  TAlphaColor FColor;
  TGradient FGradient;
  std::unique_ptr<TBitmap> FBitmap;
  TWrapMode FWrapMode = TWrapMode::Tile;
};

class TStrokeBrush : public TBrush {
 public:
  TStrokeBrush(TBrushKind AKind = TBrushKind::Solid, TAlphaColor AColor = TAlphaColors::Black)
      : TBrush(AKind, AColor) {}
  TStrokeBrush(const TStrokeBrush&) = default;
  TStrokeBrush& operator=(const TStrokeBrush& Other);  // copies the contents, keeps OnChanged
  using TBrush::operator=;  // a plain brush gives its colour and kind, the stroke keeps its shape

  void Assign(const TStrokeBrush& Source) { *this = Source; }
  float Thickness() const { return FThickness; }
  void SetThickness(float AValue);
  TStrokeCap Cap() const { return FCap; }
  void SetCap(TStrokeCap AValue);
  TStrokeDash Dash() const { return FDash; }
  // Setting a dash other than Custom clears the custom pattern.
  void SetDash(TStrokeDash AValue);
  TStrokeJoin Join() const { return FJoin; }
  void SetJoin(TStrokeJoin AValue);
  // Dash and gap lengths in units of the thickness; sets the dash to Custom.
  void SetCustomDash(std::vector<float> APattern, float AOffset);
  const std::vector<float>& DashArray() const { return FDashArray; }
  float DashOffset() const { return FDashOffset; }

 private:
  float FThickness = 1;
  TStrokeCap FCap = TStrokeCap::Flat;
  TStrokeDash FDash = TStrokeDash::Solid;
  TStrokeJoin FJoin = TStrokeJoin::Miter;
  std::vector<float> FDashArray;
  float FDashOffset = 0;
};

enum class TFontStyle : uint8_t { Bold, Italic, Underline, StrikeOut };
using TFontStyles = rtl::TSet<TFontStyle>;

// Size is in logical pixels (the height of the em square), as the framework's.
class TFont {
 public:
  TFont();
  TFont(const TFont& Other) : FFamily(Other.FFamily), FSize(Other.FSize), FStyle(Other.FStyle) {}
  TFont& operator=(const TFont& Other);  // copies the contents, keeps OnChanged
  bool operator==(const TFont& O) const {
    return FFamily == O.FFamily && FSize == O.FSize && FStyle == O.FStyle;
  }

  void Assign(const TFont& Source) { *this = Source; }
  const std::string& Family() const { return FFamily; }
  void SetFamily(const std::string& AValue);
  float Size() const { return FSize; }
  void SetSize(float AValue);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles AValue);

  // The family and size new fonts start with (tests pin DejaVu Sans).
  static void SetDefaultFamily(const std::string& AFamily);
  static const std::string& DefaultFamily();
  static constexpr float DefaultSize = 12;

  TNotifyChange OnChanged;

 private:
  void Changed() const { if (OnChanged) OnChanged(); }
  std::string FFamily;
  float FSize = DefaultSize;
  TFontStyles FStyle;
};

// A closed figure by its corners.
using TPolygon = std::vector<TPointF>;

enum class TPathPointKind : uint8_t { MoveTo, LineTo, CurveTo, Close };
struct TPathPoint {
  TPathPointKind Kind;
  TPointF Point;
};

// A path of lines and cubic curves (a curve takes three points: two controls and its end).
class TPathData {
 public:
  void MoveTo(TPointF P) { FPoints.push_back({TPathPointKind::MoveTo, P}); }
  void LineTo(TPointF P) { FPoints.push_back({TPathPointKind::LineTo, P}); }
  void CurveTo(TPointF C1, TPointF C2, TPointF AEnd);
  void ClosePath() { FPoints.push_back({TPathPointKind::Close, {}}); }
  void AddRectangle(const TRectF& R);
  void AddEllipse(const TRectF& R);
  void Clear() { FPoints.clear(); }
  bool IsEmpty() const { return FPoints.empty(); }
  const std::vector<TPathPoint>& Points() const { return FPoints; }
  TRectF GetBounds() const;  // of all points, controls included

 private:
  std::vector<TPathPoint> FPoints;
};

}  // namespace fmx
