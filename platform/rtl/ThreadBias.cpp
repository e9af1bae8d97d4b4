#include "platform/rtl/ThreadBias.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include "platform/rtl/ProcessBarrier.h"

namespace rtl {

constinit thread_local char tCurrentThreadMark = 0;
const char TThreadBias::kEnded = 0;

namespace {
int* Word(std::atomic<uint32_t>& AWord) { return reinterpret_cast<int*>(&AWord); }
}  // namespace

bool TThreadBias::Claim() {
  // A claim that could not be ended would keep every other thread on the slow way for good.
  const char* const claim = HasProcessBarrier() ? &tCurrentThreadMark : &kEnded;
  const char* unclaimed = nullptr;
  if (!FHolder.compare_exchange_strong(unclaimed, claim, std::memory_order_acq_rel, std::memory_order_relaxed))
    return false;
  return claim == &tCurrentThreadMark && GoIn();
}

bool TThreadBias::EndSlowly(bool AWait) {
  FEnding.store(true, std::memory_order_relaxed);
  // From here the claiming thread either is seen in or sees the bias ending.
  ProcessBarrier();
  uint32_t inside;
  while ((inside = FInside.load(std::memory_order_acquire)) != 0) {
    if (!AWait) return false;
    ::syscall(SYS_futex, Word(FInside), FUTEX_WAIT_PRIVATE, inside, nullptr, nullptr, 0);
  }
  FHolder.store(&kEnded, std::memory_order_release);
  return true;
}

void TThreadBias::StepAside() {
  FInside.store(0, std::memory_order_release);
  WakeEnder();
}

// Several threads may be ending the bias at once.
void TThreadBias::WakeEnder() {
  ::syscall(SYS_futex, Word(FInside), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace rtl
