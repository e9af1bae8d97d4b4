#pragma once
// TTextLayout: a text laid out in a box without a canvas (the same layout as the canvas's
// FillText and MeasureText), for measuring, for drawing on any canvas later and for caret
// work: hit testing, caret places, the boxes of a range, grapheme and word boundaries.
// Positions count UTF-16 units of the text (as the platform's strings do: a character
// outside the basic plane takes two); the text itself is UTF-8, malformed bytes reading as
// U+FFFD. Every position a caret operation returns lies on a grapheme boundary, so a
// surrogate pair or a base with its combining marks is never split.
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Graphics.h"
#include "platform/fmx/Types.h"

namespace fmx {

class TCanvas;
struct TTextLayoutCache;

struct TTextRange {
  int Pos = 0;
  int Length = 0;
  int End() const { return Pos + Length; }
  bool operator==(const TTextRange&) const = default;
};

// The widths of many texts in one font, each as TTextLayout's TextWidth gives it, without a
// layout per text (for measuring long lists).
class TTextWidths {
 public:
  explicit TTextWidths(const TFont& AFont);
  ~TTextWidths();
  float Width(const std::string& AText) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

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
  // Draws the text on ACanvas in Color at Opacity, nothing outside (TopLeft, MaxSize); a
  // dimension left at MaxLayoutSize is unbounded. The canvas's fill, font and clip are kept.
  void RenderLayout(TCanvas& ACanvas) const;

  // ---- Caret work (untrimmed layout; one Qt layout is kept while text, font and wrap
  // width stay the same, so repeated queries cost no new layout)
  int Length() const;  // in UTF-16 units
  // The caret position nearest to APoint (lines above or below count as the first or last).
  int PositionAtPoint(TPointF APoint) const;
  // The caret's line box at APos: x of the position, the line's top and bottom.
  TRectF CaretRect(int APos) const;
  float PositionX(int APos) const { return CaretRect(APos).Left; }
  // One box per line that the range touches, left to right within each line.
  std::vector<TRectF> RegionForRange(TTextRange ARange) const;
  // APos clamped to the text and moved back to the grapheme boundary at or before it.
  int SnapToGrapheme(int APos) const;
  int NextGrapheme(int APos) const;      // the text's length at the end
  int PreviousGrapheme(int APos) const;  // 0 at the start
  // The start of the first word after APos, or -1 when no word starts after it.
  int NextWordStart(int APos) const;
  // The start of the last word before APos, or -1 when no word starts before it.
  int PreviousWordStart(int APos) const;
  // The word holding APos (or ending at it); an empty range at APos outside words.
  TTextRange WordAt(int APos) const;

 private:
  const TTextLayoutCache& Cache() const;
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
  mutable std::shared_ptr<const TTextLayoutCache> FCache;
};

}  // namespace fmx
