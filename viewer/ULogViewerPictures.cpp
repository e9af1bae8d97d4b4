/*
 * Draws all the viewer's pictures in code. Backgrounds are vertical gradients stretched over
 * controls, level icons are a filled disc with a rim, and toolbar glyphs are shapes given in a
 * 24-unit grid and scaled to the size asked for. The helpers set the canvas's stroke and fill and
 * scale coordinates by the grid unit U.
 */
#include "viewer/ULogViewerPictures.h"

#include "platform/fmx/Canvas.h"
#include "platform/fmx/Graphics.h"

namespace viewer {

namespace {

using namespace fmx;

// A picture of AHeight rows going from ATop to ABottom, for stretching over a control.
TBitmap Gradient(int AHeight, TAlphaColor ATop, TAlphaColor ABottom) {
  // Four pixels wide is enough, since every column is the same and the picture is stretched over
  // its control.
  TBitmap picture(4, AHeight);
  for (int y = 0; y < AHeight; ++y) {
    // f runs from 0 on the first row to 1 on the last, so the end rows take ATop and ABottom
    // exactly; with a single row the division is skipped and that row takes ATop.
    const float f = AHeight > 1 ? float(y) / float(AHeight - 1) : 0;
    TAlphaColor c = 0;
    // Each of the four bytes, alpha included, is blended on its own and rounded by adding 0.5
    // before truncating: bytes 255 and 233 at f = 0.5 give 244.5, stored as 244.
    for (int shift = 0; shift < 32; shift += 8) {
      const float a = float((ATop >> shift) & 0xFF), b = float((ABottom >> shift) & 0xFF);
      c |= TAlphaColor(a + (b - a) * f + 0.5f) << shift;
    }
    for (int x = 0; x < 4; ++x) picture.SetPixel(x, y, c);
  }
  return picture;
}

// Paints on a new transparent square picture of ASize pixels; APaint draws in a 24-unit grid.
template <class F>
TBitmap Glyph(int ASize, F APaint) {
  TBitmap picture(ASize, ASize);
  TCanvas& canvas = picture.Canvas();
  // U is pixels per grid unit, 1 at size 24 and 2 at size 48, so the same coordinates serve both
  // sizes; if BeginScene fails the picture comes back unpainted.
  if (canvas.BeginScene()) {
    canvas.Clear(0);
    APaint(canvas, float(ASize) / 24.0f);
    canvas.EndScene();
  }
  return picture;
}

void Line(TCanvas& C, float U, float X1, float Y1, float X2, float Y2) { C.DrawLine({X1 * U, Y1 * U}, {X2 * U, Y2 * U}, 1); }

TRectF Box(float U, float L, float T, float R, float B) { return {L * U, T * U, R * U, B * U}; }

void Pen(TCanvas& C, float U, TAlphaColor AColor, float AThickness) {
  C.Stroke().SetKind(TBrushKind::Solid);
  C.Stroke().SetColor(AColor);
  // Thickness is in grid units like the coordinates, so strokes grow with the glyph.
  C.Stroke().SetThickness(AThickness * U);
  C.Stroke().SetCap(TStrokeCap::Round);
}

void Brush(TCanvas& C, TAlphaColor AColor) {
  C.Fill().SetKind(TBrushKind::Solid);
  C.Fill().SetColor(AColor);
}

constexpr TAlphaColor kInk = 0xFF2B5797, kRed = 0xFFD0451B, kGrey = 0xFF505050;

}  // namespace

TAlphaColor LevelColor(TQUVLoggerLogLevel ALevel) {
  switch (ALevel) {
    case TQUVLoggerLogLevel::Trace: return 0xFF808080;
    case TQUVLoggerLogLevel::Debug: return 0xFF2E8B57;
    case TQUVLoggerLogLevel::Info: return 0xFF1E62D0;
    case TQUVLoggerLogLevel::Warning: return 0xFFFFAB23;
    case TQUVLoggerLogLevel::Error: return 0xFFD0451B;
    case TQUVLoggerLogLevel::Exception: return 0xFFA20DBD;
    // Any level not listed gets 0, and LevelIcon fills its disc with that value.
    default: return 0;
  }
}

TBitmap LevelIcon(TQUVLoggerLogLevel ALevel) {
  const TAlphaColor color = LevelColor(ALevel);
  TBitmap picture(16, 16);
  TCanvas& c = picture.Canvas();
  if (c.BeginScene()) {
    c.Clear(0);
    Brush(c, color);
    c.FillEllipse({0.5f, 0.5f, 15.5f, 15.5f}, 1);
    // A darker rim; the centre keeps the level's colour.
    Pen(c, 1, 0x60000000, 1);
    c.DrawEllipse({1, 1, 15, 15}, 1);
    c.EndScene();
  }
  return picture;
}

TBitmap ToolBarGlyph(const std::string& AName, int ASize) {
  // A name not listed here draws nothing and leaves the picture as Glyph cleared it.
  return Glyph(ASize, [&](TCanvas& C, float U) {
    if (AName == "Link") {
      Pen(C, U, kInk, 2.5f);
      C.DrawEllipse(Box(U, 2, 8, 14, 16), 1);
      C.DrawEllipse(Box(U, 10, 8, 22, 16), 1);
    } else if (AName == "Unlink") {
      Pen(C, U, kInk, 2.5f);
      C.DrawEllipse(Box(U, 1, 8, 10, 16), 1);
      C.DrawEllipse(Box(U, 14, 8, 23, 16), 1);
      Pen(C, U, kRed, 2);
      Line(C, U, 12, 3, 12, 6);
      Line(C, U, 12, 18, 12, 21);
    } else if (AName == "Clear") {
      Pen(C, U, kRed, 3);
      Line(C, U, 6, 6, 18, 18);
      Line(C, U, 18, 6, 6, 18);
    } else if (AName == "Collapse All" || AName == "Expand All") {
      Brush(C, 0xFFFFFFFF);
      C.FillRect(Box(U, 4, 4, 20, 20), 1);
      Pen(C, U, kGrey, 1.5f);
      C.DrawRect(Box(U, 4, 4, 20, 20), 1);
      Pen(C, U, kInk, 2.5f);
      Line(C, U, 8, 12, 16, 12);
      if (AName == "Expand All") Line(C, U, 12, 8, 12, 16);
    } else if (AName == "Open") {
      Brush(C, 0xFFE8B84A);
      C.FillRect(Box(U, 3, 5, 11, 9), 1);
      C.FillRect(Box(U, 3, 8, 21, 20), 1);
      Pen(C, U, 0xFF9A6E12, 1.5f);
      C.DrawRect(Box(U, 3, 8, 21, 20), 1);
    } else if (AName == "Save") {
      Brush(C, 0xFF1E62D0);
      C.FillRect(Box(U, 3, 3, 21, 21), 1);
      Brush(C, 0xFFFFFFFF);
      C.FillRect(Box(U, 7, 3, 17, 9), 1);
      C.FillRect(Box(U, 6, 13, 18, 21), 1);
    }
  });
}

TBitmap ButtonPicture(TButtonLook ALook) {
  switch (ALook) {
    case TButtonLook::Down: return Gradient(32, 0xFFCFE3FA, 0xFFAFCFF2);
    // Equal ends give a flat band; the default case serves Normal.
    case TButtonLook::Disabled: return Gradient(32, 0xFFDCDCDC, 0xFFDCDCDC);
    default: return Gradient(32, 0xFFFCFCFC, 0xFFE9E9E9);
  }
}

TBitmap ToolBarPicture() { return Gradient(48, 0xFFFFFFFF, 0xFFE4E4E4); }

TBitmap HeaderPicture() { return Gradient(25, 0xFFFFFFFF, 0xFFEAEAEA); }

TBitmap BackgroundPicture() { return Gradient(4, 0xFFFFFFFF, 0xFFFFFFFF); }

}  // namespace viewer
