#pragma once
// The tree view as a grid: RowCount rows of individual heights and ColumnCount columns of
// individual widths, the two scroll bars, the sparse column width and position lists, the
// visual range (rows and columns in view), stretching, and the update protocol whose outermost
// EndUpdate ends in one rebuild. Nodes, caches and layout come from the classes above it.
#include <cstdint>
#include <string>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/ScrollBar.h"
#include "platform/rtl/Collection.h"

// Rectangle helpers of the painting and input code.
bool OffsetRectEx(fmx::TRectF& R, float DX, float DY);  // true when R is not empty afterwards
void InflateRectEx(fmx::TRectF& R, float DX, float DY);
bool PtInRectEx(const fmx::TRectF& R, fmx::TPointF P);

class TQUVFMXTreeViewBase;

class TQUVFMXTreeViewDoubleListItem : public rtl::TCollectionItem {
  QUV_CLASS(TQUVFMXTreeViewDoubleListItem, rtl::TCollectionItem)
 public:
  explicit TQUVFMXTreeViewDoubleListItem(rtl::TCollection* ACollection);
  double Value() const { return FValue; }
  void SetCellData(double AValue) { FValue = AValue; }
  void SetValue(double AValue) { SetCellData(AValue); }
  int CellVal() const { return FCellVal; }
  void SetCellVal(int AValue) { FCellVal = AValue; }
  TQUVFMXTreeViewBase* Owner() const { return FOwner; }

 private:
  TQUVFMXTreeViewBase* FOwner = nullptr;
  double FValue = 0;
  int FCellVal = 0;
};

// One value per column for the columns that have one, in the order they were added.
class TQUVFMXTreeViewDoubleList : public rtl::TCollection {
  QUV_CLASS(TQUVFMXTreeViewDoubleList, rtl::TCollection)
 public:
  explicit TQUVFMXTreeViewDoubleList(TQUVFMXTreeViewBase* AOwner);
  TQUVFMXTreeViewDoubleListItem* Add();
  TQUVFMXTreeViewDoubleListItem* Insert(int AIndex);
  TQUVFMXTreeViewDoubleListItem* GetItem(int AIndex) const;
  void SetItem(int AIndex, TQUVFMXTreeViewDoubleListItem* AValue);
  int IndexOf(int ACellVal) const;  // -1 when the column has no entry
  TQUVFMXTreeViewBase* Owner() const { return FOwner; }
  rtl::TPersistent* GetOwner() const override;

 private:
  TQUVFMXTreeViewBase* FOwner;
};

enum TQUVFMXTreeViewBrushKind : uint8_t { tvbkNone, tvbkSolid, tvbkGradient, tvbkBitmap, tvbkResource };

class TQUVFMXTreeViewBrush : public fmx::TBrush {
 public:
  using fmx::TBrush::operator=;
  static fmx::TBrushKind MapKind(TQUVFMXTreeViewBrushKind AKind);
  TQUVFMXTreeViewBrush(TQUVFMXTreeViewBrushKind AKind, fmx::TAlphaColor AColor)
      : fmx::TBrush(MapKind(AKind), AColor) {}
};

class TQUVFMXTreeViewStrokeBrush : public fmx::TStrokeBrush {
 public:
  using fmx::TStrokeBrush::operator=;
  TQUVFMXTreeViewStrokeBrush(TQUVFMXTreeViewBrushKind AKind, fmx::TAlphaColor AColor)
      : fmx::TStrokeBrush(TQUVFMXTreeViewBrush::MapKind(AKind), AColor) {}
};

enum TQUVFMXTreeViewScrollMode : uint8_t { smPixelScrolling, smNodeScrolling };

class TQUVFMXTreeViewBaseControl : public TQUVFMXBaseControl {
  QUV_CLASS(TQUVFMXTreeViewBaseControl, TQUVFMXBaseControl)
 public:
  using TQUVFMXBaseControl::TQUVFMXBaseControl;
};

// Sets a flag for the lifetime of the guard and puts the previous value back, also when an
// exception passes.
class TQUVFMXTreeViewFlagGuard {
 public:
  explicit TQUVFMXTreeViewFlagGuard(bool& AFlag, bool AValue = true) : FFlag(AFlag), FSaved(AFlag) {
    FFlag = AValue;
  }
  ~TQUVFMXTreeViewFlagGuard() { FFlag = FSaved; }
  TQUVFMXTreeViewFlagGuard(const TQUVFMXTreeViewFlagGuard&) = delete;
  TQUVFMXTreeViewFlagGuard& operator=(const TQUVFMXTreeViewFlagGuard&) = delete;

 private:
  bool& FFlag;
  bool FSaved;
};

class TQUVFMXTreeViewBase : public TQUVFMXTreeViewBaseControl {
  QUV_CLASS(TQUVFMXTreeViewBase, TQUVFMXTreeViewBaseControl)
 public:
  explicit TQUVFMXTreeViewBase(rtl::TComponent* AOwner);
  ~TQUVFMXTreeViewBase() override;

  void Assign(rtl::TPersistent* Source) override;

  // Slots in the order the class introduces them.
  virtual std::string GetVersionNumber(uint8_t AMaj, uint8_t AMin, uint8_t ARel, uint8_t ABld);
  virtual void UpdateTreeView();
  virtual void UpdateColumns() = 0;
  virtual void AutoSizeColumnInternal(int AColumn, bool AUpdate, bool ACallEvents) = 0;
  virtual void UpdateVisualRange();
  virtual void StretchColumn(bool AStretchAll, int AColumn, double AWidth);
  virtual void StopAnimationTimer() = 0;
  virtual void UpdateDisplay() {}
  virtual void VerticalScrollPositionChanged() = 0;
  virtual void HorizontalScrollPositionChanged() = 0;
  virtual void UpdateAutoSizing() = 0;
  virtual void UpdateColumnRowCalculations(bool AUpdateRowHeight) = 0;
  virtual void UpdateCalculations() = 0;
  virtual void ResetNodes(bool AAllRows) = 0;
  virtual void UpdateColumnsCache() = 0;
  virtual void UpdateGroupsCache() = 0;
  virtual void UpdateNodesCache(bool AFull, bool AReset) = 0;
  virtual void UpdateTreeViewCache();
  virtual void UpdateTreeViewDisplay();
  virtual void SetHScrollValue(float AValue);
  virtual void SetVScrollValue(float AValue);
  virtual bool IsColumnVisible(int ACol);
  virtual double GetRowHeight(int ARow);
  virtual fmx::TRectF GetCalculationRect();
  virtual fmx::TRectF GetContentRect();
  virtual fmx::TRectF GetContentClipRect();
  virtual float GetHScrollValue();
  virtual float GetVScrollValue();
  virtual float GetVViewPortSize();
  virtual float GetHViewPortSize();
  virtual double GetColumnViewPortSize();
  virtual double GetRowViewPortSize();
  // The tree's own bracket; AClearNodeList makes the closing rebuild build the node list anew.
  virtual void BeginUpdate(bool AClearNodeList);
  virtual void SaveScrollPosition();
  virtual void RestoreScrollPosition();
  virtual void AutoSizeColumn(int ACol);
  virtual bool IsDesignTime();
  virtual double GetVerticalScrollPosition();
  virtual double GetHorizontalScrollPosition();

  // The framework's bracket and the tree's share one count: every begin adds one, every end
  // takes one, and the end that brings it to 0 runs the full rebuild once.
  void BeginUpdate() override;
  void EndUpdate() override;
  int UpdateCount() const { return FUpdateCount; }

  bool HorizontalScrollBarVisible() const { return FHorizontalScrollBarVisible; }
  void SetHorizontalScrollBarVisible(bool AValue);
  bool VerticalScrollBarVisible() const { return FVerticalScrollBarVisible; }
  void SetVerticalScrollBarVisible(bool AValue);
  bool StretchScrollBars() const { return FStretchScrollBars; }
  void SetStretchScrollBars(bool AValue);

  fmx::TScrollBar* HorizontalScrollBar() const { return FHorizontalScrollBar; }
  fmx::TScrollBar* VerticalScrollBar() const { return FVerticalScrollBar; }
  int StartCol() const { return FStartCol; }
  int StopCol() const { return FStopCol; }
  int StartRow() const { return FStartRow; }
  int StopRow() const { return FStopRow; }
  double StartX() const { return FStartX; }
  double StopX() const { return FStopX; }
  double StartY() const { return FStartY; }
  double StopY() const { return FStopY; }
  double StartOffset() const { return FStartOffset; }
  double GetTotalColumnWidth() const { return FTotalColumnWidth; }
  double GetTotalRowHeight() const { return FTotalRowHeight; }
  int RowCount() const { return FRowCount; }
  int ColumnCount() const { return FColumnCount; }
  double DefaultRowHeight() const { return FDefaultRowHeight; }
  double DefaultColumnWidth() const { return FDefaultColumnWidth; }
  TQUVFMXTreeViewScrollMode ScrollMode() const { return FScrollMode; }

  double GetColWidths(int ACol) const;
  double GetColPos(int ACol) const;
  // The number of entries in the sparse lists (a column at the default keeps none).
  int ColumnWidthEntryCount() const { return FColumnW->Count(); }
  int ColumnPositionEntryCount() const { return FColumnP->Count(); }

 protected:
  void Loaded() override;
  void Resize() override;

  void SetRowCount(int AValue) { FRowCount = AValue; }
  void SetColumnCount(int AValue) { FColumnCount = AValue; }
  void SetDefaultRowHeight(double AValue) {
    if (FDefaultRowHeight != AValue) FDefaultRowHeight = AValue;
  }
  void SetColWidths(int ACol, double AValue);
  void SetColPos(int ACol, double AValue);
  void ClearColumnPositions() { FColumnP->Clear(); }
  void Scroll(double AHorizontal, double AVertical);
  void UpdateScrollBars(bool AUpdateAgain, bool ACalculate);
  bool IsDestroyingOrLoading() const;

  // Sum of the heights of rows 0 .. ACount - 1; the visual range, the row viewport size and
  // the backward walk's start are worked out from it by binary search. The base sums
  // GetRowHeight; a class with many rows answers in O(log n) from its own bookkeeping.
  virtual double GetRowsHeight(int ACount);

  bool FDesignTime = false;
  float FSaveHScrollPos = 0, FSaveVScrollPos = 0;
  double FTotalRowHeight = 0;
  bool FNodeListBuild = false;
  double FTotalColumnWidth = 0;
  double FStartOffset = 0;
  int FStartCol = -1, FStopCol = -1, FStartRow = -1, FStopRow = -1;
  double FStartX = 0, FStopX = 0, FStartY = 0, FStopY = 0;
  bool FBlockScrollingUpdate = false;
  int FUpdateCount = 0;
  fmx::TScrollBar* FVerticalScrollBar = nullptr;    // owned
  fmx::TScrollBar* FHorizontalScrollBar = nullptr;  // owned
  int FRowCount = 0, FColumnCount = 0;
  TQUVFMXTreeViewDoubleList* FColumnW = nullptr;  // owned
  TQUVFMXTreeViewDoubleList* FColumnP = nullptr;  // owned
  double FDefaultRowHeight = 25, FDefaultColumnWidth = 75;
  bool FVerticalScrollBarVisible = true, FHorizontalScrollBarVisible = true;
  TQUVFMXTreeViewScrollMode FScrollMode = smPixelScrolling;
  bool FIsMouseDown = false;
  bool FStretchScrollBars = true;
  bool FBlockUpdateNodeList = false;
  bool FBlockUpdateNode = false;
  int FBlockRemoveNode = 0;
  // What the open update bracket saw: rows added or changed only (FRowsOnlyChanged), or a
  // change that needs every measured row forgotten (FResetRequested). A bracket of the first
  // kind alone keeps the rows measured before it: changed rows were marked for measuring.
  bool FRowsOnlyChanged = false, FResetRequested = false;
  bool FKeepMeasuredRows = false;  // set for the rebuild at the end of such a bracket

 private:
  void HScrollChanged(fmx::TFmxObject* Sender);
  void VScrollChanged(fmx::TFmxObject* Sender);
  void UpdateScrollBarsOnce(bool ACalculate);
};

