#include "platform/rtl/ReadCopyUpdate.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/platform/rtl/ThreadStates.h"

using namespace rtl;

namespace {

pid_t CurrentTid() { return pid_t(::syscall(SYS_gettid)); }

// Synchronize on a thread of its own; Done once it has returned.
class TSynchronizing {
 public:
  explicit TSynchronizing(const TReadCopyUpdate& AUpdate)
      : FThread([this, &AUpdate] {
          Tid = CurrentTid();
          AUpdate.Synchronize();
          Done = true;
        }) {}
  ~TSynchronizing() { FThread.join(); }
  // Whether it waits, asleep, and has not returned.
  bool Waits() {
    while (Tid.load() == 0) std::this_thread::yield();
    return SleepsSoon(Tid.load()) && !Done.load();
  }
  std::atomic<pid_t> Tid{0};
  std::atomic<bool> Done{false};

 private:
  std::thread FThread;
};

// A read on a thread of its own, open until Release.
class THeldRead {
 public:
  explicit THeldRead(const TReadCopyUpdate& AUpdate)
      : FThread([this, &AUpdate] {
          const TReadCopyUpdate::TRead read(AUpdate);
          Open = true;
          while (!FRelease.load()) std::this_thread::yield();
        }) {
    SetSoon(Open);
  }
  ~THeldRead() {
    Release();
    FThread.join();
  }
  void Release() { FRelease = true; }
  std::atomic<bool> Open{false};

 private:
  std::atomic<bool> FRelease{false};
  std::thread FThread;
};

}  // namespace

// Readers load each version whole while writers replace it, and a version freed after
// Synchronize is read by none (the sanitizers see a read of a freed one).
TEST(ReadCopyUpdate, ReadersSeeWholeVersionsThatStayUntilTheyEnd) {
  struct TVersion {
    int First, Second;
  };
  TReadCopyUpdate update;
  std::atomic<TVersion*> published{new TVersion{0, 0}};
  std::atomic<int> torn{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      while (!stop.load()) {
        const TReadCopyUpdate::TRead read(update);
        const TVersion* version = published.load(std::memory_order_acquire);
        if (version->First != version->Second) ++torn;
      }
    });
  for (int writes = 1; writes <= 2000; ++writes) {
    TVersion* old = published.exchange(new TVersion{writes, writes}, std::memory_order_acq_rel);
    update.Synchronize();
    delete old;
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(published.load()->Second, 2000);
  delete published.load();
}

// Synchronize waits for a read open when it began, and not for one that began after: reads
// that overlap one another without end keep no writer waiting, as a reader queued on a slow
// handler's lock does not. The later read begins while the writer waits.
TEST(ReadCopyUpdate, SynchronizeWaitsForTheReadsOpenWhenItBeganOnly) {
  TReadCopyUpdate update;
  auto first = std::make_unique<THeldRead>(update);
  ASSERT_TRUE(first->Open.load());
  TSynchronizing writer(update);
  ASSERT_TRUE(writer.Waits());
  THeldRead second(update);
  ASSERT_TRUE(second.Open.load());
  EXPECT_FALSE(writer.Done.load());
  first.reset();
  EXPECT_TRUE(SetSoon(writer.Done));
}

// Reads nested deeper than a thread's slot holds are counted in their domain; each writer waits
// for its own domain's read, whichever way it was taken, and the domain's other reads go on.
TEST(ReadCopyUpdate, SynchronizeWaitsForItsReadHoweverTaken) {
  constexpr int kDomains = 6;
  TReadCopyUpdate updates[kDomains];
  std::atomic<bool> reading{false}, release{false};
  std::thread reader([&] {
    std::vector<std::unique_ptr<TReadCopyUpdate::TRead>> reads;
    for (TReadCopyUpdate& update : updates) reads.push_back(std::make_unique<TReadCopyUpdate::TRead>(update));
    reading = true;
    while (!release.load()) std::this_thread::yield();
    while (!reads.empty()) reads.pop_back();
  });
  ASSERT_TRUE(SetSoon(reading));
  std::vector<std::unique_ptr<TSynchronizing>> writers;
  for (TReadCopyUpdate& update : updates) writers.push_back(std::make_unique<TSynchronizing>(update));
  for (int i = 0; i < kDomains; ++i) EXPECT_TRUE(writers[i]->Waits()) << i;
  for (TReadCopyUpdate& update : updates) {
    const TReadCopyUpdate::TRead read(update);
  }
  release = true;
  reader.join();
  for (int i = 0; i < kDomains; ++i) EXPECT_TRUE(SetSoon(writers[i]->Done)) << i;
}

// A read ended before the read taken inside it keeps no writer of its domain waiting, and the
// inner one still holds its own domain's writer.
TEST(ReadCopyUpdate, AReadEndedOutOfOrder) {
  TReadCopyUpdate outer, inner;
  auto outerRead = std::make_unique<TReadCopyUpdate::TRead>(outer);
  auto innerRead = std::make_unique<TReadCopyUpdate::TRead>(inner);
  outerRead.reset();
  {
    TSynchronizing writer(outer);
    EXPECT_TRUE(SetSoon(writer.Done));
  }
  TSynchronizing writer(inner);
  EXPECT_TRUE(writer.Waits());
  innerRead.reset();
  EXPECT_TRUE(SetSoon(writer.Done));
}

// Threads that end, one after another, reading once more while their thread-local objects go
// (as a logger's host may log from a destructor at thread exit), keep no writer waiting.
TEST(ReadCopyUpdate, ThreadsReadWhileTheyEnd) {
  static TReadCopyUpdate update;
  struct TReadAtEnd {
    ~TReadAtEnd() { const TReadCopyUpdate::TRead read(update); }
  };
  for (int round = 0; round < 3; ++round)
    std::thread([] {
      thread_local TReadAtEnd atEnd;
      (void)&atEnd;
      const TReadCopyUpdate::TRead read(update);
    }).join();
  TSynchronizing writer(update);
  EXPECT_TRUE(SetSoon(writer.Done));
}

// A child forked while another thread reads synchronizes at once: that thread is not there.
// The child allocates nothing.
TEST(ReadCopyUpdate, AChildOfForkSynchronizesWhileAnotherThreadWasReading) {
  TReadCopyUpdate update;
  THeldRead read(update);
  ASSERT_TRUE(read.Open.load());
  const pid_t child = ::fork();
  if (child == 0) {
    update.Synchronize();
    ::_exit(0);
  }
  read.Release();
  EXPECT_EQ(ExitStatusSoon(child), 0);
}
