#pragma once
// Painting helpers of the kit's suites.
#include <gtest/gtest.h>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Controls.h"

namespace kit::test {

// Paints AControl at the top-left of a white bitmap of its size.
inline fmx::TBitmap PaintOnWhite(fmx::TControl& AControl) {
  fmx::TBitmap bitmap(int(AControl.Width()), int(AControl.Height()));
  bitmap.Clear(fmx::TAlphaColors::White);
  fmx::TCanvas& canvas = bitmap.Canvas();
  EXPECT_TRUE(canvas.BeginScene());
  AControl.PaintTo(canvas, AControl.LocalRect());
  canvas.EndScene();
  return bitmap;
}

inline fmx::TBitmap Solid(int AWidth, int AHeight, fmx::TAlphaColor AColor) {
  fmx::TBitmap b(AWidth, AHeight);
  b.Clear(AColor);
  return b;
}

// A left press and release at one point.
inline void ClickAt(fmx::TControl& AControl, float X, float Y) {
  AControl.MouseDown(fmx::TMouseButton::mbLeft, {fmx::ssLeft}, X, Y);
  AControl.MouseUp(fmx::TMouseButton::mbLeft, {}, X, Y);
}

}  // namespace kit::test
