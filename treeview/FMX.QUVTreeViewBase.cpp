/*
 * Implements the grid layer of the tree view. It creates and owns the two scroll bars and the
 * sparse per-column width and position lists, and it answers widths and positions from those lists
 * or from their defaults. It also works out which rows and columns are in view. Changes to the
 * scroll bars reach the derived class through VScrollChanged and HScrollChanged, except while
 * FBlockScrollingUpdate is raised by Scroll or UpdateScrollBarsOnce as they move values
 * themselves. UpdateTreeViewCache is the single rebuild; while FUpdateCount is above 0 it only
 * records the request, and the EndUpdate that brings the count to 0 runs it once. Row geometry
 * comes only from GetRowHeight and GetRowsHeight, whose running sums are searched by bisection.
 */
#include "treeview/FMX.QUVTreeViewBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace {

// Truncates toward zero, so a negative offset rounds up: Int(-3.7) is -3, not -4.
double Int(double AValue) { return std::trunc(AValue); }

// The platform's CompareValue with a zero tolerance: values within max(1e-12 x the smaller
// magnitude, 1e-12) of each other are equal.
int CompareValue(double A, double B) {
  // The tolerance scales with the smaller magnitude but never drops below 1e-12; for 1000 against
  // 1000.0000000001 it is 1e-9, so the two compare equal.
  const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  if (std::fabs(A - B) <= tolerance) return 0;
  return A < B ? -1 : 1;
}

// The smallest index in [0, ACount) for which APredicate holds, or -1; APredicate must be
// false up to some index and true from there on.
template <class TPredicate>
int FirstIndexWhere(int ACount, TPredicate APredicate) {
  // Bisection over a predicate that is false then true. With ACount 5 and truth from index 3, mid
  // 2 is false (lo 3), mid 4 is true (hi 4), mid 3 is true (hi 3), and it returns 3. When nothing
  // holds, lo reaches ACount and the result is -1; an ACount of 0 also gives -1.
  int lo = 0, hi = ACount;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (APredicate(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo < ACount ? lo : -1;
}

}  // namespace

bool OffsetRectEx(fmx::TRectF& R, float DX, float DY) {
  R.Offset(DX, DY);
  return !R.IsEmpty();
}

void InflateRectEx(fmx::TRectF& R, float DX, float DY) { R.Inflate(DX, DY); }

bool PtInRectEx(const fmx::TRectF& R, fmx::TPointF P) { return R.Contains(P); }

// ---- TQUVFMXTreeViewDoubleList

TQUVFMXTreeViewDoubleListItem::TQUVFMXTreeViewDoubleListItem(rtl::TCollection* ACollection)
    : rtl::TCollectionItem(ACollection) {
  // The owner is taken only when the collection really is a TQUVFMXTreeViewDoubleList; otherwise
  // FOwner stays null.
  if (auto* list = dynamic_cast<TQUVFMXTreeViewDoubleList*>(ACollection)) FOwner = list->Owner();
}

TQUVFMXTreeViewDoubleList::TQUVFMXTreeViewDoubleList(TQUVFMXTreeViewBase* AOwner)
    : rtl::TCollection(ItemClass<TQUVFMXTreeViewDoubleListItem>()), FOwner(AOwner) {}

TQUVFMXTreeViewDoubleListItem* TQUVFMXTreeViewDoubleList::Add() {
  return static_cast<TQUVFMXTreeViewDoubleListItem*>(rtl::TCollection::Add());
}

TQUVFMXTreeViewDoubleListItem* TQUVFMXTreeViewDoubleList::Insert(int AIndex) {
  return static_cast<TQUVFMXTreeViewDoubleListItem*>(rtl::TCollection::Insert(AIndex));
}

TQUVFMXTreeViewDoubleListItem* TQUVFMXTreeViewDoubleList::GetItem(int AIndex) const {
  return static_cast<TQUVFMXTreeViewDoubleListItem*>(Items(AIndex));
}

void TQUVFMXTreeViewDoubleList::SetItem(int AIndex, TQUVFMXTreeViewDoubleListItem* AValue) {
  // The slot keeps its own item and takes AValue's contents through Assign.
  GetItem(AIndex)->Assign(AValue);
}

// Linear scan in which the first match wins. SetColWidths and SetColPos update an existing entry
// rather than adding a second one for the same column.
int TQUVFMXTreeViewDoubleList::IndexOf(int ACellVal) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->CellVal() == ACellVal) return i;
  return -1;
}

rtl::TPersistent* TQUVFMXTreeViewDoubleList::GetOwner() const { return FOwner; }

// ---- Brushes

fmx::TBrushKind TQUVFMXTreeViewBrush::MapKind(TQUVFMXTreeViewBrushKind AKind) {
  // Bitmap and resource both map to a bitmap brush. A value outside the enum falls through to None
  // below the switch.
  switch (AKind) {
    case tvbkNone: return fmx::TBrushKind::None;
    case tvbkSolid: return fmx::TBrushKind::Solid;
    case tvbkGradient: return fmx::TBrushKind::Gradient;
    // The framework stand-in has no resource brush; a bitmap brush without a picture paints
    // nothing, as an unresolved resource does.
    case tvbkBitmap:
    case tvbkResource: return fmx::TBrushKind::Bitmap;
  }
  return fmx::TBrushKind::None;
}

// ---- TQUVFMXTreeViewBase

TQUVFMXTreeViewBase::TQUVFMXTreeViewBase(rtl::TComponent* AOwner) : TQUVFMXTreeViewBaseControl(AOwner) {
  // Counts as design time only when the control is being designed and its owner is not loading, so
  // a control streamed in with its owner is not counted.
  FDesignTime = ComponentState().Contains(rtl::csDesigning) &&
                !(AOwner && AOwner->ComponentState().Contains(rtl::csLoading));
  SetCanFocus(true);
  SetClipChildren(true);
  FStretchScrollBars = true;
  // Both bars are children of this control and are deleted in the destructor; their OnChange goes
  // through the Block-aware handlers below.
  FVerticalScrollBar = new fmx::TScrollBar(this);
  FVerticalScrollBar->SetParent(this);
  FVerticalScrollBar->SetOrientation(fmx::TOrientation::Vertical);
  FVerticalScrollBar->SetAlign(fmx::TAlignLayout::MostRight);
  FVerticalScrollBar->SetVisible(true);
  FVerticalScrollBar->OnChange = [this](fmx::TFmxObject* Sender) { VScrollChanged(Sender); };
  FHorizontalScrollBar = new fmx::TScrollBar(this);
  FHorizontalScrollBar->SetParent(this);
  FHorizontalScrollBar->SetAlign(fmx::TAlignLayout::MostBottom);
  FHorizontalScrollBar->SetVisible(true);
  FHorizontalScrollBar->OnChange = [this](fmx::TFmxObject* Sender) { HScrollChanged(Sender); };
  FScrollMode = smPixelScrolling;
  // Both lists start empty, so every column reads the default width of 75 and the position -1.
  FColumnW = new TQUVFMXTreeViewDoubleList(this);
  FColumnP = new TQUVFMXTreeViewDoubleList(this);
  FDefaultRowHeight = 25;
  FDefaultColumnWidth = 75;
  FColumnCount = 0;
  FRowCount = 0;
  FVerticalScrollBarVisible = true;
  FHorizontalScrollBarVisible = true;
}

TQUVFMXTreeViewBase::~TQUVFMXTreeViewBase() {
  Destroying();
  delete FColumnP;
  delete FColumnW;
  delete FVerticalScrollBar;
  delete FHorizontalScrollBar;
}

void TQUVFMXTreeViewBase::Assign(rtl::TPersistent* Source) {
  // From another tree view only the scroll mode and the stretch flag are copied; any other source
  // goes to the inherited Assign.
  if (auto* source = dynamic_cast<TQUVFMXTreeViewBase*>(Source)) {
    FScrollMode = source->FScrollMode;
    FStretchScrollBars = source->FStretchScrollBars;
    return;
  }
  TQUVFMXTreeViewBaseControl::Assign(Source);
}

void TQUVFMXTreeViewBase::Loaded() {
  TQUVFMXTreeViewBaseControl::Loaded();
  // UpdateTreeViewCache returns early while csLoading is set, so the first real rebuild happens
  // here, after streaming.
  UpdateTreeViewCache();
}

bool TQUVFMXTreeViewBase::IsDestroyingOrLoading() const {
  return ComponentState().Contains(rtl::csDestroying) || ComponentState().Contains(rtl::csLoading);
}

// ---- Sparse widths and positions

double TQUVFMXTreeViewBase::GetColWidths(int ACol) const {
  // With no entry the column has the default width: with FDefaultColumnWidth 75, an unset column 4
  // reads 75.
  const int i = FColumnW->IndexOf(ACol);
  return i < 0 ? FDefaultColumnWidth : FColumnW->GetItem(i)->Value();
}

void TQUVFMXTreeViewBase::SetColWidths(int ACol, double AValue) {
  const int i = FColumnW->IndexOf(ACol);
  if (i >= 0) {
    // Keeps the list sparse: setting a column back to the default removes its entry, and any other
    // value is stored clamped at 0. SetColWidths(3, -5) stores 0, and SetColWidths(3, 75) then
    // deletes that entry.
    if (AValue != FDefaultColumnWidth) {
      TQUVFMXTreeViewDoubleListItem* item = FColumnW->GetItem(i);
      item->SetValue(std::max(AValue, 0.0));
      item->SetCellVal(ACol);
    } else {
      FColumnW->Delete(i);
    }
  } else if (AValue != FDefaultColumnWidth) {
    TQUVFMXTreeViewDoubleListItem* item = FColumnW->Add();
    item->SetValue(std::max(AValue, 0.0));
    item->SetCellVal(ACol);
  }
}

double TQUVFMXTreeViewBase::GetColPos(int ACol) const {
  const int i = FColumnP->IndexOf(ACol);
  // -1 means no position is stored for the column.
  return i < 0 ? -1 : FColumnP->GetItem(i)->Value();
}

void TQUVFMXTreeViewBase::SetColPos(int ACol, double AValue) {
  const int i = FColumnP->IndexOf(ACol);
  if (i >= 0) {
    // -1 is the marker that removes the entry; any other negative value is stored as 0.
    if (AValue != -1) {
      TQUVFMXTreeViewDoubleListItem* item = FColumnP->GetItem(i);
      item->SetValue(std::max(AValue, 0.0));
      item->SetCellVal(ACol);
    } else {
      FColumnP->Delete(i);
    }
  } else if (AValue != -1) {
    TQUVFMXTreeViewDoubleListItem* item = FColumnP->Add();
    item->SetValue(std::max(AValue, 0.0));
    item->SetCellVal(ACol);
  }
}

// ---- Rectangles and scroll values

fmx::TRectF TQUVFMXTreeViewBase::GetContentRect() {
  // Each visible bar takes its size plus one pixel. A 200-wide control with a 16-wide vertical bar
  // gets a content Right of 183.
  fmx::TRectF r = LocalRect();
  if (FHorizontalScrollBar && FHorizontalScrollBar->Visible())
    r.Bottom -= FHorizontalScrollBar->Height() + 1;
  if (FVerticalScrollBar && FVerticalScrollBar->Visible())
    r.Right -= FVerticalScrollBar->Width() + 1;
  return r;
}

fmx::TRectF TQUVFMXTreeViewBase::GetContentClipRect() { return GetContentRect(); }

fmx::TRectF TQUVFMXTreeViewBase::GetCalculationRect() { return LocalRect(); }

float TQUVFMXTreeViewBase::GetHScrollValue() { return FHorizontalScrollBar ? FHorizontalScrollBar->Value() : 0; }

float TQUVFMXTreeViewBase::GetVScrollValue() { return FVerticalScrollBar ? FVerticalScrollBar->Value() : 0; }

float TQUVFMXTreeViewBase::GetHViewPortSize() {
  return FHorizontalScrollBar ? FHorizontalScrollBar->ViewportSize() : 0;
}

float TQUVFMXTreeViewBase::GetVViewPortSize() {
  return FVerticalScrollBar ? FVerticalScrollBar->ViewportSize() : 0;
}

double TQUVFMXTreeViewBase::GetHorizontalScrollPosition() {
  // In node scrolling the bar's value is a column index; it is rounded and turned into that
  // column's stored position, which is -1 when none is stored.
  if (FScrollMode == smNodeScrolling)
    return GetColPos(static_cast<int>(std::nearbyint(GetHScrollValue())));
  return GetHScrollValue();
}

double TQUVFMXTreeViewBase::GetVerticalScrollPosition() { return GetVScrollValue(); }

void TQUVFMXTreeViewBase::SetHScrollValue(float AValue) {
  if (!FHorizontalScrollBar) return;
  // Clamps to [0, Max - ViewportSize]; with Max 500 and a viewport of 200, a request for 350
  // becomes 300.
  FHorizontalScrollBar->SetValue(
      std::min(std::max(AValue, 0.0f), FHorizontalScrollBar->Max() - FHorizontalScrollBar->ViewportSize()));
}

void TQUVFMXTreeViewBase::SetVScrollValue(float AValue) {
  if (!FVerticalScrollBar) return;
  FVerticalScrollBar->SetValue(
      std::min(std::max(AValue, 0.0f), FVerticalScrollBar->Max() - FVerticalScrollBar->ViewportSize()));
}

void TQUVFMXTreeViewBase::Scroll(double AHorizontal, double AVertical) {
  {
    // The guard keeps the two SetValue calls from firing two position-changed notifications; a
    // single UpdateDisplay follows once the flag is restored.
    TQUVFMXTreeViewFlagGuard block(FBlockScrollingUpdate);
    SetHScrollValue(static_cast<float>(AHorizontal));
    SetVScrollValue(static_cast<float>(AVertical));
  }
  UpdateDisplay();
}

void TQUVFMXTreeViewBase::SaveScrollPosition() {
  // Raw bar values are saved so that a rebuild which resets the bars can be undone by
  // RestoreScrollPosition.
  FSaveHScrollPos = GetHScrollValue();
  FSaveVScrollPos = GetVScrollValue();
}

void TQUVFMXTreeViewBase::RestoreScrollPosition() { Scroll(FSaveHScrollPos, FSaveVScrollPos); }

void TQUVFMXTreeViewBase::HScrollChanged(fmx::TFmxObject*) {
  if (FBlockScrollingUpdate) return;
  // A scroll made while the mouse is not down stops the animation timer; during a mouse press the
  // timer keeps running.
  if (!FIsMouseDown) StopAnimationTimer();
  HorizontalScrollPositionChanged();
}

void TQUVFMXTreeViewBase::VScrollChanged(fmx::TFmxObject*) {
  if (FBlockScrollingUpdate) return;
  if (!FIsMouseDown) StopAnimationTimer();
  VerticalScrollPositionChanged();
}

// ---- Rebuilds

void TQUVFMXTreeViewBase::UpdateTreeView() {
  // The nodes are rebuilt between save and restore so the scroll position survives; groups and
  // columns are cached after the position is back.
  SaveScrollPosition();
  UpdateNodesCache(true, true);
  RestoreScrollPosition();
  UpdateGroupsCache();
  UpdateColumnsCache();
}

void TQUVFMXTreeViewBase::UpdateTreeViewCache() {
  // Inside a bracket the request is only recorded, and FResetRequested keeps the closing rebuild
  // from keeping the rows already measured.
  if (FUpdateCount > 0) FResetRequested = true;
  if (FUpdateCount > 0 || FBlockUpdateNode || IsDestroyingOrLoading()) return;
  // Rows are kept only when EndUpdate asked for it and the node list exists; the flag is cleared
  // at once so it serves this one rebuild only.
  bool keep = FKeepMeasuredRows && FNodeListBuild;
  FKeepMeasuredRows = false;
  std::vector<double> widths;
  if (keep)
    for (int c = 0; c < FColumnCount; ++c) widths.push_back(GetColWidths(c));
  else
    ResetNodes(true);
  UpdateCalculations();
  UpdateColumns();
  UpdateScrollBars(true, true);
  if (keep) {
    // A column that changed its width (a stretch after a scroll bar came) lays its rows out anew.
    std::vector<double> now;
    for (int c = 0; c < FColumnCount; ++c) now.push_back(GetColWidths(c));
    if (now != widths) {
      keep = false;
      ResetNodes(true);
    }
  }
  // The node cache is reset only when the measured rows were not kept.
  UpdateNodesCache(true, !keep);
  UpdateGroupsCache();
  UpdateColumnsCache();
}

void TQUVFMXTreeViewBase::UpdateTreeViewDisplay() {
  UpdateScrollBars(true, true);
  UpdateDisplay();
}

void TQUVFMXTreeViewBase::Resize() {
  TQUVFMXTreeViewBaseControl::Resize();
  if (FUpdateCount > 0 || IsDestroyingOrLoading()) return;
  // Forgets every measured row, then rebuilds nodes, groups and columns; unlike UpdateTreeView,
  // the scroll position is restored only after all three caches.
  ResetNodes(true);
  SaveScrollPosition();
  UpdateNodesCache(true, true);
  UpdateGroupsCache();
  UpdateColumnsCache();
  RestoreScrollPosition();
}

void TQUVFMXTreeViewBase::SetHorizontalScrollBarVisible(bool AValue) {
  if (FHorizontalScrollBarVisible == AValue) return;
  FHorizontalScrollBarVisible = AValue;
  UpdateTreeViewCache();
}

void TQUVFMXTreeViewBase::SetVerticalScrollBarVisible(bool AValue) {
  if (FVerticalScrollBarVisible == AValue) return;
  FVerticalScrollBarVisible = AValue;
  UpdateTreeViewCache();
}

void TQUVFMXTreeViewBase::SetStretchScrollBars(bool AValue) {
  if (FStretchScrollBars == AValue) return;
  FStretchScrollBars = AValue;
  // Takes the scroll bar and display path rather than the full cache rebuild.
  UpdateTreeViewDisplay();
}

// Base defaults: every column is visible and every row is 0 high; the derived class supplies the
// real answers.
bool TQUVFMXTreeViewBase::IsColumnVisible(int) { return true; }

double TQUVFMXTreeViewBase::GetRowHeight(int) { return 0; }

double TQUVFMXTreeViewBase::GetRowsHeight(int ACount) {
  double sum = 0;
  // O(n) per call, and the visual range calls it at each bisection step, so this base version
  // costs O(n log n) there.
  for (int j = 0; j < ACount; ++j) sum += GetRowHeight(j);
  return sum;
}

void TQUVFMXTreeViewBase::AutoSizeColumn(int ACol) { AutoSizeColumnInternal(ACol, true, true); }

bool TQUVFMXTreeViewBase::IsDesignTime() { return FDesignTime; }

std::string TQUVFMXTreeViewBase::GetVersionNumber(uint8_t AMaj, uint8_t AMin, uint8_t ARel, uint8_t ABld) {
  return TQUVFMXComponentHelper::GetVersionNumber(AMaj, AMin, ARel, ABld);
}

// ---- Visual range

void TQUVFMXTreeViewBase::UpdateVisualRange() {
  const double hp = GetHorizontalScrollPosition();
  const double vp = GetVerticalScrollPosition();
  const fmx::TRectF r = GetContentRect();
  const double w = r.Width(), h = r.Height();
  // Past half of Max the rows are measured from the end, against FTotalRowHeight, instead of from
  // the top.
  const bool backward = FVerticalScrollBar && FVerticalScrollBar->Value() > FVerticalScrollBar->Max() / 2;
  FStartCol = FStartRow = FStopCol = FStopRow = -1;
  FStartX = FStopX = r.Left;
  FStartY = FStopY = r.Top;
  FStartOffset = 0;

  // Widths 75, 75, 75 with hp 100 and w 120: at i 1, x is 50, so StartCol is 1 and StartX moves by
  // Int(-25); at i 2, x is 125 ≥ 120, so StopCol is 2 and StopX moves by 125.
  double x = -hp;
  for (int i = 0; i < FColumnCount; ++i) {
    const double cw = GetColWidths(i);
    x += cw;
    if (x > 0 && FStartCol == -1) {
      FStartCol = i;
      FStartX += Int(x - cw);
    }
    if (x >= w && FStopCol == -1) {
      FStopCol = i;
      FStopX += Int(x);
    }
    if (FStartCol != -1 && FStopCol != -1) break;
  }

  // Each walk of the rows stops at the first row that meets its test; the row edges grow
  // with the row index, so binary search on the height sums finds the same rows.
  const int n = FRowCount;
  if (!backward) {
    // Rows 25 high with vp 30 and h 60: bottom(1) is 20 > 0, so row 1 starts at offset -5;
    // bottom(3) is 70 ≥ 60, so row 3 stops and StopY moves by 70.
    auto bottom = [&](int j) { return -vp + GetRowsHeight(j + 1); };
    const int start = FirstIndexWhere(n, [&](int j) { return bottom(j) > 0; });
    const int stop = FirstIndexWhere(n, [&](int j) { return bottom(j) >= h; });
    if (start >= 0) {
      FStartRow = start;
      FStartOffset = bottom(start) - GetRowHeight(start);
      FStartY += Int(FStartOffset);
    }
    if (stop >= 0) {
      FStopRow = stop;
      FStopY += Int(bottom(stop));
    }
  } else if (n > 0) {
    // From the last row up: the top of row j is the total less the rows from j on.
    const double all = GetRowsHeight(n);
    // When FTotalRowHeight equals the sum, top(j) is the row's top less vp, as in the forward
    // walk. Rows 25 high with vp 30: top(1) is -5 and top(2) is 20, so start is 1 at offset -5.
    // With h 60, top(4) is 70, so stop is 3 and StopY moves by 70.
    auto top = [&](int j) { return (FTotalRowHeight - vp) - (all - GetRowsHeight(j)); };
    const int abovePositive = FirstIndexWhere(n, [&](int j) { return top(j) > 0; });
    const int start = (abovePositive == -1 ? n : abovePositive) - 1;
    const int belowView = FirstIndexWhere(n, [&](int j) { return top(j) >= h; });
    const int stop = (belowView == -1 ? n : belowView) - 1;
    if (start >= 0) {
      FStartRow = start;
      FStartOffset = top(start);
      FStartY += Int(FStartOffset);
    }
    if (stop >= 0) {
      FStopRow = stop;
      FStopY += Int(top(stop) + GetRowHeight(stop));
    }
  }

  // When the rows or columns end before the view does, the last one is the stop.
  if (FStartRow >= 0 && FStopRow == -1) FStopRow = FRowCount - 1;
  if (FStartCol >= 0 && FStopCol == -1) FStopCol = FColumnCount - 1;
}

double TQUVFMXTreeViewBase::GetRowViewPortSize() {
  const double h = GetContentRect().Height();
  const int n = FRowCount;
  const double all = GetRowsHeight(n);
  // The last j + 1 rows, summed from the end, exceed the view.
  const int j = FirstIndexWhere(n, [&](int k) { return all - GetRowsHeight(n - 1 - k) > h; });
  if (j == -1) return 0;
  return std::max(j, 1);
}

double TQUVFMXTreeViewBase::GetColumnViewPortSize() {
  const double w = GetContentRect().Width();
  double sum = 0;
  int counted = 0;
  // The same count for columns by a linear walk from the right: widths 75 with w 200 give sums of
  // 75, 150 and 225, so the answer is 2.
  for (int i = FColumnCount - 1; i >= 0; --i) {
    sum += GetColWidths(i);
    if (sum > w) return std::max(counted, 1);
    ++counted;
  }
  return 0;
}

// ---- Scroll bars

void TQUVFMXTreeViewBase::UpdateScrollBars(bool AUpdateAgain, bool ACalculate) {
  // The second pass skips the calculations but sees the content rectangle left by the first, where
  // showing one bar can make the other needed.
  if (FBlockScrollingUpdate || FUpdateCount > 0 || ComponentState().Contains(rtl::csDestroying)) return;
  UpdateScrollBarsOnce(ACalculate);
  if (AUpdateAgain) UpdateScrollBars(false, false);
}

void TQUVFMXTreeViewBase::UpdateScrollBarsOnce(bool ACalculate) {
  // Blocks the position-changed handlers while the values and ranges below move.
  TQUVFMXTreeViewFlagGuard block(FBlockScrollingUpdate);
  if (ACalculate) {
    UpdateAutoSizing();
    UpdateColumnRowCalculations(true);
  }
  if (!FVerticalScrollBar || !FHorizontalScrollBar) return;
  fmx::TRectF r = GetContentRect();
  const double tw = GetTotalColumnWidth();
  const double th = GetTotalRowHeight();
  // A bar shows only when its extent exceeds the content beyond the CompareValue tolerance and the
  // property allows it.
  FVerticalScrollBar->SetVisible(th > 0 && CompareValue(th, r.Height()) > 0 && FVerticalScrollBarVisible);
  FHorizontalScrollBar->SetVisible(tw > 0 && CompareValue(tw, r.Width()) > 0 && FHorizontalScrollBarVisible);

  const bool vVisible = FVerticalScrollBar->Visible(), hVisible = FHorizontalScrollBar->Visible();
  // When stretching, the horizontal bar stops short of the vertical one. Without stretching, both
  // bars also move in by the calculation rectangle's distance from the control's edges.
  float hLeft = 1, hRight = (vVisible && FStretchScrollBars) ? FVerticalScrollBar->Width() + 1 : 1;
  float vTop = 1, vBottom = hVisible ? -1 : 1;
  if (!FStretchScrollBars) {
    const fmx::TRectF c = GetCalculationRect();
    hLeft += c.Left;
    hRight += Width() - c.Right;
    vTop += c.Top;
    vBottom += Height() - c.Bottom;
  }
  FVerticalScrollBar->Margins().SetRect({FVerticalScrollBar->Margins().Left(), vTop, 1, vBottom});
  FHorizontalScrollBar->Margins().SetRect({hLeft, 1, hRight, 1});

  r = GetContentRect();
  // In pixel mode Max is the total extent and the value is clamped so the last page stays full. In
  // node mode Max is the row or column count, the viewport is the number of trailing whole items,
  // and the value is left as is.
  if (FScrollMode == smPixelScrolling) {
    FVerticalScrollBar->SetViewportSize(static_cast<float>(std::min(th, static_cast<double>(r.Height()))));
    FVerticalScrollBar->SetMax(static_cast<float>(th));
    FVerticalScrollBar->SetSmallChange(static_cast<float>(std::nearbyint(FDefaultRowHeight)));
    FVerticalScrollBar->SetValue(
        std::min(FVerticalScrollBar->Value(), FVerticalScrollBar->Max() - FVerticalScrollBar->ViewportSize()));
    FHorizontalScrollBar->SetViewportSize(static_cast<float>(std::min(tw, static_cast<double>(r.Width()))));
    FHorizontalScrollBar->SetMax(static_cast<float>(tw));
    FHorizontalScrollBar->SetValue(std::min(FHorizontalScrollBar->Value(),
                                            FHorizontalScrollBar->Max() - FHorizontalScrollBar->ViewportSize()));
  } else {
    FVerticalScrollBar->SetViewportSize(static_cast<float>(GetRowViewPortSize()));
    FVerticalScrollBar->SetMax(static_cast<float>(FRowCount));
    FHorizontalScrollBar->SetViewportSize(static_cast<float>(GetColumnViewPortSize()));
    FHorizontalScrollBar->SetMax(static_cast<float>(FColumnCount));
  }
}

// ---- Stretching

void TQUVFMXTreeViewBase::StretchColumn(bool AStretchAll, int AColumn, double AWidth) {
  if (!FVerticalScrollBar || !FHorizontalScrollBar) return;
  // An AWidth of -1 means the content width, and an AColumn of -1 below means the last column.
  const double w = AWidth == -1 ? GetContentRect().Width() : AWidth;
  int visible = 0;
  for (int i = 0; i < FColumnCount; ++i)
    if (IsColumnVisible(i)) ++visible;
  if (AColumn == -1) AColumn = FColumnCount - 1;
  // The range check runs before the no-visible-column return and only when a single column is
  // stretched.
  if (AColumn >= FColumnCount && !AStretchAll) throw rtl::Exception("Stretch column index out of range");
  if (visible == 0) return;
  if (FColumnCount == 1) {
    // A lone column takes the whole width whatever its visibility.
    SetColWidths(0, w);
  } else if (AStretchAll) {
    for (int i = 0; i < FColumnCount; ++i)
      if (IsColumnVisible(i)) SetColWidths(i, w / visible);
  } else if (IsColumnVisible(AColumn)) {
    // A hidden stretch column takes nothing: given the width, it would show.
    double others = 0;
    for (int i = 0; i < FColumnCount; ++i)
      if (i != AColumn && IsColumnVisible(i)) others += GetColWidths(i);
    // The stretch column gets the remainder: 300 less 250 gives 50, and a negative remainder is
    // stored as 0 by SetColWidths.
    SetColWidths(AColumn, w - others);
  }
}

// ---- Update protocol

void TQUVFMXTreeViewBase::BeginUpdate() {
  TQUVFMXTreeViewBaseControl::BeginUpdate();
  // Both overloads go through here, so the framework's bracket and the tree's share one count.
  ++FUpdateCount;
}

void TQUVFMXTreeViewBase::BeginUpdate(bool AClearNodeList) {
  BeginUpdate();
  if (AClearNodeList) {
    // The node list is marked unbuilt and a reset is requested, so the closing rebuild builds the
    // node list anew.
    FNodeListBuild = false;
    FResetRequested = true;
  }
}

void TQUVFMXTreeViewBase::EndUpdate() {
  // Taken before the inherited end, so an unmatched EndUpdate neither drives the count below 0 nor
  // starts a rebuild.
  const bool counted = FUpdateCount > 0;
  try {
    TQUVFMXTreeViewBaseControl::EndUpdate();
  } catch (...) {
    // The framework's end failed; the bracket is over all the same.
    if (counted) --FUpdateCount;
    throw;
  }
  if (!counted) return;
  if (--FUpdateCount > 0) return;
  // Rows are kept only when the bracket saw row-only changes and no reset; both flags are cleared
  // for the next bracket.
  FKeepMeasuredRows = FRowsOnlyChanged && !FResetRequested;
  FRowsOnlyChanged = FResetRequested = false;
  try {
    UpdateTreeViewCache();
  } catch (...) {
    // Cleared on both paths because UpdateTreeViewCache may return before consuming the flag, and
    // a later rebuild outside the bracket must not keep rows.
    FKeepMeasuredRows = false;
    throw;
  }
  FKeepMeasuredRows = false;
}
