#pragma once
// A bitmap that a tree view paints itself onto, whole, as its window would.
#include "platform/fmx/Bitmap.h"
#include "treeview/FMX.QUVCustomTreeView.h"

class TBenchPaintTarget {
 public:
  TBenchPaintTarget(int AWidth, int AHeight) : FBitmap(AWidth, AHeight) {}
  int Width() const { return FBitmap.Width(); }
  int Height() const { return FBitmap.Height(); }
  // One paint of the whole control; the number of rows drawn.
  int Paint(TQUVFMXCustomTreeView& ATree) {
    fmx::TCanvas& canvas = FBitmap.Canvas();
    if (!canvas.BeginScene()) return 0;
    ATree.PaintTo(canvas, ATree.LocalRect());
    canvas.EndScene();
    return ATree.NodeDisplay().Count();
  }

 private:
  fmx::TBitmap FBitmap;
};
