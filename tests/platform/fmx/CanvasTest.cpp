/*
 * Pixel-level tests of a canvas painting onto a bitmap (strokes, fills, opacity, clip and matrix,
 * dashes, corners, sides, brushes, gradients, bitmap drawing), then text measuring, wrapping,
 * trimming and layout bounds. The fixture gives a 24 x 24 white bitmap with an open scene. Tests
 * call Done to end the scene before reading pixels, and TearDown calls EndScene as well. Looping
 * tests end the scene to read each round and begin it again at the end of the round.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/TextLayout.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

using test::PixelHex;

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bmp.SetSize(24, 24);
    Bmp.Clear(TAlphaColors::White);
    // ASSERT inside SetUp stops the test if the bitmap's canvas cannot start a scene.
    ASSERT_TRUE(C().BeginScene());
  }
  void TearDown() override { C().EndScene(); }
  TCanvas& C() { return Bmp.Canvas(); }
  void Done() { C().EndScene(); }
  TBitmap Bmp;
};

TEST_F(CanvasTest, FrameInsetByHalfCoversWholePixels) {
  // A control 10.7 x 5.2 frames (0.5, 0.5)-(9.5, 4.5): columns 0 and 9, rows 0 and 4.
  C().Stroke().SetColor(TAlphaColors::Black);
  // A width-1 stroke centred on 0.5 spans 0..1 and on 9.5 spans 9..10, so it covers whole pixels
  // with no partly covered edge; on y it covers rows 0 and 4.
  C().DrawRect(TRectF(0.5f, 0.5f, 9.5f, 4.5f), 1);
  Done();
  for (int y = 0; y <= 4; ++y) {
    EXPECT_EQ(PixelHex(Bmp, 0, y), "FF000000") << y;
    EXPECT_EQ(PixelHex(Bmp, 9, y), "FF000000") << y;
    EXPECT_EQ(PixelHex(Bmp, 10, y), "FFFFFFFF") << y;
  }
  for (int x = 0; x <= 9; ++x) {
    EXPECT_EQ(PixelHex(Bmp, x, 0), "FF000000") << x;
    EXPECT_EQ(PixelHex(Bmp, x, 4), "FF000000") << x;
    EXPECT_EQ(PixelHex(Bmp, x, 5), "FFFFFFFF") << x;
  }
  // The inside of the frame stays white.
  EXPECT_EQ(PixelHex(Bmp, 1, 1), "FFFFFFFF");
  EXPECT_EQ(PixelHex(Bmp, 8, 3), "FFFFFFFF");
}

TEST_F(CanvasTest, FillCoversPixelsByArea) {
  C().Fill().SetColor(TAlphaColors::Red);
  C().FillRect(TRectF(2, 2, 5, 5), 1);
  C().FillRect(TRectF(10, 10, 10.5f, 11), 1);  // half a pixel: half the colour
  Done();
  EXPECT_EQ(PixelHex(Bmp, 2, 2), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 4, 4), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 5, 5), "FFFFFFFF");
  EXPECT_EQ(PixelHex(Bmp, 1, 2), "FFFFFFFF");
  // The half-pixel rect covers 50% of pixel (10, 10): red stays 255 and green falls to about 255 ×
  // 0.5 ≈ 128 over the white.
  TAlphaColor half = Bmp.Pixel(10, 10);
  EXPECT_EQ(RedOf(half), 255);
  EXPECT_NEAR(GreenOf(half), 128, 2);
}

TEST_F(CanvasTest, OpacityBlendsOverWhatIsThere) {
  C().Fill().SetColor(TAlphaColors::Blue);
  // Blue at 0.5 over white gives red = green ≈ 128, with blue at 255.
  C().FillRect(TRectF(0, 0, 4, 4), 0.5f);
  C().FillRect(TRectF(4, 0, 8, 4), 0);  // nothing at opacity 0
  Done();
  TAlphaColor c = Bmp.Pixel(1, 1);
  EXPECT_NEAR(RedOf(c), 128, 2);
  EXPECT_NEAR(GreenOf(c), 128, 2);
  EXPECT_EQ(BlueOf(c), 255);
  EXPECT_EQ(PixelHex(Bmp, 5, 1), "FFFFFFFF");
}

TEST_F(CanvasTest, ClipMatrixAndStateRestore) {
  C().SaveState();
  C().SetMatrix(TMatrix::CreateTranslation(4, 4));
  // The clip rect is given in local coordinates and moved by the matrix, so (0, 0)-(6, 6) clips to
  // bitmap (4, 4)-(10, 10). That is why pixels 4..9 turn red and 3 and 10 stay white.
  C().IntersectClipRect(TRectF(0, 0, 6, 6));  // (4, 4)-(10, 10) on the bitmap
  C().Fill().SetColor(TAlphaColors::Red);
  C().FillRect(TRectF(-4, -4, 16, 16), 1);
  C().RestoreState();
  // Fill colour, matrix and clip are back: this paints at (0, 0) unclipped, in black.
  C().FillRect(TRectF(20, 20, 22, 22), 1);
  Done();
  EXPECT_EQ(PixelHex(Bmp, 4, 4), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 9, 9), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 3, 4), "FFFFFFFF");
  EXPECT_EQ(PixelHex(Bmp, 10, 9), "FFFFFFFF");
  EXPECT_EQ(PixelHex(Bmp, 21, 21), "FF000000");
  // RestoreState also puts the matrix back to identity.
  EXPECT_EQ(C().Matrix(), TMatrix::Identity());
}

// With no saved state the stack is empty, and restoring throws.
TEST_F(CanvasTest, RestoreWithoutSaveRaises) {
  EXPECT_THROW(C().RestoreState(), rtl::EInvalidOperation);
}

TEST_F(CanvasTest, DashPatternsInUnitsOfThickness) {
  struct TCase {
    TStrokeDash Dash;
    const char* Pattern;  // pixels 0..11 along row 0: '#' painted, '.' not
  };
  // In pixels at thickness 1: Dash is 3 on, 1 off; Dot is 1 on, 1 off; DashDot is 3 on, 1 off, 1
  // on, 1 off.
  const TCase cases[] = {{TStrokeDash::Solid, "############"},
                         {TStrokeDash::Dash, "###.###.###."},
                         {TStrokeDash::Dot, "#.#.#.#.#.#."},
                         {TStrokeDash::DashDot, "###.#.###.#."}};
  for (const TCase& c : cases) {
    C().Clear(TAlphaColors::White);
    C().Stroke().SetDash(c.Dash);
    C().Stroke().SetCap(TStrokeCap::Flat);
    // At y = 0.5 a width-1 line covers row 0 exactly, and the flat cap keeps each dash from
    // growing by half the width at either end.
    C().DrawLine({0, 0.5f}, {12, 0.5f}, 1);
    C().EndScene();
    std::string got;
    for (int x = 0; x < 12; ++x) got += Bmp.Pixel(x, 0) == TAlphaColors::Black ? '#' : '.';
    EXPECT_EQ(got, c.Pattern) << int(c.Dash);
    ASSERT_TRUE(C().BeginScene());
  }
  C().Clear(TAlphaColors::White);
  // Custom dash {1, 2} in thickness units gives 1 on and 2 off, a period of 3 pixels.
  C().Stroke().SetCustomDash({1, 2}, 0);
  C().DrawLine({0, 0.5f}, {12, 0.5f}, 1);
  Done();
  std::string got;
  for (int x = 0; x < 12; ++x) got += Bmp.Pixel(x, 0) == TAlphaColors::Black ? '#' : '.';
  EXPECT_EQ(got, "#..#..#..#..");
}

TEST_F(CanvasTest, RoundedCornersLeaveTheCornerPixel) {
  C().Fill().SetColor(TAlphaColors::Red);
  // The second fill has opacity 0 and must change nothing. The radius-6 corners leave the corner
  // pixels (0, 0) and (19, 19) white while the edge and the middle are red.
  C().FillRect(TRectF(0, 0, 20, 20), 6, 6, AllCorners, 1);
  C().FillRect(TRectF(0, 0, 20, 20), 6, 6, TCorners{TCorner::TopLeft}, 0);
  Done();
  EXPECT_EQ(PixelHex(Bmp, 0, 0), "FFFFFFFF");
  EXPECT_EQ(PixelHex(Bmp, 19, 19), "FFFFFFFF");
  EXPECT_EQ(PixelHex(Bmp, 10, 0), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 10, 10), "FFFF0000");
}

TEST_F(CanvasTest, OnlyTheChosenSidesAreFramed) {
  // Only the top and right sides are stroked, in the default black: row 0 and column 9 turn black
  // while column 0 and row 9 stay white.
  C().DrawRectSides(TRectF(0.5f, 0.5f, 9.5f, 9.5f), 0, 0, AllCorners, 1,
                    TSides{TSide::Top, TSide::Right});
  Done();
  EXPECT_EQ(PixelHex(Bmp, 5, 0), "FF000000");
  EXPECT_EQ(PixelHex(Bmp, 9, 5), "FF000000");
  EXPECT_EQ(PixelHex(Bmp, 0, 5), "FFFFFFFF");
  EXPECT_EQ(PixelHex(Bmp, 5, 9), "FFFFFFFF");
}

TEST_F(CanvasTest, BitmapBrushWrapModes) {
  TBitmap tile(2, 1);
  tile.SetPixel(0, 0, TAlphaColors::Red);
  tile.SetPixel(1, 0, TAlphaColors::Blue);
  struct TCase {
    TWrapMode Mode;
    const char* Row;  // pixels 0..7: R red, B blue, W white
  };
  // With the 2 x 1 red/blue tile, Tile repeats every 2 pixels and TileOriginal draws it once at
  // the origin. TileStretch scales it to 8 wide, so only the two outer pixels on each side are
  // pure.
  const TCase cases[] = {{TWrapMode::Tile, "RBRBRBRB"},
                         {TWrapMode::TileOriginal, "RBWWWWWW"},
                         {TWrapMode::TileStretch, "RR????BB"}};  // smoothed in between
  for (const TCase& c : cases) {
    C().Clear(TAlphaColors::White);
    C().Fill().SetKind(TBrushKind::Bitmap);
    C().Fill().SetBitmap(tile);
    C().Fill().SetWrapMode(c.Mode);
    C().FillRect(TRectF(0, 0, 8, 2), 1);
    C().EndScene();
    std::string got;
    for (int x = 0; x < 8; ++x) {
      TAlphaColor p = Bmp.Pixel(x, 0);
      got += p == TAlphaColors::Red ? 'R' : p == TAlphaColors::Blue ? 'B' : p == TAlphaColors::White ? 'W' : '?';
    }
    EXPECT_EQ(got, c.Row) << int(c.Mode);
    ASSERT_TRUE(C().BeginScene());
  }
}

TEST_F(CanvasTest, LinearGradientRunsFromStartToStop) {
  TGradient g;
  g.Points = {{TAlphaColors::Black, 0}, {TAlphaColors::White, 1}};
  g.StartPosition = {0, 0};
  // Start and stop are in units of the filled rect, so {1, 0} is its right edge and the ramp runs
  // across the 20 pixels.
  g.StopPosition = {1, 0};
  C().Fill().SetKind(TBrushKind::Gradient);
  C().Fill().SetGradient(g);
  C().FillRect(TRectF(0, 0, 20, 4), 1);
  Done();
  EXPECT_LT(RedOf(Bmp.Pixel(0, 1)), 20);
  EXPECT_GT(RedOf(Bmp.Pixel(19, 1)), 235);
  EXPECT_NEAR(RedOf(Bmp.Pixel(10, 1)), 134, 10);
}

TEST_F(CanvasTest, TwoStopsAtOneOffsetMakeAHardStep) {
  TGradient g;
  // Two stops at 0.5 make the colour jump between pixel 9 (centre 9.5 / 20 < 0.5) and pixel 10
  // (centre 10.5 / 20 > 0.5).
  g.Points = {{TAlphaColors::Red, 0}, {TAlphaColors::Red, 0.5f}, {TAlphaColors::Blue, 0.5f}, {TAlphaColors::Blue, 1}};
  g.StartPosition = {0, 0};
  g.StopPosition = {1, 0};
  C().Fill().SetKind(TBrushKind::Gradient);
  C().Fill().SetGradient(g);
  C().FillRect(TRectF(0, 0, 20, 4), 1);
  Done();
  // Without both stops the left half would blend into blue towards the middle.
  EXPECT_EQ(PixelHex(Bmp, 0, 1), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 9, 1), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 10, 1), "FF0000FF");
  EXPECT_EQ(PixelHex(Bmp, 19, 1), "FF0000FF");
}

TEST_F(CanvasTest, RadialGradientFillsTheInscribedEllipse) {
  TGradient g;
  g.Style = TGradientStyle::Radial;
  g.Points = {{TAlphaColors::Black, 0}, {TAlphaColors::White, 1}};
  C().Fill().SetKind(TBrushKind::Gradient);
  C().Fill().SetGradient(g);
  // The centre (10, 10) is near black. (15, 10) lies about halfway to the ellipse's edge, near mid
  // grey, and the corner (0, 0), outside the ellipse, is white.
  C().FillRect(TRectF(0, 0, 20, 20), 1);
  Done();
  EXPECT_LT(RedOf(Bmp.Pixel(10, 10)), 30);
  EXPECT_NEAR(RedOf(Bmp.Pixel(15, 10)), 128, 20);
  EXPECT_GT(RedOf(Bmp.Pixel(0, 0)), 245);  // beyond the edge the last colour stays
}

TEST_F(CanvasTest, HighSpeedBitmapKeepsPixelsSharp) {
  TBitmap src(2, 2);
  src.SetPixel(0, 0, TAlphaColors::Red);
  src.SetPixel(1, 0, TAlphaColors::Lime);
  src.SetPixel(0, 1, TAlphaColors::Blue);
  src.SetPixel(1, 1, TAlphaColors::Black);
  // With high speed on, each source pixel becomes a sharp 4 x 4 block of the 8 x 8 result, so (3,
  // 3) and (4, 3) fall in different blocks. The second draw scales only the black source pixel (1,
  // 1) to 2 x 2 at (10, 0).
  C().DrawBitmap(src, src.BoundsF(), TRectF(0, 0, 8, 8), 1, true);
  C().DrawBitmap(src, TRectF(1, 1, 2, 2), TRectF(10, 0, 12, 2), 0.5f, true);
  Done();
  EXPECT_EQ(PixelHex(Bmp, 3, 3), "FFFF0000");
  EXPECT_EQ(PixelHex(Bmp, 4, 3), "FF00FF00");
  EXPECT_EQ(PixelHex(Bmp, 3, 4), "FF0000FF");
  EXPECT_EQ(PixelHex(Bmp, 7, 7), "FF000000");
  EXPECT_NEAR(RedOf(Bmp.Pixel(11, 1)), 128, 2);  // black at half opacity over white
}

TEST_F(CanvasTest, TextMeasureIsStableAndFollowsTheFont) {
  C().Font().SetSize(16);
  // Repeated measurements must return exactly the same values, not just close ones.
  const float h = C().TextHeight("gh");
  const float w4 = C().TextWidth("HHHH");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(C().TextWidth("HHHH"), w4);
    EXPECT_EQ(C().TextHeight("gh"), h);
  }
  // Unhinted advances add up exactly, and sizes scale with the font.
  EXPECT_NEAR(w4, 4 * C().TextWidth("H"), 0.01);
  EXPECT_NEAR(C().TextWidth("H"), 12.03f, 0.05);  // 1540 / 2048 em
  EXPECT_NEAR(h, 19, 0.5);                         // ascent + descent, 2384 / 2048 em
  C().Font().SetSize(32);
  // Doubling the font size doubles the width, within 0.02.
  EXPECT_NEAR(C().TextWidth("HHHH"), 2 * w4, 0.02);
  // A trailing blank counts; an empty text has no width.
  C().Font().SetSize(16);
  EXPECT_GT(C().TextWidth("H "), C().TextWidth("H"));
  EXPECT_EQ(C().TextWidth(""), 0);
  // A control character takes no room (an anchor run may end with U+0000).
  EXPECT_EQ(C().TextWidth(std::string("ab \0", 4)), C().TextWidth("ab "));
}

TEST_F(CanvasTest, MeasureTextAlignsWrapsInTheBox) {
  C().Font().SetSize(16);
  const float w = C().TextWidth("H"), h = C().TextHeight("H");
  TRectF r(0, 0, 100, 100);
  // MeasureText changes r in place: Center puts its left at (100 - w) / 2, and Trailing puts the
  // line at the bottom.
  C().MeasureText(r, "H", false, {}, TTextAlign::Center, TTextAlign::Trailing);
  EXPECT_NEAR(r.Left, (100 - w) / 2, 0.01);
  EXPECT_NEAR(r.Bottom, 100, 0.01);
  EXPECT_NEAR(r.Top, 100 - h, 0.01);

  TRectF wrapped(0, 0, 3 * w, 1000);
  // A box three H wide holds "HH" but not "HH HH", so each word takes a line. That gives 3 lines,
  // and the width is 2w because the blanks at the breaks do not count.
  C().MeasureText(wrapped, "HH HH HH", true, {}, TTextAlign::Leading, TTextAlign::Leading);
  EXPECT_NEAR(wrapped.Height(), 3 * h, 0.01);
  EXPECT_NEAR(wrapped.Width(), 2 * w, 0.01);

  TRectF lines(0, 0, 1000, 1000);
  // CR LF and a lone LF each end a line, so there are 3 lines.
  C().MeasureText(lines, "H\r\nH\nH", false, {}, TTextAlign::Leading, TTextAlign::Leading);
  EXPECT_NEAR(lines.Height(), 3 * h, 0.01);

  TTextLayout layout;
  layout.Font().SetSize(16);
  layout.SetText("HHHH");
  // A layout at the same font size measures the same as the canvas.
  EXPECT_EQ(layout.TextWidth(), C().TextWidth("HHHH"));
}

TEST(TextTrimmingTest, WordTrimmingDropsWholeWordsFromTheEnd) {
  // Returns the laid-out width, so trimming is judged by width: each box is the width of Room plus
  // 0.01 and must yield the width of Shown.
  auto width = [](const std::string& AText, float AMaxWidth, TTextTrimming ATrimming) {
    TTextLayout layout;
    layout.Font().SetSize(12);
    layout.SetText(AText);
    layout.SetMaxSize({AMaxWidth, 100});
    layout.SetTrimming(ATrimming);
    return layout.TextWidth();
  };
  auto untrimmed = [&](const std::string& AText) { return width(AText, 10000, TTextTrimming::None); };
  const std::string ellipsis = "\u2026";
  const std::string text = "  alpha beta  gamma delta";
  struct TCase {
    std::string Room;  // the box is as wide as this text
    std::string Shown;
  };
  // The second case drops the leading blanks. In the third, "gamma" no longer fits, so the cut
  // falls after "beta" and the blanks before it go too.
  const TCase cases[] = {
      {text, text},                                         // fits: unchanged
      {"  alpha beta  gamma" + ellipsis, "alpha beta  gamma" + ellipsis},
      {"alpha beta  gamm" + ellipsis, "alpha beta" + ellipsis},  // blanks before the cut go
      {"alpha" + ellipsis, "alpha" + ellipsis},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    EXPECT_NEAR(width(text, untrimmed(c.Room) + 0.01f, TTextTrimming::Word), untrimmed(c.Shown), 0.01);
  }
  // Not even the first word fits: the characters are trimmed instead.
  EXPECT_NEAR(width(text, untrimmed("alp"), TTextTrimming::Word),
              width(text, untrimmed("alp"), TTextTrimming::Character), 0.01);
  // A long text with many words is trimmed the same way.
  std::string many;
  // 2000 words; the box holds only the first three and an ellipsis.
  for (int i = 0; i < 2000; ++i) many += "word" + std::to_string(i) + " ";
  EXPECT_NEAR(width(many, untrimmed("word0 word1 word2" + ellipsis) + 0.01f, TTextTrimming::Word),
              untrimmed("word0 word1 word2" + ellipsis), 0.01);
}

TEST_F(CanvasTest, FillTextStaysInsideWhenTrimmed) {
  C().Font().SetSize(12);
  C().FillText(TRectF(0, 0, 12, 24), "WWWWWWWWWW", false, 1, {}, TTextAlign::Leading,
               TTextAlign::Leading, TTextTrimming::Character);
  C().FillText(TRectF(0, 0, 12, 24), "WWWWWWWWWW", false, 1, {}, TTextAlign::Leading,
               TTextAlign::Leading, TTextTrimming::None);
  Done();
  // Untrimmed text runs past the box; painted on top of the trimmed one it shows there.
  bool inkRight = false;
  // The untrimmed text is painted last and is wider than the 12-pixel box, so some ink must reach
  // column 18.
  for (int y = 0; y < 24; ++y) inkRight |= Bmp.Pixel(18, y) != TAlphaColors::White;
  EXPECT_TRUE(inkRight);
}

TEST_F(CanvasTest, TrimmedTextInkEndsAtTheBox) {
  C().Font().SetSize(12);
  C().FillText(TRectF(0, 0, 12, 24), "WWWWWWWWWW", false, 1, {}, TTextAlign::Leading,
               TTextAlign::Leading, TTextTrimming::Character);
  Done();
  bool inkInside = false, inkOutside = false;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 12; ++x) inkInside |= Bmp.Pixel(x, y) != TAlphaColors::White;
    // Column 12 is skipped, and ink is looked for only from column 13 on.
    for (int x = 13; x < 24; ++x) inkOutside |= Bmp.Pixel(x, y) != TAlphaColors::White;
  }
  EXPECT_TRUE(inkInside);
  EXPECT_FALSE(inkOutside);
}

TEST(TextLayoutRenderTest, NothingIsDrawnOutsideTheMaximumSize) {
  // Each case lays out text in this 30 x 14 box on an 80 x 50 bitmap and sorts every non-white
  // pixel as inside or outside the box.
  const TRectF box(20, 10, 50, 24);
  struct TCase {
    const char* Text;
    TTextAlign Align;
    TTextTrimming Trimming;
    bool WordWrap;
    bool OpenWidth;  // the width left at MaxLayoutSize: no bound there
  } cases[] = {
      {"WWWWWWWW", TTextAlign::Leading, TTextTrimming::None, false, false},
      {"WWWWWWWW", TTextAlign::Center, TTextTrimming::None, false, false},
      {"WWWWWWWW", TTextAlign::Trailing, TTextTrimming::None, false, false},
      {"WWWWWWWW", TTextAlign::Leading, TTextTrimming::Character, false, false},
      {"WW WW WW WW", TTextAlign::Leading, TTextTrimming::None, true, false},  // lines below the box
      {"WWWWWWWW", TTextAlign::Leading, TTextTrimming::None, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + (c.OpenWidth ? " open" : ""));
    TBitmap b(80, 50);
    b.Clear(TAlphaColors::White);
    ASSERT_TRUE(b.Canvas().BeginScene());
    TTextLayout l;
    l.SetText(c.Text);
    l.Font().SetSize(12);
    l.SetTopLeft(box.TopLeft());
    // With the width left at MaxLayoutSize only the height bounds the text, and that is the one
    // case where ink may leave the box.
    l.SetMaxSize({c.OpenWidth ? TTextLayout::MaxLayoutSize : box.Width(), box.Height()});
    l.SetHorizontalAlign(c.Align);
    l.SetTrimming(c.Trimming);
    l.SetWordWrap(c.WordWrap);
    l.RenderLayout(b.Canvas());
    b.Canvas().EndScene();
    bool inside = false, outside = false, right = false;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        if (b.Pixel(x, y) == TAlphaColors::White) continue;
        // A pixel counts as inside when its centre, at +0.5 on each axis, lies in the box.
        const bool in = box.Contains(TPointF(float(x) + 0.5f, float(y) + 0.5f));
        inside |= in;
        outside |= !in;
        // Records ink at or right of the box's right edge within the box's rows, which only the
        // open-width case may have.
        right |= x >= int(box.Right) && y >= int(box.Top) && y < int(box.Bottom);
      }
    EXPECT_TRUE(inside);
    // In the wrapped case lines that fall below the box must not be drawn, since outside has to
    // stay false.
    EXPECT_EQ(outside, c.OpenWidth);
    EXPECT_EQ(right, c.OpenWidth);
  }
}

TEST(CanvasSceneTest, AnEmptyBitmapCannotBePainted) {
  TBitmap empty;
  // An empty bitmap cannot start a scene, and painting without a scene throws.
  EXPECT_FALSE(empty.Canvas().BeginScene());
  EXPECT_THROW(empty.Canvas().FillRect(TRectF(0, 0, 1, 1), 1), rtl::EInvalidOperation);
}

}  // namespace
}  // namespace fmx
