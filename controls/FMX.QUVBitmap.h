#pragma once
// Stand-in for the image shape until its own unit lands: the picture of a linked image, its
// own bitmap or a container's by name, fitted into the shape and centred.
#include <functional>
#include <memory>
#include <string>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Bitmap.h"

class TQUVFMXBitmapContainer;

class TQUVFMXCustomBitmap : public TQUVFMXBaseShape {
  QUV_CLASS(TQUVFMXCustomBitmap, TQUVFMXBaseShape)
 public:
  explicit TQUVFMXCustomBitmap(rtl::TComponent* AOwner);
  fmx::TBitmap& Bitmap() { return FBitmap; }
  void SetBitmap(const fmx::TBitmap& AValue) { FBitmap = AValue; BitmapChanged(); }
  TQUVFMXBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  void SetBitmapContainer(TQUVFMXBitmapContainer* AValue);
  const std::string& BitmapName() const { return FBitmapName; }
  void SetBitmapName(const std::string& AValue);
  std::shared_ptr<const fmx::TBitmap> GetBitmap() const;
  fmx::TNotifyEvent OnBitmapChanged;

 protected:
  void Paint() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  void BitmapChanged();

 private:
  TQUVFMXBitmapContainer* FBitmapContainer = nullptr;
  std::string FBitmapName;
  fmx::TBitmap FBitmap;
};

class TQUVFMXBitmap : public TQUVFMXCustomBitmap {
  QUV_CLASS(TQUVFMXBitmap, TQUVFMXCustomBitmap)
 public:
  using TQUVFMXCustomBitmap::TQUVFMXCustomBitmap;
};
