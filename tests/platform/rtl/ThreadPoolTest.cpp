/*
 * Tests the task pool: tasks started with TTask::Run run on workers rather than the main thread,
 * Wait can time out or rethrow a task's exception, and Cancel lets a running task finish but keeps
 * a queued one from starting. TGate holds tasks until the test opens it.
 */
#include "platform/rtl/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/rtl/MainThreadQueue.h"
#include "tests/WaitBound.h"

using namespace rtl;

namespace {
// A one-shot gate the test opens to let blocked tasks go on.
class TGate {
 public:
  void Open() {
    std::lock_guard lock(FLock);
    // The flag is set under the lock, so a Pass between its check and its wait cannot miss the
    // notification.
    FOpen = true;
    FChanged.notify_all();
  }
  void Pass() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return FOpen; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FOpen = false;
};
}  // namespace

TEST(ThreadPool, RunsOnWorkersAndWaits) {
  std::atomic<int> sum{0};
  std::atomic<bool> onMain{false};
  std::vector<std::shared_ptr<ITask>> tasks;
  for (int i = 1; i <= 20; ++i)
    tasks.push_back(TTask::Run([&, i] {
      if (IsMainThread()) onMain = true;
      sum += i;
    }));
  for (auto& t : tasks) {
    EXPECT_TRUE(t->Wait(quv::test::BoundMs));
    EXPECT_EQ(t->Status(), TTaskStatus::Completed);
  }
  // 1 + 2 + ... + 20 = 210.
  EXPECT_EQ(sum.load(), 210);
  EXPECT_FALSE(onMain.load());
  EXPECT_GE(TTask::MaxWorkers(), 2);
}

TEST(ThreadPool, TimeoutCancelAndException) {
  TGate gate;
  auto blocked = TTask::Run([&] { gate.Pass(); });
  EXPECT_FALSE(blocked->Wait(20));  // still running: the wait times out
  // Cancel does not stop a running task; it finishes, and its status becomes Canceled.
  blocked->Cancel();                 // running: it goes on to its end

  auto failing = TTask::Run([] { throw std::runtime_error("no server"); });
  // Wait rethrows the exception the task threw.
  EXPECT_THROW(failing->Wait(quv::test::BoundMs), std::runtime_error);
  EXPECT_EQ(failing->Status(), TTaskStatus::Exception);

  gate.Open();
  EXPECT_TRUE(blocked->Wait(quv::test::BoundMs));
  EXPECT_EQ(blocked->Status(), TTaskStatus::Canceled);
}

TEST(ThreadPool, CanceledBeforeStartNeverRuns) {
  // Occupy every worker so that the next task has to wait for one.
  TGate gate;
  std::vector<std::shared_ptr<ITask>> busy;
  std::atomic<int> started{0};
  // MaxWorkers tasks block at the gate, so the next task stays queued.
  for (int i = 0; i < TTask::MaxWorkers(); ++i)
    busy.push_back(TTask::Run([&] {
      ++started;
      gate.Pass();
    }));
  std::atomic<bool> ran{false};
  auto queued = TTask::Run([&] { ran = true; });
  queued->Cancel();
  EXPECT_EQ(queued->Status(), TTaskStatus::Canceled);
  // A task canceled before it starts is finished at once, so even a zero wait succeeds.
  EXPECT_TRUE(queued->Wait(0));
  gate.Open();
  for (auto& t : busy) EXPECT_TRUE(t->Wait(quv::test::BoundMs));
  EXPECT_FALSE(ran.load());
}
