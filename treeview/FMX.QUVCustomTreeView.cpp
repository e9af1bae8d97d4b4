/*
 * Lays out a tree view's nodes, column headers and group headers as cache items with rectangles in
 * layout coordinates. It then shifts them by the scroll position and the header bands into display
 * lists that keep only the items meeting their area. Row heights start at the default and are
 * measured when a row is first laid out; FTotalRowHeight moves by the difference and
 * FMeasuredNodes keeps those rows for ResetNodes. While FUpdateCount is above zero or the view is
 * being destroyed, the caches are not rebuilt. Most Do* dispatchers ask the base class first and
 * then the assigned handler, which may change that answer.
 */
#include "treeview/FMX.QUVCustomTreeView.h"

#include <algorithm>
#include <cmath>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/Screen.h"
#include "platform/fmx/Translation.h"

namespace {

// Truncates toward zero, so a negative coordinate moves up, not down: Int(2.7) is 2 but Int(-2.7)
// is -2.
double Int(double AValue) { return std::trunc(AValue); }

// A box of outer size (AWidth, AHeight) at AX, centred in the row from ARowTop, ARowHeight high.
TQUVFMXTreeViewRectD Box(double AX, double AWidth, double AHeight, double ARowTop, double ARowHeight) {
  // The box is inset by 2 on every side. Example: Box(10, 20, 16, 100, 24) centres a height of 16
  // in a 24-high row that starts at 100, so top is 104 and the result is {12, 106, 28, 118}.
  const double top = (ARowHeight - AHeight) / 2 + ARowTop;
  return {Int(AX + 2), Int(top + 2), Int(AX + AWidth - 2), Int(AHeight + top - 2)};
}

// Moves every layout rectangle by the same (ADX, ADY) into control coordinates and keeps their
// order and count, so index i still names column i.
TQUVFMXTreeViewRects ToControl(const TQUVFMXTreeViewRectsD& ARects, double ADX, double ADY) {
  TQUVFMXTreeViewRects result;
  result.reserve(ARects.size());
  for (const TQUVFMXTreeViewRectD& r : ARects) result.push_back(r.Offset(ADX, ADY));
  return result;
}

}  // namespace

// ---- Unit routines

void LoadBitmapFromResource(fmx::TBitmap& ABitmap, const std::string& AName) {
  // When there is no resource of that name, or no stream for it, the bitmap is left as it was.
  if (!FindRCData(AName)) return;
  if (std::unique_ptr<rtl::TResourceStream> stream = GetResourceStream(AName)) ABitmap.LoadFromStream(stream.get());
}

// Returns a bitmap in every case; it stays as constructed when LoadBitmapFromResource finds
// nothing.
std::unique_ptr<fmx::TBitmap> CreateBitmapFromResource(const std::string& AName) {
  auto bitmap = std::make_unique<fmx::TBitmap>();
  LoadBitmapFromResource(*bitmap, AName);
  return bitmap;
}

// Any screen scale above 1 counts: a scale of 2 gives true and a scale of 1 gives false.
bool IsRetina() { return fmx::TScreenService::GetScreenScale() > 1; }

// ---- Construction

TQUVFMXCustomTreeView::TQUVFMXCustomTreeView(rtl::TComponent* AOwner) : TQUVFMXTreeViewData(AOwner) {
  // A change to the column stroke only repaints; it starts no cache rebuild.
  FColumnStroke.OnChanged = [this] { Repaint(); };
  FNodesAppearance = std::make_unique<TQUVFMXTreeViewNodesAppearance>(this);
  FColumnsAppearance = std::make_unique<TQUVFMXTreeViewColumnsAppearance>(this);
  FGroupsAppearance = std::make_unique<TQUVFMXTreeViewGroupsAppearance>(this);
  FInteraction = std::make_unique<TQUVFMXTreeViewInteraction>(this);
  // The timer has no owner component, and the unique_ptr holds it. It stays off until
  // UpdateNodesCache switches it on, and ScrollBarChanged switches it off after one scroll bar
  // update, so each UpdateNodesCache pass is followed by one later scroll bar update.
  FScrollBarTimer = std::make_unique<fmx::TTimer>(nullptr);
  FScrollBarTimer->SetEnabled(false);
  FScrollBarTimer->SetInterval(1);
  FScrollBarTimer->OnTimer = [this](fmx::TFmxObject* Sender) { ScrollBarChanged(Sender); };
  SetSize(300, 276);
  // A constructor reaches this class's own InitSample, not a subclass's.
  if (IsDesignTime()) InitSample();
}

// Fills the view with a design-time sample: three columns and ten nodes. There are two makes, each
// holding two models, with one variant under each model, and all of them are expanded.
void TQUVFMXCustomTreeView::InitSample() {
  struct TSampleCar {
    const char* Make;
    TQUVFMXTreeViewNodeTextValues Models[2], Variants[2];
  };
  static const TSampleCar kCars[] = {
      {"Audi",
       {{"A3", "2014", "45,000"}, {"A4", "2012", "82,000"}},
       {{"Sport", "2016", "21,000"}, {"Avant", "2013", "67,500"}}},
      {"BMW",
       {{"3 Series", "2015", "39,000"}, {"5 Series", "2011", "96,400"}},
       {{"Estate", "2017", "18,200"}, {"GT", "2014", "54,800"}}},
  };
  // ClearColumns and ClearNodes run first, so calling InitSample again replaces the sample rather
  // than adding to it.
  ChangeInUpdate(true, [&] {
    ClearColumns();
    ClearNodes();
    for (const char* caption : {"Model", "Year", "Miles"}) Columns()->Add()->SetText(caption);
    for (const TSampleCar& car : kCars) {
      TQUVFMXTreeViewNode* make = AddNode(nullptr);
      make->SetText(0, car.Make);
      // MeasureRow and LayOutRow lay out an extended row in column 0 only, across the whole row.
      make->SetExtended(true);
      for (int i = 0; i < 2; ++i) {
        TQUVFMXTreeViewNode* model = AddNode(make);
        model->SetTextValues(car.Models[i]);
        AddNode(model)->SetTextValues(car.Variants[i]);
      }
    }
    ExpandAll();
  });
}

TQUVFMXCustomTreeView::~TQUVFMXCustomTreeView() {
  // Runs before anything is released. The timers go next: the scroll bar timer's callback captures
  // this, so it must not fire while the lists below are being emptied.
  Destroying();
  FScrollBarTimer.reset();
  FAnimateTimer.reset();
  // The display lists go before the items they point at, and the items before the nodes.
  for (TQUVFMXTreeViewDisplayList* d : std::initializer_list<TQUVFMXTreeViewDisplayList*>{
           &FNodeDisplay, &FColumnsTopDisplay, &FColumnsBottomDisplay, &FGroupsTopDisplay, &FGroupsBottomDisplay})
    d->Clear();
  FNodeCache.Clear();
}

// The base's data is assigned first. The three appearances are copied only when Source is itself a
// TQUVFMXCustomTreeView, so any other TPersistent gets only the base's assignment.
void TQUVFMXCustomTreeView::Assign(rtl::TPersistent* Source) {
  ChangeInUpdate(false, [&] {
    TQUVFMXTreeViewData::Assign(Source);
    if (auto* source = dynamic_cast<TQUVFMXCustomTreeView*>(Source)) {
      FNodesAppearance->Assign(source->FNodesAppearance.get());
      FColumnsAppearance->Assign(source->FColumnsAppearance.get());
      FGroupsAppearance->Assign(source->FGroupsAppearance.get());
    }
  });
}

void TQUVFMXCustomTreeView::DoAbsoluteChanged() {
  TQUVFMXTreeViewData::DoAbsoluteChanged();
  // Only with a TScaledLayout parent does an absolute change rebuild the cache; with any other
  // parent, only the base's handling runs.
  if (Parent() && Parent()->Is<fmx::TScaledLayout>()) UpdateTreeViewCache();
}

// ---- Letting go of nodes

void TQUVFMXCustomTreeView::ForgetNode(TQUVFMXTreeViewVirtualNode* ANode) {
  // Drops every reference the view keeps to ANode so that none is left behind once the node goes:
  // the selection, the focus, the pressed node with its pending expand and anchor, the in-place
  // editor when it edits ANode, a pending check, the measured set, and the node's cache item.
  FSelectedNodes.Remove(ANode);
  if (FFocusedNode == ANode) FFocusedNode = nullptr;
  if (FDownNode == ANode) {
    FDownNode = nullptr;
    FDoNodeExpand = false;
    FDoNodeAnchor = {};
  }
  if (FUpdateNode == ANode) DropInplaceEditor();
  if (FDoNodeCheck.ANode == ANode) FDoNodeCheck = {};
  FMeasuredNodes.erase(ANode);
  if (TQUVFMXTreeViewCacheItem* item = ANode->Cache()) {
    FNodeDisplay.Remove(item);
    FNodeCache.Remove(item);
  }
}

void TQUVFMXCustomTreeView::RemoveNodeFromSelection(TQUVFMXTreeViewVirtualNode* ANode) {
  // A non-null node is forgotten wholly, not only deselected; null does nothing.
  if (ANode) ForgetNode(ANode);
}

void TQUVFMXCustomTreeView::NodeStructureCleared() {
  // All nodes are gone, so the per-node work of ForgetNode is done wholesale: the display list
  // before the cache, then the selection, the editor, the focus, the pressed node, a pending check
  // and the measured set.
  FNodeDisplay.Clear();
  FNodeCache.Clear();
  FSelectedNodes.Clear();
  DropInplaceEditor();
  FFocusedNode = FDownNode = nullptr;
  FDoNodeCheck = {};
  FMeasuredNodes.clear();
}

void TQUVFMXCustomTreeView::UpdateNodeCalculated(TQUVFMXTreeViewVirtualNode* ANode, bool AValue) {
  // Un-marking a measured row returns its height to the default. FTotalRowHeight changes only when
  // the row is in FVisibleNodes, which is found by row index and then checked by identity: a
  // default of 24 and a measured 40 take 16 from the total.
  if (!AValue && ANode->Calculated() && ANode->Height() != FDefaultRowHeight) {
    const int i = FVisibleNodes.IndexOfRow(ANode->Row());
    if (i >= 0 && FVisibleNodes.Items(i) == ANode) FTotalRowHeight += FDefaultRowHeight - ANode->Height();
    TQUVFMXTreeViewData::UpdateNodeHeight(ANode, FDefaultRowHeight);
  }
  TQUVFMXTreeViewData::UpdateNodeCalculated(ANode, AValue);
  // Rows marked calculated join FMeasuredNodes, so ResetNodes(true) can still reach them after
  // they leave the view.
  if (AValue) FMeasuredNodes.insert(ANode);
}

// ---- Rebuilds

bool TQUVFMXCustomTreeView::CacheBlocked() const { return FUpdateCount > 0 || IsDestroying(); }

void TQUVFMXCustomTreeView::UpdateTreeViewCache() {
  // During an update the rebuild is only flagged in FResetRequested; otherwise the base rebuilds
  // and the view repaints.
  if (FUpdateCount > 0) {
    FResetRequested = true;
    return;
  }
  TQUVFMXTreeViewData::UpdateTreeViewCache();
  Repaint();
}

void TQUVFMXCustomTreeView::UpdateCalculations() {
  // Skipped during an update, while destroying or while loading.
  if (FUpdateCount > 0 || IsDestroyingOrLoading()) return;
  SetColumnCount(Columns()->Count());
  // The default row height is FixedHeight in fixed mode and VariableMinimumHeight otherwise: a
  // minimum of 30 makes 30 the default, and LayOutRow never gives a row less than that.
  SetDefaultRowHeight(FNodesAppearance->HeightMode() == tnhmFixed ? FNodesAppearance->FixedHeight()
                                                                   : FNodesAppearance->VariableMinimumHeight());
  // BuildNodeList is held back while FBlockUpdateNodeList is set.
  if (!FBlockUpdateNodeList) BuildNodeList();
}

void TQUVFMXCustomTreeView::UpdateColumnRowCalculations(bool AUpdateRowHeight) {
  // Positions are running sums with FColumnCount + 1 entries: widths of 100, 50 and 80 give 0,
  // 100, 150 and 230, and FTotalColumnWidth becomes 230.
  ClearColumnPositions();
  SetColPos(0, 0);
  double x = 0;
  for (int i = 0; i < FColumnCount; ++i) {
    x += GetColWidths(i);
    SetColPos(i + 1, x);
  }
  FTotalColumnWidth = x;
  // The sums count a measured row with its height and every other row with the default.
  if (AUpdateRowHeight) FTotalRowHeight = GetRowsHeight(FRowCount) + 1;
}

void TQUVFMXCustomTreeView::UpdateAutoSizing() {
  // Does nothing unless the columns appearance asks for stretching.
  if (FColumnsAppearance->Stretch())
    StretchColumn(FColumnsAppearance->StretchAll(), FColumnsAppearance->StretchColumn(), -1);
}

void TQUVFMXCustomTreeView::ResetNodes(bool AAllRows) {
  // Rows in the visible range come first, starting from FStartRow clamped at 0; an FStopRow below
  // 0 adds none.
  std::vector<TQUVFMXTreeViewVirtualNode*> rows;
  for (int r = std::max(FStartRow, 0); r <= FStopRow; ++r)
    if (TQUVFMXTreeViewVirtualNode* n = GetNodeForRow(r)) rows.push_back(n);
  // The rows measured outside the view are the only others whose height is not the default.
  if (AAllRows) rows.insert(rows.end(), FMeasuredNodes.begin(), FMeasuredNodes.end());
  // The nodes are copied into rows first because this loop erases from FMeasuredNodes. A node that
  // is both in view and measured is met twice, and the second pass finds it already at the
  // default.
  for (TQUVFMXTreeViewVirtualNode* n : rows) {
    UpdateNodeCalculated(n, false);
    if (n->Height() != FDefaultRowHeight) TQUVFMXTreeViewData::UpdateNodeHeight(n, FDefaultRowHeight);
    FMeasuredNodes.erase(n);
  }
}

void TQUVFMXCustomTreeView::UpdateNodesCache(bool AFull, bool AReset) {
  // FBlockUpdateNode stops the whole pass, scroll bars included.
  if (FBlockUpdateNode) return;
  // Scroll bars are updated before and after UpdateNodeCache, which can change FTotalRowHeight as
  // it measures rows; the timer then gives a third, later update.
  UpdateScrollBars(false, false);
  UpdateVisualRange();
  UpdateNodeCache();
  UpdateScrollBars(false, false);
  FScrollBarTimer->SetEnabled(true);
  // The full pass resets row heights when asked, sizes and places the columns, then calls itself
  // once with AFull false, which lays out and displays the rows at the new column widths; the
  // visual range is then taken again.
  if (AFull) {
    if (AReset) ResetNodes(false);
    UpdateAutoSizing();
    UpdateColumnRowCalculations(false);
    UpdateNodesCache(false, false);
    UpdateVisualRange();
  } else {
    // A partial pass only rebuilds the node display from the cache just laid out.
    UpdateNodeDisplay();
  }
}

void TQUVFMXCustomTreeView::ScrollBarChanged(fmx::TFmxObject*) {
  // Sender is unused: one update, then the timer stops until the next UpdateNodesCache.
  UpdateScrollBars(false, false);
  FScrollBarTimer->SetEnabled(false);
}

void TQUVFMXCustomTreeView::UpdateDisplay() {
  // Rows are laid out again, but the group and column lists are only re-placed from their existing
  // caches at the new scroll position.
  UpdateNodesCache(false, false);
  UpdateGroupsDisplay();
  UpdateColumnsDisplay();
  Repaint();
}

void TQUVFMXCustomTreeView::VerticalScrollPositionChanged() {
  {
    // The guard covers only UpdateDisplay; its scope ends before DoVScroll, so the OnVScroll
    // handler runs outside it.
    TQUVFMXTreeViewFlagGuard block(FBlockScrollingUpdate);
    UpdateDisplay();
  }
  DoVScroll(GetVScrollValue());
}

void TQUVFMXCustomTreeView::HorizontalScrollPositionChanged() {
  {
    // As in the vertical case, the guard's scope ends before DoHScroll is called.
    TQUVFMXTreeViewFlagGuard block(FBlockScrollingUpdate);
    UpdateDisplay();
  }
  DoHScroll(GetHScrollValue());
}

void TQUVFMXCustomTreeView::UpdateNodeDisplay() {
  BuildDisplay(FNodeCache, FNodeDisplay);
  // Node rectangles have just moved, so the in-place editor follows them.
  UpdateInplaceEditorPosition();
}

void TQUVFMXCustomTreeView::UpdateColumnsCache() {
  // Each cache is rebuilt before the display lists, for both the top and the bottom bands.
  UpdateColumnCache(FColumnsTopCache);
  UpdateColumnCache(FColumnsBottomCache);
  UpdateColumnsDisplay();
}

void TQUVFMXCustomTreeView::UpdateColumnsDisplay() {
  BuildDisplay(FColumnsTopCache, FColumnsTopDisplay);
  BuildDisplay(FColumnsBottomCache, FColumnsBottomDisplay);
}

void TQUVFMXCustomTreeView::UpdateGroupsCache() {
  UpdateGroupCache(FGroupsTopCache);
  UpdateGroupCache(FGroupsBottomCache);
  UpdateGroupsDisplay();
}

void TQUVFMXCustomTreeView::UpdateGroupsDisplay() {
  BuildDisplay(FGroupsTopCache, FGroupsTopDisplay);
  BuildDisplay(FGroupsBottomCache, FGroupsBottomDisplay);
}

// Row indices count visible nodes only.
TQUVFMXTreeViewVirtualNode* TQUVFMXCustomTreeView::GetNodeForRow(int ARow) { return GetVisibleNode(ARow); }

// ---- Areas

double TQUVFMXCustomTreeView::GetColumnsTopSize() {
  // Zero unless the top layout is on and there is at least one column; a TopSize of 30 with one
  // column gives 30.
  return FColumnsAppearance->Layouts().Contains(tclTop) && Columns()->Count() > 0 ? FColumnsAppearance->TopSize()
                                                                                  : 0;
}

double TQUVFMXCustomTreeView::GetColumnsBottomSize() {
  return FColumnsAppearance->Layouts().Contains(tclBottom) && Columns()->Count() > 0
             ? FColumnsAppearance->BottomSize()
             : 0;
}

double TQUVFMXCustomTreeView::GetGroupsTopSize() {
  // Besides what the column bands need, the group bands also need at least one display group.
  return FGroupsAppearance->Layouts().Contains(tglTop) && !FDisplayGroups.empty() && Columns()->Count() > 0
             ? FGroupsAppearance->TopSize()
             : 0;
}

double TQUVFMXCustomTreeView::GetGroupsBottomSize() {
  return FGroupsAppearance->Layouts().Contains(tglBottom) && !FDisplayGroups.empty() && Columns()->Count() > 0
             ? FGroupsAppearance->BottomSize()
             : 0;
}

fmx::TRectF TQUVFMXCustomTreeView::GetContentRect() {
  // The base content rect less the header bands: a base Top of 0 with a 30-high column band and no
  // group band gives a Top of 30.
  const fmx::TRectF b = TQUVFMXTreeViewData::GetContentRect();
  return {b.Left, float(b.Top + GetColumnsTopSize() + GetGroupsTopSize()), b.Right,
          float(b.Bottom - GetColumnsBottomSize() - GetGroupsBottomSize())};
}

fmx::TRectF TQUVFMXCustomTreeView::GetCalculationRect() {
  const fmx::TRectF b = TQUVFMXTreeViewData::GetCalculationRect();
  // The same bands are removed, but the result is clamped so it never turns inside out: a control
  // 20 high with 30 of header gets a Bottom equal to its Top and a height of 0.
  fmx::TRectF r{b.Left, float(b.Top + GetColumnsTopSize() + GetGroupsTopSize()), b.Right,
                float(b.Bottom - GetColumnsBottomSize() - GetGroupsBottomSize())};
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

fmx::TRectF TQUVFMXCustomTreeView::GetContentClipRect() {
  // Limited to the width of the columns and the height of the rows, then made one pixel narrower
  // on each side: content 400 wide with 230 of columns runs from Left + 1 to Left + 229.
  fmx::TRectF r = GetContentRect();
  r.Right = r.Left + float(std::min(double(r.Width()), GetTotalColumnWidth()));
  r.Bottom = r.Top + float(std::min(double(r.Height()), GetTotalRowHeight()));
  r.Left += 1;
  r.Right -= 1;
  return r;
}

fmx::TRectF TQUVFMXCustomTreeView::GetGroupsTopRect() {
  // The group band is outermost at the top, with the column band below it; at the bottom, the
  // column band sits above the group band. All four come from the base content rect.
  const fmx::TRectF b = TQUVFMXTreeViewData::GetContentRect();
  return {b.Left, b.Top, b.Right, float(b.Top + GetGroupsTopSize())};
}

fmx::TRectF TQUVFMXCustomTreeView::GetColumnsTopRect() {
  const fmx::TRectF b = TQUVFMXTreeViewData::GetContentRect();
  const double top = b.Top + GetGroupsTopSize();
  return {b.Left, float(top), b.Right, float(top + GetColumnsTopSize())};
}

fmx::TRectF TQUVFMXCustomTreeView::GetColumnsBottomRect() {
  const fmx::TRectF b = TQUVFMXTreeViewData::GetContentRect();
  const double bottom = b.Bottom - GetGroupsBottomSize();
  return {b.Left, float(bottom - GetColumnsBottomSize()), b.Right, float(bottom)};
}

fmx::TRectF TQUVFMXCustomTreeView::GetGroupsBottomRect() {
  const fmx::TRectF b = TQUVFMXTreeViewData::GetContentRect();
  return {b.Left, float(b.Bottom - GetGroupsBottomSize()), b.Right, b.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetColumnTopLeftEmptyRect() {
  // The empty corners lie between the draw rect's edges and the band's edges. The column corners
  // on the right stop 1 short of the draw rect's right edge, while the group corners reach it.
  const fmx::TRectF c = GetColumnsTopRect();
  return {GetDrawRect().Left, c.Top, c.Left, c.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetColumnTopRightEmptyRect() {
  const fmx::TRectF c = GetColumnsTopRect();
  return {c.Right, c.Top, GetDrawRect().Right - 1, c.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetColumnBottomLeftEmptyRect() {
  const fmx::TRectF c = GetColumnsBottomRect();
  return {GetDrawRect().Left, c.Top, c.Left, c.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetColumnBottomRightEmptyRect() {
  const fmx::TRectF c = GetColumnsBottomRect();
  return {c.Right, c.Top, GetDrawRect().Right - 1, c.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetGroupTopLeftEmptyRect() {
  const fmx::TRectF g = GetGroupsTopRect();
  return {GetDrawRect().Left, g.Top, g.Left, g.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetGroupTopRightEmptyRect() {
  const fmx::TRectF g = GetGroupsTopRect();
  return {g.Right, g.Top, GetDrawRect().Right, g.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetGroupBottomLeftEmptyRect() {
  const fmx::TRectF g = GetGroupsBottomRect();
  return {GetDrawRect().Left, g.Top, g.Left, g.Bottom};
}

fmx::TRectF TQUVFMXCustomTreeView::GetGroupBottomRightEmptyRect() {
  const fmx::TRectF g = GetGroupsBottomRect();
  return {g.Right, g.Top, GetDrawRect().Right, g.Bottom};
}

// ---- Header texts

void TQUVFMXCustomTreeView::GetColumnText(int AColumn, std::string& AText) {
  // The fallback is the translated word followed by the zero-based index, so column 0 falls back
  // to that word followed by " 0".
  const std::string fallback = fmx::Translate("Column") + " " + std::to_string(AColumn);
  AText = fallback;
  if (AColumn < 0 || AColumn >= Columns()->Count()) return;
  TQUVFMXTreeViewColumn* c = Columns()->GetItem(AColumn);
  // The column's text comes first, then its name, then the fallback; an index out of range keeps
  // the fallback.
  AText = !c->Text().empty() ? c->Text() : c->Name();
  if (AText.empty()) AText = fallback;
}

void TQUVFMXCustomTreeView::GetGroupText(int AGroup, std::string& AText) {
  // Within range, the group's text replaces the fallback even when that text is empty.
  AText = fmx::Translate("Group") + " " + std::to_string(AGroup);
  if (AGroup >= 0 && AGroup < Groups()->Count()) AText = Groups()->GetItem(AGroup)->GetText();
}

// True when the text holds "</", "/>" or "<br>" in any letter case: "a<BR>b" and "<b>x</b>" give
// true, while "<b>x" and "a/b" give false.
bool TQUVFMXCustomTreeView::IsMarkUp(const std::string& AText) {
  // One pass: every '<' or '/' is looked at once with what follows it.
  const size_t n = AText.size();
  // The search stops before the last character, since a match needs one after it, and a "<br" with
  // no ">" after it does not count.
  for (size_t i = AText.find_first_of("</"); i != std::string::npos && i + 1 < n; i = AText.find_first_of("</", i + 1)) {
    const char next = AText[i + 1];
    if (AText[i] == '/') {
      if (next == '>') return true;
    } else if (next == '/' ||
               (i + 3 < n && (next | 0x20) == 'b' && (AText[i + 2] | 0x20) == 'r' && AText[i + 3] == '>')) {
      return true;
    }
  }
  return false;
}

// Here every text measures as an empty rect at ARect's top-left corner, so in MeasureRow the
// text's height is 0 and its need is 4.
fmx::TRectF TQUVFMXCustomTreeView::CalculateText(fmx::TCanvas&, const std::string&, const fmx::TRectF& ARect, bool) {
  return {ARect.Left, ARect.Top, ARect.Left, ARect.Top};
}

// ---- Node layout

fmx::TBitmap* TQUVFMXCustomTreeView::NodeIcon(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  // The normal icon is asked for first, and the large one only on a scaled screen when no normal
  // icon came back. An icon with zero width or zero height counts as none.
  fmx::TBitmap* icon = nullptr;
  DoGetNodeIcon(ANode, AColumn, false, icon);
  if (!icon && IsRetina()) DoGetNodeIcon(ANode, AColumn, true, icon);
  return icon && icon->Width() > 0 && icon->Height() > 0 ? icon : nullptr;
}

void TQUVFMXCustomTreeView::SetMeasuringFont(fmx::TCanvas& ACanvas, bool AExtended, int AColumn) {
  // A column index past the collection gives no column, so the nodes font is used; extended rows
  // always measure with the extended font.
  TQUVFMXTreeViewColumn* column = AColumn < Columns()->Count() ? Columns()->GetItem(AColumn) : nullptr;
  if (AExtended)
    ACanvas.Font() = FNodesAppearance->ExtendedFont();
  else if (!column || column->UseDefaultAppearance())
    ACanvas.Font() = FNodesAppearance->Font();
  else
    ACanvas.Font() = column->Font();
}

// Returns the tallest need across the row's columns: the expand box's height + 4 in the expand
// column, 23 for a check box, an icon's height + 4, and the text's height + 4 or whatever
// OnGetNodeHeight makes of it. Each part also moves the text's left edge right, so wrapped text is
// measured in the width that remains.
double TQUVFMXCustomTreeView::MeasureRow(fmx::TCanvas& ACanvas, TQUVFMXTreeViewVirtualNode* ANode, double ARowLeft,
                                         double AIndent, double AWidth) {
  const TQUVFMXTreeViewNodesAppearance& a = *FNodesAppearance;
  bool extended = false;
  DoIsNodeExtended(ANode, extended);
  const int last = extended ? std::min(FColumnCount, 1) : FColumnCount;
  double m = 0;
  for (int c = 0; c < last; ++c) {
    const double width = GetColWidths(c);
    // Zero-width columns are skipped unless the row is extended, and an extended row measures
    // column 0 only.
    if (width <= 0 && !extended) continue;
    std::string text;
    DoGetNodeText(ANode, c, tntmDrawing, text);
    double cx = GetColPos(c) + (c == 0 ? ARowLeft : 0);
    double cr = extended ? cx + AWidth : cx + width;
    // Column 0 starts at ARowLeft but keeps its own right edge: a column at 0 with width 150 and a
    // row left of 41.5 gives text from 41.5 to 150.
    if (c == 0) cr -= ARowLeft;
    if (c == a.ExpandColumn() && c != 0) cx += AIndent;
    if (c == a.ExpandColumn()) {
      cx += a.ExpandWidth() + 4;
      m = std::max(m, a.ExpandHeight() + 4);
    }
    TQUVFMXTreeViewNodeCheckType check = tvntNone;
    DoGetNodeCheckType(ANode, c, check);
    if (check != tvntNone) {
      cx += 23;
      m = std::max(m, 23.0);
    }
    if (fmx::TBitmap* icon = NodeIcon(ANode, c)) {
      cx += icon->Width() + 4;
      m = std::max(m, icon->Height() + 4.0);
    }
    TQUVFMXTreeViewColumn* column = c < Columns()->Count() ? Columns()->GetItem(c) : nullptr;
    bool wrap = column ? column->WordWrapping() : false;
    DoGetNodeWordWrapping(ANode, c, wrap);
    SetMeasuringFont(ACanvas, extended, c);
    const fmx::TRectF measured = CalculateText(ACanvas, text, {float(cx), 2, float(cr), 10000 - 2}, wrap);
    double h = measured.Height() + 4;
    // The handler receives the text's height + 4 and may replace it; its value still competes with
    // the expand, check and icon heights.
    DoGetNodeHeight(ANode, c, h);
    m = std::max(m, h);
  }
  // With no columns the result is 0, and LayOutRow then gives the row the default height.
  return m;
}

// Builds the row's cache item: first its frame, then, for each column from left to right, the
// expand, check, icon and text rectangles. A row with no height yet is measured first. With the
// expand column at 0, the whole row shifts right by the indent: level 2 with an indent of 20 in a
// width of 400 gives x 40, w 360, a Left of 41.5 and a Right of 399.5, or 398.5 when the right
// side is widened.
void TQUVFMXCustomTreeView::LayOutRow(fmx::TCanvas& ACanvas, TQUVFMXTreeViewVirtualNode* ANode, bool AFirstRow,
                                      double AY, double ATotalWidth) {
  const TQUVFMXTreeViewNodesAppearance& a = *FNodesAppearance;
  const double indent = ANode->Level() * a.LevelIndent();
  const double x = a.ExpandColumn() == 0 ? indent : 0;
  const double w = a.ExpandColumn() == 0 ? ATotalWidth - indent : ATotalWidth;
  const double top = Int(AY);
  const bool wideRight = HorizontalScrollBar()->Visible() || FColumnsAppearance->Stretch();
  TQUVFMXTreeViewRectD r{Int(x) + 1.5, top + (AFirstRow ? 1.5 : 0.5),
                         Int(x + w) - (wideRight ? 1.5 : 0.5), top + 0.5};

  double h = ANode->Height();
  // Only an uncalculated row is sized. Fixed mode takes the default; variable mode measures the
  // row, keeps at least the default and truncates: a default of 24 and a measured 37.6 give 37,
  // and FTotalRowHeight grows by 13.
  if (!ANode->Calculated()) {
    if (a.HeightMode() == tnhmFixed) {
      h = FDefaultRowHeight;
    } else {
      h = Int(std::max(FDefaultRowHeight, MeasureRow(ACanvas, ANode, r.Left, indent, w)));
    }
    // The row counted the default height until now.
    FTotalRowHeight += h - FDefaultRowHeight;
    TQUVFMXTreeViewData::UpdateNodeHeight(ANode, h);
    UpdateNodeCalculated(ANode, true);
  }
  // The frame is Int(h) high, or one less on row 0, whose top starts 1 lower.
  r.Bottom += Int(h);

  bool extended = false;
  DoIsNodeExtended(ANode, extended);
  const int last = extended ? std::min(FColumnCount, 1) : FColumnCount;
  auto item = TQUVFMXTreeViewCacheItem::CreateNode(r, ANode);
  // The rectangle arrays have one slot for each laid-out column; a skipped zero-width column keeps
  // a default rectangle.
  const size_t n = static_cast<size_t>(last);
  item->TextRects.resize(n);
  item->BitmapRects.resize(n);
  item->ExpandRects.resize(n);
  item->CheckRects.resize(n);
  const double ht = r.Height(), tp = r.Top;
  for (int c = 0; c < last; ++c) {
    const double width = GetColWidths(c);
    if (width <= 0 && !extended) continue;
    double cx = GetColPos(c) + (c == 0 ? r.Left : 0);
    double cr = extended ? cx + w : cx + width;
    if (c == 0) cr -= r.Left;
    if (c == a.ExpandColumn() && c != 0) cx += indent;
    if (extended) cr += indent;
    const size_t i = static_cast<size_t>(c);
    const bool expandColumn = c == a.ExpandColumn();
    // Only the expand column gets an expand box; in other columns its width is 0 and cx does not
    // move.
    const double ew = expandColumn ? a.ExpandWidth() + 4 : 0, eh = expandColumn ? a.ExpandHeight() + 4 : 0;
    item->ExpandRects[i] = Box(cx, ew, eh, tp, ht);
    cx += ew;
    TQUVFMXTreeViewNodeCheckType check = tvntNone;
    DoGetNodeCheckType(ANode, c, check);
    const double s = check != tvntNone ? 23 : 0;
    // A check box takes 23 of width and is centred in the row: cx 50 with a row top of 100 and a
    // height of 24 gives {54, 102, 73, 121}.
    item->CheckRects[i] = {Int(cx + 4), Int((ht - s) / 2 + tp + 2), Int(cx + s), Int(s + (ht - s) / 2 + tp - 2)};
    cx += s;
    fmx::TBitmap* icon = NodeIcon(ANode, c);
    const double iw = icon ? icon->Width() + 4.0 : 0, ih = icon ? icon->Height() + 4.0 : 0;
    item->BitmapRects[i] = Box(cx, iw, ih, tp, ht);
    cx += iw;
    // The text gets what is left of the column, over the row's full height.
    item->TextRects[i] = {cx, tp, cr, tp + ht};
  }
  // The item moves into FNodeCache, and the node is given its place there.
  UpdateNodeCacheReference(ANode, FNodeCache.Add(std::move(item)));
}

void TQUVFMXCustomTreeView::UpdateNodeCache() {
  // The display list is cleared before the cache because it points at cache items; with no columns
  // or a negative start row, both stay empty.
  if (CacheBlocked()) return;
  FNodeDisplay.Clear();
  FNodeCache.Clear();
  if (FColumnCount <= 0 || FStartRow < 0) return;
  // The 1 x 1 bitmap only lends its canvas for measuring.
  fmx::TBitmap measuring(1, 1);
  const double vp = GetVerticalScrollPosition();
  const double contentHeight = GetContentRect().Height();
  // Layout coordinates include the scroll offset, and BuildDisplay takes Int(vp) off again.
  double y = FStartOffset + vp;
  for (int row = FStartRow; row <= FStopRow; ++row) {
    TQUVFMXTreeViewVirtualNode* node = GetNodeForRow(row);
    if (!node) continue;
    const double top = Int(y);
    LayOutRow(measuring.Canvas(), node, row == 0, y, FTotalColumnWidth);
    // The next row starts below this one at the height just laid out, whether measured or not.
    y += node->Height();
    // Checked after laying out, so the first row whose top lies past the content is laid out too:
    // with content 300 high, no scroll and rows of 24 from 0, rows 0 to 13 are laid out, since row
    // 13's top is at 312.
    if (contentHeight < top - vp) break;
  }
}

// ---- Header layout

void TQUVFMXCustomTreeView::UpdateColumnCache(TQUVFMXTreeViewColumnsCache& ACache) {
  if (CacheBlocked()) return;
  // The two caches are told apart by address; each clears its own display list before its cache.
  const bool top = &ACache == &FColumnsTopCache;
  (top ? static_cast<TQUVFMXTreeViewDisplayList&>(FColumnsTopDisplay) : FColumnsBottomDisplay).Clear();
  ACache.Clear();
  const TQUVFMXTreeViewColumnsAppearance& a = *FColumnsAppearance;
  const double size = top ? a.TopSize() : a.BottomSize();
  if (!a.Layouts().Contains(top ? tclTop : tclBottom) || size <= 0) return;
  // Header cells are size + 1 high: a TopSize of 30 gives y from 0.5 to 30.5, and widths of 100
  // and 50 give x from 0.5 to 100.5 and from 100.5 to 150.5.
  const double h = size + 1;
  // With no column width there are no header cells.
  if (FTotalColumnWidth == 0) return;
  double s = 0;
  for (int c = 0; c < FColumnCount && s <= FTotalColumnWidth; ++c) {
    const double width = GetColWidths(c);
    const TQUVFMXTreeViewRectD r{Int(s) + 0.5, 0.5, Int(s + width) + 0.5, Int(h) - 0.5};
    ACache.Add(top ? TQUVFMXTreeViewCacheItem::CreateColumnTop(r, c) : TQUVFMXTreeViewCacheItem::CreateColumnBottom(r, c));
    s += width;
  }
}

void TQUVFMXCustomTreeView::UpdateGroupCache(TQUVFMXTreeViewGroupsCache& ACache) {
  // A group spans from its start column's position to the position after its end column: with
  // positions 0, 100, 150 and 230, a group over columns 1 to 2 gives x from 100.5 to 230.5. Groups
  // with no width are skipped, and each item keeps its index in FDisplayGroups.
  if (CacheBlocked() || FColumnCount <= 0) return;
  const bool top = &ACache == &FGroupsTopCache;
  (top ? static_cast<TQUVFMXTreeViewDisplayList&>(FGroupsTopDisplay) : FGroupsBottomDisplay).Clear();
  ACache.Clear();
  if (FDisplayGroups.empty()) return;
  const TQUVFMXTreeViewGroupsAppearance& a = *FGroupsAppearance;
  const double size = top ? a.TopSize() : a.BottomSize();
  if (!a.Layouts().Contains(top ? tglTop : tglBottom) || size <= 0) return;
  const double h = size + 1;
  for (size_t g = 0; g < FDisplayGroups.size(); ++g) {
    const TQUVFMXTreeViewDisplayGroup& group = FDisplayGroups[g];
    const double x = Int(GetColPos(group.StartColumn));
    const double width = Int(GetColPos(group.EndColumn + 1) - x);
    if (width <= 0) continue;
    const TQUVFMXTreeViewRectD r{x + 0.5, 0.5, x + Int(width) + 0.5, Int(h) - 0.5};
    const int index = static_cast<int>(g);
    ACache.Add(top ? TQUVFMXTreeViewCacheItem::CreateGroupTop(r, index, group.StartColumn, group.EndColumn)
                   : TQUVFMXTreeViewCacheItem::CreateGroupBottom(r, index, group.StartColumn, group.EndColumn));
  }
}

// ---- Display

void TQUVFMXCustomTreeView::BuildDisplay(TQUVFMXTreeViewCache& ACache, TQUVFMXTreeViewDisplayList& ADisplay) {
  // The cache is left as it is; only ADisplay is rebuilt.
  if (CacheBlocked()) return;
  ADisplay.Clear();
  const double hp = GetHorizontalScrollPosition(), vp = GetVerticalScrollPosition();
  const fmx::TRectF content = GetContentRect(), groupsTop = GetGroupsTopRect(), groupsBottom = GetGroupsBottomRect(),
                    columnsTop = GetColumnsTopRect(), columnsBottom = GetColumnsBottomRect();
  for (int i = 0; i < ACache.Count(); ++i) {
    TQUVFMXTreeViewCacheItem* item = ACache.Items(i);
    // Each item moves left by the truncated horizontal scroll and right by its area's left edge.
    // Node rows also move up by the truncated vertical scroll onto the content top, while the
    // header bands stay put vertically and the bottom ones move up 1. Example: hp 40.7, vp 100 and
    // content at (1, 31) give dx -39 and dy -69.
    double dx = Int(-hp), dy = 0;
    fmx::TRectF area;
    switch (item->Kind()) {
      case ikNode: dx += content.Left, dy = Int(-vp) + content.Top, area = content; break;
      case ikColumnTop: dx += columnsTop.Left, dy = columnsTop.Top, area = columnsTop; break;
      case ikColumnBottom: dx += columnsBottom.Left, dy = columnsBottom.Top - 1, area = columnsBottom; break;
      case ikGroupTop: dx += groupsTop.Left, dy = groupsTop.Top, area = groupsTop; break;
      case ikGroupBottom: dx += groupsBottom.Left, dy = groupsBottom.Top - 1, area = groupsBottom; break;
    }
    // From the layout's values each time, so a second build gives the same rectangles.
    item->SetDrawRect(item->Rect().Offset(dx, dy));
    // A node item also passes its sub-rectangles, moved by the same amount, to the node.
    if (TQUVFMXTreeViewVirtualNode* node = item->Node()) {
      UpdateNodeTextRects(node, ToControl(item->TextRects, dx, dy));
      UpdateNodeBitmapRects(node, ToControl(item->BitmapRects, dx, dy));
      UpdateNodeExpandRects(node, ToControl(item->ExpandRects, dx, dy));
      UpdateNodeCheckRects(node, ToControl(item->CheckRects, dx, dy));
    }
    // Items outside their area stay in the cache but are left out of the display list.
    if (item->DrawRect().IntersectsWith(area)) ADisplay.Add(item);
  }
}

// ---- Auto-sizing

void TQUVFMXCustomTreeView::AutoSizeColumnInternal(int AColumn, bool AUpdate, bool ACallEvents) {
  // Does nothing while destroying, for a column out of range, while columns stretch, or before the
  // node list is built.
  if (IsDestroying() || AColumn < 0 || AColumn >= Columns()->Count() || FColumnsAppearance->Stretch() ||
      !FNodeListBuild)
    return;
  // The width is the widest of the header texts in each enabled layout and the texts of the rows
  // in the visible range, each plus 4.
  double m = 0;
  const double hp = GetHorizontalScrollPosition(), cp = GetColPos(AColumn);
  fmx::TBitmap measuring(1, 1);
  fmx::TCanvas& canvas = measuring.Canvas();
  TQUVFMXTreeViewColumn* column = Columns()->GetItem(AColumn);
  const bool fromAppearance = column->UseDefaultAppearance();
  const fmx::TRectF box{0, 0, 10000, 10000};
  auto header = [&](TQUVFMXTreeViewCacheItemKind AKind, fmx::TFont& AFont) {
    std::string text;
    GetColumnText(AColumn, text);
    DoGetColumnText(AColumn, AKind, text);
    canvas.Font() = AFont;
    m = std::max(m, double(CalculateText(canvas, text, box, false).Width()) + 4);
  };
  if (FColumnsAppearance->Layouts().Contains(tclTop))
    header(ikColumnTop, fromAppearance ? FColumnsAppearance->TopFont() : column->TopFont());
  if (FColumnsAppearance->Layouts().Contains(tclBottom))
    header(ikColumnBottom, fromAppearance ? FColumnsAppearance->BottomFont() : column->BottomFont());
  for (int r = std::max(FStartRow, 0); r <= FStopRow; ++r) {
    TQUVFMXTreeViewVirtualNode* node = GetNodeForRow(r);
    if (!node) continue;
    std::string text;
    DoGetNodeText(node, AColumn, tntmDrawing, text);
    bool wrap = column->WordWrapping();
    DoGetNodeWordWrapping(node, AColumn, wrap);
    double width = CalculateText(canvas, text, box, false).Width() + 4;
    const TQUVFMXTreeViewRects& texts = node->TextRects();
    if (node->Cache() && static_cast<size_t>(AColumn) < texts.size())
      width += texts[static_cast<size_t>(AColumn)].Left + hp - cp + 3;
    m = std::max(m, width);
  }
  // The width is truncated. The before handler may change it or veto it, and a veto skips the
  // width change, the after handler and the update.
  m = Int(m);
  bool allow = true;
  if (ACallEvents) DoBeforeSizeColumn(AColumn, column->Width(), m, allow);
  if (!allow) return;
  column->SetWidth(m);
  if (ACallEvents) DoAfterSizeColumn(AColumn, m);
  if (AUpdate) {
    UpdateTreeView();
    Repaint();
  }
}

// ---- Query dispatchers

void TQUVFMXCustomTreeView::DoGetNumberOfNodes(TQUVFMXTreeViewVirtualNode* ANode, int& ANumberOfNodes) {
  // In virtual mode the persistent nodes are cleared first. FUpdateCount is raised during the
  // clear so UpdateTreeViewCache only flags a reset, and FNodeListBuild is false meanwhile; both
  // go back to their old values afterwards.
  if (OnGetNumberOfNodes && Nodes()->Count() > 0) {
    // Virtual mode: the persistent nodes go without a rebuild of their own.
    ++FUpdateCount;
    const bool built = FNodeListBuild;
    FNodeListBuild = false;
    Nodes()->Clear();
    FNodeListBuild = built;
    --FUpdateCount;
  }
  // The base's count comes first, and the handler may then change it.
  TQUVFMXTreeViewData::DoGetNumberOfNodes(ANode, ANumberOfNodes);
  if (OnGetNumberOfNodes) OnGetNumberOfNodes(this, ANode, ANumberOfNodes);
}

void TQUVFMXCustomTreeView::DoGetNodeText(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                          TQUVFMXTreeViewNodeTextMode AMode, std::string& AText) {
  TQUVFMXTreeViewData::DoGetNodeText(ANode, AColumn, AMode, AText);
  if (OnGetNodeText) OnGetNodeText(this, ANode, AColumn, AMode, AText);
}

void TQUVFMXCustomTreeView::DoGetNodeIcon(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ALarge,
                                          fmx::TBitmap*& AIcon) {
  TQUVFMXTreeViewData::DoGetNodeIcon(ANode, AColumn, ALarge, AIcon);
  if (OnGetNodeIcon) OnGetNodeIcon(this, ANode, AColumn, ALarge, AIcon);
}

void TQUVFMXCustomTreeView::DoGetNodeCheckType(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                               TQUVFMXTreeViewNodeCheckType& ACheckType) {
  TQUVFMXTreeViewData::DoGetNodeCheckType(ANode, AColumn, ACheckType);
  if (OnGetNodeCheckType) OnGetNodeCheckType(this, ANode, AColumn, ACheckType);
}

void TQUVFMXCustomTreeView::DoIsNodeChecked(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& AChecked) {
  TQUVFMXTreeViewData::DoIsNodeChecked(ANode, AColumn, AChecked);
  // OnIsNodeChecked gets no column; only the base call sees AColumn.
  if (OnIsNodeChecked) OnIsNodeChecked(this, ANode, AChecked);
}

void TQUVFMXCustomTreeView::DoIsNodeExtended(TQUVFMXTreeViewVirtualNode* ANode, bool& AExtended) {
  TQUVFMXTreeViewData::DoIsNodeExtended(ANode, AExtended);
  if (OnIsNodeExtended) OnIsNodeExtended(this, ANode, AExtended);
}

void TQUVFMXCustomTreeView::DoIsNodeExpanded(TQUVFMXTreeViewVirtualNode* ANode, bool& AExpanded) {
  TQUVFMXTreeViewData::DoIsNodeExpanded(ANode, AExpanded);
  if (OnIsNodeExpanded) OnIsNodeExpanded(this, ANode, AExpanded);
}

void TQUVFMXCustomTreeView::DoIsNodeEnabled(TQUVFMXTreeViewVirtualNode* ANode, bool& AEnabled) {
  TQUVFMXTreeViewData::DoIsNodeEnabled(ANode, AEnabled);
  if (OnIsNodeEnabled) OnIsNodeEnabled(this, ANode, AEnabled);
}

void TQUVFMXCustomTreeView::DoIsNodeVisible(TQUVFMXTreeViewVirtualNode* ANode, bool& AVisible) {
  TQUVFMXTreeViewData::DoIsNodeVisible(ANode, AVisible);
  if (OnIsNodeVisible) OnIsNodeVisible(this, ANode, AVisible);
}

void TQUVFMXCustomTreeView::DoGetNodeColor(TQUVFMXTreeViewVirtualNode* ANode, fmx::TAlphaColor& AColor) {
  TQUVFMXTreeViewData::DoGetNodeColor(ANode, AColor);
  if (OnGetNodeColor) OnGetNodeColor(this, ANode, AColor);
}

void TQUVFMXCustomTreeView::DoGetNodeSelectedColor(TQUVFMXTreeViewVirtualNode* ANode, fmx::TAlphaColor& AColor) {
  TQUVFMXTreeViewData::DoGetNodeSelectedColor(ANode, AColor);
  if (OnGetNodeSelectedColor) OnGetNodeSelectedColor(this, ANode, AColor);
}

void TQUVFMXCustomTreeView::DoGetNodeDisabledColor(TQUVFMXTreeViewVirtualNode* ANode, fmx::TAlphaColor& AColor) {
  TQUVFMXTreeViewData::DoGetNodeDisabledColor(ANode, AColor);
  if (OnGetNodeDisabledColor) OnGetNodeDisabledColor(this, ANode, AColor);
}

void TQUVFMXCustomTreeView::DoGetNodeTextColor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                               fmx::TAlphaColor& AColor) {
  TQUVFMXTreeViewData::DoGetNodeTextColor(ANode, AColumn, AColor);
  if (OnGetNodeTextColor) OnGetNodeTextColor(this, ANode, AColumn, AColor);
}

void TQUVFMXCustomTreeView::DoGetNodeSelectedTextColor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                       fmx::TAlphaColor& AColor) {
  TQUVFMXTreeViewData::DoGetNodeSelectedTextColor(ANode, AColumn, AColor);
  if (OnGetNodeSelectedTextColor) OnGetNodeSelectedTextColor(this, ANode, AColumn, AColor);
}

void TQUVFMXCustomTreeView::DoGetNodeDisabledTextColor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                       fmx::TAlphaColor& AColor) {
  TQUVFMXTreeViewData::DoGetNodeDisabledTextColor(ANode, AColumn, AColor);
  if (OnGetNodeDisabledTextColor) OnGetNodeDisabledTextColor(this, ANode, AColumn, AColor);
}

void TQUVFMXCustomTreeView::DoGetNodeTrimming(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                              TQUVFMXTreeViewTextTrimming& ATrimming) {
  TQUVFMXTreeViewData::DoGetNodeTrimming(ANode, AColumn, ATrimming);
  if (OnGetNodeTrimming) OnGetNodeTrimming(this, ANode, AColumn, ATrimming);
}

void TQUVFMXCustomTreeView::DoGetNodeWordWrapping(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                  bool& AWordWrapping) {
  TQUVFMXTreeViewData::DoGetNodeWordWrapping(ANode, AColumn, AWordWrapping);
  if (OnGetNodeWordWrapping) OnGetNodeWordWrapping(this, ANode, AColumn, AWordWrapping);
}

void TQUVFMXCustomTreeView::DoGetNodeHorizontalTextAlign(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                         TQUVFMXTreeViewTextAlign& AAlign) {
  TQUVFMXTreeViewData::DoGetNodeHorizontalTextAlign(ANode, AColumn, AAlign);
  if (OnGetNodeHorizontalTextAlign) OnGetNodeHorizontalTextAlign(this, ANode, AColumn, AAlign);
}

void TQUVFMXCustomTreeView::DoGetNodeVerticalTextAlign(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                                       TQUVFMXTreeViewTextAlign& AAlign) {
  // There is no base call here, so the align passed in is kept unless the handler sets it.
  if (OnGetNodeVerticalTextAlign) OnGetNodeVerticalTextAlign(this, ANode, AColumn, AAlign);
}

void TQUVFMXCustomTreeView::DoGetColumnTrimming(int AColumn, TQUVFMXTreeViewCacheItemKind AKind,
                                                TQUVFMXTreeViewTextTrimming& ATrimming) {
  TQUVFMXTreeViewData::DoGetColumnTrimming(AColumn, AKind, ATrimming);
  if (OnGetColumnTrimming) OnGetColumnTrimming(this, AColumn, AKind, ATrimming);
}

void TQUVFMXCustomTreeView::DoGetColumnWordWrapping(int AColumn, TQUVFMXTreeViewCacheItemKind AKind,
                                                    bool& AWordWrapping) {
  TQUVFMXTreeViewData::DoGetColumnWordWrapping(AColumn, AKind, AWordWrapping);
  if (OnGetColumnWordWrapping) OnGetColumnWordWrapping(this, AColumn, AKind, AWordWrapping);
}

void TQUVFMXCustomTreeView::DoGetColumnHorizontalTextAlign(int AColumn, TQUVFMXTreeViewCacheItemKind AKind,
                                                           TQUVFMXTreeViewTextAlign& AAlign) {
  // Handler only, as with the vertical node align: the value passed in stays unless the handler
  // sets it.
  if (OnGetColumnHorizontalTextAlign) OnGetColumnHorizontalTextAlign(this, AColumn, AKind, AAlign);
}

void TQUVFMXCustomTreeView::DoGetColumnVerticalTextAlign(int AColumn, TQUVFMXTreeViewCacheItemKind AKind,
                                                         TQUVFMXTreeViewTextAlign& AAlign) {
  if (OnGetColumnVerticalTextAlign) OnGetColumnVerticalTextAlign(this, AColumn, AKind, AAlign);
}

void TQUVFMXCustomTreeView::DoGetColumnText(int AColumn, TQUVFMXTreeViewCacheItemKind AKind, std::string& AText) {
  // AutoSizeColumnInternal calls this after GetColumnText, so the handler sees the default header
  // text.
  if (OnGetColumnText) OnGetColumnText(this, AColumn, AKind, AText);
}

void TQUVFMXCustomTreeView::DoGetGroupText(int AGroup, TQUVFMXTreeViewCacheItemKind AKind, std::string& AText) {
  if (OnGetGroupText) OnGetGroupText(this, AGroup, AKind, AText);
}

void TQUVFMXCustomTreeView::DoGetNodeHeight(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, double& AHeight) {
  // MeasureRow passes in the text's height + 4.
  if (OnGetNodeHeight) OnGetNodeHeight(this, ANode, AColumn, AHeight);
}

void TQUVFMXCustomTreeView::DoNodeCompare(TQUVFMXTreeViewNode* Node1, TQUVFMXTreeViewNode* Node2, int AColumn,
                                          int& ACompareResult) {
  if (OnNodeCompare) OnNodeCompare(this, Node1, Node2, AColumn, ACompareResult);
}

void TQUVFMXCustomTreeView::DoBeforeSizeColumn(int AColumn, double AColumnSize, double& ANewColumnSize,
                                               bool& AAllow) {
  // AutoSizeColumnInternal passes the current width, the measured one, and an allow flag that
  // starts true.
  if (OnBeforeSizeColumn) OnBeforeSizeColumn(this, AColumn, AColumnSize, ANewColumnSize, AAllow);
}

void TQUVFMXCustomTreeView::DoAfterSizeColumn(int AColumn, double AColumnSize) {
  if (OnAfterSizeColumn) OnAfterSizeColumn(this, AColumn, AColumnSize);
}

void TQUVFMXCustomTreeView::DoHScroll(float APosition) {
  // Called after the scroll update's guard has ended.
  if (OnHScroll) OnHScroll(this, APosition);
}

void TQUVFMXCustomTreeView::DoVScroll(float APosition) {
  if (OnVScroll) OnVScroll(this, APosition);
}
