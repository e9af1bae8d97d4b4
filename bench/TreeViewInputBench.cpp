// The tree view's input at 100,000 and 1,000,000 rows (virtual mode, 3 columns, 20 rows in
// view), side by side: Down, Page Down, End and Home with the selection following the focus
// (each press scrolls), a wheel notch, a drag step, Ctrl+A alone and followed by a paint,
// Shift+End from row 0, and removing 100 or 100,000 selected nodes (one pass over the rows).
// Keys, notches and drag steps should grow no faster than log n; Ctrl+A and Shift+End with
// the rows they select, the removal with the rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchPaintTarget.h"
#include "bench/InterleavedRuns.h"
#include "treeview/FMX.QUVTreeView.h"

namespace {

class TBenchInputTree : public TQUVFMXTreeView {
  QUV_CLASS(TBenchInputTree, TQUVFMXTreeView)
 public:
  explicit TBenchInputTree(int ARows) : TQUVFMXTreeView(nullptr), FTarget(500, 25 + 20 * 25) {
    BeginUpdate();
    for (int c = 0; c < 3; ++c) Columns()->Add()->SetWidth(150);
    ColumnsAppearance()->SetStretch(false);
    Interaction()->SetMultiSelect(true);
    EndUpdate();
    SetSize(500, 25 + 20 * 25);
    OnGetNodeText = [](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int AColumn, TQUVFMXTreeViewNodeTextMode,
                       std::string& AText) { AText = std::to_string(ANode->Row() * 3 + AColumn); };
    OnGetNumberOfNodes = [ARows](rtl::TObject*, TQUVFMXTreeViewVirtualNode* ANode, int& ANumber) {
      ANumber = ANode->Level() < 0 ? ARows : 0;
    };
    ClearNodeList();
  }
  ~TBenchInputTree() override { Destroying(); }
  fmx::TRectF CalculateText(fmx::TCanvas&, const std::string& AText, const fmx::TRectF& ARect, bool) override {
    return {ARect.Left, ARect.Top, float(ARect.Left + 7 * AText.size()), ARect.Top + 15};
  }
  void Press(uint16_t AKey, fmx::TShiftState AShift = {}) {
    char32_t none = 0;
    HandleKeyDown(AKey, none, AShift);
  }
  void PaintOnce() { FTarget.Paint(*this); }

 private:
  TBenchPaintTarget FTarget;
};

TBenchInputTree& Tree(int ARows) {
  static std::map<int, std::unique_ptr<TBenchInputTree>> trees;
  std::unique_ptr<TBenchInputTree>& tree = trees[ARows];
  if (!tree) tree = std::make_unique<TBenchInputTree>(ARows);
  return *tree;
}

// End and Home answer each other, so every press jumps and scrolls. Down and Page Down go on
// from the last row in view, so every press scrolls; near the end they start again from the
// middle (untimed).
void KeyPress(benchmark::State& state) {
  TBenchInputTree& tree = Tree(int(state.range(0)));
  const uint16_t key = uint16_t(state.range(1));
  const bool onward = key == fmx::vk::Down || key == fmx::vk::Next;
  const uint16_t back = key == fmx::vk::End ? fmx::vk::Home : fmx::vk::End;
  auto start = [&] {
    tree.UnSelectAllNodes();
    TQUVFMXTreeViewVirtualNode* middle = tree.GetVisibleNode(tree.VisibleNodeCount() / 2);
    tree.SelectVirtualNode(middle);
    tree.SetFocusedVirtualNode(middle);
    tree.ScrollToVirtualNode(middle, false, onward ? tvnspBottom : tvnspTop);
  };
  start();
  const int restart = tree.VisibleNodeCount() - 100;
  int n = 0;
  int64_t scrolled = 0;
  for (auto _ : state) {
    const float before = tree.GetVScrollValue();
    tree.Press(onward || (++n & 1) ? key : back);
    scrolled += tree.GetVScrollValue() != before;
    if (onward && tree.FocusedVirtualNode()->Row() > restart) {
      state.PauseTiming();
      start();
      state.ResumeTiming();
    }
  }
  if (tree.SelectedVirtualNodeCount() != 1) state.SkipWithError("the selection did not follow");
  state.counters["scrolled"] = double(scrolled) / double(state.iterations());
}

void WheelNotch(benchmark::State& state) {
  TBenchInputTree& tree = Tree(int(state.range(0)));
  tree.SetVScrollValue(tree.VerticalScrollBar()->Max() / 2);
  bool handled = false;
  int n = 0;
  for (auto _ : state) tree.HandleMouseWheel({}, (++n & 1) ? -120 : 120, handled);
}

void DragStep(benchmark::State& state) {
  TBenchInputTree& tree = Tree(int(state.range(0)));
  tree.SetVScrollValue(tree.VerticalScrollBar()->Max() / 2);
  tree.HandleMouseDown(fmx::TMouseButton::mbLeft, {}, 200, 300);
  int n = 0;
  for (auto _ : state) tree.HandleMouseMove({}, 200, (++n & 1) ? 280 : 300);
  tree.HandleMouseUp(fmx::TMouseButton::mbLeft, {}, 200, 300);
  tree.StopAnimationTimer();
}

void CtrlA(benchmark::State& state) {
  TBenchInputTree& tree = Tree(int(state.range(0)));
  for (auto _ : state) tree.Press(fmx::vk::KeyA, {fmx::ssCtrl});
  state.counters["selected"] = tree.SelectedVirtualNodeCount();
  tree.UnSelectAllNodes();
}

void CtrlAThenPaint(benchmark::State& state) {
  TBenchInputTree& tree = Tree(int(state.range(0)));
  for (auto _ : state) {
    tree.Press(fmx::vk::KeyA, {fmx::ssCtrl});
    tree.PaintOnce();
  }
  state.counters["selected"] = tree.SelectedVirtualNodeCount();
  tree.UnSelectAllNodes();
}

void ShiftEndFromRow0(benchmark::State& state) {
  TBenchInputTree& tree = Tree(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    tree.SelectVirtualNode(tree.GetVisibleNode(0));
    state.ResumeTiming();
    tree.Press(fmx::vk::End, {fmx::ssShift});
  }
  state.counters["selected"] = tree.SelectedVirtualNodeCount();
  tree.UnSelectAllNodes();
}

// Evenly spread rows of a fresh tree selected and removed.
void RemoveSelected(benchmark::State& state) {
  const int rows = int(state.range(0)), removed = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TBenchInputTree>(rows);
    std::vector<TQUVFMXTreeViewVirtualNode*> nodes;
    for (int i = 0; i < removed; ++i) nodes.push_back(tree->GetVisibleNode(i * (rows / removed)));
    tree->SelectVirtualNodes(nodes);
    state.ResumeTiming();
    tree->RemoveSelectedNodes();
    state.PauseTiming();
    if (tree->VisibleNodeCount() != rows - removed) state.SkipWithError("nodes left");
    tree.reset();
    state.ResumeTiming();
  }
}

void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> AExtra = {}) {
  for (int64_t rows : {100000, 1000000}) {
    if (AExtra.size() == 0) b->Args({rows});
    for (int64_t e : AExtra) b->Args({rows, e});
  }
  b->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(KeyPress)->ArgNames({"rows", "key"})->Apply([](auto* b) {
  Sizes(b, {fmx::vk::Down, fmx::vk::Next, fmx::vk::End, fmx::vk::Home});
});
BENCHMARK(WheelNotch)->ArgName("rows")->Apply([](auto* b) { Sizes(b); });
BENCHMARK(DragStep)->ArgName("rows")->Apply([](auto* b) { Sizes(b); });
BENCHMARK(CtrlA)->ArgName("rows")->Apply([](auto* b) { Sizes(b); })->Unit(benchmark::kMillisecond);
BENCHMARK(CtrlAThenPaint)->ArgName("rows")->Apply([](auto* b) { Sizes(b); })->Unit(benchmark::kMillisecond);
BENCHMARK(ShiftEndFromRow0)->ArgName("rows")->Apply([](auto* b) { Sizes(b); })->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveSelected)
    ->ArgNames({"rows", "removed"})
    ->Args({100000, 100})
    ->Args({1000000, 100})
    ->Args({1000000, 100000})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
