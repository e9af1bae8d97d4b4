/*
 * Lays out a colour picker in three parts derived from the control's size. It keeps the colour
 * both as packed ARGB and as hue, saturation, brightness and alpha. A left press picks the part
 * under the mouse, and each move until the release goes through Track into Update, which rebuilds
 * the colour; SetColor goes the other way, from ARGB to the four values. Painting first rebuilds
 * each part's bitmap only when its size or content changed, then stretches the bitmaps onto the
 * parts and draws the marks.
 */
#include "platform/fmx/ColorPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/fmx/Canvas.h"

namespace fmx {

namespace {

// kStrip is the thickness of each strip, kGap the space between the square and the strips.
constexpr float kStrip = 15, kGap = 4;

float Clamp01(float V) { return std::clamp(V, 0.0f, 1.0f); }

// Clamps to 0..1, then scales and rounds to 0..255: 0.5 gives lround(127.5) = 128.
uint32_t Channel(float V) { return uint32_t(std::lround(Clamp01(V) * 255)); }

// AHue in [0, 1) round the circle red, yellow, green, cyan, blue, magenta.
TAlphaColor HsvToColor(float AHue, float ASaturation, float ABrightness, float AAlpha) {
  // Keeps only the fractional part, so any hue wraps: 1.25 becomes 0.25, times 6 is 1.5, which is
  // sector 1 with f = 0.5, giving r = 0.5, g = 1, b = 0 at full saturation and brightness.
  const float h = (AHue - std::floor(AHue)) * 6;
  // The % 6 keeps the sector in 0..5 even if h reaches 6.
  const int sector = int(h) % 6;
  const float f = h - std::floor(h);
  const float v = ABrightness, p = v * (1 - ASaturation), q = v * (1 - ASaturation * f),
              t = v * (1 - ASaturation * (1 - f));
  // Sector 0 (red towards yellow) is the default: red at v, green rising with f.
  float r = v, g = t, b = p;
  switch (sector) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  // Packs alpha, red, green and blue from the high byte down.
  return Channel(AAlpha) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

// The part's value at local X (or Y), 0..1 across the rectangle.
float Across(float AValue, float AFrom, float ATo) { return ATo > AFrom ? Clamp01((AValue - AFrom) / (ATo - AFrom)) : 0; }

// Whole pixels, at least 1, so even an empty part gets a one-pixel bitmap.
int Pixels(float AValue) { return std::max(1, int(std::lround(AValue))); }

}  // namespace

TColorPanel::TColorPanel(rtl::TComponent* AOwner) : TControl(AOwner) {
  SetSize(150, 150);
  SetAutoCapture(true);
}

// The square takes what the strip and gap leave: at the default 150 by 150 it is 131 by 131, and
// it is never negative.
TRectF TColorPanel::SquareRect() const {
  return {0, 0, std::max(0.0f, Width() - kStrip - kGap), std::max(0.0f, Height() - kStrip - kGap)};
}

// The hue strip is the right kStrip pixels, as tall as the square.
TRectF TColorPanel::HueRect() const { return {std::max(0.0f, Width() - kStrip), 0, Width(), SquareRect().Bottom}; }

// The alpha strip is the bottom kStrip pixels, as wide as the square, so the bottom-right corner
// stays empty.
TRectF TColorPanel::AlphaRect() const { return {0, std::max(0.0f, Height() - kStrip), SquareRect().Right, Height()}; }

void TColorPanel::SetColor(TAlphaColor AValue) {
  // An equal colour changes nothing and fires no OnChange.
  if (AValue == FColor) return;
  const float a = float(AValue >> 24) / 255, r = float((AValue >> 16) & 0xFF) / 255,
              g = float((AValue >> 8) & 0xFF) / 255, b = float(AValue & 0xFF) / 255;
  const float max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
  // Black carries no hue or saturation, so both keep their old values. For pure red 0xFFFF0000:
  // max = r = 1, d = 1, hue 0, saturation 1.
  float hue = FHue, saturation = max > 0 ? d / max : FSaturation;
  if (d > 0) {
    // Worked example: magenta has r = b = 1, g = 0, so the red branch gives (0 - 1) / 1 / 6 =
    // -1/6.
    if (max == r) hue = (g - b) / d / 6;
    else if (max == g) hue = ((b - r) / d + 2) / 6;
    else hue = ((r - g) / d + 4) / 6;
    // Negative hues wrap, so the magenta value -1/6 becomes 5/6.
    if (hue < 0) hue += 1;
  } else if (max > 0) {
    // A grey has saturation 0 and keeps its old hue.
    saturation = 0;
  }
  // Brightness is the largest channel.
  FHue = hue, FSaturation = saturation, FBrightness = max, FAlpha = a;
  FColor = AValue;
  Repaint();
  if (OnChange) OnChange(this);
}

void TColorPanel::Update(float AHue, float ASaturation, float ABrightness, float AAlpha) {
  FHue = AHue, FSaturation = ASaturation, FBrightness = ABrightness, FAlpha = AAlpha;
  const TAlphaColor color = HsvToColor(AHue, ASaturation, ABrightness, AAlpha);
  Repaint();  // the marks move even when the colour stays
  // OnChange fires only when the packed colour really differs; dragging the hue while brightness
  // is 0 moves the marks but keeps black.
  if (color == FColor) return;
  FColor = color;
  if (OnChange) OnChange(this);
}

void TColorPanel::Track(float X, float Y) {
  const TRectF s = SquareRect(), h = HueRect(), a = AlphaRect();
  switch (FTracking) {
    case TPart::Square:
      // Saturation grows left to right, brightness falls top to bottom.
      Update(FHue, Across(X, s.Left, s.Right), 1 - Across(Y, s.Top, s.Bottom), FAlpha);
      break;
    // Capped below 1 so the hue stays in [0, 1), the range SetColor also gives; 1 would wrap back
    // to red.
    case TPart::Hue: Update(std::min(Across(Y, h.Top, h.Bottom), 0.9999f), FSaturation, FBrightness, FAlpha); break;
    case TPart::Alpha: Update(FHue, FSaturation, FBrightness, Across(X, a.Left, a.Right)); break;
    case TPart::None: break;
  }
}

void TColorPanel::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  const TPointF p(X, Y);
  // The part is chosen once, at the press. A drag keeps feeding that part even outside it, and
  // Across clamps the values to the part's edges.
  FTracking = SquareRect().Contains(p) ? TPart::Square
              : HueRect().Contains(p)  ? TPart::Hue
              : AlphaRect().Contains(p) ? TPart::Alpha
                                        : TPart::None;
  // A press alone already sets the value.
  Track(X, Y);
}

void TColorPanel::MouseMove(TShiftState Shift, float X, float Y) {
  TControl::MouseMove(Shift, X, Y);
  // With no part pressed, Track does nothing.
  Track(X, Y);
}

void TColorPanel::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TControl::MouseUp(Button, Shift, X, Y);
  if (Button == TMouseButton::mbLeft) FTracking = TPart::None;
}

// One pixel per pixel of each part, made again when the part's size or content changes.
void TColorPanel::PaintPictures() {
  const TRectF s = SquareRect(), h = HueRect(), a = AlphaRect();
  const int sw = Pixels(s.Width()), sh = Pixels(s.Height());
  // Rebuilt when the size or the hue changes; FSquareHue starts at -1 so the first paint always
  // builds it.
  if (FSquare.Width() != sw || FSquare.Height() != sh || FSquareHue != FHue) {
    FSquare.SetSize(sw, sh);
    // The end pixels reach the extremes: column 0 is saturation 0 and column sw - 1 is saturation
    // 1; a single column or row gets 1.
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x)
        FSquare.SetPixel(x, y, HsvToColor(FHue, sw > 1 ? float(x) / float(sw - 1) : 1, sh > 1 ? 1 - float(y) / float(sh - 1) : 1, 1));
    FSquareHue = FHue;
  }
  const int hh = Pixels(h.Height()), hw = Pixels(h.Width());
  if (FHueStrip.Width() != hw || FHueStrip.Height() != hh) {
    FHueStrip.SetSize(hw, hh);
    // Row y gets hue y / hh, so the last row stays just short of a full turn.
    for (int y = 0; y < hh; ++y)
      for (int x = 0; x < hw; ++x) FHueStrip.SetPixel(x, y, HsvToColor(float(y) / float(hh), 1, 1, 1));
  }
  // The colour over a grey and white check, from transparent to opaque.
  const int aw = Pixels(a.Width()), ah = Pixels(a.Height());
  // The strip shows the colour at full alpha, so it is rebuilt when the RGB changes but not when
  // only the alpha does; FAlphaStripColor starts at 0, which never equals an opaque colour.
  const TAlphaColor opaque = FColor | 0xFF000000;
  if (FAlphaStrip.Width() != aw || FAlphaStrip.Height() != ah || FAlphaStripColor != opaque) {
    FAlphaStrip.SetSize(aw, ah);
    for (int y = 0; y < ah; ++y)
      for (int x = 0; x < aw; ++x) {
        const float alpha = aw > 1 ? float(x) / float(aw - 1) : 1;
        // Checks of 4 by 4 pixels alternate between the two values.
        const uint32_t check = ((x / 4 + y / 4) % 2) ? 0xFF : 0xC0;
        // Blends each channel linearly: at alpha 0.5 a channel of 255 over a check of 0xC0 (192)
        // gives lround(223.5) = 224.
        auto mix = [&](int AShift) { return uint32_t(std::lround(float((opaque >> AShift) & 0xFF) * alpha + float(check) * (1 - alpha))) << AShift; };
        FAlphaStrip.SetPixel(x, y, 0xFF000000 | mix(16) | mix(8) | mix(0));
      }
    FAlphaStripColor = opaque;
  }
}

void TColorPanel::Paint() {
  PaintPictures();
  TCanvas& c = *Canvas();
  const float opacity = AbsoluteOpacity();
  const TRectF s = SquareRect(), h = HueRect(), a = AlphaRect();
  // HighSpeed keeps each bitmap pixel sharp when stretched to a part of fractional size.
  c.DrawBitmap(FSquare, FSquare.BoundsF(), s, opacity, true);
  c.DrawBitmap(FHueStrip, FHueStrip.BoundsF(), h, opacity, true);
  c.DrawBitmap(FAlphaStrip, FAlphaStrip.BoundsF(), a, opacity, true);
  // Marks: a ring at the saturation and brightness, a bar across each strip.
  c.Stroke().SetKind(TBrushKind::Solid);
  c.Stroke().SetThickness(1);
  // The ring contrasts with the square: black on the bright half, white on the dark.
  c.Stroke().SetColor(FBrightness > 0.5f ? TAlphaColors::Black : TAlphaColors::White);
  const TPointF at(s.Left + FSaturation * s.Width(), s.Top + (1 - FBrightness) * s.Height());
  c.DrawEllipse({at.X - 4, at.Y - 4, at.X + 4, at.Y + 4}, opacity);
  c.Stroke().SetColor(TAlphaColors::Black);
  const float hueY = h.Top + FHue * h.Height();
  // Bars are 3 pixels across the value and inset half a pixel, so the 1-pixel stroke falls on
  // whole pixels.
  c.DrawRect({h.Left + 0.5f, hueY - 1.5f, h.Right - 0.5f, hueY + 1.5f}, opacity);
  const float alphaX = a.Left + FAlpha * a.Width();
  c.DrawRect({alphaX - 1.5f, a.Top + 0.5f, alphaX + 1.5f, a.Bottom - 0.5f}, opacity);
}

}  // namespace fmx
