/*
 * Declares the setting objects of a tree view, each holding a pointer back to the tree. Appearance
 * setters of plain values go through Store, which writes only a differing value and then either
 * updates the tree's cache or only repaints it. Setters of brushes, fonts and bitmaps copy into
 * the member object, whose hooked change callback then updates the cache. The column and group
 * appearances share a header base for their top and bottom rows, and column stretching takes a
 * separate path that also updates the columns. The interaction switches are stored plainly with no
 * effect.
 */
#pragma once
// The tree view's look and behaviour switches: the node, column header and group header
// appearances and the interaction settings. Every change of an appearance ends in the tree's
// cache update or a repaint; the interaction settings are read when they matter. Part of the
// unit FMX.QUVCustomTreeView.
#include <cstdint>
#include <memory>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Graphics.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/Set.h"
#include "treeview/FMX.QUVTreeViewBase.h"
#include "treeview/FMX.QUVTreeViewDataItems.h"

// Only a forward declaration: the appearances hold pointers to the tree and make their calls into
// it from the implementation.
class TQUVFMXCustomTreeView;

// Both FixedHeight and VariableMinimumHeight are kept whatever the mode, and Assign copies both.
enum TQUVFMXTreeViewNodeHeightMode : uint8_t { tnhmFixed, tnhmVariable };
enum TQUVFMXTreeViewSelectionArea : uint8_t { tsaFull, tsaFromLevel, tsaFromText };
enum TQUVFMXTreeViewMouseEditMode : uint8_t { tmemDoubleClick, tmemSingleClick, tmemSingleClickOnSelectedNode };
// The layouts are sets, so the top and the bottom row can both be on at once; each default holds
// only the top value.
enum TQUVFMXTreeViewColumnsLayout : uint8_t { tclTop, tclBottom };
using TQUVFMXTreeViewColumnsLayouts = rtl::TSet<TQUVFMXTreeViewColumnsLayout>;
enum TQUVFMXTreeViewGroupsLayout : uint8_t { tglTop, tglBottom };
using TQUVFMXTreeViewGroupsLayouts = rtl::TSet<TQUVFMXTreeViewGroupsLayout>;

// What the appearances share: the owning tree and the two change effects.
class TQUVFMXTreeViewAppearance : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXTreeViewAppearance, rtl::TPersistent)
 public:
  // ATreeView may be null, in which case every change effect does nothing.
  explicit TQUVFMXTreeViewAppearance(TQUVFMXCustomTreeView* ATreeView) : FTreeView(ATreeView) {}
  TQUVFMXCustomTreeView* TreeView() const { return FTreeView; }

 protected:
  void UpdateCache();
  void Invalidate();
  // Stores a value that differs and runs the change effect.
  template <class T>
  void Store(T& AField, const T& AValue, bool ACache = true) {
    if (AField == AValue) return;
    AField = AValue;
    // Only one of the two effects runs; false is passed just for ShowFocus, SelectionArea and
    // FillEmptySpaces, which therefore only repaint.
    ACache ? UpdateCache() : Invalidate();
  }
  // A setter of an owned brush, font or bitmap; the field's own notification follows.
  template <class T, class U>
  void Copy(T& AField, const U& AValue) {
    // Comparing addresses through void* works across the two types, such as a TQUVFMXTreeViewBrush
    // field and an fmx::TBrush value, and skips assigning an object to itself, as in
    // SetFill(Fill()). No equality test is made, so an equal value is still assigned.
    if (static_cast<const void*>(&AField) != static_cast<const void*>(&AValue)) AField = AValue;
  }
  // The owned object's change notification runs the cache update.
  void Hook(fmx::TBrush& ABrush) { ABrush.OnChanged = [this] { UpdateCache(); }; }
  void Hook(fmx::TFont& AFont) { AFont.OnChanged = [this] { UpdateCache(); }; }
  // Bitmaps use OnChange where brushes and fonts use OnChanged. Every call in this code hooks a
  // member or an icon owned by the appearance, so the captured this lives as long as the callback.
  void Hook(fmx::TBitmap& ABitmap) { ABitmap.OnChange = [this] { UpdateCache(); }; }

  // Checked for null before each use in UpdateCache, Invalidate and the column updates.
  TQUVFMXCustomTreeView* FTreeView;  // not owned
};

class TQUVFMXTreeViewNodesAppearance : public TQUVFMXTreeViewAppearance {
  QUV_CLASS(TQUVFMXTreeViewNodesAppearance, TQUVFMXTreeViewAppearance)
 public:
  // Loads the four icons and hooks the brushes, fonts and icons so that edits made in place update
  // the cache.
  explicit TQUVFMXTreeViewNodesAppearance(TQUVFMXCustomTreeView* ATreeView);
  // Every published property but SelectionArea and the four icons.
  void Assign(rtl::TPersistent* Source) override;

  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool AValue) { Store(FShowFocus, AValue, false); }
  int ExpandColumn() const { return FExpandColumn; }
  // Any int is stored as given; only a differing value updates the cache.
  void SetExpandColumn(int AValue) { Store(FExpandColumn, AValue); }
  double ExpandWidth() const { return FExpandWidth; }
  void SetExpandWidth(double AValue) { Store(FExpandWidth, AValue); }
  double ExpandHeight() const { return FExpandHeight; }
  void SetExpandHeight(double AValue) { Store(FExpandHeight, AValue); }
  double LevelIndent() const { return FLevelIndent; }
  void SetLevelIndent(double AValue) { Store(FLevelIndent, AValue); }
  double FixedHeight() const { return FFixedHeight; }
  void SetFixedHeight(double AValue) { Store(FFixedHeight, AValue); }
  double VariableMinimumHeight() const { return FVariableMinimumHeight; }
  void SetVariableMinimumHeight(double AValue) { Store(FVariableMinimumHeight, AValue); }
  TQUVFMXTreeViewNodeHeightMode HeightMode() const { return FHeightMode; }
  void SetHeightMode(TQUVFMXTreeViewNodeHeightMode AValue) { Store(FHeightMode, AValue); }
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool AValue) { Store(FShowLines, AValue); }
  // The getters hand out the member itself, so edits through them fire its hook; the setters copy
  // into that same object instead of replacing it.
  TQUVFMXTreeViewBrush& Fill() { return FFill; }
  void SetFill(const fmx::TBrush& AValue) { Copy(FFill, AValue); }
  TQUVFMXTreeViewStrokeBrush& Stroke() { return FStroke; }
  void SetStroke(const fmx::TStrokeBrush& AValue) { Copy(FStroke, AValue); }
  // Read at painting; a change in place shows at the next repaint.
  TQUVFMXTreeViewStrokeBrush& ColumnStroke() { return FColumnStroke; }
  void SetColumnStroke(const fmx::TStrokeBrush& AValue) { Copy(FColumnStroke, AValue); }
  TQUVFMXTreeViewStrokeBrush& LineStroke() { return FLineStroke; }
  void SetLineStroke(const fmx::TStrokeBrush& AValue) { Copy(FLineStroke, AValue); }
  fmx::TFont& Font() { return FFont; }
  void SetFont(const fmx::TFont& AValue) { Copy(FFont, AValue); }
  fmx::TAlphaColor FontColor() const { return FFontColor; }
  void SetFontColor(fmx::TAlphaColor AValue) { Store(FFontColor, AValue); }
  fmx::TAlphaColor SelectedFontColor() const { return FSelectedFontColor; }
  void SetSelectedFontColor(fmx::TAlphaColor AValue) { Store(FSelectedFontColor, AValue); }
  fmx::TAlphaColor DisabledFontColor() const { return FDisabledFontColor; }
  void SetDisabledFontColor(fmx::TAlphaColor AValue) { Store(FDisabledFontColor, AValue); }
  fmx::TAlphaColor ExtendedFontColor() const { return FExtendedFontColor; }
  void SetExtendedFontColor(fmx::TAlphaColor AValue) { Store(FExtendedFontColor, AValue); }
  fmx::TAlphaColor ExtendedSelectedFontColor() const { return FExtendedSelectedFontColor; }
  void SetExtendedSelectedFontColor(fmx::TAlphaColor AValue) { Store(FExtendedSelectedFontColor, AValue); }
  fmx::TAlphaColor ExtendedDisabledFontColor() const { return FExtendedDisabledFontColor; }
  void SetExtendedDisabledFontColor(fmx::TAlphaColor AValue) { Store(FExtendedDisabledFontColor, AValue); }
  TQUVFMXTreeViewBrush& SelectedFill() { return FSelectedFill; }
  void SetSelectedFill(const fmx::TBrush& AValue) { Copy(FSelectedFill, AValue); }
  TQUVFMXTreeViewStrokeBrush& SelectedStroke() { return FSelectedStroke; }
  void SetSelectedStroke(const fmx::TStrokeBrush& AValue) { Copy(FSelectedStroke, AValue); }
  TQUVFMXTreeViewSelectionArea SelectionArea() const { return FSelectionArea; }
  void SetSelectionArea(TQUVFMXTreeViewSelectionArea AValue) { Store(FSelectionArea, AValue, false); }
  TQUVFMXTreeViewBrush& DisabledFill() { return FDisabledFill; }
  void SetDisabledFill(const fmx::TBrush& AValue) { Copy(FDisabledFill, AValue); }
  TQUVFMXTreeViewStrokeBrush& DisabledStroke() { return FDisabledStroke; }
  void SetDisabledStroke(const fmx::TStrokeBrush& AValue) { Copy(FDisabledStroke, AValue); }
  TQUVFMXTreeViewBrush& ExtendedFill() { return FExtendedFill; }
  void SetExtendedFill(const fmx::TBrush& AValue) { Copy(FExtendedFill, AValue); }
  TQUVFMXTreeViewStrokeBrush& ExtendedStroke() { return FExtendedStroke; }
  void SetExtendedStroke(const fmx::TStrokeBrush& AValue) { Copy(FExtendedStroke, AValue); }
  fmx::TFont& ExtendedFont() { return FExtendedFont; }
  void SetExtendedFont(const fmx::TFont& AValue) { Copy(FExtendedFont, AValue); }
  TQUVFMXTreeViewBrush& ExtendedSelectedFill() { return FExtendedSelectedFill; }
  void SetExtendedSelectedFill(const fmx::TBrush& AValue) { Copy(FExtendedSelectedFill, AValue); }
  TQUVFMXTreeViewStrokeBrush& ExtendedSelectedStroke() { return FExtendedSelectedStroke; }
  void SetExtendedSelectedStroke(const fmx::TStrokeBrush& AValue) { Copy(FExtendedSelectedStroke, AValue); }
  TQUVFMXTreeViewBrush& ExtendedDisabledFill() { return FExtendedDisabledFill; }
  void SetExtendedDisabledFill(const fmx::TBrush& AValue) { Copy(FExtendedDisabledFill, AValue); }
  TQUVFMXTreeViewStrokeBrush& ExtendedDisabledStroke() { return FExtendedDisabledStroke; }
  void SetExtendedDisabledStroke(const fmx::TStrokeBrush& AValue) { Copy(FExtendedDisabledStroke, AValue); }
  // The default expand and collapse pictures; a picture loaded in place refreshes the tree.
  fmx::TBitmap& ExpandNodeIcon() { return *FExpandNodeIcon; }
  // Copies into the owned bitmap, whose OnChange hook then updates the cache; the unique_ptr
  // itself is not replaced.
  void SetExpandNodeIcon(const fmx::TBitmap& AValue) { Copy(*FExpandNodeIcon, AValue); }
  fmx::TBitmap& CollapseNodeIcon() { return *FCollapseNodeIcon; }
  void SetCollapseNodeIcon(const fmx::TBitmap& AValue) { Copy(*FCollapseNodeIcon, AValue); }
  fmx::TBitmap& ExpandNodeIconLarge() { return *FExpandNodeIconLarge; }
  void SetExpandNodeIconLarge(const fmx::TBitmap& AValue) { Copy(*FExpandNodeIconLarge, AValue); }
  fmx::TBitmap& CollapseNodeIconLarge() { return *FCollapseNodeIconLarge; }
  void SetCollapseNodeIconLarge(const fmx::TBitmap& AValue) { Copy(*FCollapseNodeIconLarge, AValue); }

 private:
  fmx::TFont FFont;
  TQUVFMXTreeViewBrush FFill{tvbkSolid, 0x00000000};
  TQUVFMXTreeViewStrokeBrush FStroke{tvbkNone, 0xFFA9A9A9};
  TQUVFMXTreeViewBrush FDisabledFill{tvbkSolid, 0xFFA9A9A9};
  TQUVFMXTreeViewBrush FSelectedFill{tvbkSolid, 0xFF1BADF8};
  TQUVFMXTreeViewStrokeBrush FDisabledStroke{tvbkNone, 0xFFA9A9A9};
  TQUVFMXTreeViewStrokeBrush FSelectedStroke{tvbkNone, 0xFFA9A9A9};
  // Left out of Assign, so a copied appearance keeps its own value.
  TQUVFMXTreeViewSelectionArea FSelectionArea = tsaFromText;
  int FExpandColumn = 0;
  double FExpandWidth = 15, FExpandHeight = 15, FLevelIndent = 20;
  TQUVFMXTreeViewNodeHeightMode FHeightMode = tnhmFixed;
  double FFixedHeight = 25, FVariableMinimumHeight = 25;
  fmx::TAlphaColor FFontColor = 0xFF808080, FSelectedFontColor = 0xFFFFFFFF, FDisabledFontColor = 0xFFC0C0C0;
  fmx::TAlphaColor FExtendedFontColor = 0xFF808080, FExtendedSelectedFontColor = 0xFFFFFFFF,
                   FExtendedDisabledFontColor = 0xFFC0C0C0;
  TQUVFMXTreeViewBrush FExtendedDisabledFill{tvbkSolid, 0xFFA9A9A9};
  fmx::TFont FExtendedFont;
  TQUVFMXTreeViewBrush FExtendedSelectedFill{tvbkSolid, 0xFF1BADF8};
  TQUVFMXTreeViewStrokeBrush FExtendedDisabledStroke{tvbkNone, 0xFFA9A9A9};
  TQUVFMXTreeViewStrokeBrush FExtendedSelectedStroke{tvbkNone, 0xFFA9A9A9};
  TQUVFMXTreeViewBrush FExtendedFill{tvbkSolid, 0xFFF4F4F4};
  TQUVFMXTreeViewStrokeBrush FExtendedStroke{tvbkSolid, 0xFFA9A9A9};
  bool FShowLines = true;
  // Created in the constructor and dereferenced by the icon getters and setters with no null
  // check, so they must stay set for the appearance's lifetime.
  std::unique_ptr<fmx::TBitmap> FExpandNodeIcon, FCollapseNodeIcon, FExpandNodeIconLarge, FCollapseNodeIconLarge;
  // Neither this nor FLineStroke is hooked, so only a repaint shows their in-place edits.
  TQUVFMXTreeViewStrokeBrush FColumnStroke{tvbkSolid, 0x00000000};
  TQUVFMXTreeViewStrokeBrush FLineStroke{tvbkSolid, 0xFFA9A9A9};
  bool FShowFocus = false;
};

// What the column and the group header rows share: their sizes, fills, frames, fonts and text
// colours above and below, vertical text and the filling of the empty spaces beside them.
class TQUVFMXTreeViewHeaderAppearance : public TQUVFMXTreeViewAppearance {
  QUV_CLASS(TQUVFMXTreeViewHeaderAppearance, TQUVFMXTreeViewAppearance)
 public:
  // ASize sets both the top and the bottom row: 25 for the column headers and 50 for the group
  // headers.
  TQUVFMXTreeViewHeaderAppearance(TQUVFMXCustomTreeView* ATreeView, double ASize);

  double TopSize() const { return FTopSize; }
  void SetTopSize(double AValue) { Store(FTopSize, AValue); }
  double BottomSize() const { return FBottomSize; }
  void SetBottomSize(double AValue) { Store(FBottomSize, AValue); }
  fmx::TAlphaColor TopFontColor() const { return FTopFontColor; }
  void SetTopFontColor(fmx::TAlphaColor AValue) { Store(FTopFontColor, AValue); }
  fmx::TAlphaColor BottomFontColor() const { return FBottomFontColor; }
  void SetBottomFontColor(fmx::TAlphaColor AValue) { Store(FBottomFontColor, AValue); }
  fmx::TFont& TopFont() { return FTopFont; }
  void SetTopFont(const fmx::TFont& AValue) { Copy(FTopFont, AValue); }
  fmx::TFont& BottomFont() { return FBottomFont; }
  void SetBottomFont(const fmx::TFont& AValue) { Copy(FBottomFont, AValue); }
  TQUVFMXTreeViewBrush& TopFill() { return FTopFill; }
  void SetTopFill(const fmx::TBrush& AValue) { Copy(FTopFill, AValue); }
  TQUVFMXTreeViewBrush& BottomFill() { return FBottomFill; }
  void SetBottomFill(const fmx::TBrush& AValue) { Copy(FBottomFill, AValue); }
  TQUVFMXTreeViewStrokeBrush& TopStroke() { return FTopStroke; }
  void SetTopStroke(const fmx::TStrokeBrush& AValue) { Copy(FTopStroke, AValue); }
  TQUVFMXTreeViewStrokeBrush& BottomStroke() { return FBottomStroke; }
  void SetBottomStroke(const fmx::TStrokeBrush& AValue) { Copy(FBottomStroke, AValue); }
  bool TopVerticalText() const { return FTopVerticalText; }
  void SetTopVerticalText(bool AValue) { Store(FTopVerticalText, AValue); }
  bool BottomVerticalText() const { return FBottomVerticalText; }
  void SetBottomVerticalText(bool AValue) { Store(FBottomVerticalText, AValue); }
  bool FillEmptySpaces() const { return FFillEmptySpaces; }
  // Only repaints; the other header setters update the cache.
  void SetFillEmptySpaces(bool AValue) { Store(FFillEmptySpaces, AValue, false); }

 protected:
  // Copies the shared values; the brushes and fonts report their changes.
  void AssignHeader(const TQUVFMXTreeViewHeaderAppearance& ASource);

 private:
  // Declared bottom first, but both start from ASize, so member order does not matter here.
  double FBottomSize, FTopSize;
  TQUVFMXTreeViewBrush FBottomFill{tvbkNone, 0xFFFFFFFF};
  TQUVFMXTreeViewStrokeBrush FBottomStroke{tvbkSolid, 0xFFA9A9A9};
  TQUVFMXTreeViewBrush FTopFill{tvbkNone, 0xFFFFFFFF};
  TQUVFMXTreeViewStrokeBrush FTopStroke{tvbkSolid, 0xFFA9A9A9};
  fmx::TAlphaColor FTopFontColor = 0xFF808080;
  fmx::TFont FTopFont;
  fmx::TAlphaColor FBottomFontColor = 0xFF808080;
  fmx::TFont FBottomFont;
  bool FTopVerticalText = false, FBottomVerticalText = false;
  bool FFillEmptySpaces = true;
};

// The header rows above and below the node columns.
class TQUVFMXTreeViewColumnsAppearance : public TQUVFMXTreeViewHeaderAppearance {
  QUV_CLASS(TQUVFMXTreeViewColumnsAppearance, TQUVFMXTreeViewHeaderAppearance)
 public:
  explicit TQUVFMXTreeViewColumnsAppearance(TQUVFMXCustomTreeView* ATreeView)
      : TQUVFMXTreeViewHeaderAppearance(ATreeView, 25) {}
  // Copies the layouts, the stretch values and the shared header values, then updates the columns
  // and the cache.
  void Assign(rtl::TPersistent* Source) override;

  TQUVFMXTreeViewColumnsLayouts Layouts() const { return FLayouts; }
  void SetLayouts(TQUVFMXTreeViewColumnsLayouts AValue) { Store(FLayouts, AValue); }
  bool Stretch() const { return FStretch; }
  // The three stretch setters use StoreStretch, not Store, because a change must also update the
  // columns.
  void SetStretch(bool AValue) { StoreStretch(FStretch, AValue); }
  int StretchColumn() const { return FStretchColumn; }
  void SetStretchColumn(int AValue) { StoreStretch(FStretchColumn, AValue); }
  bool StretchAll() const { return FStretchAll; }
  void SetStretchAll(bool AValue) { StoreStretch(FStretchAll, AValue); }

 private:
  template <class T>
  void StoreStretch(T& AField, const T& AValue) {
    // Example: with FStretchColumn at -1, SetStretchColumn(2) stores 2 and runs StretchChanged
    // once; a second SetStretchColumn(2) returns at once.
    if (AField == AValue) return;
    AField = AValue;
    StretchChanged();
  }
  // The columns are updated for the new stretching, then the cache.
  void StretchChanged();

  // Only tclTop at start; adding tclBottom through SetLayouts updates the cache.
  TQUVFMXTreeViewColumnsLayouts FLayouts{tclTop};
  bool FStretch = true;
  int FStretchColumn = -1;
  bool FStretchAll = true;
};

// The group header rows above and below the column headers.
class TQUVFMXTreeViewGroupsAppearance : public TQUVFMXTreeViewHeaderAppearance {
  QUV_CLASS(TQUVFMXTreeViewGroupsAppearance, TQUVFMXTreeViewHeaderAppearance)
 public:
  explicit TQUVFMXTreeViewGroupsAppearance(TQUVFMXCustomTreeView* ATreeView)
      : TQUVFMXTreeViewHeaderAppearance(ATreeView, 50) {}
  // Copies the layouts, the four alignments and the shared header values, then updates the cache
  // once.
  void Assign(rtl::TPersistent* Source) override;

  TQUVFMXTreeViewGroupsLayouts Layouts() const { return FLayouts; }
  // A differing set updates the cache; an equal one does nothing.
  void SetLayouts(TQUVFMXTreeViewGroupsLayouts AValue) { Store(FLayouts, AValue); }
  TQUVFMXTreeViewTextAlign TopHorizontalTextAlign() const { return FTopHorizontalTextAlign; }
  void SetTopHorizontalTextAlign(TQUVFMXTreeViewTextAlign AValue) { Store(FTopHorizontalTextAlign, AValue); }
  TQUVFMXTreeViewTextAlign TopVerticalTextAlign() const { return FTopVerticalTextAlign; }
  void SetTopVerticalTextAlign(TQUVFMXTreeViewTextAlign AValue) { Store(FTopVerticalTextAlign, AValue); }
  TQUVFMXTreeViewTextAlign BottomHorizontalTextAlign() const { return FBottomHorizontalTextAlign; }
  void SetBottomHorizontalTextAlign(TQUVFMXTreeViewTextAlign AValue) { Store(FBottomHorizontalTextAlign, AValue); }
  TQUVFMXTreeViewTextAlign BottomVerticalTextAlign() const { return FBottomVerticalTextAlign; }
  void SetBottomVerticalTextAlign(TQUVFMXTreeViewTextAlign AValue) { Store(FBottomVerticalTextAlign, AValue); }

 private:
  TQUVFMXTreeViewGroupsLayouts FLayouts{tglTop};
  // All four alignments start at tvtaCenter, and each setter updates the cache on a differing
  // value.
  TQUVFMXTreeViewTextAlign FBottomHorizontalTextAlign = tvtaCenter, FTopVerticalTextAlign = tvtaCenter,
                           FTopHorizontalTextAlign = tvtaCenter, FBottomVerticalTextAlign = tvtaCenter;
};

// Behaviour switches; a change is stored and read when it matters.
class TQUVFMXTreeViewInteraction : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXTreeViewInteraction, rtl::TPersistent)
 public:
  // The tree pointer is stored, but no switch here calls into it.
  explicit TQUVFMXTreeViewInteraction(TQUVFMXCustomTreeView* ATreeView) : FTreeView(ATreeView) {}
  void Assign(rtl::TPersistent* Source) override;

  bool MultiSelect() const { return FMultiSelect; }
  // No setter here compares values or calls into the tree, so a change shows nothing until the
  // tree next reads the switch.
  void SetMultiSelect(bool AValue) { FMultiSelect = AValue; }
  bool TouchScrolling() const { return FTouchScrolling; }
  void SetTouchScrolling(bool AValue) { FTouchScrolling = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  bool ColumnSizing() const { return FColumnSizing; }
  void SetColumnSizing(bool AValue) { FColumnSizing = AValue; }
  bool ColumnAutoSizeOnDblClick() const { return FColumnAutoSizeOnDblClick; }
  void SetColumnAutoSizeOnDblClick(bool AValue) { FColumnAutoSizeOnDblClick = AValue; }
  bool ExtendedSelectable() const { return FExtendedSelectable; }
  void SetExtendedSelectable(bool AValue) { FExtendedSelectable = AValue; }
  bool SelectionFollowsFocus() const { return FSelectionFollowsFocus; }
  void SetSelectionFollowsFocus(bool AValue) { FSelectionFollowsFocus = AValue; }
  bool KeyboardEdit() const { return FKeyboardEdit; }
  void SetKeyboardEdit(bool AValue) { FKeyboardEdit = AValue; }
  TQUVFMXTreeViewMouseEditMode MouseEditMode() const { return FMouseEditMode; }
  void SetMouseEditMode(TQUVFMXTreeViewMouseEditMode AValue) { FMouseEditMode = AValue; }
  bool ExtendedEditable() const { return FExtendedEditable; }
  void SetExtendedEditable(bool AValue) { FExtendedEditable = AValue; }

 private:
  TQUVFMXCustomTreeView* FTreeView;  // not owned
  // TouchScrolling, SelectionFollowsFocus and KeyboardEdit start true, and the other six bools
  // start false.
  bool FMultiSelect = false, FTouchScrolling = true, FReadOnly = false, FColumnSizing = false,
       FColumnAutoSizeOnDblClick = false, FExtendedSelectable = false, FSelectionFollowsFocus = true,
       FKeyboardEdit = true;
  // Assign copies this along with the nine bools.
  TQUVFMXTreeViewMouseEditMode FMouseEditMode = tmemSingleClickOnSelectedNode;
  bool FExtendedEditable = false;
};
