#pragma once
// A tree view with the layout layer reduced to what the engine and the model need: the column
// count and node list at each rebuild, column positions, stretching, row resets, and counters
// that show how often each step ran.
#include <string>
#include <vector>

#include "treeview/FMX.QUVTreeViewData.h"

class TTestTreeView : public TQUVFMXTreeViewData {
  QUV_CLASS(TTestTreeView, TQUVFMXTreeViewData)
 public:
  explicit TTestTreeView(rtl::TComponent* AOwner = nullptr, float AWidth = 400, float AHeight = 200)
      : TQUVFMXTreeViewData(AOwner) {
    SetSize(AWidth, AHeight);
  }
  ~TTestTreeView() override { Destroying(); }

  // Counters.
  int Rebuilds = 0;       // full rebuilds (one UpdateCalculations each)
  int NodeCacheRuns = 0;  // node-cache passes
  std::vector<TQUVFMXTreeViewVirtualNode*> LeftSelection;

  // Stretching as the columns appearance would ask for it.
  bool Stretch = false, StretchAll = false;
  int StretchColumnIndex = -1;

  void UpdateColumns() override { TQUVFMXTreeViewData::UpdateColumns(); }
  void AutoSizeColumnInternal(int, bool, bool) override {}
  void StopAnimationTimer() override {}
  void VerticalScrollPositionChanged() override {}
  void HorizontalScrollPositionChanged() override {}
  void UpdateAutoSizing() override {
    if (Stretch) StretchColumn(StretchAll, StretchColumnIndex, -1);
  }
  void UpdateColumnRowCalculations(bool AUpdateRowHeight) override {
    ClearColumnPositions();
    double x = 0;
    SetColPos(0, 0);
    for (int i = 0; i < FColumnCount; ++i) {
      x += GetColWidths(i);
      SetColPos(i + 1, x);
    }
    FTotalColumnWidth = x;
    if (AUpdateRowHeight) FTotalRowHeight = FRowCount * FDefaultRowHeight + 1;
  }
  void UpdateCalculations() override {
    ++Rebuilds;
    SetColumnCount(Columns()->Count());
    if (FUpdateCount == 0 && !FBlockUpdateNodeList) BuildNodeList();
  }
  void ResetNodes(bool AAllRows) override {
    const int first = AAllRows ? 0 : StartRow(), last = AAllRows ? VisibleNodeCount() - 1 : StopRow();
    for (int r = std::max(first, 0); r <= last; ++r)
      if (TQUVFMXTreeViewVirtualNode* n = GetVisibleNode(r)) {
        FTotalRowHeight += FDefaultRowHeight - n->Height();
        UpdateNodeHeight(n, FDefaultRowHeight);
        UpdateNodeCalculated(n, false);
      }
  }
  void UpdateColumnsCache() override {}
  void UpdateGroupsCache() override {}
  void UpdateNodesCache(bool, bool) override {
    if (FBlockUpdateNode) return;
    ++NodeCacheRuns;
    UpdateVisualRange();
  }
  void RemoveNodeFromSelection(TQUVFMXTreeViewVirtualNode* ANode) override { LeftSelection.push_back(ANode); }

  // What measuring a row does: its height is kept and counts in the total.
  void Measure(TQUVFMXTreeViewVirtualNode* ANode, double AHeight) {
    const bool listed = FVisibleNodes.IndexOfRow(ANode->Row()) >= 0;
    if (listed) FTotalRowHeight += AHeight - ANode->Height();
    UpdateNodeHeight(ANode, AHeight);
    UpdateNodeCalculated(ANode, true);
  }

  // Reach into the engine.
  using TQUVFMXTreeViewBase::GetRowsHeight;
  using TQUVFMXTreeViewBase::Scroll;
  using TQUVFMXTreeViewBase::SetColPos;
  using TQUVFMXTreeViewBase::SetColWidths;
  using TQUVFMXTreeViewBase::SetColumnCount;
  using TQUVFMXTreeViewBase::SetDefaultRowHeight;
  using TQUVFMXTreeViewBase::SetRowCount;
  using TQUVFMXTreeViewBase::UpdateScrollBars;
  using TQUVFMXTreeViewData::GetInsertPosition;
  void SetTotalRowHeight(double AValue) { FTotalRowHeight = AValue; }
  void SetTotalColumnWidth(double AValue) { FTotalColumnWidth = AValue; }
  void SetMaxNodeCount(int AValue) { FMaxNodeCount = AValue; }
  bool BlockScrollingUpdate() const { return FBlockScrollingUpdate; }
  bool BlockUpdateNode() const { return FBlockUpdateNode; }
  TQUVFMXTreeViewVirtualNode* Row(int ARow) { return GetNodeFromNodeStructure(ARow); }
  // The rows of the visible list, in order.
  std::vector<int> VisibleRows() const {
    std::vector<int> rows;
    for (int i = 0; i < VisibleNodeCount(); ++i) rows.push_back(GetVisibleNode(i)->Row());
    return rows;
  }
};
