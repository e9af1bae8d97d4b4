#pragma once
// A tree view for benchmarks: the layout layer reduced to its steps, with the row reset
// narrowed to the rows in view (the rows outside it were never measured).
#include <algorithm>

#include "treeview/FMX.QUVTreeViewData.h"

class TBenchTreeView : public TQUVFMXTreeViewData {
  QUV_CLASS(TBenchTreeView, TQUVFMXTreeViewData)
 public:
  TBenchTreeView() : TQUVFMXTreeViewData(nullptr) { SetSize(800, 600); }
  ~TBenchTreeView() override { Destroying(); }
  void AutoSizeColumnInternal(int, bool, bool) override {}
  void StopAnimationTimer() override {}
  void VerticalScrollPositionChanged() override {}
  void HorizontalScrollPositionChanged() override {}
  void UpdateAutoSizing() override {}
  void UpdateColumnRowCalculations(bool) override {
    double x = 0;
    for (int i = 0; i < FColumnCount; ++i) x += GetColWidths(i);
    FTotalColumnWidth = x;
  }
  void UpdateCalculations() override {
    SetColumnCount(Columns()->Count());
    if (FUpdateCount == 0 && !FBlockUpdateNodeList) BuildNodeList();
  }
  void ResetNodes(bool) override {
    for (int r = std::max(StartRow(), 0); r <= StopRow(); ++r)
      if (TQUVFMXTreeViewVirtualNode* n = GetVisibleNode(r)) {
        FTotalRowHeight += FDefaultRowHeight - n->Height();
        UpdateNodeHeight(n, FDefaultRowHeight);
        UpdateNodeCalculated(n, false);
      }
  }
  void UpdateColumnsCache() override {}
  void UpdateGroupsCache() override {}
  void UpdateNodesCache(bool, bool) override {
    if (!FBlockUpdateNode) UpdateVisualRange();
  }
  void RemoveNodeFromSelection(TQUVFMXTreeViewVirtualNode*) override {}
};
