// The magic wand stays linear in pixels: a large region with a noisy edge at 1024² and at
// 4096² (16x the pixels). The edge's noise is as deep as 1/128 of the side, so that both
// pictures hold the same share of noisy pixels and ask the same work of each pixel. The
// pictures are made once, outside the timing, as copies of 64 MiB in all that the runs take in
// turn: like a picture just painted, each is read from memory, not from the processor's cache.
// Each run reports the process's peak resident memory (the pictures' included) and the peak
// of what one call holds on the heap, on a thread of its own where the wand has kept nothing
// from earlier calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <fstream>
#include <map>
#include <vector>
#include <string>
#include <thread>

#include "bench/InterleavedRuns.h"
#include "bench/RatioReporter.h"
#include "controls/FMX.QUVBitmap.h"

// The heap in use and its peak, counted by replacing the global allocation functions; each
// block carries its size in front.
std::atomic<size_t> GHeapBytes{0}, GHeapPeak{0};

void* operator new(size_t ASize) {
  auto* block = static_cast<size_t*>(std::malloc(ASize + 16));
  if (!block) throw std::bad_alloc();
  *block = ASize;
  const size_t now = GHeapBytes += ASize;
  for (size_t peak = GHeapPeak.load(); now > peak && !GHeapPeak.compare_exchange_weak(peak, now);) {
  }
  return reinterpret_cast<char*>(block) + 16;
}
void* operator new[](size_t ASize) { return operator new(ASize); }
void operator delete(void* APointer) noexcept {
  if (!APointer) return;
  auto* block = reinterpret_cast<size_t*>(static_cast<char*>(APointer) - 16);
  GHeapBytes -= *block;
  std::free(block);
}
void operator delete[](void* APointer) noexcept { operator delete(APointer); }
void operator delete(void* APointer, size_t) noexcept { operator delete(APointer); }
void operator delete[](void* APointer, size_t) noexcept { operator delete(APointer); }

namespace {

// A disc over most of the picture whose edge jitters by up to ASize / 128 pixels, on another
// colour.
fmx::TBitmap NoisyDisc(int ASize) {
  fmx::TBitmap b(ASize, ASize);
  b.Clear(fmx::TAlphaColors::White);
  const float c = ASize / 2.0f, r = ASize * 0.45f;
  const uint32_t depth = uint32_t(ASize / 128);
  uint32_t seed = 12345;
  for (int y = 0; y < ASize; ++y)
    for (int x = 0; x < ASize; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const float jitter = float(uint64_t(seed) * depth >> 32);  // 0 .. depth - 1 pixels
      if (std::hypot(x - c, y - c) < r + jitter) b.SetPixel(x, y, 0xFF3366FF);
    }
  return b;
}

const std::vector<fmx::TBitmap>& Pictures(int ASize) {
  static std::map<int, std::vector<fmx::TBitmap>> pictures;
  auto found = pictures.find(ASize);
  if (found == pictures.end()) {
    const size_t copies = std::max<size_t>(1, (size_t(64) << 20) / (size_t(ASize) * ASize * 4));
    found = pictures.emplace(ASize, std::vector<fmx::TBitmap>(copies, NoisyDisc(ASize))).first;
  }
  return found->second;
}

// The process's peak resident memory in MiB; -1 when it cannot be read.
double PeakResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // kB
  return -1;
}

fmx::TPolygon Wand(const fmx::TBitmap& APicture, int ASize) {
  return GetMagicWandPolygon(APicture, ASize / 2.0f, ASize / 2.0f, 0.1f, 5, 10);
}

// The most that one call on a fresh thread holds on the heap at once.
double FreshCallHeapMiB(const fmx::TBitmap& APicture, int ASize) {
  const size_t before = GHeapBytes.load();
  GHeapPeak = before;
  std::thread([&] { benchmark::DoNotOptimize(Wand(APicture, ASize).data()); }).join();
  return double(GHeapPeak.load() - before) / (1024.0 * 1024.0);
}

void MagicWand_NoisyRegion(benchmark::State& AState, int ASize) {
  const std::vector<fmx::TBitmap>& pictures = Pictures(ASize);
  const double callMiB = FreshCallHeapMiB(pictures.front(), ASize);
  size_t next = 0, vertices = 0;
  for (auto _ : AState) {
    fmx::TPolygon p = Wand(pictures[next++ % pictures.size()], ASize);
    vertices = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  AState.counters["pixels"] = double(ASize) * ASize;
  AState.counters["vertices"] = double(vertices);
  AState.counters["peak_MiB"] = PeakResidentMiB();
  AState.counters["call_heap_MiB"] = callMiB;
}

BENCHMARK_CAPTURE(MagicWand_NoisyRegion, 1024, 1024)
    ->Repetitions(9)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(MagicWand_NoisyRegion, 4096, 4096)
    ->Repetitions(9)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!InitializeInterleavedRuns(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // 16x the pixels.
  PrintRatio(reporter, "MagicWand_NoisyRegion/4096", "MagicWand_NoisyRegion/1024", 20);
  return 0;
}
