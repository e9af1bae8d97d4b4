/*
 * Records every drawing call of a tree-view paint while forwarding it to a real bitmap canvas, so
 * tests can inspect both an operation log and the pixels. Each overridden drawing method first
 * appends a TCanvasOp that captures the recorder's current fill, stroke, dash and matrix. It then
 * copies that state onto the bitmap's canvas and repeats the call there. TPaintTreeView adds named
 * marks to the same log before each layer it draws, but only when the canvas it is given is a
 * TRecordingCanvas. TPaintedTree builds a form holding a tree with the given column widths and
 * returns a fresh recording from each Paint call, with the bitmap sized by the requested scale.
 */
#include "tests/treeview/PaintTestSupport.h"

#include <cmath>

namespace treeview::test {

// ---- TRecordingCanvas

TRecordingCanvas::TRecordingCanvas(int AWidth, int AHeight, float AScale)
    : FTarget(std::make_unique<fmx::TBitmap>(AWidth, AHeight)), FScale(AScale) {}

// The tree sets its brushes and transform on the recorder, not on the bitmap, so they are copied
// across just before each forwarded call. Without this, the pixels would be drawn with stale fill,
// stroke, font or matrix.
fmx::TCanvas& TRecordingCanvas::Sync() {
  fmx::TCanvas& c = FTarget->Canvas();
  c.SetFill(Fill());
  c.SetStroke(Stroke());
  c.SetFont(Font());
  c.SetMatrix(Matrix());
  return c;
}

// Snapshots the brush colors and kinds, the dash and the matrix as they are at the moment of the
// call. The returned reference points into Ops and is only valid until the next push_back, so
// callers fill in their extra fields at once.
TCanvasOp& TRecordingCanvas::Record(const std::string& AOp) {
  TCanvasOp op;
  op.Op = AOp;
  op.Fill = Fill().Color();
  op.FillKind = Fill().Kind();
  op.Stroke = Stroke().Color();
  op.StrokeKind = Stroke().Kind();
  op.Dash = Stroke().Dash();
  op.Matrix = Matrix();
  Ops.push_back(op);
  return Ops.back();
}

// Marks carry the canvas state too, with an empty rectangle when none is given.
void TRecordingCanvas::Mark(const std::string& AName, const fmx::TRectF& ARect) { Record(AName).Rect = ARect; }

// Returns copies in recording order; a name that was never recorded yields an empty vector.
std::vector<TCanvasOp> TRecordingCanvas::Of(const std::string& AOp) const {
  std::vector<TCanvasOp> ops;
  for (const TCanvasOp& op : Ops)
    if (op.Op == AOp) ops.push_back(op);
  return ops;
}

// Scene handling, size queries and clearing go straight to the bitmap canvas and are never
// recorded; Width and Height report the bitmap's pixel size.
bool TRecordingCanvas::BeginScene() { return FTarget->Canvas().BeginScene(); }
void TRecordingCanvas::EndScene() { FTarget->Canvas().EndScene(); }
float TRecordingCanvas::Width() const { return float(FTarget->Width()); }
float TRecordingCanvas::Height() const { return float(FTarget->Height()); }
void TRecordingCanvas::Clear(fmx::TAlphaColor AColor) { FTarget->Canvas().Clear(AColor); }

// Logged as "Clip" with its rectangle, then applied to the bitmap so later drawing is clipped
// there as well.
void TRecordingCanvas::IntersectClipRect(const fmx::TRectF& ARect) {
  Record("Clip").Rect = ARect;
  Sync().IntersectClipRect(ARect);
}

void TRecordingCanvas::FillRect(const fmx::TRectF& ARect, float XRadius, float YRadius, fmx::TCorners ACorners,
                                float AOpacity, fmx::TCornerType ACornerType) {
  Record("FillRect").Rect = ARect;
  Sync().FillRect(ARect, XRadius, YRadius, ACorners, AOpacity, ACornerType);
}

void TRecordingCanvas::DrawRect(const fmx::TRectF& ARect, float XRadius, float YRadius, fmx::TCorners ACorners,
                                float AOpacity, fmx::TCornerType ACornerType) {
  Record("DrawRect").Rect = ARect;
  Sync().DrawRect(ARect, XRadius, YRadius, ACorners, AOpacity, ACornerType);
}

void TRecordingCanvas::DrawRectSides(const fmx::TRectF& ARect, float XRadius, float YRadius, fmx::TCorners ACorners,
                                     float AOpacity, fmx::TSides ASides, fmx::TCornerType ACornerType) {
  // The sides are kept as well, since the rectangle alone does not show which edges were drawn.
  TCanvasOp& op = Record("DrawRectSides");
  op.Rect = ARect;
  op.Sides = ASides;
  Sync().DrawRectSides(ARect, XRadius, YRadius, ACorners, AOpacity, ASides, ACornerType);
}

void TRecordingCanvas::DrawLine(fmx::TPointF APt1, fmx::TPointF APt2, float AOpacity) {
  // Lines keep their endpoints in P1 and P2; Rect stays empty.
  TCanvasOp& op = Record("DrawLine");
  op.P1 = APt1;
  op.P2 = APt2;
  Sync().DrawLine(APt1, APt2, AOpacity);
}

void TRecordingCanvas::FillEllipse(const fmx::TRectF& ARect, float AOpacity) {
  Record("FillEllipse").Rect = ARect;
  Sync().FillEllipse(ARect, AOpacity);
}

void TRecordingCanvas::DrawEllipse(const fmx::TRectF& ARect, float AOpacity) {
  Record("DrawEllipse").Rect = ARect;
  Sync().DrawEllipse(ARect, AOpacity);
}

void TRecordingCanvas::FillPath(const fmx::TPathData& APath, float AOpacity) {
  // Paths are logged by name only; the path data is not kept.
  Record("FillPath");
  Sync().FillPath(APath, AOpacity);
}

void TRecordingCanvas::DrawPath(const fmx::TPathData& APath, float AOpacity) {
  Record("DrawPath");
  Sync().DrawPath(APath, AOpacity);
}

void TRecordingCanvas::DrawBitmap(const fmx::TBitmap& ABitmap, const fmx::TRectF& ASrcRect,
                                  const fmx::TRectF& ADstRect, float AOpacity, bool AHighSpeed) {
  // Only the destination rectangle and the source bitmap's address are logged, not the source
  // rectangle; Bitmap is meaningful only while the caller's bitmap lives.
  TCanvasOp& op = Record("DrawBitmap");
  op.Rect = ADstRect;
  op.Bitmap = &ABitmap;
  Sync().DrawBitmap(ABitmap, ASrcRect, ADstRect, AOpacity, AHighSpeed);
}

void TRecordingCanvas::FillText(const fmx::TRectF& ARect, const std::string& AText, bool AWordWrap, float AOpacity,
                                fmx::TFillTextFlags AFlags, fmx::TTextAlign ATextAlign, fmx::TTextAlign AVTextAlign,
                                fmx::TTextTrimming ATrimming) {
  // Keeps the text, wrapping, both alignments and trimming; opacity and flags are passed on but
  // not logged.
  TCanvasOp& op = Record("FillText");
  op.Rect = ARect;
  op.Text = AText;
  op.WordWrap = AWordWrap;
  op.Align = ATextAlign;
  op.VAlign = AVTextAlign;
  op.Trimming = ATrimming;
  Sync().FillText(ARect, AText, AWordWrap, AOpacity, AFlags, ATextAlign, AVTextAlign, ATrimming);
}

void TRecordingCanvas::MeasureText(fmx::TRectF& ARect, const std::string& AText, bool AWordWrap,
                                   fmx::TFillTextFlags AFlags, fmx::TTextAlign ATextAlign,
                                   fmx::TTextAlign AVTextAlign) {
  // Measuring draws nothing, so no op is recorded, but the sync still runs so the font set on the
  // recorder governs the measured size.
  Sync().MeasureText(ARect, AText, AWordWrap, AFlags, ATextAlign, AVTextAlign);
}

void TRecordingCanvas::DoSaveState() {
  // Depth rises before the op is recorded and the bitmap canvas saves in parallel, so both stacks
  // stay in step; a balanced paint ends with Depth at zero.
  ++Depth;
  Record("Save");
  FTarget->Canvas().SaveState();
}

void TRecordingCanvas::DoRestoreState() {
  --Depth;
  Record("Restore");
  FTarget->Canvas().RestoreState();
}

// ---- TPaintTreeView

namespace {
// Yields null for any canvas that is not a recorder, so the marks below are skipped and painting
// on ordinary canvases is unchanged.
TRecordingCanvas* AsRecorder(fmx::TCanvas& ACanvas) { return dynamic_cast<TRecordingCanvas*>(&ACanvas); }
}  // namespace

void TPaintTreeView::DrawEmptySpaces(fmx::TCanvas& ACanvas) {
  // Each layer override logs its mark before calling the base drawing, so in Ops the mark precedes
  // every operation that layer emits.
  if (TRecordingCanvas* r = AsRecorder(ACanvas)) r->Mark("EmptySpaces");
  TLayoutTreeView::DrawEmptySpaces(ACanvas);
}

void TPaintTreeView::DrawNodeColumns(fmx::TCanvas& ACanvas) {
  if (TRecordingCanvas* r = AsRecorder(ACanvas)) r->Mark("NodeColumns");
  TLayoutTreeView::DrawNodeColumns(ACanvas);
}

void TPaintTreeView::DrawNode(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewVirtualNode* ANode) {
  // The name carries the node's row, e.g. "Node 3", along with the node's rectangle.
  if (TRecordingCanvas* r = AsRecorder(ACanvas)) r->Mark("Node " + std::to_string(ANode->Row()), ARect);
  TLayoutTreeView::DrawNode(ACanvas, ARect, ANode);
}

void TPaintTreeView::DrawColumn(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                                int AColumn) {
  if (TRecordingCanvas* r = AsRecorder(ACanvas))
    r->Mark(std::string(AKind == ikColumnTop ? "ColumnTop " : "ColumnBottom ") + std::to_string(AColumn), ARect);
  TLayoutTreeView::DrawColumn(ACanvas, ARect, AKind, AColumn);
}

void TPaintTreeView::DrawGroup(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                               int AGroup, int AStartColumn, int AEndColumn) {
  if (TRecordingCanvas* r = AsRecorder(ACanvas))
    r->Mark(std::string(AKind == ikGroupTop ? "GroupTop " : "GroupBottom ") + std::to_string(AGroup), ARect);
  TLayoutTreeView::DrawGroup(ACanvas, ARect, AKind, AGroup, AStartColumn, AEndColumn);
}

void TPaintTreeView::DrawBorders(fmx::TCanvas& ACanvas) {
  if (TRecordingCanvas* r = AsRecorder(ACanvas)) r->Mark("Borders");
  TLayoutTreeView::DrawBorders(ACanvas);
}

// ---- TPaintedTree

TPaintedTree::TPaintedTree(std::initializer_list<double> AWidths, float AWidth, float AHeight) {
  // Form and tree get the same bounds, but the form takes ints, so a fractional size is truncated
  // for it.
  Form.SetBounds(0, 0, int(AWidth), int(AHeight));
  Tree->SetParent(&Form);
  Tree->BeginUpdate();
  Tree->SetBounds(0, 0, AWidth, AHeight);
  // With stretch off, each column keeps exactly its given width; the default {100, 100} in a
  // 300-wide tree leaves 100 pixels past the last column.
  Tree->ColumnsAppearance()->SetStretch(false);
  for (double w : AWidths) Tree->Columns()->Add()->SetWidth(w);
  Tree->EndUpdate();
}

TQUVFMXTreeViewNode* TPaintedTree::Add(TQUVFMXTreeViewNode* AParent, std::initializer_list<std::string> ATexts) {
  TQUVFMXTreeViewNode* n = Tree->AddNode(AParent);
  n->SetTextValues(ATexts);
  return n;
}

std::unique_ptr<TRecordingCanvas> TPaintedTree::Paint(float AScale) {
  // The bitmap is the tree's size times the scale, rounded: a 300x200 tree at scale 1.5 gives a
  // 450x300 bitmap.
  const int w = int(std::lround(Tree->Width() * AScale)), h = int(std::lround(Tree->Height() * AScale));
  auto canvas = std::make_unique<TRecordingCanvas>(w, h, AScale);
  // If the scene cannot begin, the canvas comes back with no ops at all.
  if (canvas->BeginScene()) {
    // Cleared to fully transparent, so pixels the tree never touches read as zero.
    canvas->Clear(0x00000000);
    // The tree paints into the whole bitmap rectangle, given in pixels.
    Tree->PaintTo(*canvas, {0, 0, float(w), float(h)});
    canvas->EndScene();
  }
  return canvas;
}

}  // namespace treeview::test
