#include "platform/rtl/MainThreadQueue.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace rtl {

namespace {

// One Synchronize call's hand-shake with the main thread.
struct TSyncState {
  bool Done = false;
  std::exception_ptr Error;
};

struct TQueued {
  TThreadProcedure Proc;
  const void* Tag;
  std::shared_ptr<TSyncState> Sync;  // set for Synchronize
};

struct TMainQueue {
  std::mutex Lock;
  std::condition_variable Arrived;  // the main thread waits for work
  std::condition_variable Ran;      // Synchronize callers wait for their closure
  std::deque<TQueued> Items;
  std::function<void()> Wake;
  // A wake was asked for and no CheckSynchronize has taken the queue since: the next hand-overs
  // need none of their own. So at most one wake waits in the event loop, and what is queued
  // while closures run waits for the wake after them, the next turn of the loop.
  bool WakePending = false;
};

// Never freed: threads may still hand over while static objects are destroyed at exit.
TMainQueue& MainQueue() {
  static TMainQueue* queue = new TMainQueue;
  return *queue;
}

void Post(TQueued AItem) {
  TMainQueue& q = MainQueue();
  std::function<void()> wake;
  {
    std::lock_guard lock(q.Lock);
    q.Items.push_back(std::move(AItem));
    if (!q.WakePending && q.Wake) {
      q.WakePending = true;
      wake = q.Wake;
    }
  }
  q.Arrived.notify_all();
  if (wake) wake();
}

}  // namespace

uint32_t MainThreadID() { return static_cast<uint32_t>(::getpid()); }

bool IsMainThread() { return ::gettid() == ::getpid(); }

void TThread::Queue(TThreadProcedure AProc, const void* ATag) {
  if (IsMainThread()) {
    AProc();
    return;
  }
  Post(TQueued{std::move(AProc), ATag, nullptr});
}

void TThread::ForceQueue(TThreadProcedure AProc, const void* ATag) {
  Post(TQueued{std::move(AProc), ATag, nullptr});
}

void TThread::Synchronize(TThreadProcedure AProc) {
  if (IsMainThread()) {
    AProc();
    return;
  }
  auto sync = std::make_shared<TSyncState>();
  Post(TQueued{std::move(AProc), nullptr, sync});
  TMainQueue& q = MainQueue();
  std::unique_lock lock(q.Lock);
  q.Ran.wait(lock, [&] { return sync->Done; });
  if (sync->Error) std::rethrow_exception(sync->Error);
}

void TThread::RemoveQueuedEvents(const void* ATag) {
  if (!ATag) return;
  TMainQueue& q = MainQueue();
  std::lock_guard lock(q.Lock);
  std::erase_if(q.Items, [&](const TQueued& item) { return !item.Sync && item.Tag == ATag; });
}

bool CheckSynchronize(int ATimeoutMs) {
  if (!IsMainThread()) return false;
  TMainQueue& q = MainQueue();
  size_t count;
  {
    std::unique_lock lock(q.Lock);
    if (ATimeoutMs > 0)
      q.Arrived.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [&] { return !q.Items.empty(); });
    count = q.Items.size();  // what arrives while these run waits for the next call
    q.WakePending = false;
  }
  // A closure that raises leaves the rest queued: they ask for a wake of their own.
  struct TWakeForTheRest {
    TMainQueue& Queue;
    ~TWakeForTheRest() {
      if (std::uncaught_exceptions() == 0) return;
      std::function<void()> wake;
      {
        std::lock_guard lock(Queue.Lock);
        if (Queue.Items.empty() || Queue.WakePending || !Queue.Wake) return;
        Queue.WakePending = true;
        wake = Queue.Wake;
      }
      wake();
    }
  } wakeForTheRest{q};
  bool ran = false;
  for (; count > 0; --count) {
    TQueued item;
    {
      std::lock_guard lock(q.Lock);
      if (q.Items.empty()) break;  // dropped meanwhile
      item = std::move(q.Items.front());
      q.Items.pop_front();
    }
    ran = true;
    if (!item.Sync) {
      item.Proc();
      continue;
    }
    std::exception_ptr error;
    try {
      item.Proc();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(q.Lock);
      item.Sync->Error = error;
      item.Sync->Done = true;
    }
    q.Ran.notify_all();
  }
  return ran;
}

void SetWakeMainThread(std::function<void()> AWake) {
  TMainQueue& q = MainQueue();
  std::function<void()> wake;
  {
    std::lock_guard lock(q.Lock);
    q.Wake = std::move(AWake);
    q.WakePending = q.Wake && !q.Items.empty();
    if (q.WakePending) wake = q.Wake;
  }
  if (wake) wake();  // work handed over before the loop was there
}

}  // namespace rtl
