// The toolbar: layout, hiding and showing, the options menu, the grip, the state, the style
// and Assign; the faults mended around its hidden-control records and blocked layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVToolBar.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/ExtCtrls.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Menus.h"
#include "platform/fmx/Popup.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Resources.h"
#include "tests/controls/KitPaintSupport.h"
#include "tests/controls/StyleTestSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::Hex;

// A plain control of a fixed size, as any host control in a bar.
TControl* Box(TFmxObject& AOwner, float W, float H, const std::string& AName = "") {
  // The rectangle is owned by AOwner, so deleting it, as some tests do, also takes it out of any
  // bar it was added to.
  auto* box = new TRectangle(&AOwner);
  box->SetSize(W, H);
  box->SetName(AName);
  return box;
}

class ToolBarTest : public ::testing::Test {
 protected:
  // Each test starts from a 600 x 200 form holding one bar owned by the form.
  ToolBarTest() {
    Form.SetBounds(0, 0, 600, 200);
    Bar = new TQUVFMXToolBar(&Form);
    Form.AddObject(Bar);
  }
  // The children of the bar, but the options button, as their names.
  std::vector<std::string> Order() const {
    // The options button is left out because the bar always keeps it as its last child, after
    // every host control.
    std::vector<std::string> names;
    for (TFmxObject* c : Bar->ChildList())
      if (c != Bar->GetOptionsMenuButtonControl()) names.push_back(c->Name());
    return names;
  }
  std::vector<std::string> MenuTexts() const {
    // Reads the texts in menu order; the menu must have been built by InitializeOptionsMenu or
    // ShowOptionsMenu first.
    std::vector<std::string> texts;
    for (int i = 0; i < Bar->GetOptionsMenu()->ItemsCount(); ++i) texts.push_back(Bar->GetOptionsMenu()->Items(i)->Text());
    return texts;
  }
  TForm Form{nullptr};
  TQUVFMXToolBar* Bar;
};

// ---- Layout

TEST_F(ToolBarTest, ANewBarHoldsOnlyItsOptionsButton) {
  // An empty bar is 70 x 30: the options button spans x 50 to 67 (17 wide) and y 3 to 27, plus a
  // right margin of 3.
  EXPECT_EQ(Bar->Size(), TSizeF(70, 30));
  TQUVFMXToolBarButton* options = Bar->GetOptionsMenuButtonControl();
  EXPECT_EQ(options->BoundsRect(), TRectF(50, 3, 67, 27));
  // The options button cannot be copied, so Assign never clones it into another bar.
  EXPECT_FALSE(options->CanCopy());
  EXPECT_EQ(options->Appearance().NormalFill().Color(), 0xFFD3D3D3u);
  EXPECT_EQ(options->Appearance().HoverFill().Color(), 0xFFADD8E6u);
  EXPECT_EQ(Bar->Version(), "1.0.1.2");
  Bar->OptionsMenu().SetShowButton(false);
  EXPECT_FALSE(options->Visible());
  // With the button hidden the bar shrinks by the button and its margin, 17 + 3 = 20.
  EXPECT_EQ(Bar->Size(), TSizeF(50, 30));
}

TEST_F(ToolBarTest, TheFirstChildStartsRightOfTheGrip) {
  // The drawn grip ends at 6.5, cut to 6.
  struct TCase { float Spacing, Left; } cases[] = {{3, 6 + 3}, {0, 6 + 3}, {5, 6 + 5}};
  for (const TCase& c : cases) {
    TControl* box = Bar->AddControl(Box(Form, 20, 20));
    box->Margins().SetLeft(2);
    Bar->Appearance().SetHorizontalSpacing(c.Spacing);
    Bar->UpdateControls();
    EXPECT_EQ(box->Position().X, c.Left + 2) << "spacing " << c.Spacing;
    // Deleting the box removes it from the bar, and spacing is reset so each case starts from one
    // child and the default spacing.
    delete box;
    Bar->Appearance().SetHorizontalSpacing(3);
  }
  Bar->Appearance().SetDragGrip(false);
  TControl* box = Bar->AddControl(Box(Form, 20, 20));
  // Without the grip the first child starts at the plain 3 x 3 inset.
  EXPECT_EQ(box->Position(), TPointF(3, 3));
}

TEST_F(ToolBarTest, ChildrenGoInOneRowAndTheBarTakesTheirExtent) {
  TControl* a = Bar->AddControl(Box(Form, 20, 20, "a"));
  TControl* b = Bar->AddControl(Box(Form, 30, 40, "b"));
  // Index 0 inserts c before the controls already in the bar.
  TControl* c = Bar->AddControl(Box(Form, 10, 10, "c"), 0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"c", "a", "b"}));
  // c starts at 6 + 3 = 9 and ends at 19, so a starts at 19 + 3 = 22 and ends at 42, and b starts
  // at 42 + 3 = 45.
  EXPECT_EQ(c->Position(), TPointF(9, 3));
  EXPECT_EQ(a->Position(), TPointF(22, 3));
  EXPECT_EQ(b->Position(), TPointF(45, 3));
  // Right: 45 + 30 + 3, then the options button with its right margin; bottom: 3 + 40 + 3.
  EXPECT_EQ(Bar->Size(), TSizeF(78 + 17 + 3, 46));
  // The options button is stretched to the row height set by b, 3 to 43.
  EXPECT_EQ(Bar->GetOptionsMenuButtonControl()->BoundsRect(), TRectF(78, 3, 95, 43));
  EXPECT_EQ(Bar->ChildList().back(), Bar->GetOptionsMenuButtonControl());

  Bar->SetAlign(TAlignLayout::Top);
  // Top alignment stretches the bar to the form's 600-pixel width but keeps the height the
  // children need.
  EXPECT_EQ(Bar->Width(), 600);
  EXPECT_EQ(Bar->Height(), 46);

  Bar->SetAlign(TAlignLayout::None);
  Bar->SetAutoAlign(false);
  b->SetPosition({200, 10});
  Bar->UpdateControls();
  EXPECT_EQ(b->Position(), TPointF(200, 10));
  // With AutoAlign off b keeps its manual position, and the height becomes b's bottom, 10 + 40,
  // plus 3: 53.
  EXPECT_EQ(Bar->Height(), 53);
}

TEST_F(ToolBarTest, NumbersItsChildrenAndReadsTheNumbersAsIntegers) {
  TControl* a = Bar->AddControl(Box(Form, 20, 20, "a"));
  TControl* b = Bar->AddControl(Box(Form, 20, 20, "b"));
  // Each added control is tagged with its index, and the options button takes the next number.
  EXPECT_EQ(a->TagString(), "0");
  EXPECT_EQ(b->TagString(), "1");
  EXPECT_EQ(Bar->GetOptionsMenuButtonControl()->TagString(), "2");
  a->SetTagString("10");
  b->SetTagString("9");
  Bar->InitializeOptionsMenu();
  // Tags are compared as integers, so "9" sorts before "10" and b is listed first, where a text
  // sort would put a first.
  EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"b", "a"}));
}

// ---- Hiding and showing

TEST_F(ToolBarTest, AHiddenControlReturnsToItsPlace) {
  std::vector<TControl*> c;
  for (const char* name : {"a", "b", "c", "d"}) c.push_back(Bar->AddControl(Box(Form, 20, 20, name)));
  // The first call hides the control: it leaves the bar, becomes invisible and gets a hidden
  // record holding a 20-pixel-wide picture of it.
  Bar->UpdateToolBarControl(c[1]);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_FALSE(c[1]->Visible());
  EXPECT_EQ(c[1]->Parent(), nullptr);
  ASSERT_NE(Bar->GetHiddenControl(c[1]), nullptr);
  EXPECT_EQ(Bar->GetHiddenControl(c[1])->Bitmap().Width(), 20);
  // The second call on the same control shows it again at its old index.
  Bar->UpdateToolBarControl(c[1]);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(c[1]->Visible());
  // b is back after a: 9 + 20 + 3 = 32.
  EXPECT_EQ(c[1]->Position().X, 32);

  // Both showing orders are tried, so the return to tag order does not depend on which hidden
  // control comes back first.
  for (int first : {1, 2}) {
    Bar->UpdateToolBarControl(c[1]);
    Bar->UpdateToolBarControl(c[2]);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(Bar->GetHiddenControlCount(c[2]), 1);
    EXPECT_EQ(Bar->GetHiddenControlCount(c[0]), 2);
    Bar->UpdateToolBarControl(c[first]);
    Bar->UpdateToolBarControl(c[3 - first]);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a", "b", "c", "d"})) << "shown first: " << first;
  }
}

TEST_F(ToolBarTest, AButtonHiddenThroughTheMenuComesBackWithHidden) {
  auto* button = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(40, 24, "", "", "x"));
  Bar->UpdateToolBarControl(button);
  EXPECT_EQ(button->Parent(), nullptr);
  // Setting Hidden on a button the bar had removed puts it back in the bar, and clearing Hidden
  // removes it again.
  button->SetHidden(true);
  EXPECT_EQ(button->Parent(), Bar);
  button->SetHidden(false);
  EXPECT_EQ(button->Parent(), nullptr);
}

TEST_F(ToolBarTest, HiddenControlRecordsFollowTheirControls) {
  TControl* a = Bar->AddControl(Box(Form, 20, 20, "a"));
  TControl* b = Bar->AddControl(Box(Form, 20, 20, "b"));
  // A hidden control freed by its owner drops its record.
  Bar->UpdateToolBarControl(a);
  // Deleting the hidden control through its owner must also drop its hidden record.
  delete a;
  EXPECT_EQ(Bar->HiddenControlCount(), 0);
  // One added again loses its record, so it is neither listed nor inserted twice.
  Bar->UpdateToolBarControl(b);
  Bar->AddControl(b);
  EXPECT_EQ(Bar->HiddenControlCount(), 0);
  Bar->InitializeOptionsMenu();
  EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"b"}));
  // A menu item whose control went does nothing.
  TMenuItem* item = Bar->GetOptionsMenu()->Items(0);
  delete b;
  // Once its control is freed the menu item no longer refers to it, so the click below has nothing
  // to act on.
  EXPECT_EQ(static_cast<TQUVFMXToolBarOptionMenuItem*>(item)->Control(), nullptr);
  item->Click();
  EXPECT_EQ(Bar->HiddenControlCount(), 0);
}

TEST_F(ToolBarTest, ANonNumericTagRaisesAndTheBarLaysOutAfterwards) {
  TControl* a = Bar->AddControl(Box(Form, 20, 20, "a"));
  a->SetTagString("x");
  // The non-numeric tag makes both the hide toggle and the menu build throw EConvertError, and the
  // control stays visible.
  EXPECT_THROW(Bar->UpdateToolBarControl(a), rtl::EConvertError);
  EXPECT_THROW(Bar->InitializeOptionsMenu(), rtl::EConvertError);
  EXPECT_TRUE(a->Visible());
  TControl* b = Bar->AddControl(Box(Form, 20, 20, "b"));
  // Layout still works after the throws: b follows a at 9 + 20 + 3 = 32.
  EXPECT_EQ(b->Position().X, 32);
  // The width is b's right edge, 52, plus 3, then the options button's 17 and its margin of 3: 75.
  EXPECT_EQ(Bar->Width(), 55 + 20);
}

// ---- Options menu

TEST_F(ToolBarTest, TheOptionsMenuListsTheControlsToHideAndShow) {
  auto* open = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(40, 24, "", "", "Open"));
  open->SetName("OpenButton");
  open->SetAutoOptionsMenuText("Open a file");
  auto* save = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(40, 24, "", "", "Save"));
  save->SetName("SaveButton");
  Bar->AddSeparator();
  Bar->AddControl(Box(Form, 16, 16, "small"));
  Bar->AddControl(Box(Form, 40, 40, "big"));
  // save is hidden through the bar before the menu is built, so it is listed unchecked.
  Bar->UpdateToolBarControl(save);

  Bar->InitializeOptionsMenu();
  // The separator gets no entry; an item shows its AutoOptionsMenuText when set, else the
  // control's name, in tag order.
  ASSERT_EQ(MenuTexts(), (std::vector<std::string>{"Open a file", "SaveButton", "small", "big"}));
  TPopupMenu& menu = *Bar->GetOptionsMenu();
  // An entry is checked while its control is shown in the bar.
  EXPECT_TRUE(menu.Items(0)->IsChecked());
  EXPECT_FALSE(menu.Items(1)->IsChecked());
  // The glyphs: 40 x 40 counts 20 wide, 16 x 16 as it is; 40 x 24 buttons count 33.
  EXPECT_EQ(menu.Items(3)->Bitmap().Width(), 40);
  auto* checkmark = dynamic_cast<TControl*>(menu.Items(0)->FindStyleResource("checkmark"));
  ASSERT_NE(checkmark, nullptr);
  const float check = checkmark->Width();
  EXPECT_EQ(Bar->TotalOptionsMenuWidth(), check + 33);
  auto* item = static_cast<TQUVFMXToolBarOptionMenuItem*>(menu.Items(3));
  EXPECT_EQ(item->GlyphWidth(), check + 33);
  // Applying the style lookup gives the item its own style copy, whose glyph takes the computed
  // width and whose shortcut is hidden.
  item->ApplyStyleLookup();
  EXPECT_EQ(static_cast<TControl*>(item->FindStyleResource("glyph"))->Width(), check + 33);
  EXPECT_FALSE(static_cast<TControl*>(item->FindStyleResource("shortcut"))->Visible());
  // The built-in item style itself is untouched.
  EXPECT_NE(static_cast<TControl*>(item->ResourceLink()->FindStyleResource("glyph"))->Width(), check + 33);

  // In the menu the 40 x 40 glyph shows 20 x 20, the 16 x 16 one at its size.
  for (int i : {2, 3}) {
    TMenuItem* row = menu.Items(i);
    // The row is given bounds and its style applied so the image's paint rect is laid out.
    row->SetBounds(0, 0, 180, 22);
    row->ApplyStyleLookup();
    auto* image = static_cast<TImage*>(row->FindStyleResource("bitmap"));
    EXPECT_EQ(image->PaintRect().Size(), i == 2 ? TSizeF(16, 16) : TSizeF(20, 20));
  }
  // Alone, the 40 x 40 glyph counts 20, the 16 x 16 one 16.
  std::string only;
  // The handler lets through only the control named by only, so each build below measures one
  // glyph alone.
  Bar->OnOptionsMenuItemCanShow = [&](TFmxObject*, TControl* C, bool& ACanShow) { ACanShow = C->Name() == only; };
  only = "big";
  Bar->InitializeOptionsMenu();
  EXPECT_EQ(Bar->TotalOptionsMenuWidth(), check + 20);
  only = "small";
  Bar->InitializeOptionsMenu();
  EXPECT_EQ(Bar->TotalOptionsMenuWidth(), check + 16);
  Bar->OnOptionsMenuItemCanShow = nullptr;

  // Without automatic glyph width each item takes a fixed glyph width of 50.
  Bar->OptionsMenu().SetAutoItemBitmapWidth(false);
  Bar->InitializeOptionsMenu();
  EXPECT_EQ(static_cast<TQUVFMXToolBarOptionMenuItem*>(menu.Items(0))->GlyphWidth(), 50);

  Bar->OptionsMenu().SetShowItemText(false);
  Bar->OptionsMenu().SetShowItemBitmap(false);
  Bar->InitializeOptionsMenu();
  EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_TRUE(menu.Items(0)->Bitmap().IsEmpty());
  // With neither texts nor bitmaps the total width is only the check mark's.
  EXPECT_EQ(Bar->TotalOptionsMenuWidth(), check);

  // Refusing the Open button leaves three of the four entries.
  Bar->OnOptionsMenuItemCanShow = [&](TFmxObject*, TControl* AControl, bool& ACanShow) { ACanShow = AControl != open; };
  Bar->InitializeOptionsMenu();
  EXPECT_EQ(menu.ItemsCount(), 3);
}

TEST_F(ToolBarTest, AMenuItemHidesAndShowsItsControl) {
  TControl* a = Bar->AddControl(Box(Form, 20, 20, "a"));
  std::vector<std::string> events;
  int clicks = 0;
  Bar->OnOptionsMenuItemClick = [&](TFmxObject* S, TControl* C, TMenuItem*, bool& AExecute) {
    events.push_back(S == Bar && C == a ? "click a" : "click ?");
    // The first click sets AExecute false, which declines the hide; the second sets it true and
    // the control leaves the bar.
    AExecute = ++clicks > 1;
  };
  Bar->OnOptionsMenuItemCustomize = [&](TFmxObject*, TControl* C, TMenuItem*) { events.push_back("item " + C->Name()); };
  Bar->OnOptionsMenuCustomize = [&](TFmxObject*, TPopupMenu* M) { events.push_back(M == Bar->GetOptionsMenu() ? "menu" : "?"); };
  Bar->ShowOptionsMenu(10, 10);
  ASSERT_TRUE(Bar->GetOptionsMenu()->IsOpen());
  Bar->GetOptionsMenu()->Items(0)->Click();
  EXPECT_EQ(a->Parent(), Bar);  // the handler declined the default action
  Bar->GetOptionsMenu()->Items(0)->Click();
  EXPECT_EQ(a->Parent(), nullptr);
  // Building the menu raises the per-item event before the whole-menu event; each click then
  // raises the click event.
  EXPECT_EQ(events, (std::vector<std::string>{"item a", "menu", "click a", "click a"}));
  Bar->GetOptionsMenu()->CloseMenu();

  // No item, no menu.
  Bar->OnOptionsMenuItemCanShow = [](TFmxObject*, TControl*, bool& ACanShow) { ACanShow = false; };
  Bar->ShowOptionsMenu(10, 10);
  EXPECT_FALSE(Bar->GetOptionsMenu()->IsOpen());
}

TEST_F(ToolBarTest, TheOptionsButtonOpensTheMenuAtItsBottomLeftOrCallsItsEvent) {
  Bar->AddControl(Box(Form, 20, 20, "a"));
  Bar->SetPosition({30, 40});
  TQUVFMXToolBarButton& options = *Bar->GetOptionsMenuButtonControl();
  options.Click();
  ASSERT_TRUE(Bar->GetOptionsMenu()->IsOpen());
  // The menu is expected at the options button's bottom-left corner, converted to screen
  // coordinates through the bar.
  const TPointF corner = Bar->LocalToScreen({options.Position().X, options.Position().Y + options.Height()});
  const TRectF at = Bar->GetOptionsMenu()->PopupControl()->PopupScreenRect();
  EXPECT_EQ(at.TopLeft(), corner);
  Bar->GetOptionsMenu()->CloseMenu();

  // A custom menu pops up instead, and no item event fires.
  auto* custom = new TPopupMenu(&Form);
  auto* entry = new TMenuItem(custom);
  entry->SetText("custom");
  custom->AddObject(entry);
  int itemEvents = 0;
  Bar->OnOptionsMenuItemCanShow = [&](TFmxObject*, TControl*, bool&) { ++itemEvents; };
  Bar->OnOptionsMenuCustomize = [&](TFmxObject*, TPopupMenu*) { ++itemEvents; };
  // While a custom menu is set, the bar's own menu is neither built nor opened, so no item or
  // customize event fires.
  Bar->SetCustomOptionsMenu(custom);
  options.Click();
  EXPECT_TRUE(custom->IsOpen());
  EXPECT_FALSE(Bar->GetOptionsMenu()->IsOpen());
  EXPECT_EQ(itemEvents, 0);
  custom->CloseMenu();
  delete custom;
  // Freeing the custom menu clears the bar's reference to it.
  EXPECT_EQ(Bar->CustomOptionsMenu(), nullptr);

  int clicks = 0;
  // Adding a bool counts only clicks sent by the bar; with this handler set the button does not
  // open the menu.
  Bar->OnOptionsMenuButtonClick = [&](TFmxObject* S) { clicks += S == Bar; };
  options.Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Bar->GetOptionsMenu()->IsOpen());
}

// ---- Grip

TEST_F(ToolBarTest, TheGripDrawsItsDotsAndMovesTheBar) {
  // A white fill makes the grey dots and the gaps between them plain white and dark grey.
  Bar->Appearance().SetFill(TBrush(TBrushKind::Solid, TAlphaColors::White));
  auto shot = PaintOnWhite(*Bar);
  // Dots 2 x 2 at x 4..5, from y 4 every 4 pixels: 26 / 4 = 6 dots down to y 25.
  EXPECT_EQ(Hex(shot.Pixel(4, 4)), "FF565656");
  EXPECT_EQ(Hex(shot.Pixel(5, 5)), "FF565656");
  // x 6 and y 6 fall in the gaps right and below the first dot.
  EXPECT_EQ(Hex(shot.Pixel(6, 5)), "FFFFFFFF");
  EXPECT_EQ(Hex(shot.Pixel(4, 6)), "FFFFFFFF");
  EXPECT_EQ(Hex(shot.Pixel(4, 24)), "FF565656");
  EXPECT_EQ(Hex(shot.Pixel(4, 28)), "FFFFFFFF");
  EXPECT_EQ(Bar->DragGripHitRect().Width(), 8);

  // The large state uses bigger dots, wider spacing and a wider hit area.
  Bar->SetState(esLarge);
  shot = PaintOnWhite(*Bar);
  // Dots 3 x 3 at x 5..7, from y 4 every 6 pixels: 26 / 6 = 4 dots.
  EXPECT_EQ(Bar->DragGripHitRect().Width(), 14);
  EXPECT_EQ(Hex(shot.Pixel(5, 4)), "FF565656");
  EXPECT_EQ(Hex(shot.Pixel(7, 6)), "FF565656");
  EXPECT_EQ(Hex(shot.Pixel(8, 6)), "FFFFFFFF");
  EXPECT_EQ(Hex(shot.Pixel(5, 7)), "FFFFFFFF");
  EXPECT_EQ(Hex(shot.Pixel(5, 10)), "FF565656");
  Bar->SetState(esNormal);

  Bar->SetPosition({100, 50});
  // With the bar at (100, 50) and an 8-wide grip hit rect, form x 103 lies on the grip and x 120
  // does not, which sets the cursor.
  Form.MouseMove({}, 120, 60);
  EXPECT_EQ(Bar->Cursor(), crDefault);
  Form.MouseMove({}, 103, 60);
  EXPECT_EQ(Bar->Cursor(), crSizeAll);
  Form.MouseMove({}, 120, 60);
  EXPECT_EQ(Bar->Cursor(), crDefault);
  Form.MouseMove({}, 103, 60);
  Form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 103, 60);
  Form.MouseMove({ssLeft}, 133, 80);
  Form.MouseMove({ssLeft}, 143, 100);
  Form.MouseUp(TMouseButton::mbLeft, {}, 143, 100);
  // The drag from (103, 60) to (143, 100) moves the bar by (40, 40), from (100, 50) to (140, 90).
  EXPECT_EQ(Bar->Position(), TPointF(140, 90));
  Form.MouseMove({}, 300, 190);
  // After the release further moves no longer drag the bar.
  EXPECT_EQ(Bar->Position(), TPointF(140, 90));
}

// ---- State

TEST_F(ToolBarTest, TheStateScalesTheElementsAndComesBackExactly) {
  // Sizes of -1 give the button its default 100 x 24 size, as the normal-state checks below show.
  auto* button = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(-1, -1, "", "", "b"));
  auto* separator = static_cast<TQUVFMXToolBarSeparator*>(Bar->AddSeparator());
  auto* hidden = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(-1, -1, "", "", "h"));
  // The button is hidden through the bar before the state changes, so it is outside the bar when
  // scaled.
  Bar->UpdateToolBarControl(hidden);
  TQUVFMXToolBarButton& options = *Bar->GetOptionsMenuButtonControl();
  Bar->SetState(esLarge);
  // Large scales by 1.25 and cuts to an integer: 100 to 125, 24 to 30, font 12 to 15, separator
  // height 30 to 37.5 cut to 37, options width 17 to 21.25 cut to 21.
  EXPECT_EQ(button->Size(), TSizeF(125, 30));
  EXPECT_EQ(button->Font().Size(), 15);
  // The drop-down width keeps its fraction: 135 * 1.25 = 168.75.
  EXPECT_EQ(button->DropDownWidth(), 168.75f);
  EXPECT_EQ(separator->Size(), TSizeF(3, 37));
  EXPECT_EQ(options.Width(), 21);
  // A control hidden through the bar follows the state too.
  EXPECT_EQ(hidden->State(), esLarge);
  EXPECT_EQ(hidden->Size(), TSizeF(125, 30));
  // Back in normal every size returns exactly: 37 * 0.8 would give 29.6 and 21 * 0.8 16.8, yet 30
  // and 17 come back.
  Bar->SetState(esNormal);
  EXPECT_EQ(button->Size(), TSizeF(100, 24));
  EXPECT_EQ(button->Font().Size(), 12);
  EXPECT_EQ(button->DropDownWidth(), 135);
  EXPECT_EQ(separator->Size(), TSizeF(3, 30));
  EXPECT_EQ(options.Width(), 17);
  EXPECT_EQ(hidden->Size(), TSizeF(100, 24));

  // Resized meanwhile: scaled back by 0.8, cut to an integer.
  Bar->SetState(esLarge);
  button->SetWidth(51);
  Bar->SetState(esNormal);
  // A width set in the large state is scaled back instead: 51 * 0.8 = 40.8, cut to 40, while the
  // untouched height returns to 24.
  EXPECT_EQ(button->Width(), 40);
  EXPECT_EQ(button->Height(), 24);

  // Huge sizes scale without integer overflow.
  button->SetSize(3e20f, 24);
  Bar->SetState(esLarge);
  // 3e20 * 1.25 = 3.75e20, far beyond any integer range, so the scaling is done without integer
  // conversion.
  EXPECT_EQ(button->Width(), 3.75e20f);
}

// ---- Style

struct TBarStyle {
  // The tree gives gridstyle a background and a selection, and headeritemstyle a background and a
  // text, each with its own colours so the checks below can tell which element each value came
  // from.
  TStyleTree Tree;
  TBarStyle() {
    auto* grid = AddStyleChild<TRectangle>(*Tree.Resource("gridstyle"), "background");
    grid->Fill().SetColor(0xFF102030);
    grid->Stroke().SetColor(0xFF405060);
    AddStyleChild<TRectangle>(*Tree.Resource("gridstyle"), "selection")->Fill().SetColor(0xFF3399FF);
    auto* header = AddStyleChild<TRectangle>(*Tree.Resource("headeritemstyle"), "background");
    header->Fill().SetColor(0xFF203040);
    header->Stroke().SetColor(0xFF506070);
    AddStyleChild<TText>(*Tree.Resource("headeritemstyle"), "text")->TextSettings().SetFontColor(0xFFEEEEEE);
  }
};

TEST_F(ToolBarTest, StyleAdaptationReachesBarAndButtonsAndReturnsToTheDefaults) {
  TBarStyle style;
  auto* book = new TStyleBook(&Form);
  // The tree's root is moved into the style book, which the form then uses.
  book->SetStyle(std::move(style.Tree.Root));
  Form.SetStyleBook(book);
  auto* button = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(40, 24, "", "", "b"));
  Bar->SetAdaptToStyle(true);
  EXPECT_TRUE(button->AdaptToStyle());
  // The bar takes its fill and stroke from the gridstyle background.
  EXPECT_EQ(Bar->Appearance().Fill().Color(), 0xFF102030u);
  EXPECT_EQ(Bar->Appearance().Fill().Kind(), TBrushKind::Solid);
  EXPECT_EQ(Bar->Appearance().Stroke().Color(), 0xFF405060u);
  TQUVFMXToolBarButtonAppearance& a = button->Appearance();
  // The button's fills come from the header item background, the hover fill from the grid
  // selection and the font colour from the header text.
  EXPECT_EQ(a.NormalFill().Color(), 0xFF203040u);
  EXPECT_EQ(a.DownFill().Color(), 0xFF203040u);
  EXPECT_EQ(a.DisabledFill().Color(), 0xFF203040u);
  EXPECT_EQ(a.HoverStroke().Color(), 0xFF506070u);
  EXPECT_EQ(a.HoverFill().Color(), 0xFF3399FFu);
  // The inner stroke is white with alpha 0x33.
  EXPECT_EQ(Hex(a.InnerStroke().Color()), "33FFFFFF");
  EXPECT_EQ(button->FontColor(), 0xFFEEEEEEu);

  // A message for another scene or another book leaves the bar as it is.
  a.NormalFill().SetColor(TAlphaColors::Red);
  TForm other(nullptr);
  auto* otherBook = new TStyleBook(&other);
  // A message naming another form, then one naming another book, is ignored, so the red set by
  // hand survives both.
  TMessageManager::DefaultManager().SendMessage(nullptr, TStyleChangedMessage(&other, nullptr));
  TMessageManager::DefaultManager().SendMessage(nullptr, TStyleChangedMessage(nullptr, otherBook));
  EXPECT_EQ(a.NormalFill().Color(), TAlphaColors::Red);
  // A message for the bar's own form reapplies the style and overwrites the red.
  TMessageManager::DefaultManager().SendMessage(nullptr, TStyleChangedMessage(&Form, nullptr));
  EXPECT_EQ(a.NormalFill().Color(), 0xFF203040u);

  // Turning adaptation off restores the defaults: gradient fills, grey strokes, a white inner
  // stroke and black text.
  Bar->SetAdaptToStyle(false);
  EXPECT_FALSE(button->AdaptToStyle());
  EXPECT_EQ(Bar->Appearance().Fill().Kind(), TBrushKind::Gradient);
  EXPECT_EQ(Bar->Appearance().Fill().Gradient().Points,
            (std::vector<TGradientPoint>{{TAlphaColors::White, 0}, {0xFFE6E6E6, 1}}));
  EXPECT_EQ(Bar->Appearance().Stroke().Color(), TAlphaColors::Gray);
  EXPECT_EQ(a.NormalFill().Kind(), TBrushKind::Gradient);
  EXPECT_EQ(a.NormalFill().Gradient(), TQUVFMXToolBarButtonAppearance::NormalGradient());
  EXPECT_EQ(a.DisabledFill().Kind(), TBrushKind::Solid);
  EXPECT_EQ(a.HoverStroke().Color(), TAlphaColors::Gray);
  EXPECT_EQ(a.InnerStroke().Color(), TAlphaColors::White);
  EXPECT_EQ(button->FontColor(), TAlphaColors::Black);
  Form.SetStyleBook(nullptr);
}

// ---- Assign

TEST_F(ToolBarTest, AssignClonesEveryCopyableControl) {
  auto* a = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(40, 24, "", "", "<b>A</b>"));
  a->SetName("QUVFMXToolBarButton1");
  a->SetHint("first");
  Bar->AddSeparator();
  auto* b = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(30, 24, "", "", ""));
  b->SetName("Plain");
  // Naming a button whose text is empty sets its text to the name, so the text is cleared by hand
  // afterwards.
  EXPECT_EQ(b->Text(), "Plain");
  b->SetText("");
  b->SetDropDownKind(ddkDropDownButton);
  auto* notCopied = static_cast<TQUVFMXToolBarButton*>(Bar->AddButton(30, 24, "", "", "n"));
  // This button is excluded from Assign.
  notCopied->SetCanCopy(false);
  Bar->SetAutoAlign(false);
  Bar->Appearance().SetDragGripColor(TAlphaColors::Red);

  auto* copyBar = new TQUVFMXToolBar(&Form);
  TQUVFMXToolBar& copy = *copyBar;
  Form.AddObject(copyBar);
  // Assign copies the bar's own settings as well as its copyable controls.
  copy.Assign(Bar);
  EXPECT_FALSE(copy.AutoAlign());
  EXPECT_EQ(copy.Appearance().DragGripColor(), TAlphaColors::Red);
  // Its own options button and the three copyable controls, owned by the copy.
  ASSERT_EQ(copy.ChildrenCount(), 4);
  auto* ca = dynamic_cast<TQUVFMXToolBarButton*>(copy.Children(0));
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(ca->Owner(), &copy);
  EXPECT_EQ(ca->Text(), "<b>A</b>");
  EXPECT_EQ(ca->Hint(), "first");
  EXPECT_EQ(ca->Width(), 40);
  EXPECT_TRUE(copy.Children(1)->Is<TQUVFMXToolBarSeparator>());
  auto* cb = dynamic_cast<TQUVFMXToolBarButton*>(copy.Children(2));
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->Text(), "");
  // A button copied with empty text is copied with its text hidden.
  EXPECT_FALSE(cb->TextVisible());
  EXPECT_EQ(cb->DropDownKind(), ddkDropDownButton);
  EXPECT_EQ(copy.Children(3), copy.GetOptionsMenuButtonControl());

  TRectangle stranger(nullptr);
  // Assigning from anything but a toolbar throws EConvertError.
  EXPECT_THROW(copy.Assign(&stranger), rtl::EConvertError);
}

// ---- Glyphs

TEST(ToolBarGlyphTest, TheGlyphsAreCarriedUnderTheirNamesAndSizes) {
  // The four menu and expand glyphs must load at exactly these sizes.
  struct TCase { const char* Name; int W, H; } loaded[] = {
      {"QUVFMXTOOLBAROPTIONSMENU", 7, 9},
      {"QUVFMXTOOLBAROPTIONSMENULARGE", 11, 11},
      {"QUVFMXTOOLBAREXPAND", 7, 7},
      {"QUVFMXTOOLBAREXPANDLARGE", 11, 9}};
  for (const TCase& c : loaded) {
    TBitmap b;
    TQUVFMXBitmapHelper::LoadFromResource(b, c.Name);
    EXPECT_EQ(b.Width(), c.W) << c.Name;
    EXPECT_EQ(b.Height(), c.H) << c.Name;
  }
  const char* names[] = {"CUT", "COPY", "PASTE", "OPEN", "SAVE", "REDO", "UNDO", "BOLD", "ITALIC", "UNDERLINE",
                         "STRIKEOUT", "ALIGNCENTER", "ALIGNLEFT", "ALIGNRIGHT", "INDENTINCREASE", "INDENTDECREASE",
                         "IMAGE", "INTERNETLINK", "NUMBERING", "STAR", "ARROW", "CIRCLE", "SQUARE", "TICKMARK",
                         "SPELLCHECK", "SPELLCANCEL", "SPELLSETTINGS", "SPELLLANGUAGE"};
  for (const char* name : names) {
    const std::string small = std::string("QUVFMXTOOLBAR") + name;
    // The large spell-language glyph is stored as "SPELLANGUAGE" with a single L, so its name is
    // built as a special case.
    const std::string large = std::string("QUVFMXTOOLBAR") + (small == "QUVFMXTOOLBARSPELLLANGUAGE" ? "SPELLANGUAGE" : name) + "LARGE";
    TBitmap s, l;
    TQUVFMXBitmapHelper::LoadFromResource(s, small);
    TQUVFMXBitmapHelper::LoadFromResource(l, large);
    EXPECT_FALSE(s.IsEmpty()) << small;
    EXPECT_FALSE(l.IsEmpty()) << large;
    // Each large glyph must be wider than its small one.
    EXPECT_GT(l.Width(), s.Width()) << name;
  }
  // No resource exists under the large name spelled with a double L.
  EXPECT_EQ(rtl::FindRCData("QUVFMXTOOLBARSPELLLANGUAGELARGE"), nullptr);
}

}  // namespace
}  // namespace kit::test
