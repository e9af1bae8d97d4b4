#pragma once
// A real tree view on a form, with a count of the layout rebuilds and, when asked for, text
// sizes pinned to a fixed metric: 7 px per character and 15 px per line, wrapped by whole
// characters at the box's width.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fmx/Forms.h"
#include "treeview/FMX.QUVTreeView.h"

namespace treeview::test {

class TLayoutTreeView : public TQUVFMXTreeView {
  QUV_CLASS(TLayoutTreeView, TQUVFMXTreeView)
 public:
  using TQUVFMXTreeView::TQUVFMXTreeView;
  using TQUVFMXTreeView::ApplyCustomStyle;
  using TQUVFMXTreeView::ApplyFMXStyle;

  int Rebuilds = 0;  // layout rebuilds (one UpdateCalculations each)
  int Measured = 0;  // texts measured
  bool PinnedMetric = true;

  void UpdateCalculations() override {
    if (FUpdateCount == 0) ++Rebuilds;
    TQUVFMXTreeView::UpdateCalculations();
  }
  fmx::TRectF CalculateText(fmx::TCanvas& ACanvas, const std::string& AText, const fmx::TRectF& ARect,
                            bool AWordWrap) override {
    ++Measured;
    if (!PinnedMetric) return TQUVFMXTreeView::CalculateText(ACanvas, AText, ARect, AWordWrap);
    if (AText.empty()) return {ARect.Left, ARect.Top, ARect.Left, ARect.Top};
    const double chars = double(AText.size());
    const double perLine = std::max(1.0, std::floor(double(ARect.Width()) / 7));
    const double lines = AWordWrap ? std::ceil(chars / perLine) : 1;
    const double width = AWordWrap ? std::min(chars, perLine) * 7 : chars * 7;
    return {ARect.Left, ARect.Top, float(ARect.Left + width), float(ARect.Top + lines * 15)};
  }
  bool BlockUpdateNodeList() const { return FBlockUpdateNodeList; }
  void SetScrollMode(TQUVFMXTreeViewScrollMode AValue) { FScrollMode = AValue; }
};

// Makes the tree view on the form (which owns it); a test's own subclass comes in here.
using TMakeTree = TLayoutTreeView* (*)(fmx::TForm* AForm);
inline TLayoutTreeView* MakeLayoutTree(fmx::TForm* AForm) { return new TLayoutTreeView(AForm); }

// A form holding one tree view with columns of the given widths and stretching off.
struct TTreeOnForm {
  fmx::TForm Form{nullptr};
  TLayoutTreeView* Tree;

  explicit TTreeOnForm(std::initializer_list<double> AWidths = {}, TMakeTree AMake = MakeLayoutTree)
      : Tree(AMake(&Form)) {
    Tree->SetParent(&Form);
    Tree->BeginUpdate();
    Tree->ColumnsAppearance()->SetStretch(false);
    for (double w : AWidths) Tree->Columns()->Add()->SetWidth(w);
    Tree->EndUpdate();
  }
  TQUVFMXTreeViewNode* Add(TQUVFMXTreeViewNode* AParent, std::initializer_list<std::string> ATexts) {
    TQUVFMXTreeViewNode* n = Tree->AddNode(AParent);
    n->SetTextValues(ATexts);
    return n;
  }
  // The node cache item of the shown row AIndex.
  const TQUVFMXTreeViewCacheItem* Item(int AIndex) const { return Tree->NodeCache().Items(AIndex); }
};

}  // namespace treeview::test
