#pragma once
// The tree view to place on a form: TQUVFMXTreeViewPublished is the published surface, and
// TQUVFMXTreeView adds text measuring, the adoption of the platform style and the pictures of
// the platform's check box and radio button. Registered for form loading.
#include <memory>
#include <string>

#include "platform/fmx/TextLayout.h"
#include "treeview/FMX.QUVCustomTreeView.h"

class TQUVFMXTreeViewPublished : public TQUVFMXCustomTreeView {
  QUV_CLASS(TQUVFMXTreeViewPublished, TQUVFMXCustomTreeView)
 public:
  using TQUVFMXCustomTreeView::TQUVFMXCustomTreeView;
};

class TQUVFMXTreeView : public TQUVFMXTreeViewPublished {
  QUV_CLASS(TQUVFMXTreeView, TQUVFMXTreeViewPublished)
 public:
  // Starts with a solid white background and a solid $FFC0C0C0 frame.
  explicit TQUVFMXTreeView(rtl::TComponent* AOwner);
  ~TQUVFMXTreeView() override;

  std::string GetVersion() override;
  // Measures plain text with the canvas and mark-up with the HTML engine. A text longer than
  // its box can show is measured only as far as the box reaches: rows stay at most 10,000
  // high and a huge text costs what fits.
  fmx::TRectF CalculateText(fmx::TCanvas& ACanvas, const std::string& AText, const fmx::TRectF& ARect,
                            bool AWordWrap) override;

  // The check box and radio button pictures: checked or not, with the focused look or not.
  // None until the control adopts a style without a style object of its own.
  fmx::TBitmap* CheckedChk() const { return FCheckedChk.get(); }
  fmx::TBitmap* UnCheckedChk() const { return FUnCheckedChk.get(); }
  fmx::TBitmap* CheckedFocusChk() const { return FCheckedFocusChk.get(); }
  fmx::TBitmap* UnCheckedFocusChk() const { return FUnCheckedFocusChk.get(); }
  fmx::TBitmap* CheckedRd() const { return FCheckedRd.get(); }
  fmx::TBitmap* UnCheckedRd() const { return FUnCheckedRd.get(); }
  fmx::TBitmap* CheckedFocusRd() const { return FCheckedFocusRd.get(); }
  fmx::TBitmap* UnCheckedFocusRd() const { return FUnCheckedFocusRd.get(); }

  // Slots in the order the class introduces them.
  // Every animation in AObject and its children, depth first, gets Duration 0.
  virtual void TurnOffAnimation(fmx::TFmxObject* AObject);
  virtual void CreateCheckBoxBitmaps();
  virtual void CreateRadioButtonBitmaps();
  // A canvas stroke without colour takes the canvas fill, so a shape is framed in its own fill.
  virtual void FixStroke(fmx::TCanvas& ACanvas);

  // ---- Painting of the elements (FMX.QUVTreeViewPaint.cpp)
  void DrawNode(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewVirtualNode* ANode) override;
  void DrawGroup(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind, int AGroup,
                 int AStartColumn, int AEndColumn) override;
  void DrawColumn(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                  int AColumn) override;
  void DrawNodeColumns(fmx::TCanvas& ACanvas) override;
  void DrawBorders(fmx::TCanvas& ACanvas) override;
  void DrawEmptySpaces(fmx::TCanvas& ACanvas) override;
  // Plain text goes through one kept text layout, mark-up through the HTML engine; a long
  // text is cut to what its box can show first.
  void DrawText(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, const std::string& AText,
                TQUVFMXTreeViewTextAlign AHorizontalAlign, TQUVFMXTreeViewTextAlign AVerticalAlign, bool AWordWrap,
                TQUVFMXTreeViewTextTrimming ATrimming, float AAngle, bool AAllowMarkUp, bool ATestAnchor, float AX,
                float AY, float AMinWidth, float AMinHeight, std::string& AAnchor) override;

  // Input: the inherited operation first, then the tree's handler (FMX.QUVTreeViewInput.cpp).
  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseWheel(fmx::TShiftState Shift, int WheelDelta, bool& Handled) override;
  void KeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  void KeyUp(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  void DialogKey(uint16_t& Key, fmx::TShiftState Shift) override;
  // The pointer's position from the mouse service, (-1, -1) without it.
  void DblClick() override;

 protected:
  // All adoptions land in one cache update that does not build the node list again; the flag
  // and the bracket are restored also when an exception passes.
  void ApplyFMXStyle() override;
  void ApplyHeaderFill(const fmx::TBrush& AFill) override;
  void ApplyBackgroundFill(const fmx::TBrush& AFill) override;
  void ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) override;
  void ApplySelectionFill(const fmx::TBrush& AFill) override;
  void ApplyLineFill(const fmx::TBrush& AFill) override;
  void ApplyTextColor(fmx::TAlphaColor AColor) override;
  void ApplyCustomStyle() override;
  // White headers with grey frames and text; the nodes appearance stays as adopted.
  void ApplyDefaultStyle() override;

 private:
  // Pictures of the four states of a fresh check control, taken without moving the focus.
  template <class TControlClass>
  void CaptureCheckPictures(std::unique_ptr<fmx::TBitmap>& AUnChecked, std::unique_ptr<fmx::TBitmap>& AChecked,
                            std::unique_ptr<fmx::TBitmap>& AUnCheckedFocus,
                            std::unique_ptr<fmx::TBitmap>& ACheckedFocus);

  std::unique_ptr<fmx::TBitmap> FCheckedChk, FUnCheckedChk, FCheckedFocusChk, FUnCheckedFocusChk;
  std::unique_ptr<fmx::TBitmap> FCheckedRd, FUnCheckedRd, FCheckedFocusRd, FUnCheckedFocusRd;

  // Plain texts up to this length are measured and drawn whole; longer ones only as far as their
  // box reaches. Mark-up is always whole: its tags take no room.
  static constexpr size_t kMeasureWhole = 4096;
  // The part of AText that can show in ABox.
  static std::string FitText(fmx::TCanvas& ACanvas, const std::string& AText, const fmx::TRectF& ABox,
                             bool AWordWrap);
  // Painting helpers (FMX.QUVTreeViewPaint.cpp).
  void DrawTreeLines(fmx::TCanvas& ACanvas, const fmx::TRectF& ARow, TQUVFMXTreeViewVirtualNode* ANode,
                     const fmx::TRectF& AExpand);
  fmx::TBitmap* CheckPicture(TQUVFMXTreeViewNodeCheckType ACheckType, bool AChecked);
  // What a column and a group header cell share; the events and texts come with ACell.
  struct THeaderCell;
  void DrawHeaderCell(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, const THeaderCell& ACell);

  std::unique_ptr<fmx::TTextLayout> FTextLayout;  // made at the first plain draw
  // The cell text being drawn, kept so that a long text is copied into reused memory.
  std::string FCellText;
};
