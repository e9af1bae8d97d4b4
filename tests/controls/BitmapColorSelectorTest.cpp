/*
 * Tests the bitmap selector and the colour selector, both usable as TQUVFMXCustomSelector, by
 * laying out items, clicking their cells, painting them into bitmaps and recording the events they
 * raise. CenterOf finds an item's cell in the display list, and ClickAt at that point drives
 * selection as a user would. The bitmap tests cover where an item's picture comes from, its own
 * bitmap or a named container entry, look-up by object identity, and how picture alignment narrows
 * the text box. The colour tests check each mode's table and grid size, colours inside and outside
 * the table, and the More Colors panel with its hidden slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/FMX.QUVBitmapSelector.h"
#include "controls/FMX.QUVColorSelector.h"
#include "platform/fmx/Canvas.h"
#include "tests/controls/KitPaintSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::PixelHex;

// Searches by ItemIndex rather than list position, because hidden items are left out of the
// display list, which can therefore be shorter than Items; an item not found records a non-fatal
// failure and returns the default point.
TPointF CenterOf(TQUVFMXCustomSelector& S, int AItemIndex) {
  for (const auto& d : S.DisplayList())
    if (d.ItemIndex == AItemIndex) return d.Rect.CenterPoint();
  ADD_FAILURE() << "item " << AItemIndex << " is not laid out";
  return {};
}

// ---- Bitmap selector

TEST(BitmapSelectorTest, OwnBitmapBeforeTheContainersAndLookUpByIdentity) {
  rtl::TComponent owner(nullptr);
  // The test deletes only the container itself, later on, to check that the selector drops its
  // link.
  auto* container = new TQUVFMXBitmapContainer(&owner);
  auto* entry = container->Items().Add();
  entry->SetName("Star");
  entry->SetBitmap(Solid(4, 4, TAlphaColors::Blue));
  auto* s = new TQUVFMXBitmapSelector(&owner);
  EXPECT_EQ(s->Size(), TSizeF(135, 135));
  s->SetBitmapContainer(container);
  auto* a = s->Items().Add();
  // Item 0 names the container entry in another case; item 1 names it too but has a bitmap of its
  // own.
  a->SetBitmapName("STAR");
  auto* b = s->Items().Add();
  b->SetBitmapName("star");
  b->SetBitmap(Solid(2, 2, TAlphaColors::Red));
  // Item 2 has neither a bitmap nor a name, so it finds nothing, and the out-of-range index 7
  // likewise gives nullptr.
  s->Items().Add();
  // A name match resolves case-insensitively to the entry's bitmap object itself, while item 1's
  // own bitmap takes precedence over its name.
  EXPECT_EQ(s->FindBitmapByItem(0).get(), entry->SharedBitmap().get());
  EXPECT_EQ(s->FindBitmapByItem(1).get(), &b->Bitmap());
  EXPECT_EQ(s->FindBitmapByItem(2), nullptr);
  EXPECT_EQ(s->FindBitmapByItem(7), nullptr);
  // FindItemByBitmap compares addresses, so it returns the item whose bitmap object this is.
  EXPECT_EQ(s->FindItemByBitmap(&b->Bitmap()), 1);
  EXPECT_EQ(s->FindItemByBitmap(entry->SharedBitmap().get()), 0);
  TBitmap copy = b->Bitmap();
  EXPECT_EQ(s->FindItemByBitmap(&copy), -1);  // same picture, another object

  std::vector<std::string> log;
  s->OnBitmapSelected = [&](TFmxObject*, const TBitmap* B) {
    log.push_back("selected " + std::to_string(s->FindItemByBitmap(B)));
  };
  s->OnBitmapDeselected = [&](TFmxObject*, const TBitmap* B) {
    log.push_back("deselected " + std::to_string(s->FindItemByBitmap(B)));
  };
  s->OnItemSelected = [&](TFmxObject*, int I) { log.push_back("item " + std::to_string(I)); };
  const TPointF p0 = CenterOf(*s, 0), p1 = CenterOf(*s, 1);
  ClickAt(*s, p0.X, p0.Y);
  ClickAt(*s, p1.X, p1.Y);
  // The second click deselects the old bitmap before the new item is announced, and on each click
  // the item event comes before the bitmap event.
  EXPECT_EQ(log, (std::vector<std::string>{"item 0", "selected 0", "deselected 0", "item 1", "selected 1"}));
  EXPECT_EQ(s->SelectedBitmap().get(), &b->Bitmap());
  // Deleting the container clears the selector's link, so item 0, which had only a name, now
  // resolves to nothing.
  delete container;
  EXPECT_EQ(s->BitmapContainer(), nullptr);
  EXPECT_EQ(s->FindBitmapByItem(0), nullptr);
}

TEST(BitmapSelectorTest, PicturesFitTheirBoxAndTheTextMakesRoom) {
  auto s = std::make_unique<TQUVFMXBitmapSelector>(nullptr);
  // One row and one column make item 0 take the whole control.
  s->SetRows(1);
  s->SetColumns(1);
  auto* item = s->Items().Add();
  item->SetBitmap(Solid(64, 32, TAlphaColors::Red));
  // The 64 x 32 picture keeps its 2:1 ratio when scaled into the 20-wide box, which gives 20 x 10.
  item->SetBitmapSize(20);
  item->SetText("T");
  const TRectF cell = s->DisplayList()[0].Rect;  // (4.5, 4.5, 130.5, 130.5)
  ASSERT_EQ(cell, TRectF(4.5f, 4.5f, 130.5f, 130.5f));
  TRectF textRect;
  // The handler records the text box it is given and clears the flag D; the text box is what
  // alignment changes below.
  s->OnItemBeforeDrawText = [&](TFmxObject*, TCanvas&, TRectF R, int, std::string&, bool& D) {
    textRect = R;
    D = false;
  };
  // A white fill makes every pixel outside the picture read white.
  s->Appearance().Fill().SetColor(TAlphaColors::White);
  // 20 x 10, centred in the 20-wide box over the inset height (6.5 .. 128.5).
  TBitmap b = PaintOnWhite(*s);
  // The inset is 128.5 - 6.5 = 122 across, and (122 - 20) / 2 = 51 centres the box.
  const float boxLeft = 6.5f + (122 - 20) / 2.0f;  // 57.5
  // nearbyint rounds halves to even under the default rounding mode: 62.5 gives 62, and 57.5 below
  // gives 58.
  const float top = std::nearbyint(6.5f + (122 - 10) / 2.0f);  // 62.5 -> 62
  const int left = int(std::nearbyint(boxLeft));  // 58
  // The picture's corners at (58, 62) and (77, 71) are red, and one pixel past it on the right,
  // below or on the left is white, so nothing spills outside the 20 x 10 area.
  EXPECT_EQ(PixelHex(b, left, int(top)), "FFFF0000");
  EXPECT_EQ(PixelHex(b, left + 19, int(top) + 9), "FFFF0000");
  EXPECT_EQ(PixelHex(b, left + 20, int(top) + 5), "FFFFFFFF");
  EXPECT_EQ(PixelHex(b, left + 5, int(top) + 10), "FFFFFFFF");
  EXPECT_EQ(PixelHex(b, left - 1, int(top) + 5), "FFFFFFFF");
  EXPECT_EQ(textRect, TRectF(6.5f, 6.5f, 128.5f, 128.5f));  // centred: unchanged

  item->SetBitmapAlign(baLeft);
  b = PaintOnWhite(*s);
  EXPECT_EQ(PixelHex(b, 7, int(top) + 5), "FFFF0000");
  // Aligned left, the picture starts near the inset's left edge and the text box loses 24 from its
  // left, the 20-wide box plus 4.
  EXPECT_EQ(textRect, TRectF(6.5f + 24, 6.5f, 128.5f, 128.5f));
  item->SetBitmapAlign(baRight);
  PaintOnWhite(*s);
  EXPECT_EQ(textRect, TRectF(6.5f, 6.5f, 128.5f - 24, 128.5f));
  // BitmapSize 0: the box is the inset height wide.
  item->SetBitmapSize(0);
  PaintOnWhite(*s);
  // The inset height 122 plus 4 is 126 taken from the right, so the text box's right edge, 2.5,
  // ends left of its left edge, 6.5.
  EXPECT_EQ(textRect, TRectF(6.5f, 6.5f, 128.5f - 126, 128.5f));

  item->SetEnabled(false);
  item->SetBitmapAlign(baCenter);
  item->SetBitmap(Solid(10, 10, TAlphaColors::Black));
  // The disabled fill is white as well, so only the faded black picture colours the checked pixel.
  s->Appearance().FillDisabled().SetColor(TAlphaColors::White);
  b = PaintOnWhite(*s);
  EXPECT_EQ(PixelHex(b, 67, 67), "FFC0C0C0");  // black at 0.25 over white
}

// ---- Colour selector

const TAlphaColor kExtended[40] = {
    0xFF000000, 0xFF003399, 0xFF003333, 0xFF003300, 0xFF663300, 0xFF000080, 0xFF353333, 0xFF333333,
    0xFF800000, 0xFFFF6600, 0xFF808000, 0xFF008000, 0xFF008080, 0xFF0000FF, 0xFF666699, 0xFF808080,
    0xFFFF0000, 0xFFFF9900, 0xFF99CC00, 0xFF339966, 0xFF33CCCC, 0xFF3366FF, 0xFF800080, 0xFF999999,
    0xFFFF00FF, 0xFFFFCC00, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF00CCFF, 0xFF993366, 0xFFC0C0C0,
    0xFFFF99CC, 0xFFFFCC99, 0xFFFFFF99, 0xFFCCFFCC, 0xFFCCFFFF, 0xFF99CCFF, 0xFFCC99FF, 0xFFFFFFFF};

TEST(ColorSelectorTest, TheModesTables) {
  TQUVFMXColorSelector s(nullptr);
  // The version text is fixed for this class.
  EXPECT_EQ(s.Version(), "1.1.0.1");
  EXPECT_EQ(s.Items().Count(), 0);  // until Initialize or a mode is set
  s.Initialize();
  const TAlphaColor basic[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                 0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
  ASSERT_EQ(s.Items().Count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.Items().Items(i)->Color(), basic[i]) << i;
  // Columns x 10 + Rows checks both counts at once: 44 is 4 columns by 4 rows for the 16 basic
  // colours, and 85 below is 8 by 5 for 40.
  EXPECT_EQ(s.Columns() * 10 + s.Rows(), 44);
  s.SetMode(csmExtended);
  ASSERT_EQ(s.Items().Count(), 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(s.Items().Items(i)->Color(), kExtended[i]) << i;
  EXPECT_EQ(s.Columns() * 10 + s.Rows(), 85);
  s.SetMode(csmExtendedMore);
  ASSERT_EQ(s.Items().Count(), 43);
  // 43 items: Automatic, the 40 extended colours, More Colors... and a hidden slot; 7 rows give
  // one row each to Automatic and More Colors, which span all 8 columns, and 5 rows to the
  // colours.
  EXPECT_EQ(s.Columns() * 10 + s.Rows(), 87);
  auto* automatic = s.Items().Items(0);
  EXPECT_EQ(automatic->Text(), "Automatic");
  EXPECT_EQ(automatic->Color(), 0xFF000000u);
  EXPECT_EQ(automatic->ColumnSpan(), 8);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(s.Items().Items(i + 1)->Color(), kExtended[i]) << i;
  auto* more = s.Items().Items(41);
  EXPECT_EQ(more->Text(), "More Colors...");
  EXPECT_FALSE(more->CanSelect());
  EXPECT_EQ(more->ColumnSpan(), 8);
  EXPECT_FALSE(s.Items().Items(42)->Visible());
  EXPECT_EQ(s.DisplayList().size(), 42u);
  // With item 42 hidden, only 42 items are laid out, and More Colors sits on row 6, the seventh.
  EXPECT_EQ(s.DisplayList()[41].Row, 6);
}

TEST(ColorSelectorTest, SelectedColorInAndOutOfTheTable) {
  TQUVFMXColorSelector s(nullptr);
  s.Initialize();
  s.SetSelectedColor(0xFFFFFF00);
  // Yellow is index 11 of the basic table, so setting it selects that item.
  EXPECT_EQ(s.SelectedItemIndex(), 11);
  EXPECT_EQ(s.SelectedColor(), 0xFFFFFF00u);
  s.SetSelectedColor(0xFF123456);
  EXPECT_EQ(s.SelectedItemIndex(), -1);
  // A colour absent from the table selects nothing, and SelectedColor then reports 0, not the
  // colour requested.
  EXPECT_EQ(s.SelectedColor(), 0u);
  EXPECT_EQ(s.Items().Items(15)->Color(), 0xFFFFFFFFu);  // no slot to write in this mode
  s.SetMode(csmExtendedMore);
  s.SetSelectedColor(0xFF123456);
  EXPECT_EQ(s.SelectedItemIndex(), 42);  // the hidden slot
  EXPECT_EQ(s.Items().Items(42)->Color(), 0xFF123456u);
  s.SetSelectedColor(0xFF000000);
  EXPECT_EQ(s.SelectedItemIndex(), 0);  // "Automatic" comes first
  // An index outside the table gives colour 0.
  EXPECT_EQ(s.FindColorByItem(99), 0u);
  EXPECT_EQ(s.FindItemByColor(0), -1);  // only "More Colors..." has 0, and it cannot be selected
}

TEST(ColorSelectorTest, MoreColorsOpensThePanelWhichFillsTheSlot) {
  TQUVFMXColorSelector s(nullptr);
  // Setting a mode fills the table without a call to Initialize.
  s.SetMode(csmExtendedMore);
  std::vector<TAlphaColor> selected;
  s.OnColorSelected = [&](TFmxObject*, TAlphaColor C) { selected.push_back(C); };
  EXPECT_FALSE(s.Panel()->Visible());
  EXPECT_FALSE(s.Panel()->Stored());
  EXPECT_EQ(s.BackButton()->Text(), "Back");
  // The panel opens with whatever colour the hidden slot holds.
  s.Items().Items(42)->SetColor(0xFF224466);
  const TPointF more = CenterOf(s, 41);
  // Clicking More Colors shows the panel, clears the selection and raises no OnColorSelected,
  // since that item cannot itself be selected.
  ClickAt(s, more.X, more.Y);
  EXPECT_TRUE(s.Panel()->Visible());
  EXPECT_EQ(s.ColorPanel()->Color(), 0xFF224466u);
  EXPECT_EQ(s.SelectedItemIndex(), -1);
  EXPECT_TRUE(selected.empty());

  s.ColorPanel()->SetColor(0xFFFF9900);  // in the table at 18
  // A panel change writes the slot, then selects the first table item of that colour, 18, rather
  // than the slot, and reports the colour once.
  EXPECT_EQ(s.Items().Items(42)->Color(), 0xFFFF9900u);
  EXPECT_EQ(s.SelectedItemIndex(), 18);
  EXPECT_EQ(selected, (std::vector<TAlphaColor>{0xFFFF9900}));
  s.ColorPanel()->SetColor(0xFF010203);
  // A colour not in the table leaves the slot, index 42, selected.
  EXPECT_EQ(s.SelectedItemIndex(), 42);
  EXPECT_EQ(s.SelectedColor(), 0xFF010203u);
  // Back hides the panel but keeps the selection.
  s.BackButton()->Click();
  EXPECT_FALSE(s.Panel()->Visible());
  EXPECT_EQ(s.SelectedItemIndex(), 42);

  // A swatch click sets the panel and the slot.
  s.OnColorSelected = [&](TFmxObject*, TAlphaColor C) { selected.push_back(C); };
  // Red is 17 here: Automatic shifts the 16th entry of the extended list by one.
  const TPointF red = CenterOf(s, 17);
  ClickAt(s, red.X, red.Y);
  EXPECT_EQ(s.ColorPanel()->Color(), 0xFFFF0000u);
  EXPECT_EQ(s.Items().Items(42)->Color(), 0xFFFF0000u);
  EXPECT_EQ(selected.back(), 0xFFFF0000u);
}

TEST(ColorSelectorTest, APanelChangeWritesNoSlotOutsideExtendedMoreAndSurvivesARaisingHandler) {
  TQUVFMXColorSelector s(nullptr);
  s.SetMode(csmExtended);
  // In csmExtended a panel change only searches the table: green is found at 27, and no item's
  // colour is overwritten.
  s.ColorPanel()->SetColor(0xFF00FF00);
  EXPECT_EQ(s.Items().Items(39)->Color(), 0xFFFFFFFFu);  // the last table colour stays
  EXPECT_EQ(s.SelectedItemIndex(), 27);
  TQUVFMXColorSelector empty(nullptr);
  empty.ColorPanel()->SetColor(0xFF00FF00);  // no items at all
  EXPECT_EQ(empty.SelectedItemIndex(), -1);

  // An exception from the handler passes out of SetColor; the later change below checks that the
  // selector still handles panel changes afterwards.
  s.OnColorSelected = [](TFmxObject*, TAlphaColor) { throw std::runtime_error("handler"); };
  EXPECT_THROW(s.ColorPanel()->SetColor(0xFFFF0000), std::runtime_error);
  s.OnColorSelected = nullptr;
  s.ColorPanel()->SetColor(0xFF0000FF);  // not ignored for good
  // Blue is index 13 of the extended table.
  EXPECT_EQ(s.SelectedItemIndex(), 13);
}

TEST(ColorSelectorTest, SwatchesAreInsetAndAutomaticShowsItsTextOnly) {
  TQUVFMXColorSelector s(nullptr);
  s.Initialize();
  s.Appearance().Fill().SetColor(TAlphaColors::White);
  s.Appearance().Stroke().SetColor(TAlphaColors::White);
  const TRectF r = s.DisplayList()[9].Rect;  // red
  TBitmap b = PaintOnWhite(s);
  // Six pixels into the cell is swatch, while four across and eight down is white, so the swatch
  // is inset from the cell edge.
  EXPECT_EQ(PixelHex(b, int(r.Left) + 6, int(r.Top) + 6), "FFFF0000");
  EXPECT_EQ(PixelHex(b, int(r.Left) + 4, int(r.Top) + 8), "FFFFFFFF");
  s.Items().Items(9)->SetEnabled(false);
  s.Appearance().FillDisabled().SetColor(TAlphaColors::White);
  s.Appearance().StrokeDisabled().SetColor(TAlphaColors::White);
  b = PaintOnWhite(s);
  EXPECT_EQ(PixelHex(b, int(r.Left) + 8, int(r.Top) + 8), "FFFFBFBF");  // red at 0.25

  s.SetMode(csmExtendedMore);
  const TRectF sw = s.DisplayList()[17].Rect;  // red in this table
  const TRectF automatic = s.DisplayList()[0].Rect;
  b = PaintOnWhite(s);
  // Here 4 pixels in is already red and 2 in is still white, so this mode insets its swatches
  // less.
  EXPECT_EQ(PixelHex(b, int(sw.Left) + 4, int(sw.Top) + 4), "FFFF0000");
  EXPECT_EQ(PixelHex(b, int(sw.Left) + 2, int(sw.Top) + 6), "FFFFFFFF");
  // "Automatic" is black but shows no swatch: its corners stay white.
  EXPECT_EQ(PixelHex(b, int(automatic.Left) + 4, int(automatic.Top) + 4), "FFFFFFFF");
  bool text = false;
  // Any non-white pixel on the middle row counts as text, which keeps the check independent of the
  // font.
  for (int x = int(automatic.Left); x < int(automatic.Right); ++x) text |= b.Pixel(x, int(automatic.CenterPoint().Y)) != TAlphaColors::White;
  EXPECT_TRUE(text);
}

}  // namespace
}  // namespace kit::test
