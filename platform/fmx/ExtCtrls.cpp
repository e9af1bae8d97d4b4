/*
 * TImage keeps its own bitmap, which repaints the image and fires OnChange whenever it changes.
 * Paint draws the bitmap, centred, into the rectangle that PaintRect computes.
 */
#include "platform/fmx/ExtCtrls.h"

#include <algorithm>

#include "platform/fmx/Canvas.h"

namespace fmx {

TImage::TImage(rtl::TComponent* AOwner) : TControl(AOwner) {
  SetSize(100, 100);
  FBitmap.OnChange = [this] {
    Repaint();
    if (OnChange) OnChange(this);
  };
}

void TImage::SetWrapMode(TImageWrapMode AValue) {
  if (FWrapMode == AValue) return;
  FWrapMode = AValue;
  Repaint();
}

// In Fit mode, a 200 x 100 bitmap in a 100 x 100 control scales by 0.5 to (0,25,100,75). Place
// caps the scale at 1, so a 50 x 20 bitmap stays at (25,40,75,60).
TRectF TImage::PaintRect() const {
  if (FBitmap.IsEmpty()) return {};
  const float bw = float(FBitmap.Width()), bh = float(FBitmap.Height());
  float scale = std::min(Width() / bw, Height() / bh);
  if (FWrapMode == TImageWrapMode::Place) scale = std::min(scale, 1.0f);
  const float w = bw * scale, h = bh * scale;
  return {(Width() - w) / 2, (Height() - h) / 2, (Width() + w) / 2, (Height() + h) / 2};
}

void TImage::Paint() {
  if (FBitmap.IsEmpty()) return;
  Canvas()->DrawBitmap(FBitmap, FBitmap.BoundsF(), PaintRect(), AbsoluteOpacity(), false);
}

}  // namespace fmx
