/*
 * Mirrors a tree of persistent nodes, held in nested collections, as a flat pre-order list of
 * virtual nodes (FNodeStructure) in which each node records its row, its parent's row, its index
 * among siblings, its level, its direct child count and its total descendants, so every subtree is
 * one contiguous range of rows. A second list, FVisibleNodes, holds the shown rows in row order
 * and keeps a Fenwick tree of each row's height minus the default, so the height of any prefix of
 * rows comes out in O(log n). BuildNodeList fills both lists depth first. The insert, remove,
 * expand, collapse and check methods then edit the two lists and renumber rows in place rather
 * than rebuilding, and most of them do nothing until a build has set FNodeListBuild. The state
 * shared across these methods is the two lists, FRowCount and FTotalRowHeight. Navigation,
 * scrolling and the persistent-node wrappers all work by arithmetic on those row numbers.
 */
#include "treeview/FMX.QUVTreeViewData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "controls/FMX.QUVBitmapContainer.h"

// ---- TQUVFMXTreeViewVirtualNode

TQUVFMXTreeViewVirtualNode::~TQUVFMXTreeViewVirtualNode() {
  // The back link is cleared only while it still points here, so a persistent node that has
  // already been linked to another virtual node keeps that link.
  if (FNode && FNode->FVirtualNode == this) FNode->FVirtualNode = nullptr;
  FNode = nullptr;
  FCache = nullptr;
}

// The four slots are filled by StoreRects as 0 text, 1 bitmap, 2 expand and 3 check. A node whose
// array was never allocated answers with one shared empty value, and AWhich is not range-checked.
const TQUVFMXTreeViewRects& TQUVFMXTreeViewVirtualNode::Rects(int AWhich) const {
  static const TQUVFMXTreeViewRects none;
  return FRects ? FRects[AWhich] : none;
}

// Each navigation and action method forwards to the owning tree view. Without a tree it answers
// null or 0, or does nothing.
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetParent() {
  return FTreeView ? FTreeView->GetParentVirtualNode(this) : nullptr;
}
int TQUVFMXTreeViewVirtualNode::GetChildCount() { return FTreeView ? FTreeView->GetVirtualNodeChildCount(this) : 0; }
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetPrevious() {
  return FTreeView ? FTreeView->GetPreviousVirtualNode(this) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetNext() {
  return FTreeView ? FTreeView->GetNextVirtualNode(this) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetPreviousChild(TQUVFMXTreeViewVirtualNode* ANode) {
  return FTreeView ? FTreeView->GetPreviousChildVirtualNode(this, ANode) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetNextChild(TQUVFMXTreeViewVirtualNode* ANode) {
  return FTreeView ? FTreeView->GetNextChildVirtualNode(this, ANode) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetNextSibling() {
  return FTreeView ? FTreeView->GetNextSiblingVirtualNode(this) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetPreviousSibling() {
  return FTreeView ? FTreeView->GetPreviousSiblingVirtualNode(this) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetFirstChild() {
  return FTreeView ? FTreeView->GetFirstChildVirtualNode(this) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewVirtualNode::GetLastChild() {
  return FTreeView ? FTreeView->GetLastChildVirtualNode(this) : nullptr;
}
void TQUVFMXTreeViewVirtualNode::RemoveChildren() {
  if (FTreeView) FTreeView->RemoveVirtualNodeChildren(this);
}
void TQUVFMXTreeViewVirtualNode::Expand(bool ARecurse) {
  if (FTreeView) FTreeView->ExpandVirtualNode(this, ARecurse);
}
void TQUVFMXTreeViewVirtualNode::Collapse(bool ARecurse) {
  if (FTreeView) FTreeView->CollapseVirtualNode(this, ARecurse);
}

// ---- TQUVFMXTreeViewNodeStructure

void TQUVFMXTreeViewNodeStructure::Insert(int AIndex, std::unique_ptr<TQUVFMXTreeViewVirtualNode> ANode) {
  // A negative index or one at or past the end appends, so Insert(Count(), n) and Insert(-1, n)
  // both add at the end.
  if (AIndex < 0 || AIndex >= Count())
    FItems.push_back(std::move(ANode));
  else
    FItems.insert(FItems.begin() + AIndex, std::move(ANode));
}

// The range [AIndex, AIndex + ACount) must lie inside the list. Erasing the owning pointers
// destroys those virtual nodes.
void TQUVFMXTreeViewNodeStructure::Delete(int AIndex, int ACount) {
  FItems.erase(FItems.begin() + AIndex, FItems.begin() + AIndex + ACount);
}

// Compacts the list stable in one pass. AGone needs an entry for every item, marked nodes are
// destroyed, and the kept ones slide down in order. For example, items A B C D with marks 0 1 0 1
// leave A C.
void TQUVFMXTreeViewNodeStructure::DeleteMarked(const std::vector<uint8_t>& AGone) {
  size_t kept = 0;
  for (size_t r = 0; r < FItems.size(); ++r)
    if (AGone[r])
      FItems[r].reset();
    else
      FItems[kept++] = std::move(FItems[r]);
  FItems.resize(kept);
}

// ---- TQUVFMXTreeViewVisibleNodes

int TQUVFMXTreeViewVisibleNodes::LowerBound(int ARow) const {
  // Rows appended below the last shown one need no search.
  if (FItems.empty() || FItems.back()->Row() < ARow) return Count();
  // The binary search is valid only because the shown rows are kept sorted by their structure row.
  // It returns the first index whose row is at or above ARow.
  auto it = std::lower_bound(FItems.begin(), FItems.end(), ARow,
                             [](const TQUVFMXTreeViewVirtualNode* n, int row) { return n->Row() < row; });
  return static_cast<int>(it - FItems.begin());
}

// Answers -1 for a row that is not shown. For example, with shown rows 2 5 9, row 5 gives index 1
// and row 6 gives -1.
int TQUVFMXTreeViewVisibleNodes::IndexOfRow(int ARow) const {
  const int i = LowerBound(ARow);
  return i < Count() && FItems[static_cast<size_t>(i)]->Row() == ARow ? i : -1;
}

// An append goes through Add so the height sums can grow by one entry. A middle insert passes
// AIndex to Invalidate, since it is the first position whose prefix sums shift.
void TQUVFMXTreeViewVisibleNodes::Insert(int AIndex, TQUVFMXTreeViewVirtualNode* ANode) {
  if (AIndex >= Count()) {
    Add(ANode);
    return;
  }
  FItems.insert(FItems.begin() + AIndex, ANode);
  Invalidate(AIndex);
}

// The index is clamped, so any position past the end appends the whole batch in the given order.
void TQUVFMXTreeViewVisibleNodes::Insert(int AIndex, const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes) {
  if (ANodes.empty()) return;
  AIndex = std::min(AIndex, Count());
  FItems.insert(FItems.begin() + AIndex, ANodes.begin(), ANodes.end());
  Invalidate(AIndex);
}

// The sums are extended at once only when they covered every entry before the push. Otherwise they
// stay partial and Heights builds the missing entries when asked.
void TQUVFMXTreeViewVisibleNodes::Add(TQUVFMXTreeViewVirtualNode* ANode) {
  const bool wasValid = FValid == Count();
  FItems.push_back(ANode);
  if (wasValid) Extend(Count());  // one entry, O(log n)
}

// A count of zero or less changes nothing and does not invalidate any sums.
void TQUVFMXTreeViewVisibleNodes::Delete(int AIndex, int ACount) {
  if (ACount <= 0) return;
  FItems.erase(FItems.begin() + AIndex, FItems.begin() + AIndex + ACount);
  Invalidate(AIndex);
}

void TQUVFMXTreeViewVisibleNodes::Clear() {
  FItems.clear();
  FTree.clear();
  FValid = 0;
}

// Only the deviation from the default is stored, so an unmeasured row adds 0. A measured row of 30
// with a default of 20 adds 10.
double TQUVFMXTreeViewVisibleNodes::Difference(const TQUVFMXTreeViewVirtualNode* ANode, double ADefault) {
  return ANode->Calculated() ? ANode->Height() - ADefault : 0;
}

// Builds Fenwick entries FValid+1 to ACount in order. Entry k covers items (k - lowbit(k), k], so
// it is the item's own difference plus the already built entries k-1, k-2, k-4 and so on below its
// low bit. For k = 4 that is the difference of item 3 plus FTree[3] (item 2) plus FTree[2] (items
// 0 and 1).
void TQUVFMXTreeViewVisibleNodes::Extend(int ACount) {
  if (ACount <= FValid) return;
  if (static_cast<int>(FTree.size()) < ACount + 1) FTree.resize(static_cast<size_t>(ACount) + 1);
  for (int k = FValid + 1; k <= ACount; ++k) {
    // Entry k covers (k - lowbit(k), k]: its own difference and the entries below it.
    double v = Difference(FItems[static_cast<size_t>(k - 1)], FDefault);
    // k & -k is the lowest set bit of k: 6 gives 2, and 8 gives 8.
    const int low = k & -k;
    for (int step = 1; step < low; step <<= 1) v += FTree[static_cast<size_t>(k - step)];
    FTree[static_cast<size_t>(k)] = v;
  }
  FValid = ACount;
}

// Adds the change in difference to every built entry that covers AIndex, walking k = AIndex+1,
// then k plus its low bit, and so on. Entries above FValid are skipped because Extend later builds
// them from the current heights.
void TQUVFMXTreeViewVisibleNodes::HeightChanged(int AIndex, bool AOldCalculated, double AOldHeight) {
  // The old difference is rebuilt from the caller's saved flag and height, because the node
  // already holds the new ones.
  const double oldDiff = AOldCalculated ? AOldHeight - FDefault : 0;
  const double delta = Difference(FItems[static_cast<size_t>(AIndex)], FDefault) - oldDiff;
  if (delta == 0) return;
  for (int k = AIndex + 1; k <= FValid; k += k & -k) FTree[static_cast<size_t>(k)] += delta;
}

// Sum of the first ACount shown rows: ACount times the default plus the stored differences. A new
// default makes every stored difference wrong, so all entries are dropped and rebuilt. For
// example, with a default of 20 and three rows of which one is measured at 30, the result is 60 +
// 10 = 70.
double TQUVFMXTreeViewVisibleNodes::Heights(int ACount, double ADefault) {
  if (ADefault != FDefault) {
    FDefault = ADefault;
    FValid = 0;
  }
  ACount = std::clamp(ACount, 0, Count());
  Extend(ACount);
  double diff = 0;
  // The prefix walk strips low bits. For ACount = 5 it reads FTree[5] (item 4) and then FTree[4]
  // (items 0 to 3).
  for (int k = ACount; k > 0; k -= k & -k) diff += FTree[static_cast<size_t>(k)];
  return ACount * ADefault + diff;
}

// ---- TQUVFMXTreeViewData: construction

TQUVFMXTreeViewData::TQUVFMXTreeViewData(rtl::TComponent* AOwner) : TQUVFMXTreeViewBase(AOwner) {
  // The three collections are made through the Create* methods, and each receives this tree as
  // owner.
  FNodes.reset(CreateNodes());
  FColumns.reset(CreateColumns());
  FGroups.reset(CreateGroups());
}

// Clearing FNodeStructure destroys the virtual nodes, and their destructors write through FNode
// into the persistent nodes. That is why the structure is cleared before FNodes, FGroups and
// FColumns are freed. The visible list holds only raw pointers and is emptied without touching
// them.
TQUVFMXTreeViewData::~TQUVFMXTreeViewData() {
  Destroying();
  FDisplayGroups.clear();
  FNodeStructure.Clear();
  FVisibleNodes.Clear();
  FNodes.reset();
  FGroups.reset();
  FColumns.reset();
}

TQUVFMXTreeViewColumns* TQUVFMXTreeViewData::CreateColumns() { return new TQUVFMXTreeViewColumns(this); }
TQUVFMXTreeViewGroups* TQUVFMXTreeViewData::CreateGroups() { return new TQUVFMXTreeViewGroups(this); }
TQUVFMXTreeViewNodes* TQUVFMXTreeViewData::CreateNodes() { return new TQUVFMXTreeViewNodes(this, nullptr); }

// The base part is copied first. The columns, groups and nodes are copied only when Source is a
// tree of this kind, and in that order.
void TQUVFMXTreeViewData::Assign(rtl::TPersistent* Source) {
  TQUVFMXTreeViewBase::Assign(Source);
  if (auto* source = dynamic_cast<TQUVFMXTreeViewData*>(Source)) {
    FColumns->Assign(source->FColumns.get());
    FGroups->Assign(source->FGroups.get());
    FNodes->Assign(source->FNodes.get());
  }
}

// The old container stops notifying this tree, and the new one is asked to notify it.
void TQUVFMXTreeViewData::SetBitmapContainer(TQUVFMXBitmapContainer* AValue) {
  if (FBitmapContainer == AValue) return;
  if (FBitmapContainer) FBitmapContainer->RemoveFreeNotification(this);
  FBitmapContainer = AValue;
  // So that the tree hears when the container goes.
  if (FBitmapContainer) FBitmapContainer->FreeNotification(this);
}

// Dropping the pointer on removal keeps DoGetNodeIcon from asking a container that is gone.
void TQUVFMXTreeViewData::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TQUVFMXTreeViewBase::Notification(AComponent, AOperation);
  if (AOperation == rtl::opRemove && FBitmapContainer && AComponent == FBitmapContainer)
    FBitmapContainer = nullptr;
}

// Any exception from EndUpdate is swallowed. The method is noexcept, so a throw escaping it would
// terminate the program.
void TQUVFMXTreeViewData::EndUpdateAfterFailure() noexcept {
  try {
    EndUpdate();
  } catch (...) {
    // The first failure is the one that travels on.
  }
}

// AIndex is a position in the shown list, not a structure row. Anything outside that list gives
// null.
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetVisibleNode(int AIndex) const {
  return AIndex >= 0 && AIndex < FVisibleNodes.Count() ? FVisibleNodes.Items(AIndex) : nullptr;
}

// AIndex is a structure row. Out of range gives null, which is also the answer for the parent row
// -1 of a root.
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetNodeFromNodeStructure(int AIndex) {
  return AIndex >= 0 && AIndex < FNodeStructure.Count() ? FNodeStructure.Items(AIndex) : nullptr;
}

// ---- Row heights

double TQUVFMXTreeViewData::GetRowHeight(int ARow) {
  // ARow here is a shown-list position. A missing or unmeasured row counts the default height.
  TQUVFMXTreeViewVirtualNode* n = GetVisibleNode(ARow);
  return n && n->FCalculated ? n->FHeight : FDefaultRowHeight;
}

// Rows past the end of the shown list count the default height. For example, with 3 listed rows
// and ACount 5, the result is Heights(3) plus 2 times the default.
double TQUVFMXTreeViewData::GetRowsHeight(int ACount) {
  const int listed = std::clamp(ACount, 0, FVisibleNodes.Count());
  return FVisibleNodes.Heights(listed, FDefaultRowHeight) + std::max(ACount - listed, 0) * FDefaultRowHeight;
}

void TQUVFMXTreeViewData::HeightStateChanged(TQUVFMXTreeViewVirtualNode* ANode, bool AOldCalculated,
                                             double AOldHeight) {
  if (!AOldCalculated && !ANode->FCalculated) return;  // the row counts the default either way
  // Only shown rows take part in the height sums, so a hidden node is ignored. The pointer
  // comparison keeps a node whose row number matches another shown node from changing that node's
  // sum.
  const int i = FVisibleNodes.IndexOfRow(ANode->FRow);
  if (i >= 0 && FVisibleNodes.Items(i) == ANode) FVisibleNodes.HeightChanged(i, AOldCalculated, AOldHeight);
}

// ---- Field setters

void TQUVFMXTreeViewData::UpdateNodeCalculated(TQUVFMXTreeViewVirtualNode* ANode, bool AValue) {
  // The flag and the height are always set through these two methods so the shown list's sums
  // follow them. Writing FCalculated or FHeight directly would leave every later prefix height
  // stale.
  const bool oldCalculated = ANode->FCalculated;
  ANode->FCalculated = AValue;
  HeightStateChanged(ANode, oldCalculated, ANode->FHeight);
}

void TQUVFMXTreeViewData::UpdateNodeHeight(TQUVFMXTreeViewVirtualNode* ANode, double AValue) {
  const double oldHeight = ANode->FHeight;
  ANode->FHeight = AValue;
  HeightStateChanged(ANode, ANode->FCalculated, oldHeight);
}

void TQUVFMXTreeViewData::UpdateNodeCheckStates(TQUVFMXTreeViewVirtualNode* ANode,
                                                const TQUVFMXTreeViewNodeCheckStates& AValue) {
  // An all-unchecked state is stored as an empty vector. CheckStates() then hands out the shared
  // unchecked vector sized to the current column count.
  if (AValue == UncheckedStates())
    ANode->FCheckStates.clear();
  else
    ANode->FCheckStates = AValue;
}

const TQUVFMXTreeViewNodeCheckStates& TQUVFMXTreeViewData::UncheckedStates() const {
  // The cached vector is rebuilt whenever the column count changes, and a negative count gives an
  // empty one. A reference taken earlier can be invalidated by that rebuild.
  const size_t columns = static_cast<size_t>(std::max(FColumnCount, 0));
  if (FUncheckedStates.size() != columns) FUncheckedStates.assign(columns, false);
  return FUncheckedStates;
}

const TQUVFMXTreeViewNodeCheckStates& TQUVFMXTreeViewVirtualNode::CheckStates() const {
  // A node with an empty state and no tree answers with its own empty vector.
  return FCheckStates.empty() && FTreeView ? FTreeView->UncheckedStates() : FCheckStates;
}

namespace {
void StoreRects(TQUVFMXTreeViewVirtualNode* ANode, std::unique_ptr<TQUVFMXTreeViewRects[]>& ARects, int AWhich,
                const TQUVFMXTreeViewRects& AValue) {
  (void)ANode;
  // The array of four is allocated only when a first non-empty value arrives. Empty values on a
  // node without an array leave it unallocated, and Rects then reports the shared empty value.
  if (!ARects) {
    if (AValue.empty()) return;
    ARects = std::make_unique<TQUVFMXTreeViewRects[]>(4);
  }
  ARects[AWhich] = AValue;
}
}  // namespace

void TQUVFMXTreeViewData::UpdateNodeTextRects(TQUVFMXTreeViewVirtualNode* ANode, const TQUVFMXTreeViewRects& AValue) {
  StoreRects(ANode, ANode->FRects, 0, AValue);
}
void TQUVFMXTreeViewData::UpdateNodeBitmapRects(TQUVFMXTreeViewVirtualNode* ANode,
                                                const TQUVFMXTreeViewRects& AValue) {
  StoreRects(ANode, ANode->FRects, 1, AValue);
}
void TQUVFMXTreeViewData::UpdateNodeExpandRects(TQUVFMXTreeViewVirtualNode* ANode,
                                                const TQUVFMXTreeViewRects& AValue) {
  StoreRects(ANode, ANode->FRects, 2, AValue);
}
void TQUVFMXTreeViewData::UpdateNodeCheckRects(TQUVFMXTreeViewVirtualNode* ANode, const TQUVFMXTreeViewRects& AValue) {
  StoreRects(ANode, ANode->FRects, 3, AValue);
}
void TQUVFMXTreeViewData::UpdateNodeCacheReference(TQUVFMXTreeViewVirtualNode* ANode, TQUVFMXTreeViewCacheItem* AValue) {
  ANode->FCache = AValue;
}
void TQUVFMXTreeViewData::UpdateNodeExpanded(TQUVFMXTreeViewVirtualNode* ANode, bool AValue) {
  // The persistent node gets the same flag, because DoIsNodeExpanded reads it from there on the
  // next build or renumbering.
  ANode->FExpanded = AValue;
  if (ANode->FNode) ANode->FNode->FExpanded = AValue;
}
void TQUVFMXTreeViewData::UpdateNodeExtended(TQUVFMXTreeViewVirtualNode* ANode, bool AValue) { ANode->FExtended = AValue; }
void TQUVFMXTreeViewData::UpdateNodeTotalChildren(TQUVFMXTreeViewVirtualNode* ANode, int AValue) {
  ANode->FTotalChildren = AValue;
}
void TQUVFMXTreeViewData::UpdateNodeChildren(TQUVFMXTreeViewVirtualNode* ANode, int AValue) { ANode->FChildren = AValue; }
void TQUVFMXTreeViewData::UpdateNodeIndex(TQUVFMXTreeViewVirtualNode* ANode, int AValue) { ANode->FIndex = AValue; }
void TQUVFMXTreeViewData::UpdateNodeRow(TQUVFMXTreeViewVirtualNode* ANode, int AValue) { ANode->FRow = AValue; }
void TQUVFMXTreeViewData::UpdateNodeLevel(TQUVFMXTreeViewVirtualNode* ANode, int AValue) { ANode->FLevel = AValue; }
void TQUVFMXTreeViewData::UpdateNodeParentNode(TQUVFMXTreeViewVirtualNode* ANode, int AValue) {
  ANode->FParentNode = AValue;
}

void TQUVFMXTreeViewData::UpdateNode(TQUVFMXTreeViewVirtualNode* ANode) {
  // Does nothing before the first build, during destruction, or while FBlockUpdateNode is set.
  if (!ANode || IsDestroying() || !FNodeListBuild || FBlockUpdateNode) return;
  // Marking the row unmeasured returns its height to the default in the sums until it is measured
  // again. Inside an update bracket only this flag changes.
  UpdateNodeCalculated(ANode, false);
  if (FUpdateCount <= 0) {
    UpdateNodesCache(true, false);
    Repaint();
  }
}

// ---- Model answers

void TQUVFMXTreeViewData::DoGetNumberOfNodes(TQUVFMXTreeViewVirtualNode* ANode, int& ANumberOfNodes) {
  // A null or unlinked node answers with the root collection's count. This is how BuildNodeList's
  // unlinked starting node obtains the number of roots.
  TQUVFMXTreeViewNode* n = ANode ? ANode->FNode : nullptr;
  ANumberOfNodes = n ? n->NodeCount() : FNodes->Count();
}

void TQUVFMXTreeViewData::DoGetNodeText(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, TQUVFMXTreeViewNodeTextMode,
                                        std::string& AText) {
  TQUVFMXTreeViewNode* n = ANode ? ANode->FNode : nullptr;
  // A column outside the node's values leaves AText untouched, so the caller's initial value
  // stands. The check-type and checked queries below follow the same rule.
  if (n && AColumn >= 0 && AColumn < n->FValues->Count()) AText = n->FValues->GetItem(AColumn)->Text();
}

void TQUVFMXTreeViewData::DoGetNodeCheckType(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                             TQUVFMXTreeViewNodeCheckType& ACheckType) {
  TQUVFMXTreeViewNode* n = ANode ? ANode->FNode : nullptr;
  if (n && AColumn >= 0 && AColumn < n->FValues->Count()) ACheckType = n->FValues->GetItem(AColumn)->CheckType();
}

void TQUVFMXTreeViewData::DoIsNodeChecked(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& AChecked) {
  TQUVFMXTreeViewNode* n = ANode ? ANode->FNode : nullptr;
  if (n && AColumn >= 0 && AColumn < n->FValues->Count()) AChecked = n->FValues->GetItem(AColumn)->Checked();
}

void TQUVFMXTreeViewData::DoIsNodeExpanded(TQUVFMXTreeViewVirtualNode* ANode, bool& AExpanded) {
  if (ANode && ANode->FNode) AExpanded = ANode->FNode->FExpanded;
}

void TQUVFMXTreeViewData::DoIsNodeExtended(TQUVFMXTreeViewVirtualNode* ANode, bool& AExtended) {
  if (ANode && ANode->FNode) AExtended = ANode->FNode->FExtended;
}

void TQUVFMXTreeViewData::DoIsNodeEnabled(TQUVFMXTreeViewVirtualNode* ANode, bool& AEnabled) {
  if (ANode && ANode->FNode) AEnabled = ANode->FNode->FEnabled;
}

void TQUVFMXTreeViewData::DoGetNodeIcon(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ALarge,
                                        fmx::TBitmap*& AIcon) {
  TQUVFMXTreeViewNode* n = ANode ? ANode->FNode : nullptr;
  // A missing node or a column outside its values leaves AIcon as it came in.
  if (!n || AColumn < 0 || AColumn >= n->FValues->Count()) return;
  TQUVFMXTreeViewNodeValue* v = n->FValues->GetItem(AColumn);
  // The choice follows the virtual node's expanded flag, not the persistent one.
  const bool expanded = ANode->FExpanded;
  const std::string& name = expanded ? (ALarge ? v->ExpandedIconLargeName() : v->ExpandedIconName())
                                     : (ALarge ? v->CollapsedIconLargeName() : v->CollapsedIconName());
  fmx::TBitmap* own = expanded ? (ALarge ? v->ExpandedIconLarge() : v->ExpandedIcon())
                               : (ALarge ? v->CollapsedIconLarge() : v->CollapsedIcon());
  // A named bitmap found in the container wins. The node's own bitmap is used when the lookup
  // finds nothing or does not run, and an AIcon already set on entry is kept when no lookup runs.
  if (FBitmapContainer && !name.empty()) AIcon = FBitmapContainer->FindBitmap(name).get();
  if (!AIcon) AIcon = own;
}

// ---- Building the node list

void TQUVFMXTreeViewData::GetNodeForNodeData(TQUVFMXTreeViewVirtualNode* ANode) {
  if (!ANode) return;
  // The parent is found through the structure, so its row must already be there. In pre-order
  // every parent precedes its children, which makes this hold during a build.
  TQUVFMXTreeViewVirtualNode* parent = GetNodeFromNodeStructure(ANode->FParentNode);
  TQUVFMXTreeViewNode* parentItem = parent ? parent->FNode : nullptr;
  const int count = parentItem ? parentItem->NodeCount() : FNodes->Count();
  // An index outside the parent's children leaves both links as they were.
  if (ANode->FIndex < 0 || ANode->FIndex >= count) return;
  TQUVFMXTreeViewNode* item = parentItem ? parentItem->ChildNode(ANode->FIndex) : FNodes->GetItem(ANode->FIndex);
  // The links stay mutual: neither side keeps pointing at a partner that has moved on.
  if (ANode->FNode && ANode->FNode != item && ANode->FNode->FVirtualNode == ANode) ANode->FNode->FVirtualNode = nullptr;
  if (item->FVirtualNode && item->FVirtualNode != ANode && item->FVirtualNode->FNode == item)
    item->FVirtualNode->FNode = nullptr;
  ANode->FNode = item;
  item->FVirtualNode = ANode;
}

void TQUVFMXTreeViewData::AskModelState(TQUVFMXTreeViewVirtualNode* ANode) {
  // Re-reads the link, the expanded and extended flags and the check states, which is needed after
  // a row's index or parent changed. The child count and visibility are not asked again.
  GetNodeForNodeData(ANode);
  bool expanded = false;
  DoIsNodeExpanded(ANode, expanded);
  UpdateNodeExpanded(ANode, expanded);
  bool extended = false;
  DoIsNodeExtended(ANode, extended);
  UpdateNodeExtended(ANode, extended);
  TQUVFMXTreeViewNodeCheckStates checks(static_cast<size_t>(std::max(FColumnCount, 0)));
  for (int c = 0; c < FColumnCount; ++c) {
    bool checked = false;
    DoIsNodeChecked(ANode, c, checked);
    checks[static_cast<size_t>(c)] = checked;
  }
  UpdateNodeCheckStates(ANode, checks);
}

void TQUVFMXTreeViewData::BuildNodeList() {
  // Does nothing while a build is current, and ClearNodeList clears FNodeListBuild to force a new
  // one.
  if (FNodeListBuild) return;
  NodeStructureCleared();
  FNodeStructure.Clear();
  FVisibleNodes.Clear();
  FNodeListTruncated = false;
  FTotalRowHeight = 1.0;
  SetRowCount(0);

  // Depth first without recursion: one frame per node whose children are being built.
  struct TFrame {
    // Node the frame belongs to; for the bottom frame this is the pseudo node.
    TQUVFMXTreeViewVirtualNode* Node;
    int Children;    // as many as will be built
    int Next;        // the next child to build
    // Set for the pseudo node so every root is judged on its own visibility.
    bool ChildShown; // the children's parent is shown and expanded
    int Total;       // descendants built so far
  };
  std::vector<TFrame> stack;
  // The pseudo node stands in as the parent of the roots. It is never added to FNodeStructure and
  // has no persistent link, so the root collection's count becomes its child count.
  auto pseudo = std::make_unique<TQUVFMXTreeViewVirtualNode>(this);
  TQUVFMXTreeViewNodeCheckStates checks;  // one buffer for every node's asking

  auto start = [&](TQUVFMXTreeViewVirtualNode* n, int parentRow, int index, int level, bool parentShown,
                   std::unique_ptr<TQUVFMXTreeViewVirtualNode> owned) {
    // Rows are handed out as the structure grows, so a node's row is its pre-order position. A
    // node at MaxLevel or deeper is not asked for children.
    const bool isPseudo = !owned;
    UpdateNodeRow(n, FNodeStructure.Count());
    UpdateNodeParentNode(n, parentRow);
    UpdateNodeIndex(n, index);
    UpdateNodeLevel(n, level);
    if (!isPseudo) GetNodeForNodeData(n);
    int children = 0;
    if (level < MaxLevel) DoGetNumberOfNodes(n, children);
    children = std::max(children, 0);
    UpdateNodeChildren(n, children);
    UpdateNodeCalculated(n, false);
    UpdateNodeHeight(n, FDefaultRowHeight);
    bool expanded = false;
    if (!isPseudo) DoIsNodeExpanded(n, expanded);
    UpdateNodeExpanded(n, expanded);
    bool extended = false;
    DoIsNodeExtended(n, extended);
    UpdateNodeExtended(n, extended);
    bool shown = true;
    if (!isPseudo) {
      checks.assign(static_cast<size_t>(std::max(FColumnCount, 0)), false);
      for (int c = 0; c < FColumnCount; ++c) {
        bool checked = false;
        DoIsNodeChecked(n, c, checked);
        checks[static_cast<size_t>(c)] = checked;
      }
      UpdateNodeCheckStates(n, checks);
      bool visible = true;
      DoIsNodeVisible(n, visible);
      // A node is shown only when it is visible and either a root or the child of a shown,
      // expanded parent. For example, a visible child of a collapsed root gets a row but no shown
      // entry.
      shown = visible && (level == 0 || parentShown);
      FNodeStructure.Add(std::move(owned));
      if (shown) {
        FVisibleNodes.Add(n);
        FTotalRowHeight += n->FHeight;
      }
    }
    // A frame is pushed even for a leaf. With Children 0 it is popped on the next turn, which
    // passes its total up.
    stack.push_back({n, children, 0, isPseudo || (shown && expanded), 0});
  };

  // The pseudo node takes parent -1, index -1 and level -1, so level -1 below MaxLevel lets it ask
  // for the root count.
  start(pseudo.get(), -1, -1, -1, true, nullptr);
  while (!stack.empty()) {
    const size_t top = stack.size() - 1;
    TFrame& f = stack[top];
    if (f.Next < f.Children) {
      // Once the limit is reached, each open frame hits this test in turn and has its child count
      // cut to the children already built. For example, with a limit of 3 and two roots that have
      // two children each, the first root and its children fill rows 0 to 2 and the pseudo node's
      // count drops to 1.
      if (FNodeStructure.Count() >= FMaxNodeCount) {
        // The limit: this node keeps only the children built so far.
        FNodeListTruncated = true;
        f.Children = f.Next;
        UpdateNodeChildren(f.Node, f.Children);
        continue;
      }
      const int index = f.Next++;
      const bool isRootLevel = f.Node == pseudo.get();
      auto child = std::make_unique<TQUVFMXTreeViewVirtualNode>(this);
      TQUVFMXTreeViewVirtualNode* c = child.get();
      start(c, isRootLevel ? -1 : f.Node->FRow, index, isRootLevel ? 0 : f.Node->FLevel + 1, f.ChildShown,
            std::move(child));
      continue;
    }
    // The frame is copied first, because pop_back invalidates the reference f.
    const TFrame done = f;
    stack.pop_back();
    if (done.Node != pseudo.get()) UpdateNodeTotalChildren(done.Node, done.Total);
    // A finished subtree adds itself plus its descendants to the parent's total.
    if (!stack.empty()) stack.back().Total += 1 + done.Total;
  }
  SetRowCount(FVisibleNodes.Count());
  // An empty result leaves FNodeListBuild false, so the next call builds again, and the insert and
  // remove methods keep returning early meanwhile.
  FNodeListBuild = FNodeStructure.Count() > 0;
}

// ---- Inserting

bool TQUVFMXTreeViewData::CanHoldChildOf(TQUVFMXTreeViewVirtualNode* AParentNode) const {
  // New rows are refused once the list was cut at the limit, once the limit is reached, or below a
  // parent at MaxLevel.
  return FNodeStructure.Count() < FMaxNodeCount && !FNodeListTruncated &&
         (!AParentNode || AParentNode->FLevel < MaxLevel);
}

int TQUVFMXTreeViewData::GetInsertPosition(TQUVFMXTreeViewVirtualNode* ANode, bool AFindRoot, bool AInsert) {
  // The result is a position in the shown list. With AInsert it is the first shown row after
  // ANode's row, which is where the new row goes; otherwise it is ANode's own shown index, or -1
  // when ANode is hidden.
  if (!ANode) return -1;
  if (ANode->FRow == 0) return 0;
  TQUVFMXTreeViewVirtualNode* p = GetNodeFromNodeStructure(AInsert ? ANode->FRow - 1 : ANode->FRow);
  if (AFindRoot)
    while (p && p->FParentNode != -1) {
      TQUVFMXTreeViewVirtualNode* up = GetNodeFromNodeStructure(p->FParentNode);
      if (!up) break;
      p = up;
    }
  if (!p) return -1;
  // The list is in row order, so the place is found by binary search whatever is hidden.
  if (AInsert) return FVisibleNodes.LowerBound(ANode->FRow + 1);
  return FVisibleNodes.IndexOfRow(ANode->FRow);
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::InsertVirtualNode(int AIndex, TQUVFMXTreeViewVirtualNode* AParentNode) {
  if (IsDestroying() || !FNodeListBuild || !CanHoldChildOf(AParentNode)) return nullptr;
  // The node is handed to InsertNodeInternal, which takes ownership at once.
  auto* node = new TQUVFMXTreeViewVirtualNode(this);
  if (AParentNode) {
    // Without a matching sibling the row is just after the parent's subtree, which appends the new
    // child.
    int row = AParentNode->FRow + AParentNode->FTotalChildren + 1;
    if (AIndex < AParentNode->FChildren) {
      // Step over the siblings' subtrees to the child with that index.
      int r = AParentNode->FRow + 1;
      for (int k = 0; k < AParentNode->FChildren && r < FNodeStructure.Count(); ++k) {
        TQUVFMXTreeViewVirtualNode* sibling = Node(r);
        if (sibling->FIndex == AIndex) {
          row = r;
          break;
        }
        r += sibling->FTotalChildren + 1;
      }
    }
    InsertNodeInternal(AParentNode, AIndex, row, node);
  } else if (FNodeStructure.Count() == 0) {
    InsertNodeInternal(nullptr, 0, 0, node);
  } else {
    TQUVFMXTreeViewVirtualNode* lastRoot = GetLastRootVirtualNode();
    // A root goes after the last root's subtree, at the end, unless an existing root already has
    // that index. In that case the roots are walked by skipping whole subtrees.
    int row = lastRoot->FRow + lastRoot->FTotalChildren + 1;
    if (lastRoot->FIndex >= AIndex)
      for (int r = 0; r < FNodeStructure.Count(); r += Node(r)->FTotalChildren + 1)
        if (Node(r)->FIndex == AIndex) {
          row = r;
          break;
        }
    InsertNodeInternal(nullptr, AIndex, row, node);
  }
  return node;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::AddVirtualNode(TQUVFMXTreeViewVirtualNode* AParentNode) {
  if (IsDestroying() || !FNodeListBuild) return nullptr;
  // Appending means using the next free index: the parent's child count, or the last root's index
  // plus one.
  if (AParentNode) return InsertVirtualNode(AParentNode->FChildren, AParentNode);
  TQUVFMXTreeViewVirtualNode* lastRoot = GetLastRootVirtualNode();
  return InsertVirtualNode(lastRoot ? lastRoot->FIndex + 1 : 0, nullptr);
}

void TQUVFMXTreeViewData::RenumberAfterInsert(TQUVFMXTreeViewVirtualNode* ANode) {
  // Every row after the new one moves down by one. Parent rows beyond the new node's parent shift
  // too, and later siblings move up one in index. For example, inserting at row 3 under row 1
  // turns old row 3 (index 1 under 1) into row 4 with index 2, and its child at old row 4 becomes
  // row 5 with parent 4.
  const int parentRow = ANode->FParentNode;
  for (int r = ANode->FRow + 1; r < FNodeStructure.Count(); ++r) {
    TQUVFMXTreeViewVirtualNode* n = Node(r);
    UpdateNodeRow(n, n->FRow + 1);
    // A bumped parent row becomes larger than parentRow + 1, so the index test that follows never
    // matches it.
    if (n->FParentNode > parentRow) UpdateNodeParentNode(n, n->FParentNode + 1);
    if (n->FParentNode == parentRow) UpdateNodeIndex(n, n->FIndex + 1);
    // Every shifted row is re-linked to its persistent node by its new index, which makes an
    // insert linear in the rows below it.
    AskModelState(n);
  }
}

void TQUVFMXTreeViewData::InsertNodeInternal(TQUVFMXTreeViewVirtualNode* AParentNode, int AIndex, int ARow,
                                             TQUVFMXTreeViewVirtualNode* ANode) {
  // The structure takes the node over.
  std::unique_ptr<TQUVFMXTreeViewVirtualNode> owned(ANode);
  if (!FNodeListBuild || IsDestroying() || !ANode) return;
  // A parent whose row lies outside the structure is treated as absent, and the node goes in as a
  // root.
  if (AParentNode && (AParentNode->FRow < 0 || AParentNode->FRow >= FNodeStructure.Count())) AParentNode = nullptr;
  if (AParentNode) {
    // Every ancestor's subtree grows by one row, but only the direct parent gains a child.
    for (TQUVFMXTreeViewVirtualNode* p = AParentNode; p; p = GetNodeFromNodeStructure(p->FParentNode))
      UpdateNodeTotalChildren(p, p->FTotalChildren + 1);
    UpdateNodeChildren(AParentNode, AParentNode->FChildren + 1);
  }
  // A row outside 0 to Count() appends.
  if (ARow < 0 || ARow > FNodeStructure.Count()) ARow = FNodeStructure.Count();
  UpdateNodeIndex(ANode, AIndex);
  UpdateNodeRow(ANode, ARow);
  UpdateNodeParentNode(ANode, AParentNode ? AParentNode->FRow : -1);
  UpdateNodeLevel(ANode, AParentNode ? AParentNode->FLevel + 1 : 0);
  UpdateNodeHeight(ANode, FDefaultRowHeight);
  AskModelState(ANode);
  FNodeStructure.Insert(ARow, std::move(owned));
  bool parentVisible = true;
  if (AParentNode) DoIsNodeVisible(AParentNode, parentVisible);
  // Renumbering comes before the shown-list edits, so LowerBound below sees the shifted rows and
  // the list stays sorted.
  RenumberAfterInsert(ANode);

  if (!AParentNode) {
    // A new root is shown without asking its visibility, and it counts the default height.
    SetRowCount(FRowCount + 1);
    FTotalRowHeight += FDefaultRowHeight;
    const int position = GetInsertPosition(ANode, true, true);
    if (position < 0 || position >= FVisibleNodes.Count())
      FVisibleNodes.Add(ANode);
    else
      FVisibleNodes.Insert(position, ANode);
  } else if (AParentNode->FExpanded && parentVisible) {
    // What showing the parent's children again would give: the new row appears at its place
    // when the parent is shown and enabled and the row itself is visible.
    bool enabled = true;
    DoIsNodeEnabled(AParentNode, enabled);
    bool visible = true;
    // A parent row found in the shown list is what proves the parent is shown. An expanded parent
    // that is itself hidden gets no shown child.
    if (enabled && FVisibleNodes.IndexOfRow(AParentNode->FRow) >= 0) DoIsNodeVisible(ANode, visible);
    if (enabled && visible && FVisibleNodes.IndexOfRow(AParentNode->FRow) >= 0) {
      FVisibleNodes.Insert(FVisibleNodes.LowerBound(ANode->FRow), ANode);
      SetRowCount(FRowCount + 1);
      FTotalRowHeight += ANode->FHeight;
    }
  }
  RefreshAfterChange();
}

void TQUVFMXTreeViewData::RefreshAfterChange() {
  // Inside an update bracket its outermost end rebuilds once.
  if (FUpdateCount > 0) {
    if (!FInsertingItem) FResetRequested = true;
    return;
  }
  ResetNodes(false);
  UpdateTreeView();
  Repaint();
}

void TQUVFMXTreeViewData::InsertItemInternal(TQUVFMXTreeViewNode* AItem) {
  // Adds a row for a persistent node newly placed in its collection. The parent row is found
  // through the collection's owner node and that node's link.
  if (IsDestroying() || !FNodeListBuild || !AItem) return;
  auto* collection = static_cast<TQUVFMXTreeViewNodes*>(AItem->Collection());
  if (!collection) return;
  TQUVFMXTreeViewNode* parentItem = collection->Node();
  TQUVFMXTreeViewVirtualNode* parent = parentItem ? parentItem->FVirtualNode : nullptr;
  // Below a node without a row, or below the last level, a full build makes no row either.
  if (parentItem && (!parent || parent->FLevel >= MaxLevel)) return;
  // At the limit the list is dropped, so the next full build decides which rows exist.
  if (FNodeListTruncated || FNodeStructure.Count() >= FMaxNodeCount) {
    // At the node limit only a full build knows which nodes get rows.
    FNodeListBuild = false;
    UpdateTreeViewCache();
    return;
  }
  const int last = collection->Count() - 1;
  // The last item is recognised without calling Index(). Any other item asks its own index.
  const int index = last >= 0 && collection->GetItem(last) == AItem ? last : AItem->Index();
  // A new persistent node's row is measured when shown; the rows measured before stay so.
  if (FUpdateCount > 0) FRowsOnlyChanged = true;
  // The guard is taken over FInsertingItem for the insertion, which RefreshAfterChange reads to
  // skip requesting a full reset.
  TQUVFMXTreeViewFlagGuard inserting(FInsertingItem);
  InsertVirtualNode(index, parent);
}

// ---- Removing

void TQUVFMXTreeViewData::HideRows(int AFromRow, int AToRow) {
  // Removes the shown entries whose rows lie in [AFromRow, AToRow] and takes their heights and
  // count off the totals. For example, with shown rows 2 5 6 9, hiding 4 to 8 gives first 1 and
  // end 3, which removes rows 5 and 6.
  const int first = FVisibleNodes.LowerBound(AFromRow);
  const int end = FVisibleNodes.LowerBound(AToRow + 1);
  for (int i = end - 1; i >= first; --i) FTotalRowHeight -= FVisibleNodes.Items(i)->FHeight;
  SetRowCount(FRowCount - (end - first));
  FVisibleNodes.Delete(first, end - first);
}

void TQUVFMXTreeViewData::RemoveNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARenumber,
                                             TQUVFMXTreeViewNodeRemoveInfo& AInfo) {
  if (IsDestroying() || !FNodeListBuild || !ANode) return;
  const int oldCount = FNodeStructure.Count();
  // The subtree is the contiguous rows row to row + total.
  const int row = ANode->FRow, total = ANode->FTotalChildren, parentRow = ANode->FParentNode;
  TQUVFMXTreeViewVirtualNode* parent = GetNodeFromNodeStructure(parentRow);
  // Every ancestor loses the subtree plus the node itself, and the parent loses one direct child.
  for (TQUVFMXTreeViewVirtualNode* p = parent; p; p = GetNodeFromNodeStructure(p->FParentNode))
    UpdateNodeTotalChildren(p, p->FTotalChildren - total - 1);
  if (parent) UpdateNodeChildren(parent, parent->FChildren - 1);
  HideRows(row, row + total);
  // Selection entries are dropped bottom-up before the structure delete destroys those nodes.
  for (int r = row + total; r > row; --r) RemoveNodeFromSelection(Node(r));
  AInfo.Row = row;
  AInfo.ParentRow = parentRow;
  RemoveNodeFromSelection(ANode);
  FNodeStructure.Delete(row, total + 1);
  AInfo.Count = oldCount - FNodeStructure.Count();
  // Without renumbering, the rows after the gap keep their old numbers until UpdateNodesInternal
  // runs with this AInfo.
  if (ARenumber) UpdateNodesInternal(AInfo);
}

void TQUVFMXTreeViewData::UpdateNodesInternal(const TQUVFMXTreeViewNodeRemoveInfo& AInfo) {
  // Shifts every later row up by the removed count, parent rows beyond the removed parent by the
  // same amount, and later siblings down one in index. For example, removing row 3 with two
  // descendants under parent 1 (Count 3) turns old row 6, index 2 under 1, into row 3 with index
  // 1.
  for (int r = std::max(AInfo.Row, 0); r < FNodeStructure.Count(); ++r) {
    TQUVFMXTreeViewVirtualNode* n = Node(r);
    UpdateNodeRow(n, n->FRow - AInfo.Count);
    if (n->FParentNode > AInfo.ParentRow) UpdateNodeParentNode(n, n->FParentNode - AInfo.Count);
    if (n->FParentNode == AInfo.ParentRow) UpdateNodeIndex(n, n->FIndex - 1);
    AskModelState(n);
  }
  if (!FBlockUpdate) RefreshAfterChange();
}

void TQUVFMXTreeViewData::RemoveItemInternal(TQUVFMXTreeViewNode* AItem, bool ARenumber,
                                             TQUVFMXTreeViewNodeRemoveInfo& AInfo) {
  // AInfo is reset first, so callers read zeros when nothing was removed.
  AInfo = TQUVFMXTreeViewNodeRemoveInfo();
  if (IsDestroying() || !FNodeListBuild || !AItem) return;
  RemoveNodeInternal(AItem->FVirtualNode, ARenumber, AInfo);
}

void TQUVFMXTreeViewData::RemoveVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  TQUVFMXTreeViewNodeRemoveInfo info;
  RemoveNodeInternal(ANode, true, info);
}

void TQUVFMXTreeViewData::RemoveNode(TQUVFMXTreeViewNode* ANode) { delete ANode; }

void TQUVFMXTreeViewData::RemoveVirtualNodes(const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes) {
  RemoveInOnePass(ANodes, {});
}

void TQUVFMXTreeViewData::RemoveNodes(const std::vector<TQUVFMXTreeViewNode*>& ANodes) { RemoveInOnePass({}, ANodes); }

void TQUVFMXTreeViewData::FreeTopmost(const std::vector<TQUVFMXTreeViewNode*>& ANodes) {
  // Only nodes whose ancestors stay are freed here: the others go with those ancestors.
  const std::unordered_set<TQUVFMXTreeViewNode*> given(ANodes.begin(), ANodes.end());
  std::unordered_set<TQUVFMXTreeViewNode*> taken;
  std::map<rtl::TCollection*, std::vector<rtl::TCollectionItem*>> byCollection;
  for (TQUVFMXTreeViewNode* n : ANodes) {
    if (!n || n->TreeView() != this || !taken.insert(n).second) continue;
    bool below = false;
    for (TQUVFMXTreeViewNode* p = n->GetParent(); p && !below; p = p->GetParent()) below = given.count(p) > 0;
    if (!below) byCollection[n->Collection()].push_back(n);
  }
  // The rows are already gone: the nodes must not look for them.
  ++FBlockRemoveNode;
  try {
    for (auto& [collection, items] : byCollection) collection->DeleteItems(items);
  } catch (...) {
    // The counter is lowered before rethrowing, so a failure leaves the block level as it was.
    --FBlockRemoveNode;
    throw;
  }
  --FBlockRemoveNode;
}

void TQUVFMXTreeViewData::RemoveInOnePass(const std::vector<TQUVFMXTreeViewVirtualNode*>& ARows,
                                          const std::vector<TQUVFMXTreeViewNode*>& APersistent) {
  if (IsDestroying()) return;
  // All counts below use the row numbers from before the removal, until DeleteMarked compacts the
  // structure.
  const int count = FNodeStructure.Count();
  // Each row's subtree is a range of rows: mark their union.
  std::vector<int> edges(static_cast<size_t>(count) + 1, 0);
  auto mark = [&](TQUVFMXTreeViewVirtualNode* ANode) {
    // A node not found at its recorded row, or belonging to another tree, marks nothing.
    if (!ANode || ANode->FTreeView != this || ANode->FRow < 0 || ANode->FRow >= count || Node(ANode->FRow) != ANode)
      return;
    // Difference array: +1 at the subtree's first row and -1 just past its last. A running sum
    // above zero marks a row gone, and a node listed with its own descendant just counts to 2. For
    // example, with 6 rows, marking row 1 (total 2) and row 2 (total 0) gives depths 0 1 2 1 0 0,
    // so rows 1 to 3 go.
    ++edges[static_cast<size_t>(ANode->FRow)];
    --edges[static_cast<size_t>(ANode->FRow + ANode->FTotalChildren + 1)];
  };
  if (FNodeListBuild) {
    for (TQUVFMXTreeViewVirtualNode* n : ARows) mark(n);
    for (TQUVFMXTreeViewNode* n : APersistent)
      if (n && n->TreeView() == this) mark(n->FVirtualNode);
  }
  std::vector<uint8_t> gone(static_cast<size_t>(count), 0);
  std::vector<int> goneBefore(static_cast<size_t>(count) + 1, 0);  // removed rows above each row
  int first = -1;
  for (int r = 0, depth = 0; r < count; ++r) {
    depth += edges[static_cast<size_t>(r)];
    gone[static_cast<size_t>(r)] = depth > 0;
    if (depth > 0 && first < 0) first = r;
    // goneBefore[r] counts the removed rows above r, which is [0,0,1,2,3,3,3] in that example. A
    // survivor's new row is r minus that count.
    goneBefore[static_cast<size_t>(r) + 1] = goneBefore[static_cast<size_t>(r)] + (depth > 0);
  }
  // Frees the difference array's memory early.
  edges = {};
  if (first < 0) {
    // With no rows marked, the persistent nodes are still freed, because they may have no rows,
    // and the cache is refreshed.
    FreeTopmost(APersistent);
    if (!APersistent.empty() && !FBlockUpdate) UpdateTreeViewCache();
    return;
  }

  // Selection entries are dropped bottom-up before the nodes are destroyed.
  for (int r = count - 1; r >= first; --r)
    if (gone[static_cast<size_t>(r)]) RemoveNodeFromSelection(Node(r));
  // The shown entries of removed rows are dropped in one pass, and the result is taken off
  // FTotalRowHeight.
  const double heights = FVisibleNodes.DeleteIf(
      [&](const TQUVFMXTreeViewVirtualNode* ANode) { return gone[static_cast<size_t>(ANode->FRow)] != 0; });
  FTotalRowHeight -= heights;
  SetRowCount(FVisibleNodes.Count());
  FreeTopmost(APersistent);

  // Counts of the rows that stay, from the old numbering: descendants gone inside a row's range,
  // and children gone from under it (the topmost removed rows, each skipped with its subtree).
  auto before = [&](int ARow) { return goneBefore[static_cast<size_t>(ARow)]; };
  // A surviving row loses the removed rows inside its range. In the example, row 0 with 5
  // descendants loses goneBefore[6] - goneBefore[1] = 3 and keeps 2.
  for (int r = 0; r < count; ++r) {
    TQUVFMXTreeViewVirtualNode* n = Node(r);
    if (gone[static_cast<size_t>(r)] || n->FTotalChildren == 0) continue;
    const int inside = before(r + n->FTotalChildren + 1) - before(r + 1);
    if (inside > 0) UpdateNodeTotalChildren(n, n->FTotalChildren - inside);
  }
  std::vector<int> childrenGone(static_cast<size_t>(count) + 1, 0);  // by parent row + 1
  // Each topmost removed row counts against its parent and is skipped together with its subtree.
  // Later surviving siblings drop their index by that count, and every survivor takes its new row
  // and parent row. In the example, old row 4 (index 1 under 0) becomes row 1 with index 0.
  for (int r = first; r < count;) {
    TQUVFMXTreeViewVirtualNode* n = Node(r);
    // Indexed by the parent's old row plus one, so the roots' parent -1 uses slot 0.
    const size_t parent = static_cast<size_t>(n->FParentNode + 1);
    if (gone[static_cast<size_t>(r)]) {
      ++childrenGone[parent];
      r += n->FTotalChildren + 1;
      continue;
    }
    if (childrenGone[parent] > 0) UpdateNodeIndex(n, n->FIndex - childrenGone[parent]);
    UpdateNodeRow(n, r - before(r));
    if (n->FParentNode >= 0) UpdateNodeParentNode(n, n->FParentNode - before(n->FParentNode));
    ++r;
  }
  // This runs before DeleteMarked, while Node(p) still answers by the old numbering the counts
  // were kept in.
  for (int p = 0; p < count; ++p)
    if (const int k = childrenGone[static_cast<size_t>(p) + 1]; k > 0) UpdateNodeChildren(Node(p), Node(p)->FChildren - k);
  // Destroys the marked nodes and closes up the rest in order.
  FNodeStructure.DeleteMarked(gone);
  // The rows below the first removed one are numbered anew: their answers may have changed.
  for (int r = first; r < FNodeStructure.Count(); ++r) AskModelState(Node(r));
  if (!FBlockUpdate) RefreshAfterChange();
}

void TQUVFMXTreeViewData::RemoveVirtualNodeChildren(TQUVFMXTreeViewVirtualNode* ANode) {
  if (!ANode) return;
  // Each removal renumbers; the last child first keeps the rows before it in place.
  while (ANode->FChildren > 0 && ANode->FTotalChildren > 0) {
    TQUVFMXTreeViewVirtualNode* last = GetLastChildVirtualNode(ANode);
    if (!last) break;
    RemoveVirtualNode(last);
  }
}

void TQUVFMXTreeViewData::RemoveNodeChildren(TQUVFMXTreeViewNode* ANode) {
  if (ANode) ANode->RemoveChildren();
}

// ---- Visible list

void TQUVFMXTreeViewData::ShowDescendants(TQUVFMXTreeViewVirtualNode* ANode, int APosition) {
  std::vector<TQUVFMXTreeViewVirtualNode*> shown;
  const int end = ANode->FRow + ANode->FTotalChildren;
  for (int r = ANode->FRow + 1; r <= end && r < FNodeStructure.Count();) {
    TQUVFMXTreeViewVirtualNode* d = Node(r);
    bool visible = true;
    DoIsNodeVisible(d, visible);
    if (visible) {
      shown.push_back(d);
      FTotalRowHeight += d->FHeight;
    }
    // A visible, expanded row steps into its children; any other row jumps past its whole subtree.
    r += (!d->FExpanded || !visible) ? d->FTotalChildren + 1 : 1;
  }
  SetRowCount(FRowCount + static_cast<int>(shown.size()));
  FVisibleNodes.Insert(APosition, shown);
}

void TQUVFMXTreeViewData::UpdateVisibleNodes(TQUVFMXTreeViewVirtualNode* ANode) {
  if (!ANode) return;
  if (ANode->FExpanded) {
    // The expanded node must itself be shown, visible and enabled, or nothing changes.
    const int position = GetInsertPosition(ANode, ANode->FParentNode == -1, false);
    bool enabled = true;
    DoIsNodeEnabled(ANode, enabled);
    bool visible = true;
    DoIsNodeVisible(ANode, visible);
    if (position == -1 || !visible || !enabled) return;
    // Rows already shown below it are taken out first, so none is listed twice.
    HideRows(ANode->FRow + 1, ANode->FRow + ANode->FTotalChildren);
    ShowDescendants(ANode, position + 1);
  } else {
    // Hiding first matters: the rows leave the shown list before being marked unmeasured, so their
    // height changes do not touch the sums.
    HideRows(ANode->FRow + 1, ANode->FRow + ANode->FTotalChildren);
    for (int r = ANode->FRow + 1; r <= ANode->FRow + ANode->FTotalChildren; ++r) UpdateNodeCalculated(Node(r), false);
  }
}

// ---- Expanding and collapsing

void TQUVFMXTreeViewData::SetExpandedField(TQUVFMXTreeViewVirtualNode* ANode, bool AValue) {
  UpdateNodeExpanded(ANode, AValue);
}

void TQUVFMXTreeViewData::ExpandNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse) {
  // Does nothing for a node that is already expanded. With ARecurse every descendant is flagged
  // too, before the shown list is worked out.
  if (IsDestroying() || !ANode || ANode->FExpanded) return;
  SetExpandedField(ANode, true);
  if (ARecurse)
    for (int r = ANode->FRow + 1; r <= ANode->FRow + ANode->FTotalChildren; ++r) SetExpandedField(Node(r), true);
  UpdateVisibleNodes(ANode);
  if (!FBlockUpdate) RefreshAfterChange();
}

void TQUVFMXTreeViewData::CollapseNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse) {
  // Does nothing for a node that is already collapsed or before a build. Unlike expanding, it
  // refreshes and repaints whatever FBlockUpdate says.
  if (!ANode || !ANode->FExpanded || !FNodeListBuild || IsDestroying()) return;
  SetExpandedField(ANode, false);
  if (ARecurse)
    for (int r = ANode->FRow + 1; r <= ANode->FRow + ANode->FTotalChildren; ++r) SetExpandedField(Node(r), false);
  ResetNodes(false);
  UpdateVisibleNodes(ANode);
  UpdateTreeView();
  Repaint();
}

void TQUVFMXTreeViewData::ToggleNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse) {
  if (IsDestroying() || !ANode || !FNodeListBuild) return;
  if (ANode->FExpanded)
    CollapseNodeInternal(ANode, ARecurse);
  else
    ExpandNodeInternal(ANode, ARecurse);
}

void TQUVFMXTreeViewData::ToggleNode(TQUVFMXTreeViewNode* ANode) {
  // A persistent node without a row has a null link, so the call does nothing. The same holds for
  // the expand, collapse and check wrappers below.
  if (ANode) ToggleVirtualNode(ANode->FVirtualNode, false);
}

void TQUVFMXTreeViewData::ToggleVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse) {
  ToggleNodeInternal(ANode, ARecurse);
}
void TQUVFMXTreeViewData::ExpandVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse) {
  ExpandNodeInternal(ANode, ARecurse);
}
void TQUVFMXTreeViewData::CollapseVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse) {
  CollapseNodeInternal(ANode, ARecurse);
}
void TQUVFMXTreeViewData::ExpandNode(TQUVFMXTreeViewNode* ANode, bool ARecurse) {
  if (ANode) ExpandVirtualNode(ANode->FVirtualNode, ARecurse);
}
void TQUVFMXTreeViewData::CollapseNode(TQUVFMXTreeViewNode* ANode, bool ARecurse) {
  if (ANode) CollapseVirtualNode(ANode->FVirtualNode, ARecurse);
}

void TQUVFMXTreeViewData::SetAllPersistentExpanded(bool AValue) {
  // Walks every collection with an explicit stack and sets each persistent node's flag.
  std::vector<TQUVFMXTreeViewNodes*> pending{FNodes.get()};
  while (!pending.empty()) {
    TQUVFMXTreeViewNodes* nodes = pending.back();
    pending.pop_back();
    for (int i = 0; i < nodes->Count(); ++i) {
      TQUVFMXTreeViewNode* n = nodes->GetItem(i);
      n->FExpanded = AValue;
      if (n->FNodes) pending.push_back(n->FNodes.get());
    }
  }
}

void TQUVFMXTreeViewData::ExpandAll() {
  SetAllPersistentExpanded(true);
  ExpandAllVirtual();
}

void TQUVFMXTreeViewData::CollapseAll() {
  SetAllPersistentExpanded(false);
  CollapseAllVirtual();
}

void TQUVFMXTreeViewData::ExpandAllVirtual() {
  // Every row is shown, with no visibility asked, and FTotalRowHeight restarts at 1 as
  // BuildNodeList does.
  FVisibleNodes.Clear();
  FTotalRowHeight = 1;
  SetRowCount(0);
  for (int r = 0; r < FNodeStructure.Count(); ++r) {
    TQUVFMXTreeViewVirtualNode* n = Node(r);
    SetExpandedField(n, true);
    FVisibleNodes.Add(n);
    FTotalRowHeight += n->FHeight;
    SetRowCount(FRowCount + 1);
  }
  ResetNodes(true);
  UpdateTreeView();
  Repaint();
}

void TQUVFMXTreeViewData::CollapseAllVirtual() {
  FVisibleNodes.Clear();
  FTotalRowHeight = 1;
  SetRowCount(0);
  for (int r = 0; r < FNodeStructure.Count(); ++r) {
    TQUVFMXTreeViewVirtualNode* n = Node(r);
    SetExpandedField(n, false);
    // Only roots stay shown once everything is collapsed.
    if (n->FParentNode == -1) {
      FVisibleNodes.Add(n);
      FTotalRowHeight += n->FHeight;
      SetRowCount(FRowCount + 1);
    }
  }
  ResetNodes(true);
  UpdateTreeView();
  Repaint();
}

// ---- Checking

void TQUVFMXTreeViewData::ApplyCheck(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool AValue) {
  // The virtual state changes only for a column within its check states, while the persistent
  // value is checked against its own value count.
  if (AColumn >= 0 && AColumn < static_cast<int>(ANode->CheckStates().size())) {
    TQUVFMXTreeViewNodeCheckStates states = ANode->CheckStates();
    states[static_cast<size_t>(AColumn)] = AValue;
    UpdateNodeCheckStates(ANode, states);
  }
  TQUVFMXTreeViewNode* n = ANode->FNode;
  if (n && AColumn >= 0 && AColumn < n->FValues->Count()) n->FValues->UpdateChecked(AColumn, AValue);
}

void TQUVFMXTreeViewData::CheckOne(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  ApplyCheck(ANode, AColumn, true);
  TQUVFMXTreeViewNodeCheckType type = tvntNone;
  DoGetNodeCheckType(ANode, AColumn, type);
  // Only a radio column clears the others in its group.
  if (type != tvntRadioButton) return;
  // The group: the children of the same parent (all roots for a root).
  TQUVFMXTreeViewVirtualNode* parent = GetNodeFromNodeStructure(ANode->FParentNode);
  const int end = parent ? parent->FRow + parent->FTotalChildren + 1 : FNodeStructure.Count();
  for (int r = parent ? parent->FRow + 1 : 0; r < end && r < FNodeStructure.Count(); r += Node(r)->FTotalChildren + 1) {
    TQUVFMXTreeViewVirtualNode* sibling = Node(r);
    if (sibling == ANode) continue;
    TQUVFMXTreeViewNodeCheckType siblingType = tvntNone;
    DoGetNodeCheckType(sibling, AColumn, siblingType);
    if (siblingType == tvntRadioButton) ApplyCheck(sibling, AColumn, false);
  }
}

void TQUVFMXTreeViewData::UnCheckOne(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  TQUVFMXTreeViewNodeCheckType type = tvntNone;
  DoGetNodeCheckType(ANode, AColumn, type);
  // Only a check box can be cleared directly, so a checked radio button stays checked.
  if (type == tvntCheckBox) ApplyCheck(ANode, AColumn, false);
}

void TQUVFMXTreeViewData::CheckNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse) {
  if (!ANode) return;
  CheckOne(ANode, AColumn);
  // Checking every descendant in row order, each once, ends as checking each with its own
  // descendants would: in a radio group the last sibling in row order stays checked.
  if (ARecurse)
    for (int r = ANode->FRow + 1; r <= ANode->FRow + ANode->FTotalChildren && r < FNodeStructure.Count(); ++r)
      CheckOne(Node(r), AColumn);
  // Unlike unchecking, this neither requires a build nor checks for destruction.
  Repaint();
}

void TQUVFMXTreeViewData::UnCheckNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse) {
  if (IsDestroying() || !ANode || !FNodeListBuild) return;
  UnCheckOne(ANode, AColumn);
  if (ARecurse)
    for (int r = ANode->FRow + 1; r <= ANode->FRow + ANode->FTotalChildren && r < FNodeStructure.Count(); ++r)
      UnCheckOne(Node(r), AColumn);
  Repaint();
}

void TQUVFMXTreeViewData::ToggleCheckNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse) {
  if (IsDestroying() || !ANode || !FNodeListBuild || AColumn < 0 ||
      AColumn >= static_cast<int>(ANode->CheckStates().size()))
    return;
  // The choice follows the virtual check state, not the persistent one.
  if (ANode->CheckStates()[static_cast<size_t>(AColumn)])
    UnCheckNodeInternal(ANode, AColumn, ARecurse);
  else
    CheckNodeInternal(ANode, AColumn, ARecurse);
}

void TQUVFMXTreeViewData::CheckVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse) {
  CheckNodeInternal(ANode, AColumn, ARecurse);
}
void TQUVFMXTreeViewData::UnCheckVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse) {
  UnCheckNodeInternal(ANode, AColumn, ARecurse);
}
void TQUVFMXTreeViewData::ToggleCheckVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse) {
  ToggleCheckNodeInternal(ANode, AColumn, ARecurse);
}
void TQUVFMXTreeViewData::CheckNode(TQUVFMXTreeViewNode* ANode, int AColumn, bool ARecurse) {
  if (ANode) CheckVirtualNode(ANode->FVirtualNode, AColumn, ARecurse);
}
void TQUVFMXTreeViewData::UnCheckNode(TQUVFMXTreeViewNode* ANode, int AColumn, bool ARecurse) {
  if (ANode) UnCheckVirtualNode(ANode->FVirtualNode, AColumn, ARecurse);
}
void TQUVFMXTreeViewData::ToggleCheckNode(TQUVFMXTreeViewNode* ANode, int AColumn, bool ARecurse) {
  if (ANode) ToggleCheckVirtualNode(ANode->FVirtualNode, AColumn, ARecurse);
}

// ---- Scrolling a node into view

void TQUVFMXTreeViewData::ScrollToVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool AScrollIfNotVisible,
                                              TQUVFMXTreeViewNodeScrollPosition AScrollPosition) {
  if (!ANode) return;
  // A row that is not shown is measured as if it followed the last shown row.
  int position = FVisibleNodes.IndexOfRow(ANode->FRow);
  if (position < 0 || FVisibleNodes.Items(position) != ANode) position = FVisibleNodes.Count();
  // For example, with a default of 20, position 3, a viewport of 100 and a row of 20, the top is
  // 60. Bottom then aims at 60 - 100 + 20 = -20, and middle aims at 60 - 50 + 10 = 20.
  const double y = GetRowsHeight(position);
  const double viewport = GetVViewPortSize();
  double target = y;
  if (AScrollPosition == tvnspBottom) target = y - viewport + ANode->FHeight;
  if (AScrollPosition == tvnspMiddle) target = y - viewport / 2 + ANode->FHeight / 2;
  if (AScrollIfNotVisible) {
    const double v = std::fabs(static_cast<double>(GetVScrollValue()));
    // Returns without scrolling when the row already lies wholly within the viewport.
    if (v <= y && v + viewport >= y + ANode->FHeight) return;
  }
  Scroll(GetHScrollValue(), target);
}

void TQUVFMXTreeViewData::ScrollToNode(TQUVFMXTreeViewNode* ANode, bool AScrollIfNotVisible,
                                       TQUVFMXTreeViewNodeScrollPosition AScrollPosition) {
  if (ANode) ScrollToVirtualNode(ANode->FVirtualNode, AScrollIfNotVisible, AScrollPosition);
}

// ---- Persistent nodes

TQUVFMXTreeViewNode* TQUVFMXTreeViewData::AddNode(TQUVFMXTreeViewNode* AParentNode) {
  // A new node joins either the parent's child collection or the root collection.
  return AParentNode ? AParentNode->Nodes()->Add() : FNodes->Add();
}

TQUVFMXTreeViewNode* TQUVFMXTreeViewData::InsertNode(int AIndex, TQUVFMXTreeViewNode* AParentNode) {
  return AParentNode ? AParentNode->Nodes()->Insert(AIndex) : FNodes->Insert(AIndex);
}

void TQUVFMXTreeViewData::ReinsertSubtree(TQUVFMXTreeViewNode* AItem) {
  // Pre-order without recursion: a node, then its children.
  std::vector<TQUVFMXTreeViewNode*> pending{AItem};
  while (!pending.empty()) {
    TQUVFMXTreeViewNode* n = pending.back();
    pending.pop_back();
    InsertItemInternal(n);
    for (int i = n->NodeCount() - 1; i >= 0; --i) pending.push_back(n->ChildNode(i));
  }
}

void TQUVFMXTreeViewData::SetNodeTextValues(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeTextValues& AValues) {
  if (ANode) ANode->SetTextValues(AValues);
}
void TQUVFMXTreeViewData::SetNodeCheckStates(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeCheckStates& AValues) {
  if (ANode) ANode->SetCheckStates(AValues);
}
void TQUVFMXTreeViewData::SetNodeCheckTypes(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeCheckTypes& AValues) {
  if (ANode) ANode->SetCheckTypes(AValues);
}
void TQUVFMXTreeViewData::SetNodeCollapsedIcons(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeIcons& AIcons,
                                                bool ALarge) {
  if (ANode) ANode->SetCollapsedIcons(AIcons, ALarge);
}
void TQUVFMXTreeViewData::SetNodeExpandedIcons(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeIcons& AIcons,
                                               bool ALarge) {
  if (ANode) ANode->SetExpandedIcons(AIcons, ALarge);
}
void TQUVFMXTreeViewData::SetNodeCollapsedIconNames(TQUVFMXTreeViewNode* ANode,
                                                    const TQUVFMXTreeViewNodeIconNames& ANames, bool ALarge) {
  if (ANode) ANode->SetCollapsedIconNames(ANames, ALarge);
}
void TQUVFMXTreeViewData::SetNodeExpandedIconNames(TQUVFMXTreeViewNode* ANode,
                                                   const TQUVFMXTreeViewNodeIconNames& ANames, bool ALarge) {
  if (ANode) ANode->SetExpandedIconNames(ANames, ALarge);
}

// ---- Navigation

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetParentVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  return ANode ? GetNodeFromNodeStructure(ANode->FParentNode) : nullptr;
}
int TQUVFMXTreeViewData::GetVirtualNodeChildCount(TQUVFMXTreeViewVirtualNode* ANode) {
  return ANode ? ANode->FChildren : 0;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetPreviousVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  return ANode ? GetNodeFromNodeStructure(ANode->FRow - 1) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetNextVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  return ANode ? GetNodeFromNodeStructure(ANode->FRow + 1) : nullptr;
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetPreviousChildVirtualNode(TQUVFMXTreeViewVirtualNode*,
                                                                             TQUVFMXTreeViewVirtualNode* AStartNode) {
  // The parent argument is ignored, and the answer is the start node's previous sibling.
  return GetPreviousSiblingVirtualNode(AStartNode);
}
TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetNextChildVirtualNode(TQUVFMXTreeViewVirtualNode*,
                                                                         TQUVFMXTreeViewVirtualNode* AStartNode) {
  return GetNextSiblingVirtualNode(AStartNode);
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetNextSiblingVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  if (!ANode) return nullptr;
  // The next row after the subtree is the next sibling, or the subtree's parent has ended.
  TQUVFMXTreeViewVirtualNode* n = GetNodeFromNodeStructure(ANode->FRow + ANode->FTotalChildren + 1);
  return n && n->FParentNode == ANode->FParentNode ? n : nullptr;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetPreviousSiblingVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  if (!ANode) return nullptr;
  // The row above is the parent, the previous sibling, or the last row of its subtree.
  TQUVFMXTreeViewVirtualNode* n = GetNodeFromNodeStructure(ANode->FRow - 1);
  // For example, with siblings at rows 2 (2 descendants) and 5, row 4 has parent 3. The walk
  // climbs from 4 to 3 to 2, and row 2 shares the parent, so it is the answer. Reaching the shared
  // parent's own row means there is no earlier sibling.
  while (n && n->FParentNode != ANode->FParentNode) {
    if (n->FRow == ANode->FParentNode) return nullptr;
    n = GetNodeFromNodeStructure(n->FParentNode);
  }
  return n;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetFirstChildVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  return ANode && ANode->FChildren > 0 ? GetNodeFromNodeStructure(ANode->FRow + 1) : nullptr;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetLastChildVirtualNode(TQUVFMXTreeViewVirtualNode* ANode) {
  // Answers null for a node without children, even if its total is above zero.
  if (!ANode || ANode->FChildren <= 0) return nullptr;
  // Up from the subtree's last row to the node directly below ANode.
  TQUVFMXTreeViewVirtualNode* n = GetNodeFromNodeStructure(ANode->FRow + ANode->FTotalChildren);
  while (n && n->FParentNode != ANode->FRow) n = GetNodeFromNodeStructure(n->FParentNode);
  return n;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetFirstRootVirtualNode() { return GetNodeFromNodeStructure(0); }

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetLastVirtualNode() {
  return GetNodeFromNodeStructure(FNodeStructure.Count() - 1);
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetLastRootVirtualNode() {
  TQUVFMXTreeViewVirtualNode* n = GetLastVirtualNode();
  while (n && n->FParentNode >= 0) n = GetNodeFromNodeStructure(n->FParentNode);
  return n;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewData::GetRootVirtualNodeByIndex(int AIndex) {
  // The roots are reached by skipping each whole subtree, and the first one with that index is
  // returned.
  for (int r = 0; r < FNodeStructure.Count(); r += Node(r)->FTotalChildren + 1)
    if (Node(r)->FIndex == AIndex) return Node(r);
  return nullptr;
}

namespace {
// Bridges between the two node kinds. A node without a partner maps to null.
TQUVFMXTreeViewVirtualNode* VirtualOf(TQUVFMXTreeViewNode* ANode) { return ANode ? ANode->VirtualNode() : nullptr; }
TQUVFMXTreeViewNode* PersistentOf(TQUVFMXTreeViewVirtualNode* ANode) { return ANode ? ANode->Node() : nullptr; }
}  // namespace

TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetParentNode(TQUVFMXTreeViewNode* ANode) {
  // From the node's own collection: its row may not exist yet (nodes added in an update
  // bracket begun on an empty tree get theirs at the bracket's end).
  auto* nodes = ANode ? static_cast<TQUVFMXTreeViewNodes*>(ANode->Collection()) : nullptr;
  return nodes ? nodes->Node() : nullptr;
}
int TQUVFMXTreeViewData::GetNodeChildCount(TQUVFMXTreeViewNode* ANode) {
  return ANode ? GetVirtualNodeChildCount(ANode->VirtualNode()) : 0;
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetPreviousNode(TQUVFMXTreeViewNode* ANode) {
  return PersistentOf(GetPreviousVirtualNode(VirtualOf(ANode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetNextNode(TQUVFMXTreeViewNode* ANode) {
  return PersistentOf(GetNextVirtualNode(VirtualOf(ANode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetPreviousChildNode(TQUVFMXTreeViewNode* ANode,
                                                               TQUVFMXTreeViewNode* AStartNode) {
  return PersistentOf(GetPreviousChildVirtualNode(VirtualOf(ANode), VirtualOf(AStartNode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetNextChildNode(TQUVFMXTreeViewNode* ANode, TQUVFMXTreeViewNode* AStartNode) {
  return PersistentOf(GetNextChildVirtualNode(VirtualOf(ANode), VirtualOf(AStartNode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetNextSiblingNode(TQUVFMXTreeViewNode* ANode) {
  return PersistentOf(GetNextSiblingVirtualNode(VirtualOf(ANode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetPreviousSiblingNode(TQUVFMXTreeViewNode* ANode) {
  return PersistentOf(GetPreviousSiblingVirtualNode(VirtualOf(ANode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetFirstChildNode(TQUVFMXTreeViewNode* ANode) {
  return PersistentOf(GetFirstChildVirtualNode(VirtualOf(ANode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetLastChildNode(TQUVFMXTreeViewNode* ANode) {
  return PersistentOf(GetLastChildVirtualNode(VirtualOf(ANode)));
}
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetFirstRootNode() { return PersistentOf(GetFirstRootVirtualNode()); }
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetLastRootNode() { return PersistentOf(GetLastRootVirtualNode()); }
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetLastNode() { return PersistentOf(GetLastVirtualNode()); }
TQUVFMXTreeViewNode* TQUVFMXTreeViewData::GetRootNodeByIndex(int AIndex) {
  return PersistentOf(GetRootVirtualNodeByIndex(AIndex));
}

// ---- Columns and groups

void TQUVFMXTreeViewData::UpdateColumns() {
  // Skipped inside an update bracket or during destruction.
  if (FUpdateCount > 0 || IsDestroying()) return;
  FDisplayGroups.clear();
  const int last = FColumns->Count() - 1;
  for (int i = 0; i < FGroups->Count(); ++i) {
    TQUVFMXTreeViewGroup* g = FGroups->GetItem(i);
    // Group bounds are clamped into the columns. For example, with 3 columns a group from 1 to 7
    // becomes 1 to 2, and with no columns every group becomes 0 to 0.
    FDisplayGroups.push_back({std::max(std::min(g->StartColumn(), last), 0), std::max(std::min(g->EndColumn(), last), 0)});
  }
  for (int i = 0; i < FColumns->Count(); ++i) {
    TQUVFMXTreeViewColumn* c = FColumns->GetItem(i);
    // A hidden column gets width 0.
    SetColWidths(i, c->Visible() ? c->Width() : 0);
  }
}

bool TQUVFMXTreeViewData::IsColumnVisible(int ACol) {
  // A column outside the collection counts as visible.
  return ACol >= 0 && ACol < FColumns->Count() ? FColumns->GetItem(ACol)->Visible() : true;
}

TQUVFMXTreeViewColumn* TQUVFMXTreeViewData::FindColumnByName(const std::string& AName) {
  // Only the first min(FColumnCount, column count) columns are searched, and the first match wins.
  const int n = std::min(FColumnCount, FColumns->Count());
  for (int i = 0; i < n; ++i)
    if (FColumns->GetItem(i)->Name() == AName) return FColumns->GetItem(i);
  return nullptr;
}

TQUVFMXTreeViewGroup* TQUVFMXTreeViewData::FindGroupByName(const std::string& AName) {
  for (int i = 0; i < FGroups->Count(); ++i)
    if (FGroups->GetItem(i)->Name() == AName) return FGroups->GetItem(i);
  return nullptr;
}

int TQUVFMXTreeViewData::FindColumnIndexByName(const std::string& AName) {
  TQUVFMXTreeViewColumn* c = FindColumnByName(AName);
  return c ? c->Index() : -1;
}

int TQUVFMXTreeViewData::FindGroupIndexByName(const std::string& AName) {
  TQUVFMXTreeViewGroup* g = FindGroupByName(AName);
  return g ? g->Index() : -1;
}

void TQUVFMXTreeViewData::ClearColumns() {
  ChangeInUpdate(false, [this] { FColumns->Clear(); });
}

void TQUVFMXTreeViewData::ClearNodes() {
  ChangeInUpdate(true, [this] { FNodes->Clear(); });
}

void TQUVFMXTreeViewData::ClearNodeList() {
  BeginUpdate(false);
  // Clearing the flag makes the next BuildNodeList call rebuild all rows from the collections. The
  // change is made between BeginUpdate and EndUpdate.
  FNodeListBuild = false;
  EndUpdate();
}
