#pragma once
// TBitmap: a picture held as 32-bit ARGB over a QImage, with its own canvas. Pixel colours are
// read and written unpremultiplied ($AARRGGBB). A persistent object, so that a typed value can
// hold it and its class (or a derived one) is known at run time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Types.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Persistent.h"

namespace rtl {
class TStream;
}

namespace fmx {

class TCanvas;

class EBitmapLoadingFailed : public rtl::Exception {
  QUV_CLASS(EBitmapLoadingFailed, rtl::Exception)
 public:
  using Exception::Exception;
};

class EBitmapSavingFailed : public rtl::Exception {
  QUV_CLASS(EBitmapSavingFailed, rtl::Exception)
 public:
  using Exception::Exception;
};

// A bitmap's pixels for reading, row by row, each $AARRGGBB unpremultiplied. Rows are read in
// place; a premultiplied row with a translucent pixel is unpremultiplied into the map's own
// memory when first asked for. It keeps the pixels alive (and unchanged) while it exists; one
// thread at a time reads it.
class TBitmapData {
 public:
  int Width = 0, Height = 0;
  const TAlphaColor* Row(int Y) const;
  TAlphaColor GetPixel(int X, int Y) const { return Row(Y)[X]; }

 private:
  friend class TBitmap;
  const TAlphaColor* FBits = nullptr;
  ptrdiff_t FPitch = 0;
  bool FPremultiplied = false;
  mutable std::vector<const TAlphaColor*> FRows;  // each row once asked for
  mutable std::vector<std::unique_ptr<TAlphaColor[]>> FUnpremultiplied;
  std::shared_ptr<const void> FKeep;
};

class TBitmap : public rtl::TPersistent {
  QUV_CLASS(TBitmap, rtl::TPersistent)
 public:
  TBitmap();
  TBitmap(int AWidth, int AHeight);
  TBitmap(const TBitmap& Other);
  TBitmap& operator=(const TBitmap& Other);  // copies the picture, keeps OnChange
  ~TBitmap() override;

  // Bounds on what a decoder may build from untrusted bytes.
  static constexpr int64_t MaxStreamBytes = 64 * 1024 * 1024;
  static constexpr int MaxDimension = 16384;
  static constexpr int64_t MaxPixels = 64 * 1024 * 1024;

  int Width() const;
  int Height() const;
  bool IsEmpty() const { return Width() == 0 || Height() == 0; }
  TRectF BoundsF() const { return {0, 0, float(Width()), float(Height())}; }
  // New size; the contents become transparent. Sizes beyond the bounds raise
  // EArgumentOutOfRangeException.
  void SetSize(int AWidth, int AHeight);
  void Clear(TAlphaColor AColor);
  void Assign(const TBitmap& Source) { *this = Source; }
  // Another bitmap is copied; other sources go the persistent's way.
  void Assign(rtl::TPersistent* Source) override;
  // Copies ASrcRect of Source to (ADestX, ADestY), replacing the pixels there.
  void CopyFromBitmap(const TBitmap& Source, const TRectF& ASrcRect, int ADestX, int ADestY);

  TAlphaColor Pixel(int X, int Y) const;  // 0 outside the bitmap
  // Maps the pixels for reading; false (AData untouched) for an empty bitmap or when the
  // pixels cannot be converted.
  bool MapRead(TBitmapData& AData) const;
  void SetPixel(int X, int Y, TAlphaColor AColor);  // ignored outside the bitmap

  // Reads the stream's remaining bytes (PNG, JPEG, BMP, GIF and the other formats Qt reads);
  // raises EBitmapLoadingFailed when they are too many, not a picture, or too large a one:
  // beyond the bounds, or of more than AMaxPixels pixels, told from its header before it is
  // decoded. On failure the bitmap keeps its previous picture.
  void LoadFromStream(rtl::TStream* AStream, int64_t AMaxPixels = MaxPixels);
  void LoadFromFile(const std::string& AFileName);
  void SaveToStream(rtl::TStream* AStream) const;  // PNG
  void SaveToFile(const std::string& AFileName) const;  // PNG

  // The canvas that paints on this bitmap, between BeginScene and EndScene; it lives as long
  // as the bitmap. While it paints, every change of the bitmap raises EInvalidOperation.
  TCanvas& Canvas();

  std::function<void()> OnChange;

  void NotifyChanged() const;

 private:
  friend struct TBitmapAccess;  // the Qt layer reaches the QImage

  void LoadFromBytes(const std::string& ABytes, int64_t AMaxPixels);
  void CheckIdle() const;
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

}  // namespace fmx
