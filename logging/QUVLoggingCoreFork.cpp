// Every logger's handlers brought to rest around fork, as the C library does for its heap: the
// step before the fork takes every logger's change of its lists and every handler's section,
// and the parent and the child let them go. A child thus logs at once: no handler is left half
// way through an entry, nor a section or a change held by a thread the child does not have.
#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "logging/QUVLoggingCore.h"

namespace {

// A section or a change mutex, taken alike.
struct TAtRestLock {
  rtl::TCriticalSection* Section = nullptr;
  std::mutex* Change = nullptr;

  void Take() const { Section ? Section->Enter() : Change->lock(); }
  bool TryTake() const { return Section ? Section->TryEnter() : Change->try_lock(); }
  void Release() const { Section ? Section->Leave() : Change->unlock(); }
  bool operator==(const TAtRestLock&) const = default;
};

struct TAtRest {
  // Guards Locks; held from the step before a fork until the steps after it.
  std::mutex Guard;
  // Every logger's change and every handler's section, in the order they came.
  std::vector<TAtRestLock> Locks;
};

// Never freed: handlers and loggers may go during static destruction.
TAtRest& AtRest() {
  static TAtRest* atRest = new TAtRest;
  return *atRest;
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
}

// In the parent, and in the child by the thread that forked, which holds them all there too.
void AfterFork() {
  TAtRest& atRest = AtRest();
  for (const TAtRestLock& lock : atRest.Locks) lock.Release();
  atRest.Guard.unlock();
}

[[maybe_unused]] const bool ForkHandlersRegistered = (::pthread_atfork(BeforeFork, AfterFork, AfterFork), true);

}  // namespace

void TQUVLoggerBaseOutputHandler::RestAroundFork(bool ARest) {
  (ARest ? Add : Remove)({FCriticalSection.get(), nullptr});
}

void TQUVCustomLogger::RestAroundFork(bool ARest) { (ARest ? Add : Remove)({nullptr, &FOutputHandlersChange}); }
