// The list box (rows in view only, selection keys, sorting, update brackets) and the combo box
// (items, selection, its drop-down list in a popup, the "Selected" value).
#include <gtest/gtest.h>

#include "platform/fmx/Application.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/ComboBox.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/ListBox.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

using test::PaintForm;

// Sends a key code with no character to the form.
void Press(TForm& F, uint16_t AKey, TShiftState AShift = {}) {
  char32_t none = 0;
  F.KeyDown(AKey, none, AShift);
}

TEST(ListBoxTest, AMillionItemsPaintOnlyTheRowsInView) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  auto* list = new TListBox(&form);
  list->SetBounds(0, 0, 200, 190);
  form.AddObject(list);
  // The update bracket around a million insertions; the count and each item's index must be
  // correct after EndUpdate.
  list->BeginUpdate();
  for (int i = 0; i < 1000000; ++i) list->AddItem("Row " + std::to_string(i))->SetData(i);
  list->EndUpdate();
  EXPECT_EQ(list->Count(), 1000000);
  EXPECT_EQ(list->ListItems(999999)->Index(), 999999);
  PaintForm(form);
  EXPECT_EQ(list->FirstPaintedIndex(), 0);
  EXPECT_EQ(list->LastPaintedIndex(), 10);  // 190 / 19
  list->SetFocus();
  int changes = 0;
  list->OnChange = [&](TFmxObject*) { ++changes; };
  Press(form, vk::End);
  EXPECT_EQ(list->ItemIndex(), 999999);
  EXPECT_EQ(list->Selected()->Data(), 999999);
  PaintForm(form);
  EXPECT_EQ(list->FirstPaintedIndex(), 999990);
  EXPECT_EQ(list->LastPaintedIndex(), 1000000);
  // Page up moves ten rows: 999999 - 10 = 999989. End, Prior, Up and Home each change the
  // selection, which gives four changes.
  Press(form, vk::Prior);
  EXPECT_EQ(list->ItemIndex(), 999989);
  Press(form, vk::Up);
  Press(form, vk::Home);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(list->ViewportPosition(), 0);
}

TEST(ListBoxTest, ClickWheelSortAndItemTexts) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* list = new TListBox(&form);
  list->SetBounds(0, 0, 200, 57);  // three rows
  form.AddObject(list);
  for (const char* t : {"pear", "apple", "fig", "date", "kiwi"}) list->Items().Add(t);
  TListBoxItem* clicked = nullptr;
  list->OnItemClick = [&](TFmxObject*, TListBoxItem* I) { clicked = I; };
  // Rows are 19 high, so y = 25 lies in the second row (19..38), index 1.
  form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 20, 25);  // the second row
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(clicked, list->ListItems(1));
  bool handled = false;
  form.MouseWheel({}, -120, handled);
  EXPECT_TRUE(handled);
  // Five rows take 95 pixels in a view of 57, so the wheel stops at 38.
  EXPECT_EQ(list->ViewportPosition(), 5 * 19 - 57);  // as far as the last row
  list->SetSorted(true);
  EXPECT_EQ(list->Items()[0], "apple");
  EXPECT_EQ(list->Selected()->Text(), "apple");  // the selected item moved with the sort
  EXPECT_EQ(list->Items().IndexOf("kiwi"), 3);
  list->Items().Add("banana");
  // While sorted, a newly added item is inserted in order, after apple.
  EXPECT_EQ(list->Items().IndexOf("banana"), 1);
  EXPECT_EQ(list->Items().IndexOf("none"), -1);
  list->ListItems(0)->Font().SetSize(20);
  // Setting the size through an item's Font gives that item its own font; the other items keep the
  // shared one.
  EXPECT_TRUE(list->ListItems(0)->HasOwnFont());
  EXPECT_FALSE(list->ListItems(1)->HasOwnFont());
}

TEST(ComboBoxTest, KeysChooseAndTheDropDownShowsInAPopup) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* combo = new TComboBox(&form);
  combo->SetPosition({10, 10});
  form.AddObject(combo);
  for (const char* t : {"Debug", "Info", "Warning"}) combo->Items().Add(t);
  combo->SetItemIndex(1);
  ISelectedValue* value = combo->SelectedValue();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetSelected()->Text(), "Info");
  form.Show();
  combo->SetFocus();
  int changes = 0;
  combo->OnChange = [&](TFmxObject*) { ++changes; };
  // Down while the list is closed selects at once, from 1 to 2.
  Press(form, vk::Down);
  EXPECT_EQ(combo->ItemIndex(), 2);
  // Alt+Down opens the list.
  Press(form, vk::Down, {ssAlt});
  ASSERT_TRUE(combo->IsDroppedDown());
  // The list below the combo box, as wide.
  TRectF r = combo->Popup()->PopupScreenRect();
  EXPECT_EQ(r.Left, combo->LocalToScreen({0, 0}).X);
  EXPECT_EQ(r.Top, combo->LocalToScreen({0, combo->Height()}).Y);
  EXPECT_EQ(r.Width(), combo->Width());
  Press(form, vk::Up);
  Press(form, vk::Up);
  EXPECT_EQ(combo->ItemIndex(), 2);  // not chosen yet
  Press(form, vk::Return);
  EXPECT_FALSE(combo->IsDroppedDown());
  // Return chooses the highlighted row, which is two rows up from 2, so 0. The two changes are the
  // first Down and this Return.
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(changes, 2);
  // Escape closes without choosing.
  Press(form, vk::F1 + 3);
  Press(form, vk::Down);
  Press(form, vk::Escape);
  EXPECT_FALSE(combo->IsDroppedDown());
  // After vk::F1 + 3, Down and Escape, ItemIndex is still 0, so the Down chose nothing.
  EXPECT_EQ(combo->ItemIndex(), 0);
  form.Hide();
}

}  // namespace
}  // namespace fmx
