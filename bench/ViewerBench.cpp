// The log viewer's window fed by a TCP server handler: a logger on a thread of its own logs
// 1,000,000 entries of about 30 characters, which reach the shown TForm112 (offscreen
// platform, as in the other benchmarks) through its client task, its bounded record list and
// its batches on the main thread, all as top-level rows. The main thread turns the event loop
// as the program does.
//
// Counters: rows_per_s overall; last_vs_first_100k, the rate of the last 100k rows over the
// first 100k's; max_turn_ms, the longest turn of the event loop (how long input could wait);
// bytes_per_row, resident memory added per row; frame ratios, the window painted at 1M rows
// over the window painted at 1k rows, scrolled to the top and to the end (median of 21
// frames each). Beside it the same feed read by a TCP client alone: what the wire delivers.
//
// The logger keeps at most 20,000 entries ahead of the rows shown: a TCP server handler closes
// a peer that falls too far behind, and the viewer is such a peer while it paints.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench/InterleavedRuns.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Bitmap.h"
#include "platform/net/Socket.h"
#include "platform/os/MemoryUsage.h"
#include "viewer/ULogViewer.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int64_t kRecords = 1000000;
constexpr int64_t kSmallFrameRows = 1000;
constexpr int64_t kRateWindow = 100000;
constexpr int64_t kAhead = 20000;
constexpr int kFrames = 21;

double Seconds(TClock::duration ADuration) { return std::chrono::duration<double>(ADuration).count(); }

// A logger on a thread of its own whose only handler is a TCP server handler on a port of the
// system's choice. It logs kRecords entries, keeping at most kAhead of them ahead of what
// AShown reports, and holds at kSmallFrameRows entries until Resume.
class TFeed {
 public:
  explicit TFeed(std::function<int64_t()> AShown) : FShown(std::move(AShown)) {
    FLogger.UnregisterAllOutputHandlers();
    FLogger.SetOutputs({loTimeStamp, loProcessID, loThreadID, loLogLevel, loName, loValue, loType});
    FLogger.RegisterOutputHandler(&FHandler);
  }
  ~TFeed() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    FLogger.UnregisterOutputHandler(&FHandler);
  }
  uint16_t Port() { return FHandler.Server()->BoundPort(); }
  int Peers() { return FHandler.Server()->ConnectionCount(); }
  void Start() {
    FThread = std::thread([this] {
      for (int64_t i = 0; i < kRecords && !FStop; ++i) {
        if (i == kSmallFrameRows)
          while (!FResumed && !FStop) std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (i - FShown() > kAhead && !FStop) std::this_thread::sleep_for(std::chrono::microseconds(200));
        FLogger.Info("Entry " + std::to_string(1000000 + i) + " of the feed: all good");
      }
    });
  }
  void Resume() { FResumed = true; }

 private:
  std::function<int64_t()> FShown;
  TQUVCustomLogger FLogger;
  TQUVLoggerTCPOutputHandler FHandler{nullptr, 0};
  std::thread FThread;
  std::atomic<bool> FStop{false}, FResumed{false};
};

// The viewer's settings in a folder of its own: it connects to APort at start.
class TViewerSettings {
 public:
  explicit TViewerSettings(uint16_t APort)
      : FFolder(std::filesystem::temp_directory_path() / ("quv_bench_viewer_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FFolder);
    setenv("XDG_DOCUMENTS_DIR", FFolder.c_str(), 1);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    std::ofstream(FFolder / (program + ".config"))
        << "[Configuration]\nHost=127.0.0.1\nPort=" << APort << "\nAutoConnect=1\n";
  }
  ~TViewerSettings() { std::filesystem::remove_all(FFolder); }

 private:
  std::filesystem::path FFolder;
};

// Frames of the whole window at one scroll position; the median.
double MedianFrameSeconds(TForm112& AForm, fmx::TBitmap& ATarget) {
  std::vector<double> times;
  for (int i = 0; i < kFrames; ++i) {
    fmx::TCanvas& canvas = ATarget.Canvas();
    const auto start = TClock::now();
    if (!canvas.BeginScene()) throw std::runtime_error("no canvas");
    AForm.PaintTo(canvas);
    canvas.EndScene();
    times.push_back(Seconds(TClock::now() - start));
  }
  std::nth_element(times.begin(), times.begin() + kFrames / 2, times.end());
  return times[kFrames / 2];
}

struct TFrames {
  double Top = 0, End = 0;
};

TFrames MeasureFrames(TForm112& AForm) {
  TQUVFMXTreeView& tree = *AForm.QUVFMXTreeView1;
  fmx::TBitmap target(int(AForm.ClientWidth()), int(AForm.ClientHeight()));
  TFrames frames;
  tree.SetVScrollValue(0);
  frames.Top = MedianFrameSeconds(AForm, target);
  tree.SetVScrollValue(float(tree.GetTotalRowHeight()));
  frames.End = MedianFrameSeconds(AForm, target);
  tree.SetVScrollValue(0);
  return frames;
}

void FeedViewerWindow(benchmark::State& AState) {
  for (auto _ : AState) {
    std::atomic<int64_t> shown{0};
    TFeed feed([&] { return shown.load(); });
    TViewerSettings settings(feed.Port());
    auto form = std::make_unique<TForm112>(nullptr);
    TQUVFMXTreeView& tree = *form->QUVFMXTreeView1;
    form->Show();
    const auto deadline = TClock::now() + std::chrono::seconds(30);
    while (feed.Peers() == 0 && TClock::now() < deadline) fmx::Application().ProcessMessages();
    if (feed.Peers() == 0) {
      AState.SkipWithError("the viewer did not connect");
      return;
    }
    // Memory an earlier run freed goes back to the system first, so that the rows' memory is
    // what the heap grows by.
    malloc_trim(0);
    const uint64_t memoryBefore = os::GetMemoryUsage();
    TFrames small, large;
    double longestTurn = 0, paused = 0, firstWindow = 0, lastWindowStart = 0;
    const auto start = TClock::now();
    feed.Start();
    auto lastProgress = start;
    while (shown.load() < kRecords) {
      const auto turn = TClock::now();
      fmx::Application().ProcessMessages();
      const auto after = TClock::now();
      longestTurn = std::max(longestTurn, Seconds(after - turn));
      const int64_t before = shown.load();
      shown.store(tree.NodeStructureCount());
      const double elapsed = Seconds(after - start) - paused;
      if (shown.load() > before) lastProgress = after;
      if (before < kRateWindow && shown.load() >= kRateWindow) firstWindow = elapsed;
      if (before < kRecords - kRateWindow && shown.load() >= kRecords - kRateWindow) lastWindowStart = elapsed;
      if (before < kSmallFrameRows && shown.load() >= kSmallFrameRows) {
        const auto pause = TClock::now();
        small = MeasureFrames(*form);
        paused += Seconds(TClock::now() - pause);
        feed.Resume();
      }
      if (after - lastProgress > std::chrono::seconds(30)) {
        AState.SkipWithError("the rows stopped coming");
        return;
      }
    }
    const double total = Seconds(TClock::now() - start) - paused;
    const uint64_t memoryAfter = os::GetMemoryUsage();
    large = MeasureFrames(*form);
    AState.SetIterationTime(total);
    AState.counters["rows_per_s"] = double(kRecords) / total;
    AState.counters["last_vs_first_100k"] = (kRateWindow / (total - lastWindowStart)) / (kRateWindow / firstWindow);
    AState.counters["max_turn_ms"] = longestTurn * 1e3;
    AState.counters["bytes_per_row"] = double(memoryAfter - memoryBefore) / double(kRecords);
    AState.counters["frame_1k_top_ms"] = small.Top * 1e3;
    AState.counters["frame_1k_end_ms"] = small.End * 1e3;
    AState.counters["frame_1M_top_ms"] = large.Top * 1e3;
    AState.counters["frame_1M_end_ms"] = large.End * 1e3;
    AState.counters["frame_top_1M_vs_1k"] = large.Top / small.Top;
    AState.counters["frame_end_1M_vs_1k"] = large.End / small.End;
    form.reset();
  }
}

// The same feed read by a TCP client that only counts: the rate the wire and the logger give.
void FeedClientAlone(benchmark::State& AState) {
  for (auto _ : AState) {
    std::atomic<int64_t> received{0};
    TFeed feed([&] { return received.load(); });
    feed.Resume();
    TQUVLoggerTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(feed.Port());
    client.OnReceivedOutputInformation = [&](rtl::TObject*, const TQUVLoggerOutputInformation&) { ++received; };
    std::thread reading([&] {
      try {
        client.Connect();
      } catch (const net::ESocketError&) {
      }
    });
    const auto deadline = TClock::now() + std::chrono::seconds(30);
    while (feed.Peers() == 0 && TClock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = TClock::now();
    feed.Start();
    while (received.load() < kRecords && TClock::now() - start < std::chrono::seconds(120))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double total = Seconds(TClock::now() - start);
    client.Disconnect();
    reading.join();
    if (received.load() < kRecords) {
      AState.SkipWithError("the client stopped receiving");
      return;
    }
    AState.SetIterationTime(total);
    AState.counters["rows_per_s"] = double(kRecords) / total;
  }
}

BENCHMARK(FeedViewerWindow)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(FeedClientAlone)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
