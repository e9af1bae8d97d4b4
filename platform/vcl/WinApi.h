#pragma once
// The few window-system calls the VCL logger makes, over window surfaces held in memory: a
// device context is a view on a surface of 32-bit pixels, a window's whole surface (frame and
// client area) or a bitmap's.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// Pixels as a 32-bit device-independent bitmap holds them ($AARRGGBB; bitmaps leave the top
// byte 0), row 0 at the top.
struct TPixelSurface {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;

  // The new pixels are 0.
  void SetSize(int AWidth, int AHeight);
  uint32_t Pixel(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
  void SetPixel(int X, int Y, uint32_t AValue) { Pixels[size_t(Y) * size_t(Width) + size_t(X)] = AValue; }
};

struct TWindow;
using HWND = TWindow*;

// A view on Surface less Inset pixels on every side (a client area within its frame), with
// its own origin at the view's top-left corner. Window is set for a context of GetWindowDC.
struct TDeviceContext {
  TPixelSurface* Surface = nullptr;
  int Inset = 0;
  HWND Window = nullptr;
};
using HDC = TDeviceContext*;

// A window: its surface, frame included, and the width of its frame.
struct TWindow {
  TPixelSurface Surface;
  int Frame = 0;
};

constexpr uint32_t SRCCOPY = 0x00CC0020;

// A context for the whole window, frame included; nullptr for no window. Each is given back
// with ReleaseDC.
HDC GetWindowDC(HWND AWindow);
// 1 when ADC came from GetWindowDC for AWindow and is released now, 0 otherwise.
int ReleaseDC(HWND AWindow, HDC ADC);
// Copies AWidth x AHeight pixels from (AXSrc, AYSrc) of ASrc to (AX, AY) of ADest, clipped to
// both views. Only SRCCOPY is known: any other raster operation, or a missing context, fails.
bool BitBlt(HDC ADest, int AX, int AY, int AWidth, int AHeight, HDC ASrc, int AXSrc, int AYSrc, uint32_t ARop);

// The window contexts given out and not yet released.
int OpenWindowDCCount();

}  // namespace vcl
