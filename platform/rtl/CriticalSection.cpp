#include "platform/rtl/CriticalSection.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rtl {

namespace {
// The word is an int, which is what a futex is.
int* Word(std::atomic<int>& AState) { return reinterpret_cast<int*>(&AState); }
}  // namespace

void TCriticalSection::WaitAndTake() {
  // Marked as waited for before sleeping, so that the holder's Leave wakes a sleeper; a thread
  // that takes it this way leaves it marked, which may cost one needless wake-up.
  while (FState.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
    ::syscall(SYS_futex, Word(FState), FUTEX_WAIT_PRIVATE, kWaitedFor, nullptr, nullptr, 0);
}

void TCriticalSection::WakeOne() { ::syscall(SYS_futex, Word(FState), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

}  // namespace rtl
