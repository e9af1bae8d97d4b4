// Saving and loading the nodes as text: 100,000 and 1,000,000 rows shaped as the log viewer
// makes them (eight columns, the level's icon names, an image tag in every tenth value, rows
// nested by the entries' indentation), through memory streams. Reports the time per line and
// the bytes per second; the time per line should grow no faster than log n.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchTreeView.h"
#include "bench/InterleavedRuns.h"
#include "tests/treeview/ViewerRows.h"

namespace {

constexpr int kColumns = 8;

std::unique_ptr<TBenchTreeView> EmptyTree() {
  auto tree = std::make_unique<TBenchTreeView>();
  tree->BeginUpdate(false);
  for (int c = 0; c < kColumns; ++c) tree->Columns()->Add();
  tree->EndUpdate();
  return tree;
}

std::unique_ptr<TBenchTreeView> ViewerTree(int ARows) {
  auto tree = EmptyTree();
  AddViewerRows(*tree, ARows, [](int i) {
    return i % 10 == 0 ? "[Value: <img src=\"" + std::to_string(i) + "\"/>]"
                       : "[Value: value of entry number " + std::to_string(i) + "]";
  });
  return tree;
}

// One tree and its saved text per size, made once.
struct TSample {
  std::unique_ptr<TBenchTreeView> Tree;
  rtl::TBytes Text;
};

TSample& Sample(int ARows) {
  static std::map<int, TSample> samples;
  TSample& sample = samples[ARows];
  if (!sample.Tree) {
    sample.Tree = ViewerTree(ARows);
    rtl::TBytesStream stream;
    sample.Tree->SaveToStream(&stream, false);
    sample.Text = stream.Bytes();
  }
  return sample;
}

void Report(benchmark::State& state, int ARows, size_t ABytes) {
  state.SetBytesProcessed(int64_t(ABytes) * state.iterations());
  state.counters["time_per_line"] =
      benchmark::Counter(double(ARows) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SaveRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TSample& sample = Sample(rows);
  for (auto _ : state) {
    // Room for the text beforehand, so that the time is the save's.
    state.PauseTiming();
    rtl::TMemoryStream stream;
    stream.SetSize(int64_t(sample.Text.size()));
    stream.SetPosition(0);
    state.ResumeTiming();
    sample.Tree->SaveToStream(&stream, false);
    if (stream.Position() != int64_t(sample.Text.size())) state.SkipWithError("saved text differs");
  }
  Report(state, rows, sample.Text.size());
}

void LoadRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TSample& sample = Sample(rows);
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = EmptyTree();
    rtl::TBytesStream stream(sample.Text);
    state.ResumeTiming();
    tree->LoadFromStream(&stream);
    state.PauseTiming();
    if (tree->Nodes()->Count() != rows / 10 * 6) state.SkipWithError("rows missing");
    tree.reset();
    state.ResumeTiming();
  }
  Report(state, rows, sample.Text.size());
}

#define QUV_PERSISTENCE_BENCHMARK(F)                                                                     \
  BENCHMARK(F)->ArgName("rows")->Arg(100000)->Arg(1000000)->Iterations(1)->Repetitions(5)->UseRealTime() \
      ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)

QUV_PERSISTENCE_BENCHMARK(SaveRows);
QUV_PERSISTENCE_BENCHMARK(LoadRows);

}  // namespace

int main(int argc, char** argv) {
  return RunInterleavedBenchmarks(argc, argv);
}
