#pragma once
// Painting a real tree view: a canvas that records every operation (with the state it ran
// in) while a bitmap canvas below it paints, and a tree that logs its layers into the same
// record and reaches the selection and focus.
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "tests/treeview/LayoutTestSupport.h"

namespace treeview::test {

struct TCanvasOp {
  std::string Op;  // "FillRect", "DrawRect", "DrawRectSides", "DrawLine", "DrawBitmap", "FillText",
                   // "Clip", "Save", "Restore", or a mark logged by the tree
  fmx::TRectF Rect;
  fmx::TPointF P1, P2;
  fmx::TAlphaColor Fill = 0, Stroke = 0;
  fmx::TBrushKind FillKind = fmx::TBrushKind::None, StrokeKind = fmx::TBrushKind::None;
  fmx::TStrokeDash Dash = fmx::TStrokeDash::Solid;
  fmx::TMatrix Matrix;
  const fmx::TBitmap* Bitmap = nullptr;
  std::string Text;
  bool WordWrap = false;
  fmx::TTextAlign Align = fmx::TTextAlign::Leading, VAlign = fmx::TTextAlign::Leading;
  fmx::TTextTrimming Trimming = fmx::TTextTrimming::None;
  fmx::TSides Sides;
};

class TRecordingCanvas : public fmx::TCanvas {
 public:
  TRecordingCanvas(int AWidth, int AHeight, float AScale = 1);
  std::vector<TCanvasOp> Ops;
  int Depth = 0;  // saves not restored yet
  fmx::TBitmap& Target() { return *FTarget; }
  void Mark(const std::string& AName, const fmx::TRectF& ARect = {});
  // The ops of one kind, in order.
  std::vector<TCanvasOp> Of(const std::string& AOp) const;

  bool BeginScene() override;
  void EndScene() override;
  float Width() const override;
  float Height() const override;
  float Scale() const override { return FScale; }
  void Clear(fmx::TAlphaColor AColor) override;
  void IntersectClipRect(const fmx::TRectF& ARect) override;
  void FillRect(const fmx::TRectF& ARect, float XRadius, float YRadius, fmx::TCorners ACorners, float AOpacity,
                fmx::TCornerType ACornerType) override;
  void DrawRect(const fmx::TRectF& ARect, float XRadius, float YRadius, fmx::TCorners ACorners, float AOpacity,
                fmx::TCornerType ACornerType) override;
  void DrawRectSides(const fmx::TRectF& ARect, float XRadius, float YRadius, fmx::TCorners ACorners, float AOpacity,
                     fmx::TSides ASides, fmx::TCornerType ACornerType) override;
  void DrawLine(fmx::TPointF APt1, fmx::TPointF APt2, float AOpacity) override;
  void FillEllipse(const fmx::TRectF& ARect, float AOpacity) override;
  void DrawEllipse(const fmx::TRectF& ARect, float AOpacity) override;
  void FillPath(const fmx::TPathData& APath, float AOpacity) override;
  void DrawPath(const fmx::TPathData& APath, float AOpacity) override;
  void DrawBitmap(const fmx::TBitmap& ABitmap, const fmx::TRectF& ASrcRect, const fmx::TRectF& ADstRect,
                  float AOpacity, bool AHighSpeed) override;
  void FillText(const fmx::TRectF& ARect, const std::string& AText, bool AWordWrap, float AOpacity,
                fmx::TFillTextFlags AFlags, fmx::TTextAlign ATextAlign, fmx::TTextAlign AVTextAlign,
                fmx::TTextTrimming ATrimming) override;
  void MeasureText(fmx::TRectF& ARect, const std::string& AText, bool AWordWrap, fmx::TFillTextFlags AFlags,
                   fmx::TTextAlign ATextAlign, fmx::TTextAlign AVTextAlign) override;

 protected:
  void DoSaveState() override;
  void DoRestoreState() override;

 private:
  fmx::TCanvas& Sync();
  TCanvasOp& Record(const std::string& AOp);

  std::unique_ptr<fmx::TBitmap> FTarget;
  float FScale;
};

// A tree whose layers leave marks in the recording canvas they paint on.
class TPaintTreeView : public TLayoutTreeView {
  QUV_CLASS(TPaintTreeView, TLayoutTreeView)
 public:
  using TLayoutTreeView::TLayoutTreeView;

  TRecordingCanvas* Recorder = nullptr;  // set while painting on one

  void Select(TQUVFMXTreeViewVirtualNode* ANode) { FSelectedNodes.Add(ANode); }
  void Focus(TQUVFMXTreeViewVirtualNode* ANode) { FFocusedNode = ANode; }
  void Edit(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) {
    FUpdateNode = ANode;
    FUpdateNodeColumn = AColumn;
    FInplaceEditorActive = ANode != nullptr;
  }
  const TQUVFMXTreeViewSelectedNodes& Selection() const { return FSelectedNodes; }

  void DrawEmptySpaces(fmx::TCanvas& ACanvas) override;
  void DrawNodeColumns(fmx::TCanvas& ACanvas) override;
  void DrawNode(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewVirtualNode* ANode) override;
  void DrawColumn(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                  int AColumn) override;
  void DrawGroup(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind, int AGroup,
                 int AStartColumn, int AEndColumn) override;
  void DrawBorders(fmx::TCanvas& ACanvas) override;
};

// A tree on a form, painted onto a recording canvas of its size.
struct TPaintedTree {
  fmx::TForm Form{nullptr};
  TPaintTreeView* Tree = new TPaintTreeView(&Form);  // owned by the form

  explicit TPaintedTree(std::initializer_list<double> AWidths = {100, 100}, float AWidth = 300,
                        float AHeight = 200);
  TQUVFMXTreeViewNode* Add(TQUVFMXTreeViewNode* AParent, std::initializer_list<std::string> ATexts);
  // A new recording of one paint of the tree (after the pending layout).
  std::unique_ptr<TRecordingCanvas> Paint(float AScale = 1);
  TQUVFMXTreeViewVirtualNode* Row(int AIndex) { return Tree->GetVisibleNode(AIndex); }
};

}  // namespace treeview::test
