#pragma once
// A tree view in virtual mode for benchmarks: ARows roots whose cell texts come from
// ATexts(row)[column], the node list built once.
#include <string>

#include "treeview/FMX.QUVCustomTreeView.h"

template <class TTexts>
void ShowVirtualRows(TQUVFMXCustomTreeView& ATree, int ARows, TTexts ATexts) {
  ATree.OnGetNodeText = [ATexts](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                 TQUVFMXTreeViewNodeTextMode, std::string& AText) {
    AText = ATexts(ANode->Row())[size_t(AColumn)];
  };
  ATree.OnGetNumberOfNodes = [ARows](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int& ANumber) {
    ANumber = ANode->Level() < 0 ? ARows : 0;
  };
  ATree.ClearNodeList();
}
