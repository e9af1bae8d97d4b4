#pragma once
// Rows shaped as the log viewer makes them from received entries: eight columns (the time
// stamp, process and thread id, the level's name as the icon names of column 4, the name, the
// value, the type), nested by the entries' indentation.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "treeview/FMX.QUVTreeViewData.h"

// Adds ACount rows in one update bracket; AValue gives row i's value text.
inline void AddViewerRows(TQUVFMXTreeViewData& ATree, int ACount, const std::function<std::string(int)>& AValue) {
  static const char* levels[] = {"Trace", "Debug", "Info", "Warning", "Error", "Exception", "All", "Custom"};
  static const int depths[] = {0, 1, 2, 1, 0, 0, 1, 0, 0, 0};
  ATree.BeginUpdate(false);
  std::vector<TQUVFMXTreeViewNode*> path;
  for (int i = 0; i < ACount; ++i) {
    path.resize(std::min(path.size(), static_cast<size_t>(depths[i % 10])));
    TQUVFMXTreeViewNode* row = ATree.AddNode(path.empty() ? nullptr : path.back());
    path.push_back(row);
    row->SetText(1, "[12/16/2026 16:20:" + std::to_string(10 + i % 50) + "]");
    row->SetText(2, "[4711]");
    row->SetText(3, "[140234]");
    row->SetCollapsedIconName(4, false, levels[i % 8]);
    row->SetExpandedIconName(4, false, levels[i % 8]);
    row->SetText(5, "[Name: entry " + std::to_string(i) + "]");
    row->SetText(6, AValue(i));
    row->SetText(7, "[Type: string]");
  }
  ATree.EndUpdate();
}
