/*
 * Drives a caret's blink. Any change of visibility, read-only state or place restarts it in the
 * shown half. A timer, made the first time blinking is needed, flips the shown half on each tick
 * and asks the owner to repaint. The blink interval is one static value that every caret reads at
 * each restart.
 */
#include "platform/fmx/Caret.h"

#include "platform/fmx/Canvas.h"
#include "platform/fmx/Timer.h"

namespace fmx {

namespace {
uint32_t& BlinkStore() {
  static uint32_t interval = 500;
  return interval;
}
}  // namespace

uint32_t TCaret::BlinkInterval() { return BlinkStore(); }
void TCaret::SetBlinkInterval(uint32_t AMilliseconds) { BlinkStore() = AMilliseconds; }

TCaret::TCaret(std::function<void()> ARepaint) : FRepaint(std::move(ARepaint)) {}

TCaret::~TCaret() = default;

void TCaret::Restart() {
  FShown = true;
  // The caret blinks only when it could be drawn; with an interval of 0 no timer runs and FShown
  // stays true, so a shown caret is steady.
  const bool blink = FVisible && !FReadOnly && BlinkInterval() > 0;
  // The timer is made only once and kept for later restarts.
  if (blink && !FTimer) {
    FTimer = std::make_unique<TTimer>(nullptr);
    FTimer->OnTimer = [this](TFmxObject*) {
      FShown = !FShown;
      if (FRepaint) FRepaint();
    };
  }
  if (FTimer) {
    // Stopped first so a caret that must not blink keeps no running timer; a blinking one is
    // re-armed with the current interval.
    FTimer->SetEnabled(false);
    if (blink) {
      FTimer->SetInterval(BlinkInterval());
      FTimer->SetEnabled(true);
    }
  }
  if (FRepaint) FRepaint();
}

void TCaret::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  Restart();
}

void TCaret::SetReadOnly(bool AValue) {
  if (FReadOnly == AValue) return;
  FReadOnly = AValue;
  Restart();
}

void TCaret::SetColor(TAlphaColor AValue) {
  FColor = AValue;
  if (FRepaint) FRepaint();
}

void TCaret::SetDefaultColor(TAlphaColor AValue) {
  FDefaultColor = AValue;
  if (FRepaint) FRepaint();
}

void TCaret::SetWidth(float AValue) {
  FWidth = AValue;
  if (FRepaint) FRepaint();
}

void TCaret::Place(TPointF APos, float AHeight) {
  // Placing it again at the same spot and height does not restart the blink.
  if (APos == FPos && AHeight == FHeight) return;
  FPos = APos;
  FHeight = AHeight;
  Restart();
}

void TCaret::Paint(TCanvas& ACanvas, float AOpacity) const {
  if (!Displayed()) return;
  // The guard gives the caller its fill back once the caret is painted.
  TCanvasStateGuard guard(ACanvas);
  ACanvas.Fill().SetColor(DisplayedColor());
  ACanvas.Fill().SetKind(TBrushKind::Solid);
  ACanvas.FillRect(Bounds(), AOpacity);
}

}  // namespace fmx
