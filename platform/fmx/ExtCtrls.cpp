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

void TImage::Paint() {
  if (FBitmap.IsEmpty()) return;
  const float bw = float(FBitmap.Width()), bh = float(FBitmap.Height());
  const float scale = std::min(Width() / bw, Height() / bh);
  const float w = bw * scale, h = bh * scale;
  const TRectF target((Width() - w) / 2, (Height() - h) / 2, (Width() + w) / 2, (Height() + h) / 2);
  Canvas()->DrawBitmap(FBitmap, TRectF(0, 0, bw, bh), target, AbsoluteOpacity(), false);
}

}  // namespace fmx
