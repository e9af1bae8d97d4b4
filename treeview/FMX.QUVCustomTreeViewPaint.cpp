// The order of painting and the painting events of TQUVFMXCustomTreeView; the elements
// themselves are drawn by TQUVFMXTreeView. Part of the unit FMX.QUVCustomTreeView.
#include "treeview/FMX.QUVCustomTreeView.h"

// ---- Canvas state

TQUVFMXTreeViewCanvasState TQUVFMXCustomTreeView::SaveStateEx(fmx::TCanvas& ACanvas) {
  return TQUVFMXTreeViewCanvasState(ACanvas);
}

// The canvas argument is unused, because the state restores the canvas it saved itself. Restore
// clears the state's pointer, so the destructor that runs later on the same state does nothing,
// and calling this before the end of the scope is harmless.
void TQUVFMXCustomTreeView::RestoreStateEx(TQUVFMXTreeViewCanvasState& AState, fmx::TCanvas&) { AState.Restore(); }

// Only narrows the current clip, and the state argument is unused. The wider clip returns only
// when the state saved before this call is restored, so every use here sits between a SaveStateEx
// and its RestoreStateEx.
void TQUVFMXCustomTreeView::IntersectClipRectEx(fmx::TCanvas& ACanvas, TQUVFMXTreeViewCanvasState&,
                                                const fmx::TRectF& ARect) {
  ACanvas.IntersectClipRect(ARect);
}

// ---- Layers

void TQUVFMXCustomTreeView::Paint() {
  // The inherited painting runs first, so everything drawn below lands on top of it.
  TQUVFMXTreeViewData::Paint();
  fmx::TCanvas* canvas = Canvas();
  // Without a canvas nothing is drawn and no state is saved.
  if (!canvas) return;
  // Layers go from back to front: empty spaces, node columns, nodes, column headers, groups and
  // finally borders. Each layer paints over the earlier ones wherever they overlap.
  DrawEmptySpaces(*canvas);
  {
    // The block limits the state's lifetime. The explicit restore lifts the content clip before
    // the nodes are drawn, and the destructor at the closing brace finds nothing left to restore.
    // Only the node columns are kept inside the content rectangle.
    TQUVFMXTreeViewCanvasState state = SaveStateEx(*canvas);
    IntersectClipRectEx(*canvas, state, GetContentClipRect());
    DrawNodeColumns(*canvas);
    RestoreStateEx(state, *canvas);
  }
  // DrawDisplay saves, clips and restores for each list on its own, so no state is held across
  // these calls.
  DrawNodes(*canvas);
  DrawColumns(*canvas);
  DrawGroups(*canvas);
  DrawBorders(*canvas);
}

// It is the identity of the list passed, not its contents, that makes DrawDisplay clip to the
// content rectangle.
void TQUVFMXCustomTreeView::DrawNodes(fmx::TCanvas& ACanvas) { DrawDisplay(ACanvas, FNodeDisplay); }

// Top before bottom, and each display gets its own save, clip and restore.
void TQUVFMXCustomTreeView::DrawColumns(fmx::TCanvas& ACanvas) {
  DrawDisplay(ACanvas, FColumnsTopDisplay);
  DrawDisplay(ACanvas, FColumnsBottomDisplay);
}

// Same order as the columns: top display first, then bottom, each clipped to its own rectangle.
void TQUVFMXCustomTreeView::DrawGroups(fmx::TCanvas& ACanvas) {
  DrawDisplay(ACanvas, FGroupsTopDisplay);
  DrawDisplay(ACanvas, FGroupsBottomDisplay);
}

// Draws every cache item of one display list inside a clip area chosen by which member list AList
// is.
void TQUVFMXCustomTreeView::DrawDisplay(fmx::TCanvas& ACanvas, TQUVFMXTreeViewDisplayList& AList) {
  // An empty list returns before any canvas state is saved.
  if (AList.Count() == 0) return;
  fmx::TRectF area;
  // Lists are compared by address, so only the member lists match. Any other list falls into the
  // last branch and is clipped to a bottom rectangle: the group one unless it is
  // FColumnsBottomDisplay.
  if (&AList == &FNodeDisplay) {
    area = GetContentClipRect();
    // Each area grows by one unit on a single side. The content area grows to the right, the top
    // rows grow downward and the bottom rows grow upward.
    area.Right += 1;
  } else if (&AList == &FColumnsTopDisplay || &AList == &FGroupsTopDisplay) {
    area = &AList == &FColumnsTopDisplay ? GetColumnsTopRect() : GetGroupsTopRect();
    // For example, a top rectangle with Bottom 24 clips at 25, so drawing on its last unit row
    // along that edge stays visible.
    area.Bottom += 1;
  } else {
    area = &AList == &FColumnsBottomDisplay ? GetColumnsBottomRect() : GetGroupsBottomRect();
    area.Top -= 1;
  }
  // One save and clip covers the whole list, not each item.
  TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
  IntersectClipRectEx(ACanvas, state, area);
  // By position, read anew each time: a handler may rebuild the display under the loop.
  for (int i = 0; i < AList.Count(); ++i) {
    const TQUVFMXTreeViewCacheItem* item = AList.Items(i);
    // The rectangle is copied into a local before the draw call, so a rebuild of the list during
    // drawing cannot change the rectangle already handed over.
    const fmx::TRectF r = item->DrawRect();
    // Top and bottom kinds share one draw method, which gets the kind to tell them apart. A kind
    // not listed here draws nothing.
    switch (item->Kind()) {
      case ikNode: DrawNode(ACanvas, r, item->Node()); break;
      case ikColumnTop:
      case ikColumnBottom: DrawColumn(ACanvas, r, item->Kind(), item->Column()); break;
      case ikGroupTop:
      case ikGroupBottom:
        DrawGroup(ACanvas, r, item->Kind(), item->Group(), item->StartColumn(), item->EndColumn());
        break;
    }
  }
  // Lifts the list's clip, and the state's destructor then has nothing left to restore.
  RestoreStateEx(state, ACanvas);
}

// ---- Elements of the drawing class

void TQUVFMXCustomTreeView::DrawNode(fmx::TCanvas&, const fmx::TRectF&, TQUVFMXTreeViewVirtualNode*) {}
// In this class the element draw methods draw nothing, so Paint performs only the inherited
// painting plus the save, clip and restore steps.
void TQUVFMXCustomTreeView::DrawGroup(fmx::TCanvas&, const fmx::TRectF&, TQUVFMXTreeViewCacheItemKind, int, int,
                                      int) {}
void TQUVFMXCustomTreeView::DrawColumn(fmx::TCanvas&, const fmx::TRectF&, TQUVFMXTreeViewCacheItemKind, int) {}
void TQUVFMXCustomTreeView::DrawNodeColumns(fmx::TCanvas&) {}
void TQUVFMXCustomTreeView::DrawBorders(fmx::TCanvas&) {}
void TQUVFMXCustomTreeView::DrawEmptySpaces(fmx::TCanvas&) {}
// Draws nothing here but still clears AAnchor, so a caller never reads text left over in its own
// string.
void TQUVFMXCustomTreeView::DrawText(fmx::TCanvas&, const fmx::TRectF&, const std::string&, TQUVFMXTreeViewTextAlign,
                                     TQUVFMXTreeViewTextAlign, bool, TQUVFMXTreeViewTextTrimming, float, bool, bool,
                                     float, float, float, float, std::string& AAnchor) {
  AAnchor.clear();
}

bool TQUVFMXCustomTreeView::IsVirtualNodeSelected(TQUVFMXTreeViewVirtualNode* ANode) {
  // A null node gives false without consulting FSelectedNodes.
  return ANode && FSelectedNodes.Contains(ANode);
}

// ---- Painting events

void TQUVFMXCustomTreeView::DoBeforeDrawColumnHeader(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                     TQUVFMXTreeViewCacheItemKind AKind, bool& AAllow,
                                                     bool& ADefaultDraw) {
  // Each Do method calls its handler only when one is assigned. With no handler, AAllow and
  // ADefaultDraw keep whatever the caller set before the call. The rectangle is a copy, so a
  // handler that changes it does not alter the caller's rectangle.
  if (OnBeforeDrawColumnHeader) OnBeforeDrawColumnHeader(this, ACanvas, ARect, AColumn, AKind, AAllow, ADefaultDraw);
}

void TQUVFMXCustomTreeView::DoAfterDrawColumnHeader(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                    TQUVFMXTreeViewCacheItemKind AKind) {
  // After-events carry no flags, so a handler here can affect only the canvas and its own state.
  if (OnAfterDrawColumnHeader) OnAfterDrawColumnHeader(this, ACanvas, ARect, AColumn, AKind);
}

void TQUVFMXCustomTreeView::DoBeforeDrawColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn, bool& AAllow,
                                               bool& ADefaultDraw) {
  // Column events differ from the column header events above in carrying no kind.
  if (OnBeforeDrawColumn) OnBeforeDrawColumn(this, ACanvas, ARect, AColumn, AAllow, ADefaultDraw);
}

void TQUVFMXCustomTreeView::DoAfterDrawColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn) {
  if (OnAfterDrawColumn) OnAfterDrawColumn(this, ACanvas, ARect, AColumn);
}

void TQUVFMXCustomTreeView::DoBeforeDrawNodeColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                   bool& AAllow, bool& ADefaultDraw) {
  if (OnBeforeDrawNodeColumn) OnBeforeDrawNodeColumn(this, ACanvas, ARect, AColumn, AAllow, ADefaultDraw);
}

void TQUVFMXCustomTreeView::DoAfterDrawNodeColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn) {
  if (OnAfterDrawNodeColumn) OnAfterDrawNodeColumn(this, ACanvas, ARect, AColumn);
}

void TQUVFMXCustomTreeView::DoBeforeDrawGroup(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                                              int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind, bool& AAllow,
                                              bool& ADefaultDraw) {
  // Group events pass the group index together with its first and last column.
  if (OnBeforeDrawGroup)
    OnBeforeDrawGroup(this, ACanvas, ARect, AGroup, AStartColumn, AEndColumn, AKind, AAllow, ADefaultDraw);
}

void TQUVFMXCustomTreeView::DoAfterDrawGroup(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                                             int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind) {
  if (OnAfterDrawGroup) OnAfterDrawGroup(this, ACanvas, ARect, AGroup, AStartColumn, AEndColumn, AKind);
}

void TQUVFMXCustomTreeView::DoBeforeDrawNode(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                             TQUVFMXTreeViewVirtualNode* ANode, bool& AAllow, bool& ADefaultDraw) {
  if (OnBeforeDrawNode) OnBeforeDrawNode(this, ACanvas, ARect, ANode, AAllow, ADefaultDraw);
}

void TQUVFMXCustomTreeView::DoAfterDrawNode(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                            TQUVFMXTreeViewVirtualNode* ANode) {
  if (OnAfterDrawNode) OnAfterDrawNode(this, ACanvas, ARect, ANode);
}

void TQUVFMXCustomTreeView::DoBeforeDrawColumnText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                   TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText,
                                                   bool& AAllow) {
  // Text events hand over the text read-only. A handler can veto it only through AAllow, since
  // there is no ADefaultDraw.
  if (OnBeforeDrawColumnText) OnBeforeDrawColumnText(this, ACanvas, ARect, AColumn, AKind, AText, AAllow);
}

void TQUVFMXCustomTreeView::DoAfterDrawColumnText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                  TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText) {
  if (OnAfterDrawColumnText) OnAfterDrawColumnText(this, ACanvas, ARect, AColumn, AKind, AText);
}

void TQUVFMXCustomTreeView::DoBeforeDrawGroupText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup,
                                                  int AStartColumn, int AEndColumn,
                                                  TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText,
                                                  bool& AAllow) {
  if (OnBeforeDrawGroupText)
    OnBeforeDrawGroupText(this, ACanvas, ARect, AGroup, AStartColumn, AEndColumn, AKind, AText, AAllow);
}

void TQUVFMXCustomTreeView::DoAfterDrawGroupText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup,
                                                 int AStartColumn, int AEndColumn,
                                                 TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText) {
  if (OnAfterDrawGroupText) OnAfterDrawGroupText(this, ACanvas, ARect, AGroup, AStartColumn, AEndColumn, AKind, AText);
}

void TQUVFMXCustomTreeView::DoBeforeDrawNodeText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                 TQUVFMXTreeViewVirtualNode* ANode, const std::string& AText,
                                                 bool& AAllow) {
  if (OnBeforeDrawNodeText) OnBeforeDrawNodeText(this, ACanvas, ARect, AColumn, ANode, AText, AAllow);
}

void TQUVFMXCustomTreeView::DoAfterDrawNodeText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                TQUVFMXTreeViewVirtualNode* ANode, const std::string& AText) {
  if (OnAfterDrawNodeText) OnAfterDrawNodeText(this, ACanvas, ARect, AColumn, ANode, AText);
}

void TQUVFMXCustomTreeView::DoBeforeDrawNodeIcon(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                 TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AIcon,
                                                 bool& AAllow) {
  // The bitmap pointer is passed by value, so a handler cannot replace which bitmap the caller
  // holds.
  if (OnBeforeDrawNodeIcon) OnBeforeDrawNodeIcon(this, ACanvas, ARect, AColumn, ANode, AIcon, AAllow);
}

void TQUVFMXCustomTreeView::DoAfterDrawNodeIcon(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AIcon) {
  if (OnAfterDrawNodeIcon) OnAfterDrawNodeIcon(this, ACanvas, ARect, AColumn, ANode, AIcon);
}

void TQUVFMXCustomTreeView::DoBeforeDrawNodeCheck(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                  TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* ACheck,
                                                  bool& AAllow) {
  if (OnBeforeDrawNodeCheck) OnBeforeDrawNodeCheck(this, ACanvas, ARect, AColumn, ANode, ACheck, AAllow);
}

void TQUVFMXCustomTreeView::DoAfterDrawNodeCheck(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                 TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* ACheck) {
  if (OnAfterDrawNodeCheck) OnAfterDrawNodeCheck(this, ACanvas, ARect, AColumn, ANode, ACheck);
}

void TQUVFMXCustomTreeView::DoBeforeDrawNodeExpand(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                   TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AExpand,
                                                   bool& AAllow) {
  if (OnBeforeDrawNodeExpand) OnBeforeDrawNodeExpand(this, ACanvas, ARect, AColumn, ANode, AExpand, AAllow);
}

void TQUVFMXCustomTreeView::DoAfterDrawNodeExpand(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                                  TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AExpand) {
  if (OnAfterDrawNodeExpand) OnAfterDrawNodeExpand(this, ACanvas, ARect, AColumn, ANode, AExpand);
}

void TQUVFMXCustomTreeView::DoBeforeDrawColumnEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                                         TQUVFMXTreeViewColumnEmptySpace ASpace, bool& AAllow,
                                                         bool& ADefaultDraw) {
  // Empty-space events identify the corner through ASpace instead of a column or group.
  if (OnBeforeDrawColumnEmptySpace) OnBeforeDrawColumnEmptySpace(this, ACanvas, ARect, ASpace, AAllow, ADefaultDraw);
}

void TQUVFMXCustomTreeView::DoAfterDrawColumnEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                                        TQUVFMXTreeViewColumnEmptySpace ASpace) {
  if (OnAfterDrawColumnEmptySpace) OnAfterDrawColumnEmptySpace(this, ACanvas, ARect, ASpace);
}

void TQUVFMXCustomTreeView::DoBeforeDrawGroupEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                                        TQUVFMXTreeViewGroupEmptySpace ASpace, bool& AAllow,
                                                        bool& ADefaultDraw) {
  // Group empty spaces use their own corner enum, separate from the column one, in the same
  // pattern.
  if (OnBeforeDrawGroupEmptySpace) OnBeforeDrawGroupEmptySpace(this, ACanvas, ARect, ASpace, AAllow, ADefaultDraw);
}

void TQUVFMXCustomTreeView::DoAfterDrawGroupEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                                       TQUVFMXTreeViewGroupEmptySpace ASpace) {
  if (OnAfterDrawGroupEmptySpace) OnAfterDrawGroupEmptySpace(this, ACanvas, ARect, ASpace);
}
