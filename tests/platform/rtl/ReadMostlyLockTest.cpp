#include "platform/rtl/ReadMostlyLock.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

using namespace rtl;

namespace {

// Whether the thread ATid sleeps (state "S" in /proc), within 5 s.
bool SleepsSoon(pid_t ATid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const std::string path = "/proc/self/task/" + std::to_string(ATid) + "/stat";
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the name, which is in parentheses.
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') return true;
    std::this_thread::yield();
  }
  return false;
}

// Whether AFlag is set within 5 s.
bool SetSoon(const std::atomic<bool>& AFlag) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!AFlag.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  return AFlag.load();
}

}  // namespace

// Readers never see a writer's change half made.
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

// A reader that waits for another thread's reader, as a handler that waits for an entry
// logged on another thread does, is not held up by a writer waiting for the first reader.
TEST(ReadMostlyLock, AReaderGoesInWhileAWriterWaits) {
  TReadMostlyLock lock;
  lock.lock_shared();
  std::atomic<pid_t> writerTid{0};
  std::atomic<bool> written{false}, otherRead{false};
  std::thread writer([&] {
    writerTid = pid_t(::syscall(SYS_gettid));
    std::unique_lock exclusive(lock);
    written = true;
  });
  while (writerTid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(SleepsSoon(writerTid.load()));
  EXPECT_FALSE(written.load());
  std::thread other([&] {
    std::shared_lock shared(lock);
    otherRead = true;
  });
  EXPECT_TRUE(SetSoon(otherRead));
  lock.unlock_shared();
  other.join();
  writer.join();
  EXPECT_TRUE(written.load());
}
