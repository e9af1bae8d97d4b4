/*
 * Declares the tree-view control, which extends the data model with the appearance and interaction
 * objects it owns, five caches each paired with a display list, and the hooks through which the
 * application answers queries and reacts to input, selection, editing and painting. Most hooks
 * come in twos: a std::function event field, and a virtual Do method that a subclass can override.
 * Their reference parameters carry an answer the caller has already prepared, which the handler
 * may change. BuildDisplay takes any cache and any display list, so one routine serves every area.
 * The input, selection, editing and painting methods share protected state: the focused, pressed
 * and edited node pointers, the selection set, the animation flags, and the clock with its timer.
 */
#pragma once
// The tree view's layout layer: the appearance and interaction settings, the caches of laid-out
// rows and header cells, the display lists of what is in view, row measuring, auto-sizing and
// the query events through which the application changes the model's answers. Painting, input,
// selection and editing build on the rectangles laid out here.
//
// Costs: a layout pass lays out and measures only the rows of the visual range; a row keeps its
// measured height until it is reset. The full reset of a rebuild touches the rows in view and
// the rows measured since the last reset (kept in a set), never all rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Timer.h"
#include "treeview/FMX.QUVCustomTreeViewAppearance.h"
#include "treeview/FMX.QUVCustomTreeViewCache.h"
#include "treeview/FMX.QUVCustomTreeViewPaint.h"
#include "treeview/FMX.QUVCustomTreeViewSelectedNodes.h"
#include "treeview/FMX.QUVTreeViewData.h"

// A new bitmap with the program's resource of that name, or an empty one without it.
std::unique_ptr<fmx::TBitmap> CreateBitmapFromResource(const std::string& AName);
// Fills a bitmap that the caller already owns, where CreateBitmapFromResource hands back a new
// one; use it to reload an existing image object in place.
void LoadBitmapFromResource(fmx::TBitmap& ABitmap, const std::string& AName);
// The screen service reports a scale above 1.
bool IsRetina();

class TQUVFMXCustomTreeView;

// Events: the control first; query events get the prepared answer to change.
using TQUVFMXTreeViewGetNumberOfNodesEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int& ANumberOfNodes)>;
using TQUVFMXTreeViewGetNodeTextEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                       TQUVFMXTreeViewNodeTextMode AMode, std::string& AText)>;
using TQUVFMXTreeViewGetNodeIconEvent = std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode,
                                                           int AColumn, bool ALarge, fmx::TBitmap*& AIcon)>;
using TQUVFMXTreeViewGetNodeCheckTypeEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                       TQUVFMXTreeViewNodeCheckType& ACheckType)>;
using TQUVFMXTreeViewNodeBooleanEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, bool& AValue)>;
using TQUVFMXTreeViewNodeColorEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, fmx::TAlphaColor& AColor)>;
using TQUVFMXTreeViewNodeTextColorEvent = std::function<void(
    rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, fmx::TAlphaColor& ATextColor)>;
using TQUVFMXTreeViewNodeTrimmingEvent = std::function<void(
    rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, TQUVFMXTreeViewTextTrimming& ATrimming)>;
using TQUVFMXTreeViewNodeWordWrappingEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& AWordWrapping)>;
using TQUVFMXTreeViewNodeTextAlignEvent = std::function<void(
    rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, TQUVFMXTreeViewTextAlign& ATextAlign)>;
using TQUVFMXTreeViewColumnTrimmingEvent = std::function<void(
    rtl::TObject* Sender, int AColumn, TQUVFMXTreeViewCacheItemKind AKind, TQUVFMXTreeViewTextTrimming& ATrimming)>;
using TQUVFMXTreeViewColumnWordWrappingEvent =
    std::function<void(rtl::TObject* Sender, int AColumn, TQUVFMXTreeViewCacheItemKind AKind, bool& AWordWrapping)>;
using TQUVFMXTreeViewColumnTextAlignEvent = std::function<void(
    rtl::TObject* Sender, int AColumn, TQUVFMXTreeViewCacheItemKind AKind, TQUVFMXTreeViewTextAlign& ATextAlign)>;
using TQUVFMXTreeViewHeaderTextEvent =
    std::function<void(rtl::TObject* Sender, int AIndex, TQUVFMXTreeViewCacheItemKind AKind, std::string& AText)>;
using TQUVFMXTreeViewGetNodeHeightEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, double& AHeight)>;
using TQUVFMXTreeViewNodeCompareEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewNode* Node1, TQUVFMXTreeViewNode* Node2, int AColumn,
                       int& ACompareResult)>;
using TQUVFMXTreeViewBeforeSizeColumnEvent = std::function<void(rtl::TObject* Sender, int AColumn, double AColumnSize,
                                                                double& ANewColumnSize, bool& AAllow)>;
using TQUVFMXTreeViewAfterSizeColumnEvent =
    std::function<void(rtl::TObject* Sender, int AColumn, double AColumnSize)>;
using TQUVFMXTreeViewScrollEvent = std::function<void(rtl::TObject* Sender, float APosition)>;

// ---- Input, selection and editing
using TQUVFMXTreeViewNodeEvent = std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode)>;
using TQUVFMXTreeViewBeforeNodeEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, bool& AAllow)>;
using TQUVFMXTreeViewNodeColumnEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn)>;
using TQUVFMXTreeViewBeforeNodeColumnEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& AAllow)>;
using TQUVFMXTreeViewNodeAnchorClickEvent = std::function<void(
    rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, const std::string& AAnchor)>;
// Makes the editor control with the tree as its owner; empty: the platform edit.
using TQUVFMXTreeViewInplaceEditorClass = std::function<fmx::TControl*(rtl::TComponent* AOwner)>;
using TQUVFMXTreeViewGetInplaceEditorEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ATransparent,
                       TQUVFMXTreeViewInplaceEditorClass& AInplaceEditorClass)>;
using TQUVFMXTreeViewCustomizeInplaceEditorEvent = std::function<void(
    rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, fmx::TControl* AInplaceEditor)>;
using TQUVFMXTreeViewGetInplaceEditorRectEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                       fmx::TControl* AInplaceEditor, fmx::TRectF& AInplaceEditorRect)>;
using TQUVFMXTreeViewAfterOpenInplaceEditorEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                       fmx::TControl* AInplaceEditor, fmx::TRectF AInplaceEditorRect)>;
using TQUVFMXTreeViewCloseInplaceEditorEvent =
    std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                       fmx::TControl* AInplaceEditor, bool ACancelled, bool& ACanClose)>;
using TQUVFMXTreeViewBeforeUpdateNodeEvent = std::function<void(
    rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, std::string& AText, bool& ACanUpdate)>;
// The editing key beside the platform's key codes.
inline constexpr uint16_t vkF2 = fmx::vk::F1 + 1;
// Milliseconds from any fixed start; the default is a monotonic clock.
using TQUVFMXTreeViewClock = std::function<int64_t()>;

// The result of XYToNodeCheck, and the check hit kept in FDoNodeCheck. The defaults, column -1 and
// a null node, stand for no check box under the point.
struct TQUVFMXTreeViewNodeCheckHit {
  int AColumn = -1;
  TQUVFMXTreeViewVirtualNode* ANode = nullptr;
};
// The result of XYToNodeAnchor, and the anchor hit kept in FDoNodeAnchor. The defaults, an empty
// anchor and column -1, mean that no anchor lies under the point.
struct TQUVFMXTreeViewNodeAnchorHit {
  std::string AAnchor;
  int AColumn = -1;
};

// Derives from the data model, so it inherits the nodes and columns and overrides its query and
// cache hooks. The appearances, interaction settings, caches, display lists and timers are members
// or unique_ptrs, so they are destroyed with the control.
class TQUVFMXCustomTreeView : public TQUVFMXTreeViewData {
  QUV_CLASS(TQUVFMXCustomTreeView, TQUVFMXTreeViewData)
 public:
  explicit TQUVFMXCustomTreeView(rtl::TComponent* AOwner);
  ~TQUVFMXCustomTreeView() override;
  // The model and the three appearances (not the interaction settings), in one bracket.
  void Assign(rtl::TPersistent* Source) override;

  // The getters hand out the owned objects; callers must not delete them. Each pointer stays valid
  // as long as the control does, because the setters below copy into the object and never replace
  // it.
  TQUVFMXTreeViewNodesAppearance* NodesAppearance() const { return FNodesAppearance.get(); }
  // Copies AValue's settings through Assign rather than taking AValue, so the caller still owns,
  // and must free, whatever it passed in.
  void SetNodesAppearance(TQUVFMXTreeViewNodesAppearance* AValue) { FNodesAppearance->Assign(AValue); }
  TQUVFMXTreeViewColumnsAppearance* ColumnsAppearance() const { return FColumnsAppearance.get(); }
  void SetColumnsAppearance(TQUVFMXTreeViewColumnsAppearance* AValue) { FColumnsAppearance->Assign(AValue); }
  TQUVFMXTreeViewGroupsAppearance* GroupsAppearance() const { return FGroupsAppearance.get(); }
  void SetGroupsAppearance(TQUVFMXTreeViewGroupsAppearance* AValue) { FGroupsAppearance->Assign(AValue); }
  // Assign on the control copies the three appearances but not this object, so copying a whole
  // configuration also needs SetInteraction.
  TQUVFMXTreeViewInteraction* Interaction() const { return FInteraction.get(); }
  void SetInteraction(TQUVFMXTreeViewInteraction* AValue) { FInteraction->Assign(AValue); }
  // Vertical lines between node columns; a change repaints.
  TQUVFMXTreeViewStrokeBrush& ColumnStroke() { return FColumnStroke; }
  // The address check skips a self-copy such as SetColumnStroke(ColumnStroke()); any other value
  // is assigned into the stored stroke.
  void SetColumnStroke(const fmx::TStrokeBrush& AValue) {
    if (&AValue != &FColumnStroke) FColumnStroke = AValue;
  }
  // Reads come from the virtual GetVersion, which is empty in this class. SetVersion drops its
  // argument, so the value cannot be set from outside; only a subclass override of GetVersion
  // changes it.
  std::string Version() { return GetVersion(); }
  void SetVersion(const std::string&) {}

  // Read-only views of the laid-out rows and header cells. They are members, so the references
  // stay valid for the control's lifetime; being const, only the control's own update methods
  // change what they hold.
  const TQUVFMXTreeViewNodeCache& NodeCache() const { return FNodeCache; }
  const TQUVFMXTreeViewColumnsTopCache& ColumnsTopCache() const { return FColumnsTopCache; }
  const TQUVFMXTreeViewColumnsBottomCache& ColumnsBottomCache() const { return FColumnsBottomCache; }
  const TQUVFMXTreeViewGroupsTopCache& GroupsTopCache() const { return FGroupsTopCache; }
  const TQUVFMXTreeViewGroupsBottomCache& GroupsBottomCache() const { return FGroupsBottomCache; }
  // The lists of what is in view. BuildDisplay fills a list from a cache, so a list reflects only
  // what its cache held when the list was last built.
  const TQUVFMXTreeViewNodeDisplayList& NodeDisplay() const { return FNodeDisplay; }
  const TQUVFMXTreeViewColumnsTopDisplayList& ColumnsTopDisplay() const { return FColumnsTopDisplay; }
  const TQUVFMXTreeViewColumnsBottomDisplayList& ColumnsBottomDisplay() const { return FColumnsBottomDisplay; }
  const TQUVFMXTreeViewGroupsTopDisplayList& GroupsTopDisplay() const { return FGroupsTopDisplay; }
  const TQUVFMXTreeViewGroupsBottomDisplayList& GroupsBottomDisplay() const { return FGroupsBottomDisplay; }
  // The rows measured since their last reset.
  size_t MeasuredNodeCount() const { return FMeasuredNodes.size(); }
  // Owned by the control through FScrollBarTimer; callers may read or configure it but must not
  // free it.
  fmx::TTimer* ScrollBarTimer() const { return FScrollBarTimer.get(); }

  // Overrides of the engine and the model.
  void AutoSizeColumnInternal(int AColumn, bool AUpdate, bool ACallEvents) override;
  void StopAnimationTimer() override;
  void UpdateDisplay() override;
  void VerticalScrollPositionChanged() override;
  void HorizontalScrollPositionChanged() override;
  void UpdateAutoSizing() override;
  void UpdateColumnRowCalculations(bool AUpdateRowHeight) override;
  void UpdateCalculations() override;
  void ResetNodes(bool AAllRows) override;
  void UpdateColumnsCache() override;
  void UpdateGroupsCache() override;
  void UpdateNodesCache(bool AFull, bool AReset) override;
  void UpdateTreeViewCache() override;
  fmx::TRectF GetCalculationRect() override;
  fmx::TRectF GetContentRect() override;
  fmx::TRectF GetContentClipRect() override;
  // Like the event types, these overrides take the model's prepared answer by reference. A
  // subclass that overrides one must change the value in place and leave unchanged any value it
  // does not mean to answer.
  void DoGetNumberOfNodes(TQUVFMXTreeViewVirtualNode* ANode, int& ANumberOfNodes) override;
  void DoGetColumnTrimming(int AColumn, TQUVFMXTreeViewCacheItemKind AKind,
                           TQUVFMXTreeViewTextTrimming& ATrimming) override;
  void DoGetColumnHorizontalTextAlign(int AColumn, TQUVFMXTreeViewCacheItemKind AKind,
                                      TQUVFMXTreeViewTextAlign& AAlign) override;
  void DoGetColumnVerticalTextAlign(int AColumn, TQUVFMXTreeViewCacheItemKind AKind,
                                    TQUVFMXTreeViewTextAlign& AAlign) override;
  void DoGetColumnWordWrapping(int AColumn, TQUVFMXTreeViewCacheItemKind AKind, bool& AWordWrapping) override;
  void DoGetNodeText(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, TQUVFMXTreeViewNodeTextMode AMode,
                     std::string& AText) override;
  void DoGetNodeTrimming(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                         TQUVFMXTreeViewTextTrimming& ATrimming) override;
  void DoGetNodeHorizontalTextAlign(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                    TQUVFMXTreeViewTextAlign& AAlign) override;
  void DoGetNodeVerticalTextAlign(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                  TQUVFMXTreeViewTextAlign& AAlign) override;
  void DoGetNodeWordWrapping(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& AWordWrapping) override;
  void DoGetNodeCheckType(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                          TQUVFMXTreeViewNodeCheckType& ACheckType) override;
  void DoGetNodeIcon(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool ALarge, fmx::TBitmap*& AIcon) override;
  void DoGetNodeSelectedColor(TQUVFMXTreeViewVirtualNode* ANode, fmx::TAlphaColor& AColor) override;
  void DoGetNodeDisabledColor(TQUVFMXTreeViewVirtualNode* ANode, fmx::TAlphaColor& AColor) override;
  void DoGetNodeColor(TQUVFMXTreeViewVirtualNode* ANode, fmx::TAlphaColor& AColor) override;
  void DoGetNodeSelectedTextColor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, fmx::TAlphaColor& AColor) override;
  void DoGetNodeDisabledTextColor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, fmx::TAlphaColor& AColor) override;
  void DoGetNodeTextColor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, fmx::TAlphaColor& AColor) override;
  void DoIsNodeExpanded(TQUVFMXTreeViewVirtualNode* ANode, bool& AExpanded) override;
  void DoIsNodeExtended(TQUVFMXTreeViewVirtualNode* ANode, bool& AExtended) override;
  void DoIsNodeChecked(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& AChecked) override;
  void DoIsNodeVisible(TQUVFMXTreeViewVirtualNode* ANode, bool& AVisible) override;
  void DoIsNodeEnabled(TQUVFMXTreeViewVirtualNode* ANode, bool& AEnabled) override;
  // Unlike the other queries, this one compares persistent nodes rather than virtual ones;
  // ACompareResult is the in/out result for AColumn.
  void DoNodeCompare(TQUVFMXTreeViewNode* Node1, TQUVFMXTreeViewNode* Node2, int AColumn,
                     int& ACompareResult) override;
  void RemoveNodeFromSelection(TQUVFMXTreeViewVirtualNode* ANode) override;
  // A row marked not calculated counts the default height again; a row marked calculated
  // joins the rows the next full reset forgets.
  void UpdateNodeCalculated(TQUVFMXTreeViewVirtualNode* ANode, bool AValue) override;

  // Slots this class adds (those of painting, input, selection and editing come with them).
  virtual void DoGetColumnText(int AColumn, TQUVFMXTreeViewCacheItemKind AKind, std::string& AText);
  virtual void DoGetGroupText(int AGroup, TQUVFMXTreeViewCacheItemKind AKind, std::string& AText);
  // AHeight arrives prepared, per node and column. A row keeps its measured height until it is
  // reset, so a handler whose answer changes only takes effect after the row is marked not
  // calculated through UpdateNodeCalculated.
  virtual void DoGetNodeHeight(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, double& AHeight);
  // The handler may change ANewColumnSize or clear AAllow; AColumnSize is passed by value and
  // cannot be changed.
  virtual void DoBeforeSizeColumn(int AColumn, double AColumnSize, double& ANewColumnSize, bool& AAllow);
  virtual void DoAfterSizeColumn(int AColumn, double AColumnSize);
  // The scroll positions are floats, while column sizes and cache sizes in this class are doubles.
  virtual void DoHScroll(float APosition);
  virtual void DoVScroll(float APosition);
  // Takes the base cache and display-list types, so the same routine can build the node, column
  // and group lists from their matching caches.
  virtual void BuildDisplay(TQUVFMXTreeViewCache& ACache, TQUVFMXTreeViewDisplayList& ADisplay);
  // Works on any cache of the base columns-cache type, so one override can cover both the top and
  // the bottom header rows.
  virtual void UpdateColumnCache(TQUVFMXTreeViewColumnsCache& ACache);
  virtual void UpdateGroupCache(TQUVFMXTreeViewGroupsCache& ACache);
  virtual void UpdateNodeCache();
  virtual void UpdateColumnsDisplay();
  virtual void UpdateGroupsDisplay();
  virtual void UpdateNodeDisplay();
  virtual std::string GetVersion() { return std::string(); }
  // The rectangle AText needs from ARect's top-left corner; the drawing class measures.
  virtual fmx::TRectF CalculateText(fmx::TCanvas& ACanvas, const std::string& AText, const fmx::TRectF& ARect,
                                    bool AWordWrap);
  virtual void GetColumnText(int AColumn, std::string& AText);
  virtual void GetGroupText(int AGroup, std::string& AText);
  virtual double GetColumnsTopSize();
  virtual double GetColumnsBottomSize();
  virtual double GetGroupsTopSize();
  virtual double GetGroupsBottomSize();
  virtual fmx::TRectF GetGroupsTopRect();
  virtual fmx::TRectF GetGroupsBottomRect();
  virtual fmx::TRectF GetColumnsTopRect();
  virtual fmx::TRectF GetColumnTopLeftEmptyRect();
  virtual fmx::TRectF GetColumnBottomLeftEmptyRect();
  virtual fmx::TRectF GetColumnBottomRightEmptyRect();
  virtual fmx::TRectF GetColumnTopRightEmptyRect();
  virtual fmx::TRectF GetGroupTopLeftEmptyRect();
  virtual fmx::TRectF GetGroupBottomLeftEmptyRect();
  virtual fmx::TRectF GetGroupBottomRightEmptyRect();
  virtual fmx::TRectF GetGroupTopRightEmptyRect();
  virtual fmx::TRectF GetColumnsBottomRect();
  // Both sizes are fixed at 1000 in this class; a subclass overrides them to change the value the
  // cache code reads.
  virtual double GetCacheWidth() { return 1000; }
  virtual double GetCacheHeight() { return 1000; }
  virtual TQUVFMXTreeViewVirtualNode* GetNodeForRow(int ARow);
  // Columns and expanded nodes that show the control in a designer; the constructor calls it
  // at design time only.
  virtual void InitSample();

  // The mark-up test of measuring and drawing: "</", "/>" or "<BR>" in any case.
  static bool IsMarkUp(const std::string& AText);

  // Application hooks for the queries. Each is a single std::function, so an event holds one
  // handler at a time, and assigning to it replaces the previous handler.
  TQUVFMXTreeViewGetNumberOfNodesEvent OnGetNumberOfNodes;
  TQUVFMXTreeViewGetNodeTextEvent OnGetNodeText;
  TQUVFMXTreeViewGetNodeIconEvent OnGetNodeIcon;
  TQUVFMXTreeViewGetNodeCheckTypeEvent OnGetNodeCheckType;
  // Unlike DoIsNodeChecked, the signature of this event carries no column, so its handler answers
  // per node only.
  std::function<void(rtl::TObject* Sender, TQUVFMXTreeViewVirtualNode* ANode, bool& AChecked)> OnIsNodeChecked;
  // Four events share one type; each handler receives the prepared flag by reference and may flip
  // it.
  TQUVFMXTreeViewNodeBooleanEvent OnIsNodeExtended, OnIsNodeExpanded, OnIsNodeEnabled, OnIsNodeVisible;
  TQUVFMXTreeViewNodeColorEvent OnGetNodeColor, OnGetNodeSelectedColor, OnGetNodeDisabledColor;
  TQUVFMXTreeViewNodeTextColorEvent OnGetNodeTextColor, OnGetNodeSelectedTextColor, OnGetNodeDisabledTextColor;
  TQUVFMXTreeViewNodeTrimmingEvent OnGetNodeTrimming;
  TQUVFMXTreeViewNodeWordWrappingEvent OnGetNodeWordWrapping;
  TQUVFMXTreeViewNodeTextAlignEvent OnGetNodeHorizontalTextAlign, OnGetNodeVerticalTextAlign;
  TQUVFMXTreeViewColumnTrimmingEvent OnGetColumnTrimming;
  TQUVFMXTreeViewColumnWordWrappingEvent OnGetColumnWordWrapping;
  TQUVFMXTreeViewColumnTextAlignEvent OnGetColumnHorizontalTextAlign, OnGetColumnVerticalTextAlign;
  // AIndex is the column index for OnGetColumnText and the group index for OnGetGroupText; AKind
  // tells top headers from bottom ones.
  TQUVFMXTreeViewHeaderTextEvent OnGetColumnText, OnGetGroupText;
  TQUVFMXTreeViewGetNodeHeightEvent OnGetNodeHeight;
  TQUVFMXTreeViewNodeCompareEvent OnNodeCompare;
  // The before-handler may change ANewColumnSize or clear AAllow to refuse; the after-handler only
  // receives the size.
  TQUVFMXTreeViewBeforeSizeColumnEvent OnBeforeSizeColumn;
  TQUVFMXTreeViewAfterSizeColumnEvent OnAfterSizeColumn;
  TQUVFMXTreeViewScrollEvent OnVScroll, OnHScroll;

  // ---- Input (FMX.QUVCustomTreeViewInput.cpp)
  virtual TQUVFMXTreeViewCacheItem* XYToCacheItem(float X, float Y);
  virtual TQUVFMXTreeViewVirtualNode* XYToNode(float X, float Y);
  virtual bool XYToNodeExpand(TQUVFMXTreeViewVirtualNode* ANode, float X, float Y);
  // A default-valued result, column -1 and a null node, means that no check box was hit.
  virtual TQUVFMXTreeViewNodeCheckHit XYToNodeCheck(TQUVFMXTreeViewVirtualNode* ANode, float X, float Y);
  virtual int XYToNodeTextColumn(TQUVFMXTreeViewVirtualNode* ANode, float X, float Y);
  virtual TQUVFMXTreeViewNodeAnchorHit XYToNodeAnchor(TQUVFMXTreeViewVirtualNode* ANode, float X, float Y);
  virtual int XYToColumnSize(float X, float Y);
  virtual void HandleNodeExpand(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void HandleNodeCollapse(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void HandleNodeToggle(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void HandleNodeToggleCheck(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  virtual void HandleMouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y);
  virtual void HandleMouseMove(fmx::TShiftState Shift, float X, float Y);
  virtual void HandleMouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y);
  virtual void HandleDblClick(float X, float Y);
  // Handled is in/out, so an earlier handler's claim on the wheel event can be seen and kept.
  virtual void HandleMouseWheel(fmx::TShiftState Shift, int WheelDelta, bool& Handled);
  // Key and KeyChar are in/out, as in the platform's key events, so the handler can change or
  // clear them before later handlers see them.
  virtual void HandleKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift);
  virtual void HandleKeyUp(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift);
  // One tick of a fling or an animated scroll; a tick that moves nothing ends it.
  virtual void Animate();
  // Moves AValue towards ATarget by max(AMinStep, AStep); False (and AValue := ATarget) when
  // it already lies within AMinStep.
  static bool AnimateDouble(double& AValue, double ATarget, double AMinStep, double AStep);
  // Public entry points to the control's Capture and ReleaseCapture, so code that drives input
  // from outside the class hierarchy can hold the mouse during a drag and let it go afterwards.
  void CaptureEx() { Capture(); }
  void ReleaseCaptureEx() { ReleaseCapture(); }
  // Moves the given clock in, replacing the one that supplies ticks; tests can install a function
  // that steps time by hand.
  void SetClock(TQUVFMXTreeViewClock AClock) { FClock = std::move(AClock); }
  // Ticks are milliseconds in the clock's sense, so differences such as FTimeStop minus FTimeStart
  // are durations in milliseconds.
  int64_t GetTickCountX() const;
  fmx::TTimer* AnimateTimer();
  // Only reads FAnimating; it neither starts nor stops the timer.
  bool Animating() const { return FAnimating; }

  // ---- Selection and focus (FMX.QUVCustomTreeViewSelection.cpp)
  virtual bool IsVirtualNodeSelectable(TQUVFMXTreeViewVirtualNode* ANode);
  virtual bool IsNodeSelectable(TQUVFMXTreeViewNode* ANode);
  virtual bool IsNodeSelected(TQUVFMXTreeViewNode* ANode);
  virtual void SelectVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void SelectNode(TQUVFMXTreeViewNode* ANode);
  virtual void SelectVirtualNodes(const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes);
  virtual void SelectNodes(const std::vector<TQUVFMXTreeViewNode*>& ANodes);
  virtual void SelectAllVirtualNodes();
  virtual void SelectAllNodes();
  virtual void UnSelectVirtualNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void UnSelectNode(TQUVFMXTreeViewNode* ANode);
  virtual void UnSelectVirtualNodes(const std::vector<TQUVFMXTreeViewVirtualNode*>& ANodes);
  virtual void UnSelectNodes(const std::vector<TQUVFMXTreeViewNode*>& ANodes);
  virtual void UnSelectAllVirtualNodes();
  virtual void UnSelectAllNodes();
  // Both counts return FSelectedNodes.Count(), so they always agree. Selected nodes that have no
  // persistent node are counted by SelectedNodeCount too.
  virtual int SelectedVirtualNodeCount() { return FSelectedNodes.Count(); }
  virtual int SelectedNodeCount() { return FSelectedNodes.Count(); }
  virtual void RemoveSelectedVirtualNodes();
  // Through the persistent nodes; a selected node without one (virtual mode) goes itself.
  virtual void RemoveSelectedNodes();
  virtual void HandleSelectNode(TQUVFMXTreeViewVirtualNode* ANode, bool ACallEvents, bool AKeepSelection,
                                bool ASuppressNodeClick);
  // Walk the shown rows (nodes outside them are not selectable).
  virtual TQUVFMXTreeViewVirtualNode* GetNextFocusableNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual TQUVFMXTreeViewVirtualNode* GetPreviousFocusableNode(TQUVFMXTreeViewVirtualNode* ANode);
  TQUVFMXTreeViewVirtualNode* GetSelVirtualNode(int AIndex) const;
  TQUVFMXTreeViewNode* GetSelNode(int AIndex) const;
  TQUVFMXTreeViewVirtualNode* SelectedVirtualNodes(int AIndex) const { return GetSelVirtualNode(AIndex); }
  TQUVFMXTreeViewNode* SelectedNodes(int AIndex) const { return GetSelNode(AIndex); }
  // Returns the stored pointer, which may be null.
  TQUVFMXTreeViewVirtualNode* FocusedVirtualNode() const { return FFocusedNode; }
  // Stores the pointer and nothing more: no selectability check, no selection change, no events
  // and no repaint. Callers that need those effects go through the selection methods.
  void SetFocusedVirtualNode(TQUVFMXTreeViewVirtualNode* AValue) { FFocusedNode = AValue; }
  TQUVFMXTreeViewNode* FocusedNode() const;
  void SetFocusedNode(TQUVFMXTreeViewNode* AValue);

  // ---- In-place editing (FMX.QUVCustomTreeViewSelection.cpp)
  virtual int GetFirstEditableColumn();
  virtual int GetLastEditableColumn();
  virtual int GetNextEditableColumn(int AIndex);
  virtual int GetPreviousEditableColumn(int AIndex);
  virtual void EditVirtualNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  virtual void EditNode(TQUVFMXTreeViewNode* ANode, int AColumn);
  virtual void StopEditing();
  virtual void CancelEditing();
  // Needs both the active flag and a non-null editor, so an editor that is kept but not open does
  // not count.
  virtual bool IsEditing() { return FInplaceEditorActive && FInplaceEditor; }
  // Reads the pointer alone, regardless of FInplaceEditorActive; test IsEditing to know whether an
  // editor is actually open.
  virtual fmx::TControl* GetInplaceEditor() { return FInplaceEditor; }
  virtual void HandleNodeEditing(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  // The application can still move the rectangle through OnGetInplaceEditorRect, which receives it
  // by reference.
  virtual fmx::TRectF GetInplaceEditorRect(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  virtual void UpdateInplaceEditorPosition();
  virtual void CustomizeInplaceEditor(fmx::TControl* AInplaceEditor, TQUVFMXTreeViewVirtualNode* ANode,
                                      int AColumn);
  virtual void ApplyInplaceEditorStyleLookup(fmx::TFmxObject* Sender);
  // False when the application refused to close (the editor then stays open with the focus).
  virtual bool CloseInplaceEditor(bool ACancel);
  virtual void HandleDialogKey(uint16_t& Key, fmx::TShiftState Shift);
  using TQUVFMXTreeViewData::UpdateNode;  // beside the getter of the node being edited
  // Null, its default, whenever no edit has set it; read it together with UpdateNodeColumn.
  TQUVFMXTreeViewVirtualNode* UpdateNode() const { return FUpdateNode; }
  // -1, its default, when no column is being edited.
  int UpdateNodeColumn() const { return FUpdateNodeColumn; }

  // ---- Input, selection and editing events: each fires its event, and every firing goes
  // through them, so a subclass sees and may answer each one.
  virtual void DoNodeClick(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DoNodeDblClick(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DoBeforeSelectNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanSelect);
  virtual void DoBeforeUnSelectNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanUnSelect);
  virtual void DoBeforeUpdateNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, std::string& AText,
                                  bool& ACanUpdate);
  virtual void DoNodeChanged(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DoAfterUpdateNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  virtual void DoBeforeExpandNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanExpand);
  virtual void DoAfterExpandNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DoBeforeCollapseNode(TQUVFMXTreeViewVirtualNode* ANode, bool& ACanCollapse);
  virtual void DoAfterCollapseNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DoBeforeCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ACanCheck);
  virtual void DoAfterCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  virtual void DoBeforeUnCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ACanUnCheck);
  virtual void DoAfterUnCheckNode(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  virtual void DoNodeAnchorClick(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, const std::string& AAnchor);
  virtual void DoBeforeOpenInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ACanOpen);
  virtual void DoAfterOpenInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn,
                                        fmx::TControl* AInplaceEditor, fmx::TRectF AInplaceEditorRect);
  virtual void DoCloseInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, fmx::TControl* AInplaceEditor,
                                    bool ACancelled, bool& ACanClose);
  virtual void DoGetInplaceEditor(TQUVFMXTreeViewVirtualNode* ANode, int AColumn, bool& ATransparent,
                                  TQUVFMXTreeViewInplaceEditorClass& AInplaceEditorClass);
  virtual void DoAfterSelectNode(TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DoAfterUnSelectNode(TQUVFMXTreeViewVirtualNode* ANode);

  // Before-events carry a flag by reference that the handler clears to refuse the step;
  // after-events only report.
  TQUVFMXTreeViewBeforeNodeEvent OnBeforeExpandNode, OnBeforeCollapseNode, OnBeforeSelectNode,
      OnBeforeUnSelectNode;
  TQUVFMXTreeViewNodeEvent OnAfterExpandNode, OnAfterCollapseNode, OnAfterSelectNode, OnAfterUnSelectNode,
      OnNodeClick, OnNodeDblClick, OnNodeChanged;
  TQUVFMXTreeViewBeforeNodeColumnEvent OnBeforeCheckNode, OnBeforeUnCheckNode, OnBeforeOpenInplaceEditor;
  TQUVFMXTreeViewNodeColumnEvent OnAfterCheckNode, OnAfterUnCheckNode, OnAfterUpdateNode;
  // AAnchor is passed by const reference, so the handler reads the anchor text but cannot change
  // it.
  TQUVFMXTreeViewNodeAnchorClickEvent OnNodeAnchorClick;
  // ATransparent and the editor factory are both in/out; leaving the factory empty keeps the
  // platform edit, as the factory type notes.
  TQUVFMXTreeViewGetInplaceEditorEvent OnGetInplaceEditor;
  TQUVFMXTreeViewCustomizeInplaceEditorEvent OnCustomizeInplaceEditor;
  // AInplaceEditorRect arrives computed and the handler may replace it; the after-open event later
  // gets the rectangle by value.
  TQUVFMXTreeViewGetInplaceEditorRectEvent OnGetInplaceEditorRect;
  TQUVFMXTreeViewAfterOpenInplaceEditorEvent OnAfterOpenInplaceEditor;
  // ACancelled tells a cancel from a commit, and clearing ACanClose keeps the editor open.
  TQUVFMXTreeViewCloseInplaceEditorEvent OnCloseInplaceEditor;
  // AText is by reference, so the handler can rewrite the value before it is stored, or clear
  // ACanUpdate to keep the old value.
  TQUVFMXTreeViewBeforeUpdateNodeEvent OnBeforeUpdateNode;

  // ---- Painting: the order of the layers here, the elements in the drawing class.
  virtual void IntersectClipRectEx(fmx::TCanvas& ACanvas, TQUVFMXTreeViewCanvasState& AState,
                                   const fmx::TRectF& ARect);
  // Takes the state first and the canvas second, the reverse order of IntersectClipRectEx and
  // SaveStateEx.
  virtual void RestoreStateEx(TQUVFMXTreeViewCanvasState& AState, fmx::TCanvas& ACanvas);
  // Returns the state by value; pass it to RestoreStateEx after the clipped drawing to undo
  // IntersectClipRectEx.
  virtual TQUVFMXTreeViewCanvasState SaveStateEx(fmx::TCanvas& ACanvas);
  // Header, column, group, node and empty-space hooks carry two flags: AAllow to skip the element,
  // and ADefaultDraw for whether the built-in drawing runs.
  virtual void DoBeforeDrawColumnHeader(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                        TQUVFMXTreeViewCacheItemKind AKind, bool& AAllow, bool& ADefaultDraw);
  virtual void DoAfterDrawColumnHeader(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                       TQUVFMXTreeViewCacheItemKind AKind);
  virtual void DoBeforeDrawColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn, bool& AAllow,
                                  bool& ADefaultDraw);
  virtual void DoAfterDrawColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn);
  virtual void DoBeforeDrawNodeColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn, bool& AAllow,
                                      bool& ADefaultDraw);
  virtual void DoAfterDrawNodeColumn(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn);
  virtual void DoBeforeDrawGroup(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                                 int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind, bool& AAllow,
                                 bool& ADefaultDraw);
  virtual void DoAfterDrawGroup(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                                int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind);
  virtual void DoBeforeDrawNode(fmx::TCanvas& ACanvas, fmx::TRectF ARect, TQUVFMXTreeViewVirtualNode* ANode,
                                bool& AAllow, bool& ADefaultDraw);
  virtual void DoAfterDrawNode(fmx::TCanvas& ACanvas, fmx::TRectF ARect, TQUVFMXTreeViewVirtualNode* ANode);
  // Text hooks carry only AAllow, with no ADefaultDraw, and the text is read-only.
  virtual void DoBeforeDrawColumnText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                      TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText, bool& AAllow);
  virtual void DoAfterDrawColumnText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                     TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText);
  virtual void DoBeforeDrawGroupText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                                     int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText,
                                     bool& AAllow);
  virtual void DoAfterDrawGroupText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                                    int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText);
  virtual void DoBeforeDrawNodeText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                    TQUVFMXTreeViewVirtualNode* ANode, const std::string& AText, bool& AAllow);
  virtual void DoAfterDrawNodeText(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                   TQUVFMXTreeViewVirtualNode* ANode, const std::string& AText);
  // The icon, check and expand hooks receive the bitmap about to be drawn as a raw pointer they do
  // not own.
  virtual void DoBeforeDrawNodeIcon(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                    TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AIcon, bool& AAllow);
  virtual void DoAfterDrawNodeIcon(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                   TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AIcon);
  virtual void DoBeforeDrawNodeCheck(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                     TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* ACheck, bool& AAllow);
  virtual void DoAfterDrawNodeCheck(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                    TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* ACheck);
  virtual void DoBeforeDrawNodeExpand(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                      TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AExpand, bool& AAllow);
  virtual void DoAfterDrawNodeExpand(fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                                     TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* AExpand);
  virtual void DoBeforeDrawColumnEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                            TQUVFMXTreeViewColumnEmptySpace ASpace, bool& AAllow,
                                            bool& ADefaultDraw);
  virtual void DoAfterDrawColumnEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                           TQUVFMXTreeViewColumnEmptySpace ASpace);
  virtual void DoBeforeDrawGroupEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                           TQUVFMXTreeViewGroupEmptySpace ASpace, bool& AAllow, bool& ADefaultDraw);
  virtual void DoAfterDrawGroupEmptySpace(fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                          TQUVFMXTreeViewGroupEmptySpace ASpace);
  // The elements; here they draw nothing, the drawing class draws them.
  virtual void DrawNode(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewVirtualNode* ANode);
  virtual void DrawGroup(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                         int AGroup, int AStartColumn, int AEndColumn);
  virtual void DrawColumn(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                          int AColumn);
  virtual void DrawNodes(fmx::TCanvas& ACanvas);
  virtual void DrawColumns(fmx::TCanvas& ACanvas);
  virtual void DrawNodeColumns(fmx::TCanvas& ACanvas);
  virtual void DrawGroups(fmx::TCanvas& ACanvas);
  virtual void DrawBorders(fmx::TCanvas& ACanvas);
  virtual void DrawEmptySpaces(fmx::TCanvas& ACanvas);
  // Each item of AList in its own state, clipped to the list's area.
  virtual void DrawDisplay(fmx::TCanvas& ACanvas, TQUVFMXTreeViewDisplayList& AList);
  // Draws one cell text in ARect turned by AAngle degrees, or with ATestAnchor only finds the
  // anchor at (AX, AY) into AAnchor (empty when none). Minimum sizes of -1 set none.
  virtual void DrawText(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, const std::string& AText,
                        TQUVFMXTreeViewTextAlign AHorizontalAlign, TQUVFMXTreeViewTextAlign AVerticalAlign,
                        bool AWordWrap, TQUVFMXTreeViewTextTrimming ATrimming, float AAngle, bool AAllowMarkUp,
                        bool ATestAnchor, float AX, float AY, float AMinWidth, float AMinHeight,
                        std::string& AAnchor);
  // Whether ANode is in the selection; O(1).
  virtual bool IsVirtualNodeSelected(TQUVFMXTreeViewVirtualNode* ANode);

  // The drawing event types come from the painting header included above.
  TQUVFMXTreeViewBeforeDrawNodeEvent OnBeforeDrawNode;
  TQUVFMXTreeViewAfterDrawNodeEvent OnAfterDrawNode;
  TQUVFMXTreeViewBeforeDrawNodeTextEvent OnBeforeDrawNodeText;
  TQUVFMXTreeViewAfterDrawNodeTextEvent OnAfterDrawNodeText;
  TQUVFMXTreeViewBeforeDrawNodeBitmapEvent OnBeforeDrawNodeIcon, OnBeforeDrawNodeCheck, OnBeforeDrawNodeExpand;
  TQUVFMXTreeViewAfterDrawNodeBitmapEvent OnAfterDrawNodeIcon, OnAfterDrawNodeCheck, OnAfterDrawNodeExpand;
  TQUVFMXTreeViewBeforeDrawColumnEvent OnBeforeDrawColumn, OnBeforeDrawNodeColumn;
  TQUVFMXTreeViewAfterDrawColumnEvent OnAfterDrawColumn, OnAfterDrawNodeColumn;
  TQUVFMXTreeViewBeforeDrawColumnHeaderEvent OnBeforeDrawColumnHeader;
  TQUVFMXTreeViewAfterDrawColumnHeaderEvent OnAfterDrawColumnHeader;
  TQUVFMXTreeViewBeforeDrawColumnTextEvent OnBeforeDrawColumnText;
  TQUVFMXTreeViewAfterDrawColumnTextEvent OnAfterDrawColumnText;
  TQUVFMXTreeViewBeforeDrawGroupEvent OnBeforeDrawGroup;
  TQUVFMXTreeViewAfterDrawGroupEvent OnAfterDrawGroup;
  TQUVFMXTreeViewBeforeDrawGroupTextEvent OnBeforeDrawGroupText;
  TQUVFMXTreeViewAfterDrawGroupTextEvent OnAfterDrawGroupText;
  TQUVFMXTreeViewBeforeDrawColumnEmptySpaceEvent OnBeforeDrawColumnEmptySpace;
  TQUVFMXTreeViewAfterDrawColumnEmptySpaceEvent OnAfterDrawColumnEmptySpace;
  TQUVFMXTreeViewBeforeDrawGroupEmptySpaceEvent OnBeforeDrawGroupEmptySpace;
  TQUVFMXTreeViewAfterDrawGroupEmptySpaceEvent OnAfterDrawGroupEmptySpace;

 protected:
  // Fill and frame, empty spaces, node columns, nodes, column headers, group headers, borders.
  void Paint() override;
  void NodeStructureCleared() override;
  void DoAbsoluteChanged() override;
  // Lets go of a node: selection, focus, pressed and check-hit references, its cache item.
  void ForgetNode(TQUVFMXTreeViewVirtualNode* ANode);
  // Closes the editor without storing or events (its node went).
  void DropInplaceEditor();
  // Takes member-function pointers to a before and an after handler of the same shape, such as
  // DoBeforeExpandNode with DoAfterExpandNode, or DoBeforeCollapseNode with DoAfterCollapseNode.
  // Because those handlers are virtual, calls through the pointers still reach subclass overrides.
  void ToggleNodeWithEvents(TQUVFMXTreeViewVirtualNode* ANode,
                            void (TQUVFMXCustomTreeView::*ABefore)(TQUVFMXTreeViewVirtualNode*, bool&),
                            void (TQUVFMXCustomTreeView::*AAfter)(TQUVFMXTreeViewVirtualNode*));

  // References to virtual nodes that painting, input and editing keep.
  TQUVFMXTreeViewVirtualNode* FFocusedNode = nullptr;
  // The node under the pressed button, kept until the release.
  TQUVFMXTreeViewVirtualNode* FDownNode = nullptr;
  TQUVFMXTreeViewVirtualNode* FUpdateNode = nullptr;  // the edited node and column
  int FUpdateNodeColumn = -1;
  bool FInplaceEditorActive = false;  // an editor is open (its cell is not painted)
  // The check box hit on press, with the same no-hit defaults as its type.
  TQUVFMXTreeViewNodeCheckHit FDoNodeCheck;
  // The selection set; the selection methods and counts all read from this one object.
  TQUVFMXTreeViewSelectedNodes FSelectedNodes;

  // Input state.
  bool FDoNodeExpand = false;
  TQUVFMXTreeViewNodeAnchorHit FDoNodeAnchor;
  // The column being sized, -1 when none, with its size and the pointer X at the start of the
  // drag.
  int FSizeColumn = -1;
  double FColumnSize = 0, FSizeX = 0;
  // Press position, current pointer position and the scroll offsets involved in a drag.
  double FDownX = 0, FDownY = 0, FMouseX = 0, FMouseY = 0, FScrollX = 0, FScrollY = 0;
  // Animation targets for the two scroll axes and the speeds of a fling.
  double FScrollVTo = 0, FScrollHTo = 0, FSpX = 0, FSpY = 0;
  // Clock readings in milliseconds, taken from FClock.
  int64_t FTimeStart = 0, FTimeStop = 0;
  // FMouseUp starts true, meaning that no button is held before the first press.
  bool FScrolling = false, FMouseUp = true, FDoubleSelection = false, FDblClicked = false;
  // Which axes an animated scroll moves, and whether an animation is running.
  bool FAnimateVerticalPos = false, FAnimateHorizontalPos = false, FAnimating = false;
  TQUVFMXTreeViewClock FClock;
  // Owned by the control; AnimateTimer is the public way to reach it.
  std::unique_ptr<fmx::TTimer> FAnimateTimer;
  // Editor state.
  fmx::TControl* FInplaceEditor = nullptr;  // owned through the component tree
  // Records whether the last editor close came through a dialog key.
  bool FCloseWithDialogKey = false;

 private:
  // Has the signature of a platform notify handler, so it can be attached to a scroll bar's change
  // event.
  void ScrollBarChanged(fmx::TFmxObject* Sender);
  void LayOutRow(fmx::TCanvas& ACanvas, TQUVFMXTreeViewVirtualNode* ANode, bool AFirstRow, double AY,
                 double ATotalWidth);
  // Returns the row's height as a double, measured from the row's left edge, indent and available
  // width.
  double MeasureRow(fmx::TCanvas& ACanvas, TQUVFMXTreeViewVirtualNode* ANode, double ARowLeft, double AIndent,
                    double AWidth);
  // Returns a bitmap the caller does not own, and may return null when the node has no icon.
  fmx::TBitmap* NodeIcon(TQUVFMXTreeViewVirtualNode* ANode, int AColumn);
  void SetMeasuringFont(fmx::TCanvas& ACanvas, bool AExtended, int AColumn);
  bool CacheBlocked() const;

  // Starts as a solid stroke with the colour given here; SetColumnStroke replaces it.
  TQUVFMXTreeViewStrokeBrush FColumnStroke{tvbkSolid, 0x00000000};
  // Owned by the control and destroyed with it.
  std::unique_ptr<fmx::TTimer> FScrollBarTimer;
  // One cache per area: node rows, top and bottom column headers, top and bottom group headers.
  TQUVFMXTreeViewNodeCache FNodeCache;
  TQUVFMXTreeViewColumnsTopCache FColumnsTopCache;
  TQUVFMXTreeViewColumnsBottomCache FColumnsBottomCache;
  TQUVFMXTreeViewGroupsTopCache FGroupsTopCache;
  TQUVFMXTreeViewGroupsBottomCache FGroupsBottomCache;
  // Declared after the caches, so C++ destroys these lists before the caches; keep that order if a
  // list refers to items in a cache.
  TQUVFMXTreeViewNodeDisplayList FNodeDisplay;
  TQUVFMXTreeViewColumnsTopDisplayList FColumnsTopDisplay;
  TQUVFMXTreeViewColumnsBottomDisplayList FColumnsBottomDisplay;
  TQUVFMXTreeViewGroupsTopDisplayList FGroupsTopDisplay;
  TQUVFMXTreeViewGroupsBottomDisplayList FGroupsBottomDisplay;
  // The appearance and interaction setters dereference these without a null check, so each must be
  // set for the control's whole lifetime.
  std::unique_ptr<TQUVFMXTreeViewNodesAppearance> FNodesAppearance;
  std::unique_ptr<TQUVFMXTreeViewGroupsAppearance> FGroupsAppearance;
  std::unique_ptr<TQUVFMXTreeViewColumnsAppearance> FColumnsAppearance;
  std::unique_ptr<TQUVFMXTreeViewInteraction> FInteraction;
  // Holds non-owning node pointers. The set collapses duplicates, so a row measured twice is
  // listed once; MeasuredNodeCount is its size, and a full reset clears it.
  std::unordered_set<TQUVFMXTreeViewVirtualNode*> FMeasuredNodes;
};
