/*
 * Checks the grid selector control's layout, hit testing, mouse and keyboard input, event order,
 * painting, style helpers and Assign. Each case builds a 135 x 135 control through Selector and
 * reads its DisplayList, whose entries carry the Row, Column, ColumnSpan, pixel Rect and ItemIndex
 * of each placed item. Input is driven through MouseDown, MouseUp, MouseMove and the Key helper,
 * and TEventLog records the selection and click events in the order they fire. Drawing cases paint
 * onto white and compare pixel colours, so the expected values depend on the 4-pixel margins and
 * spacing used throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVCustomSelector.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "tests/controls/KitPaintSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::PixelHex;
using Lines = std::vector<std::string>;

// Re-exposes the base constructors and three protected style helpers as public, so the style case
// can call ApplyDefaultStyle, ApplySelectionFill and ApplyTextColor directly.
class TProbeSelector : public TQUVFMXDefaultSelector {
 public:
  using TQUVFMXDefaultSelector::TQUVFMXDefaultSelector;
  using TQUVFMXDefaultSelector::ApplyDefaultStyle;
  using TQUVFMXDefaultSelector::ApplySelectionFill;
  using TQUVFMXDefaultSelector::ApplyTextColor;
};

// A 135 x 135 selector with ACount items.
std::unique_ptr<TProbeSelector> Selector(int ACount, int ARows = 4, int AColumns = 4) {
  // With no owner the control belongs only to the returned unique_ptr and is destroyed when that
  // pointer goes.
  auto s = std::make_unique<TProbeSelector>(nullptr);
  s->SetSize(135, 135);
  s->SetRows(ARows);
  s->SetColumns(AColumns);
  // Items are added after rows and columns are set, so the last Add builds the layout for the
  // final grid size.
  for (int i = 0; i < ACount; ++i) s->Items().Add();
  return s;
}

// Copies the key and character into locals and sends them with an empty shift state. The cases
// below use the same pattern by hand for KeyUp.
void Key(TQUVFMXCustomSelector& S, uint16_t AKey, char32_t AChar = 0) {
  uint16_t k = AKey;
  char32_t c = AChar;
  S.KeyDown(k, c, {});
}

TEST(SelectorLayoutTest, CellsSpansAndSeparators) {
  auto s = Selector(16);
  const auto& d = s->DisplayList();
  ASSERT_EQ(d.size(), 16u);
  // (135 - 4 - 4 x 4) / 4 = 28.75 each way.
  EXPECT_EQ(d[0].Rect, TRectF(4.5f, 4.5f, 31.5f, 31.5f));
  // Cell pitch is 28.75 + 4 = 32.75, and each edge is truncated to a whole pixel and moved half a
  // pixel inward. For column 1: left trunc(36.75) + 0.5 = 36.5, right trunc(65.5) - 0.5 = 64.5.
  EXPECT_EQ(d[1].Rect, TRectF(std::trunc(4 + 32.75f) + 0.5f, 4.5f, std::trunc(4 + 32.75f + 28.75f) - 0.5f, 31.5f));
  EXPECT_EQ(d[15].Row, 3);
  EXPECT_EQ(d[15].Column, 3);

  // A span of 2 in the last column is cut to one; a span below 1 counts as 1.
  s->Items().Items(3)->SetColumnSpan(2);
  // Item 3 sits in column 3, the last column, so its span of 2 has no room and stays 1.
  s->Items().Items(4)->SetColumnSpan(0);
  EXPECT_EQ(d[3].Column, 3);
  EXPECT_EQ(d[3].ColumnSpan, 1);
  EXPECT_EQ(d[4].ColumnSpan, 1);
  // Item 0 becomes a 2 x 2 block covering columns 0-1 of rows 0 and 1. Item 1 moves to column 2
  // and item 2 to column 3, so item 3 lands in row 1 at the first column the block leaves free.
  s->Items().Items(0)->SetColumnSpan(2);
  s->Items().Items(0)->SetRowSpan(2);
  EXPECT_EQ(d[1].Column, 2);
  EXPECT_EQ(d[3].Row, 1);  // next free cell after the 2 x 2 block
  EXPECT_EQ(d[3].Column, 2);
  // A spanned cell includes the 4-pixel gap between its columns and rows. Its right and bottom
  // edges are trunc(4 + 57.5 + 4) = 65, minus 0.5, giving 64.5.
  EXPECT_EQ(d[0].Rect, TRectF(4.5f, 4.5f, std::trunc(4 + 28.75f * 2 + 4) - 0.5f, std::trunc(4 + 28.75f * 2 + 4) - 0.5f));

  // A separator row: the row after starts separator height + VS below the separator's top.
  auto sep = Selector(9, 3, 4);
  // With 9 items on 4 columns, items 0-3 fill row 0, the separator takes the whole of row 1 (span
  // 4), and items 5-8 fill row 2.
  sep->Items().Items(4)->SetSeparator(true);
  sep->Items().Items(4)->SetSeparatorHeight(7);
  const auto& e = sep->DisplayList();
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[4].Row, 1);
  EXPECT_EQ(e[4].ColumnSpan, 4);
  // The two ordinary rows share what remains after this expression: (135 - 4 - 11 - 8) / 2 = 56.
  // So sepTop = 64, the separator spans 64.5..70.5, and row 2 spans 75.5..130.5.
  const float ch = (135 - 4 - (7 + 4) - 2 * 4) / 2.0f;
  const float sepTop = 4 + ch + 4;
  EXPECT_EQ(e[4].Rect.Top, std::trunc(sepTop) + 0.5f);
  EXPECT_EQ(e[4].Rect.Bottom, std::trunc(sepTop + 7) - 0.5f);
  EXPECT_EQ(e[5].Rect.Top, std::trunc(sepTop + 7 + 4) + 0.5f);
  EXPECT_EQ(e[5].Rect.Bottom, std::trunc(sepTop + 7 + 4 + ch) - 0.5f);
}

TEST(SelectorLayoutTest, FullGridsDegenerateSizesAndSparseRows) {
  // Only 4 x 4 = 16 cells exist, so items 16-19 get no place and no display entry.
  auto s = Selector(20);
  ASSERT_EQ(s->DisplayList().size(), 16u);
  for (const auto& d : s->DisplayList()) EXPECT_LT(d.ItemIndex, 16);
  // A hidden item takes no cell. Item 3 moves into slot 2 and item 16 fills the freed last slot,
  // so the count stays 16.
  s->Items().Items(2)->SetVisible(false);
  EXPECT_EQ(s->DisplayList().size(), 16u);
  EXPECT_EQ(s->DisplayList()[2].ItemIndex, 3);
  // A zero or negative row or column count places nothing at all.
  for (auto [rows, columns] : {std::pair{0, 4}, {4, 0}, {-3, 4}, {4, -1}}) {
    s->SetRows(rows);
    s->SetColumns(columns);
    EXPECT_TRUE(s->DisplayList().empty()) << rows << "x" << columns;
  }
  // A huge row count still places the 16 items in the first four rows of 4 columns.
  auto tall = Selector(16, 1000000, 4);
  EXPECT_EQ(tall->DisplayList().size(), 16u);
  EXPECT_EQ(tall->DisplayList()[15].Row, 3);
}

// Nested BeginUpdate calls defer layout until the outermost EndUpdate. The inner EndUpdate leaves
// the display list empty even though five items and five columns are already set.
TEST(SelectorLayoutTest, OneLayoutAtTheOutermostEndUpdate) {
  auto s = Selector(0);
  s->BeginUpdate();
  s->BeginUpdate();
  for (int i = 0; i < 5; ++i) s->Items().Add();
  s->SetColumns(5);
  s->EndUpdate();
  EXPECT_TRUE(s->DisplayList().empty());
  s->EndUpdate();
  EXPECT_EQ(s->DisplayList().size(), 5u);
  EXPECT_EQ(s->DisplayList()[4].Column, 4);
}

TEST(SelectorHitTest, EdgesDisabledAndSeparators) {
  auto s = Selector(16);
  // The left and top edges of a cell rect count as inside; 31.5 on the right or bottom edge does
  // not. Point (2, 2) lies in the outer margin.
  EXPECT_EQ(s->XYToItem(4.5f, 4.5f), 0);
  EXPECT_EQ(s->XYToItem(31.49f, 31.49f), 0);
  EXPECT_EQ(s->XYToItem(31.5f, 10), -1);
  EXPECT_EQ(s->XYToItem(10, 31.5f), -1);
  EXPECT_EQ(s->XYToItem(2, 2), -1);
  s->Items().Items(0)->SetEnabled(false);
  // A disabled item and a separator both give -1 even though they keep their cells.
  EXPECT_EQ(s->XYToItem(10, 10), -1);
  s->Items().Items(1)->SetSeparator(true);
  EXPECT_EQ(s->XYToItem(s->DisplayList()[1].Rect.Left + 1, s->DisplayList()[1].Rect.Top + 1), -1);
}

// Records each selected, deselected and click event as a text line, tagged with the item index.
struct TEventLog {
  Lines L;
  void Attach(TQUVFMXCustomSelector& S) {
    // The handlers capture this, so the log has to stay alive for as long as the selector can
    // raise these events.
    S.OnItemSelected = [this](TFmxObject*, int I) { L.push_back("selected " + std::to_string(I)); };
    S.OnItemDeselected = [this](TFmxObject*, int I) { L.push_back("deselected " + std::to_string(I)); };
    S.OnItemClick = [this](TFmxObject*, int I) { L.push_back("click " + std::to_string(I)); };
  }
  // Returns the collected lines and leaves L empty, so each check sees only the events raised
  // since the previous Take.
  Lines Take() { return std::exchange(L, {}); }
};

TEST(SelectorInputTest, ClicksSelectDeselectAndSpaceSelectsWithoutAClick) {
  auto s = Selector(16);
  TEventLog log;
  log.Attach(*s);
  ClickAt(*s, 10, 10);
  EXPECT_EQ(log.Take(), (Lines{"selected 0", "click 0"}));
  EXPECT_EQ(s->SelectedItemIndex(), 0);
  EXPECT_EQ(s->FocusedItemIndex(), 0);
  // x = 45 falls in cell 1 (36.5..64.5). Selecting it deselects item 0 first, and the click comes
  // last.
  ClickAt(*s, 45, 10);
  EXPECT_EQ(log.Take(), (Lines{"deselected 0", "selected 1", "click 1"}));
  // Clicking the selected item again toggles it off, and the click event still fires.
  ClickAt(*s, 45, 10);
  EXPECT_EQ(log.Take(), (Lines{"deselected 1", "click 1"}));
  EXPECT_EQ(s->SelectedItemIndex(), -1);
  s->Items().Items(2)->SetCanSelect(false);
  // x = 75 is in cell 2 (69.5..97.5). An item that cannot be selected still raises its click.
  ClickAt(*s, 75, 10);
  EXPECT_EQ(log.Take(), (Lines{"click 2"}));
  EXPECT_EQ(s->SelectedItemIndex(), -1);
  // Pressed on one item and released on another: nothing.
  s->MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  EXPECT_EQ(s->DownItemIndex(), 0);
  s->MouseUp(TMouseButton::mbLeft, {}, 45, 10);
  EXPECT_EQ(log.Take(), Lines{});
  EXPECT_EQ(s->DownItemIndex(), -1);

  Key(*s, vk::Home);
  // A space character on KeyDown presses the focused item. The matching KeyUp selects it without
  // raising a click.
  Key(*s, 0, U' ');
  EXPECT_EQ(s->DownItemIndex(), 0);
  uint16_t k = vk::Space;
  char32_t c = U' ';
  s->KeyUp(k, c, {});
  EXPECT_EQ(log.Take(), (Lines{"selected 0"}));
  Key(*s, vk::Right);
  // Return acts like Space: the press is on KeyDown and the selection change on KeyUp.
  Key(*s, vk::Return);
  k = vk::Return;
  c = 0;
  s->KeyUp(k, c, {});
  EXPECT_EQ(log.Take(), (Lines{"deselected 0", "selected 1"}));
  // SetSelectedItemIndex selects and focuses without events.
  s->SetSelectedItemIndex(5);
  EXPECT_EQ(s->FocusedItemIndex(), 5);
  EXPECT_EQ(log.Take(), Lines{});
}

TEST(SelectorInputTest, HoverAndLeaveAndDisabledItemsTakeNoPart) {
  auto s = Selector(16);
  // Hovering sets the item state to isHover; leaving the control clears the hovered index.
  s->MouseMove({}, 10, 10);
  EXPECT_EQ(s->HoveredItemIndex(), 0);
  EXPECT_EQ(s->Items().Items(0)->State(), isHover);
  s->DoMouseLeave();
  EXPECT_EQ(s->HoveredItemIndex(), -1);
  // Disabling an item sets its state to isDisabled. It then takes no hover or press, and Home
  // skips it to item 1.
  s->Items().Items(0)->SetEnabled(false);
  EXPECT_EQ(s->Items().Items(0)->State(), isDisabled);
  s->MouseMove({}, 10, 10);
  EXPECT_EQ(s->HoveredItemIndex(), -1);
  s->MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  EXPECT_EQ(s->DownItemIndex(), -1);
  s->MouseUp(TMouseButton::mbLeft, {}, 10, 10);
  Key(*s, vk::Home);
  EXPECT_EQ(s->FocusedItemIndex(), 1);
}

TEST(SelectorInputTest, FocusMovesThroughTheGridAndAcrossSpans) {
  // Row 0: item 0 spans columns 0-1, then 1, 2; row 1: 3, 4, 5, 6; row 2: 7 ...
  auto s = Selector(12);
  s->Items().Items(0)->SetColumnSpan(2);
  s->Items().Items(6)->SetEnabled(false);
  // Each step presses one key and names the focused index expected afterwards. From 4 (column 1),
  // Up lands on 0 because item 0 covers that column. From 10, Up skips the disabled 6 and reaches
  // 2. Up from the top row and Left from 0 stay put.
  struct TStep {
    uint16_t key;
    int expected;
  } steps[] = {{vk::Right, 0}, {vk::Down, 3}, {vk::Right, 4}, {vk::Up, 0}, {vk::Down, 3},
               {vk::Down, 7},  {vk::End, 11}, {vk::Left, 10}, {vk::Up, 2}, {vk::Up, 2},
               {vk::Home, 0}, {vk::Left, 0},  {vk::Right, 1}};
  for (const TStep& step : steps) {
    Key(*s, step.key);
    EXPECT_EQ(s->FocusedItemIndex(), step.expected) << "key " << step.key;
  }
  // Right from 5 skips the disabled 6.
  s->SetSelectedItemIndex(5);
  // Right from item 5 skips the disabled item 6 and wraps to item 7 at the start of row 2.
  Key(*s, vk::Right);
  EXPECT_EQ(s->FocusedItemIndex(), 7);
}

TEST(SelectorStaleIndexTest, NoIndexReachesAnItemThatIsGone) {
  auto s = Selector(16);
  s->MouseMove({}, 10, 10);
  s->SetSelectedItemIndex(15);
  // Clearing the items resets the hovered and down indices, but the focused index 15 is kept even
  // though no such item exists. The Space press and release that follow must act on nothing.
  s->Items().Clear();
  for (int i = 0; i < 3; ++i) s->Items().Add();
  EXPECT_EQ(s->HoveredItemIndex(), -1);
  EXPECT_EQ(s->DownItemIndex(), -1);
  Key(*s, 0, U' ');
  uint16_t k = vk::Space;
  char32_t c = U' ';
  s->KeyUp(k, c, {});  // focused 15 names no item
  // The selected index may name an item that does not exist. Down keeps it at 99, while Up moves
  // to the last real item, 2.
  s->SetSelectedItemIndex(99);
  Key(*s, vk::Down);
  EXPECT_EQ(s->FocusedItemIndex(), 99);
  Key(*s, vk::Up);
  EXPECT_EQ(s->FocusedItemIndex(), 2);
  // Painting with these stale indices still has to complete.
  PaintOnWhite(*s);
}

TEST(SelectorStaleIndexTest, HandlersMayChangeTheItemsWhilePaintingOrSelecting) {
  auto s = Selector(16);
  s->OnItemBeforeDrawBackground = [&](TFmxObject*, TCanvas&, TRectF, int I, bool&) {
    // The handler empties the item list while items are being painted; painting must end with an
    // empty display list.
    if (I == 2) s->Items().Clear();
  };
  PaintOnWhite(*s);
  EXPECT_TRUE(s->DisplayList().empty());
  s->OnItemBeforeDrawBackground = nullptr;
  for (int i = 0; i < 16; ++i) s->Items().Add();
  s->OnItemBeforeDrawText = [&](TFmxObject*, TCanvas&, TRectF, int, std::string&, bool&) {
    // Changing the row count from inside a text draw handler relayouts the grid during painting.
    s->SetRows(2);
  };
  s->Items().Items(0)->SetText("x");
  PaintOnWhite(*s);
  // The selection handler deletes the clicked item, and the click event must still fire exactly
  // once.
  s->OnItemSelected = [&](TFmxObject*, int) { s->Items().Delete(0); };
  int clicks = 0;
  s->OnItemClick = [&](TFmxObject*, int) { ++clicks; };
  ClickAt(*s, 10, 10);
  EXPECT_EQ(clicks, 1);
}

TEST(SelectorDrawTest, EventOrderAndDefaultDrawSkipsOnlyItsOwnDrawing) {
  // A 1 x 1 grid, so the single cell fills the control between the 4-pixel margins.
  auto s = Selector(1, 1, 1);
  s->Items().Items(0)->SetText("A");
  Lines log;
  s->OnBeforeDraw = [&](TFmxObject*, TCanvas&, TRectF, bool&) { log.push_back("before"); };
  s->OnAfterDraw = [&](TFmxObject*, TCanvas&, TRectF) { log.push_back("after"); };
  s->OnItemBeforeDrawBackground = [&](TFmxObject*, TCanvas&, TRectF, int, bool& D) {
    log.push_back("bg");
    // Setting the flag to false skips only the default background drawing; the after-background
    // event still fires.
    D = false;
  };
  s->OnItemAfterDrawBackground = [&](TFmxObject*, TCanvas&, TRectF, int) { log.push_back("/bg"); };
  s->OnItemBeforeDrawContent = [&](TFmxObject*, TCanvas&, TRectF, int, bool&) { log.push_back("content"); };
  s->OnItemAfterDrawContent = [&](TFmxObject*, TCanvas&, TRectF, int) { log.push_back("/content"); };
  s->OnItemBeforeDrawText = [&](TFmxObject*, TCanvas&, TRectF R, int, std::string& T, bool&) {
    log.push_back("text " + T);
    // Cell left 4.5 plus an inset of 2 gives 6.5 for the text rect.
    EXPECT_EQ(R.Left, 6.5f);  // the cell inset 2
    // Replacing the text here changes what is drawn, and the after-text event reports the new
    // value "B".
    T = "B";
  };
  s->OnItemAfterDrawText = [&](TFmxObject*, TCanvas&, TRectF, int, const std::string& T) {
    log.push_back("/text " + T);
  };
  TBitmap b = PaintOnWhite(*s);
  EXPECT_EQ(log, (Lines{"before", "bg", "/bg", "content", "/content", "text A", "/text B", "after"}));
  // No cell fill or frame, but the text is there.
  EXPECT_EQ(PixelHex(b, 5, 60), "FFFFFFFF");
  bool dark = false;
  // Scans the middle of the cell for any pixel whose red channel is below half, meaning the text
  // was drawn.
  for (int y = 50; y < 85; ++y)
    for (int x = 55; x < 80; ++x) dark |= RedOf(b.Pixel(x, y)) < 0x80;
  EXPECT_TRUE(dark);
  // Cancelling in OnBeforeDraw skips every item draw and its events, but OnAfterDraw still runs.
  s->OnBeforeDraw = [&](TFmxObject*, TCanvas&, TRectF, bool& D) { D = false; };
  log.clear();
  PaintOnWhite(*s);
  EXPECT_EQ(log, (Lines{"after"}));
}

TEST(SelectorDrawTest, FiveStatesInPixels) {
  auto s = Selector(16);
  auto& a = s->Appearance();
  a.Fill().SetColor(0xFFFF0000);
  a.FillHover().SetColor(0xFF00FF00);
  a.FillDown().SetColor(0xFF0000FF);
  a.FillSelected().SetColor(0xFFFFFF00);
  a.FillDisabled().SetColor(0xFF000000);
  s->SetSelectedItemIndex(1);
  s->MouseMove({}, 75, 10);               // hovers 2
  s->Items().Items(3)->SetEnabled(false);
  TBitmap b = PaintOnWhite(*s);
  // Sample points at x = 18, 50, 82 and 114 fall in cells 0 to 3, which show the normal, selected,
  // hover and disabled fills.
  EXPECT_EQ(PixelHex(b, 18, 18), "FFFF0000");
  EXPECT_EQ(PixelHex(b, 50, 18), "FFFFFF00");
  EXPECT_EQ(PixelHex(b, 82, 18), "FF00FF00");
  // The disabled fill is drawn at 0.25 opacity: 0xFF x 0.75 = 0xBF per channel over white.
  EXPECT_EQ(PixelHex(b, 114, 18), "FFBFBFBF");  // black at 0.25 over white
  s->MouseDown(TMouseButton::mbLeft, {ssLeft}, 50, 10);
  b = PaintOnWhite(*s);
  // Pressing the selected item 1 shows the down fill, so the down state takes precedence over the
  // selected state.
  EXPECT_EQ(PixelHex(b, 50, 18), "FF0000FF");
  EXPECT_EQ(s->Items().Items(1)->State(), isDown);
  // The cell frame is the appearance's stroke; the control's own frame is silver.
  EXPECT_EQ(PixelHex(b, 4, 18), "FFA9A9A9");
  EXPECT_EQ(PixelHex(b, 0, 60), "FFC0C0C0");
}

TEST(SelectorDrawTest, TheFocusedItemHasADottedBlackFrameInsetTwo) {
  // A real form is used so that SetFocus can succeed and the focus frame gets drawn.
  TForm form(nullptr);
  form.SetBounds(0, 0, 135, 135);
  auto* s = new TQUVFMXDefaultSelector(&form);
  s->SetSize(135, 135);
  for (int i = 0; i < 16; ++i) s->Items().Add();
  form.AddObject(s);
  s->SetFocus();
  ASSERT_TRUE(s->IsFocused());
  s->SetSelectedItemIndex(0);
  auto b = fmx::test::PaintForm(form);
  // Cell 0 spans 4.5..31.5; the black frame runs at 6.5 (pixel row and column 6), dotted
  // (at this thickness the dots blend to half black), over the selected fill.
  const TAlphaColor fill = b->Pixel(18, 18);
  // The four sides of the focus frame are sampled at pixel rows and columns 6 and 29, which are 2
  // inside the 4.5..31.5 cell.
  for (auto [x, y] : {std::pair{18, 6}, {6, 18}, {18, 29}, {29, 18}}) {
    EXPECT_LT(RedOf(b->Pixel(x, y)), RedOf(fill) - 0x30) << x << "," << y;
    // Each sample must equal the pixel 2 further along the same side, so the dotting is even.
    EXPECT_EQ(b->Pixel(x, y), b->Pixel(x == 18 ? 20 : x, y == 18 ? 20 : y)) << "evenly dotted";
  }
  EXPECT_EQ(b->Pixel(18, 7), fill);
  EXPECT_EQ(b->Pixel(50, 6), b->Pixel(50, 18));  // cell 1 is not focused
}

TEST(SelectorStyleTest, SelectionBrushTextColourAndDefaults) {
  auto s = Selector(0);
  EXPECT_EQ(s->Version(), "1.0.0.0");
  EXPECT_TRUE(s->CanFocus());
  EXPECT_EQ(s->Fill().Kind(), TBrushKind::Solid);
  EXPECT_EQ(s->Stroke().Color(), 0xFFC0C0C0u);
  // The brush becomes the selected fill. The down fill gets its colour at full alpha, the hover
  // fill half its alpha (0x80 becomes 0x40), and the normal fill becomes a faint white,
  // 0x19FFFFFF.
  s->ApplySelectionFill(TBrush(TBrushKind::Solid, 0x80112233));
  auto& a = s->Appearance();
  EXPECT_EQ(a.FillSelected().Color(), 0x80112233u);
  EXPECT_EQ(a.FillDown().Color(), 0xFF112233u);
  EXPECT_EQ(a.FillHover().Color(), 0x40112233u);
  EXPECT_EQ(a.Fill().Color(), 0x19FFFFFFu);
  // A gradient brush stays a gradient for the selected fill only; the down fill stays solid, with
  // the brush colour at full alpha.
  s->ApplySelectionFill(TBrush(TBrushKind::Gradient, 0xFF445566));
  EXPECT_EQ(a.FillSelected().Kind(), TBrushKind::Gradient);
  EXPECT_EQ(a.FillDown().Kind(), TBrushKind::Solid);
  EXPECT_EQ(a.FillDown().Color(), 0xFF445566u);
  s->ApplyTextColor(0xFF0000FF);
  EXPECT_EQ(a.FontFill().Color(), 0xFF0000FFu);
  s->Fill().SetColor(0xFF000000);
  // ApplyDefaultStyle overwrites the control fill set just above and resets the appearance fills
  // and the text colour.
  s->ApplyDefaultStyle();
  EXPECT_EQ(s->Fill().Color(), 0xFFFFFFFFu);
  EXPECT_EQ(a.FillSelected().Kind(), TBrushKind::Solid);
  EXPECT_EQ(a.FillSelected().Color(), 0x64708090u);
  EXPECT_EQ(a.Fill().Color(), 0x64D3D3D3u);
  EXPECT_EQ(a.FontFill().Color(), 0xFF000000u);
  // Given 100, ColorWithOpacity sets the alpha byte to 0x64 (which is 100) and keeps the colour
  // channels.
  EXPECT_EQ(ColorWithOpacity(0xFFD3D3D3, 100), 0x64D3D3D3u);
}

TEST(SelectorAssignTest, CopiesItemsAppearanceAndGrid) {
  auto a = Selector(3, 2, 5);
  a->Items().Items(1)->SetText("one");
  a->Items().Items(1)->SetHorizontalTextAlign(TTextAlign::Leading);
  a->Appearance().SetHorizontalSpacing(6);
  auto b = Selector(0);
  // Assign copies the item count, item text, rows, columns and appearance spacing. The items'
  // horizontal text alignment is not copied and stays Center.
  b->Assign(a.get());
  EXPECT_EQ(b->Items().Count(), 3);
  EXPECT_EQ(b->Items().Items(1)->Text(), "one");
  EXPECT_EQ(b->Items().Items(1)->HorizontalTextAlign(), TTextAlign::Center);  // not copied
  EXPECT_EQ(b->Rows(), 2);
  EXPECT_EQ(b->Columns(), 5);
  EXPECT_EQ(b->Appearance().HorizontalSpacing(), 6);
  EXPECT_EQ(b->DisplayList().size(), 3u);
}

}  // namespace
}  // namespace kit::test
