/*
 * Tests that assigning a brush, stroke brush or font copies its values while keeping the target's
 * own OnChanged hook, and checks path bounds.
 */
#include <gtest/gtest.h>

#include "platform/fmx/Graphics.h"

namespace fmx {
namespace {

TEST(GraphicsTest, AssigningABrushCopiesContentsAndKeepsTheOwnersHook) {
  int changes = 0;
  TBrush mine(TBrushKind::None, TAlphaColors::White);
  mine.OnChanged = [&] { ++changes; };
  TBrush other(TBrushKind::Solid, TAlphaColors::Red);
  other.OnChanged = [] { FAIL() << "the source's hook must not travel"; };
  // The assignment raises the target's hook once; the source's hook would fail the test if it ever
  // ran.
  mine = other;
  EXPECT_EQ(mine.Kind(), TBrushKind::Solid);
  EXPECT_EQ(mine.Color(), TAlphaColors::Red);
  EXPECT_EQ(changes, 1);
  mine.SetColor(TAlphaColors::Red);  // no change, no notice
  EXPECT_EQ(changes, 1);
  TBrush copy(mine);
  // Copy construction leaves the new brush without a hook.
  EXPECT_FALSE(copy.OnChanged);
}

TEST(GraphicsTest, StrokeBrushKeepsItsShapeWhenGivenAPlainBrush) {
  TStrokeBrush s;
  s.SetThickness(3);
  s.SetCustomDash({2, 1}, 0.5f);
  EXPECT_EQ(s.Dash(), TStrokeDash::Custom);
  // Assigning a plain brush replaces only the brush part; thickness and the custom dash stay.
  s = TBrush(TBrushKind::Solid, TAlphaColors::Blue);
  EXPECT_EQ(s.Color(), TAlphaColors::Blue);
  EXPECT_EQ(s.Thickness(), 3);
  EXPECT_EQ(s.DashArray(), (std::vector<float>{2, 1}));
  s.SetDash(TStrokeDash::Dot);  // a standard dash drops the custom pattern
  EXPECT_TRUE(s.DashArray().empty());
  EXPECT_EQ(s.DashOffset(), 0);
}

TEST(GraphicsTest, FontsCopyWithoutTheHook) {
  int changes = 0;
  TFont f;
  EXPECT_EQ(f.Family(), "DejaVu Sans");
  EXPECT_EQ(f.Size(), TFont::DefaultSize);
  f.OnChanged = [&] { ++changes; };
  TFont g(f);
  g.SetSize(20);
  g.SetStyle({TFontStyle::Bold});
  // G was copied without f's hook, so its changes notify no one.
  EXPECT_EQ(changes, 0);
  f = g;
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(f == g);
}

TEST(GraphicsTest, PathBoundsAndEllipse) {
  TPathData p;
  EXPECT_TRUE(p.IsEmpty());
  p.AddEllipse(TRectF(0, 0, 10, 20));
  EXPECT_EQ(p.GetBounds(), TRectF(0, 0, 10, 20));
  p.Clear();
  p.MoveTo({5, 5});
  p.LineTo({-1, 7});
  p.ClosePath();
  // The bounds cover every point: x from -1 to 5, y from 5 to 7.
  EXPECT_EQ(p.GetBounds(), TRectF(-1, 5, 5, 7));
}

}  // namespace
}  // namespace fmx
