#include "controls/FMX.QUVBitmap.h"

#include <cmath>

#include "controls/FMX.QUVBitmapContainer.h"
#include "platform/fmx/Canvas.h"

using namespace fmx;

TQUVFMXCustomBitmap::TQUVFMXCustomBitmap(rtl::TComponent* AOwner) : TQUVFMXBaseShape(AOwner) {
  FBitmap.OnChange = [this] { BitmapChanged(); };
}

void TQUVFMXCustomBitmap::SetBitmapContainer(TQUVFMXBitmapContainer* AValue) {
  if (FBitmapContainer) FBitmapContainer->RemoveFreeNotification(this);
  FBitmapContainer = AValue;
  if (AValue) AValue->FreeNotification(this);
  BitmapChanged();
}

void TQUVFMXCustomBitmap::SetBitmapName(const std::string& AValue) {
  FBitmapName = AValue;
  BitmapChanged();
}

std::shared_ptr<const TBitmap> TQUVFMXCustomBitmap::GetBitmap() const {
  if (!FBitmap.IsEmpty()) return std::shared_ptr<const TBitmap>(std::shared_ptr<void>(), &FBitmap);
  if (FBitmapContainer && !FBitmapName.empty()) return FBitmapContainer->FindBitmap(FBitmapName);
  return nullptr;
}

void TQUVFMXCustomBitmap::BitmapChanged() {
  if (OnBitmapChanged) OnBitmapChanged(this);
  Repaint();
}

void TQUVFMXCustomBitmap::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TQUVFMXBaseShape::Notification(AComponent, AOperation);
  if (AOperation == rtl::opRemove && AComponent == FBitmapContainer) {
    FBitmapContainer = nullptr;
    BitmapChanged();
  }
}

void TQUVFMXCustomBitmap::Paint() {
  std::shared_ptr<const TBitmap> bmp = GetBitmap();
  if (!bmp || bmp->IsEmpty()) return;
  const float ow = float(bmp->Width()), oh = float(bmp->Height()), nw = Width(), nh = Height();
  if (nw <= 0 || nh <= 0) return;
  float w = ow, h = oh;
  if (!(ow < nw && oh < nh)) {
    if (nw / nh > ow / oh) { h = nh; w = nh * ow / oh; } else { w = nw; h = nw * oh / ow; }
  }
  const float x = std::nearbyint((nw - w) / 2), y = std::nearbyint((nh - h) / 2);
  Canvas()->DrawBitmap(*bmp, bmp->BoundsF(), TRectF(x, y, x + w, y + h), AbsoluteOpacity(), true);
}
