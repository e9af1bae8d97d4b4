#include "platform/rtl/ReadMostlyLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rtl {

namespace {
void Sleep(std::atomic<uint32_t>& AWord, uint32_t AWhile) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&AWord), FUTEX_WAIT_PRIVATE, AWhile, nullptr, nullptr, 0);
}
}  // namespace

void TReadMostlyLock::WaitForWriter() {
  for (;;) {
    uint32_t word = FWord.fetch_sub(1, std::memory_order_relaxed) - 1;
    while (word & kWriterHolds) {
      Sleep(FWord, word);
      word = FWord.load(std::memory_order_relaxed);
    }
    if (!(FWord.fetch_add(1, std::memory_order_acquire) & kWriterHolds)) return;
  }
}

void TReadMostlyLock::Wake() {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&FWord), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void TReadMostlyLock::lock() {
  FWriters.lock();
  uint32_t word = FWord.fetch_or(kWriterWaits, std::memory_order_relaxed) | kWriterWaits;
  // The lock is the writer's once no reader is in it; readers that come meanwhile go in.
  for (;;) {
    if ((word & kReaders) == 0) {
      if (FWord.compare_exchange_weak(word, kWriterHolds, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    Sleep(FWord, word);
    word = FWord.load(std::memory_order_relaxed);
  }
}

void TReadMostlyLock::unlock() {
  // Readers that found the lock held have given their share back, so only they are left.
  FWord.fetch_and(~kWriterHolds, std::memory_order_release);
  Wake();
  FWriters.unlock();
}

}  // namespace rtl
