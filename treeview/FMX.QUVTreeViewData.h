#pragma once
// The tree as rows: one flat list of virtual nodes in depth-first pre-order (the node
// structure) and the list of the shown ones (the visible-node list, RowCount long), built from
// the persistent nodes or, in virtual mode, from the application's answers; inserting,
// removing, expanding, collapsing, checking, navigating, scrolling a node into view and
// sorting keep both lists and every row number right at once.
//
// Costs: a row is found by index; the shown position of a row by binary search on Row; row
// heights are the default height plus the measured differences in a Fenwick tree, so the
// height above any shown row is a sum in O(log n); appending a row at the end touches only
// its ancestors. Inserting or removing in the middle renumbers the later rows once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SmallObjectPool.h"
#include "platform/rtl/Streams.h"
#include "treeview/FMX.QUVTreeViewBase.h"
#include "treeview/FMX.QUVTreeViewDataItems.h"

class TQUVFMXTreeViewCacheItem;  // laid-out rectangle of the caches

enum TQUVFMXTreeViewNodeScrollPosition : uint8_t { tvnspTop, tvnspBottom, tvnspMiddle };
enum TQUVFMXTreeViewNodeTextMode : uint8_t { tntmDrawing, tntmEditing };
// Area of a cache item; the column questions name the header row they are asked for.
enum TQUVFMXTreeViewCacheItemKind : uint8_t { ikNode, ikColumnTop, ikColumnBottom, ikGroupTop, ikGroupBottom };

using TQUVFMXTreeViewRects = std::vector<fmx::TRectF>;

class TQUVFMXTreeViewVirtualNode : public rtl::TObject {
  QUV_CLASS(TQUVFMXTreeViewVirtualNode, rtl::TObject)
 public:
  QUV_POOLED_OBJECT  // a tree has a million of them
  explicit TQUVFMXTreeViewVirtualNode(TQUVFMXTreeViewData* ATreeView) : FTreeView(ATreeView) {}
  // Clears the persistent node's link to this entry; frees neither the node nor the cache item.
  ~TQUVFMXTreeViewVirtualNode() override;
  TQUVFMXTreeViewVirtualNode(const TQUVFMXTreeViewVirtualNode&) = delete;
  TQUVFMXTreeViewVirtualNode& operator=(const TQUVFMXTreeViewVirtualNode&) = delete;

  TQUVFMXTreeViewData* TreeView() const { return FTreeView; }
  int Children() const { return FChildren; }
  int TotalChildren() const { return FTotalChildren; }
  bool Expanded() const { return FExpanded; }
  bool Extended() const { return FExtended; }
  int Level() const { return FLevel; }
  int Row() const { return FRow; }
  bool Calculated() const { return FCalculated; }
  double Height() const { return FHeight; }
  int ParentNode() const { return FParentNode; }
  int Index() const { return FIndex; }
  const TQUVFMXTreeViewRects& TextRects() const { return Rects(0); }
  const TQUVFMXTreeViewRects& BitmapRects() const { return Rects(1); }
  const TQUVFMXTreeViewRects& ExpandRects() const { return Rects(2); }
  const TQUVFMXTreeViewRects& CheckRects() const { return Rects(3); }
  // One state per column.
  const TQUVFMXTreeViewNodeCheckStates& CheckStates() const;
  TQUVFMXTreeViewNode* Node() const { return FNode; }
  TQUVFMXTreeViewCacheItem* Cache() const { return FCache; }

  virtual TQUVFMXTreeViewVirtualNode* GetParent();
  virtual int GetChildCount();
  virtual TQUVFMXTreeViewVirtualNode* GetPrevious();
  virtual TQUVFMXTreeViewVirtualNode* GetNext();
  virtual TQUVFMXTreeViewVirtualNode* GetPreviousChild(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetNextChild(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetNextSibling();
  virtual TQUVFMXTreeViewVirtualNode* GetPreviousSibling();
  virtual TQUVFMXTreeViewVirtualNode* GetFirstChild();
  virtual TQUVFMXTreeViewVirtualNode* GetLastChild();
  virtual void RemoveChildren();
  virtual void Expand(bool ARecurse);
  virtual void Collapse(bool ARecurse);

 private:
  friend class TQUVFMXTreeViewData;
  friend class TQUVFMXTreeViewNode;
  const TQUVFMXTreeViewRects& Rects(int AWhich) const;

  TQUVFMXTreeViewData* FTreeView;  // not owned
  int FLevel = 0;
  int FChildren = 0;
  int FParentNode = -1;
  bool FExpanded = false;
  bool FCalculated = false;
  bool FExtended = false;
  int FTotalChildren = 0;
  int FIndex = 0;
  int FRow = 0;
  double FHeight = 0;
  TQUVFMXTreeViewCacheItem* FCache = nullptr;  // not owned
  // Per-column rectangles exist only for rows that were laid out.
  std::unique_ptr<TQUVFMXTreeViewRects[]> FRects;  // text, bitmap, expand, check
  // Empty while no column is checked (the tree's shared all-unchecked states stand for it), so
  // a row of a tree without check boxes holds no block of its own.
  TQUVFMXTreeViewNodeCheckStates FCheckStates;
  TQUVFMXTreeViewNode* FNode = nullptr;  // not owned
};

// The node structure: owns its virtual nodes; a node's index is its Row.
class TQUVFMXTreeViewNodeStructure {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TQUVFMXTreeViewVirtualNode* Items(int AIndex) const { return FItems[static_cast<size_t>(AIndex)].get(); }
  void Insert(int AIndex, std::unique_ptr<TQUVFMXTreeViewVirtualNode> ANode);
  void Add(std::unique_ptr<TQUVFMXTreeViewVirtualNode> ANode) { FItems.push_back(std::move(ANode)); }
  void Delete(int AIndex, int ACount);  // frees the nodes
  // Frees the nodes at the rows marked in AGone (one entry per row), in one pass.
  void DeleteMarked(const std::vector<uint8_t>& AGone);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TQUVFMXTreeViewVirtualNode>> FItems;
};

// The shown rows in structure order, with the sums of their heights. A row's height is its
// node's height when measured and the default height otherwise, so the sums are the default
// height times the count plus the measured differences, kept in a Fenwick tree that is valid
// for a leading part of the list and extended on demand.
class TQUVFMXTreeViewVisibleNodes {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TQUVFMXTreeViewVirtualNode* Items(int AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  // The first position whose node's Row is at least ARow.
  int LowerBound(int ARow) const;
  // The position of the node at ARow, or -1 when that row is not shown.
  int IndexOfRow(int ARow) const;
  void Insert(int AIndex, TQUVFMXTreeViewVirtualNode* ANode);
  void Insert(int AIndex, const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes);
  void Add(TQUVFMXTreeViewVirtualNode* ANode);
  void Delete(int AIndex, int ACount);
  // Takes out, in one pass, the entries whose node AGone answers; their heights' sum.
  template <class TGone>
  double DeleteIf(TGone AGone);
  void Clear();
  // The node at AIndex was measured anew; the old state gives the old difference.
  void HeightChanged(int AIndex, bool AOldCalculated, double AOldHeight);
  // Sum of the heights of the first ACount rows for the default height ADefault.
  double Heights(int ACount, double ADefault);

 private:
  static double Difference(const TQUVFMXTreeViewVirtualNode* ANode, double ADefault);
  void Invalidate(int AFrom) { FValid = std::min(FValid, AFrom); }
  void Extend(int ACount);

  std::vector<TQUVFMXTreeViewVirtualNode*> FItems;
  std::vector<double> FTree;  // 1-based Fenwick tree of the differences; FTree[0] unused
  int FValid = 0;             // entries 1 .. FValid are right
  double FDefault = 0;        // the default height the differences are taken from
};

template <class TGone>
double TQUVFMXTreeViewVisibleNodes::DeleteIf(TGone AGone) {
  double heights = 0;
  size_t kept = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    TQUVFMXTreeViewVirtualNode* n = FItems[i];
    if (!AGone(n)) {
      FItems[kept++] = n;
      continue;
    }
    Invalidate(static_cast<int>(kept));
    heights += n->Height();
  }
  FItems.resize(kept);
  return heights;
}

struct TQUVFMXTreeViewNodeRemoveInfo {
  int Row = -1;
  int Count = 0;
  int ParentRow = -1;
};

struct TQUVFMXTreeViewDisplayGroup {
  int StartColumn = 0;
  int EndColumn = 0;
};
using TQUVFMXTreeViewDisplayGroups = std::vector<TQUVFMXTreeViewDisplayGroup>;

// A text of nodes that could not be read; the message names the line and the cause.
QUV_EXCEPTION(EQUVFMXTreeViewLoadError, rtl::EReadError)

class TQUVFMXTreeViewData : public TQUVFMXTreeViewBase {
  QUV_CLASS(TQUVFMXTreeViewData, TQUVFMXTreeViewBase)
 public:
  // The structure holds at most this many nodes, and levels run from 0 to MaxLevel.
  static constexpr int MaxNodeCount = 2000000;
  static constexpr int MaxLevel = 100;

  explicit TQUVFMXTreeViewData(rtl::TComponent* AOwner);
  ~TQUVFMXTreeViewData() override;
  void Assign(rtl::TPersistent* Source) override;

  bool IsColumnVisible(int ACol) override;
  void UpdateColumns() override;
  // A shown row's height: its node's when measured, else the default. The row-height sums
  // follow this answer, so it is final here.
  double GetRowHeight(int ARow) final;

  TQUVFMXTreeViewColumns* Columns() const { return FColumns.get(); }
  void SetColumns(TQUVFMXTreeViewColumns* AValue) { FColumns->Assign(AValue); }
  TQUVFMXTreeViewGroups* Groups() const { return FGroups.get(); }
  void SetGroups(TQUVFMXTreeViewGroups* AValue) { FGroups->Assign(AValue); }
  TQUVFMXTreeViewNodes* Nodes() const { return FNodes.get(); }
  void SetNodes(TQUVFMXTreeViewNodes* AValue) { FNodes->Assign(AValue); }
  TQUVFMXBitmapContainer* BitmapContainer() const { return FBitmapContainer; }
  void SetBitmapContainer(TQUVFMXBitmapContainer* AValue);
  const TQUVFMXTreeViewDisplayGroups& DisplayGroups() const { return FDisplayGroups; }
  bool NodeListBuilt() const { return FNodeListBuild; }
  // The structure and the shown rows, for reading.
  int NodeStructureCount() const { return FNodeStructure.Count(); }
  int VisibleNodeCount() const { return FVisibleNodes.Count(); }
  TQUVFMXTreeViewVirtualNode* GetVisibleNode(int AIndex) const;

  // Slots in the order the class introduces them.
  virtual TQUVFMXTreeViewColumns* CreateColumns();
  virtual TQUVFMXTreeViewGroups* CreateGroups();
  virtual TQUVFMXTreeViewNodes* CreateNodes();
  virtual int GetInsertPosition(TQUVFMXTreeViewVirtualNode* ANode, bool AFindRoot, bool AInsert);
  virtual TQUVFMXTreeViewVirtualNode* GetNodeFromNodeStructure(int AIndex);
  virtual void BuildNodeList();
  virtual void GetNodeForNodeData(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DoGetNumberOfNodes(TQUVFMXTreeViewVirtualNode* ANode, int& ANumberOfNodes);
  virtual void DoGetColumnTrimming(int, TQUVFMXTreeViewCacheItemKind, TQUVFMXTreeViewTextTrimming&) {}
  virtual void DoGetColumnHorizontalTextAlign(int, TQUVFMXTreeViewCacheItemKind, TQUVFMXTreeViewTextAlign&) {}
  virtual void DoGetColumnVerticalTextAlign(int, TQUVFMXTreeViewCacheItemKind, TQUVFMXTreeViewTextAlign&) {}
  virtual void DoGetColumnWordWrapping(int, TQUVFMXTreeViewCacheItemKind, bool&) {}
  virtual void DoGetNodeText(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, TQUVFMXTreeViewNodeTextMode AMode,
                             std::string& AText);
  virtual void DoGetNodeTrimming(TQUVFMXTreeViewVirtualNode*, int, TQUVFMXTreeViewTextTrimming&) {}
  virtual void DoGetNodeHorizontalTextAlign(TQUVFMXTreeViewVirtualNode*, int, TQUVFMXTreeViewTextAlign&) {}
  virtual void DoGetNodeVerticalTextAlign(TQUVFMXTreeViewVirtualNode*, int, TQUVFMXTreeViewTextAlign&) {}
  virtual void DoGetNodeWordWrapping(TQUVFMXTreeViewVirtualNode*, int, bool&) {}
  virtual void DoGetNodeCheckType(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                  TQUVFMXTreeViewNodeCheckType& ACheckType);
  virtual void DoGetNodeIcon(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ALarge, fmx::TBitmap*& AIcon);
  virtual void DoGetNodeSelectedColor(TQUVFMXTreeViewVirtualNode*, fmx::TAlphaColor&) {}
  virtual void DoGetNodeDisabledColor(TQUVFMXTreeViewVirtualNode*, fmx::TAlphaColor&) {}
  virtual void DoGetNodeColor(TQUVFMXTreeViewVirtualNode*, fmx::TAlphaColor&) {}
  virtual void DoGetNodeSelectedTextColor(TQUVFMXTreeViewVirtualNode*, int, fmx::TAlphaColor&) {}
  virtual void DoGetNodeDisabledTextColor(TQUVFMXTreeViewVirtualNode*, int, fmx::TAlphaColor&) {}
  virtual void DoGetNodeTextColor(TQUVFMXTreeViewVirtualNode*, int, fmx::TAlphaColor&) {}
  virtual void DoIsNodeExpanded(TQUVFMXTreeViewVirtualNode* ANode, bool& AExpanded);
  virtual void DoIsNodeExtended(TQUVFMXTreeViewVirtualNode* ANode, bool& AExtended);
  virtual void DoIsNodeChecked(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& AChecked);
  virtual void DoIsNodeVisible(TQUVFMXTreeViewVirtualNode*, bool&) {}
  virtual void DoIsNodeEnabled(TQUVFMXTreeViewVirtualNode* ANode, bool& AEnabled);
  virtual void DoNodeCompare(TQUVFMXTreeViewNode*, TQUVFMXTreeViewNode*, int, int&) {}
  virtual void ToggleCheckNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse);
  virtual void CheckNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse);
  virtual void UnCheckNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse);
  virtual void ExpandNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse);
  virtual void CollapseNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse);
  virtual void RemoveNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARenumber,
                                  TQUVFMXTreeViewNodeRemoveInfo& AInfo);
  virtual void UpdateNodesInternal(const TQUVFMXTreeViewNodeRemoveInfo& AInfo);
  virtual void InsertNodeInternal(TQUVFMXTreeViewVirtualNode* AParentNode, int AIndex, int ARow,
                                  TQUVFMXTreeViewVirtualNode* ANode);
  virtual void UpdateVisibleNodes(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void ToggleNodeInternal(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse);
  virtual void InsertItemInternal(TQUVFMXTreeViewNode* AItem);
  virtual void RemoveItemInternal(TQUVFMXTreeViewNode* AItem, bool ARenumber, TQUVFMXTreeViewNodeRemoveInfo& AInfo);
  virtual void ToggleNode(TQUVFMXTreeViewNode* ANode);
  // Field setters: every change of a node's fields goes through them.
  virtual void UpdateNodeCalculated(TQUVFMXTreeViewVirtualNode* ANode, bool AValue);
  virtual void UpdateNodeHeight(TQUVFMXTreeViewVirtualNode* ANode, double AValue);
  virtual void UpdateNodeCheckStates(TQUVFMXTreeViewVirtualNode* ANode, const TQUVFMXTreeViewNodeCheckStates& AValue);
  virtual void UpdateNodeBitmapRects(TQUVFMXTreeViewVirtualNode* ANode, const TQUVFMXTreeViewRects& AValue);
  virtual void UpdateNodeCheckRects(TQUVFMXTreeViewVirtualNode* ANode, const TQUVFMXTreeViewRects& AValue);
  virtual void UpdateNodeExpandRects(TQUVFMXTreeViewVirtualNode* ANode, const TQUVFMXTreeViewRects& AValue);
  virtual void UpdateNodeTextRects(TQUVFMXTreeViewVirtualNode* ANode, const TQUVFMXTreeViewRects& AValue);
  virtual void UpdateNodeCacheReference(TQUVFMXTreeViewVirtualNode* ANode, TQUVFMXTreeViewCacheItem* AValue);
  virtual void UpdateNodeExpanded(TQUVFMXTreeViewVirtualNode* ANode, bool AValue);
  virtual void UpdateNodeExtended(TQUVFMXTreeViewVirtualNode* ANode, bool AValue);
  virtual void UpdateNodeTotalChildren(TQUVFMXTreeViewVirtualNode* ANode, int AValue);
  virtual void UpdateNodeChildren(TQUVFMXTreeViewVirtualNode* ANode, int AValue);
  virtual void UpdateNodeIndex(TQUVFMXTreeViewVirtualNode* ANode, int AValue);
  virtual void UpdateNodeRow(TQUVFMXTreeViewVirtualNode* ANode, int AValue);
  virtual void UpdateNodeLevel(TQUVFMXTreeViewVirtualNode* ANode, int AValue);
  virtual void UpdateNodeParentNode(TQUVFMXTreeViewVirtualNode* ANode, int AValue);
  virtual void UpdateNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewColumn* FindColumnByName(const std::string& AName);
  virtual TQUVFMXTreeViewGroup* FindGroupByName(const std::string& AName);
  virtual int FindColumnIndexByName(const std::string& AName);
  virtual int FindGroupIndexByName(const std::string& AName);
  virtual void ClearColumns();
  virtual void ClearNodes();
  virtual void ClearNodeList();
  virtual void RemoveNodeFromSelection(TQUVFMXTreeViewVirtualNode* ANode) = 0;
  virtual void RemoveVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void RemoveNode(TQUVFMXTreeViewNode* ANode);
  // Many at once, in one pass over the rows whatever their count: the rows of the nodes and of
  // their descendants go (nodes of another tree, or twice, or below another are ignored);
  // RemoveNodes frees the persistent nodes too.
  virtual void RemoveVirtualNodes(const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes);
  virtual void RemoveNodes(const std::vector<TQUVFMXTreeViewNode*>& ANodes);
  virtual void ExpandNode(TQUVFMXTreeViewNode* ANode, bool ARecurse);
  virtual void ExpandAll();
  virtual void CollapseAll();
  virtual void ExpandAllVirtual();
  virtual void CollapseAllVirtual();
  virtual void CollapseNode(TQUVFMXTreeViewNode* ANode, bool ARecurse);
  virtual void ToggleVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse);
  virtual void ExpandVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse);
  virtual void CollapseVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool ARecurse);
  virtual void CheckNode(TQUVFMXTreeViewNode* ANode, int AColumn, bool ARecurse);
  virtual void UnCheckNode(TQUVFMXTreeViewNode* ANode, int AColumn, bool ARecurse);
  virtual void ToggleCheckNode(TQUVFMXTreeViewNode* ANode, int AColumn, bool ARecurse);
  virtual void CheckVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse);
  virtual void UnCheckVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse);
  virtual void ToggleCheckVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ARecurse);
  virtual void SetNodeTextValues(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeTextValues& ATextValues);
  virtual void SetNodeCheckStates(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeCheckStates& ACheckStates);
  virtual void SetNodeCheckTypes(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeCheckTypes& ACheckTypes);
  virtual void SetNodeCollapsedIcons(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeIcons& AIcons, bool ALarge);
  virtual void SetNodeExpandedIcons(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeIcons& AIcons, bool ALarge);
  virtual void SetNodeCollapsedIconNames(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeIconNames& AIconNames,
                                         bool ALarge);
  virtual void SetNodeExpandedIconNames(TQUVFMXTreeViewNode* ANode, const TQUVFMXTreeViewNodeIconNames& AIconNames,
                                        bool ALarge);
  virtual void RemoveVirtualNodeChildren(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void RemoveNodeChildren(TQUVFMXTreeViewNode* ANode);
  virtual void ScrollToNode(TQUVFMXTreeViewNode* ANode, bool AScrollIfNotVisible,
                            TQUVFMXTreeViewNodeScrollPosition AScrollPosition);
  virtual void ScrollToVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, bool AScrollIfNotVisible,
                                   TQUVFMXTreeViewNodeScrollPosition AScrollPosition);
  virtual TQUVFMXTreeViewNode* AddNode(TQUVFMXTreeViewNode* AParentNode);
  virtual TQUVFMXTreeViewVirtualNode* AddVirtualNode(TQUVFMXTreeViewVirtualNode* AParentNode);
  virtual TQUVFMXTreeViewVirtualNode* GetParentVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewNode* GetParentNode(TQUVFMXTreeViewNode* ANode);
  virtual int GetVirtualNodeChildCount(TQUVFMXTreeViewVirtualNode* ANode);
  virtual int GetNodeChildCount(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetPreviousNode(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetNextNode(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetPreviousChildNode(TQUVFMXTreeViewNode* ANode, TQUVFMXTreeViewNode* AStartNode);
  virtual TQUVFMXTreeViewNode* GetNextChildNode(TQUVFMXTreeViewNode* ANode, TQUVFMXTreeViewNode* AStartNode);
  virtual TQUVFMXTreeViewNode* GetNextSiblingNode(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetPreviousSiblingNode(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetFirstChildNode(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetLastChildNode(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetPreviousVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetNextVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetPreviousChildVirtualNode(TQUVFMXTreeViewVirtualNode* ANode,
                                                                  TQUVFMXTreeViewVirtualNode* AStartNode);
  virtual TQUVFMXTreeViewVirtualNode* GetNextChildVirtualNode(TQUVFMXTreeViewVirtualNode* ANode,
                                                              TQUVFMXTreeViewVirtualNode* AStartNode);
  virtual TQUVFMXTreeViewVirtualNode* GetNextSiblingVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetPreviousSiblingVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetFirstChildVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetLastChildVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewNode* GetFirstRootNode();
  virtual TQUVFMXTreeViewNode* GetLastRootNode();
  virtual TQUVFMXTreeViewNode* GetLastNode();
  virtual TQUVFMXTreeViewVirtualNode* GetFirstRootVirtualNode();
  virtual TQUVFMXTreeViewVirtualNode* GetLastRootVirtualNode();
  virtual TQUVFMXTreeViewVirtualNode* GetLastVirtualNode();
  virtual TQUVFMXTreeViewNode* GetRootNodeByIndex(int AIndex);
  virtual TQUVFMXTreeViewVirtualNode* GetRootVirtualNodeByIndex(int AIndex);
  virtual TQUVFMXTreeViewNode* InsertNode(int AIndex, TQUVFMXTreeViewNode* AParentNode);
  virtual TQUVFMXTreeViewVirtualNode* InsertVirtualNode(int AIndex, TQUVFMXTreeViewVirtualNode* AParentNode);

  // The persistent nodes as text, one line per node in node order (children of collapsed
  // nodes too): a TAB per level, the column texts joined by ";", and unless ATextOnly "#",
  // per column ten ";"-separated fields (check type, checked, four icon names, four pictures
  // as hexadecimal PNG) with "|" between columns, "#", Extended, "#", Enabled; CR LF. Bytes
  // a text or icon name cannot carry as they are (the separators, CR, LF, a blank or TAB
  // opening a line's text, a byte-order mark opening the file, and the escape byte 0x10
  // itself) are written as 0x10 and two upper-case hexadecimal digits; all else is kept.
  void SaveToStream(rtl::TStream* AStream, bool ATextOnly);
  // Writes a temporary file beside AFileName and renames it over it; on failure the old file
  // stays and the error (EFCreateError with its cause) propagates.
  void SaveToFile(const std::string& AFileName, bool ATextOnly);
  // Replaces all nodes by those of the text from the stream's position (UTF-8, or UTF-16 after
  // its byte-order mark), in one update bracket. A line goes under the last node one level
  // above it, or under the previous line's node when it is deeper still. A line that cannot
  // be read, or one beyond the node limit, ends the load with EQUVFMXTreeViewLoadError after
  // the bracket has ended; the nodes read so far stay, the failing line's up to the bad field.
  void LoadFromStream(rtl::TStream* AStream);
  // EFOpenError, before any node is cleared, when the file cannot be opened.
  void LoadFromFile(const std::string& AFileName);
  // ALevel := the number of leading blanks and TABs of AText; ARest := the text after them.
  static void GetBufStart(const std::string& AText, int& ALevel, std::string& ARest);

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  double GetRowsHeight(int ACount) override;
  // The structure was emptied: whatever refers to virtual nodes (selection, focus, caches)
  // lets go of them. Nothing to let go of at this level.
  virtual void NodeStructureCleared() {}
  // The rows of ARows and of APersistent's nodes, with their descendants, leave the structure
  // in one pass; APersistent's nodes are freed (with their children). Refreshes unless
  // FBlockUpdate is set.
  void RemoveInOnePass(const std::vector<TQUVFMXTreeViewVirtualNode*>& ARows,
                       const std::vector<TQUVFMXTreeViewNode*>& APersistent);
  // Runs AChange inside an update bracket, which ends (with its one rebuild) also when AChange
  // raises; a failure while ending after a failure does not replace the first.
  template <class TChange>
  void ChangeInUpdate(bool AClearNodeList, TChange AChange) {
    BeginUpdate(AClearNodeList);
    try {
      AChange();
    } catch (...) {
      EndUpdateAfterFailure();
      throw;
    }
    EndUpdate();
  }

  bool FBlockUpdate = false;
  // The node limit in force (MaxNodeCount; a test may lower it).
  int FMaxNodeCount = MaxNodeCount;
  TQUVFMXTreeViewNodeStructure FNodeStructure;
  TQUVFMXTreeViewVisibleNodes FVisibleNodes;
  std::unique_ptr<TQUVFMXTreeViewColumns> FColumns;
  std::unique_ptr<TQUVFMXTreeViewGroups> FGroups;
  std::unique_ptr<TQUVFMXTreeViewNodes> FNodes;
  TQUVFMXBitmapContainer* FBitmapContainer = nullptr;  // not owned
  TQUVFMXTreeViewDisplayGroups FDisplayGroups;

 private:
  friend class TQUVFMXTreeViewVirtualNode;
  friend class TQUVFMXTreeViewNode;
  friend class TQUVFMXTreeViewNodes;
  friend class TQUVFMXTreeViewNodeValue;
  friend class TQUVFMXTreeViewNodeValues;
  friend class TQUVFMXTreeViewColumn;
  friend class TQUVFMXTreeViewGroup;
  void HeightStateChanged(TQUVFMXTreeViewVirtualNode* ANode, bool AOldCalculated, double AOldHeight);
  void AskModelState(TQUVFMXTreeViewVirtualNode* ANode);
  void RenumberAfterInsert(TQUVFMXTreeViewVirtualNode* ANode);
  void HideRows(int AFromRow, int AToRow);
  void FreeTopmost(const std::vector<TQUVFMXTreeViewNode*>& ANodes);
  void ShowDescendants(TQUVFMXTreeViewVirtualNode* ANode, int APosition);
  void ApplyCheck(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool AValue);
  // One unchecked state per column: a row's states while none is checked.
  const TQUVFMXTreeViewNodeCheckStates& UncheckedStates() const;
  void CheckOne(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  void UnCheckOne(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  void RefreshAfterChange();
  bool CanHoldChildOf(TQUVFMXTreeViewVirtualNode* AParentNode) const;
  void SetExpandedField(TQUVFMXTreeViewVirtualNode* ANode, bool AValue);
  void SetAllPersistentExpanded(bool AValue);
  void ReinsertSubtree(TQUVFMXTreeViewNode* AItem);
  TQUVFMXTreeViewVirtualNode* Node(int ARow) const { return FNodeStructure.Items(ARow); }
  void EndUpdateAfterFailure() noexcept;

  mutable TQUVFMXTreeViewNodeCheckStates FUncheckedStates;

  // A build or an insertion stopped at the node limit: persistent nodes beyond it have no
  // row, so every later change of the persistent tree builds the node list anew.
  bool FNodeListTruncated = false;
  bool FInsertingItem = false;
};
