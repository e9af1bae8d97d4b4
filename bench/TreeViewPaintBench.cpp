// The real tree view's paint as the log viewer shows it: 8 columns, 20 rows in view, painted
// onto a bitmap. A paint of 100,000 and 1,000,000 rows scrolled to the top, the middle and the
// last row (and with every row selected), a paint after each of 10,000 appends, and a view
// holding one 16 MiB value (one line, and 100,000 lines) beside one holding 100 characters,
// side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPaintTarget.h"
#include "bench/BenchVirtualRows.h"
#include "bench/InterleavedRuns.h"
#include "treeview/FMX.QUVTreeView.h"

namespace {

class TBenchPaintTree : public TQUVFMXTreeView {
  QUV_CLASS(TBenchPaintTree, TQUVFMXTreeView)
 public:
  TBenchPaintTree() : TQUVFMXTreeView(nullptr), FTarget(900, 25 + 20 * 25 + 1) {
    BeginUpdate();
    for (int c = 0; c < 8; ++c) Columns()->Add()->SetWidth(c == 6 ? 200 : 90);
    ColumnsAppearance()->SetStretch(false);
    EndUpdate();
    SetSize(float(FTarget.Width()), float(FTarget.Height()));
  }
  ~TBenchPaintTree() override { Destroying(); }
  void SelectAll() {
    for (int i = 0; i < VisibleNodeCount(); ++i) FSelectedNodes.Add(GetVisibleNode(i));
  }
  // One paint of the whole control; the number of rows drawn.
  int PaintOnce() { return FTarget.Paint(*this); }

 private:
  TBenchPaintTarget FTarget;
};

std::vector<std::string> RowTexts(int ARow) {
  const std::string n = std::to_string(ARow);
  return {"12/16/2026 04:20:" + n.substr(0, 2), "4711", "140234", "Memory: " + n, "Info", "Name " + n,
          "Value " + n, "string"};
}

// One virtual tree per size and selection, built once.
TBenchPaintTree& VirtualTree(int ARows, bool ASelected) {
  static std::map<std::pair<int, bool>, std::unique_ptr<TBenchPaintTree>> trees;
  std::unique_ptr<TBenchPaintTree>& tree = trees[{ARows, ASelected}];
  if (!tree) {
    tree = std::make_unique<TBenchPaintTree>();
    ShowVirtualRows(*tree, ARows, RowTexts);
    if (ASelected) tree->SelectAll();
  }
  return *tree;
}

// rows, where (0 top, 1 middle, 2 last row), all rows selected.
void PaintAt(benchmark::State& state) {
  const int rows = int(state.range(0));
  TBenchPaintTree& tree = VirtualTree(rows, state.range(2) != 0);
  const float last = float(tree.GetTotalRowHeight());
  tree.SetVScrollValue(state.range(1) == 0 ? 0 : state.range(1) == 1 ? last / 2 : last);
  int drawn = 0;
  for (auto _ : state) drawn = tree.PaintOnce();
  if (drawn < 19) state.SkipWithError("rows missing");
  state.counters["rows_drawn"] = drawn;
}

void PaintAfterEachAppend(benchmark::State& state) {
  constexpr int kAppends = 10000;
  double seconds = 0;
  for (auto _ : state) {
    auto tree = std::make_unique<TBenchPaintTree>();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kAppends; ++i) {
      tree->BeginUpdate(false);
      tree->AddNode(nullptr)->SetTextValues(RowTexts(i));
      tree->EndUpdate();
      tree->PaintOnce();
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["us_per_append_and_paint"] = seconds * 1e6 / kAppends;
}

// The value in the middle row: 0 a 100-character value, 1 16 MiB on one line, 2 16 MiB in
// 100,000 lines.
TBenchPaintTree& ValueTree(int AKind) {
  static std::map<int, std::unique_ptr<TBenchPaintTree>> trees;
  std::unique_ptr<TBenchPaintTree>& tree = trees[AKind];
  if (!tree) {
    std::string value(100, 'v');
    if (AKind == 1) value.assign(16u << 20, 'v');
    if (AKind == 2) {
      const std::string line((16u << 20) / 100000, 'v');
      value.clear();
      for (int i = 0; i < 100000; ++i) value += line + "\n";
    }
    tree = std::make_unique<TBenchPaintTree>();
    tree->BeginUpdate();
    for (int i = 0; i < 20; ++i) {
      std::vector<std::string> texts = RowTexts(i);
      texts[6] = i == 10 ? value : std::string(100, 'v');
      tree->AddNode(nullptr)->SetTextValues(texts);
    }
    tree->EndUpdate();
  }
  return *tree;
}

void PaintValue(benchmark::State& state) {
  TBenchPaintTree& tree = ValueTree(int(state.range(0)));
  int drawn = 0;
  for (auto _ : state) drawn = tree.PaintOnce();
  if (drawn < 19) state.SkipWithError("rows missing");
}

BENCHMARK(PaintAt)
    ->ArgNames({"rows", "where", "all_selected"})
    ->Args({100000, 0, 0})
    ->Args({100000, 1, 0})
    ->Args({100000, 2, 0})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 2, 0})
    ->Args({1000000, 1, 1})
    ->Repetitions(9)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintAfterEachAppend)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintValue)->ArgName("value")->Arg(0)->Arg(1)->Arg(2)->Repetitions(9)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
