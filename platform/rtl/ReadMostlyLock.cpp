#include "platform/rtl/ReadMostlyLock.h"

namespace rtl {

void TReadMostlyLock::WaitForWriter() {
  for (;;) {
    uint32_t word = FWord.fetch_sub(1, std::memory_order_relaxed) - 1;
    if (word == kWriter) FWord.notify_all();
    while (word & kWriter) {
      FWord.wait(word, std::memory_order_relaxed);
      word = FWord.load(std::memory_order_relaxed);
    }
    if (!(FWord.fetch_add(1, std::memory_order_acquire) & kWriter)) return;
  }
}

void TReadMostlyLock::lock() {
  FWriters.lock();
  uint32_t word = FWord.fetch_or(kWriter, std::memory_order_acquire) | kWriter;
  while (word != kWriter) {
    FWord.wait(word, std::memory_order_relaxed);
    word = FWord.load(std::memory_order_acquire);
  }
}

void TReadMostlyLock::unlock() {
  FWord.fetch_and(~kWriter, std::memory_order_release);
  FWord.notify_all();
  FWriters.unlock();
}

}  // namespace rtl
