/*
 * Lays out a grid selector whose items live in an owned collection. Any change to an item's span,
 * visibility, separator flag or margins makes the owner run CalculateItems, which places the
 * visible items into FRows x FColumns cells and builds FDisplayList. Painting, hit testing and
 * keyboard focus all walk that list rather than the collection. Mouse and key presses set the
 * down, hovered and focused indexes, and a release on the same item commits the selection and
 * raises events. BeginUpdate/EndUpdate defer layout, and FLayoutGeneration lets drawing stop when
 * a handler lays the items out again.
 */
#include "controls/FMX.QUVCustomSelector.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/fmx/Canvas.h"

using namespace fmx;

// ---- Item

TQUVFMXCustomSelectorItem::TQUVFMXCustomSelectorItem(rtl::TCollection* ACollection)
    : rtl::TCollectionItem(ACollection) {
  // The owner is known only when the collection is a selector items collection; items in any other
  // collection never lay out or repaint anything.
  if (auto* items = dynamic_cast<TQUVFMXCustomSelectorItems*>(ACollection)) FOwner = items->Owner();
  FMargins.OnChange = [this] { Relayout(); };
  // Tells the owner a new item exists, so old cells are dropped and the grid is laid out again
  // with it.
  if (FOwner) FOwner->ItemsChanged();
}

TQUVFMXCustomSelectorItem::~TQUVFMXCustomSelectorItem() {
  // While the item is being destroyed it is still in the collection, and FDying makes
  // CalculateItems skip it. The owner is not notified while it is destroying itself, because its
  // own destructor is clearing the items.
  FDying = true;
  if (FOwner && !FOwner->FDestroying) FOwner->ItemsChanged();
}

void TQUVFMXCustomSelectorItem::Relayout() const {
  if (FOwner) FOwner->CalculateItems();
}

void TQUVFMXCustomSelectorItem::RepaintOwner() const {
  if (FOwner) FOwner->Repaint();
}

// Fields are written directly rather than through the setters, so no relayout or repaint happens
// per field.
void TQUVFMXCustomSelectorItem::Assign(rtl::TPersistent* Source) {
  auto* src = dynamic_cast<TQUVFMXCustomSelectorItem*>(Source);
  if (!src) return;
  FRowSpan = src->FRowSpan;
  FColumnSpan = src->FColumnSpan;
  FVisible = src->FVisible;
  FText = src->FText;
  FEnabled = src->FEnabled;
  FSeparator = src->FSeparator;
  FSeparatorHeight = src->FSeparatorHeight;
  FCanDeselect = src->FCanDeselect;
  FCanSelect = src->FCanSelect;
  FMargins.SetRect(src->FMargins.Rect());  // lays the owner out
}

// Separators always report normal, and disabled comes before any interaction. After that, down
// wins over hover and hover over selected: an enabled item that is both hovered and selected
// reports isHover. An item with no owner reports normal.
TQUVFMXCustomSelectorItemState TQUVFMXCustomSelectorItem::State() const {
  if (FSeparator) return isNormal;
  if (!FEnabled) return isDisabled;
  if (!FOwner) return isNormal;
  const int i = Index();
  if (i == FOwner->DownItemIndex()) return isDown;
  if (i == FOwner->HoveredItemIndex()) return isHover;
  if (i == FOwner->SelectedItemIndex()) return isSelected;
  return isNormal;
}

// Span, visibility, separator and separator height change cell geometry, so their setters lay the
// owner out again. Enabled, text and alignment only repaint.
void TQUVFMXCustomSelectorItem::SetColumnSpan(int AValue) {
  if (FColumnSpan == AValue) return;
  FColumnSpan = AValue;
  Relayout();
}

void TQUVFMXCustomSelectorItem::SetRowSpan(int AValue) {
  if (FRowSpan == AValue) return;
  FRowSpan = AValue;
  Relayout();
}

void TQUVFMXCustomSelectorItem::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  Relayout();
}

void TQUVFMXCustomSelectorItem::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  RepaintOwner();
}

void TQUVFMXCustomSelectorItem::SetSeparator(bool AValue) {
  if (FSeparator == AValue) return;
  FSeparator = AValue;
  Relayout();
}

void TQUVFMXCustomSelectorItem::SetSeparatorHeight(float AValue) {
  if (FSeparatorHeight == AValue) return;
  FSeparatorHeight = AValue;
  Relayout();
}

void TQUVFMXCustomSelectorItem::SetText(const std::string& AValue) {
  if (FText == AValue) return;
  FText = AValue;
  RepaintOwner();
}

void TQUVFMXCustomSelectorItem::SetHorizontalTextAlign(TTextAlign AValue) {
  if (FHorizontalTextAlign == AValue) return;
  FHorizontalTextAlign = AValue;
  RepaintOwner();
}

void TQUVFMXCustomSelectorItem::SetVerticalTextAlign(TTextAlign AValue) {
  if (FVerticalTextAlign == AValue) return;
  FVerticalTextAlign = AValue;
  RepaintOwner();
}

// ---- Items

TQUVFMXCustomSelectorItems::TQUVFMXCustomSelectorItems(TQUVFMXCustomSelector* AOwner,
                                                       TItemFactory AItemClass)
    : rtl::TOwnedCollection(AOwner, AItemClass), FOwner(AOwner), FItemClass(AItemClass) {}

TQUVFMXCustomSelectorItem* TQUVFMXCustomSelectorItems::Add() {
  return static_cast<TQUVFMXCustomSelectorItem*>(rtl::TOwnedCollection::Add());
}

TQUVFMXCustomSelectorItem* TQUVFMXCustomSelectorItems::Insert(int AIndex) {
  return static_cast<TQUVFMXCustomSelectorItem*>(rtl::TOwnedCollection::Insert(AIndex));
}

TQUVFMXCustomSelectorItem* TQUVFMXCustomSelectorItems::Items(int AIndex) const {
  return static_cast<TQUVFMXCustomSelectorItem*>(rtl::TOwnedCollection::Items(AIndex));
}

// ---- Appearance

TAlphaColor ColorWithOpacity(TAlphaColor AColor, uint8_t AAlpha) {
  // Keeps the red, green and blue bytes and replaces the top (alpha) byte. For example, 0x64708090
  // with 255 gives 0xFF708090.
  return (AColor & 0x00FFFFFFu) | (TAlphaColor(AAlpha) << 24);
}

TQUVFMXCustomSelectorAppearance::TQUVFMXCustomSelectorAppearance(TQUVFMXCustomSelector* AOwner)
    : FOwner(AOwner) {
  RestoreDefaults();
  // Each brush and the font repaint the owner when they change.
  for (TBrush* b : {static_cast<TBrush*>(&FStrokeHover), &FFillDown, static_cast<TBrush*>(&FStrokeDown),
                    &FFillSelected, static_cast<TBrush*>(&FStrokeSelected), &FFill, &FFillHover,
                    static_cast<TBrush*>(&FStroke), &FFillDisabled, static_cast<TBrush*>(&FStrokeDisabled),
                    static_cast<TBrush*>(&FSeparatorStroke), &FFontFill})
    b->OnChanged = [this] { Changed(); };
  FFont.OnChanged = [this] { Changed(); };
}

// Every appearance brush becomes a solid colour. This also runs from ApplyDefaultStyle, and
// neither the font nor the spacings are reset here.
void TQUVFMXCustomSelectorAppearance::RestoreDefaults() {
  auto solid = [](TBrush& B, TAlphaColor C) {
    B.SetKind(TBrushKind::Solid);
    B.SetColor(C);
  };
  solid(FStrokeHover, 0xFF778899);
  solid(FFillDown, 0xC8708090);
  solid(FStrokeDown, 0xFF708090);
  solid(FFillSelected, 0x64708090);
  solid(FStrokeSelected, 0xFF2F4F4F);
  solid(FFill, 0x64D3D3D3);
  solid(FFillHover, 0x96778899);
  solid(FStroke, 0xFFA9A9A9);
  solid(FFillDisabled, 0x64808080);
  solid(FStrokeDisabled, 0xFFA9A9A9);
  solid(FSeparatorStroke, 0xFFA9A9A9);
  solid(FFontFill, 0xFF000000);
}

void TQUVFMXCustomSelectorAppearance::Changed() const {
  if (FOwner) FOwner->Repaint();
}

void TQUVFMXCustomSelectorAppearance::Assign(rtl::TPersistent* Source) {
  auto* src = dynamic_cast<TQUVFMXCustomSelectorAppearance*>(Source);
  if (!src) return;
  FStroke = src->FStroke;
  FFill = src->FFill;
  FStrokeHover = src->FStrokeHover;
  FFillHover = src->FFillHover;
  FStrokeDown = src->FStrokeDown;
  FFillDown = src->FFillDown;
  FStrokeSelected = src->FStrokeSelected;
  FFillSelected = src->FFillSelected;
  FStrokeDisabled = src->FStrokeDisabled;
  FFillDisabled = src->FFillDisabled;
  FSeparatorStroke = src->FSeparatorStroke;
  FFont = src->FFont;
  FFontFill = src->FFontFill;
  FVerticalSpacing = src->FVerticalSpacing;
  FHorizontalSpacing = src->FHorizontalSpacing;
  // Spacings change cell geometry, so one layout follows the whole copy.
  if (FOwner) FOwner->CalculateItems();
}

void TQUVFMXCustomSelectorAppearance::SetVerticalSpacing(float AValue) {
  // Unlike the item setters, the spacing setters lay the items out even when the value is
  // unchanged.
  FVerticalSpacing = AValue;
  if (FOwner) FOwner->CalculateItems();
}

void TQUVFMXCustomSelectorAppearance::SetHorizontalSpacing(float AValue) {
  FHorizontalSpacing = AValue;
  if (FOwner) FOwner->CalculateItems();
}

// ---- Selector

TQUVFMXCustomSelector::TQUVFMXCustomSelector(rtl::TComponent* AOwner,
                                             const TQUVFMXSelectorItemsClass& AItemsClass)
    : TQUVFMXBaseControl(AOwner),
      FItems(AItemsClass(this)),
      FAppearance(this) {
  SetCanFocus(true);
  // These are the same default background and border that ApplyDefaultStyle restores.
  Fill().SetKind(TBrushKind::Solid);
  Fill().SetColor(TAlphaColors::White);
  Stroke().SetKind(TBrushKind::Solid);
  Stroke().SetColor(0xFFC0C0C0);
}

TQUVFMXCustomSelector::~TQUVFMXCustomSelector() {
  // FDestroying is set first so the item destructors run by FItems.reset skip ItemsChanged. The
  // display list is emptied before the items go, so no cell is left naming a freed item.
  FDestroying = true;
  FDisplayList.clear();
  FItems.reset();
}

std::string TQUVFMXCustomSelector::GetVersion() const {
  return TQUVFMXComponentHelper::GetVersionNumber(1, 0, 0, 0);
}

void TQUVFMXCustomSelector::Assign(rtl::TPersistent* Source) {
  auto* src = dynamic_cast<TQUVFMXCustomSelector*>(Source);
  if (!src) return;
  // The update block turns the collection copy and the row and column changes into one layout.
  // TEnd's destructor ends the block even when a copy throws. FRows and FColumns are written
  // directly, so their setters do not lay out one by one.
  BeginUpdate();
  struct TEnd {
    TQUVFMXCustomSelector* S;
    ~TEnd() { S->EndUpdate(); }
  } end{this};
  FItems->Assign(src->FItems.get());
  FAppearance.Assign(&src->FAppearance);
  FRows = src->FRows;
  FColumns = src->FColumns;
}

void TQUVFMXCustomSelector::SetItems(TQUVFMXCustomSelectorItems* AValue) {
  // Replacing the items lays them out once, when the update block closes.
  BeginUpdate();
  struct TEnd {
    TQUVFMXCustomSelector* S;
    ~TEnd() { S->EndUpdate(); }
  } end{this};
  FItems->Assign(AValue);
}

void TQUVFMXCustomSelector::BeginUpdate() {
  TQUVFMXBaseControl::BeginUpdate();
  // CalculateItems checks only this counter, not the base control's.
  ++FUpdateCount;
}

void TQUVFMXCustomSelector::EndUpdate() {
  // Only the step from 1 to 0 lays the items out, and it does so after the base EndUpdate. Nested
  // calls of Begin, Begin, End, End lay out once, at the last End. An EndUpdate with the count
  // already 0 leaves it at 0 and does no layout.
  const bool outermost = FUpdateCount > 0 && --FUpdateCount == 0;
  TQUVFMXBaseControl::EndUpdate();
  if (outermost) CalculateItems();
}

void TQUVFMXCustomSelector::SetRows(int AValue) {
  if (FRows == AValue) return;
  FRows = AValue;
  CalculateItems();
}

void TQUVFMXCustomSelector::SetColumns(int AValue) {
  if (FColumns == AValue) return;
  FColumns = AValue;
  CalculateItems();
}

void TQUVFMXCustomSelector::SetSelectedItemIndex(int AValue) {
  if (FSelectedItemIndex == AValue) return;
  // Setting the selection in code also moves the keyboard focus and raises no select or deselect
  // event, unlike ProcessSelection.
  FSelectedItemIndex = AValue;
  FFocusedItemIndex = AValue;
  Repaint();
}

TQUVFMXCustomSelectorItem* TQUVFMXCustomSelector::ItemAt(int AIndex) const {
  // Returns null for any index outside the collection, including -1, and when there are no items.
  if (!FItems || AIndex < 0 || AIndex >= FItems->Count()) return nullptr;
  return FItems->Items(AIndex);
}

void TQUVFMXCustomSelector::ItemsChanged() {
  // The old cells may name an item that is going: they go at once, whether or not the
  // layout runs now.
  FDisplayList.clear();
  // The new generation makes any drawing loop that is running stop. Hover and down indexes are
  // cleared because inserting or deleting an item shifts the indexes they hold.
  ++FLayoutGeneration;
  FHoveredItemIndex = -1;
  FDownItemIndex = -1;
  CalculateItems();
}

void TQUVFMXCustomSelector::Resize() {
  TQUVFMXBaseControl::Resize();
  // Cell sizes come from the control's width and height, so every resize lays the items out again.
  CalculateItems();
}

namespace {

// Occupied cells of a grid of any size, kept sparse: the work follows the items placed.
class TOccupancy {
 public:
  // Each cell is keyed row * FColumns + column in 64 bits, so large grids do not overflow an int.
  // For example, with 3 columns, cell (2, 1) has key 7.
  TOccupancy(int ARows, int AColumns) : FRows(ARows), FColumns(AColumns) {}
  // The cells of a (ARowSpan x AColumnSpan) block at (ARow, AColumn), cut at the grid's edge.
  bool Free(int ARow, int AColumn, int ARowSpan, int AColumnSpan) const {
    // The block is clipped to the grid. In a 4 x 3 grid, a 2 x 2 block at (3, 2) checks only the
    // cell (3, 2).
    const int rows = std::min(ARowSpan, FRows - ARow), cols = std::min(AColumnSpan, FColumns - AColumn);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        if (FCells.count(Key(ARow + r, AColumn + c))) return false;
    return true;
  }
  // Does no clipping; CalculateItems passes spans already cut to the rows and columns left.
  void Mark(int ARow, int AColumn, int ARowSpan, int AColumnSpan) {
    for (int r = 0; r < ARowSpan; ++r)
      for (int c = 0; c < AColumnSpan; ++c) FCells.insert(Key(ARow + r, AColumn + c));
  }
  // From (ARow, AColumn), along the row and then the next rows, the first position where a
  // block fits; (FRows, 0) when none does. Only occupied cells make the search go on, so it
  // stops within their number of steps.
  void FindFree(int& ARow, int& AColumn, int ARowSpan, int AColumnSpan) const {
    while (ARow < FRows) {
      // Past the last column the search wraps to column 0 of the next row.
      if (AColumn >= FColumns) {
        AColumn = 0;
        ++ARow;
        continue;
      }
      if (Free(ARow, AColumn, ARowSpan, AColumnSpan)) return;
      ++AColumn;
    }
    // Reached only with ARow at or past FRows; the caller's placing loop then stops.
    AColumn = 0;
  }

 private:
  int64_t Key(int ARow, int AColumn) const { return int64_t(ARow) * FColumns + AColumn; }
  int FRows, FColumns;
  std::unordered_set<int64_t> FCells;
};

}  // namespace

void TQUVFMXCustomSelector::CalculateItems() {
  // No layout runs inside an update block or during destruction; the outermost EndUpdate catches
  // up.
  if (FUpdateCount > 0 || FDestroying || IsDestroying() || !FItems) return;
  FDisplayList.clear();
  ++FLayoutGeneration;
  const int count = FItems->Count();
  // An empty collection or a grid with no rows or columns leaves an empty display list, so nothing
  // is drawn or hit.
  if (count == 0 || FRows < 1 || FColumns < 1) {
    Repaint();
    return;
  }
  const float W = Width(), H = Height();
  const float HS = FAppearance.HorizontalSpacing(), VS = FAppearance.VerticalSpacing();
  int S = 0;
  float T = 0;
  // Counts the separators that are not being freed (S) and their total height with one vertical
  // spacing each (T). A separator fills a grid row but takes its own height.
  for (int i = 0; i < count; ++i) {
    auto* item = FItems->Items(i);
    if (item->Separator() && !item->Dying()) {
      ++S;
      T += item->SeparatorHeight() + VS;
    }
  }
  // There are FColumns + 1 spacings, one at the left and one after every column. For example, W
  // 310, HS 10 and 3 columns give cw = (310 - 10 - 30) / 3 = 90, with columns at x 10, 110 and
  // 210.
  const float cw = (W - HS - float(FColumns) * HS) / float(FColumns);
  const float A = H - VS - T;
  const int n = FRows - S;
  // The rows left after separators share the rest of the height. For example, H 210, VS 10, 3 rows
  // and one 20-high separator give T 30, A 170, n 2 and ch = (170 - 20) / 2 = 75. When separators
  // take every row, ch falls back to A rather than dividing by zero or a negative count.
  const float ch = n > 0 ? (A - float(n) * VS) / float(n) : A;

  TOccupancy grid(FRows, FColumns);
  int row = 0, col = 0;
  float separatorOffset = 0;
  // The next item that takes a place: not invisible, not being freed.
  auto nextPlaced = [&](int AFrom) {
    while (AFrom < count && FItems->Items(AFrom)->Dying()) ++AFrom;
    return AFrom;
  };
  // Placing stops once FindFree has run off the last row; later items get no cell.
  for (int i = nextPlaced(0); i < count && row < FRows && col < FColumns; i = nextPlaced(i + 1)) {
    auto* item = FItems->Items(i);
    // An invisible item takes no cell: row and column stay as they are for the next item.
    if (!item->Visible()) continue;
    // A separator always spans the whole row and one grid row. Other spans below 1 count as 1, and
    // every span is then cut to the columns and rows that remain.
    int cs = item->Separator() ? FColumns : std::max(1, item->ColumnSpan());
    int rs = item->Separator() ? 1 : std::max(1, item->RowSpan());
    cs = std::min(cs, FColumns - col);
    rs = std::min(rs, FRows - row);
    const float x = HS + float(col) * (cw + HS);
    // separatorOffset moves the rows below each separator by its height minus ch. With ch 75 and a
    // 20-high separator, later rows move up 55.
    const float y = separatorOffset + VS + float(row) * (ch + VS);
    // Spanned cells include the spacings between them: 2 columns of 90 with HS 10 give 190.
    const float w = cw * float(cs) + HS * float(cs - 1);
    const float h = item->Separator() ? item->SeparatorHeight() : ch * float(rs) + VS * float(rs - 1);
    const TBounds& m = item->Margins();
    TQUVFMXCustomSelectorDisplayItem d;
    // Margins inset the cell, and each edge is truncated and moved half a pixel inward, so 10.7
    // becomes 10.5 on the left and the opposite edge moves left by 0.5.
    d.Rect = TRectF(std::trunc(x + m.Left()) + 0.5f, std::trunc(y + m.Top()) + 0.5f,
                    std::trunc(x + w - m.Right()) - 0.5f, std::trunc(y + h - m.Bottom()) - 0.5f);
    d.Item = item;
    d.ItemIndex = i;
    d.Column = col;
    d.Row = row;
    d.ColumnSpan = cs;
    d.RowSpan = rs;
    FDisplayList.push_back(d);
    // Marks the clipped block so later items flow around spanning cells.
    grid.Mark(row, col, rs, cs);
    if (item->Separator()) separatorOffset += item->SeparatorHeight() - ch;
    ++col;
    // The search for the next position from the following column uses the spans of the next item
    // that is not being freed. In a 2 x 2 grid, item 0 spanning 2 rows takes (0,0) and (1,0), item
    // 1 goes to (0,1), and item 2 wraps to (1,1).
    const int next = nextPlaced(i + 1);
    int nrs = 1, ncs = 1;
    if (next < count) {
      nrs = std::max(1, FItems->Items(next)->RowSpan());
      ncs = std::max(1, FItems->Items(next)->ColumnSpan());
    }
    grid.FindFree(row, col, nrs, ncs);
  }
  Repaint();
}

const TQUVFMXCustomSelectorDisplayItem* TQUVFMXCustomSelector::DisplayItemOf(int AItemIndex) const {
  // Returns null for an item with no cell: invisible, not placed, or the layout is empty.
  for (const auto& d : FDisplayList)
    if (d.ItemIndex == AItemIndex) return &d;
  return nullptr;
}

bool TQUVFMXCustomSelector::Focusable(const TQUVFMXCustomSelectorDisplayItem& D) const {
  // Disabled items and separators are never hit, hovered, pressed or focused by keys.
  return D.Item->Enabled() && !D.Item->Separator();
}

// Edges are half-open, so a point on a shared edge belongs to only one cell. The first focusable
// cell that holds the point wins, and -1 means a gap or an unfocusable cell.
int TQUVFMXCustomSelector::XYToItem(float X, float Y) const {
  for (const auto& d : FDisplayList)
    if (X >= d.Rect.Left && X < d.Rect.Right && Y >= d.Rect.Top && Y < d.Rect.Bottom && Focusable(d))
      return d.ItemIndex;
  return -1;
}

int TQUVFMXCustomSelector::FocusFirst() const {
  // When no cell is focusable, focus stays where it was; this holds for every Focus* method.
  for (const auto& d : FDisplayList)
    if (Focusable(d)) return d.ItemIndex;
  return FFocusedItemIndex;
}

int TQUVFMXCustomSelector::FocusLast() const {
  for (auto it = FDisplayList.rbegin(); it != FDisplayList.rend(); ++it)
    if (Focusable(*it)) return it->ItemIndex;
  return FFocusedItemIndex;
}

// Cells were added in rising item order, so this returns the smallest focusable index above the
// focused one. For example, from 2 with item 3 disabled, focus goes to 4. At the last item focus
// stays.
int TQUVFMXCustomSelector::FocusNext() const {
  for (const auto& d : FDisplayList)
    if (Focusable(d) && d.ItemIndex > FFocusedItemIndex) return d.ItemIndex;
  return FFocusedItemIndex;
}

int TQUVFMXCustomSelector::FocusPrevious() const {
  for (auto it = FDisplayList.rbegin(); it != FDisplayList.rend(); ++it)
    if (Focusable(*it) && it->ItemIndex < FFocusedItemIndex) return it->ItemIndex;
  return FFocusedItemIndex;
}

int TQUVFMXCustomSelector::FocusNextInColumn() const {
  // An item with no cell moves in plain index order instead.
  const auto* focused = DisplayItemOf(FFocusedItemIndex);
  if (!focused) return FocusNext();
  const int column = focused->Column, row = focused->Row;
  // Takes the lowest-index focusable cell in a later row whose column span covers the focused
  // cell's first column. From (0,1) in a 3-column grid, an item at (1,0) spanning 2 columns
  // qualifies.
  for (const auto& d : FDisplayList)
    if (Focusable(d) && d.ItemIndex > FFocusedItemIndex && d.Column <= column &&
        column < d.Column + d.ColumnSpan && d.Row > row)
      return d.ItemIndex;
  return FFocusedItemIndex;
}

int TQUVFMXCustomSelector::FocusPreviousInColumn() const {
  const auto* focused = DisplayItemOf(FFocusedItemIndex);
  if (!focused) return FocusPrevious();
  const int column = focused->Column, row = focused->Row;
  // Mirror of FocusNextInColumn: the highest-index focusable cell in an earlier row that covers
  // the focused cell's first column.
  for (auto it = FDisplayList.rbegin(); it != FDisplayList.rend(); ++it)
    if (Focusable(*it) && it->ItemIndex < FFocusedItemIndex && it->Column <= column &&
        column < it->Column + it->ColumnSpan && it->Row < row)
      return it->ItemIndex;
  return FFocusedItemIndex;
}

void TQUVFMXCustomSelector::ProcessSelection(int AIndex) {
  auto* item = ItemAt(AIndex);
  // Missing items, -1 included, and items whose CanSelect is false leave the selection and events
  // untouched.
  if (!item || !item->CanSelect()) return;
  const int previous = FSelectedItemIndex;
  const bool canDeselect = item->CanDeselect();
  // The clicked item's CanDeselect decides both toggling and the deselect event. With it, a second
  // click on selected item 2 gives -1 and raises only OnItemDeselected(2), while a click on item 5
  // reports 2 deselected and then 5 selected. Without it, item 5 is reported selected and no
  // deselect event is raised.
  FSelectedItemIndex = canDeselect && previous == AIndex ? -1 : AIndex;
  // Focus follows a new selection but stays put when the selection is cleared.
  if (FSelectedItemIndex != -1) FFocusedItemIndex = FSelectedItemIndex;
  const int selected = FSelectedItemIndex;
  if (canDeselect && previous != -1) DoItemDeselected(previous);
  if (selected != -1) DoItemSelected(selected);
}

// ---- Input

void TQUVFMXCustomSelector::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TQUVFMXBaseControl::MouseDown(Button, Shift, X, Y);
  // Capture makes the release arrive here even when it happens outside the control.
  Capture();
  FDownItemIndex = XYToItem(X, Y);
  Repaint();
}

void TQUVFMXCustomSelector::MouseMove(TShiftState Shift, float X, float Y) {
  TQUVFMXBaseControl::MouseMove(Shift, X, Y);
  // Hover is frozen while an item is pressed, and a repaint happens only when the hovered cell
  // changes.
  if (FDownItemIndex != -1) return;
  const int hovered = XYToItem(X, Y);
  if (hovered == FHoveredItemIndex) return;
  FHoveredItemIndex = hovered;
  Repaint();
}

void TQUVFMXCustomSelector::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TQUVFMXBaseControl::MouseUp(Button, Shift, X, Y);
  ReleaseCapture();
  const int index = XYToItem(X, Y);
  // A click needs a press and a release on the same focusable item, so moving off before the
  // release cancels it. Selection is processed before OnItemClick, so the click handler sees the
  // new selection.
  if (index != -1 && index == FDownItemIndex) {
    ProcessSelection(index);
    DoItemClick(index);
  }
  FDownItemIndex = -1;
  FHoveredItemIndex = -1;
  Repaint();
}

void TQUVFMXCustomSelector::DoMouseLeave() {
  TQUVFMXBaseControl::DoMouseLeave();
  // Leaving the control clears the hover highlight.
  FHoveredItemIndex = -1;
  Repaint();
}

void TQUVFMXCustomSelector::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TQUVFMXBaseControl::KeyDown(Key, KeyChar, Shift);
  int focused = FFocusedItemIndex;
  // Arrow keys, Home and End only move the focus. Return and space show the focused item pressed,
  // and KeyUp commits it. Space is recognised by its character, and any other key changes nothing.
  switch (Key) {
    case vk::End: focused = FocusLast(); break;
    case vk::Home: focused = FocusFirst(); break;
    case vk::Left: focused = FocusPrevious(); break;
    case vk::Up: focused = FocusPreviousInColumn(); break;
    case vk::Right: focused = FocusNext(); break;
    case vk::Down: focused = FocusNextInColumn(); break;
    case vk::Return:
      FDownItemIndex = FFocusedItemIndex;
      Repaint();
      return;
    default:
      if (KeyChar == U' ') {
        FDownItemIndex = FFocusedItemIndex;
        Repaint();
      }
      return;
  }
  FFocusedItemIndex = focused;
  Repaint();
}

void TQUVFMXCustomSelector::KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TQUVFMXBaseControl::KeyUp(Key, KeyChar, Shift);
  // A Return or space release commits the focused item. When nothing has focus, -1 is passed and
  // ProcessSelection ignores it.
  if (Key != vk::Return && Key != vk::Space && KeyChar != U' ') return;
  FDownItemIndex = -1;
  ProcessSelection(FFocusedItemIndex);
  Repaint();
}

// ---- Events

void TQUVFMXCustomSelector::DoItemSelected(int AItemIndex) {
  // Each Do* method calls its handler only when one is set.
  if (OnItemSelected) OnItemSelected(this, AItemIndex);
}

void TQUVFMXCustomSelector::DoItemClick(int AItemIndex) {
  if (OnItemClick) OnItemClick(this, AItemIndex);
}

void TQUVFMXCustomSelector::DoItemDeselected(int AItemIndex) {
  if (OnItemDeselected) OnItemDeselected(this, AItemIndex);
}

void TQUVFMXCustomSelector::DoItemBeforeDrawBackground(TCanvas& ACanvas, TRectF ARect,
                                                       int AItemIndex, bool& ADefaultDraw) {
  if (OnItemBeforeDrawBackground) OnItemBeforeDrawBackground(this, ACanvas, ARect, AItemIndex, ADefaultDraw);
}

void TQUVFMXCustomSelector::DoItemAfterDrawBackground(TCanvas& ACanvas, TRectF ARect, int AItemIndex) {
  if (OnItemAfterDrawBackground) OnItemAfterDrawBackground(this, ACanvas, ARect, AItemIndex);
}

void TQUVFMXCustomSelector::DoItemBeforeDrawContent(TCanvas& ACanvas, TRectF ARect,
                                                    int AItemIndex, bool& ADefaultDraw) {
  if (OnItemBeforeDrawContent) OnItemBeforeDrawContent(this, ACanvas, ARect, AItemIndex, ADefaultDraw);
}

void TQUVFMXCustomSelector::DoItemAfterDrawContent(TCanvas& ACanvas, TRectF ARect, int AItemIndex) {
  if (OnItemAfterDrawContent) OnItemAfterDrawContent(this, ACanvas, ARect, AItemIndex);
}

void TQUVFMXCustomSelector::DoItemBeforeDrawText(TCanvas& ACanvas, TRectF ARect, int AItemIndex,
                                                 std::string& AText, bool& ADefaultDraw) {
  if (OnItemBeforeDrawText) OnItemBeforeDrawText(this, ACanvas, ARect, AItemIndex, AText, ADefaultDraw);
}

void TQUVFMXCustomSelector::DoItemAfterDrawText(TCanvas& ACanvas, TRectF ARect, int AItemIndex,
                                                const std::string& AText) {
  if (OnItemAfterDrawText) OnItemAfterDrawText(this, ACanvas, ARect, AItemIndex, AText);
}

void TQUVFMXCustomSelector::DoBeforeDraw(TCanvas& ACanvas, TRectF ARect, bool& ADefaultDraw) {
  if (OnBeforeDraw) OnBeforeDraw(this, ACanvas, ARect, ADefaultDraw);
}

void TQUVFMXCustomSelector::DoAfterDraw(TCanvas& ACanvas, TRectF ARect) {
  if (OnAfterDraw) OnAfterDraw(this, ACanvas, ARect);
}

// ---- Painting

void TQUVFMXCustomSelector::Paint() {
  // The base control paints first. OnBeforeDraw can turn off item drawing, and OnAfterDraw runs
  // either way.
  TQUVFMXBaseControl::Paint();
  TCanvas& canvas = *Canvas();
  bool defaultDraw = true;
  DoBeforeDraw(canvas, LocalRect(), defaultDraw);
  if (defaultDraw) DrawItems(canvas);
  DoAfterDraw(canvas, LocalRect());
}

void TQUVFMXCustomSelector::DrawItems(TCanvas& ACanvas) {
  // A handler may lay the items out again; the old cells are then left alone.
  const uint64_t generation = FLayoutGeneration;
  for (size_t i = 0; i < FDisplayList.size() && !LayoutChangedSince(generation); ++i) {
    // The cell is copied, so the handlers of its draw calls still see a complete cell even when
    // they rebuild FDisplayList.
    const TQUVFMXCustomSelectorDisplayItem d = FDisplayList[i];
    DrawItem(ACanvas, d);
  }
}

void TQUVFMXCustomSelector::DrawItem(TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) {
  const uint64_t generation = FLayoutGeneration;
  DrawItemBackGround(ACanvas, ADisplayItem);
  // Each phase stops the rest once a handler has laid the items out again, since the cell may name
  // an item that is gone.
  if (LayoutChangedSince(generation)) return;
  DrawItemContent(ACanvas, ADisplayItem);
  if (LayoutChangedSince(generation)) return;
  DrawItemText(ACanvas, ADisplayItem);
}

void TQUVFMXCustomSelector::DrawItemBackGround(TCanvas& ACanvas,
                                               const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) {
  // The guard restores the canvas after both handlers and the default drawing.
  TCanvasStateGuard guard(ACanvas);
  const TQUVFMXCustomSelectorItem& item = *ADisplayItem.Item;
  const int index = ADisplayItem.ItemIndex;
  const bool separator = item.Separator();
  float opacity = 1;
  // Separators use only the separator stroke, while enabled items use down, then hover, then
  // selected brushes. Disabled items use their own brushes at a quarter of full opacity. The
  // before-handler receives the canvas with these brushes already set.
  if (separator) {
    ACanvas.Stroke() = FAppearance.SeparatorStroke();
  } else {
    ACanvas.Fill() = FAppearance.Fill();
    ACanvas.Stroke() = FAppearance.Stroke();
    if (item.Enabled()) {
      if (index == FDownItemIndex) {
        ACanvas.Fill() = FAppearance.FillDown();
        ACanvas.Stroke() = FAppearance.StrokeDown();
      } else if (index == FHoveredItemIndex) {
        ACanvas.Fill() = FAppearance.FillHover();
        ACanvas.Stroke() = FAppearance.StrokeHover();
      } else if (index == FSelectedItemIndex) {
        ACanvas.Fill() = FAppearance.FillSelected();
        ACanvas.Stroke() = FAppearance.StrokeSelected();
      }
    } else {
      ACanvas.Fill() = FAppearance.FillDisabled();
      ACanvas.Stroke() = FAppearance.StrokeDisabled();
      opacity = 0.25f;
    }
  }
  const TRectF r = ADisplayItem.Rect;
  // The dotted black frame, 2 pixels inside the cell, marks keyboard focus and shows only while
  // the control itself is focused.
  const bool focusFrame = !separator && IsFocused() && index == FFocusedItemIndex;
  bool defaultDraw = true;
  DoItemBeforeDrawBackground(ACanvas, r, index, defaultDraw);
  if (defaultDraw) {
    if (separator) {
      // A separator is drawn as a horizontal line across the middle of its cell.
      const float y = (r.Top + r.Bottom) / 2;
      ACanvas.DrawLine({r.Left, y}, {r.Right, y}, opacity);
    } else {
      ACanvas.FillRect(r, 0, 0, AllCorners, opacity);
      ACanvas.DrawRect(r, 0, 0, AllCorners, opacity);
      if (focusFrame) {
        TRectF f = r;
        f.Inflate(-2, -2);
        ACanvas.Stroke().SetKind(TBrushKind::Solid);
        ACanvas.Stroke().SetColor(TAlphaColors::Black);
        ACanvas.Stroke().SetDash(TStrokeDash::Dot);
        ACanvas.DrawRect(f, 0, 0, AllCorners, opacity);
      }
    }
  }
  DoItemAfterDrawBackground(ACanvas, r, index);
}

void TQUVFMXCustomSelector::DrawItemContent(TCanvas& ACanvas,
                                            const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) {
  bool defaultDraw = true;
  // Nothing is drawn here by default: the content layer exists only for the two handlers.
  DoItemBeforeDrawContent(ACanvas, ADisplayItem.Rect, ADisplayItem.ItemIndex, defaultDraw);
  DoItemAfterDrawContent(ACanvas, ADisplayItem.Rect, ADisplayItem.ItemIndex);
}

void TQUVFMXCustomSelector::DrawItemText(TCanvas& ACanvas,
                                         const TQUVFMXCustomSelectorDisplayItem& ADisplayItem) {
  const TQUVFMXCustomSelectorItem& item = *ADisplayItem.Item;
  // Items with empty text skip both text handlers.
  if (item.Text().empty()) return;
  TCanvasStateGuard guard(ACanvas);
  TRectF r = ADisplayItem.Rect;
  r.Inflate(-2, -2);
  ACanvas.Fill() = FAppearance.FontFill();
  ACanvas.Font() = FAppearance.Font();
  std::string text = item.Text();
  const TTextAlign horizontal = item.HorizontalTextAlign(), vertical = item.VerticalTextAlign();
  bool defaultDraw = true;
  // The handler may rewrite the text. The changed text is what is drawn and what the after-handler
  // receives.
  DoItemBeforeDrawText(ACanvas, r, ADisplayItem.ItemIndex, text, defaultDraw);
  if (defaultDraw) ACanvas.FillText(r, text, false, 1, {}, horizontal, vertical);
  DoItemAfterDrawText(ACanvas, r, ADisplayItem.ItemIndex, text);
}

// ---- Style adaptation

void TQUVFMXCustomSelector::ApplyBackgroundFill(const TBrush& AFill) {
  TQUVFMXBaseControl::ApplyBackgroundFill(AFill);
  Fill() = AFill;
}

void TQUVFMXCustomSelector::ApplyBackgroundStroke(const TStrokeBrush& AStroke) {
  TQUVFMXBaseControl::ApplyBackgroundStroke(AStroke);
  Stroke() = static_cast<const TBrush&>(AStroke);
}

void TQUVFMXCustomSelector::ApplySelectionFill(const TBrush& AFill) {
  TQUVFMXBaseControl::ApplySelectionFill(AFill);
  // The selected fill takes the style's brush as it is, while the down, hover and normal fills are
  // made solid. Down keeps the colour at full alpha, hover gets half its alpha (200 becomes 100),
  // and the normal fill becomes white at alpha 25.
  FAppearance.FillSelected() = AFill;
  FAppearance.FillDown() = AFill;
  FAppearance.FillHover() = AFill;
  FAppearance.Fill() = AFill;
  const TAlphaColor c = AFill.Color();
  FAppearance.FillDown().SetKind(TBrushKind::Solid);
  FAppearance.FillDown().SetColor(ColorWithOpacity(c, 255));
  FAppearance.FillHover().SetKind(TBrushKind::Solid);
  FAppearance.FillHover().SetColor(ColorWithOpacity(c, AlphaOf(c) / 2));
  FAppearance.Fill().SetKind(TBrushKind::Solid);
  FAppearance.Fill().SetColor(ColorWithOpacity(TAlphaColors::White, 25));
}

void TQUVFMXCustomSelector::ApplyTextColor(TAlphaColor AColor) {
  TQUVFMXBaseControl::ApplyTextColor(AColor);
  FAppearance.FontFill().SetColor(AColor);
}

void TQUVFMXCustomSelector::ApplyDefaultStyle() {
  TQUVFMXBaseControl::ApplyDefaultStyle();
  Fill().SetKind(TBrushKind::Solid);
  Fill().SetColor(TAlphaColors::White);
  Stroke().SetKind(TBrushKind::Solid);
  Stroke().SetColor(0xFFC0C0C0);
  // The font and spacings are not reset here.
  FAppearance.RestoreDefaults();
}
