/*
 * Builds cache items of five kinds through factory functions, each setting only the fields its
 * kind uses. Caches own their items, and display lists hold bare pointers to them. Removing an
 * item from a cache destroys it, so any display list that references it must drop it first. When a
 * node item is destroyed while its node still points back at it, it clears the node's cache link
 * and rectangles through the tree data.
 */
#include "treeview/FMX.QUVCustomTreeViewCache.h"

#include <algorithm>

// ---- TQUVFMXTreeViewCacheItem

std::unique_ptr<TQUVFMXTreeViewCacheItem> TQUVFMXTreeViewCacheItem::CreateNode(const TQUVFMXTreeViewRectD& ARect,
                                                                             TQUVFMXTreeViewVirtualNode* ANode) {
  // The constructor is private, so these factories are the only way to make an item; fields a kind
  // does not set keep -1 or null.
  std::unique_ptr<TQUVFMXTreeViewCacheItem> item(new TQUVFMXTreeViewCacheItem(ARect, ikNode));
  item->FNode = ANode;
  return item;
}

std::unique_ptr<TQUVFMXTreeViewCacheItem> TQUVFMXTreeViewCacheItem::CreateColumnTop(const TQUVFMXTreeViewRectD& ARect,
                                                                                  int AColumn) {
  // Column items carry only a column index; group, node and column span stay at their defaults.
  std::unique_ptr<TQUVFMXTreeViewCacheItem> item(new TQUVFMXTreeViewCacheItem(ARect, ikColumnTop));
  item->FColumn = AColumn;
  return item;
}

std::unique_ptr<TQUVFMXTreeViewCacheItem> TQUVFMXTreeViewCacheItem::CreateColumnBottom(
    const TQUVFMXTreeViewRectD& ARect, int AColumn) {
  std::unique_ptr<TQUVFMXTreeViewCacheItem> item(new TQUVFMXTreeViewCacheItem(ARect, ikColumnBottom));
  item->FColumn = AColumn;
  return item;
}

std::unique_ptr<TQUVFMXTreeViewCacheItem> TQUVFMXTreeViewCacheItem::CreateGroupTop(const TQUVFMXTreeViewRectD& ARect,
                                                                                 int AGroup, int AStartColumn,
                                                                                 int AEndColumn) {
  // Group items record the span of columns they cover, from AStartColumn to AEndColumn.
  std::unique_ptr<TQUVFMXTreeViewCacheItem> item(new TQUVFMXTreeViewCacheItem(ARect, ikGroupTop));
  item->FGroup = AGroup;
  item->FStartColumn = AStartColumn;
  item->FEndColumn = AEndColumn;
  return item;
}

std::unique_ptr<TQUVFMXTreeViewCacheItem> TQUVFMXTreeViewCacheItem::CreateGroupBottom(
    const TQUVFMXTreeViewRectD& ARect, int AGroup, int AStartColumn, int AEndColumn) {
  std::unique_ptr<TQUVFMXTreeViewCacheItem> item(new TQUVFMXTreeViewCacheItem(ARect, ikGroupBottom));
  item->FGroup = AGroup;
  item->FStartColumn = AStartColumn;
  item->FEndColumn = AEndColumn;
  return item;
}

TQUVFMXTreeViewCacheItem::~TQUVFMXTreeViewCacheItem() {
  // Only the item the node currently references undoes the link, so destroying an older item for a
  // node that has since been given a newer one leaves the newer links in place.
  if (!FNode || FNode->Cache() != this) return;
  TQUVFMXTreeViewData* tree = FNode->TreeView();
  tree->UpdateNodeCacheReference(FNode, nullptr);
  // The node's rectangles belong to this item's layout.
  tree->UpdateNodeTextRects(FNode, {});
  tree->UpdateNodeBitmapRects(FNode, {});
  tree->UpdateNodeExpandRects(FNode, {});
  tree->UpdateNodeCheckRects(FNode, {});
  FNode = nullptr;
}

// ---- Lists

TQUVFMXTreeViewCacheItem* TQUVFMXTreeViewCache::Add(std::unique_ptr<TQUVFMXTreeViewCacheItem> AItem) {
  // The returned pointer stays valid until the item is removed from this cache or the cache is
  // cleared.
  FItems.push_back(std::move(AItem));
  return FItems.back().get();
}

void TQUVFMXTreeViewCache::Remove(const TQUVFMXTreeViewCacheItem* AItem) {
  // Linear search by identity; an item not held here is ignored, and a found one is destroyed by
  // the erase.
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& i) { return i.get() == AItem; });
  if (it != FItems.end()) FItems.erase(it);
}

void TQUVFMXTreeViewDisplayList::Remove(const TQUVFMXTreeViewCacheItem* AItem) {
  // Drops every occurrence of the pointer and frees nothing, since the list does not own the item.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AItem), FItems.end());
}
