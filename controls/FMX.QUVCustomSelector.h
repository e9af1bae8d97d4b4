#pragma once
// TQUVFMXCustomSelector: a focusable grid of selectable items (spans, separator rows), each
// drawn in one of five states through before/after events, picked with the mouse or the keys.
// TQUVFMXDefaultSelector is the base of the bitmap and colour selectors.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/rtl/Collection.h"

class TQUVFMXCustomSelector;

enum TQUVFMXCustomSelectorItemState : uint8_t { isNormal, isHover, isDown, isSelected, isDisabled };

class TQUVFMXCustomSelectorItem : public rtl::TCollectionItem {
  QUV_CLASS(TQUVFMXCustomSelectorItem, rtl::TCollectionItem)
 public:
  // Joins ACollection and lays its selector out again.
  explicit TQUVFMXCustomSelectorItem(rtl::TCollection* ACollection);
  ~TQUVFMXCustomSelectorItem() override;

  // From another selector item: everything but the text alignments.
  void Assign(rtl::TPersistent* Source) override;
  TQUVFMXCustomSelectorItemState State() const;
  TQUVFMXCustomSelector* Owner() const { return FOwner; }
  // Being freed: no longer laid out.
  bool Dying() const { return FDying; }

  bool CanSelect() const { return FCanSelect; }
  void SetCanSelect(bool AValue) { FCanSelect = AValue; }
  bool CanDeselect() const { return FCanDeselect; }
  void SetCanDeselect(bool AValue) { FCanDeselect = AValue; }
  int ColumnSpan() const { return FColumnSpan; }
  void SetColumnSpan(int AValue);
  int RowSpan() const { return FRowSpan; }
  void SetRowSpan(int AValue);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool Separator() const { return FSeparator; }
  void SetSeparator(bool AValue);
  float SeparatorHeight() const { return FSeparatorHeight; }
  void SetSeparatorHeight(float AValue);
  bool IsSeparatorHeightStored() const { return FSeparatorHeight != 5; }
  fmx::TBounds& Margins() { return FMargins; }
  const fmx::TBounds& Margins() const { return FMargins; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue);
  fmx::TTextAlign HorizontalTextAlign() const { return FHorizontalTextAlign; }
  void SetHorizontalTextAlign(fmx::TTextAlign AValue);
  fmx::TTextAlign VerticalTextAlign() const { return FVerticalTextAlign; }
  void SetVerticalTextAlign(fmx::TTextAlign AValue);

 protected:
  void Relayout() const;
  void RepaintOwner() const;

 private:
  TQUVFMXCustomSelector* FOwner = nullptr;
  int FRowSpan = 1;
  int FColumnSpan = 1;
  bool FVisible = true;
  std::string FText;
  bool FEnabled = true;
  bool FSeparator = false;
  float FSeparatorHeight = 5;
  fmx::TBounds FMargins;
  bool FCanDeselect = true;
  bool FCanSelect = true;
  fmx::TTextAlign FVerticalTextAlign = fmx::TTextAlign::Center;
  fmx::TTextAlign FHorizontalTextAlign = fmx::TTextAlign::Center;
  bool FDying = false;
};

class TQUVFMXCustomSelectorItems : public rtl::TOwnedCollection {
  QUV_CLASS(TQUVFMXCustomSelectorItems, rtl::TOwnedCollection)
 public:
  explicit TQUVFMXCustomSelectorItems(TQUVFMXCustomSelector* AOwner)
      : TQUVFMXCustomSelectorItems(AOwner, ItemClass<TQUVFMXCustomSelectorItem>()) {}
  virtual TItemFactory CreateItemClass() const { return FItemClass; }
  TQUVFMXCustomSelector* Owner() const { return FOwner; }
  TQUVFMXCustomSelectorItem* Add();
  TQUVFMXCustomSelectorItem* Insert(int AIndex);
  // EListError for a bad index.
  TQUVFMXCustomSelectorItem* Items(int AIndex) const;

 protected:
  // A descendant collection names its item class here (a base constructor cannot reach an
  // override of CreateItemClass).
  TQUVFMXCustomSelectorItems(TQUVFMXCustomSelector* AOwner, TItemFactory AItemClass);

 private:
  TQUVFMXCustomSelector* FOwner;
  TItemFactory FItemClass;
};

// Makes a selector's items collection; a descendant selector hands its own down, so its items
// are of its class from the start.
using TQUVFMXSelectorItemsClass =
    std::function<std::unique_ptr<TQUVFMXCustomSelectorItems>(TQUVFMXCustomSelector*)>;
template <class TItems>
TQUVFMXSelectorItemsClass SelectorItemsClass() {
  return [](TQUVFMXCustomSelector* AOwner) { return std::make_unique<TItems>(AOwner); };
}

// The colour with its alpha byte replaced.
fmx::TAlphaColor ColorWithOpacity(fmx::TAlphaColor AColor, uint8_t AAlpha);

class TQUVFMXCustomSelectorAppearance : public rtl::TPersistent {
  QUV_CLASS(TQUVFMXCustomSelectorAppearance, rtl::TPersistent)
 public:
  explicit TQUVFMXCustomSelectorAppearance(TQUVFMXCustomSelector* AOwner);
  // From another appearance: every brush, stroke, spacing, the font and its fill.
  void Assign(rtl::TPersistent* Source) override;
  // Every colour back to its default, all brushes solid.
  void RestoreDefaults();

  fmx::TStrokeBrush& Stroke() { return FStroke; }
  fmx::TBrush& Fill() { return FFill; }
  fmx::TStrokeBrush& StrokeHover() { return FStrokeHover; }
  fmx::TBrush& FillHover() { return FFillHover; }
  fmx::TStrokeBrush& StrokeDown() { return FStrokeDown; }
  fmx::TBrush& FillDown() { return FFillDown; }
  fmx::TStrokeBrush& StrokeSelected() { return FStrokeSelected; }
  fmx::TBrush& FillSelected() { return FFillSelected; }
  fmx::TStrokeBrush& StrokeDisabled() { return FStrokeDisabled; }
  fmx::TBrush& FillDisabled() { return FFillDisabled; }
  fmx::TStrokeBrush& SeparatorStroke() { return FSeparatorStroke; }
  fmx::TFont& Font() { return FFont; }
  fmx::TBrush& FontFill() { return FFontFill; }
  float VerticalSpacing() const { return FVerticalSpacing; }
  void SetVerticalSpacing(float AValue);
  bool IsVerticalSpacingStored() const { return FVerticalSpacing != 4; }
  float HorizontalSpacing() const { return FHorizontalSpacing; }
  void SetHorizontalSpacing(float AValue);
  bool IsHorizontalSpacingStored() const { return FHorizontalSpacing != 4; }

 private:
  void Changed() const;
  TQUVFMXCustomSelector* FOwner;
  fmx::TStrokeBrush FStrokeHover;
  fmx::TBrush FFillDown;
  float FVerticalSpacing = 4;
  fmx::TStrokeBrush FStrokeDown;
  fmx::TBrush FFillSelected;
  float FHorizontalSpacing = 4;
  fmx::TStrokeBrush FStrokeSelected;
  fmx::TBrush FFill;
  fmx::TBrush FFillHover;
  fmx::TStrokeBrush FStroke;
  fmx::TBrush FFillDisabled;
  fmx::TStrokeBrush FStrokeDisabled;
  fmx::TStrokeBrush FSeparatorStroke;
  fmx::TBrush FFontFill;
  fmx::TFont FFont;
};

// One laid-out cell.
struct TQUVFMXCustomSelectorDisplayItem {
  fmx::TRectF Rect;
  TQUVFMXCustomSelectorItem* Item = nullptr;
  int ItemIndex = -1;  // Item's index in the collection
  int PageIndex = 0;
  int Column = 0;
  int Row = 0;
  int ColumnSpan = 1;
  int RowSpan = 1;
};

using TQUVFMXSelectorItemEvent = std::function<void(fmx::TFmxObject* Sender, int AItemIndex)>;
using TQUVFMXSelectorBeforeDrawEvent = std::function<void(
    fmx::TFmxObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, bool& ADefaultDraw)>;
using TQUVFMXSelectorAfterDrawEvent =
    std::function<void(fmx::TFmxObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect)>;
using TQUVFMXSelectorItemBeforeDrawEvent =
    std::function<void(fmx::TFmxObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                       int AItemIndex, bool& ADefaultDraw)>;
using TQUVFMXSelectorItemAfterDrawEvent = std::function<void(
    fmx::TFmxObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex)>;
using TQUVFMXSelectorItemBeforeDrawTextEvent =
    std::function<void(fmx::TFmxObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                       int AItemIndex, std::string& AText, bool& ADefaultDraw)>;
using TQUVFMXSelectorItemAfterDrawTextEvent =
    std::function<void(fmx::TFmxObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                       int AItemIndex, const std::string& AText)>;

class TQUVFMXCustomSelector : public TQUVFMXBaseControl {
  QUV_CLASS(TQUVFMXCustomSelector, TQUVFMXBaseControl)
 public:
  explicit TQUVFMXCustomSelector(
      rtl::TComponent* AOwner,
      const TQUVFMXSelectorItemsClass& AItemsClass = SelectorItemsClass<TQUVFMXCustomSelectorItems>());
  ~TQUVFMXCustomSelector() override;

  // From another selector: items, appearance, rows and columns.
  void Assign(rtl::TPersistent* Source) override;
  // Fills the selector with its standard items (none here); designer-made selectors run it.
  virtual void Initialize() {}
  virtual std::string GetVersion() const;
  std::string Version() const { return GetVersion(); }
  void SetVersion(const std::string& AValue) { (void)AValue; }

  // The outermost EndUpdate lays the items out once.
  void BeginUpdate() override;
  void EndUpdate() override;

  TQUVFMXCustomSelectorItems& Items() { return *FItems; }
  void SetItems(TQUVFMXCustomSelectorItems* AValue);
  int Rows() const { return FRows; }
  void SetRows(int AValue);
  int Columns() const { return FColumns; }
  void SetColumns(int AValue);
  TQUVFMXCustomSelectorAppearance& Appearance() { return FAppearance; }
  void SetAppearance(TQUVFMXCustomSelectorAppearance* AValue) { FAppearance.Assign(AValue); }
  int SelectedItemIndex() const { return FSelectedItemIndex; }
  // Selects and focuses AValue; no events.
  void SetSelectedItemIndex(int AValue);
  int FocusedItemIndex() const { return FFocusedItemIndex; }
  int HoveredItemIndex() const { return FHoveredItemIndex; }
  int DownItemIndex() const { return FDownItemIndex; }
  // The first laid-out, enabled, non-separator item whose cell holds the point; -1 for none.
  int XYToItem(float X, float Y) const;
  const std::vector<TQUVFMXCustomSelectorDisplayItem>& DisplayList() const { return FDisplayList; }
  // Lays the items out (skipped inside an update and while being destroyed), then repaints.
  void CalculateItems();
  // The item at AIndex, or nullptr when none has it.
  TQUVFMXCustomSelectorItem* ItemAt(int AIndex) const;

  // The items were added or removed: hovered and down are cleared, the layout is due.
  void ItemsChanged();

  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void DoMouseLeave() override;
  void KeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  void KeyUp(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;

  TQUVFMXSelectorItemBeforeDrawTextEvent OnItemBeforeDrawText;
  TQUVFMXSelectorAfterDrawEvent OnAfterDraw;
  TQUVFMXSelectorItemAfterDrawEvent OnItemAfterDrawBackground;
  TQUVFMXSelectorItemEvent OnItemSelected;
  TQUVFMXSelectorItemAfterDrawTextEvent OnItemAfterDrawText;
  TQUVFMXSelectorBeforeDrawEvent OnBeforeDraw;
  TQUVFMXSelectorItemBeforeDrawEvent OnItemBeforeDrawBackground;
  TQUVFMXSelectorItemEvent OnItemDeselected;
  TQUVFMXSelectorItemEvent OnItemClick;
  TQUVFMXSelectorItemBeforeDrawEvent OnItemBeforeDrawContent;
  TQUVFMXSelectorItemAfterDrawEvent OnItemAfterDrawContent;

 protected:
  virtual void DoItemSelected(int AItemIndex);
  virtual void DoItemClick(int AItemIndex);
  virtual void DoItemDeselected(int AItemIndex);
  virtual void DoItemBeforeDrawBackground(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex,
                                          bool& ADefaultDraw);
  virtual void DoItemAfterDrawBackground(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex);
  virtual void DoItemBeforeDrawContent(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex,
                                       bool& ADefaultDraw);
  virtual void DoItemAfterDrawContent(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex);
  virtual void DoItemBeforeDrawText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex,
                                    std::string& AText, bool& ADefaultDraw);
  virtual void DoItemAfterDrawText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AItemIndex,
                                   const std::string& AText);
  virtual void DoBeforeDraw(fmx::TCanvas& ACanvas, fmx::TRectF ARect, bool& ADefaultDraw);
  virtual void DoAfterDraw(fmx::TCanvas& ACanvas, fmx::TRectF ARect);
  virtual void DrawItems(fmx::TCanvas& ACanvas);
  virtual void DrawItem(fmx::TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem);
  virtual void DrawItemBackGround(fmx::TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem);
  virtual void DrawItemContent(fmx::TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem);
  virtual void DrawItemText(fmx::TCanvas& ACanvas, const TQUVFMXCustomSelectorDisplayItem& ADisplayItem);

  // Whether the items were laid out again since the layout numbered AGeneration (a handler
  // changed them): drawing and dispatch stop walking the old display items then.
  uint64_t LayoutGeneration() const { return FLayoutGeneration; }
  bool LayoutChangedSince(uint64_t AGeneration) const { return FLayoutGeneration != AGeneration; }

  void ProcessSelection(int AIndex);
  void Paint() override;
  void Resize() override;
  void ApplyBackgroundFill(const fmx::TBrush& AFill) override;
  void ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) override;
  void ApplySelectionFill(const fmx::TBrush& AFill) override;
  void ApplyTextColor(fmx::TAlphaColor AColor) override;
  void ApplyDefaultStyle() override;

  // Stops feedback between the colour selector's panel and its items.
  bool FBlockChange = false;

 private:
  friend class TQUVFMXCustomSelectorItem;
  // Enabled and no separator: can be hit and focused.
  bool Focusable(const TQUVFMXCustomSelectorDisplayItem& D) const;
  int FocusFirst() const;
  int FocusLast() const;
  int FocusNext() const;
  int FocusPrevious() const;
  int FocusNextInColumn() const;
  int FocusPreviousInColumn() const;
  const TQUVFMXCustomSelectorDisplayItem* DisplayItemOf(int AItemIndex) const;

  std::vector<TQUVFMXCustomSelectorDisplayItem> FDisplayList;
  int FUpdateCount = 0;
  std::unique_ptr<TQUVFMXCustomSelectorItems> FItems;
  int FRows = 4;
  int FColumns = 4;
  TQUVFMXCustomSelectorAppearance FAppearance;
  int FSelectedItemIndex = -1;
  int FFocusedItemIndex = -1;
  int FHoveredItemIndex = -1;
  int FDownItemIndex = -1;
  uint64_t FLayoutGeneration = 0;
  bool FDestroying = false;
};

class TQUVFMXDefaultSelector : public TQUVFMXCustomSelector {
  QUV_CLASS(TQUVFMXDefaultSelector, TQUVFMXCustomSelector)
 public:
  using TQUVFMXCustomSelector::TQUVFMXCustomSelector;
};
