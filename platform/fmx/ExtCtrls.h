#pragma once
// TImage: shows the bitmap it owns centred in its rectangle, the aspect kept: fitted (scaled up
// or down; the default) or placed (scaled down only when it is larger); a change of the bitmap
// repaints it and fires OnChange.
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Controls.h"

namespace fmx {

enum class TImageWrapMode : uint8_t { Fit, Place };

class TImage : public TControl {
  QUV_CLASS(TImage, TControl)
 public:
  explicit TImage(rtl::TComponent* AOwner);
  TBitmap& Bitmap() { return FBitmap; }
  void SetBitmap(const TBitmap& AValue) { FBitmap = AValue; }
  TImageWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TImageWrapMode AValue);
  // Where Paint draws the bitmap (local), empty without one.
  TRectF PaintRect() const;
  TNotifyEvent OnChange;

 protected:
  void Paint() override;

 private:
  TBitmap FBitmap;
  TImageWrapMode FWrapMode = TImageWrapMode::Fit;
};

}  // namespace fmx
