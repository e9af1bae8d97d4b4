// Part of the unit FMX.QUVCustomTreeView: hit tests on the last display build, node actions,
// the mouse, the wheel, drags and flings on the animation timer, and the keys. Rows are shown
// positions throughout (the grid's rows), so collapsed nodes above change nothing.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/PlatformServices.h"
#include "treeview/FMX.QUVCustomTreeView.h"

namespace {

// Edges are inclusive, so a point lying exactly on a border counts as a hit.
bool Contains(const fmx::TRectF& R, float X, float Y) {
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

// Gives null for a column outside the vector, so callers can skip nodes whose rectangle list is
// shorter than the column count.
const fmx::TRectF* ColumnRect(const TQUVFMXTreeViewRects& ARects, int AColumn) {
  return AColumn >= 0 && AColumn < static_cast<int>(ARects.size()) ? &ARects[static_cast<size_t>(AColumn)] : nullptr;
}

}  // namespace

// FClock, when set, replaces the steady clock; the monotonic clock keeps press-to-release times
// unaffected by wall clock changes.
int64_t TQUVFMXCustomTreeView::GetTickCountX() const {
  if (FClock) return FClock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Created lazily, disabled, with a 1 ms interval; each tick runs Animate until Animate stops it.
fmx::TTimer* TQUVFMXCustomTreeView::AnimateTimer() {
  if (!FAnimateTimer) {
    FAnimateTimer = std::make_unique<fmx::TTimer>(nullptr);
    FAnimateTimer->SetEnabled(false);
    FAnimateTimer->SetInterval(1);
    FAnimateTimer->OnTimer = [this](fmx::TFmxObject*) { Animate(); };
  }
  return FAnimateTimer.get();
}

// Clears FAnimating even when the timer was never created.
void TQUVFMXCustomTreeView::StopAnimationTimer() {
  if (FAnimateTimer) FAnimateTimer->SetEnabled(false);
  FAnimating = false;
}

// ---- Hit tests

TQUVFMXTreeViewCacheItem* TQUVFMXCustomTreeView::XYToCacheItem(float X, float Y) {
  // A point outside the content clip rectangle, such as over a header, never hits a row; otherwise
  // the first shown item whose draw rectangle holds the point wins.
  if (FNodeDisplay.Count() == 0 || !Contains(GetContentClipRect(), X, Y)) return nullptr;
  for (int i = 0; i < FNodeDisplay.Count(); ++i)
    if (Contains(FNodeDisplay.Items(i)->DrawRect(), X, Y)) return FNodeDisplay.Items(i);
  return nullptr;
}

TQUVFMXTreeViewVirtualNode* TQUVFMXCustomTreeView::XYToNode(float X, float Y) {
  TQUVFMXTreeViewCacheItem* item = XYToCacheItem(X, Y);
  return item ? item->Node() : nullptr;
}

bool TQUVFMXCustomTreeView::XYToNodeExpand(TQUVFMXTreeViewVirtualNode* ANode, float X, float Y) {
  // Leaf nodes have no expand button, disabled nodes ignore it, and only the rectangle of the
  // appearance's expand column counts.
  if (!ANode || ANode->Children() <= 0) return false;
  bool enabled = true;
  DoIsNodeEnabled(ANode, enabled);
  const fmx::TRectF* r = ColumnRect(ANode->ExpandRects(), NodesAppearance()->ExpandColumn());
  return enabled && r && Contains(*r, X, Y);
}

TQUVFMXTreeViewNodeCheckHit TQUVFMXCustomTreeView::XYToNodeCheck(TQUVFMXTreeViewVirtualNode* ANode, float X,
                                                                  float Y) {
  if (!ANode) return {};
  bool enabled = true;
  DoIsNodeEnabled(ANode, enabled);
  if (!enabled) return {};
  const TQUVFMXTreeViewRects& rects = ANode->CheckRects();
  // Zero-width rectangles mark columns without a check box; the first column containing the point
  // is returned with the node.
  for (size_t c = 0; c < rects.size(); ++c)
    if (rects[c].Width() > 0 && Contains(rects[c], X, Y)) return {static_cast<int>(c), ANode};
  return {};
}

// Returns -1 when the point is in no text cell of the node.
int TQUVFMXCustomTreeView::XYToNodeTextColumn(TQUVFMXTreeViewVirtualNode* ANode, float X, float Y) {
  if (!ANode) return -1;
  const TQUVFMXTreeViewRects& rects = ANode->TextRects();
  for (size_t c = 0; c < rects.size(); ++c)
    if (Contains(rects[c], X, Y)) return static_cast<int>(c);
  return -1;
}

TQUVFMXTreeViewNodeAnchorHit TQUVFMXCustomTreeView::XYToNodeAnchor(TQUVFMXTreeViewVirtualNode* ANode, float X,
                                                                    float Y) {
  if (!ANode) return {};
  const TQUVFMXTreeViewRects& rects = ANode->TextRects();
  for (size_t c = 0; c < rects.size(); ++c) {
    fmx::TRectF r = rects[c];
    // Shrinks the cell by 2 on each side so its margin never hits; for example, Left 10 and Right
    // 110 become 12 and 108.
    InflateRectEx(r, -2, -2);
    if (!Contains(r, X, Y)) continue;
    // The cell prepared as painting prepares it, then the drawing's own anchor test.
    const int column = static_cast<int>(c);
    // Starts from the column's settings, which the per-node events below may override.
    TQUVFMXTreeViewColumn* col = Columns()->GetItem(column);
    TQUVFMXTreeViewTextAlign h = col->HorizontalTextAlign(), v = col->VerticalTextAlign();
    bool wrap = col->WordWrapping();
    TQUVFMXTreeViewTextTrimming trimming = col->Trimming();
    DoGetNodeTrimming(ANode, column, trimming);
    DoGetNodeWordWrapping(ANode, column, wrap);
    DoGetNodeHorizontalTextAlign(ANode, column, h);
    DoGetNodeVerticalTextAlign(ANode, column, v);
    std::string text, anchor;
    DoGetNodeText(ANode, column, tntmDrawing, text);
    fmx::TRectF cell = rects[c];
    cell.Top += 2;
    cell.Bottom -= 2;
    // A 1x1 bitmap supplies a canvas for the layout; DrawText, given the point, fills anchor with
    // the anchor found there. If the scene cannot begin, that column is skipped.
    fmx::TBitmap bitmap(1, 1);
    fmx::TCanvas& canvas = bitmap.Canvas();
    if (!canvas.BeginScene()) continue;
    DrawText(canvas, cell, text, h, v, wrap, trimming, 0, true, true, X, Y, -1, -1, anchor);
    canvas.EndScene();
    // The first column whose text has an anchor under the point wins.
    if (!anchor.empty()) return {anchor, column};
  }
  return {};
}

int TQUVFMXCustomTreeView::XYToColumnSize(float X, float Y) {
  fmx::TRectF r = GetColumnsTopRect();
  // Shifts the header by the horizontal scroll so edges are in control coordinates.
  OffsetRectEx(r, float(-GetHorizontalScrollPosition()), 0);
  // Walks from the last column back, so where two edges lie within 8 px the right-hand column
  // wins; negative widths are skipped. Example: column 2 at position 100 with width 50, no scroll
  // and header Left 0 gives edge 150 and a hit band of 146 to 154.
  for (int n = FColumnCount - 1; n >= 0; --n) {
    const double width = GetColWidths(n);
    if (width < 0) continue;
    const double e = r.Left + GetColPos(n) + width;
    if (PtInRectEx({float(e - 4), r.Top, float(e + 4), r.Bottom}, {X, Y})) return n;
  }
  return -1;
}

// ---- Node actions

void TQUVFMXCustomTreeView::ToggleNodeWithEvents(
    TQUVFMXTreeViewVirtualNode* ANode, void (TQUVFMXCustomTreeView::*ABefore)(TQUVFMXTreeViewVirtualNode*, bool&),
    void (TQUVFMXCustomTreeView::*AAfter)(TQUVFMXTreeViewVirtualNode*)) {
  // The before event runs while FBlockUpdateNode is held by the guard, and the flag is restored
  // when the block ends, before any toggle. A veto skips both the toggle and the after event.
  bool allow = true;
  {
    TQUVFMXTreeViewFlagGuard block(FBlockUpdateNode);
    (this->*ABefore)(ANode, allow);
  }
  if (!allow) return;
  ToggleNodeInternal(ANode, false);
  (this->*AAfter)(ANode);
}

void TQUVFMXCustomTreeView::HandleNodeExpand(TQUVFMXTreeViewVirtualNode* ANode) {
  // Only a collapsed node with children can expand, and only an expanded one with children can
  // collapse.
  if (ANode && !ANode->Expanded() && ANode->Children() > 0)
    ToggleNodeWithEvents(ANode, &TQUVFMXCustomTreeView::DoBeforeExpandNode, &TQUVFMXCustomTreeView::DoAfterExpandNode);
}

void TQUVFMXCustomTreeView::HandleNodeCollapse(TQUVFMXTreeViewVirtualNode* ANode) {
  if (ANode && ANode->Expanded() && ANode->Children() > 0)
    ToggleNodeWithEvents(ANode, &TQUVFMXCustomTreeView::DoBeforeCollapseNode,
                         &TQUVFMXCustomTreeView::DoAfterCollapseNode);
}

// A null node goes to HandleNodeExpand, which rejects it.
void TQUVFMXCustomTreeView::HandleNodeToggle(TQUVFMXTreeViewVirtualNode* ANode) {
  if (ANode && ANode->Expanded())
    HandleNodeCollapse(ANode);
  else
    HandleNodeExpand(ANode);
}

void TQUVFMXCustomTreeView::HandleNodeToggleCheck(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  // A column past the node's check states is ignored.
  if (!ANode || AColumn < 0 || AColumn >= static_cast<int>(ANode->CheckStates().size())) return;
  bool allow = true;
  // The type starts as tvntNone, so unless the type event reports tvntCheckBox the uncheck is
  // refused; the check path never asks for the type.
  if (ANode->CheckStates()[static_cast<size_t>(AColumn)]) {
    TQUVFMXTreeViewNodeCheckType type = tvntNone;
    DoGetNodeCheckType(ANode, AColumn, type);
    if (type != tvntCheckBox) return;  // a checked radio button stays checked
    DoBeforeUnCheckNode(ANode, AColumn, allow);
    if (!allow) return;
    ToggleCheckNodeInternal(ANode, AColumn, false);
    DoAfterUnCheckNode(ANode, AColumn);
  } else {
    DoBeforeCheckNode(ANode, AColumn, allow);
    if (!allow) return;
    ToggleCheckNodeInternal(ANode, AColumn, false);
    DoAfterCheckNode(ANode, AColumn);
  }
}

// ---- Node events

void TQUVFMXCustomTreeView::DoNodeDblClick(TQUVFMXTreeViewVirtualNode* ANode) {
  // Each Do method here only forwards to its handler when one is assigned; for the before events
  // the flag arrives as true and the handler may clear it to veto.
  if (OnNodeDblClick) OnNodeDblClick(this, ANode);
}

void TQUVFMXCustomTreeView::DoBeforeExpandNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanExpand) {
  if (OnBeforeExpandNode) OnBeforeExpandNode(this, ANode, ACanExpand);
}

void TQUVFMXCustomTreeView::DoAfterExpandNode(TQUVFMXTreeViewVirtualNode* ANode) {
  if (OnAfterExpandNode) OnAfterExpandNode(this, ANode);
}

void TQUVFMXCustomTreeView::DoBeforeCollapseNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanCollapse) {
  if (OnBeforeCollapseNode) OnBeforeCollapseNode(this, ANode, ACanCollapse);
}

void TQUVFMXCustomTreeView::DoAfterCollapseNode(TQUVFMXTreeViewVirtualNode* ANode) {
  if (OnAfterCollapseNode) OnAfterCollapseNode(this, ANode);
}

void TQUVFMXCustomTreeView::DoBeforeCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ACanCheck) {
  if (OnBeforeCheckNode) OnBeforeCheckNode(this, ANode, AColumn, ACanCheck);
}

void TQUVFMXCustomTreeView::DoAfterCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  if (OnAfterCheckNode) OnAfterCheckNode(this, ANode, AColumn);
}

void TQUVFMXCustomTreeView::DoBeforeUnCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ACanUnCheck) {
  if (OnBeforeUnCheckNode) OnBeforeUnCheckNode(this, ANode, AColumn, ACanUnCheck);
}

void TQUVFMXCustomTreeView::DoAfterUnCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
  if (OnAfterUnCheckNode) OnAfterUnCheckNode(this, ANode, AColumn);
}

void TQUVFMXCustomTreeView::DoNodeAnchorClick(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                              const std::string& AAnchor) {
  if (OnNodeAnchorClick) OnNodeAnchorClick(this, ANode, AColumn, AAnchor);
}

// ---- Mouse

namespace {
// In node scrolling mode a drag scrolls a tenth of the pointer distance, so 50 px moves the view
// by 5.
double ScrollFactor(TQUVFMXTreeViewScrollMode AMode) { return AMode == smNodeScrolling ? 0.1 : 1; }
}  // namespace

// The right button is ignored entirely; this records the press state that the move and release
// handlers read.
void TQUVFMXCustomTreeView::HandleMouseDown(fmx::TMouseButton Button, fmx::TShiftState, float X, float Y) {
  if (Button == fmx::TMouseButton::mbRight) return;
  // Captures the mouse so moves and the release still arrive when the pointer leaves the control.
  CaptureEx();
  // The press that follows a double click neither closes the editor nor takes focus.
  if (!FDblClicked) {
    // A refused close keeps the editor and its focus, and the press does nothing more.
    if (IsEditing() && !CloseInplaceEditor(false)) return;
    SetFocus();
  }
  FDblClicked = false;
  FDownNode = XYToNode(X, Y);
  if (FDownNode) {
    // The expand, check and anchor hits are fixed at the press; the release acts on them.
    FDoNodeExpand = XYToNodeExpand(FDownNode, X, Y);
    FDoNodeCheck = XYToNodeCheck(FDownNode, X, Y);
    FDoNodeAnchor = XYToNodeAnchor(FDownNode, X, Y);
  }
  // Stays -1 unless column sizing is on and the press lies within 4 px of a column's right edge;
  // FColumnSize then holds the starting width.
  FSizeColumn = -1;
  if (Interaction()->ColumnSizing()) {
    FSizeColumn = XYToColumnSize(X, Y);
    if (FSizeColumn >= 0) FColumnSize = GetColWidths(FSizeColumn);
  }
  FIsMouseDown = true;
  // The press time is used on release to measure a fling.
  FTimeStart = FTimeStop = GetTickCountX();
  FScrollVTo = GetVScrollValue();
  FScrollHTo = GetHScrollValue();
  // FDownX/FDownY move with each scroll step, FScrollX/FScrollY keep the press point for the fling
  // distance, and FSizeX tracks the sizing delta.
  FScrollX = FDownX = FMouseX = FSizeX = X;
  FScrollY = FDownY = FMouseY = Y;
  FMouseUp = false;
  // A press while a fling is running clears FDoubleSelection, so with touch scrolling on, its
  // release goes to the fling test instead of selecting.
  FDoubleSelection = !(FAnimateTimer && FAnimateTimer->Enabled());
  FScrolling = false;
}

void TQUVFMXCustomTreeView::HandleMouseMove(fmx::TShiftState, float X, float Y) {
  // FColumnSize adds up the raw pointer movement, even below zero, while the applied size is
  // clamped at 0; width 30 moved by -50 gives -20 and size 0, and a further +30 gives 10.
  if (FSizeColumn >= 0 && FSizeColumn < FColumnCount) {
    const double old = FColumnSize;
    FColumnSize = old + (X - FSizeX);
    double size = std::max(FColumnSize, 0.0);
    FSizeX = X;
    bool allow = true;
    // The handler sees the previous unclamped width and may change the size or veto it.
    DoBeforeSizeColumn(FSizeColumn, old, size, allow);
    if (allow) {
      SetColWidths(FSizeColumn, size);
      Columns()->GetItem(FSizeColumn)->UpdateWidth(size);
      // The widths change the node layout, so node layouts are reset before the view is updated
      // and repainted.
      ResetNodes(true);
      UpdateTreeView();
      Repaint();
    }
    return;
  }
  // After a release, or while an anchor is pressed, moves only set the cursor: a hand over an
  // anchor, a sizing cursor near a header edge.
  if (FMouseUp || !FDoNodeAnchor.AAnchor.empty()) {
    if (TQUVFMXTreeViewVirtualNode* node = XYToNode(X, Y))
      SetCursor(XYToNodeAnchor(node, X, Y).AAnchor.empty() ? fmx::crDefault : fmx::crHandPoint);
    else
      SetCursor(Interaction()->ColumnSizing() && XYToColumnSize(X, Y) >= 0 ? fmx::crSizeWE : fmx::crDefault);
    return;
  }
  // Presses on an expand button or check box never scroll.
  if (FDoNodeExpand || FDoNodeCheck.AColumn >= 0) return;
  // The 3 px threshold is measured from the press point, and once FScrolling is set the threshold
  // no longer applies.
  const bool moved = std::fabs(X - FMouseX) > 3 || std::fabs(Y - FMouseY) > 3;
  if ((FScrolling || moved) && Interaction()->TouchScrolling() && (X != FDownX || Y != FDownY)) {
    FScrolling = true;
    FDoubleSelection = false;
    if (FIsMouseDown && !FMouseUp) {
      const double f = ScrollFactor(FScrollMode);
      // Scrolls against the pointer by the movement since the last step, so dragging down 20 px at
      // factor 1 lowers the vertical value by 20.
      Scroll(GetHScrollValue() - (X - FDownX) * f, GetVScrollValue() - (Y - FDownY) * f);
      FDownX = X;
      FDownY = Y;
    }
  }
}

void TQUVFMXCustomTreeView::HandleMouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  if (Button == fmx::TMouseButton::mbRight) return;
  ReleaseCaptureEx();
  FSizeColumn = -1;
  // A release without a recorded press does nothing after clearing the capture and sizing state.
  if (!FIsMouseDown) return;
  FIsMouseDown = false;
  FMouseUp = true;
  FScrolling = false;
  const double f = ScrollFactor(FScrollMode);
  // The release acts on only one thing, in this order: expand, check, anchor, fling, then
  // selection.
  if (FDoNodeExpand) {
    HandleNodeToggle(FDownNode);
  } else if (FDoNodeCheck.AColumn >= 0) {
    HandleNodeToggleCheck(FDownNode, FDoNodeCheck.AColumn);
  } else if (!FDoNodeAnchor.AAnchor.empty()) {
    // The anchor must still be under the release point, so sliding off it cancels the click.
    const TQUVFMXTreeViewNodeAnchorHit hit = XYToNodeAnchor(FDownNode, X, Y);
    if (!hit.AAnchor.empty()) DoNodeAnchorClick(FDownNode, hit.AColumn, hit.AAnchor);
  } else if (!FDoubleSelection && Interaction()->TouchScrolling()) {
    FTimeStop = GetTickCountX();
    const double dt = double(FTimeStop - FTimeStart);
    // Only swipes released within 300 ms of the press fling.
    if (dt > 0 && dt < 300) {
      auto fling = [&](double ADelta, double& ASpeed, double& ATarget, double AMax, double AViewport,
                       bool& AAnimate) {
        // Speed is in px per ms and the distance is delta times speed times the factor times 3.
        // For -60 px in 100 ms: speed 0.6, amount 108, and since the delta is negative the target
        // rises by 108, clamped to between 0 and max minus viewport.
        ASpeed = std::fabs(ADelta) / dt;
        // An axis with no movement gets speed 0 and does not animate.
        if (ASpeed <= 0) return;
        const double amount = std::nearbyint(std::fabs(ADelta) * ASpeed * f * 3);
        const double target = ADelta <= 0 ? ATarget + amount : ATarget - amount;
        ATarget = std::clamp(target, 0.0, std::max(AMax - AViewport, 0.0));
        AAnimate = true;
        AnimateTimer()->SetEnabled(true);
      };
      // Each axis flings independently; FSpY and FSpX are kept for Animate's step size.
      fling(Y - FScrollY, FSpY, FScrollVTo, VerticalScrollBar()->Max(), GetVViewPortSize(), FAnimateVerticalPos);
      fling(X - FScrollX, FSpX, FScrollHTo, HorizontalScrollBar()->Max(), GetHViewPortSize(),
            FAnimateHorizontalPos);
    }
  } else if (FDownNode) {
    TQUVFMXTreeViewInteraction& in = *Interaction();
    // Read before focus moves, for the single-click-on-selected edit mode.
    const bool wasFocused = FFocusedNode == FDownNode;
    if (IsVirtualNodeSelectable(FDownNode)) {
      if (!Shift.Contains(fmx::ssShift)) {
        // Without Ctrl the clicked node leaves the selection before HandleSelectNode is called;
        // the third argument is true only for Ctrl with MultiSelect.
        if (!Shift.Contains(fmx::ssCtrl) && FSelectedNodes.Count() > 0) FSelectedNodes.Remove(FDownNode);
        HandleSelectNode(FDownNode, true, Shift.Contains(fmx::ssCtrl) && in.MultiSelect(), false);
      } else if (FFocusedNode) {
        // The shown rows after the focused one, up to and including the clicked one.
        const int from = FVisibleNodes.IndexOfRow(FFocusedNode->Row()), to = FVisibleNodes.IndexOfRow(FDownNode->Row());
        if (from >= 0 && to >= 0) {
          const int step = to >= from ? 1 : -1;
          for (int p = from + step; p != to + step; p += step) {
            TQUVFMXTreeViewVirtualNode* node = FVisibleNodes.Items(p);
            if (IsVirtualNodeSelectable(node) && !FSelectedNodes.Contains(node))
              HandleSelectNode(node, true, in.MultiSelect(), false);
          }
        }
      }
      // Focus moves only to a selectable node.
      FFocusedNode = FDownNode;
    }
    const TQUVFMXTreeViewMouseEditMode mode = in.MouseEditMode();
    // The single-click-on-selected mode edits only when the node already had focus before this
    // click.
    if ((mode == tmemSingleClick || (mode == tmemSingleClickOnSelectedNode && wasFocused)) && !in.ReadOnly()) {
      bool enabled = true, extended = false;
      DoIsNodeEnabled(FDownNode, enabled);
      DoIsNodeExtended(FDownNode, extended);
      // An extended node is editable only when extended nodes are both selectable and editable.
      if (enabled && (!extended || (in.ExtendedSelectable() && in.ExtendedEditable())))
        HandleNodeEditing(FDownNode, XYToNodeTextColumn(FDownNode, X, Y));
    }
    Repaint();
  }
  // Press hits are cleared so later moves start fresh.
  FDoNodeExpand = false;
  FDoNodeCheck = {};
  FDoNodeAnchor = {};
}

void TQUVFMXCustomTreeView::HandleDblClick(float X, float Y) {
  // Makes the next press skip closing the editor and taking focus.
  FDblClicked = true;
  FDownNode = XYToNode(X, Y);
  TQUVFMXTreeViewInteraction& in = *Interaction();
  if (!FDownNode) {
    // A double click over no node can auto-size the column whose edge is under it.
    if (in.ColumnAutoSizeOnDblClick()) {
      const int column = XYToColumnSize(X, Y);
      if (column >= 0) AutoSizeColumn(column);
    }
    return;
  }
  if (in.MouseEditMode() == tmemDoubleClick && !in.ReadOnly()) {
    bool enabled = true, extended = false;
    DoIsNodeEnabled(FDownNode, enabled);
    DoIsNodeExtended(FDownNode, extended);
    if (enabled && (!extended || (in.ExtendedSelectable() && in.ExtendedEditable())))
      HandleNodeEditing(FDownNode, XYToNodeTextColumn(FDownNode, X, Y));
  }
  if (FDownNode) DoNodeDblClick(FDownNode);
}

void TQUVFMXCustomTreeView::HandleMouseWheel(fmx::TShiftState, int WheelDelta, bool& Handled) {
  // A positive delta uses the row above the first shown row and scrolls up by its height;
  // otherwise it scrolls down by the first shown row's height. StartRow 5 with a 20 px row 4 gives
  // the current value minus 20. If that row is negative or has no node, v stays 0 and the view
  // scrolls to the top.
  const int r = StartRow() - (WheelDelta >= 1 ? 1 : 0);
  double v = 0;
  if (r >= 0 && GetNodeForRow(r)) v = GetVScrollValue() + (WheelDelta < 1 ? 1 : -1) * GetRowHeight(r);
  Scroll(GetHScrollValue(), v);
  Handled = true;
}

// ---- Animation

bool TQUVFMXCustomTreeView::AnimateDouble(double& AValue, double ATarget, double AMinStep, double AStep) {
  // Steps at least AMinStep toward the target while farther than AMinStep away, otherwise snaps to
  // it and reports no movement; 0 toward 100 with step 20 becomes 20.
  if (AValue <= ATarget - AMinStep || AValue >= ATarget + AMinStep) {
    const double step = std::max(AMinStep, AStep);
    AValue = AValue < ATarget ? AValue + step : AValue - step;
    return true;
  }
  AValue = ATarget;
  return false;
}

void TQUVFMXCustomTreeView::Animate() {
  const float v0 = GetVScrollValue(), h0 = GetHScrollValue();
  double v = v0, h = h0;
  bool moved = false;
  if (FAnimateVerticalPos)
    moved |= AnimateDouble(v, FScrollVTo, 0.01, std::fabs(FScrollVTo - v) / std::max(std::fabs(FSpY) * 6, 1.0));
  if (FAnimateHorizontalPos)
    moved |= AnimateDouble(h, FScrollHTo, 0.01, std::fabs(FScrollHTo - h) / std::max(std::fabs(FSpX) * 6, 1.0));
  FAnimating = moved;
  if (moved) {
    Scroll(h, v);
    // The Single scroll values may not take the step, or the target left the range.
    if (GetVScrollValue() != v0 || GetHScrollValue() != h0) return;
  }
  // Reached when both axes are done or a scroll made no progress; both axis flags clear and the
  // timer stops.
  FAnimateVerticalPos = FAnimateHorizontalPos = false;
  StopAnimationTimer();
}

// ---- Keys

void TQUVFMXCustomTreeView::HandleKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) {
  TQUVFMXTreeViewInteraction& in = *Interaction();
  const bool ctrl = Shift.Contains(fmx::ssCtrl), shift = Shift.Contains(fmx::ssShift);
  // Ctrl+A selects all and skips the focus and scroll handling below.
  if (Key == fmx::vk::KeyA && ctrl) {
    SelectAllNodes();
    return;
  }
  TQUVFMXTreeViewVirtualNode* n = FFocusedNode;
  bool up = false, down = false;
  // A shown position and the node there, or the nearest focusable one beyond it.
  auto page = [&](int ADelta) {
    const int count = FVisibleNodes.Count();
    // The focused node's shown position moved by the delta and clamped into the list; callers pass
    // it only when n is set.
    const int p = std::clamp(FVisibleNodes.IndexOfRow(n->Row()) + ADelta, 0, std::max(count - 1, 0));
    TQUVFMXTreeViewVirtualNode* target = count > 0 ? FVisibleNodes.Items(p) : nullptr;
    if (target && !IsVirtualNodeSelectable(target))
      target = ADelta < 0 ? GetPreviousFocusableNode(target) : GetNextFocusableNode(target);
    // With nothing focusable that way, Page Up falls back to the first focusable node and Page
    // Down to the last.
    return target ? target : ADelta < 0 ? GetNextFocusableNode(nullptr) : GetPreviousFocusableNode(nullptr);
  };
  // A page is the number of shown rows between the start and stop rows.
  const int range = StopRow() - StartRow();
  switch (Key) {
    case fmx::vk::Prior:
      if (n) n = page(-range);
      up = true;
      break;
    case fmx::vk::Next:
      if (n) n = page(range);
      down = true;
      break;
    case fmx::vk::End:
      n = GetPreviousFocusableNode(nullptr);
      up = true;
      break;
    case fmx::vk::Home:
      n = GetNextFocusableNode(nullptr);
      up = true;
      break;
    // Left and Right set neither up nor down, so they change only expansion, not the selection.
    case fmx::vk::Left: HandleNodeCollapse(n); break;
    case fmx::vk::Up:
      n = GetPreviousFocusableNode(n);
      up = true;
      break;
    case fmx::vk::Right: HandleNodeExpand(n); break;
    case fmx::vk::Down:
      n = GetNextFocusableNode(n);
      down = true;
      break;
    default: break;
  }
  // Space arrives either as the key code or as a character event with key 0.
  const bool space = Key == fmx::vk::Space || (Key == 0 && KeyChar == U' ');
  // The key code acts; no character event follows it.
  if (Key == fmx::vk::Space) Key = 0;
  // With no focused node and no Home/End target there is nothing to select or scroll to.
  if (!n) return;
  // The selection changes on a move when selection follows focus, or on Ctrl+Space; plain Space
  // toggles the check in column 0.
  if ((in.SelectionFollowsFocus() && (up || down)) || (space && ctrl)) {
    if (shift) {
      if (FSelectedNodes.Count() > 1 && FFocusedNode) {
        // Positions of the first and the newest selected nodes.
        const int first = FVisibleNodes.IndexOfRow(FSelectedNodes.Items(0)->Row());
        const int last = FVisibleNodes.IndexOfRow(FSelectedNodes.Items(FSelectedNodes.Count() - 1)->Row());
        const int p = FVisibleNodes.IndexOfRow(n->Row());
        // The move goes back into the range: the part from the newest to the new focus goes.
        if (first >= 0 && last >= 0 && ((up && first <= p && p < last) || (down && last < p && p <= first))) {
          // Selection from 2 to 6 with Shift+Up to 5: positions 6 and 5 are removed, then the loop
          // below adds 5 back from focus 6, so only 6 leaves.
          const int step = p >= last ? 1 : -1;
          for (int i = last; i != p + step; i += step) FSelectedNodes.Remove(FVisibleNodes.Items(i));
        }
      }
      if (FFocusedNode) {
        const int from = FVisibleNodes.IndexOfRow(FFocusedNode->Row()), to = FVisibleNodes.IndexOfRow(n->Row());
        if (from >= 0 && to >= 0) {
          const int step = to >= from ? 1 : -1;
          for (int p = from + step; p != to + step; p += step) {
            TQUVFMXTreeViewVirtualNode* node = FVisibleNodes.Items(p);
            if (IsVirtualNodeSelectable(node) && !FSelectedNodes.Contains(node))
              HandleSelectNode(node, true, in.MultiSelect(), true);
          }
        }
      }
    } else {
      // A plain move takes the target out of the selection before selecting it.
      if (!ctrl && (up || down) && FSelectedNodes.Count() > 0) FSelectedNodes.Remove(n);
      HandleSelectNode(n, true, ctrl && in.MultiSelect(), true);
    }
  } else if (space) {
    HandleNodeToggleCheck(n, 0);
  }
  // Focus always moves to n; a downward move keeps it at the bottom of the view, anything else at
  // the top.
  FFocusedNode = n;
  ScrollToVirtualNode(n, true, down ? tvnspBottom : tvnspTop);
  Repaint();
}

void TQUVFMXCustomTreeView::HandleKeyUp(uint16_t& Key, char32_t&, fmx::TShiftState Shift) {
  // The key up that follows an editor closed with a dialog key is swallowed once.
  if (FCloseWithDialogKey) {
    FCloseWithDialogKey = false;
    return;
  }
  TQUVFMXTreeViewInteraction& in = *Interaction();
  // Only Return or F2 with no modifiers starts editing, in the focused node's first editable
  // column.
  if (!FFocusedNode || !in.KeyboardEdit() || in.ReadOnly() || !Shift.Empty() ||
      (Key != fmx::vk::Return && Key != vkF2))
    return;
  bool enabled = true, extended = false;
  DoIsNodeEnabled(FFocusedNode, enabled);
  DoIsNodeExtended(FFocusedNode, extended);
  if (enabled && (!extended || (in.ExtendedSelectable() && in.ExtendedEditable())))
    HandleNodeEditing(FFocusedNode, GetFirstEditableColumn());
}
