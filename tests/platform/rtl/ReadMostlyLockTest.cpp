#include "platform/rtl/ReadMostlyLock.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "tests/platform/rtl/ThreadStates.h"

using namespace rtl;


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

// A thread that reads more locks at once than its slot holds has the innermost counted in
// their lock; each writer waits for its own lock's reader, whichever way it was taken.
TEST(ReadMostlyLock, AWriterWaitsForItsReaderHoweverTaken) {
  constexpr int kLocks = 6;
  TReadMostlyLock locks[kLocks];
  std::atomic<bool> reading{false}, release{false};
  std::thread reader([&] {
    for (TReadMostlyLock& lock : locks) lock.lock_shared();
    reading = true;
    while (!release.load()) std::this_thread::yield();
    for (int i = kLocks; i-- > 0;) locks[i].unlock_shared();
  });
  ASSERT_TRUE(SetSoon(reading));
  std::atomic<pid_t> tids[kLocks] = {};
  std::atomic<bool> written[kLocks] = {};
  std::vector<std::thread> writers;
  for (int i = 0; i < kLocks; ++i)
    writers.emplace_back([&, i] {
      tids[i] = pid_t(::syscall(SYS_gettid));
      std::unique_lock exclusive(locks[i]);
      written[i] = true;
    });
  for (int i = 0; i < kLocks; ++i) {
    while (tids[i].load() == 0) std::this_thread::yield();
    EXPECT_TRUE(SleepsSoon(tids[i].load())) << i;
    EXPECT_FALSE(written[i].load()) << i;
  }
  release = true;
  reader.join();
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < kLocks; ++i) EXPECT_TRUE(written[i].load()) << i;
}

// A read left before the read taken inside it frees its lock for a writer at once.
TEST(ReadMostlyLock, AReadLeftOutOfOrder) {
  TReadMostlyLock outer, inner;
  outer.lock_shared();
  inner.lock_shared();
  outer.unlock_shared();
  std::atomic<bool> written{false};
  std::thread writer([&] {
    std::unique_lock exclusive(outer);
    written = true;
  });
  EXPECT_TRUE(SetSoon(written));
  writer.join();
  inner.unlock_shared();
  std::unique_lock exclusive(inner);
}

// Threads that end, one after another, reading the lock once more while their thread-local
// objects go (as a logger's host may log from a destructor at thread exit), leave it free.
TEST(ReadMostlyLock, ThreadsReadWhileTheyEnd) {
  static TReadMostlyLock lock;
  struct TReadAtEnd {
    ~TReadAtEnd() { std::shared_lock shared(lock); }
  };
  for (int round = 0; round < 3; ++round) {
    std::thread ending([] {
      thread_local TReadAtEnd atEnd;
      (void)&atEnd;
      std::shared_lock shared(lock);
    });
    ending.join();
  }
  std::atomic<bool> written{false};
  std::thread writer([&] {
    std::unique_lock exclusive(lock);
    written = true;
  });
  EXPECT_TRUE(SetSoon(written));
  writer.join();
}

// A child forked while another thread reads the lock can write it: that thread is not there.
TEST(ReadMostlyLock, AChildOfForkWritesALockAnotherThreadWasReading) {
  TReadMostlyLock lock;
  std::atomic<bool> reading{false}, release{false};
  std::thread reader([&] {
    const std::shared_lock read(lock);
    reading = true;
    while (!release.load()) std::this_thread::yield();
  });
  ASSERT_TRUE(SetSoon(reading));
  const pid_t child = ::fork();
  if (child == 0) {
    lock.lock();
    lock.unlock();
    ::_exit(0);
  }
  release = true;
  reader.join();
  EXPECT_EQ(ExitStatusSoon(child), 0);
}
