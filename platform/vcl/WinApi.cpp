/*
 * Pixel surfaces and device contexts are kept in memory, and a context is a view on a surface less
 * an inset on every side. An atomic counter tracks the contexts GetWindowDC has given out that
 * ReleaseDC has not yet taken back. BitBlt copies a block between two views, clipping it to each,
 * and reads the whole source before writing so that overlapping copies on one surface are correct.
 */
#include "platform/vcl/WinApi.h"

#include <algorithm>
#include <atomic>

namespace vcl {

namespace {
constinit std::atomic<int> GOpenWindowDCs{0};

// Clamped at 0, so an inset wider than half the surface gives an empty view instead of a negative
// extent.
int ViewWidth(const TDeviceContext& ADC) { return std::max(0, ADC.Surface->Width - 2 * ADC.Inset); }
int ViewHeight(const TDeviceContext& ADC) { return std::max(0, ADC.Surface->Height - 2 * ADC.Inset); }
}  // namespace

void TPixelSurface::SetSize(int AWidth, int AHeight) {
  Width = std::max(0, AWidth);
  Height = std::max(0, AHeight);
  // Resizing discards the old contents: every pixel becomes 0, and negative sizes become 0.
  Pixels.assign(size_t(Width) * size_t(Height), 0);
}

HDC GetWindowDC(HWND AWindow) {
  if (!AWindow) return nullptr;
  // Each context given out here is heap-allocated and counted; only ReleaseDC deletes it and
  // lowers the count.
  ++GOpenWindowDCs;
  return new TDeviceContext{&AWindow->Surface, 0, AWindow};
}

int ReleaseDC(HWND AWindow, HDC ADC) {
  // Refuses any context that did not come from GetWindowDC for this window. Canvas contexts have a
  // null Window, so they are neither deleted nor counted.
  if (!AWindow || !ADC || ADC->Window != AWindow) return 0;
  delete ADC;
  --GOpenWindowDCs;
  return 1;
}

bool BitBlt(HDC ADest, int AX, int AY, int AWidth, int AHeight, HDC ASrc, int AXSrc, int AYSrc, uint32_t ARop) {
  if (ARop != SRCCOPY || !ADest || !ASrc || !ADest->Surface || !ASrc->Surface) return false;
  const int srcW = ViewWidth(*ASrc), srcH = ViewHeight(*ASrc);
  const int dstW = ViewWidth(*ADest), dstH = ViewHeight(*ADest);
  // A copy within one surface may overlap: read everything first.
  std::vector<uint32_t> rows;
  // With a negative width or height nothing is reserved, and the loops below do not run.
  rows.reserve(size_t(std::max(0, AWidth)) * size_t(std::max(0, AHeight)));
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const int sx = AXSrc + x, sy = AYSrc + y;
      const bool inside = sx >= 0 && sy >= 0 && sx < srcW && sy < srcH;
      // Pixels outside the source view are stored as 0 so the buffer index stays in step with i.
      // The second loop skips them anyway.
      rows.push_back(inside ? ASrc->Surface->Pixel(sx + ASrc->Inset, sy + ASrc->Inset) : 0);
    }
  size_t i = 0;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x, ++i) {
      const int sx = AXSrc + x, sy = AYSrc + y, dx = AX + x, dy = AY + y;
      // A destination pixel whose source lies outside the source view is left as it was, not
      // cleared.
      if (sx < 0 || sy < 0 || sx >= srcW || sy >= srcH) continue;
      if (dx < 0 || dy < 0 || dx >= dstW || dy >= dstH) continue;
      ADest->Surface->SetPixel(dx + ADest->Inset, dy + ADest->Inset, rows[i]);
    }
  // True even when clipping left nothing to copy; only a bad operation or a missing context gives
  // false.
  return true;
}

int OpenWindowDCCount() { return GOpenWindowDCs; }

}  // namespace vcl
