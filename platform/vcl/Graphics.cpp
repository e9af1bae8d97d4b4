/*
 * Canvases draw through a device context that the subclass's CreateHandle provides on first use.
 * Each pixel is shifted by the context's inset and clipped to its view. A bitmap's canvas views
 * the bitmap's whole surface with no inset. Bitmaps and icons build their whole file in a string
 * with little-endian writers and the shared DIB writer, then hand it to the stream in one
 * WriteBuffer call.
 */
#include "platform/vcl/Graphics.h"

#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace vcl {

// --- Canvas -------------------------------------------------------------------------------------

TCanvas::~TCanvas() = default;

HDC TCanvas::Handle() {
  // The context is made once and kept until FreeHandle resets it, so every later call uses the
  // same view.
  if (!FHandle) FHandle = std::make_unique<TDeviceContext>(CreateHandle());
  return FHandle.get();
}

namespace {
// The view is the surface less Inset on each side, with (0, 0) at its top-left. Example: a 20 x 20
// surface with inset 2 accepts X and Y from 0 to 15.
bool InView(const TDeviceContext& ADC, int X, int Y) {
  return X >= 0 && Y >= 0 && X < ADC.Surface->Width - 2 * ADC.Inset && Y < ADC.Surface->Height - 2 * ADC.Inset;
}
}  // namespace

TColor TCanvas::Pixel(int X, int Y) {
  const TDeviceContext& dc = *Handle();
  // A read outside the view gives clBlack. The stored pixel is converted from $00RRGGBB back to a
  // TColor.
  return InView(dc, X, Y) ? PixelToColor(dc.Surface->Pixel(X + dc.Inset, Y + dc.Inset)) : clBlack;
}

void TCanvas::SetPixel(int X, int Y, TColor AColor) {
  const TDeviceContext& dc = *Handle();
  if (InView(dc, X, Y)) dc.Surface->SetPixel(X + dc.Inset, Y + dc.Inset, ColorToPixel(AColor));
}

// An empty or inverted rectangle draws nothing, because the loops do not run. Each pixel is
// clipped separately by SetPixel.
void TCanvas::FillRect(const TRect& ARect, TColor AColor) {
  for (int y = ARect.Top; y < ARect.Bottom; ++y)
    for (int x = ARect.Left; x < ARect.Right; ++x) SetPixel(x, y, AColor);
}

// --- Bitmap -------------------------------------------------------------------------------------

namespace {

class TBitmapCanvas : public TCanvas {
  QUV_CLASS(TBitmapCanvas, TCanvas)
 public:
  explicit TBitmapCanvas(TPixelSurface& ASurface) : FSurface(ASurface) {}

 protected:
  // No inset and no window: the bitmap canvas addresses the surface directly, and ReleaseDC
  // refuses this context.
  TDeviceContext CreateHandle() override { return {&FSurface, 0, nullptr}; }

 private:
  TPixelSurface& FSurface;
};

// Low byte first. Example: 0x1234 is written as 0x34 and then 0x12.
void PutU16(std::string& AOut, uint32_t AValue) {
  AOut += char(AValue & 0xFF);
  AOut += char(AValue >> 8 & 0xFF);
}

void PutU32(std::string& AOut, uint32_t AValue) {
  PutU16(AOut, AValue & 0xFFFF);
  PutU16(AOut, AValue >> 16);
}

// The 40-byte information header and the pixels, the bottom row first, blue, green, red and
// the top byte of each.
void PutDib(std::string& AOut, const TPixelSurface& ASurface, int AHeaderHeight, uint32_t AExtraBytes) {
  // At 4 bytes a pixel every row is already a multiple of 4 bytes, so no row padding is added.
  const uint32_t imageBytes = uint32_t(ASurface.Width) * uint32_t(ASurface.Height) * 4;
  PutU32(AOut, 40);
  PutU32(AOut, uint32_t(ASurface.Width));
  // The caller gives the height field. The bitmap passes its height, and the icon passes twice its
  // height so the field covers the image and its mask.
  PutU32(AOut, uint32_t(AHeaderHeight));
  PutU16(AOut, 1);   // planes
  PutU16(AOut, 32);  // bits a pixel
  PutU32(AOut, 0);   // BI_RGB: uncompressed
  // The size counts the pixels plus any bytes the caller appends after them, which for an icon is
  // the mask.
  PutU32(AOut, imageBytes + AExtraBytes);
  PutU32(AOut, 0);  // horizontal resolution: not given
  PutU32(AOut, 0);  // vertical resolution: not given
  PutU32(AOut, 0);  // colours used: all
  PutU32(AOut, 0);  // important colours: all
  // Rows are written from the last to the first, matching the positive height in the header, which
  // marks a bottom-up image.
  for (int y = ASurface.Height - 1; y >= 0; --y)
    for (int x = 0; x < ASurface.Width; ++x) PutU32(AOut, ASurface.Pixel(x, y));
}

}  // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(FSurface);
  return *FCanvas;
}

void TBitmap::SaveToStream(rtl::TStream* AStream) const {
  // A 14-byte file header plus the 40-byte information header, so the pixels start at byte 54.
  constexpr uint32_t kHeaders = 14 + 40;
  const uint32_t imageBytes = uint32_t(Width()) * uint32_t(Height()) * 4;
  std::string out;
  out.reserve(kHeaders + imageBytes);
  out += "BM";
  // The whole file size. Example: a 2 x 2 bitmap has 16 pixel bytes and 70 bytes in all.
  PutU32(out, kHeaders + imageBytes);
  PutU32(out, 0);  // two reserved words
  PutU32(out, kHeaders);
  PutDib(out, FSurface, Height(), 0);
  AStream->WriteBuffer(out);
}

// --- Icon ---------------------------------------------------------------------------------------

void TIcon::SetSize(int AWidth, int AHeight) {
  // 0 to 256 is allowed on each side; 257, or any negative size, throws before the surface is
  // touched.
  if (AWidth < 0 || AHeight < 0 || AWidth > 256 || AHeight > 256)
    throw rtl::EArgumentOutOfRangeException("Icon size out of range");
  FSurface.SetSize(AWidth, AHeight);
}

void TIcon::SaveToStream(rtl::TStream* AStream) const {
  // The mask has one bit a pixel and rows padded to 4 bytes. Example: a width of 16 gives (16 +
  // 31) / 32 * 4 = 4 bytes a row, and a width of 33 gives 8.
  const uint32_t maskRowBytes = (uint32_t(Width()) + 31) / 32 * 4;
  const uint32_t maskBytes = maskRowBytes * uint32_t(Height());
  // The image's byte count as the directory entry states it: the 40-byte header, the pixels and
  // the mask.
  const uint32_t imageBytes = 40 + uint32_t(Width()) * uint32_t(Height()) * 4 + maskBytes;
  std::string out;
  PutU16(out, 0);  // reserved
  PutU16(out, 1);  // an icon
  PutU16(out, 1);  // one image
  out += char(Width() & 0xFF);  // 256 is written as 0
  out += char(Height() & 0xFF);
  out += char(0);  // no palette
  out += char(0);  // reserved
  PutU16(out, 1);  // planes
  PutU16(out, 32);
  PutU32(out, imageBytes);
  // The image's offset: the 6-byte directory plus the one 16-byte entry is 22.
  PutU32(out, 6 + 16);
  PutDib(out, FSurface, 2 * Height(), maskBytes);
  // The mask bytes are all zero, so the alpha channel alone decides transparency.
  out.append(maskBytes, '\0');
  AStream->WriteBuffer(out);
}

}  // namespace vcl
