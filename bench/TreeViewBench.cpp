// Appending rows one by one, each in its own update bracket, as the log viewer adds each
// received entry: 100,000 and 1,000,000 rows with eight column texts, as roots and under one
// expanded parent. Reports the time per append and the heap bytes per row beside the texts'.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchTreeView.h"

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

// A string object, and the malloc chunk of a text too long to sit inside it.
size_t TextBytes(const std::string& AText) {
  size_t bytes = sizeof(std::string);
  if (AText.capacity() > 15) bytes += std::max<size_t>(32, (AText.capacity() + 1 + 8 + 15) / 16 * 16);
  return bytes;
}

std::vector<std::string> RowTexts(int ARow) {
  const std::string n = std::to_string(ARow);
  return {"12/16/2026 04:20:" + n.substr(0, 2), "4711", "140234", "Memory: " + n,
          "Info", "Name " + n, "Value of entry number " + n, "string"};
}

void AppendRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool underParent = state.range(1) != 0;
  double seconds = 0, bytesPerRow = 0, textBytesPerRow = 0;
  for (auto _ : state) {
    // What the texts alone take: the string objects and their heap chunks.
    textBytesPerRow = 0;
    for (int i = 0; i < rows; i += std::max(rows / 1000, 1))
      for (const std::string& t : RowTexts(i)) textBytesPerRow += double(TextBytes(t));
    textBytesPerRow /= std::min(rows, 1000);

    const size_t before = HeapInUse();
    auto tree = std::make_unique<TBenchTreeView>();
    tree->BeginUpdate(false);
    for (int c = 0; c < 8; ++c) tree->Columns()->Add();
    TQUVFMXTreeViewNode* parent = underParent ? tree->AddNode(nullptr) : nullptr;
    tree->EndUpdate();
    if (parent) parent->SetExpanded(true);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) {
      tree->BeginUpdate(false);
      TQUVFMXTreeViewNode* node = tree->AddNode(parent);
      node->SetTextValues(RowTexts(i));
      tree->EndUpdate();
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytesPerRow = double(HeapInUse() - before) / rows;
    if (tree->VisibleNodeCount() != rows + (parent ? 1 : 0)) state.SkipWithError("rows missing");
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_append"] = seconds * 1e9 / rows;
  state.counters["bytes_per_row"] = bytesPerRow;
  state.counters["text_bytes_per_row"] = textBytesPerRow;
  state.counters["bytes_per_row_beside_texts"] = bytesPerRow - textBytesPerRow;
}

BENCHMARK(AppendRows)
    ->ArgNames({"rows", "under_parent"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
