#pragma once
// TQUVFMXCustomBitmap (published as TQUVFMXBitmap): a shape showing one picture, taken from a
// linked image control, its own bitmap or a bitmap container by name, fitted into the control
// by aspect-ratio, stretch, crop and centre rules; and the magic wand, which outlines the
// region of similar colour around a point of the painted image.
#include <memory>
#include <string>

#include "controls/FMX.QUVBaseControl.h"
#include "controls/FMX.QUVBitmapContainer.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/ExtCtrls.h"
#include "platform/fmx/Graphics.h"

class TQUVFMXCustomBitmap : public TQUVFMXBaseShape {
  QUV_CLASS(TQUVFMXCustomBitmap, TQUVFMXBaseShape)
 public:
  explicit TQUVFMXCustomBitmap(rtl::TComponent* AOwner);
  ~TQUVFMXCustomBitmap() override;

  // The picture shown: the linked image's when it has one, else the own bitmap when not
  // empty, else the container's picture of BitmapName; nullptr for none. Hold the pointer
  // while drawing: a container's picture stays valid when its item goes.
  std::shared_ptr<const fmx::TBitmap> GetBitmap() const;
  // The drawn size (w, h) of a picture (ow, oh) in a control (nw, nh); x and y stay.
  void GetAspectSize(float& x, float& y, float& w, float& h, float ow, float oh, float nw,
                     float nh) const;
  // Where Paint draws the picture, before its origin is rounded; all zero without a picture.
  fmx::TRectF GetPaintRectangle() const;
  // A new bitmap of the control's size with the control painted on it; nullptr when no such
  // bitmap can be made (a size of 0 or beyond the bitmap limits).
  std::unique_ptr<fmx::TBitmap> GetPaintBitmap();
  // The own bitmap becomes empty (0 x 0).
  void Clear();
  // GetMagicWandPolygon on the painted image; empty when it cannot be painted.
  fmx::TPolygon MagicWand(float X, float Y, float Tolerance, float DensityValue,
                          float DensityMax);

  TQUVFMXBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  void SetBitmapContainer(TQUVFMXBitmapContainer* AValue);
  const std::string& BitmapName() const { return FBitmapName; }
  void SetBitmapName(const std::string& AValue);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool AValue);
  fmx::TBitmap& Bitmap() { return *FBitmap; }
  // Copies AValue's picture.
  void SetBitmap(const fmx::TBitmap& AValue);
  fmx::TImage* LinkedImage() const { return FLinkedImage; }
  void SetLinkedImage(fmx::TImage* AValue);
  bool Cropping() const { return FCropping; }
  void SetCropping(bool AValue);
  bool Center() const { return FCenter; }
  void SetCenter(bool AValue);
  bool AutoSize() const { return FAutoSize; }
  // On: the control takes the shown picture's size (when there is a picture).
  void SetAutoSize(bool AValue);
  bool AspectRatio() const { return FAspectRatio; }
  void SetAspectRatio(bool AValue);
  // On: drawn without smoothing.
  bool HighSpeed() const { return FHighSpeed; }
  void SetHighSpeed(bool AValue);
  std::string Version() const;
  void SetVersion(const std::string& AValue) { (void)AValue; }
  // The mouse-up's shift state while the inherited mouse-up handling runs.
  fmx::TShiftState ShiftState() const { return FShiftState; }

  fmx::TNotifyEvent OnBitmapChanged;

  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;

 protected:
  void Paint() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  // The own bitmap changed.
  virtual void BitmapChanged();

 private:
  // The destination rectangle of APicture before rounding.
  fmx::TRectF DestinationRect(const fmx::TBitmap& APicture) const;

  TQUVFMXBitmapContainer* FBitmapContainer = nullptr;
  std::string FBitmapName;
  bool FStretch = false;
  std::unique_ptr<fmx::TBitmap> FBitmap;
  fmx::TImage* FLinkedImage = nullptr;
  bool FCropping = false;
  bool FCenter = true;
  bool FAutoSize = false;
  bool FAspectRatio = true;
  bool FHighSpeed = true;
  fmx::TShiftState FShiftState;
};

class TQUVFMXBitmap : public TQUVFMXCustomBitmap {
  QUV_CLASS(TQUVFMXBitmap, TQUVFMXCustomBitmap)
 public:
  using TQUVFMXCustomBitmap::TQUVFMXCustomBitmap;
};

// The size (w, h) of a picture (ow, oh) fitted into (nw, nh) with its aspect kept: a picture
// smaller both ways keeps its size unless AStretch; (0, 0) when a size is 0 or less.
void AspectFitSize(float ow, float oh, float nw, float nh, bool AStretch, float& w, float& h);

// The outline of the region of colours like the pixel at (X, Y) (each of blue, green and red
// within Tolerance x 150 of it), simplified: vertices closer than a threshold taken from
// DensityValue and DensityMax to the line through their neighbours go. In the bitmap's pixel
// coordinates; empty for a point outside the bitmap or a bitmap that cannot be read.
fmx::TPolygon GetMagicWandPolygon(const fmx::TBitmap& ABitmap, float X, float Y,
                                  float Tolerance, float DensityValue, float DensityMax);
