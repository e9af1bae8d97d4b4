#pragma once
// Shapes: controls that paint a figure with their own fill and stroke, and the text shape.
#include <string>

#include "platform/fmx/Controls.h"
#include "platform/fmx/Graphics.h"

namespace fmx {

class TShape : public TControl {
  QUV_CLASS(TShape, TControl)
 public:
  explicit TShape(rtl::TComponent* AOwner);
  TBrush& Fill() { return FFill; }
  void SetFill(const TBrush& AValue) { FFill = AValue; }
  TStrokeBrush& Stroke() { return FStroke; }
  void SetStroke(const TStrokeBrush& AValue) { FStroke = AValue; }
  // The local rectangle inset by half the stroke, so that the stroke stays inside.
  TRectF GetShapeRect() const;

 protected:
  // Fill and stroke changes only repaint.
  virtual void FillChanged() { Repaint(); }
  virtual void StrokeChanged() { Repaint(); }
  // Sets the canvas's fill and stroke to the shape's.
  void PrepareCanvas(TCanvas& ACanvas) const;

 private:
  TBrush FFill{TBrushKind::Solid, 0xFFE0E0E0};
  TStrokeBrush FStroke{TBrushKind::Solid, TAlphaColors::Black};
};

class TRectangle : public TShape {
  QUV_CLASS(TRectangle, TShape)
 public:
  using TShape::TShape;
  float XRadius() const { return FXRadius; }
  void SetXRadius(float AValue) { FXRadius = AValue; Repaint(); }
  float YRadius() const { return FYRadius; }
  void SetYRadius(float AValue) { FYRadius = AValue; Repaint(); }
  TCorners Corners() const { return FCorners; }
  void SetCorners(TCorners AValue) { FCorners = AValue; Repaint(); }
  TCornerType CornerType() const { return FCornerType; }
  void SetCornerType(TCornerType AValue) { FCornerType = AValue; Repaint(); }
  TSides Sides() const { return FSides; }
  void SetSides(TSides AValue) { FSides = AValue; Repaint(); }

 protected:
  void Paint() override;

 private:
  float FXRadius = 0, FYRadius = 0;
  TCorners FCorners = AllCorners;
  TCornerType FCornerType = TCornerType::Round;
  TSides FSides = AllSides;
};

class TEllipse : public TShape {
  QUV_CLASS(TEllipse, TShape)
 public:
  using TShape::TShape;

 protected:
  void Paint() override;
};

enum class TLineType : uint8_t { Diagonal, Top, Left, Bottom, Right };

class TLine : public TShape {
  QUV_CLASS(TLine, TShape)
 public:
  using TShape::TShape;
  TLineType LineType() const { return FLineType; }
  void SetLineType(TLineType AValue) { FLineType = AValue; Repaint(); }

 protected:
  void Paint() override;

 private:
  TLineType FLineType = TLineType::Diagonal;
};

class TPath : public TShape {
  QUV_CLASS(TPath, TShape)
 public:
  using TShape::TShape;
  TPathData& Data() { return FData; }
  void SetData(const TPathData& AValue) { FData = AValue; Repaint(); }

 protected:
  void Paint() override;  // the path in local coordinates, as given

 private:
  TPathData FData;
};

// The text settings that a control's look decides (while named in its StyledSettings)
// rather than the control's own settings.
enum class TStyledSetting : uint8_t { Family, Size, Style, FontColor, Other };
using TStyledSettings = rtl::TSet<TStyledSetting>;
inline constexpr TStyledSettings AllStyledSettings{TStyledSetting::Family, TStyledSetting::Size,
                                                   TStyledSetting::Style, TStyledSetting::FontColor,
                                                   TStyledSetting::Other};

// How a text is set: font, colour, alignment, wrapping and trimming.
class TTextSettings {
 public:
  TTextSettings();
  TTextSettings(const TTextSettings& Other);
  TTextSettings& operator=(const TTextSettings& Other);  // keeps OnChanged
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  TAlphaColor FontColor() const { return FFontColor; }
  void SetFontColor(TAlphaColor AValue);
  TTextAlign HorzAlign() const { return FHorzAlign; }
  void SetHorzAlign(TTextAlign AValue);
  TTextAlign VertAlign() const { return FVertAlign; }
  void SetVertAlign(TTextAlign AValue);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue);
  TTextTrimming Trimming() const { return FTrimming; }
  void SetTrimming(TTextTrimming AValue);
  TNotifyChange OnChanged;

 private:
  void Changed() const { if (OnChanged) OnChanged(); }
  TFont FFont;
  TAlphaColor FFontColor = TAlphaColors::Black;
  TTextAlign FHorzAlign = TTextAlign::Center;
  TTextAlign FVertAlign = TTextAlign::Center;
  bool FWordWrap = true;
  TTextTrimming FTrimming = TTextTrimming::None;
};

// The text shape: a text in its local rectangle, set by TextSettings.
class TText : public TControl {
  QUV_CLASS(TText, TControl)
 public:
  explicit TText(rtl::TComponent* AOwner);
  const std::string& Text() const { return FText; }
  virtual void SetText(const std::string& AValue);
  TTextSettings& TextSettings() { return FTextSettings; }
  TFont& Font() { return FTextSettings.Font(); }
  TAlphaColor Color() const { return FTextSettings.FontColor(); }
  void SetColor(TAlphaColor AValue) { FTextSettings.SetFontColor(AValue); }
  bool WordWrap() const { return FTextSettings.WordWrap(); }
  bool AutoSize() const { return FAutoSize; }
  // On: the size follows the text (the width too unless the text wraps).
  void SetAutoSize(bool AValue);

 protected:
  void Paint() override;
  void AdjustSize();

 private:
  std::string FText;
  TTextSettings FTextSettings;
  bool FAutoSize = false;
};

}  // namespace fmx
