#pragma once
// The persistent, designable model of the tree view: nested node collections with per-column
// values, the columns and the header groups. Every change reaches the tree at once: node
// changes go into the node structure, column and group changes into the column widths and the
// full rebuild. Part of the unit FMX.QUVTreeViewData.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Graphics.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/SmallObjectPool.h"
#include "treeview/FMX.QUVTreeViewBase.h"

class TQUVFMXTreeViewData;
class TQUVFMXTreeViewVirtualNode;
class TQUVFMXTreeViewNode;
class TQUVFMXTreeViewNodes;
class TQUVFMXTreeViewNodeValues;
class TQUVFMXBitmapContainer;

enum TQUVFMXTreeViewNodeCheckType : uint8_t { tvntNone, tvntCheckBox, tvntRadioButton };
enum TQUVFMXTreeViewNodesSortingMode : uint8_t { nsmAscending, nsmDescending };
enum TQUVFMXTreeViewTextAlign : uint8_t { tvtaCenter, tvtaLeading, tvtaTrailing };
enum TQUVFMXTreeViewTextTrimming : uint8_t { tvttNone, tvttCharacter, tvttWord };
enum TQUVFMXTreeViewColumnEditorType : uint8_t { tcetEdit, tcetComboBox, tcetMemo, tcetNone };

using TQUVFMXTreeViewNodeTextValues = std::vector<std::string>;
using TQUVFMXTreeViewNodeCheckStates = std::vector<bool>;
using TQUVFMXTreeViewNodeCheckTypes = std::vector<TQUVFMXTreeViewNodeCheckType>;
using TQUVFMXTreeViewNodeIcons = std::vector<const fmx::TBitmap*>;
using TQUVFMXTreeViewNodeIconNames = std::vector<std::string>;

// The application's own data on an item; the tree never reads it.
struct TQUVFMXTreeViewItemData {
  bool DataBoolean = false;
  rtl::TObject* DataObject = nullptr;  // not owned
  std::string DataString;
  intptr_t DataInteger = 0;
  std::string DBKey;
};

// Tags only the text between them: "<BR>" and "<HR>" (any case) become line breaks, every
// other tag is dropped; a "<" without a ">" after it is kept with the rest of the text.
std::string HTMLStrip(const std::string& AText);

// ---- Node values

class TQUVFMXTreeViewNodeValue : public rtl::TCollectionItem {
  QUV_CLASS(TQUVFMXTreeViewNodeValue, rtl::TCollectionItem)
 public:
  QUV_POOLED_OBJECT  // a tree has a million of them
  explicit TQUVFMXTreeViewNodeValue(rtl::TCollection* ACollection);
  ~TQUVFMXTreeViewNodeValue() override;
  void Assign(rtl::TPersistent* Source) override;

  intptr_t Tag() const { return FExtras ? FExtras->Tag : 0; }
  void SetTag(intptr_t AValue) { Extras().Tag = AValue; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue);
  void SetText(std::string&& AValue);
  bool Checked() const { return FChecked; }
  void SetChecked(bool AValue);
  TQUVFMXTreeViewNodeCheckType CheckType() const { return FCheckType; }
  void SetCheckType(TQUVFMXTreeViewNodeCheckType AValue);
  const std::string& CollapsedIconName() const;
  void SetCollapsedIconName(const std::string& AValue);
  const std::string& CollapsedIconLargeName() const;
  void SetCollapsedIconLargeName(const std::string& AValue);
  const std::string& ExpandedIconName() const;
  void SetExpandedIconName(const std::string& AValue);
  const std::string& ExpandedIconLargeName() const;
  void SetExpandedIconLargeName(const std::string& AValue);
  // The value's own pictures: none until one is set, so a plain text row carries no bitmap.
  fmx::TBitmap* CollapsedIcon() const { return Picture(0); }
  void SetCollapsedIcon(const fmx::TBitmap* AValue) { SetPicture(0, AValue); }
  fmx::TBitmap* CollapsedIconLarge() const { return Picture(1); }
  void SetCollapsedIconLarge(const fmx::TBitmap* AValue) { SetPicture(1, AValue); }
  fmx::TBitmap* ExpandedIcon() const { return Picture(2); }
  void SetExpandedIcon(const fmx::TBitmap* AValue) { SetPicture(2, AValue); }
  fmx::TBitmap* ExpandedIconLarge() const { return Picture(3); }
  void SetExpandedIconLarge(const fmx::TBitmap* AValue) { SetPicture(3, AValue); }

  TQUVFMXBitmapContainer* BitmapContainer() const;
  TQUVFMXTreeViewData* TreeView() const;
  TQUVFMXTreeViewNode* Node() const;
  TQUVFMXTreeViewItemData& Data();

 private:
  struct TExtras {
    QUV_POOLED_OBJECT  // every row with a level icon has one
    intptr_t Tag = 0;
    std::unique_ptr<TQUVFMXTreeViewItemData> Data;  // made when first asked for: rows with icons need none
    std::string IconNames[4];  // collapsed, collapsed large, expanded, expanded large
    std::unique_ptr<fmx::TBitmap> Pictures[4];
  };
  TExtras& Extras();
  const std::string& IconName(int AWhich) const;
  void SetIconName(int AWhich, const std::string& AValue);
  fmx::TBitmap* Picture(int AWhich) const;
  void SetPicture(int AWhich, const fmx::TBitmap* AValue);
  void UpdateNodeValue();
  static void UpdateNodeValue(TQUVFMXTreeViewData* ATreeView, TQUVFMXTreeViewNode* ANode);

  // The flags first, where they fill the item's padding: a value takes 64 bytes, not 80.
  TQUVFMXTreeViewNodeCheckType FCheckType = tvntNone;
  bool FChecked = false;
  std::string FText;
  std::unique_ptr<TExtras> FExtras;  // tag, data, icon names and pictures, made when first set
};

class TQUVFMXTreeViewNodeValues : public rtl::TOwnedCollection {
  QUV_CLASS(TQUVFMXTreeViewNodeValues, rtl::TOwnedCollection)
 public:
  QUV_POOLED_OBJECT  // a tree has a million of them
  TQUVFMXTreeViewNodeValues(TQUVFMXTreeViewData* ATreeView, TQUVFMXTreeViewNode* ANode);
  ~TQUVFMXTreeViewNodeValues() override;  // the values go while this is still their collection
  TQUVFMXTreeViewNodeValue* Add();
  TQUVFMXTreeViewNodeValue* Insert(int AIndex);
  TQUVFMXTreeViewNodeValue* GetItem(int AIndex) const;
  void SetItem(int AIndex, TQUVFMXTreeViewNodeValue* AValue);
  TQUVFMXTreeViewData* TreeView() const;
  TQUVFMXTreeViewNode* Node() const { return FNode; }

  virtual TItemFactory GetItemClass();
  // Sets Checked of an existing value inside a bracket of the tree, so that the change only
  // marks the node for measuring.
  virtual void UpdateChecked(int AIndex, bool AValue);

 private:
  TQUVFMXTreeViewNode* FNode;
};

// ---- Nodes

class TQUVFMXTreeViewNode : public rtl::TCollectionItem {
  QUV_CLASS(TQUVFMXTreeViewNode, rtl::TCollectionItem)
 public:
  QUV_POOLED_OBJECT  // a tree has a million of them
  explicit TQUVFMXTreeViewNode(rtl::TCollection* ACollection);
  ~TQUVFMXTreeViewNode() override;
  void Assign(rtl::TPersistent* Source) override;
  // Moves the node and rebuilds its subtree's rows at the new place (also for the same index).
  void SetIndex(int AValue) override;

  TQUVFMXTreeViewNodeValues* Values() const { return FValues.get(); }
  void SetValues(TQUVFMXTreeViewNodeValues* AValue);
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool Extended() const { return FExtended; }
  void SetExtended(bool AValue);
  intptr_t Tag() const { return FExtras ? FExtras->Tag : 0; }
  void SetTag(intptr_t AValue) { Extras().Tag = AValue; }
  // The children; the collection is made on first use.
  TQUVFMXTreeViewNodes* Nodes();
  void SetNodes(TQUVFMXTreeViewNodes* AValue);
  int NodeCount() const;
  TQUVFMXTreeViewNode* ChildNode(int AIndex) const;

  TQUVFMXTreeViewVirtualNode* VirtualNode() const { return FVirtualNode; }
  TQUVFMXTreeViewData* TreeView() const;
  TQUVFMXTreeViewItemData& Data() { return Extras().Data; }

  // Per-column access; a negative column is ignored, a larger one grows the value list.
  bool GetChecked(int AColumn);
  void SetChecked(int AColumn, bool AValue);
  std::string GetText(int AColumn);
  void SetText(int AColumn, const std::string& AValue);
  // Takes the text over.
  void SetText(int AColumn, std::string&& AValue);
  std::string GetStrippedHTMLText(int AColumn);
  TQUVFMXTreeViewNodeCheckType GetCheckType(int AColumn);
  void SetCheckType(int AColumn, TQUVFMXTreeViewNodeCheckType AValue);
  fmx::TBitmap* GetExpandedIcon(int AColumn, bool ALarge);
  void SetExpandedIcon(int AColumn, bool ALarge, const fmx::TBitmap* AValue);
  fmx::TBitmap* GetCollapsedIcon(int AColumn, bool ALarge);
  void SetCollapsedIcon(int AColumn, bool ALarge, const fmx::TBitmap* AValue);
  std::string GetExpandedIconName(int AColumn, bool ALarge);
  void SetExpandedIconName(int AColumn, bool ALarge, const std::string& AValue);
  std::string GetCollapsedIconName(int AColumn, bool ALarge);
  void SetCollapsedIconName(int AColumn, bool ALarge, const std::string& AValue);

  virtual TQUVFMXTreeViewNodeValue* GetValueForColumn(int AColumn);
  virtual TQUVFMXTreeViewNodes* CreateNodes();
  virtual TQUVFMXTreeViewNodeValues* CreateNodeValues();
  virtual TQUVFMXTreeViewNode* GetParent();
  virtual int GetChildCount();
  virtual TQUVFMXTreeViewNode* GetPrevious();
  virtual TQUVFMXTreeViewNode* GetNext();
  virtual TQUVFMXTreeViewNode* GetPreviousChild(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetNextChild(TQUVFMXTreeViewNode* ANode);
  virtual TQUVFMXTreeViewNode* GetNextSibling();
  virtual TQUVFMXTreeViewNode* GetPreviousSibling();
  virtual TQUVFMXTreeViewNode* GetFirstChild();
  virtual TQUVFMXTreeViewNode* GetLastChild();
  virtual void RemoveChildren();
  virtual void Expand(bool ARecurse);
  virtual void Collapse(bool ARecurse);
  virtual void SetTextValues(const TQUVFMXTreeViewNodeTextValues& ATextValues);
  virtual void SetCheckStates(const TQUVFMXTreeViewNodeCheckStates& ACheckStates);
  virtual void SetCheckTypes(const TQUVFMXTreeViewNodeCheckTypes& ACheckTypes);
  virtual void SetCollapsedIcons(const TQUVFMXTreeViewNodeIcons& AIcons, bool ALarge);
  virtual void SetExpandedIcons(const TQUVFMXTreeViewNodeIcons& AIcons, bool ALarge);
  virtual void SetCollapsedIconNames(const TQUVFMXTreeViewNodeIconNames& AIconNames, bool ALarge);
  virtual void SetExpandedIconNames(const TQUVFMXTreeViewNodeIconNames& AIconNames, bool ALarge);

 private:
  friend class TQUVFMXTreeViewData;
  friend class TQUVFMXTreeViewVirtualNode;
  struct TExtras {
    intptr_t Tag = 0;
    TQUVFMXTreeViewItemData Data;
  };
  TExtras& Extras();
  void UpdateNode();

  std::unique_ptr<TQUVFMXTreeViewNodeValues> FValues;
  std::unique_ptr<TQUVFMXTreeViewNodes> FNodes;  // made on first use
  TQUVFMXTreeViewVirtualNode* FVirtualNode = nullptr;  // not owned
  std::unique_ptr<TExtras> FExtras;
  bool FExpanded = false, FEnabled = true, FExtended = false;
};

class TQUVFMXTreeViewNodes : public rtl::TOwnedCollection {
  QUV_CLASS(TQUVFMXTreeViewNodes, rtl::TOwnedCollection)
 public:
  QUV_POOLED_OBJECT  // every node with children has one
  TQUVFMXTreeViewNodes(TQUVFMXTreeViewData* ATreeView, TQUVFMXTreeViewNode* ANode);
  ~TQUVFMXTreeViewNodes() override;
  TQUVFMXTreeViewNode* Add();
  TQUVFMXTreeViewNode* Insert(int AIndex);
  TQUVFMXTreeViewNode* GetItem(int AIndex) const;
  void SetItem(int AIndex, TQUVFMXTreeViewNode* AValue);
  TQUVFMXTreeViewData* TreeView() const;
  TQUVFMXTreeViewNode* Node() const { return FNode; }
  // Sorts by the stripped text of AColumn; with ARecurse every level below as well. The tree's
  // node list is built again at the end of the bracket this runs in.
  void Sort(int AColumn, bool ARecurse, bool ACaseSensitive, TQUVFMXTreeViewNodesSortingMode ASortingMode);

  virtual TItemFactory GetItemClass();
  virtual int Compare(TQUVFMXTreeViewNode* Node1, TQUVFMXTreeViewNode* Node2, int AColumn, bool ACaseSensitive,
                      TQUVFMXTreeViewNodesSortingMode ASortingMode);
  virtual void QuickSort(int L, int R, int AColumn, bool ACaseSensitive, TQUVFMXTreeViewNodesSortingMode ASortingMode);

 private:
  friend class TQUVFMXTreeViewNode;
  TQUVFMXTreeViewNode* FNode;
};

// ---- Header items: what a column and a group have in common

// A column or a group: a header cell with its own top and bottom look. Every change reaches the
// tree view's columns and caches.
class TQUVFMXTreeViewHeaderItem : public rtl::TCollectionItem {
  QUV_CLASS(TQUVFMXTreeViewHeaderItem, rtl::TCollectionItem)
 public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& AValue) { FName = AValue; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& AValue);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t AValue) { FTag = AValue; }
  bool UseDefaultAppearance() const { return FUseDefaultAppearance; }
  void SetUseDefaultAppearance(bool AValue);
  TQUVFMXTreeViewBrush& TopFill() { return FTopFill; }
  void SetTopFill(const fmx::TBrush& AValue);
  TQUVFMXTreeViewStrokeBrush& TopStroke() { return FTopStroke; }
  void SetTopStroke(const fmx::TStrokeBrush& AValue);
  fmx::TFont& TopFont() { return FTopFont; }
  void SetTopFont(const fmx::TFont& AValue);
  fmx::TAlphaColor TopFontColor() const { return FTopFontColor; }
  void SetTopFontColor(fmx::TAlphaColor AValue);
  TQUVFMXTreeViewBrush& BottomFill() { return FBottomFill; }
  void SetBottomFill(const fmx::TBrush& AValue);
  TQUVFMXTreeViewStrokeBrush& BottomStroke() { return FBottomStroke; }
  void SetBottomStroke(const fmx::TStrokeBrush& AValue);
  fmx::TFont& BottomFont() { return FBottomFont; }
  void SetBottomFont(const fmx::TFont& AValue);
  fmx::TAlphaColor BottomFontColor() const { return FBottomFontColor; }
  void SetBottomFontColor(fmx::TAlphaColor AValue);

  TQUVFMXTreeViewData* TreeView() const { return FTreeView; }
  TQUVFMXTreeViewItemData& Data() { return FData; }

 protected:
  TQUVFMXTreeViewHeaderItem(rtl::TCollection* ACollection, TQUVFMXTreeViewData* ATreeView);
  // Copies what every header item has but its name.
  void AssignHeader(const TQUVFMXTreeViewHeaderItem& ASource);
  void UpdateItem();
  template <class T>
  void Store(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    UpdateItem();
  }

  intptr_t FTag = 0;
  TQUVFMXTreeViewItemData FData;
  TQUVFMXTreeViewData* FTreeView;
  std::string FText, FName;
  bool FUseDefaultAppearance = true;
  TQUVFMXTreeViewBrush FBottomFill{tvbkNone, 0xFFFFFFFF};
  TQUVFMXTreeViewStrokeBrush FBottomStroke{tvbkSolid, 0xFFA9A9A9};
  TQUVFMXTreeViewBrush FTopFill{tvbkNone, 0xFFFFFFFF};
  TQUVFMXTreeViewStrokeBrush FTopStroke{tvbkSolid, 0xFFA9A9A9};
  fmx::TAlphaColor FTopFontColor = 0xFF808080;
  fmx::TFont FTopFont;
  fmx::TAlphaColor FBottomFontColor = 0xFF808080;
  fmx::TFont FBottomFont;
};

// ---- Columns

class TQUVFMXTreeViewColumn : public TQUVFMXTreeViewHeaderItem {
  QUV_CLASS(TQUVFMXTreeViewColumn, TQUVFMXTreeViewHeaderItem)
 public:
  explicit TQUVFMXTreeViewColumn(rtl::TCollection* ACollection);
  ~TQUVFMXTreeViewColumn() override;
  void Assign(rtl::TPersistent* Source) override;

  TQUVFMXTreeViewColumnEditorType EditorType() const { return FEditorType; }
  void SetEditorType(TQUVFMXTreeViewColumnEditorType AValue) { FEditorType = AValue; }
  const std::vector<std::string>& EditorItems() const { return FEditorItems; }
  void SetEditorItems(const std::vector<std::string>& AValue) { FEditorItems = AValue; }
  bool CustomEditor() const { return FCustomEditor; }
  void SetCustomEditor(bool AValue) { FCustomEditor = AValue; }
  TQUVFMXTreeViewTextAlign HorizontalTextAlign() const { return FHorizontalTextAlign; }
  void SetHorizontalTextAlign(TQUVFMXTreeViewTextAlign AValue);
  TQUVFMXTreeViewTextAlign VerticalTextAlign() const { return FVerticalTextAlign; }
  void SetVerticalTextAlign(TQUVFMXTreeViewTextAlign AValue);
  bool WordWrapping() const { return FWordWrapping; }
  void SetWordWrapping(bool AValue);
  TQUVFMXTreeViewTextTrimming Trimming() const { return FTrimming; }
  void SetTrimming(TQUVFMXTreeViewTextTrimming AValue);
  double Width() const { return FWidth; }
  void SetWidth(double AValue);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  TQUVFMXTreeViewBrush& Fill() { return FFill; }
  void SetFill(const fmx::TBrush& AValue);
  TQUVFMXTreeViewStrokeBrush& Stroke() { return FStroke; }
  void SetStroke(const fmx::TStrokeBrush& AValue);
  fmx::TFont& Font() { return FFont; }
  void SetFont(const fmx::TFont& AValue);
  fmx::TAlphaColor FontColor() const { return FFontColor; }
  void SetFontColor(fmx::TAlphaColor AValue);
  fmx::TAlphaColor SelectedFontColor() const { return FSelectedFontColor; }
  void SetSelectedFontColor(fmx::TAlphaColor AValue);
  fmx::TAlphaColor DisabledFontColor() const { return FDisabledFontColor; }
  void SetDisabledFontColor(fmx::TAlphaColor AValue);


  virtual std::string GetText();
  // The header text: the plain Text, or the name when Text holds mark-up.
  virtual std::string GetColumnText();
  // Stores the width without the column update (interactive sizing has set the grid already).
  virtual void UpdateWidth(double AWidth);

 private:

  bool FWordWrapping = false;
  TQUVFMXTreeViewTextAlign FVerticalTextAlign = tvtaCenter;
  TQUVFMXTreeViewTextTrimming FTrimming = tvttNone;
  TQUVFMXTreeViewTextAlign FHorizontalTextAlign = tvtaLeading;
  double FWidth = 100;
  bool FVisible = true;
  fmx::TFont FFont;
  TQUVFMXTreeViewBrush FFill{tvbkSolid, 0x00000000};
  fmx::TAlphaColor FFontColor = 0xFF808080;
  TQUVFMXTreeViewStrokeBrush FStroke{tvbkSolid, 0xFFA9A9A9};
  TQUVFMXTreeViewColumnEditorType FEditorType = tcetNone;
  fmx::TAlphaColor FDisabledFontColor = 0xFFC0C0C0;
  fmx::TAlphaColor FSelectedFontColor = 0xFFFFFFFF;
  std::vector<std::string> FEditorItems;
  bool FCustomEditor = false;
};

class TQUVFMXTreeViewColumns : public rtl::TOwnedCollection {
  QUV_CLASS(TQUVFMXTreeViewColumns, rtl::TOwnedCollection)
 public:
  explicit TQUVFMXTreeViewColumns(TQUVFMXTreeViewData* ATreeView);
  TQUVFMXTreeViewColumn* Insert(int AIndex);
  TQUVFMXTreeViewColumn* GetItem(int AIndex) const;
  void SetItem(int AIndex, TQUVFMXTreeViewColumn* AValue);
  TQUVFMXTreeViewData* TreeView() const;

  virtual TItemFactory GetItemClass();
  virtual TQUVFMXTreeViewColumn* Add();
};

// ---- Groups

// A header cell over the columns StartColumn to EndColumn.
class TQUVFMXTreeViewGroup : public TQUVFMXTreeViewHeaderItem {
  QUV_CLASS(TQUVFMXTreeViewGroup, TQUVFMXTreeViewHeaderItem)
 public:
  explicit TQUVFMXTreeViewGroup(rtl::TCollection* ACollection);
  ~TQUVFMXTreeViewGroup() override;
  void Assign(rtl::TPersistent* Source) override;

  int StartColumn() const { return FStartColumn; }
  void SetStartColumn(int AValue);
  int EndColumn() const { return FEndColumn; }
  void SetEndColumn(int AValue);


  virtual std::string GetText();

 private:

  int FStartColumn = 0, FEndColumn = 0;
};

class TQUVFMXTreeViewGroups : public rtl::TOwnedCollection {
  QUV_CLASS(TQUVFMXTreeViewGroups, rtl::TOwnedCollection)
 public:
  explicit TQUVFMXTreeViewGroups(TQUVFMXTreeViewData* ATreeView);
  TQUVFMXTreeViewGroup* Add();
  TQUVFMXTreeViewGroup* Insert(int AIndex);
  TQUVFMXTreeViewGroup* GetItem(int AIndex) const;
  void SetItem(int AIndex, TQUVFMXTreeViewGroup* AValue);
  TQUVFMXTreeViewData* TreeView() const;

  virtual TItemFactory GetItemClass();
};
