/*
 * Tests TCriticalSection. The holding thread may enter again, while other threads cannot enter
 * meanwhile. Several threads counting under the guard lose no increment, including a thread that
 * held the section first and a newcomer. Waiting threads are put to sleep until the holder leaves,
 * as SleepsSoon reports from their kernel thread ids.
 */
#include "platform/rtl/CriticalSection.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/platform/rtl/ThreadStates.h"

using namespace rtl;

TEST(CriticalSection, IsReentrantAndExclusive) {
  TCriticalSection cs;
  {
    TCriticalSectionGuard outer(cs);
    TCriticalSectionGuard inner(cs);  // the same thread enters again
    bool otherGotIt = true;
    // The section is held twice by this thread, so TryEnter from another thread must fail.
    std::thread([&] { otherGotIt = cs.TryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
  }
  bool otherGotIt = false;
  // Both guards are gone, so the section is free again; a successful TryEnter is balanced with
  // Leave.
  std::thread([&] {
    otherGotIt = cs.TryEnter();
    if (otherGotIt) cs.Leave();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

TEST(CriticalSection, ThreadsTakeTurns) {
  TCriticalSection cs;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        TCriticalSectionGuard outer(cs);
        TCriticalSectionGuard inner(cs);
        ++counter;
      }
    });
  for (std::thread& thread : threads) thread.join();
  // 4 threads × 20000 increments = 80000; any increment lost to overlapping turns would leave the
  // count lower.
  EXPECT_EQ(counter, 80000);
}

// A thread that has had the section to itself and another that comes later take turns, every
// turn whole.
TEST(CriticalSection, TheFirstThreadAndAnotherTakeTurns) {
  TCriticalSection cs;
  int counter = 0;
  auto count = [&] {
    for (int i = 0; i < 50000; ++i) {
      TCriticalSectionGuard guard(cs);
      ++counter;
    }
  };
  {
    TCriticalSectionGuard first(cs);
  }
  std::thread other(count);
  count();
  other.join();
  // 2 × 50000 = 100000 only if the earlier single holder does not let either thread skip the
  // section.
  EXPECT_EQ(counter, 100000);
}

// Other threads sleep while the section is held, and all go in after.
TEST(CriticalSection, OtherThreadsWaitForTheHolder) {
  constexpr int kOthers = 3;
  TCriticalSection cs;
  cs.Enter();
  std::atomic<pid_t> tids[kOthers] = {};
  std::atomic<int> entered{0};
  std::vector<std::thread> others;
  for (int i = 0; i < kOthers; ++i)
    others.emplace_back([&, i] {
      // The kernel thread id is stored before the thread tries to enter, so the main thread can
      // check it while it waits. Zero means not stored yet.
      tids[i] = pid_t(::syscall(SYS_gettid));
      TCriticalSectionGuard guard(cs);
      ++entered;
    });
  for (std::atomic<pid_t>& tid : tids) {
    while (tid.load() == 0) std::this_thread::yield();
    EXPECT_TRUE(SleepsSoon(tid.load()));
  }
  // No thread got in while the main thread held the section.
  EXPECT_EQ(entered.load(), 0);
  cs.Leave();
  for (std::thread& other : others) other.join();
  EXPECT_EQ(entered.load(), kOthers);
}
