#pragma once
// TCriticalSection: a re-entrant lock; the thread that holds it may enter again and must leave
// as often as it entered. TCriticalSectionGuard holds it for a scope, also when an exception
// passes.
//
// Every log entry enters one per handler, and most handlers only ever see one thread: the first
// thread to enter has the section biased to it (TThreadBias) and enters and leaves with plain
// stores, inline. Once another thread has entered, entering and leaving a free section is one
// atomic exchange each, inline, and a thread that finds it held sleeps on the lock word (a futex).
#include <atomic>
#include <cstdint>

#include "platform/rtl/Object.h"
#include "platform/rtl/ThreadBias.h"

namespace rtl {

class TCriticalSection : public TObject {
  QUV_CLASS(TCriticalSection, TObject)
 public:
  void Enter() {
    if (EnteredAgain()) return;
    if (FBias.In()) [[likely]]
      return Own(true);
    FBias.End();
    int free = kFree;
    if (!FState.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      WaitAndTake();
    Own(false);
  }
  void Leave() {
    if (--FDepth != 0) return;
    FOwner.store(nullptr, std::memory_order_relaxed);
    if (FHeldBiased) return FBias.Out();
    if (FState.exchange(kFree, std::memory_order_release) == kWaitedFor) WakeOne();
  }
  bool TryEnter() {
    if (EnteredAgain()) return true;
    if (FBias.In()) {
      Own(true);
      return true;
    }
    int free = kFree;
    if (!FBias.End(false) ||
        !FState.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      return false;
    Own(false);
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
  void Own(bool ABiased) {
    FOwner.store(&tCurrentThreadMark, std::memory_order_relaxed);
    FDepth = 1;
    FHeldBiased = ABiased;
  }
  void WaitAndTake();
  void WakeOne();

  // kFree, kHeld, or kWaitedFor while another thread may sleep on it.
  std::atomic<int> FState{kFree};
  std::atomic<const char*> FOwner{nullptr};
  uint32_t FDepth = 0;
  // Whether the holder went in through the bias.
  bool FHeldBiased = false;
  TThreadBias FBias;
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
