#pragma once
// TImage: shows the bitmap it owns, fitted into its rectangle (scaled up or down, the aspect kept) and
// centred; a change of the bitmap repaints it and fires OnChange.
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Controls.h"

namespace fmx {

class TImage : public TControl {
  QUV_CLASS(TImage, TControl)
 public:
  explicit TImage(rtl::TComponent* AOwner);
  TBitmap& Bitmap() { return FBitmap; }
  void SetBitmap(const TBitmap& AValue) { FBitmap = AValue; }
  TNotifyEvent OnChange;

 protected:
  void Paint() override;

 private:
  TBitmap FBitmap;
};

}  // namespace fmx
