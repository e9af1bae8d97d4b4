// The colour panel: its three parts in pixels, and the colour set by code and by the mouse.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fmx/ColorPanel.h"
#include "platform/fmx/Forms.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

using test::Hex;
using test::PaintForm;

// Each colour channel within a few steps of the expected one.
::testing::AssertionResult Near(TAlphaColor AActual, TAlphaColor AExpected) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((AActual >> shift) & 0xFF) - int((AExpected >> shift) & 0xFF)) > 6)
      return ::testing::AssertionFailure() << Hex(AActual) << " is not near " << Hex(AExpected);
  return ::testing::AssertionSuccess();
}

class ColorPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.SetBounds(0, 0, 150, 150);
    Panel = new TColorPanel(&Form);
    Form.AddObject(Panel);
    Panel->OnChange = [this](TFmxObject*) { ++Changes; };
  }
  TForm Form{nullptr};
  TColorPanel* Panel = nullptr;
  int Changes = 0;
};

TEST_F(ColorPanelTest, PaintsTheSquareForTheHueAndTheStrips) {
  // 150 x 150: square (0, 0, 131, 131), hue strip (135, 0, 150, 131), alpha strip (0, 135, 131, 150).
  EXPECT_EQ(Panel->SquareRect(), TRectF(0, 0, 131, 131));
  EXPECT_EQ(Panel->HueRect(), TRectF(135, 0, 150, 131));
  EXPECT_EQ(Panel->AlphaRect(), TRectF(0, 135, 131, 150));
  EXPECT_EQ(Panel->Color(), 0xFFFF0000u);
  auto b = PaintForm(Form);
  EXPECT_TRUE(Near(b->Pixel(1, 1), TAlphaColors::White));    // no saturation, full brightness
  EXPECT_TRUE(Near(b->Pixel(1, 129), TAlphaColors::Black));  // no brightness
  EXPECT_TRUE(Near(b->Pixel(129, 12), 0xFFEB0101));          // the hue, nearly full
  EXPECT_TRUE(Near(b->Pixel(142, 4), 0xFFFF2F00));           // hue strip: red (11 degrees), green, blue downwards
  EXPECT_TRUE(Near(b->Pixel(142, 44), 0xFF00FF04));
  EXPECT_TRUE(Near(b->Pixel(142, 87), 0xFF0004FF));

  Panel->SetColor(0x800000FF);  // half-transparent blue, from code
  EXPECT_EQ(Changes, 1);
  Panel->SetColor(0x800000FF);
  EXPECT_EQ(Changes, 1);
  b = PaintForm(Form);
  EXPECT_TRUE(Near(b->Pixel(129, 12), 0xFF0101EB));  // the square takes the new hue
  EXPECT_TRUE(Near(b->Pixel(1, 1), TAlphaColors::White));
  EXPECT_TRUE(Near(b->Pixel(129, 142), 0xFF0101FD));  // alpha strip: opaque at the right,
  EXPECT_TRUE(Near(b->Pixel(1, 142), TAlphaColors::White));  // the check at the left
  EXPECT_TRUE(Near(b->Pixel(5, 142), 0xFFB9B9C2));  // the grey check under 4 % of the blue
}

TEST_F(ColorPanelTest, MouseSetsEachPartAndChangesFireOnlyOnANewColour) {
  Panel->SetColor(0x800000FF);
  Changes = 0;
  // The square: saturation across, brightness down; a drag keeps tracking past the edge.
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 65.5f, 0);
  EXPECT_EQ(Hex(Panel->Color()), Hex(0x808080FF));
  Form.MouseMove({ssLeft}, 300, 300);
  EXPECT_EQ(Hex(Panel->Color()), Hex(0x80000000));
  Form.MouseUp(TMouseButton::mbLeft, {ssLeft}, 300, 300);
  EXPECT_EQ(Changes, 2);
  // A new hue at no brightness is the same colour: no change, but the hue is kept.
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 140, 0);
  Form.MouseUp(TMouseButton::mbLeft, {ssLeft}, 140, 0);
  EXPECT_EQ(Changes, 2);
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 130, 0);  // back to full brightness: red
  Form.MouseUp(TMouseButton::mbLeft, {ssLeft}, 130, 0);
  EXPECT_EQ(Hex(Panel->Color()), Hex(0x80FF0202));  // saturation 130 / 131
  EXPECT_EQ(Changes, 3);
  // The alpha strip: transparent at the left, opaque past the right end.
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 0, 140);
  EXPECT_EQ(Panel->Color() >> 24, 0u);
  Form.MouseMove({ssLeft}, 200, 140);
  EXPECT_EQ(Panel->Color() >> 24, 0xFFu);
  Form.MouseUp(TMouseButton::mbLeft, {ssLeft}, 200, 140);
  EXPECT_EQ(Changes, 5);
}

}  // namespace
}  // namespace fmx
