#pragma once
// TCriticalSection: a re-entrant lock; the thread that holds it may enter again and must leave
// as often as it entered. TCriticalSectionGuard holds it for a scope, also when an exception
// passes.
//
// Every log entry enters one per handler: entering and leaving a free section is one atomic
// exchange each, inline, and a thread that finds it held sleeps on the lock word (a futex).
#include <atomic>
#include <cstdint>

#include "platform/rtl/Object.h"

namespace rtl {

// The address of this variable tells the calling thread from every other running thread.
extern thread_local constinit char tCurrentThreadMark;

class TCriticalSection : public TObject {
  QUV_CLASS(TCriticalSection, TObject)
 public:
  void Enter() {
    if (EnteredAgain()) return;
    int free = kFree;
    if (!FState.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      WaitAndTake();
    Own();
  }
  void Leave() {
    if (--FDepth != 0) return;
    FOwner.store(nullptr, std::memory_order_relaxed);
    if (FState.exchange(kFree, std::memory_order_release) == kWaitedFor) WakeOne();
  }
  bool TryEnter() {
    if (EnteredAgain()) return true;
    int free = kFree;
    if (!FState.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      return false;
    Own();
    return true;
  }

 private:
  static constexpr int kFree = 0, kHeld = 1, kWaitedFor = 2;

  // Only the holder ever finds its own mark here.
  bool EnteredAgain() {
    if (FOwner.load(std::memory_order_relaxed) != &tCurrentThreadMark) return false;
    ++FDepth;
    return true;
  }
  void Own() {
    FOwner.store(&tCurrentThreadMark, std::memory_order_relaxed);
    FDepth = 1;
  }
  void WaitAndTake();
  void WakeOne();

  // kFree, kHeld, or kWaitedFor while another thread may sleep on it.
  std::atomic<int> FState{kFree};
  std::atomic<const char*> FOwner{nullptr};
  uint32_t FDepth = 0;
};

class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& ASection) : FSection(ASection) { FSection.Enter(); }
  ~TCriticalSectionGuard() { FSection.Leave(); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TCriticalSection& FSection;
};

}  // namespace rtl
