// The hot path's locks beside their standard counterparts, at 1, 2 and 4 threads that share
// one object: a handler's re-entrant section against std::recursive_mutex, the handler lists'
// read side against std::shared_mutex. Beside each the cost of one entry at as many threads (a
// logger and a handler that builds nothing), and what the primitive saves of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "LoggerBenchSides.h"
#include "RatioReporter.h"
#include "platform/rtl/CriticalSection.h"
#include "platform/rtl/ReadCopyUpdate.h"

namespace {

using namespace quvbench;

// One object per run, made by the first thread before the threads start their loops together.
template <class T>
T& ForTheRun(benchmark::State& AState, std::optional<T>& AObject) {
  if (AState.thread_index() == 0) AObject.emplace();
  return *AObject;
}

// --- An entry -----------------------------------------------------------------------------------

void Entry(benchmark::State& AState) {
  static TRecordTakingHandler handler;
  static std::unique_ptr<TQUVCustomLogger> logger;
  if (AState.thread_index() == 0 && !logger) logger = LoggerWith(handler);
  for (auto _ : AState) LoggerInfoInteger(*logger);
}

// --- A handler's section ------------------------------------------------------------------------

std::optional<rtl::TCriticalSection> gSection;
std::optional<std::recursive_mutex> gRecursiveMutex;

void Section(benchmark::State& AState) {
  rtl::TCriticalSection& section = ForTheRun(AState, gSection);
  for (auto _ : AState) {
    section.Enter();
    section.Leave();
  }
}

void RecursiveMutex(benchmark::State& AState) {
  std::recursive_mutex& mutex = ForTheRun(AState, gRecursiveMutex);
  for (auto _ : AState) {
    mutex.lock();
    mutex.unlock();
  }
}

// --- The handler lists' read side ---------------------------------------------------------------

std::optional<rtl::TReadCopyUpdate> gReadCopyUpdate;
std::optional<std::shared_mutex> gSharedMutex;

void ListsRead(benchmark::State& AState) {
  const rtl::TReadCopyUpdate& update = ForTheRun(AState, gReadCopyUpdate);
  for (auto _ : AState) {
    const rtl::TReadCopyUpdate::TRead read(update);
    benchmark::ClobberMemory();
  }
}

void SharedMutex(benchmark::State& AState) {
  std::shared_mutex& mutex = ForTheRun(AState, gSharedMutex);
  for (auto _ : AState) {
    mutex.lock_shared();
    mutex.unlock_shared();
  }
}

#define QUV_LOCK_BENCHMARK(F) BENCHMARK(F)->MinTime(0.05)->UseRealTime()->Threads(1)->Threads(2)->Threads(4)
QUV_LOCK_BENCHMARK(Entry);
QUV_LOCK_BENCHMARK(Section);
QUV_LOCK_BENCHMARK(RecursiveMutex);
QUV_LOCK_BENCHMARK(ListsRead);
QUV_LOCK_BENCHMARK(SharedMutex);

// What AOurs saves against APeer per use, beside the cost of an entry at as many threads.
void PrintSaving(const TRatioReporter& AReporter, const char* AWhat, const std::string& AOurs,
                 const std::string& APeer, const std::string& AThreads) {
  const auto ours = AReporter.TimePerEntry.find(AOurs + "/threads:" + AThreads);
  const auto peer = AReporter.TimePerEntry.find(APeer + "/threads:" + AThreads);
  const auto entry = AReporter.TimePerEntry.find("Entry/threads:" + AThreads);
  if (ours == AReporter.TimePerEntry.end() || peer == AReporter.TimePerEntry.end() ||
      entry == AReporter.TimePerEntry.end() || entry->second <= 0)
    return;
  const double saved = peer->second - ours->second;
  std::printf("%-16s %s threads: %7.1f ns against %-16s %7.1f ns: saves %6.1f ns of an entry's %7.1f ns (%5.1f%%)\n",
              AWhat, AThreads.c_str(), ours->second, APeer.c_str(), peer->second, saved, entry->second,
              100 * saved / entry->second);
}

}  // namespace

int main(int argc, char** argv) {
  TRatioReporter reporter;
  if (!RunPairedRounds(argc, argv, reporter)) return 1;
  std::printf("\nWhat each use saves, with the medians of the rounds (an entry uses each once per handler):\n");
  for (const char* threads : {"1", "2", "4"}) {
    PrintSaving(reporter, "section", "Section", "RecursiveMutex", threads);
    PrintSaving(reporter, "lists' read", "ListsRead", "SharedMutex", threads);
  }
  return 0;
}
