/*
 * Keeps the selected virtual nodes in a vector in adding order, together with a hash map from each
 * node to its slot. Remove only nulls the node's slot and drops its map entry, so the slots of
 * later nodes go stale. List, IndexOf and Items therefore call Compact first, which squeezes out
 * the nulls and rewrites every slot.
 */
#include "treeview/FMX.QUVCustomTreeViewSelectedNodes.h"

TQUVFMXTreeViewVirtualNode* TQUVFMXTreeViewSelectedNodes::Items(int AIndex) const {
  return List()[static_cast<size_t>(AIndex)];
}

int TQUVFMXTreeViewSelectedNodes::IndexOf(const TQUVFMXTreeViewVirtualNode* ANode) const {
  Compact();
  const auto it = FPositions.find(ANode);
  return it == FPositions.end() ? -1 : static_cast<int>(it->second);
}

bool TQUVFMXTreeViewSelectedNodes::Contains(const TQUVFMXTreeViewVirtualNode* ANode) const {
  // Map membership is never stale, only the slots are, so no Compact is needed here.
  return FPositions.count(ANode) > 0;
}

bool TQUVFMXTreeViewSelectedNodes::Add(TQUVFMXTreeViewVirtualNode* ANode) {
  // emplace fails for a node that is already mapped, so a duplicate is refused before the vector
  // grows.
  if (!ANode || !FPositions.emplace(ANode, FItems.size()).second) return false;
  FItems.push_back(ANode);
  return true;
}

bool TQUVFMXTreeViewSelectedNodes::Remove(const TQUVFMXTreeViewVirtualNode* ANode) {
  const auto it = FPositions.find(ANode);
  if (it == FPositions.end()) return false;
  FItems[it->second] = nullptr;
  FPositions.erase(it);
  // The list stays short when everything goes.
  if (FPositions.empty()) FItems.clear();
  return true;
}

void TQUVFMXTreeViewSelectedNodes::Clear() {
  FItems.clear();
  FPositions.clear();
}

const std::vector<TQUVFMXTreeViewVirtualNode*>& TQUVFMXTreeViewSelectedNodes::List() const {
  Compact();
  return FItems;
}

void TQUVFMXTreeViewSelectedNodes::Compact() const {
  // Holes exist exactly when the vector is longer than the map. Example: removing B from [A, B, C]
  // leaves [A, null, C] with two nodes mapped; this pass yields [A, C] and moves C from slot 2 to
  // slot 1.
  if (FItems.size() == FPositions.size()) return;
  size_t to = 0;
  for (TQUVFMXTreeViewVirtualNode* n : FItems)
    if (n) {
      FPositions[n] = to;
      FItems[to++] = n;
    }
  FItems.resize(to);
}
