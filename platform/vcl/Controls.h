#pragma once
// TWinControl: a control with a window of its own. The window is a surface in memory, made on
// demand (HandleNeeded), of the control's outer size: a frame of BorderWidth pixels around the
// client area, which is filled with Color and then painted by OnPaint.
#include <functional>
#include <memory>

#include "platform/rtl/Component.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/WinApi.h"

namespace vcl {

class TWinControl : public rtl::TComponent {
  QUV_CLASS(TWinControl, rtl::TComponent)
 public:
  explicit TWinControl(rtl::TComponent* AOwner);
  ~TWinControl() override;

  // The outer size, frame included.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetSize(int AWidth, int AHeight);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int AValue);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  // The client area in client coordinates.
  TRect ClientRect() const;

  bool HandleAllocated() const { return FWindow != nullptr; }
  // Makes the window (and paints it) unless it exists.
  void HandleNeeded();
  HWND Handle();
  // Paints the window again, when it exists.
  void Repaint();

  // Paints the client area after its fill; the canvas's origin is the client area's corner.
  std::function<void(TWinControl* Sender, TCanvas& ACanvas)> OnPaint;

  // The frame's colour.
  static constexpr TColor FrameColor = clGray;

 protected:
  // The canvas on the client area; asking for its Handle makes the window.
  TCanvas& ClientCanvas();

 private:
  class TClientCanvas;

  int FWidth = 0;
  int FHeight = 0;
  int FBorderWidth = 0;
  TColor FColor = clBtnFace;
  std::unique_ptr<TWindow> FWindow;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace vcl
