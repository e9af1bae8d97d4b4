#include "platform/rtl/CriticalSection.h"

#include "platform/rtl/Futex.h"

namespace rtl {

constinit thread_local char tCurrentThreadMark = 0;

void TCriticalSection::WaitAndTake() {
  // Marked as waited for before sleeping, so that the holder's Leave wakes a sleeper; a thread
  // that takes it this way leaves it marked, which may cost one needless wake-up.
  while (FState.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
    FutexWait(FState, kWaitedFor);
}

void TCriticalSection::WakeOne() { FutexWake(FState, 1); }

}  // namespace rtl
