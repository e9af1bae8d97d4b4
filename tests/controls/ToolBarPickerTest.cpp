// The toolbar's pickers: the font lists, the colour swatch and the bitmap copy, each in the
// button's drop-down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBitmapSelector.h"
#include "controls/FMX.QUVColorSelector.h"
#include "controls/FMX.QUVToolBar.h"
#include "controls/FMX.QUVToolBarPickers.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/ListBox.h"
#include "platform/fmx/Popup.h"
#include "platform/rtl/Exceptions.h"
#include "tests/controls/KitPaintSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::Hex;

class ToolBarPickerTest : public ::testing::Test {
 protected:
  // Each test gets a fresh 400 x 300 form with one bar owned by the form and added as its child,
  // so the bar and every picker added through it live until the form is destroyed and tests can
  // hold raw pointers.
  ToolBarPickerTest() {
    Form.SetBounds(0, 0, 400, 300);
    Bar = new TQUVFMXToolBar(&Form);
    Form.AddObject(Bar);
  }
  // Clicks the list's row AIndex as a user does, the drop-down open.
  static void ClickRow(TQUVFMXToolBarListPicker& APicker, int AIndex) {
    // The drop-down is opened first so that its popup form and list box exist before the row is
    // scrolled to and clicked.
    APicker.DropDown();
    TListBox& list = *APicker.ListBox();
    list.ScrollToItem(AIndex);
    // ScrollToItem may move the viewport, so the row's top in list coordinates, ItemHeight *
    // AIndex, has the viewport offset subtracted and half a row added to land mid-row: with rows
    // 20 high, index 5 and a viewport at 60, y = 100 - 60 + 10 = 50.
    const float y = list.ItemHeight() * float(AIndex) - list.ViewportPosition() + list.ItemHeight() / 2;
    TCustomForm& popup = *APicker.GetPopupControl()->PopupForm();
    // A press with ssLeft and a release at the same point make one click; x = 20 lies inside the
    // list's left part.
    popup.MouseDown(TMouseButton::mbLeft, {ssLeft}, 20, y);
    popup.MouseUp(TMouseButton::mbLeft, {}, 20, y);
  }
  // The form has no owner, so the fixture destroys it, and with it the bar and all pickers, when
  // the test ends.
  TForm Form{nullptr};
  TQUVFMXToolBar* Bar;
};

TEST_F(ToolBarPickerTest, TheFontNameListHoldsTheFamiliesEachInItsOwn) {
  auto* picker = static_cast<TQUVFMXToolBarFontNamePicker*>(Bar->AddFontNamePicker());
  std::vector<std::string> families;
  GetFonts(families);
  TListBox& list = *picker->ListBox();
  // One row per family that GetFonts reports, in the same order, so row i can be compared with
  // families[i].
  ASSERT_EQ(list.Count(), int(families.size()));
  // Guards against an empty font list, which would leave the loop below checking nothing.
  ASSERT_GT(list.Count(), 0);
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.ListItems(i)->Text(), families[size_t(i)]);
    // Each row is drawn in the family it names.
    EXPECT_EQ(list.ListItems(i)->Font().Family(), families[size_t(i)]);
  }
  EXPECT_EQ(picker->Size(), TSizeF(100, 24));
  EXPECT_EQ(picker->AutoOptionsMenuText(), "Font Name");
  EXPECT_EQ(picker->DropDownKind(), ddkDropDownButton);
  EXPECT_EQ(picker->DropDownWidth(), 200);
  EXPECT_EQ(picker->DropDownHeight(), 150);
  // A new picker has nothing selected: index -1 and an empty name.
  EXPECT_EQ(picker->SelectedItemIndex(), -1);
  EXPECT_EQ(picker->SelectedFontName(), "");

  std::vector<std::string> chosen;
  // The handler records "?" instead of the name when the sender is not the picker, so a wrong
  // sender shows up in the comparison below.
  picker->OnFontNameSelected = [&](TFmxObject* S, const std::string& AName) { chosen.push_back(S == picker ? AName : "?"); };
  const int last = list.Count() - 1;
  // Picks the last row; by default a selection also closes the drop-down.
  ClickRow(*picker, last);
  EXPECT_EQ(chosen, (std::vector<std::string>{families.back()}));
  EXPECT_EQ(picker->Text(), families.back());
  EXPECT_FALSE(picker->GetPopupControl()->IsOpen());

  // With CloseOnSelection off the click selects but leaves the popup open, so it is closed by hand
  // before the next step.
  picker->SetCloseOnSelection(false);
  ClickRow(*picker, 0);
  EXPECT_TRUE(picker->GetPopupControl()->IsOpen());
  picker->CloseDropDown();

  picker->SetSelectedFontName(families.front());
  EXPECT_EQ(picker->SelectedItemIndex(), 0);
  EXPECT_EQ(picker->Text(), families.front());
  // An unknown name clears the selected index but leaves the button text showing the last valid
  // family.
  picker->SetSelectedFontName("No Such Family");
  EXPECT_EQ(picker->SelectedItemIndex(), -1);
  EXPECT_EQ(picker->Text(), families.front());
}

TEST_F(ToolBarPickerTest, TheFontSizeListHoldsTheSixteenSizes) {
  auto* picker = static_cast<TQUVFMXToolBarFontSizePicker*>(Bar->AddFontSizePicker());
  std::vector<std::string> sizes;
  // The row texts are read straight from the list box, so the check covers both the values and
  // their order.
  for (int i = 0; i < picker->ListBox()->Count(); ++i) sizes.push_back(picker->ListBox()->ListItems(i)->Text());
  EXPECT_EQ(sizes, (std::vector<std::string>{"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                                             "28", "36", "48", "72"}));
  EXPECT_EQ(picker->Width(), 40);
  EXPECT_EQ(picker->DropDownWidth(), 100);
  EXPECT_EQ(picker->SelectedFontSize(), -1);
  int chosen = 0;
  picker->OnFontSizeSelected = [&](TFmxObject*, int32_t ASize) { chosen = ASize; };
  // Row 5, counted from zero in 8, 9, 10, 11, 12, 14, is "14", which reaches the handler as the
  // integer 14.
  ClickRow(*picker, 5);
  EXPECT_EQ(chosen, 14);
  EXPECT_EQ(picker->Text(), "14");
  EXPECT_EQ(picker->SelectedFontSize(), 14);
  // Setting a size from code updates the button text as a click does.
  picker->SetSelectedFontSize(36);
  EXPECT_EQ(picker->Text(), "36");
  // Items the host changed into no number fail to convert.
  picker->ListBox()->ListItems(0)->SetText("big");
  // The row text is parsed when clicked, so "big" throws from inside ClickRow.
  EXPECT_THROW(ClickRow(*picker, 0), rtl::EConvertError);
  // Closes the drop-down that ClickRow opened before the throw.
  picker->CloseDropDown();
}

TEST_F(ToolBarPickerTest, APickersDropDownIsFramedInLightGrey) {
  auto* picker = static_cast<TQUVFMXToolBarFontNamePicker*>(Bar->AddFontNamePicker());
  picker->DropDown();
  TCustomForm& popup = *picker->GetPopupControl()->PopupForm();
  auto frame = fmx::test::PaintForm(popup);
  // 0xFFC0C0C0 is opaque light grey; the three pixels sit on the left edge (x 0), the top edge (y
  // 0) and the right edge, x 199 being the last column of the 200-wide drop-down.
  EXPECT_EQ(Hex(frame->Pixel(0, 40)), "FFC0C0C0");
  EXPECT_EQ(Hex(frame->Pixel(100, 0)), "FFC0C0C0");
  EXPECT_EQ(Hex(frame->Pixel(199, 40)), "FFC0C0C0");
  picker->CloseDropDown();
  // A plain button's drop-down has no frame.
  TQUVFMXToolBarButton* button = Bar->AddButton(40, 24, "", "", "b");
  button->DropDown();
  auto plain = fmx::test::PaintForm(*button->GetPopupControl()->PopupForm());
  // The same left-edge pixel stays white when the popup belongs to a plain button instead of a
  // picker.
  EXPECT_EQ(Hex(plain->Pixel(0, 40)), "FFFFFFFF");
  button->CloseDropDown();
}

// Clicks the selector's first item for which AWanted holds, the drop-down open.
template <class TPicker, class TWanted>
bool ClickItem(TPicker& APicker, TQUVFMXCustomSelector& ASelector, TWanted AWanted) {
  // Opens the drop-down so the selector's display list is laid out before it is searched; returns
  // false when no item matches, which callers turn into an assertion.
  APicker.DropDown();
  TCustomForm& popup = *APicker.GetPopupControl()->PopupForm();
  for (const TQUVFMXCustomSelectorDisplayItem& d : ASelector.DisplayList()) {
    if (!AWanted(d.ItemIndex)) continue;
    // Display rects are in the selector's own coordinates, so the centre is converted to absolute
    // ones for the popup form's mouse events.
    const TPointF at = ASelector.LocalToAbsolute(d.Rect.CenterPoint());
    // A move precedes the press, as with a real pointer, so the item is under the cursor before it
    // is pressed.
    popup.MouseMove({}, at.X, at.Y);
    popup.MouseDown(TMouseButton::mbLeft, {ssLeft}, at.X, at.Y);
    popup.MouseUp(TMouseButton::mbLeft, {}, at.X, at.Y);
    return true;
  }
  return false;
}

TEST_F(ToolBarPickerTest, TheColourPickerShowsAndReportsTheChosenColour) {
  auto* picker = static_cast<TQUVFMXToolBarColorPicker*>(Bar->AddColorPicker());
  TQUVFMXColorSelector& selector = *picker->ColorSelector();
  EXPECT_EQ(picker->Size(), TSizeF(40, 24));
  EXPECT_EQ(picker->AutoOptionsMenuText(), "Color");
  EXPECT_EQ(selector.Mode(), csmExtendedMore);
  // The first swatch of the item list holds colour 0, while the picker still reports black as
  // selected.
  EXPECT_EQ(selector.Items().Items(0)->Color(), 0u);
  EXPECT_EQ(picker->SelectedColor(), TAlphaColors::Black);
  EXPECT_EQ(picker->DropDownWidth(), 150);
  EXPECT_EQ(picker->DropDownHeight(), 130);
  // The picker exposes the selector's own item collection, not a copy of it.
  EXPECT_EQ(&picker->Items(), &selector.Items());
  EXPECT_FALSE(picker->BlockChange());

  std::vector<TAlphaColor> chosen;
  picker->OnColorSelected = [&](TFmxObject* S, TAlphaColor C) { chosen.push_back(S == picker ? C : 1); };
  // Finds the swatch by colour rather than position, so the test does not depend on the palette's
  // order.
  ASSERT_TRUE(ClickItem(*picker, selector, [&](int I) { return selector.FindColorByItem(I) == TAlphaColors::Red; }));
  EXPECT_EQ(chosen, (std::vector<TAlphaColor>{TAlphaColors::Red}));
  EXPECT_EQ(picker->SelectedColor(), TAlphaColors::Red);
  EXPECT_FALSE(picker->GetPopupControl()->IsOpen());

  // The swatch beside the arrow: an opaque colour covers the checkerboard, a translucent one
  // shows it (white and light grey 5 x 5 squares from the control's origin).
  auto opaque = PaintOnWhite(*picker);
  // Pixels (6, 6) and (6, 11) lie in neighbouring 5 x 5 squares of the checkerboard, one white and
  // one grey, so pure red at both shows the opaque colour hides it.
  EXPECT_EQ(Hex(opaque.Pixel(6, 6)), "FFFF0000");
  EXPECT_EQ(Hex(opaque.Pixel(6, 11)), "FFFF0000");
  // Two paints of the same state give the same pixel beside the swatch, so painting leaves nothing
  // behind between calls.
  EXPECT_EQ(Hex(opaque.Pixel(22, 12)), Hex(PaintOnWhite(*picker).Pixel(22, 12)));
  picker->SetSelectedColor(0x80FF0000);
  auto translucent = PaintOnWhite(*picker);
  // Alpha 0x80 is 128 of 255, so over white the green channel keeps 255 * 127 / 255 = 127; over
  // grey the red channel is 128 plus the grey's share, which is the green value 105, giving 233.
  const TAlphaColor onWhite = translucent.Pixel(6, 6), onGrey = translucent.Pixel(6, 11);
  EXPECT_NEAR(GreenOf(onWhite), 127, 2) << Hex(onWhite);
  EXPECT_NEAR(GreenOf(onGrey), 105, 2) << Hex(onGrey);
  EXPECT_NEAR(RedOf(onGrey), 233, 2) << Hex(onGrey);
  // The black frame of the swatch, half of it inside the clip at the bottom.
  EXPECT_NEAR(RedOf(translucent.Pixel(12, 20)), 127, 3) << Hex(translucent.Pixel(12, 20));
}

TEST_F(ToolBarPickerTest, TheBitmapPickerCopiesTheChosenPicture) {
  auto* picker = static_cast<TQUVFMXToolBarBitmapPicker*>(Bar->AddBitmapPicker());
  TQUVFMXBitmapSelector& selector = *picker->BitmapSelector();
  EXPECT_EQ(picker->AutoOptionsMenuText(), "Bitmap");
  // The drop-down takes the selector's own size.
  const TQUVFMXBitmapSelector fresh(nullptr);
  EXPECT_EQ(picker->DropDownWidth(), fresh.Width());
  EXPECT_EQ(picker->DropDownHeight(), fresh.Height());
  TBitmap red(12, 12);
  red.Clear(TAlphaColors::Red);
  // Item 0 carries a 12 x 12 red picture, item 1 none.
  selector.Items().Add()->SetBitmap(red);
  selector.Items().Add();  // no picture
  int events = 0;
  picker->OnBitmapSelected = [&](TFmxObject*, const TBitmap*) { ++events; };
  ASSERT_TRUE(ClickItem(*picker, selector, [](int I) { return I == 0; }));
  EXPECT_EQ(events, 1);
  // The copy keeps the source size, and the large copy also holds red.
  EXPECT_EQ(picker->Bitmap().Width(), 12);
  EXPECT_EQ(Hex(picker->BitmapLarge().Pixel(3, 3)), "FFFF0000");
  EXPECT_TRUE(picker->BitmapVisible());
  ASSERT_NE(picker->SelectedBitmap(), nullptr);
  EXPECT_EQ(picker->SelectedItemIndex(), 0);
  // An item without a picture leaves the button without one.
  ASSERT_TRUE(ClickItem(*picker, selector, [](int I) { return I == 1; }));
  // The picture-less item still fires the selection event.
  EXPECT_EQ(events, 2);
  EXPECT_TRUE(picker->Bitmap().IsEmpty());
  EXPECT_TRUE(picker->BitmapLarge().IsEmpty());
  EXPECT_FALSE(picker->BitmapVisible());
  picker->CloseDropDown();
}

TEST_F(ToolBarPickerTest, APickerNamedAtRunTimeShowsItsNameButNotWhileLoading) {
  // The picker is owned by the form but never added to the bar, so naming alone sets its text.
  auto* picker = new TQUVFMXToolBarFontSizePicker(&Form);
  picker->SetName("QUVFMXToolBarFontSizePicker1");
  // The name set at run time becomes the caption with the "QUVFMXToolBar" prefix dropped:
  // "QUVFMXToolBarFontSizePicker1" shows as "FontSizePicker1".
  EXPECT_EQ(picker->Text(), "FontSizePicker1");
  TForm loaded(nullptr);
  // Between BeginLoading and EndLoading the naming does not set the caption, so it stays empty.
  loaded.BeginLoading();
  auto* inside = new TQUVFMXToolBarColorPicker(&loaded);
  inside->SetName("QUVFMXToolBarColorPicker1");
  loaded.EndLoading();
  EXPECT_EQ(inside->Text(), "");
}

}  // namespace
}  // namespace kit::test
