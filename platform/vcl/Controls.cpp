/*
 * TWinControl keeps its size, frame width and colour, and repaints its window after each change,
 * but only once HandleNeeded has made that window. Repaint resizes the window's surface, paints
 * the frame and the fill, then hands OnPaint the client canvas. The client canvas draws through a
 * context that is inset by the frame width and made on first use. SetBorderWidth drops that
 * context so the next use takes the new inset. Asking the canvas for its handle makes the window.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>

namespace vcl {

class TWinControl::TClientCanvas : public TCanvas {
  QUV_CLASS(TClientCanvas, TCanvas)
 public:
  explicit TClientCanvas(TWinControl& AControl) : FControl(AControl) {}
  using TCanvas::FreeHandle;

 protected:
  TDeviceContext CreateHandle() override {
    FControl.HandleNeeded();
    // The view covers the window's surface less the current border width on every side. Window
    // stays null, so ReleaseDC refuses this context and it is not counted as a window context.
    return {&FControl.FWindow->Surface, FControl.FBorderWidth, nullptr};
  }

 private:
  TWinControl& FControl;
};

TWinControl::TWinControl(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TWinControl::~TWinControl() = default;

void TWinControl::SetSize(int AWidth, int AHeight) {
  FWidth = std::max(0, AWidth);
  FHeight = std::max(0, AHeight);
  Repaint();
}

void TWinControl::SetBorderWidth(int AValue) {
  FBorderWidth = std::max(0, AValue);
  // The client canvas's view depends on the frame.
  if (FCanvas) static_cast<TClientCanvas&>(*FCanvas).FreeHandle();
  Repaint();
}

void TWinControl::SetColor(TColor AValue) {
  FColor = AValue;
  Repaint();
}

TRect TWinControl::ClientRect() const {
  // Example: a width of 100 with a border of 3 gives a client width of 94. A border wider than
  // half the size gives 0, never a negative extent.
  return {0, 0, std::max(0, FWidth - 2 * FBorderWidth), std::max(0, FHeight - 2 * FBorderWidth)};
}

void TWinControl::HandleNeeded() {
  // Calling this again does nothing. The window is made and painted once, and later changes
  // repaint it through the setters.
  if (FWindow) return;
  FWindow = std::make_unique<TWindow>();
  Repaint();
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return FWindow.get();
}

TCanvas& TWinControl::ClientCanvas() {
  // FCanvas is only ever made here, as a TClientCanvas. That is what lets SetBorderWidth cast it
  // back to free its context.
  if (!FCanvas) FCanvas = std::make_unique<TClientCanvas>(*this);
  return *FCanvas;
}

void TWinControl::Repaint() {
  if (!FWindow) return;
  TPixelSurface& surface = FWindow->Surface;
  surface.SetSize(FWidth, FHeight);
  FWindow->Frame = FBorderWidth;
  const uint32_t frame = ColorToPixel(FrameColor);
  const uint32_t fill = ColorToPixel(FColor);
  for (int y = 0; y < surface.Height; ++y)
    for (int x = 0; x < surface.Width; ++x) {
      // Example: on a 10 x 10 surface with a border of 2, columns and rows 0-1 and 8-9 are frame
      // and the 6 x 6 middle is fill.
      const bool inFrame = x < FBorderWidth || y < FBorderWidth || x >= surface.Width - FBorderWidth ||
                           y >= surface.Height - FBorderWidth;
      surface.SetPixel(x, y, inFrame ? frame : fill);
    }
  // OnPaint runs after the fill, so what it draws lies over the Color fill and inside the frame.
  if (OnPaint) OnPaint(this, ClientCanvas());
}

}  // namespace vcl
