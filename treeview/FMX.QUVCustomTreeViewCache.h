#pragma once
// The laid-out rectangles of the tree view: one cache item per shown row and per column or
// group header cell, the caches that own them (one per area) and the display lists that hold
// the items in view. Layout values are content coordinates in double, so rows a million deep
// keep their half pixels; only the control-coordinate rectangles are Singles. Part of the unit
// FMX.QUVCustomTreeView.
#include <memory>
#include <vector>

#include "platform/fmx/Types.h"
#include "treeview/FMX.QUVTreeViewData.h"

// A rectangle in content coordinates.
struct TQUVFMXTreeViewRectD {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  // Moved by (ADX, ADY) and stored as Singles.
  fmx::TRectF Offset(double ADX, double ADY) const {
    return {float(Left + ADX), float(Top + ADY), float(Right + ADX), float(Bottom + ADY)};
  }
  bool operator==(const TQUVFMXTreeViewRectD&) const = default;
};
using TQUVFMXTreeViewRectsD = std::vector<TQUVFMXTreeViewRectD>;

class TQUVFMXTreeViewCacheItem : public rtl::TObject {
  QUV_CLASS(TQUVFMXTreeViewCacheItem, rtl::TObject)
 public:
  static std::unique_ptr<TQUVFMXTreeViewCacheItem> CreateNode(const TQUVFMXTreeViewRectD& ARect,
                                                             TQUVFMXTreeViewVirtualNode* ANode);
  static std::unique_ptr<TQUVFMXTreeViewCacheItem> CreateColumnTop(const TQUVFMXTreeViewRectD& ARect, int AColumn);
  static std::unique_ptr<TQUVFMXTreeViewCacheItem> CreateColumnBottom(const TQUVFMXTreeViewRectD& ARect,
                                                                     int AColumn);
  static std::unique_ptr<TQUVFMXTreeViewCacheItem> CreateGroupTop(const TQUVFMXTreeViewRectD& ARect, int AGroup,
                                                                 int AStartColumn, int AEndColumn);
  static std::unique_ptr<TQUVFMXTreeViewCacheItem> CreateGroupBottom(const TQUVFMXTreeViewRectD& ARect, int AGroup,
                                                                    int AStartColumn, int AEndColumn);
  // A node item lets go of its node: the node's cache reference and rectangles are cleared.
  ~TQUVFMXTreeViewCacheItem() override;

  const TQUVFMXTreeViewRectD& Rect() const { return FRect; }
  const fmx::TRectF& DrawRect() const { return FDrawRect; }
  void SetDrawRect(const fmx::TRectF& AValue) { FDrawRect = AValue; }
  TQUVFMXTreeViewCacheItemKind Kind() const { return FKind; }
  int Group() const { return FGroup; }
  int Column() const { return FColumn; }
  TQUVFMXTreeViewVirtualNode* Node() const { return FNode; }
  int Row() const { return FRow; }
  int StartColumn() const { return FStartColumn; }
  int EndColumn() const { return FEndColumn; }
  // A node item's per-column rectangles in content coordinates: text, icon, expand, check.
  TQUVFMXTreeViewRectsD TextRects, BitmapRects, ExpandRects, CheckRects;

 private:
  TQUVFMXTreeViewCacheItem(const TQUVFMXTreeViewRectD& ARect, TQUVFMXTreeViewCacheItemKind AKind)
      : FRect(ARect), FKind(AKind) {}

  TQUVFMXTreeViewRectD FRect;
  fmx::TRectF FDrawRect;
  TQUVFMXTreeViewCacheItemKind FKind;
  int FGroup = -1;
  int FColumn = -1;
  TQUVFMXTreeViewVirtualNode* FNode = nullptr;  // not owned
  int FRow = -1;
  int FStartColumn = -1, FEndColumn = -1;
};

// Owns its items.
class TQUVFMXTreeViewCache {
 public:
  virtual ~TQUVFMXTreeViewCache() = default;
  int Count() const { return static_cast<int>(FItems.size()); }
  TQUVFMXTreeViewCacheItem* Items(int AIndex) const { return FItems[static_cast<size_t>(AIndex)].get(); }
  TQUVFMXTreeViewCacheItem* Add(std::unique_ptr<TQUVFMXTreeViewCacheItem> AItem);
  void Remove(const TQUVFMXTreeViewCacheItem* AItem);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TQUVFMXTreeViewCacheItem>> FItems;
};
class TQUVFMXTreeViewNodeCache : public TQUVFMXTreeViewCache {};
class TQUVFMXTreeViewColumnsCache : public TQUVFMXTreeViewCache {};
class TQUVFMXTreeViewColumnsTopCache : public TQUVFMXTreeViewColumnsCache {};
class TQUVFMXTreeViewColumnsBottomCache : public TQUVFMXTreeViewColumnsCache {};
class TQUVFMXTreeViewGroupsCache : public TQUVFMXTreeViewCache {};
class TQUVFMXTreeViewGroupsTopCache : public TQUVFMXTreeViewGroupsCache {};
class TQUVFMXTreeViewGroupsBottomCache : public TQUVFMXTreeViewGroupsCache {};

// References to the items of one cache that are in view, in cache order; owns nothing.
class TQUVFMXTreeViewDisplayList {
 public:
  virtual ~TQUVFMXTreeViewDisplayList() = default;
  int Count() const { return static_cast<int>(FItems.size()); }
  TQUVFMXTreeViewCacheItem* Items(int AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  void Add(TQUVFMXTreeViewCacheItem* AItem) { FItems.push_back(AItem); }
  void Remove(const TQUVFMXTreeViewCacheItem* AItem);
  void Clear() { FItems.clear(); }

 private:
  std::vector<TQUVFMXTreeViewCacheItem*> FItems;
};
class TQUVFMXTreeViewNodeDisplayList : public TQUVFMXTreeViewDisplayList {};
class TQUVFMXTreeViewColumnsDisplayList : public TQUVFMXTreeViewDisplayList {};
class TQUVFMXTreeViewColumnsTopDisplayList : public TQUVFMXTreeViewColumnsDisplayList {};
class TQUVFMXTreeViewColumnsBottomDisplayList : public TQUVFMXTreeViewColumnsDisplayList {};
class TQUVFMXTreeViewGroupsDisplayList : public TQUVFMXTreeViewDisplayList {};
class TQUVFMXTreeViewGroupsTopDisplayList : public TQUVFMXTreeViewGroupsDisplayList {};
class TQUVFMXTreeViewGroupsBottomDisplayList : public TQUVFMXTreeViewGroupsDisplayList {};
