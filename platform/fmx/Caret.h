#pragma once
// TCaret: the text caret of a control: its box, colour and blinking. The owner places it
// and paints it; the caret asks the owner to repaint when it blinks. Tests stop the blinking
// for every caret with SetBlinkInterval(0), so that a caret that is shown is always drawn.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/fmx/Types.h"

namespace fmx {

class TCanvas;
class TTimer;

class TCaret {
 public:
  explicit TCaret(std::function<void()> ARepaint);
  ~TCaret();
  TCaret(const TCaret&) = delete;
  TCaret& operator=(const TCaret&) = delete;

  // Shown while the owner has the focus and takes input.
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  // A read-only caret is never drawn.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  // The colour set for this caret; Null (the default) draws it in DefaultColor, the one its
  // owner's style gives (black without one).
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue);
  TAlphaColor DefaultColor() const { return FDefaultColor; }
  void SetDefaultColor(TAlphaColor AValue);
  TAlphaColor DisplayedColor() const { return FColor != TAlphaColors::Null ? FColor : FDefaultColor; }
  float Width() const { return FWidth; }
  void SetWidth(float AValue);
  // The caret's box in the owner's local coordinates: x at the position, the line's height.
  // Placing it starts a new blink in the shown half.
  TRectF Bounds() const { return {FPos.X, FPos.Y, FPos.X + FWidth, FPos.Y + FHeight}; }
  void Place(TPointF APos, float AHeight);
  // Whether the caret is drawn now: visible, not read-only, in the shown half of its blink.
  bool Displayed() const { return FVisible && !FReadOnly && FShown; }
  void Paint(TCanvas& ACanvas, float AOpacity) const;

  // The blink period's halves in milliseconds for every caret; 0 keeps carets steady.
  static uint32_t BlinkInterval();
  static void SetBlinkInterval(uint32_t AMilliseconds);

 private:
  void Restart();
  std::function<void()> FRepaint;
  std::unique_ptr<TTimer> FTimer;
  bool FVisible = false, FReadOnly = false, FShown = true;
  TAlphaColor FColor = TAlphaColors::Null, FDefaultColor = TAlphaColors::Black;
  float FWidth = 1, FHeight = 0;
  TPointF FPos;
};

}  // namespace fmx
