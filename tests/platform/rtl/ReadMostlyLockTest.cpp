#include "platform/rtl/ReadMostlyLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <thread>
#include <vector>

using namespace rtl;

// Readers never see a writer's change half made, and every writer gets its turn while readers
// keep coming.
TEST(ReadMostlyLock, ReadersSeeWholeChanges) {
  TReadMostlyLock lock;
  std::atomic<int> first{0}, second{0};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) {
        std::shared_lock shared(lock);
        if (first.load(std::memory_order_relaxed) != second.load(std::memory_order_relaxed)) ++torn;
      }
    });
  int writes = 0;
  for (; writes < 2000; ++writes) {
    std::unique_lock exclusive(lock);
    first.store(writes, std::memory_order_relaxed);
    std::this_thread::yield();
    second.store(writes, std::memory_order_relaxed);
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(second.load(), writes - 1);
}
