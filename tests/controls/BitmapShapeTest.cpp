#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "controls/FMX.QUVBitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/rtl/ClassRegistry.h"
#include "tests/controls/KitPaintSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::PixelHex;

struct TFitCase {
  int ow, oh;
  bool aspect, stretch, crop, center;
  TRectF expected;
};

TEST(BitmapShapeTest, FitsThePictureByTheRules) {
  const TFitCase cases[] = {
      {100, 50, true, false, false, true, {0, 10, 40, 30}},
      {100, 50, true, false, false, false, {0, 0, 40, 20}},
      {10, 10, true, false, false, false, {0, 0, 10, 10}},
      {10, 10, true, true, false, false, {0, 0, 40, 40}},
      {10, 10, true, false, false, true, {15, 15, 25, 25}},
      {100, 50, false, true, false, false, {0, 0, 40, 40}},
      {100, 50, false, false, false, false, {0, 0, 100, 50}},
      {100, 50, false, false, true, false, {-20, 0, 60, 40}},
      {50, 100, false, false, true, false, {0, -20, 40, 60}},
      // A picture 0 wide would be cropped to an infinite height: nothing is drawn.
      {0, 50, false, false, true, true, {20, 20, 20, 20}},
  };
  for (const TFitCase& c : cases) {
    TQUVFMXBitmap shape(nullptr);
    shape.SetSize(40, 40);
    shape.SetAspectRatio(c.aspect);
    shape.SetStretch(c.stretch);
    shape.SetCropping(c.crop);
    shape.SetCenter(c.center);
    TBitmap picture(c.ow > 0 ? c.ow : 1, c.oh);
    float x = 7, y = 9, w = -1, h = -1;
    shape.GetAspectSize(x, y, w, h, float(c.ow), float(c.oh), 40, 40);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_TRUE(std::isfinite(w) && std::isfinite(h));
    if (c.ow > 0) {
      shape.SetBitmap(picture);
      EXPECT_EQ(shape.GetPaintRectangle(), c.expected) << c.ow << "x" << c.oh << " crop " << c.crop;
    } else {
      EXPECT_EQ(w, 0);
      EXPECT_EQ(h, 0);
    }
  }
  TQUVFMXBitmap shape(nullptr);
  float x = 0, y = 0, w = 1, h = 1;
  shape.GetAspectSize(x, y, w, h, 10, 10, 0, 40);
  EXPECT_EQ(TSizeF(w, h), TSizeF(0, 0));
  EXPECT_EQ(shape.GetPaintRectangle(), TRectF());
}

TEST(BitmapShapeTest, PaintRoundsTheOriginHalvesToEven) {
  TQUVFMXBitmap shape(nullptr);
  shape.SetSize(40, 41);
  shape.SetBitmap(Solid(100, 50, TAlphaColors::Red));
  // 40 x 20 at y (41 - 20) / 2 = 10.5: painted at 10.
  EXPECT_EQ(shape.GetPaintRectangle(), TRectF(0, 10.5f, 40, 30.5f));
  TBitmap b = PaintOnWhite(shape);
  EXPECT_EQ(PixelHex(b, 20, 9), "FFFFFFFF");
  EXPECT_EQ(PixelHex(b, 20, 10), "FFFF0000");
  EXPECT_EQ(PixelHex(b, 20, 29), "FFFF0000");
  EXPECT_EQ(PixelHex(b, 20, 30), "FFFFFFFF");
}

TEST(BitmapShapeTest, HighSpeedDrawsWithoutSmoothing) {
  TBitmap picture(2, 1);
  picture.SetPixel(0, 0, TAlphaColors::Black);
  picture.SetPixel(1, 0, TAlphaColors::White);
  TQUVFMXBitmap shape(nullptr);
  shape.SetSize(40, 20);
  shape.SetAspectRatio(false);
  shape.SetStretch(true);
  shape.SetBitmap(picture);
  EXPECT_TRUE(shape.HighSpeed());
  TBitmap sharp = PaintOnWhite(shape);
  EXPECT_EQ(PixelHex(sharp, 19, 10), "FF000000");
  EXPECT_EQ(PixelHex(sharp, 20, 10), "FFFFFFFF");
  shape.SetHighSpeed(false);
  TBitmap smooth = PaintOnWhite(shape);
  const uint8_t mid = RedOf(smooth.Pixel(20, 10));
  EXPECT_GT(mid, 0x10);
  EXPECT_LT(mid, 0xF0);
}

TEST(BitmapShapeTest, TakesThePictureFromLinkedOwnOrContainer) {
  rtl::TComponent owner(nullptr);
  auto* container = new TQUVFMXBitmapContainer(&owner);
  auto* item = container->Items().Add();
  item->SetName("Logo");
  item->SetBitmap(Solid(3, 3, TAlphaColors::Blue));
  auto* shape = new TQUVFMXBitmap(&owner);
  shape->SetBitmapName("LOGO");
  EXPECT_EQ(shape->GetBitmap(), nullptr);  // a name without a container
  shape->SetBitmapContainer(container);
  ASSERT_NE(shape->GetBitmap(), nullptr);
  EXPECT_EQ(shape->GetBitmap()->Pixel(0, 0), TAlphaColors::Blue);
  // A held picture stays valid after its item goes.
  auto held = shape->GetBitmap();
  container->Items().Clear();
  EXPECT_EQ(held->Width(), 3);
  EXPECT_EQ(shape->GetBitmap(), nullptr);

  shape->SetBitmap(Solid(4, 4, TAlphaColors::Red));
  EXPECT_EQ(shape->GetBitmap().get(), &shape->Bitmap());
  auto* image = new TImage(&owner);
  shape->SetLinkedImage(image);
  EXPECT_EQ(shape->GetBitmap().get(), &shape->Bitmap());  // the linked image is empty
  image->SetBitmap(Solid(5, 5, TAlphaColors::Lime));
  EXPECT_EQ(shape->GetBitmap().get(), &image->Bitmap());

  // The linked image and the container clear themselves when they go.
  delete image;
  EXPECT_EQ(shape->LinkedImage(), nullptr);
  EXPECT_EQ(shape->GetBitmap().get(), &shape->Bitmap());
  delete container;
  EXPECT_EQ(shape->BitmapContainer(), nullptr);
}

TEST(BitmapShapeTest, OwnBitmapChangesAutoSizeAndClear) {
  TQUVFMXBitmap shape(nullptr);
  int changes = 0;
  shape.OnBitmapChanged = [&](TFmxObject* Sender) {
    EXPECT_EQ(Sender, &shape);
    ++changes;
  };
  shape.SetBitmap(Solid(30, 20, TAlphaColors::Red));
  EXPECT_GE(changes, 1);
  const int before = changes;
  shape.Bitmap().SetPixel(0, 0, TAlphaColors::Blue);
  EXPECT_GT(changes, before);
  shape.SetAutoSize(true);
  EXPECT_EQ(shape.Size(), TSizeF(30, 20));
  shape.Clear();
  EXPECT_TRUE(shape.Bitmap().IsEmpty());
  EXPECT_EQ(shape.Bitmap().Width(), 0);
  EXPECT_EQ(shape.Version(), "1.5.1.0");
  EXPECT_TRUE(shape.ClipChildren());
  EXPECT_NE(rtl::GetClass("TQUVFMXBitmap"), nullptr);
}

// ---- Magic wand

using Points = std::vector<TPointF>;

TEST(MagicWandTest, AUniformPictureGivesItsFourCorners) {
  const Points corners{{0, 0}, {29, 0}, {29, 19}, {0, 19}};
  EXPECT_EQ(GetMagicWandPolygon(Solid(30, 20, TAlphaColors::Red), 10, 10, 0.1f, 0, 10), corners);
  TQUVFMXBitmap shape(nullptr);
  shape.SetSize(30, 20);
  shape.SetAspectRatio(false);
  shape.SetStretch(true);
  shape.SetBitmap(Solid(3, 2, TAlphaColors::Blue));
  EXPECT_EQ(shape.MagicWand(10, 10, 0.1f, 0, 10), corners);
}

TEST(MagicWandTest, NoPolygonForAPointOutsideOrAnUnpaintableControl) {
  const TBitmap b = Solid(10, 10, TAlphaColors::Red);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (auto [x, y] : std::vector<std::pair<float, float>>{
           {-1, 5}, {5, -0.6f}, {9.6f, 5}, {5, 10}, {nan, 5}, {5, inf}, {-inf, 5}, {1e30f, 5}})
    EXPECT_TRUE(GetMagicWandPolygon(b, x, y, 0.1f, 0, 10).empty()) << x << "," << y;
  EXPECT_TRUE(GetMagicWandPolygon(TBitmap(), 0, 0, 0.1f, 0, 10).empty());
  TQUVFMXBitmap shape(nullptr);
  EXPECT_TRUE(shape.MagicWand(0, 0, 0.1f, 0, 10).empty());  // 0 x 0
  shape.SetSize(20000, 10);
  EXPECT_TRUE(shape.MagicWand(0, 0, 0.1f, 0, 10).empty());  // beyond the bitmap limits
}

TEST(MagicWandTest, ABlockAcrossWordEdgesAndTranslucentPixelsAreComparedUnpremultiplied) {
  // The block's columns, both included: across two word edges to the right edge, and one
  // whole word from the left edge.
  for (auto [from, to] : {std::pair{60, 130}, {0, 63}}) {
    auto outline = [&](TAlphaColor ABlock, TAlphaColor AAround) {
      TBitmap b = Solid(131, 9, AAround);
      for (int y = 2; y <= 6; ++y)
        for (int x = from; x <= to; ++x) b.SetPixel(x, y, ABlock);
      return GetMagicWandPolygon(b, float(from + 2), 4, 0.1f, 0, 10);
    };
    const Points opaque = outline(TAlphaColors::Blue, TAlphaColors::White);
    ASSERT_FALSE(opaque.empty());
    float left = 1e9f, right = -1, top = 1e9f, bottom = -1;
    for (TPointF p : opaque) {
      left = std::min(left, p.X);
      right = std::max(right, p.X);
      top = std::min(top, p.Y);
      bottom = std::max(bottom, p.Y);
    }
    // The grown block: one more on each side, inside the picture.
    EXPECT_EQ(left, float(std::max(from - 1, 0))) << from;
    EXPECT_EQ(right, float(std::min(to + 1, 130))) << from;
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 7);
    // Translucent red on opaque dark red: premultiplied, both are the same colour.
    EXPECT_EQ(outline(0x80FF0000, 0xFF800000), opaque) << from;
  }
}

// The largest x of the outline of the left half grown from (2, 5), when the right half
// differs by AColor.
float RightmostX(TAlphaColor ARight, float ATolerance) {
  TBitmap b = Solid(20, 10, 0xFF646464);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) b.SetPixel(x, y, ARight);
  float result = -1;
  for (TPointF p : GetMagicWandPolygon(b, 2, 5, ATolerance, 0, 10)) result = std::max(result, p.X);
  return result;
}

TEST(MagicWandTest, JoinsChannelsWithinTolerance) {
  struct TCase {
    TAlphaColor right;
    float expected;
  } cases[] = {
      {0xFF737373, 19},  // 100 + 15 in each channel: joins
      {0xFF747464, 10},             // red and green 16 off: the grown border one column right
      {0xFF646474, 10},             // blue 16 off
      {0xFF556464, 19},             // 15 below
      {0xFF546464, 10},             // 16 below
      {0x20646464, 19},             // alpha is not compared
  };
  for (const TCase& c : cases) EXPECT_EQ(RightmostX(c.right, 0.1f), c.expected) << std::hex << c.right;
}

// The grown mask as the wand builds it: the region and its four neighbours.
std::vector<uint8_t> Grown(const std::vector<uint8_t>& ARegion, int W, int H) {
  std::vector<uint8_t> g(size_t(W) * H, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (ARegion[size_t(y) * W + x])
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
          if (x + dx >= 0 && y + dy >= 0 && x + dx < W && y + dy < H) g[size_t(y + dy) * W + x + dx] = 1;
  return g;
}

TEST(MagicWandTest, TheOutlineLiesOnTheGrownBorderAndThresholdsThinIt) {
  // A block with a ragged top edge, so that the outline has corners to simplify.
  const int W = 40, H = 40;
  TBitmap b = Solid(W, H, TAlphaColors::White);
  std::vector<uint8_t> region(W * H, 0);
  for (int x = 5; x < 35; ++x)
    for (int y = 5 + (x * 7) % 4; y < 35; ++y) {
      b.SetPixel(x, y, TAlphaColors::Blue);
      region[y * W + x] = 1;
    }
  const std::vector<uint8_t> grown = Grown(region, W, H);
  auto onBorder = [&](TPointF P) {
    const int x = int(P.X), y = int(P.Y);
    if (!grown[y * W + x]) return false;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= W || ny >= H || !grown[ny * W + nx]) return true;
    }
    return false;
  };
  const Points traced = GetMagicWandPolygon(b, 10, 20, 0.1f, 0, 0);  // DensityMax 0: unsimplified
  ASSERT_GT(traced.size(), 12u);
  for (TPointF p : traced) EXPECT_TRUE(onBorder(p)) << p.X << "," << p.Y;
  EXPECT_EQ(traced.front(), TPointF(8, 4));  // the first grown pixel from the top
  EXPECT_EQ(GetMagicWandPolygon(b, 10, 20, 0.1f, 0, -3), traced);
  EXPECT_EQ(GetMagicWandPolygon(b, 10, 20, 0.1f, std::numeric_limits<float>::infinity(), 10), traced);
  // DensityValue = DensityMax + 5 gives threshold 0: nothing goes.
  EXPECT_EQ(GetMagicWandPolygon(b, 10, 20, 0.1f, 15, 10), traced);
  size_t last = traced.size();
  for (float value : {9.f, 5.f, 0.f}) {
    const Points p = GetMagicWandPolygon(b, 10, 20, 0.1f, value, 10);
    EXPECT_LE(p.size(), last) << value;
    EXPECT_GE(p.size(), 3u);
    for (TPointF q : p) EXPECT_TRUE(onBorder(q));
    last = p.size();
  }
  EXPECT_LT(last, traced.size());
}

// An H-tree: every branch of a level is reached at the same time, so the region's frontier
// holds about four positions per smallest H (262,144 here).
void DrawHTree(TCanvas& C, float CX, float CY, float L) {
  C.FillRect(TRectF(CX - L, CY, CX + L + 1, CY + 1), 1);
  C.FillRect(TRectF(CX - L, CY - L, CX - L + 1, CY + L + 1), 1);
  C.FillRect(TRectF(CX + L, CY - L, CX + L + 1, CY + L + 1), 1);
  if (L <= 4) return;
  for (float sx : {-1.f, 1.f})
    for (float sy : {-1.f, 1.f}) DrawHTree(C, CX + sx * L, CY + sy * L, L / 2);
}

TEST(MagicWandTest, AFrontierBeyondTheQueueCapacityIsGrownWhole) {
  TBitmap b = Solid(4096, 4096, TAlphaColors::White);
  TCanvas& canvas = b.Canvas();
  ASSERT_TRUE(canvas.BeginScene());
  canvas.Fill().SetColor(TAlphaColors::Black);
  DrawHTree(canvas, 2048, 2048, 1024);
  canvas.EndScene();
  ASSERT_EQ(PixelHex(b, 4, 4), "FF000000");
  ASSERT_EQ(PixelHex(b, 4, 3), "FFFFFFFF");
  const Points p = GetMagicWandPolygon(b, 2048, 2048, 0.1f, 0, 0);
  ASSERT_FALSE(p.empty());
  // The topmost tip (2048 - 2044) is among the last reached; its grown pixel starts the outline.
  EXPECT_EQ(p.front().Y, 2048 - 2044 - 1);
}

}  // namespace
}  // namespace kit::test
