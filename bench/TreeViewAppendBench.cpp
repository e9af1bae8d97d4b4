// The real tree view fed as the log viewer feeds it: 1,000,000 rows appended in batches, each
// batch of k rows in one update bracket (BeginUpdate(false), k AddNode with the cell texts and
// level icon names, EndUpdate), rows nested by their entries' indentation under collapsed
// parents, variable row heights with a minimum of 25, level indent 20, 8 columns of which 5
// hold texts of about 30 characters. Reports the rate over the whole run and over the first
// and the last 100,000 rows, the resident and heap bytes per row; and a frame (an empty update
// bracket and a paint) at 1,000 and 1,000,000 rows, at the top and at the last row, side by side.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPaintTarget.h"
#include "bench/InterleavedRuns.h"
#include "treeview/FMX.QUVTreeView.h"

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

class TViewerTree : public TQUVFMXTreeView {
  QUV_CLASS(TViewerTree, TQUVFMXTreeView)
 public:
  TViewerTree() : TQUVFMXTreeView(nullptr), FTarget(880, 25 + 20 * 25 + 1) {
    BeginUpdate();
    const double widths[] = {30, 150, 60, 60, 100, 100, 300, 100};
    for (double w : widths) Columns()->Add()->SetWidth(w);
    Columns()->GetItem(2)->SetVisible(false);
    Columns()->GetItem(3)->SetVisible(false);
    NodesAppearance()->SetHeightMode(tnhmVariable);
    NodesAppearance()->SetVariableMinimumHeight(25);
    NodesAppearance()->SetLevelIndent(20);
    NodesAppearance()->SetShowLines(false);
    NodesAppearance()->SetExpandColumn(0);
    ColumnsAppearance()->SetStretchColumn(4);
    ColumnsAppearance()->SetStretchAll(false);
    EndUpdate();
    SetSize(float(FTarget.Width()), float(FTarget.Height()));
  }
  ~TViewerTree() override { Destroying(); }

  // One batch of rows, as the viewer's closure adds the records it drains.
  void AppendBatch(int ACount) {
    static const char* levels[] = {"Trace", "Debug", "Info", "Warning", "Error", "Exception", "All", "Custom"};
    static const int indents[] = {0, 1, 2, 1, 0, 0, 1, 0, 0, 0};
    BeginUpdate(false);
    for (int k = 0; k < ACount; ++k, ++FRows) {
      // The viewer's parent step: one level per record.
      const int indent = indents[FRows % 10];
      if (indent < 1) {
        FParent = nullptr;
        FLevel = 0;
      } else {
        if (indent > FLevel && FPrevious)
          FParent = FPrevious;
        else if (indent < FLevel && FParent)
          FParent = FParent->GetParent();
        FLevel = indent;
      }
      TQUVFMXTreeViewNode* row = AddNode(FParent);
      const std::string n = std::to_string(FRows);
      row->SetText(1, "[12/16/2026 16:20:" + std::to_string(10 + FRows % 50) + ".123]");
      row->SetText(2, "[4711]");
      row->SetText(3, "[140234]");
      row->SetCollapsedIconName(4, false, levels[FRows % 8]);
      row->SetExpandedIconName(4, false, levels[FRows % 8]);
      row->SetText(5, "[Name: the entry number " + n + "]");
      row->SetText(6, "[Value: the value of entry " + n + "]");
      row->SetText(7, "[Type: string]");
      FPrevious = row;
    }
    EndUpdate();
  }
  int Rows() const { return FRows; }

  // A frame as the viewer's window makes one: an update bracket's end and a paint.
  int Frame() {
    BeginUpdate(false);
    EndUpdate();
    return FTarget.Paint(*this);
  }

 private:
  TBenchPaintTarget FTarget;
  int FRows = 0, FLevel = 0;
  TQUVFMXTreeViewNode* FParent = nullptr;
  TQUVFMXTreeViewNode* FPrevious = nullptr;
};

constexpr int kBlock = 100000;

// rows, batch size.
void AppendInBatches(benchmark::State& state) {
  const int rows = int(state.range(0)), batch = int(state.range(1));
  double seconds = 0, first = 0, last = 0, heapPerRow = 0, residentPerRow = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t heap0 = HeapInUse(), resident0 = ResidentBytes();
    auto tree = std::make_unique<TViewerTree>();
    std::vector<double> blocks;
    const auto start = std::chrono::steady_clock::now();
    auto blockStart = start;
    while (tree->Rows() < rows) {
      tree->AppendBatch(std::min(batch, rows - tree->Rows()));
      if (tree->Rows() % kBlock == 0) {
        const auto now = std::chrono::steady_clock::now();
        blocks.push_back(std::chrono::duration<double>(now - blockStart).count());
        blockStart = now;
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    first = kBlock / blocks.front();
    last = kBlock / blocks.back();
    heapPerRow = double(HeapInUse() - heap0) / rows;
    residentPerRow = double(ResidentBytes() - resident0) / rows;
    if (tree->NodeStructureCount() != rows || tree->Frame() < 19) {
      state.SkipWithError("rows missing");
      break;
    }
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = rows / seconds;
  state.counters["first_100k_rows_per_s"] = first;
  state.counters["last_100k_rows_per_s"] = last;
  state.counters["last_to_first"] = last / first;
  state.counters["heap_bytes_per_row"] = heapPerRow;
  state.counters["resident_bytes_per_row"] = residentPerRow;
}

// One tree per size, filled once in batches of 500.
TViewerTree& FrameTree(int ARows) {
  static std::map<int, std::unique_ptr<TViewerTree>> trees;
  std::unique_ptr<TViewerTree>& tree = trees[ARows];
  if (!tree) {
    tree = std::make_unique<TViewerTree>();
    while (tree->Rows() < ARows) tree->AppendBatch(std::min(500, ARows - tree->Rows()));
  }
  return *tree;
}

// rows, at the last row.
void FrameAt(benchmark::State& state) {
  TViewerTree& tree = FrameTree(int(state.range(0)));
  tree.SetVScrollValue(state.range(1) != 0 ? float(tree.GetTotalRowHeight()) : 0);
  int drawn = 0;
  for (auto _ : state) drawn = tree.Frame();
  if (drawn < 19) state.SkipWithError("rows missing");
  state.counters["rows_drawn"] = drawn;
}

BENCHMARK(AppendInBatches)
    ->ArgNames({"rows", "batch"})
    ->Args({1000000, 500})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FrameAt)
    ->ArgNames({"rows", "at_end"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
