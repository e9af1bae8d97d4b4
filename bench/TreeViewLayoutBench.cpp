// The real tree view's layout as the log viewer drives it: 8 columns, variable row heights,
// 20 rows in view. Appending 100,000 and 1,000,000 rows, each in its own update bracket (time
// and row measurements per append), and one full layout pass at the top and at the last row,
// side by side. Text sizes come from a fixed metric, so the figures are the layout's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchVirtualRows.h"
#include "bench/InterleavedRuns.h"
#include "treeview/FMX.QUVTreeView.h"

namespace {

class TBenchLayoutTree : public TQUVFMXTreeView {
  QUV_CLASS(TBenchLayoutTree, TQUVFMXTreeView)
 public:
  TBenchLayoutTree() : TQUVFMXTreeView(nullptr) {
    BeginUpdate();
    for (int c = 0; c < 8; ++c) Columns()->Add()->SetWidth(c == 6 ? 200 : 90);
    Columns()->GetItem(6)->SetWordWrapping(true);
    NodesAppearance()->SetHeightMode(tnhmVariable);
    ColumnsAppearance()->SetStretch(false);
    EndUpdate();
    // The header (25) and 20 rows of the texts' mean height (25, 34 and 49 in turn).
    SetSize(900, 25 + 20 * 36);
  }
  ~TBenchLayoutTree() override { Destroying(); }
  long Measurements = 0;  // cell texts measured
  fmx::TRectF CalculateText(fmx::TCanvas&, const std::string& AText, const fmx::TRectF& ARect,
                            bool AWordWrap) override {
    ++Measurements;
    const double perLine = std::max(1.0, std::floor(double(ARect.Width()) / 7));
    const double lines = AWordWrap ? std::ceil(double(AText.size()) / perLine) : 1;
    return {ARect.Left, ARect.Top, float(ARect.Left + 7 * std::min(double(AText.size()), perLine)),
            float(ARect.Top + 15 * lines)};
  }
};

// The value column's text grows with the row, so rows of one, two and three lines alternate.
std::vector<std::string> RowTexts(int ARow) {
  const std::string n = std::to_string(ARow);
  return {"12/16/2026 04:20:" + n.substr(0, 2), "4711", "140234", "Memory: " + n, "Info", "Name " + n,
          "Value " + std::string(size_t(10 + (ARow % 3) * 25), 'v'), "string"};
}

void AppendLaidOut(benchmark::State& state) {
  const int rows = int(state.range(0));
  double seconds = 0, measurements = 0;
  for (auto _ : state) {
    auto tree = std::make_unique<TBenchLayoutTree>();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) {
      tree->BeginUpdate(false);
      tree->AddNode(nullptr)->SetTextValues(RowTexts(i));
      tree->EndUpdate();
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measurements = double(tree->Measurements) / rows;
    if (tree->VisibleNodeCount() != rows || tree->NodeCache().Count() < 18) {
      state.SkipWithError("rows missing");
      break;
    }
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_append"] = seconds * 1e9 / rows;
  state.counters["measurements_per_append"] = measurements;
}

// One tree per size, built once, in virtual mode with the same texts.
TBenchLayoutTree& PassTree(int ARows) {
  static std::map<int, std::unique_ptr<TBenchLayoutTree>> trees;
  std::unique_ptr<TBenchLayoutTree>& tree = trees[ARows];
  if (!tree) {
    tree = std::make_unique<TBenchLayoutTree>();
    ShowVirtualRows(*tree, ARows, RowTexts);
  }
  return *tree;
}

void LayoutPass(benchmark::State& state) {
  TBenchLayoutTree& tree = PassTree(int(state.range(0)));
  const bool atEnd = state.range(1) != 0;
  tree.SetVScrollValue(atEnd ? 3e7f : 0);
  for (auto _ : state) tree.UpdateNodesCache(true, true);  // forgets the rows in view and measures them
  if (tree.NodeCache().Count() < 18) state.SkipWithError("rows missing");
  state.counters["rows_laid_out"] = tree.NodeCache().Count();
}

BENCHMARK(AppendLaidOut)->ArgName("rows")->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutPass)
    ->ArgNames({"rows", "at_end"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Repetitions(9)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
