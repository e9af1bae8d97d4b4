#pragma once
// A readers-writer lock for what is read on every use and changed rarely, such as a logger's
// handler lists: taking and leaving it shared is one atomic addition each, inline. Readers go
// in while a writer waits for the readers before it, so a reader may wait for another thread's
// reader; only a writer that holds the lock keeps them out. Not re-entrant. std::shared_lock
// and std::unique_lock take it.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace rtl {

class TReadMostlyLock {
 public:
  void lock_shared() {
    if (FWord.fetch_add(1, std::memory_order_acquire) & kWriterHolds) [[unlikely]]
      WaitForWriter();
  }
  void unlock_shared() {
    if (FWord.fetch_sub(1, std::memory_order_release) == (kWriterWaits | 1)) [[unlikely]]
      Wake();
  }
  void lock();
  void unlock();

 private:
  // Gives back the share taken, waits while the writer holds the lock, and takes a share again.
  void WaitForWriter();
  void Wake();

  static constexpr uint32_t kWriterHolds = 1u << 31, kWriterWaits = 1u << 30;
  static constexpr uint32_t kReaders = kWriterWaits - 1;
  // The readers in flight, kWriterWaits while a writer waits for them to leave, kWriterHolds
  // while it holds the lock. Threads sleep on it (a futex).
  std::atomic<uint32_t> FWord{0};
  // One writer at a time.
  std::mutex FWriters;
};

}  // namespace rtl
