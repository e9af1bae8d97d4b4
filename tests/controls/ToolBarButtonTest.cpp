// The toolbar's buttons and separator: their look in every state, pictures and caption, names
// as captions, drop-downs, Assign, and the references they drop when a component goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBitmap.h"
#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVHTMLText.h"
#include "controls/FMX.QUVToolBarButtons.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Popup.h"
#include "platform/fmx/Shapes.h"
#include "platform/rtl/Exceptions.h"
#include "tests/controls/KitPaintSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::Hex;

// The pixel is the colour within 2 on every channel.
::testing::AssertionResult Near(const TBitmap& B, int X, int Y, TAlphaColor AExpected) {
  // Each of the four 8-bit channels is taken by shifting 0, 8, 16 and 24 bits. A channel off by 2
  // still passes and one off by 3 fails, which allows for rounding in gradient painting.
  const TAlphaColor c = B.Pixel(X, Y);
  for (int shift : {0, 8, 16, 24})
    if (std::abs(int((c >> shift) & 0xFF) - int((AExpected >> shift) & 0xFF)) > 2)
      return ::testing::AssertionFailure() << "(" << X << ", " << Y << ") is " << Hex(c) << ", not " << Hex(AExpected);
  return ::testing::AssertionSuccess();
}

class ToolBarButtonTest : public ::testing::Test {
 protected:
  // Every test starts with a 300 by 200 form holding one new button as its child.
  ToolBarButtonTest() {
    Form.SetBounds(0, 0, 300, 200);
    Button = new TQUVFMXToolBarButton(&Form);
    Form.AddObject(Button);
  }
  TForm Form{nullptr};
  TQUVFMXToolBarButton* Button;
};

TEST_F(ToolBarButtonTest, ANewButton) {
  // Defaults of a new button: 100 by 24, with a square drop-down popup as wide as DropDownWidth.
  EXPECT_EQ(Button->Size(), TSizeF(100, 24));
  EXPECT_EQ(Button->DropDownWidth(), 135);
  EXPECT_EQ(Button->GetPopupControl()->Size(), TSizeF(135, 135));
  EXPECT_EQ(Button->GetPopupControl()->StyleLookup(), "combopopupstyle");
  EXPECT_EQ(Button->PopupPlacement(), TPlacement::Bottom);
  EXPECT_TRUE(Button->CloseOnSelection());
  EXPECT_FALSE(Button->TextVisible());
  EXPECT_FALSE(Button->BitmapVisible());
  EXPECT_EQ(Button->FontColor(), TAlphaColors::Black);
  EXPECT_EQ(Button->GetDropDownButtonControl()->Bitmap().Width(), 7);
  EXPECT_EQ(Button->GetDropDownButtonControl()->BitmapLarge().Width(), 11);
  // A caption colour reaches the marked-up caption's fill.
  Button->SetFontColor(TAlphaColors::Red);
  // The caption is a marked-up text control, so the font colour is carried by that control's fill
  // rather than by a font setting.
  EXPECT_EQ(Button->GetTextControl()->Fill().Color(), TAlphaColors::Red);
}

TEST_F(ToolBarButtonTest, PaintsEachStateWithItsBrushes) {
  // Outer frame row, white inner row, the upper half ending at its own colour (the hard step
  // at 0.5 kept), the lower half.
  struct TCase {
    const char* Name;
    TAlphaColor UpperEnd, Lower;
  } cases[] = {{"normal", MakeColor(231, 236, 235), MakeColor(220, 222, 236)},
               {"hover", MakeColor(211, 216, 215), MakeColor(200, 202, 216)},
               {"down", MakeColor(201, 206, 205), MakeColor(190, 192, 206)},
               {"down state", MakeColor(201, 206, 205), MakeColor(190, 192, 206)},
               {"disabled", TAlphaColors::White, TAlphaColors::White}};
  // The button is never reset between cases, so the order of the array matters. "down" is pressed
  // while still hovered, "down state" releases, leaves and sets DownState, and "disabled" keeps
  // DownState set.
  for (const TCase& c : cases) {
    const std::string name = c.Name;
    if (name == "hover") Button->MouseMove({}, 10, 10);
    if (name == "down") Button->MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
    if (name == "down state") {
      Button->MouseUp(TMouseButton::mbLeft, {}, 10, 10);
      Button->DoMouseLeave();
      Button->SetDownState(true);
    }
    if (name == "disabled") Button->SetEnabled(false);
    // Column 50 is sampled down the 24-pixel height: rows 0 and 23 are the frame, row 1 is the
    // white inner line, row 11 is the last row of the upper half and row 18 lies in the lower
    // half.
    auto shot = PaintOnWhite(*Button);
    EXPECT_TRUE(Near(shot, 50, 0, TAlphaColors::Gray)) << c.Name;
    EXPECT_TRUE(Near(shot, 50, 1, TAlphaColors::White)) << c.Name;
    EXPECT_TRUE(Near(shot, 50, 11, c.UpperEnd)) << c.Name;
    EXPECT_TRUE(Near(shot, 50, 18, c.Lower)) << c.Name;
    EXPECT_TRUE(Near(shot, 50, 23, TAlphaColors::Gray)) << c.Name;
  }
}

TEST_F(ToolBarButtonTest, ATransparentButtonDrawsNothingAndHalvesWhilePressed) {
  Button->Appearance().SetTransparent(true);
  auto shot = PaintOnWhite(*Button);
  // With Transparent set, no background is drawn, so the white underneath shows at the left edge,
  // middle and right edge of the middle row.
  for (int x : {0, 50, 99}) EXPECT_EQ(Hex(shot.Pixel(x, 12)), "FFFFFFFF");
  Button->MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  // A press halves the opacity, from 1 to 0.5.
  EXPECT_EQ(Button->Opacity(), 0.5f);
  // A second press before the release keeps the opacity the first one saved.
  Button->MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  EXPECT_EQ(Button->Opacity(), 0.5f);
  Button->MouseUp(TMouseButton::mbLeft, {}, 10, 10);
  // The release brings back the opacity saved by the first press.
  EXPECT_EQ(Button->Opacity(), 1);
  Button->MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  Button->DoMouseLeave();
  // Leaving while pressed also brings the opacity back.
  EXPECT_EQ(Button->Opacity(), 1);
}

TEST_F(ToolBarButtonTest, ThePictureFillsTheButtonOrSitsLeftOfTheCaption) {
  Button->SetBitmap(Solid(16, 16, TAlphaColors::Red));
  Button->SetBitmapLarge(Solid(32, 32, TAlphaColors::Blue));
  EXPECT_TRUE(Button->BitmapVisible());
  // A new button keeps its picture at the left until its caption is set.
  EXPECT_EQ(Button->GetBitmapControl()->BoundsRect(), TRectF(3, 3, 19, 21));
  Button->SetText("");
  // With an empty caption the picture spans the whole inner width, 3 to 97 (100 minus 3).
  EXPECT_EQ(Button->GetBitmapControl()->BoundsRect(), TRectF(3, 3, 97, 21));
  Button->SetText("Open");
  EXPECT_TRUE(Button->TextVisible());
  EXPECT_EQ(Button->GetBitmapControl()->BoundsRect(), TRectF(3, 3, 19, 21));
  // The caption starts 3 pixels right of the picture's right edge at 19 and runs to the inner
  // right edge at 97.
  EXPECT_EQ(Button->GetTextControl()->BoundsRect(), TRectF(22, 3, 97, 21));
  // esLarge switches to the 32-pixel large picture.
  Button->SetState(esLarge);
  EXPECT_EQ(Button->GetBitmapControl()->Width(), 32);
  EXPECT_TRUE(Button->GetBitmapControl()->Visible());
  auto shot = PaintOnWhite(*Button);
  // The pixel comes from the blue large picture, so the large one is the one painted.
  EXPECT_EQ(Hex(shot.Pixel(10, 15)), "FF0000FF");
  Button->SetText("");
  EXPECT_FALSE(Button->TextVisible());
  // In esLarge the filled area reaches 122 by 27, larger than the 97 by 21 of esNormal.
  EXPECT_EQ(Button->GetBitmapControl()->BoundsRect(), TRectF(3, 3, 122, 27));
  Button->SetState(esNormal);

  // A picture from a container by name; the container going takes it away.
  auto* container = new TQUVFMXBitmapContainer(&Form);
  TQUVFMXBitmapItem* item = container->Items().Add();
  item->SetName("Link.png");
  item->SetBitmap(Solid(16, 16, TAlphaColors::Lime));
  // Clearing the own picture hides it until the container supplies one.
  Button->SetBitmap(TBitmap());
  EXPECT_FALSE(Button->BitmapVisible());
  Button->SetBitmapContainer(container);
  // The name is matched regardless of letter case: "link.PNG" finds the item named "Link.png".
  Button->SetBitmapName("link.PNG");
  EXPECT_TRUE(Button->BitmapVisible());
  // Deleting the container clears the button's reference to it, and with it the picture.
  delete container;
  EXPECT_EQ(Button->BitmapContainer(), nullptr);
  EXPECT_FALSE(Button->BitmapVisible());
}

TEST_F(ToolBarButtonTest, TheNameIsTheCaptionUntilTheCaptionDiffers) {
  auto* button = new TQUVFMXToolBarButton(&Form);
  // A name with the class prefix gives a shortened caption ("Button1"). That caption now differs
  // from the name, so renaming leaves it alone.
  button->SetName("QUVFMXToolBarButton1");
  EXPECT_EQ(button->Text(), "Button1");
  EXPECT_TRUE(button->TextVisible());
  button->SetName("QUVFMXToolBarButton2");
  EXPECT_EQ(button->Text(), "Button1");
  auto* open = new TQUVFMXToolBarButton(&Form);
  // Here the caption equals the name, so it follows the rename to "Save".
  open->SetName("Open");
  EXPECT_EQ(open->Text(), "Open");
  open->SetName("Save");
  EXPECT_EQ(open->Text(), "Save");

  // A form built inside its loading bracket counts as loaded: no name captions.
  TForm loaded(nullptr);
  // Names set between BeginLoading and EndLoading do not become captions, so the caption stays
  // empty and hidden.
  loaded.BeginLoading();
  auto* inside = new TQUVFMXToolBarButton(&loaded);
  inside->SetName("QUVFMXToolBarButton1");
  loaded.EndLoading();
  EXPECT_EQ(inside->Text(), "");
  EXPECT_FALSE(inside->TextVisible());
}

TEST_F(ToolBarButtonTest, DropDownKindsAndPositions) {
  TQUVFMXToolBarDropDownButton& arrow = *Button->GetDropDownButtonControl();
  EXPECT_FALSE(arrow.Visible());
  Button->SetDropDownKind(ddkDropDown);
  EXPECT_TRUE(arrow.Visible());
  EXPECT_FALSE(arrow.HitTest());
  EXPECT_TRUE(arrow.Appearance().Transparent());
  // ddkDropDown shows the arrow as a transparent overlay, 17 pixels wide at the right (83 to 100)
  // and full height, which takes no hits.
  EXPECT_EQ(arrow.BoundsRect(), TRectF(83, 0, 100, 24));
  Button->SetDropDownKind(ddkDropDownButton);
  EXPECT_TRUE(arrow.HitTest());
  EXPECT_FALSE(arrow.Appearance().Transparent());
  Button->SetDropDownPosition(ddpBottom);
  // ddpBottom turns the arrow into a full-width strip over the lowest 10 pixels, rounded only at
  // the bottom corners.
  EXPECT_EQ(arrow.BoundsRect(), TRectF(0, 14, 100, 24));
  EXPECT_EQ(arrow.Appearance().Corners(), TCorners({TCorner::BottomLeft, TCorner::BottomRight}));
  Button->SetDropDownPosition(ddpRight);
  EXPECT_EQ(arrow.Width(), 17);
  // The arrow takes the button's corner type and radii.
  Button->Appearance().SetXRadius(5);
  EXPECT_EQ(arrow.Appearance().XRadius(), 5);
  Button->SetDropDownKind(ddkNormal);
  EXPECT_FALSE(arrow.Visible());
}

TEST_F(ToolBarButtonTest, DropDownOpensThePopupWithItsEvents) {
  std::vector<std::string> events;
  // Each handler records whether the popup was open when it ran: before is fired while closed, and
  // the drop-down event while open.
  Button->OnBeforeDropDown = [&](TFmxObject*) { events.push_back("before " + std::to_string(Button->GetPopupControl()->IsOpen())); };
  Button->OnDropDown = [&](TFmxObject*) { events.push_back("open " + std::to_string(Button->GetPopupControl()->IsOpen())); };
  Button->OnCloseDropDown = [&](TFmxObject*) { events.push_back("close"); };
  auto* content = new TRectangle(&Form);
  Button->SetDropDownControl(content);
  Button->SetDropDownWidth(80);
  Button->SetDropDownHeight(60);
  // Setting the content reparents it into the popup's form and aligns it to fill that form.
  EXPECT_EQ(content->Parent(), Button->GetPopupControl()->PopupForm());
  EXPECT_EQ(content->Align(), TAlignLayout::Client);

  Button->DropDown();
  // A second DropDown while open fires no events, so only one "before" and one "open" appear in
  // the list.
  Button->DropDown();  // open: nothing
  EXPECT_EQ(Button->GetPopupControl()->PopupForm()->Width(), 80);
  EXPECT_EQ(Button->GetPopupControl()->PopupForm()->Height(), 60);
  Button->CloseDropDown();
  EXPECT_EQ(events, (std::vector<std::string>{"before 0", "open 1", "close"}));

  // ddkDropDown: a press anywhere opens; ddkDropDownButton: a press on the arrow.
  Button->SetDropDownKind(ddkDropDown);
  // The button sits at the form's origin, so (10, 10) lies on its body and (90, 10) on the arrow,
  // which spans 83 to 100.
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10, 10);
  EXPECT_TRUE(Button->GetPopupControl()->IsOpen());
  Button->CloseDropDown();
  Button->SetDropDownKind(ddkDropDownButton);
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  Form.MouseUp(TMouseButton::mbLeft, {}, 10, 10);
  // With ddkDropDownButton a press on the body opens nothing.
  EXPECT_FALSE(Button->GetPopupControl()->IsOpen());
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 90, 10);
  Form.MouseUp(TMouseButton::mbLeft, {}, 90, 10);
  EXPECT_TRUE(Button->GetPopupControl()->IsOpen());

  // The drop-down control going clears the reference; an open popup closes before its
  // button goes, calling nobody.
  delete content;
  EXPECT_EQ(Button->DropDownControl(), nullptr);
  events.clear();
  // Deleting a button whose popup is open fires no close event.
  delete Button;
  EXPECT_TRUE(events.empty());

  // Outside a form nothing opens.
  TQUVFMXToolBarButton loose(nullptr);
  // A button with no form never opens its popup.
  loose.DropDown();
  EXPECT_FALSE(loose.GetPopupControl()->IsOpen());
}

TEST_F(ToolBarButtonTest, AssignCopiesTheButtonsValues) {
  Button->SetText("<i>x</i>");
  Button->SetBitmap(Solid(8, 8, TAlphaColors::Red));
  Button->SetDropDownWidth(70);
  Button->SetDropDownKind(ddkDropDownButton);
  Button->SetDropDownPosition(ddpBottom);
  Button->SetAutoOptionsMenuText("menu text");
  Button->Appearance().SetTransparent(true);
  Button->Appearance().NormalFill().SetColor(TAlphaColors::Lime);
  TQUVFMXToolBarButton copy(nullptr);
  // Assign takes the caption, picture, drop-down settings, menu text and appearance, including
  // nested brush colours.
  copy.Assign(Button);
  EXPECT_EQ(copy.Text(), "<i>x</i>");
  EXPECT_TRUE(copy.TextVisible());
  EXPECT_EQ(copy.Bitmap().Width(), 8);
  EXPECT_TRUE(copy.BitmapVisible());
  EXPECT_EQ(copy.DropDownWidth(), 70);
  EXPECT_EQ(copy.DropDownKind(), ddkDropDownButton);
  EXPECT_EQ(copy.DropDownPosition(), ddpBottom);
  EXPECT_EQ(copy.AutoOptionsMenuText(), "menu text");
  EXPECT_TRUE(copy.Appearance().Transparent());
  EXPECT_EQ(copy.Appearance().NormalFill().Color(), TAlphaColors::Lime);
  TRectangle stranger(nullptr);
  // Assigning from anything other than a toolbar button throws EConvertError.
  EXPECT_THROW(copy.Assign(&stranger), rtl::EConvertError);
}

TEST(ToolBarSeparatorTest, DrawsItsLineAndAWhiteOneBesideIt) {
  TQUVFMXToolBarSeparator separator(nullptr);
  // A new separator is 3 by 30.
  EXPECT_EQ(separator.Size(), TSizeF(3, 30));
  separator.Appearance().Stroke().SetColor(TAlphaColors::Red);
  // Painted over black, so any pixel the separator leaves untouched stays black.
  auto shot = PaintOn(separator, TAlphaColors::Black);
  // Column 1 holds the stroke colour from row 0 to row 28, column 2 holds the white line beside
  // it, and column 0 and row 29 stay unpainted.
  EXPECT_EQ(Hex(shot.Pixel(1, 0)), "FFFF0000");
  EXPECT_EQ(Hex(shot.Pixel(1, 28)), "FFFF0000");
  EXPECT_EQ(Hex(shot.Pixel(2, 15)), "FFFFFFFF");
  EXPECT_EQ(Hex(shot.Pixel(0, 15)), "FF000000");
  EXPECT_EQ(Hex(shot.Pixel(1, 29)), "FF000000");
}

}  // namespace
}  // namespace kit::test
