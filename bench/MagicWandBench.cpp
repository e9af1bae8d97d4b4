// The magic wand stays linear in pixels: a large region with a noisy edge at 1024² and at
// 4096² (16x the pixels). The edge's noise is as deep as 1/128 of the side, so that both
// pictures hold the same share of noisy pixels and ask the same work of each pixel. The
// pictures are made once, outside the timing. Each run reports the process's peak resident
// memory while it ran and how far the wand raised it above the memory before.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "bench/InterleavedRuns.h"
#include "bench/RatioReporter.h"
#include "controls/FMX.QUVBitmap.h"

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

const fmx::TBitmap& Picture(int ASize) {
  static std::map<int, fmx::TBitmap> pictures;
  auto found = pictures.find(ASize);
  if (found == pictures.end()) found = pictures.emplace(ASize, NoisyDisc(ASize)).first;
  return found->second;
}

// A field of /proc/self/status in MiB; -1 when it cannot be read.
double StatusMiB(const std::string& AField) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(AField + ":", 0) == 0)
      return std::strtod(line.c_str() + AField.size() + 1, nullptr) / 1024.0;  // kB
  return -1;
}

// Gives free heap memory back and lets the peak resident memory start again from what is left,
// so that what a run allocates shows; false where Linux refuses.
bool ResetPeakMemory() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

void MagicWand_NoisyRegion(benchmark::State& AState, int ASize) {
  const fmx::TBitmap& picture = Picture(ASize);
  const bool peakReset = ResetPeakMemory();
  const double before = StatusMiB("VmRSS");
  size_t vertices = 0;
  for (auto _ : AState) {
    fmx::TPolygon p = GetMagicWandPolygon(picture, ASize / 2.0f, ASize / 2.0f, 0.1f, 5, 10);
    vertices = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  const double peak = StatusMiB("VmHWM");
  AState.counters["pixels"] = double(ASize) * ASize;
  AState.counters["vertices"] = double(vertices);
  AState.counters["peak_MiB"] = peak;
  if (peakReset) AState.counters["wand_MiB"] = peak - before;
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
