#pragma once
// The selection of the tree view: virtual nodes in the order they were added, each at most
// once, with membership and removal in O(1). Removals leave holes that the next read by
// position closes in one pass, so removing k of n selected nodes costs O(k + n) in all.
// Part of the unit FMX.QUVCustomTreeView.
#include <cstddef>
#include <unordered_map>
#include <vector>

class TQUVFMXTreeViewVirtualNode;

// Holds references only.
class TQUVFMXTreeViewSelectedNodes {
 public:
  int Count() const { return static_cast<int>(FPositions.size()); }
  // The entry at AIndex in adding order; AIndex must lie in 0 .. Count() - 1.
  TQUVFMXTreeViewVirtualNode* Items(int AIndex) const;
  // The entry's place in adding order, or -1.
  int IndexOf(const TQUVFMXTreeViewVirtualNode* ANode) const;
  bool Contains(const TQUVFMXTreeViewVirtualNode* ANode) const;
  // Appends ANode; false (and no change) when it is already in.
  bool Add(TQUVFMXTreeViewVirtualNode* ANode);
  // False when ANode was not in.
  bool Remove(const TQUVFMXTreeViewVirtualNode* ANode);
  void Clear();
  // The entries in adding order.
  const std::vector<TQUVFMXTreeViewVirtualNode*>& List() const;

 private:
  void Compact() const;

  mutable std::vector<TQUVFMXTreeViewVirtualNode*> FItems;  // nullptr where an entry was removed
  mutable std::unordered_map<const TQUVFMXTreeViewVirtualNode*, size_t> FPositions;  // into FItems
};
