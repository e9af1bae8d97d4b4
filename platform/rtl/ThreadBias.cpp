#include "platform/rtl/ThreadBias.h"

#include <pthread.h>

#include "platform/rtl/Futex.h"
#include "platform/rtl/ProcessBarrier.h"

namespace rtl {

constinit thread_local char tCurrentThreadMark = 0;
const char TThreadBias::kEnded = 0;
std::atomic<uint32_t> TThreadBias::ForkGeneration{0};

namespace {
// In a child of fork only the thread that forked goes on.
std::atomic<const char*> ForkSurvivor{nullptr};
}  // namespace

const bool TThreadBias::ForkHandlerRegistered = (::pthread_atfork(nullptr, nullptr,
                                                                  [] {
                                                                    ForkSurvivor.store(&tCurrentThreadMark);
                                                                    ForkGeneration.fetch_add(1);
                                                                  }),
                                                 true);

bool TThreadBias::Claim() {
  // A claim that could not be ended would keep every other thread on the slow way for good.
  const char* const claim = HasProcessBarrier() ? &tCurrentThreadMark : &kEnded;
  FGeneration.store(ForkGeneration.load(std::memory_order_relaxed), std::memory_order_relaxed);
  const char* unclaimed = nullptr;
  if (!FHolder.compare_exchange_strong(unclaimed, claim, std::memory_order_acq_rel, std::memory_order_relaxed))
    return false;
  return claim == &tCurrentThreadMark && GoIn();
}

bool TThreadBias::EndSlowly(bool AWait) {
  FEnding.store(true, std::memory_order_relaxed);
  // From here the claiming thread either is seen in or sees the bias ending.
  ProcessBarrier();
  // A claim made before a fork has a holder that is gone, perhaps while it was in, unless it is
  // the thread that forked.
  if (FGeneration.load(std::memory_order_relaxed) != ForkGeneration.load(std::memory_order_relaxed) &&
      FHolder.load(std::memory_order_relaxed) != ForkSurvivor.load(std::memory_order_relaxed))
    FInside.store(0, std::memory_order_relaxed);
  uint32_t inside;
  while ((inside = FInside.load(std::memory_order_acquire)) != 0) {
    if (!AWait) return false;
    FutexWait(FInside, inside);
  }
  FHolder.store(&kEnded, std::memory_order_release);
  return true;
}

void TThreadBias::StepAside() {
  FInside.store(0, std::memory_order_release);
  WakeEnder();
}

// Several threads may be ending the bias at once.
void TThreadBias::WakeEnder() { FutexWake(FInside); }

}  // namespace rtl
