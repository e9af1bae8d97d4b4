// The scaled layout: children laid out in the original size, painted and hit at the scale.
#include <gtest/gtest.h>

#include "platform/fmx/Forms.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/Shapes.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

using test::PaintForm;
using test::PixelHex;

TEST(ScaledLayoutTest, ChildrenKeepTheOriginalLayoutAndScaleToTheSize) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 220, 120);
  auto* layout = new TScaledLayout(&form);
  layout->SetOriginalWidth(100);
  layout->SetOriginalHeight(50);
  layout->SetBounds(10, 10, 200, 100);  // twice the original
  form.AddObject(layout);
  auto* top = new TRectangle(&form);
  top->SetAlign(TAlignLayout::Top);
  top->SetHeight(10);
  top->Fill().SetColor(TAlphaColors::Red);
  top->Stroke().SetKind(TBrushKind::None);
  layout->AddObject(top);
  auto* box = new TRectangle(&form);
  box->SetBounds(50, 25, 20, 10);
  box->Fill().SetColor(TAlphaColors::Blue);
  box->Stroke().SetKind(TBrushKind::None);
  int clicks = 0;
  box->OnClick = [&](TFmxObject*) { ++clicks; };
  layout->AddObject(box);

  EXPECT_EQ(top->Width(), 100);  // aligned in the original size
  EXPECT_EQ(box->Width(), 20);
  auto b = PaintForm(form);
  EXPECT_EQ(PixelHex(*b, 12, 12), "FFFF0000");  // the top strip, 20 pixels high on the form
  EXPECT_EQ(PixelHex(*b, 205, 28), "FFFF0000");
  EXPECT_NE(PixelHex(*b, 12, 31), "FFFF0000");
  EXPECT_EQ(PixelHex(*b, 111, 61), "FF0000FF");  // the box: (110, 60)-(150, 80)
  EXPECT_EQ(PixelHex(*b, 148, 78), "FF0000FF");
  EXPECT_NE(PixelHex(*b, 152, 82), "FF0000FF");

  form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 145, 75);  // local (67.5, 32.5) of the box's parent
  form.MouseUp(TMouseButton::mbLeft, {ssLeft}, 145, 75);
  EXPECT_EQ(clicks, 1);

  // A new size or original size scales again.
  layout->SetOriginalWidth(200);
  layout->SetSize(100, 100);
  EXPECT_EQ(top->Width(), 200);
  b = PaintForm(form);
  EXPECT_EQ(PixelHex(*b, 40, 70), "FF0000FF");  // at the scale (0.5, 2): (35, 60)-(45, 80)
  EXPECT_NE(PixelHex(*b, 46, 70), "FF0000FF");
  EXPECT_EQ(PixelHex(*b, 108, 28), "FFFF0000");  // the strip: (10, 10)-(110, 30)
}

}  // namespace
}  // namespace fmx
