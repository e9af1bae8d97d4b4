#pragma once
// Graphics: colours, the canvas over a device context, and the graphic classes a picture can
// hold. A bitmap saves itself as a Windows bitmap file, an icon as an icon file.
#include <cstdint>
#include <memory>

#include "platform/rtl/Persistent.h"
#include "platform/vcl/WinApi.h"

namespace rtl {
class TStream;
}

namespace vcl {

// $00BBGGRR.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clLime = 0x00FF00,
                 clBlue = 0xFF0000, clGray = 0x808080, clBtnFace = 0xF0F0F0;
constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) { return TColor(R) | TColor(G) << 8 | TColor(B) << 16; }
// A colour as a 32-bit bitmap holds it ($00RRGGBB), and back.
constexpr uint32_t ColorToPixel(TColor AColor) {
  return (AColor & 0xFF) << 16 | (AColor & 0xFF00) | (AColor >> 16 & 0xFF);
}
constexpr TColor PixelToColor(uint32_t APixel) { return ColorToPixel(APixel & 0xFFFFFF); }

// Draws on a device context, which the canvas asks for on first use of Handle.
class TCanvas : public rtl::TPersistent {
  QUV_CLASS(TCanvas, rtl::TPersistent)
 public:
  ~TCanvas() override;
  HDC Handle();
  // Pixels outside the context's view read as black and are not written.
  TColor Pixel(int X, int Y);
  void SetPixel(int X, int Y, TColor AColor);
  void FillRect(const TRect& ARect, TColor AColor);

 protected:
  // Provides the context: a view on a surface that lives as long as the canvas has it.
  virtual TDeviceContext CreateHandle() = 0;
  // The context goes (its surface is going).
  void FreeHandle() { FHandle.reset(); }

 private:
  std::unique_ptr<TDeviceContext> FHandle;
};

class TGraphic : public rtl::TPersistent {
  QUV_CLASS(TGraphic, rtl::TPersistent)
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() == 0 || Height() == 0; }
  // Writes the graphic's own file format.
  virtual void SaveToStream(rtl::TStream* AStream) const = 0;
};

// 32 bits a pixel.
class TBitmap : public TGraphic {
  QUV_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;
  int Width() const override { return FSurface.Width; }
  int Height() const override { return FSurface.Height; }
  // The new pixels are black.
  void SetSize(int AWidth, int AHeight) { FSurface.SetSize(AWidth, AHeight); }
  TCanvas& Canvas();
  // The Windows bitmap file: "BM", the 14-byte file header, the 40-byte information header,
  // 32 bits a pixel uncompressed, the bottom row first.
  void SaveToStream(rtl::TStream* AStream) const override;

 private:
  TPixelSurface FSurface;
  std::unique_ptr<TCanvas> FCanvas;
};

// One image of 32 bits a pixel with alpha ($AARRGGBB).
class TIcon : public TGraphic {
  QUV_CLASS(TIcon, TGraphic)
 public:
  int Width() const override { return FSurface.Width; }
  int Height() const override { return FSurface.Height; }
  // At most 256 x 256; the new pixels are transparent.
  void SetSize(int AWidth, int AHeight);
  TPixelSurface& Pixels() { return FSurface; }
  // The icon file: the 6-byte directory, one 16-byte entry, the image as a 32-bit bitmap of
  // twice its height without file header, then its all-zero mask.
  void SaveToStream(rtl::TStream* AStream) const override;

 private:
  TPixelSurface FSurface;
};

// Holds one graphic, or none.
class TPicture : public rtl::TPersistent {
  QUV_CLASS(TPicture, rtl::TPersistent)
 public:
  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> AGraphic) { FGraphic = std::move(AGraphic); }

 private:
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace vcl
