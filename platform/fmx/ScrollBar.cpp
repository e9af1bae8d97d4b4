/*
 * A scroll bar painted in fixed colors whose value runs from Min to Max minus the viewport size.
 * Every setter passes through Clamped, and Reclamp applies the range again after Min, Max or the
 * viewport change, firing OnChange only when the value moves. Pressing the thumb starts a captured
 * drag that turns pointer travel into value. Pressing the track elsewhere pages by the viewport
 * size, or by the small change when the viewport is 0.
 */
#include "platform/fmx/ScrollBar.h"

#include <algorithm>

#include "platform/fmx/Canvas.h"

namespace fmx {

namespace {
constexpr float kMinThumb = 8;
constexpr TAlphaColor kTrackColor = 0xFFF0F0F0;
constexpr TAlphaColor kThumbColor = 0xFFA9A9A9;
constexpr TAlphaColor kThumbPressedColor = 0xFF808080;
}  // namespace

TScrollBar::TScrollBar(rtl::TComponent* AOwner) : TStyledControl(AOwner) {
  SetSize(150, 18);
}

void TScrollBar::SetOrientation(TOrientation AValue) {
  if (FOrientation == AValue) return;
  FOrientation = AValue;
  // Width and height swap, so a default horizontal 150 x 18 bar becomes a vertical 18 x 150 one.
  SetSize(Height(), Width());
  Repaint();
}

float TScrollBar::Clamped(float AValue) const {
  // The upper bound is applied first, so a viewport larger than the range leaves the value at
  // FMin. With Min 0, Max 100 and viewport 30, values are clamped to 0..70.
  return std::max(FMin, std::min(AValue, FMax - FViewportSize));
}

void TScrollBar::Reclamp() {
  float v = Clamped(FValue);
  if (v != FValue) {
    FValue = v;
    DoChanged();
  }
  Repaint();
}

void TScrollBar::SetMin(float AValue) {
  if (FMin == AValue) return;
  FMin = AValue;
  // Max moves with Min so that Min <= Max keeps holding.
  if (FMax < FMin) FMax = FMin;
  Reclamp();
}

void TScrollBar::SetMax(float AValue) {
  if (FMax == AValue) return;
  FMax = AValue;
  if (FMin > FMax) FMin = FMax;
  Reclamp();
}

void TScrollBar::SetViewportSize(float AValue) {
  AValue = std::max(AValue, 0.0f);
  if (FViewportSize == AValue) return;
  FViewportSize = AValue;
  Reclamp();
}

void TScrollBar::SetValue(float AValue) {
  AValue = Clamped(AValue);
  if (FValue == AValue) return;
  FValue = AValue;
  DoChanged();
  Repaint();
}

void TScrollBar::DoChanged() {
  if (OnChange) OnChange(this);
}

float TScrollBar::TrackLength() const {
  return FOrientation == TOrientation::Horizontal ? Width() : Height();
}

float TScrollBar::ThumbLength() const {
  float track = TrackLength(), range = FMax - FMin;
  // With no range or no viewport, the thumb is twice the minimum length, capped by the track.
  if (range <= 0 || FViewportSize <= 0) return std::min(track, kMinThumb * 2);
  // The thumb is proportional to the viewport: on a 150 track, a viewport of 25 in a range of 100
  // gives 37.5. It is never shorter than kMinThumb unless the track itself is.
  return std::clamp(track * FViewportSize / range, std::min(kMinThumb, track), track);
}

TRectF TScrollBar::ThumbRect() const {
  float track = TrackLength(), thumb = ThumbLength();
  float span = FMax - FMin - FViewportSize;
  // With Min 0, Max 100, viewport 25 and value 30 on a 150 track with a 37.5 thumb, pos = 30 / 75
  // * 112.5 = 45.
  float pos = span > 0 ? (FValue - FMin) / span * (track - thumb) : 0;
  if (FOrientation == TOrientation::Horizontal) return {pos, 0, pos + thumb, Height()};
  return {0, pos, Width(), pos + thumb};
}

void TScrollBar::Paint() {
  TCanvas& c = *Canvas();
  c.SetFill(TBrush(TBrushKind::Solid, kTrackColor));
  c.FillRect(LocalRect(), AbsoluteOpacity());
  TRectF thumb = ThumbRect();
  thumb.Inflate(-2, -2);
  c.SetFill(TBrush(TBrushKind::Solid, FDragging ? kThumbPressedColor : kThumbColor));
  c.FillRect(thumb, 3, 3, AllCorners, AbsoluteOpacity());
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  TRectF thumb = ThumbRect();
  float at = Along(X, Y);
  float start = Along(thumb.Left, thumb.Top), end = Along(thumb.Right, thumb.Bottom);
  if (at >= start && at < end) {
    FDragging = true;
    // The offset keeps the grabbed point of the thumb under the pointer during the drag.
    FDragOffset = at - start;
    Capture();
    Repaint();
    return;
  }
  float page = FViewportSize > 0 ? FViewportSize : FSmallChange;
  SetValue(at < start ? FValue - page : FValue + page);
}

void TScrollBar::MouseMove(TShiftState Shift, float X, float Y) {
  TStyledControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  float room = TrackLength() - ThumbLength();
  float span = FMax - FMin - FViewportSize;
  // When there is nothing to scroll or no room for the thumb to move, the drag leaves the value
  // unchanged.
  if (room <= 0 || span <= 0) return;
  // Reverses ThumbRect's mapping: the thumb's start over the room it can move in, scaled to the
  // span of values.
  SetValue(FMin + (Along(X, Y) - FDragOffset) / room * span);
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseUp(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !FDragging) return;
  FDragging = false;
  ReleaseCapture();
  Repaint();
}

}  // namespace fmx
