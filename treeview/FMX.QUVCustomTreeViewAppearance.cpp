/*
 * Carries out the change effects and the copying of the tree view's appearance and interaction
 * settings. Each effect goes through the owning tree and is skipped when no tree is set. The
 * effect is a cache update, a repaint, or, for column stretching, a column update followed by the
 * cache update. The node appearance's constructor wires its brushes, fonts and icons so that an
 * in-place edit of any of them updates the cache. Each Assign copies a source of the same class
 * field by field, and each appearance Assign ends with one cache update.
 */
#include "treeview/FMX.QUVCustomTreeViewAppearance.h"

#include "treeview/FMX.QUVCustomTreeView.h"

// ---- TQUVFMXTreeViewAppearance

void TQUVFMXTreeViewAppearance::UpdateCache() {
  // With no owning tree a change is only stored, and this and Invalidate do nothing.
  if (FTreeView) FTreeView->UpdateTreeViewCache();
}

void TQUVFMXTreeViewAppearance::Invalidate() {
  // A repaint without a cache update, reached from Store when ACache is false, as for ShowFocus,
  // SelectionArea and FillEmptySpaces.
  if (FTreeView) FTreeView->Repaint();
}

// ---- TQUVFMXTreeViewNodesAppearance

TQUVFMXTreeViewNodesAppearance::TQUVFMXTreeViewNodesAppearance(TQUVFMXCustomTreeView* ATreeView)
    : TQUVFMXTreeViewAppearance(ATreeView) {
  // The four icons are owned through unique_ptr, so they are freed with the appearance, and later
  // setters copy into them rather than replacing them.
  FExpandNodeIcon = CreateBitmapFromResource("TQUVFMXTREEVIEWEXPAND");
  FCollapseNodeIcon = CreateBitmapFromResource("TQUVFMXTREEVIEWCOLLAPSE");
  FExpandNodeIconLarge = CreateBitmapFromResource("TQUVFMXTREEVIEWEXPANDLARGE");
  FCollapseNodeIconLarge = CreateBitmapFromResource("TQUVFMXTREEVIEWCOLLAPSELARGE");
  // Each icon pointer is dereferenced here, so every resource load must have produced a bitmap;
  // afterwards a picture loaded in place updates the cache.
  for (fmx::TBitmap* icon :
       {FExpandNodeIcon.get(), FCollapseNodeIcon.get(), FExpandNodeIconLarge.get(), FCollapseNodeIconLarge.get()})
    Hook(*icon);
  // All twelve fill and stroke brushes that the nodes draw with get hooks; FColumnStroke and
  // FLineStroke are left out and raise no cache update when edited in place.
  for (fmx::TBrush* brush : std::initializer_list<fmx::TBrush*>{
           &FFill, &FStroke, &FSelectedFill, &FSelectedStroke, &FDisabledFill, &FDisabledStroke, &FExtendedFill,
           &FExtendedStroke, &FExtendedSelectedFill, &FExtendedSelectedStroke, &FExtendedDisabledFill,
           &FExtendedDisabledStroke})
    Hook(*brush);
  // FLineStroke starts dotted; since it has no hook, setting the dash here notifies nothing.
  FLineStroke.SetDash(fmx::TStrokeDash::Dot);
  Hook(FFont);
  Hook(FExtendedFont);
}

void TQUVFMXTreeViewNodesAppearance::Assign(rtl::TPersistent* Source) {
  // A source of another class, or null, fails the cast and leaves every field unchanged with no
  // notification.
  auto* s = dynamic_cast<TQUVFMXTreeViewNodesAppearance*>(Source);
  if (!s) return;
  // Plain values are copied directly, not through Store, so none of them notifies on its own and
  // equal values are copied too.
  FShowFocus = s->FShowFocus;
  FExpandColumn = s->FExpandColumn;
  FExpandWidth = s->FExpandWidth;
  FExpandHeight = s->FExpandHeight;
  FLevelIndent = s->FLevelIndent;
  FFixedHeight = s->FFixedHeight;
  FVariableMinimumHeight = s->FVariableMinimumHeight;
  FHeightMode = s->FHeightMode;
  FShowLines = s->FShowLines;
  FColumnStroke = s->FColumnStroke;
  FLineStroke = s->FLineStroke;
  FFontColor = s->FFontColor;
  FSelectedFontColor = s->FSelectedFontColor;
  FDisabledFontColor = s->FDisabledFontColor;
  FExtendedFontColor = s->FExtendedFontColor;
  FExtendedSelectedFontColor = s->FExtendedSelectedFontColor;
  FExtendedDisabledFontColor = s->FExtendedDisabledFontColor;
  // The brushes and fonts report their own changes last, so the tree lays out with all values.
  FFill = s->FFill;
  FStroke = s->FStroke;
  FFont = s->FFont;
  FSelectedFill = s->FSelectedFill;
  FSelectedStroke = s->FSelectedStroke;
  FDisabledFill = s->FDisabledFill;
  FDisabledStroke = s->FDisabledStroke;
  FExtendedFill = s->FExtendedFill;
  FExtendedStroke = s->FExtendedStroke;
  FExtendedFont = s->FExtendedFont;
  FExtendedSelectedFill = s->FExtendedSelectedFill;
  FExtendedSelectedStroke = s->FExtendedSelectedStroke;
  FExtendedDisabledFill = s->FExtendedDisabledFill;
  FExtendedDisabledStroke = s->FExtendedDisabledStroke;
  // One cache update covers all the plain fields copied above, whatever the brushes and fonts
  // reported.
  UpdateCache();
}

// ---- TQUVFMXTreeViewHeaderAppearance

TQUVFMXTreeViewHeaderAppearance::TQUVFMXTreeViewHeaderAppearance(TQUVFMXCustomTreeView* ATreeView, double ASize)
    : TQUVFMXTreeViewAppearance(ATreeView), FBottomSize(ASize), FTopSize(ASize) {
  for (fmx::TBrush* brush : std::initializer_list<fmx::TBrush*>{&FTopFill, &FBottomFill, &FTopStroke, &FBottomStroke})
    Hook(*brush);
  Hook(FTopFont);
  Hook(FBottomFont);
}

void TQUVFMXTreeViewHeaderAppearance::AssignHeader(const TQUVFMXTreeViewHeaderAppearance& ASource) {
  // Nothing here notifies; both callers run the cache update after it.
  FTopSize = ASource.FTopSize;
  FBottomSize = ASource.FBottomSize;
  FTopFontColor = ASource.FTopFontColor;
  FBottomFontColor = ASource.FBottomFontColor;
  FTopVerticalText = ASource.FTopVerticalText;
  FBottomVerticalText = ASource.FBottomVerticalText;
  FFillEmptySpaces = ASource.FFillEmptySpaces;
  FTopFont = ASource.FTopFont;
  FBottomFont = ASource.FBottomFont;
  FTopFill = ASource.FTopFill;
  FBottomFill = ASource.FBottomFill;
  FTopStroke = ASource.FTopStroke;
  FBottomStroke = ASource.FBottomStroke;
}

// ---- TQUVFMXTreeViewColumnsAppearance

void TQUVFMXTreeViewColumnsAppearance::StretchChanged() {
  if (FTreeView) FTreeView->UpdateColumns();
  UpdateCache();
}

void TQUVFMXTreeViewColumnsAppearance::Assign(rtl::TPersistent* Source) {
  auto* s = dynamic_cast<TQUVFMXTreeViewColumnsAppearance*>(Source);
  if (!s) return;
  // The stretch values are copied directly, so StretchChanged does not run; the column update and
  // cache update at the end stand in for it, even when nothing differed.
  FLayouts = s->FLayouts;
  FStretch = s->FStretch;
  FStretchColumn = s->FStretchColumn;
  FStretchAll = s->FStretchAll;
  AssignHeader(*s);
  if (FTreeView) FTreeView->UpdateColumns();
  UpdateCache();
}

// ---- TQUVFMXTreeViewGroupsAppearance

void TQUVFMXTreeViewGroupsAppearance::Assign(rtl::TPersistent* Source) {
  auto* s = dynamic_cast<TQUVFMXTreeViewGroupsAppearance*>(Source);
  if (!s) return;
  FLayouts = s->FLayouts;
  FTopHorizontalTextAlign = s->FTopHorizontalTextAlign;
  FTopVerticalTextAlign = s->FTopVerticalTextAlign;
  FBottomHorizontalTextAlign = s->FBottomHorizontalTextAlign;
  FBottomVerticalTextAlign = s->FBottomVerticalTextAlign;
  AssignHeader(*s);
  // Unlike the column copy, a group copy updates only the cache, not the columns.
  UpdateCache();
}

// ---- TQUVFMXTreeViewInteraction

void TQUVFMXTreeViewInteraction::Assign(rtl::TPersistent* Source) {
  auto* s = dynamic_cast<TQUVFMXTreeViewInteraction*>(Source);
  if (!s) return;
  // All ten switches are copied; nothing is notified and the tree is not touched.
  FMultiSelect = s->FMultiSelect;
  FTouchScrolling = s->FTouchScrolling;
  FReadOnly = s->FReadOnly;
  FColumnSizing = s->FColumnSizing;
  FColumnAutoSizeOnDblClick = s->FColumnAutoSizeOnDblClick;
  FExtendedSelectable = s->FExtendedSelectable;
  FSelectionFollowsFocus = s->FSelectionFollowsFocus;
  FKeyboardEdit = s->FKeyboardEdit;
  FMouseEditMode = s->FMouseEditMode;
  FExtendedEditable = s->FExtendedEditable;
}
