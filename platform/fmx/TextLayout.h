#pragma once
// TTextLayout: a text laid out in a box without a canvas (the same layout as the canvas's
// FillText and MeasureText), for measuring and for drawing on any canvas later.
#include <string>

#include "platform/fmx/Graphics.h"
#include "platform/fmx/Types.h"

namespace fmx {

class TCanvas;

class TTextLayout {
 public:
  static constexpr float MaxLayoutSize = 65535;

  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue) { FText = AValue; }
  TFont& Font() { return FFont; }
  void SetFont(const TFont& AValue) { FFont = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  TPointF TopLeft() const { return FTopLeft; }
  void SetTopLeft(TPointF AValue) { FTopLeft = AValue; }
  TSizeF MaxSize() const { return FMaxSize; }
  void SetMaxSize(TSizeF AValue) { FMaxSize = AValue; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue) { FWordWrap = AValue; }
  TTextAlign HorizontalAlign() const { return FHorizontalAlign; }
  void SetHorizontalAlign(TTextAlign AValue) { FHorizontalAlign = AValue; }
  TTextAlign VerticalAlign() const { return FVerticalAlign; }
  void SetVerticalAlign(TTextAlign AValue) { FVerticalAlign = AValue; }
  TTextTrimming Trimming() const { return FTrimming; }
  void SetTrimming(TTextTrimming AValue) { FTrimming = AValue; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }

  // The rectangle the text takes inside (TopLeft, MaxSize).
  TRectF TextRect() const;
  float TextWidth() const { return TextRect().Width(); }
  float TextHeight() const { return TextRect().Height(); }
  // Draws the text on ACanvas in Color at Opacity; the canvas's fill and font are kept.
  void RenderLayout(TCanvas& ACanvas) const;

 private:
  std::string FText;
  TFont FFont;
  TAlphaColor FColor = TAlphaColors::Black;
  TPointF FTopLeft;
  TSizeF FMaxSize{MaxLayoutSize, MaxLayoutSize};
  bool FWordWrap = false;
  TTextAlign FHorizontalAlign = TTextAlign::Leading;
  TTextAlign FVerticalAlign = TTextAlign::Leading;
  TTextTrimming FTrimming = TTextTrimming::None;
  float FOpacity = 1;
};

}  // namespace fmx
