/*
 * Tests how closures reach the main thread. TThread::Queue and Synchronize run at once on the main
 * thread; from workers they wait until CheckSynchronize is called there, which reports whether
 * anything ran. SetWakeMainThread installs a callback that fires once when work starts waiting and
 * not again until CheckSynchronize answers it. PumpUntil stands in for an event loop, calling
 * CheckSynchronize until a condition holds or the shared bound passes.
 */
#include "platform/rtl/MainThreadQueue.h"
#include "tests/WaitBound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace rtl;

namespace {

// Runs queued work on this (the main) thread until ADone holds, within the bound.
template <class F>
bool PumpUntil(F ADone) {
  // The deadline keeps a hung worker from hanging the test; the caller gets false instead.
  const auto deadline = std::chrono::steady_clock::now() + quv::test::Bound;
  while (!ADone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CheckSynchronize(50);
  }
  return true;
}

}  // namespace

TEST(MainThreadQueue, OnTheMainThreadEverythingRunsAtOnce) {
  ASSERT_TRUE(IsMainThread());
  int calls = 0;
  // On the main thread Queue does not defer, so the count rises before the next line.
  TThread::Queue([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  TThread::Synchronize([&] { ++calls; });
  EXPECT_EQ(calls, 2);
  // Nothing was left waiting, so this reports false.
  EXPECT_FALSE(CheckSynchronize());
}

TEST(MainThreadQueue, WakeSetLateStillHearsOfWaitingWork) {
  bool ran = false;
  // The worker ends before any wake callback exists, so its closure waits unannounced.
  std::thread([&] { TThread::Queue([&] { ran = true; }); }).join();
  int wakes = 0;
  // Installing the callback fires it at once for the work already waiting.
  SetWakeMainThread([&] { ++wakes; });
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_TRUE(ran);
  SetWakeMainThread(nullptr);
}

TEST(MainThreadQueue, WorkersQueueInOrderAndWakeTheLoop) {
  std::atomic<int> wakes{0};
  SetWakeMainThread([&] { ++wakes; });
  std::vector<int> seen;  // main thread only
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      EXPECT_FALSE(IsMainThread());
      EXPECT_FALSE(CheckSynchronize());  // not the main thread: nothing runs
      for (int i = 0; i < kEach; ++i) TThread::Queue([&seen, t, i] { seen.push_back(t * 1000 + i); });
    });
  for (auto& w : workers) w.join();
  // Two hundred closures from four threads cause one wake, since no CheckSynchronize has answered
  // the first.
  EXPECT_EQ(wakes.load(), 1) << "one wake until the loop answers it";
  EXPECT_TRUE(seen.empty());  // nothing ran before the main thread asked
  EXPECT_TRUE(CheckSynchronize());
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
  int later = 0;
  std::thread([&] { TThread::Queue([&later] { ++later; }); }).join();
  EXPECT_EQ(wakes.load(), 2) << "answered, the next hand-over wakes again";
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(later, 1);
  // Each worker's closures ran in the order it queued them.
  for (int t = 0; t < kThreads; ++t) {
    // Values are t * 1000 + i, so v / 1000 gives the worker and v % 1000 its order; for example
    // 2007 is worker 2's eighth closure and must follow 2006.
    int last = -1;
    for (int v : seen)
      if (v / 1000 == t) {
        EXPECT_EQ(v % 1000, last + 1);
        last = v % 1000;
      }
  }
  SetWakeMainThread(nullptr);
}

// What a closure queues waits for the next wake, so the event loop turns in between, also when
// an earlier wake is still waiting in the loop.
TEST(MainThreadQueue, AClosureForceQueuedWhileClosuresRunWaitsForTheNextWake) {
  int wakes = 0;
  SetWakeMainThread([&] { ++wakes; });
  std::vector<char> ran;
  // ForceQueue defers even on the main thread; the closure 'a' queues while running lands after
  // 'c' and needs a second CheckSynchronize.
  TThread::ForceQueue([&] {
    ran.push_back('a');
    TThread::ForceQueue([&] { ran.push_back('b'); });
  });
  TThread::ForceQueue([&] { ran.push_back('c'); });
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(ran, (std::vector<char>{'a', 'c'}));
  // Queuing 'b' during the run asked for a fresh wake.
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(ran, (std::vector<char>{'a', 'c', 'b'}));
  SetWakeMainThread(nullptr);
}

TEST(MainThreadQueue, SynchronizeWaitsAndPassesExceptionsBack) {
  std::atomic<bool> finished{false};
  int value = 0;
  std::string error;
  std::thread worker([&] {
    // The worker blocks here until the main thread's PumpUntil runs the closure.
    TThread::Synchronize([&] { value = 42; });
    try {
      // The exception thrown on the main thread is rethrown in the waiting worker.
      TThread::Synchronize([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    finished = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(error, "boom");
}

TEST(MainThreadQueue, FailingClosureLeavesTheRestQueuedAndTagsDrop) {
  int ran = 0;
  int owner = 0;
  int wakes = 0;
  SetWakeMainThread([&] { ++wakes; });
  std::thread([&] {
    TThread::Queue([] { throw std::runtime_error("bad picture"); });
    TThread::Queue([&] { ++ran; });
    TThread::Queue([&] { ran += 100; }, &owner);
  }).join();
  // The first closure's exception leaves CheckSynchronize before the other two run, so they stay
  // queued.
  EXPECT_THROW(CheckSynchronize(), std::runtime_error);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(wakes, 2) << "the rest asked for a wake of their own";
  SetWakeMainThread(nullptr);
  // Drops only the closure tagged with &owner, so the next run adds 1, not 101.
  TThread::RemoveQueuedEvents(&owner);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(ran, 1);
  // The queue is now empty.
  EXPECT_FALSE(CheckSynchronize());
}
