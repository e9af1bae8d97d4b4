// The magic wand stays linear in pixels: a large region with a noisy edge at 1024² and at
// 4096² (16x the pixels). Each run reports the process's peak resident memory after it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "bench/InterleavedRuns.h"
#include "controls/FMX.QUVBitmap.h"

namespace {

// A disc over most of the picture whose edge jitters by a few pixels, on another colour.
fmx::TBitmap NoisyDisc(int ASize) {
  fmx::TBitmap b(ASize, ASize);
  b.Clear(fmx::TAlphaColors::White);
  const float c = ASize / 2.0f, r = ASize * 0.45f;
  uint32_t seed = 12345;
  for (int y = 0; y < ASize; ++y)
    for (int x = 0; x < ASize; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const float jitter = float(seed >> 29);  // 0..7 pixels
      if (std::hypot(x - c, y - c) < r + jitter) b.SetPixel(x, y, 0xFF3366FF);
    }
  return b;
}

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void MagicWand_NoisyRegion(benchmark::State& AState) {
  const int size = int(AState.range(0));
  const fmx::TBitmap picture = NoisyDisc(size);
  size_t vertices = 0;
  for (auto _ : AState) {
    fmx::TPolygon p = GetMagicWandPolygon(picture, size / 2.0f, size / 2.0f, 0.1f, 5, 10);
    vertices = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  AState.counters["pixels"] = double(size) * size;
  AState.counters["vertices"] = double(vertices);
  AState.counters["peak_MiB"] = PeakMiB();
}

BENCHMARK(MagicWand_NoisyRegion)->Arg(1024)->Arg(4096)->Repetitions(7)->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
