// Every logger's handlers brought to rest around fork, as the C library does for its heap: the
// step before the fork takes every logger's change of its lists and its reference's guard,
// every handler's section, the handlers' map of their loggers, every set of column formats and
// every regular expression's change, then closes the fork gate once no thread is inside it; the
// parent and the child let them go. A child thus logs at once: no handler is left half way
// through an entry, nor such a lock held by a thread the child does not have. The guard under
// which the default logger is made is made anew in the child instead: its making adds locks to
// these, so a fork cannot wait for it.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <variant>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingForkGate.h"

namespace {

void Take(rtl::TCriticalSection* ASection) { ASection->Enter(); }
bool TryTake(rtl::TCriticalSection* ASection) { return ASection->TryEnter(); }
void Release(rtl::TCriticalSection* ASection) { ASection->Leave(); }
template <class TMutex>
void Take(TMutex* AMutex) {
  AMutex->lock();
}
template <class TMutex>
bool TryTake(TMutex* AMutex) {
  return AMutex->try_lock();
}
void Release(std::mutex* AMutex) { AMutex->unlock(); }
// The C library lets a write lock go only by the thread that took it, which in the child has
// another identity; no one else holds it there, so it is made anew.
void Release(std::shared_mutex* AMutex) { AMutex->unlock(); }
void ReleaseInChild(std::shared_mutex* AMutex) { std::construct_at(AMutex); }
template <class TLock>
void ReleaseInChild(TLock* ALock) {
  Release(ALock);
}

// A section or a mutex, taken alike; a shared mutex is taken alone.
struct TAtRestLock {
  std::variant<rtl::TCriticalSection*, std::mutex*, std::shared_mutex*> Lock;

  void Take() const {
    std::visit([](auto* ALock) { ::Take(ALock); }, Lock);
  }
  bool TryTake() const {
    return std::visit([](auto* ALock) { return ::TryTake(ALock); }, Lock);
  }
  void Release() const {
    std::visit([](auto* ALock) { ::Release(ALock); }, Lock);
  }
  void ReleaseInChild() const {
    std::visit([](auto* ALock) { ::ReleaseInChild(ALock); }, Lock);
  }
  bool operator==(const TAtRestLock&) const = default;
};

struct TAtRest {
  // Guards the lists; held from the step before a fork until the steps after it.
  std::mutex Guard;
  // Every lock that rests around fork, in the order they came.
  std::vector<TAtRestLock> Locks;
  // The guards made anew in a child.
  std::vector<std::mutex*> MadeAnewInChild;
};

// Never freed: handlers and loggers may go during static destruction.
TAtRest& AtRest() {
  static TAtRest* atRest = new TAtRest;
  return *atRest;
}

// The gated sections: how many threads are inside, and whether a fork closed it. Passing an
// open gate is one atomic step each way; the step before a fork closes it after it has taken
// every lock at rest (no gated section waits for one of those) and waits until the threads
// inside have left.
struct TForkGate {
  std::atomic<int> Inside{0};
  std::atomic<bool> Closed{false};
  std::mutex Lock;
  std::condition_variable Opened, Left;
};

TForkGate& Gate() {
  static TForkGate* gate = new TForkGate;  // never freed, as the locks at rest
  return *gate;
}

// Made when the library loads, not by a first gated section beside a fork.
[[maybe_unused]] const TForkGate& GateMadeAtLoad = Gate();

thread_local int tGateDepth = 0;  // the gated sections this thread is in

void LeaveGate(TForkGate& AGate) {
  AGate.Inside.fetch_sub(1);
  if (AGate.Closed.load()) {
    const std::lock_guard lock(AGate.Lock);  // the closer waits with the count checked under it
    AGate.Left.notify_all();
  }
}

void EnterGate() {
  if (tGateDepth++ > 0) return;
  TForkGate& gate = Gate();
  for (;;) {
    gate.Inside.fetch_add(1);
    if (!gate.Closed.load()) return;
    LeaveGate(gate);
    std::unique_lock lock(gate.Lock);
    gate.Opened.wait(lock, [&] { return !gate.Closed.load(); });
  }
}

void ExitGate() {
  if (--tGateDepth > 0) return;
  LeaveGate(Gate());
}

// Closed with its lock held until the steps after the fork; the forking thread may be inside.
void CloseGate() {
  TForkGate& gate = Gate();
  std::unique_lock lock(gate.Lock);
  gate.Closed.store(true);
  const int own = tGateDepth > 0 ? 1 : 0;
  gate.Left.wait(lock, [&] { return gate.Inside.load() == own; });
  lock.release();
}

void OpenGate() {
  TForkGate& gate = Gate();
  gate.Closed.store(false);
  gate.Lock.unlock();
  gate.Opened.notify_all();
}

// In the child only the forking thread is left, which holds the lock; the waits of the others
// are gone with them.
void OpenGateInChild() {
  TForkGate& gate = Gate();
  std::construct_at(&gate.Opened);
  std::construct_at(&gate.Left);
  gate.Inside.store(tGateDepth > 0 ? 1 : 0);
  gate.Closed.store(false);
  gate.Lock.unlock();
}

void Add(TAtRestLock ALock) {
  TAtRest& atRest = AtRest();
  const std::lock_guard guard(atRest.Guard);
  atRest.Locks.push_back(ALock);
}

void Remove(TAtRestLock ALock) {
  TAtRest& atRest = AtRest();
  const std::lock_guard guard(atRest.Guard);
  std::erase(atRest.Locks, ALock);
}

// Takes all without waiting while holding any, as std::lock does: a thread inside a handler
// may wait for another handler's section, or for a logger's change.
void TakeAll(const std::vector<TAtRestLock>& ALocks) {
  size_t first = 0;
  while (first < ALocks.size()) {
    ALocks[first].Take();
    size_t failed = 0;
    for (; failed < ALocks.size(); ++failed)
      if (failed != first && !ALocks[failed].TryTake()) break;
    if (failed == ALocks.size()) return;
    for (size_t i = 0; i < failed; ++i)
      if (i != first) ALocks[i].Release();
    ALocks[first].Release();
    first = failed;
  }
}

void BeforeFork() {
  TAtRest& atRest = AtRest();
  atRest.Guard.lock();
  TakeAll(atRest.Locks);
  CloseGate();
}

void AfterForkInParent() {
  OpenGate();
  TAtRest& atRest = AtRest();
  for (const TAtRestLock& lock : atRest.Locks) lock.Release();
  atRest.Guard.unlock();
}

// By the thread that forked, which holds them all there too.
void AfterForkInChild() {
  OpenGateInChild();
  TAtRest& atRest = AtRest();
  for (const TAtRestLock& lock : atRest.Locks) lock.ReleaseInChild();
  for (std::mutex* guard : atRest.MadeAnewInChild) std::construct_at(guard);
  atRest.Guard.unlock();
}

[[maybe_unused]] const bool ForkHandlersRegistered =
    (::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild), true);

}  // namespace

void TQUVLoggerBaseOutputHandler::RestAroundFork(bool ARest) { (ARest ? Add : Remove)({FCriticalSection.get()}); }

void TQUVLoggerBaseOutputHandler::RestAroundFork(std::mutex& ALock) { Add({&ALock}); }

void TQUVCustomLogger::RestAroundFork(bool ARest) {
  (ARest ? Add : Remove)({&FOutputHandlersChange});
  (ARest ? Add : Remove)({&FReference->Guard});
}

void TQUVLoggerOutputFormats::RestAroundFork(bool ARest) { (ARest ? Add : Remove)({&FGuard}); }

void QUVLoggerRegularExpressionValidation::RestAroundFork(bool ARest) { (ARest ? Add : Remove)({&FChange}); }

void QUVMakeAnewInChildOfFork(std::mutex& AGuard) {
  TAtRest& atRest = AtRest();
  const std::lock_guard guard(atRest.Guard);
  atRest.MadeAnewInChild.push_back(&AGuard);
}

TQUVForkGatedLock::TQUVForkGatedLock(std::mutex& AGuard) : FGuard(AGuard) {
  EnterGate();
  try {
    FGuard.lock();
  } catch (...) {
    ExitGate();
    throw;
  }
}

TQUVForkGatedLock::~TQUVForkGatedLock() {
  FGuard.unlock();
  ExitGate();
}
