/*
 * Runs closures on a default pool that is made on first use. TTask::Run wraps the closure in a
 * TPoolTask and pushes it, and the pool starts a worker thread only when no idle worker can take
 * the new task, up to MaxWorkers. Each TPoolTask guards its status, cancel request and caught
 * exception with its own mutex, and wakes waiters once it reaches Completed, Canceled or
 * Exception. Workers share the pool's queue, idle count and stop flag under the pool mutex, and
 * run each task with that mutex released. At destruction the queued tasks are canceled and the
 * workers joined.
 */
#include "platform/rtl/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace rtl {

namespace {

class TPoolTask : public ITask {
 public:
  explicit TPoolTask(std::function<void()> AProc) : FProc(std::move(AProc)) {}

  TTaskStatus Status() const override {
    std::lock_guard lock(FLock);
    return FStatus;
  }

  bool Wait(int ATimeoutMs) override {
    std::unique_lock lock(FLock);
    auto ended = [&] {
      return FStatus == TTaskStatus::Completed || FStatus == TTaskStatus::Canceled ||
             FStatus == TTaskStatus::Exception;
    };
    // A negative timeout waits with no limit; wait_for with the predicate returns false only if
    // the task still has not ended when the time runs out.
    if (ATimeoutMs < 0)
      FEnded.wait(lock, ended);
    else if (!FEnded.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), ended))
      return false;
    // FError is set only when the closure threw, so each call to Wait on such a task rethrows the
    // same exception.
    if (FError) std::rethrow_exception(FError);
    return true;
  }

  void Cancel() override {
    std::lock_guard lock(FLock);
    // Only a task not yet taken by a worker is canceled outright; a running one just records the
    // request, which Execute turns into Canceled after the closure returns; in any other state
    // nothing changes.
    if (FStatus == TTaskStatus::WaitingToRun) {
      FStatus = TTaskStatus::Canceled;
      FEnded.notify_all();
    } else if (FStatus == TTaskStatus::Running) {
      FCancelRequested = true;
    }
  }

  void SetWaiting() {
    std::lock_guard lock(FLock);
    FStatus = TTaskStatus::WaitingToRun;
  }

  // Runs the closure on the calling worker unless the task was canceled first.
  void Execute() {
    {
      std::lock_guard lock(FLock);
      // The check and the move to Running share one lock, so Cancel cannot slip between them; a
      // task canceled while queued is skipped.
      if (FStatus != TTaskStatus::WaitingToRun) return;
      FStatus = TTaskStatus::Running;
    }
    std::exception_ptr error;
    try {
      FProc();
    } catch (...) {
      error = std::current_exception();
    }
    FProc = nullptr;  // what the closure holds goes now, not with the last handle
    std::lock_guard lock(FLock);
    FError = error;
    // An exception wins over a cancel request: a running task asked to cancel that then throws
    // ends Exception.
    FStatus = error ? TTaskStatus::Exception
                    : FCancelRequested ? TTaskStatus::Canceled : TTaskStatus::Completed;
    FEnded.notify_all();
  }

 private:
  mutable std::mutex FLock;
  std::condition_variable FEnded;
  std::function<void()> FProc;
  TTaskStatus FStatus = TTaskStatus::Created;
  bool FCancelRequested = false;
  std::exception_ptr FError;
};

class TThreadPool {
 public:
  ~TThreadPool() {
    std::deque<std::shared_ptr<TPoolTask>> dropped;
    {
      std::lock_guard lock(FLock);
      FStopping = true;
      dropped.swap(FTasks);
    }
    FArrived.notify_all();
    for (auto& task : dropped) task->Cancel();
    for (std::thread& worker : FWorkers) worker.join();
  }

  void Push(std::shared_ptr<TPoolTask> ATask) {
    // Set before the task is queued, so a worker's Execute never finds it still Created and skips
    // it.
    ATask->SetWaiting();
    {
      std::lock_guard lock(FLock);
      // Once the pool is stopping, a pushed task ends Canceled at once instead of sitting in a
      // queue no worker reads.
      if (FStopping) {
        ATask->Cancel();
        return;
      }
      FTasks.push_back(std::move(ATask));
      // A new worker only when none is free to take the task.
      if (FIdle < FTasks.size() && FWorkers.size() < static_cast<size_t>(TTask::MaxWorkers()))
        FWorkers.emplace_back([this] { WorkerLoop(); });
    }
    // Notified outside the lock; one waiting worker is enough for one task.
    FArrived.notify_one();
  }

 private:
  void WorkerLoop() {
    std::unique_lock lock(FLock);
    for (;;) {
      // FIdle counts workers blocked in this wait. Push compares it with the queue length: with 2
      // idle and 3 queued, 2 < 3 starts another worker.
      ++FIdle;
      FArrived.wait(lock, [&] { return FStopping || !FTasks.empty(); });
      --FIdle;
      // Stopping ends the loop even if tasks remain; the destructor has already taken them out to
      // cancel them.
      if (FStopping) return;
      std::shared_ptr<TPoolTask> task = std::move(FTasks.front());
      FTasks.pop_front();
      // The pool mutex is released while the task runs, so Push and other workers are not held up
      // by it.
      lock.unlock();
      task->Execute();
      // If this was the last owner, the task is destroyed here, before the pool mutex is taken
      // again.
      task.reset();
      lock.lock();
    }
  }

  std::mutex FLock;
  std::condition_variable FArrived;
  std::deque<std::shared_ptr<TPoolTask>> FTasks;
  std::vector<std::thread> FWorkers;
  size_t FIdle = 0;
  bool FStopping = false;
};

TThreadPool& DefaultPool() {
  // A function-local static: made on the first Run and destroyed at exit, which cancels queued
  // tasks and joins the workers.
  static TThreadPool pool;
  return pool;
}

}  // namespace

// hardware_concurrency returns 0 when the count is unknown; the max keeps at least 2 workers.
int TTask::MaxWorkers() { return std::max(2, static_cast<int>(std::thread::hardware_concurrency())); }

std::shared_ptr<ITask> TTask::Run(std::function<void()> AProc) {
  auto task = std::make_shared<TPoolTask>(std::move(AProc));
  DefaultPool().Push(task);
  return task;
}

}  // namespace rtl
