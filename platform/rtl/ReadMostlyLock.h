#pragma once
// A readers-writer lock for what is read on every use and changed rarely, such as a logger's
// handler lists: taking and leaving it shared is one atomic addition each, inline. A writer
// waits until the readers in flight have left; readers that come meanwhile wait for it, so a
// stream of readers cannot hold a writer off. Not re-entrant. Meets the standard's
// SharedLockable requirements (std::shared_lock, std::unique_lock).
#include <atomic>
#include <cstdint>
#include <mutex>

namespace rtl {

class TReadMostlyLock {
 public:
  void lock_shared() {
    if (FWord.fetch_add(1, std::memory_order_acquire) & kWriter) [[unlikely]]
      WaitForWriter();
  }
  void unlock_shared() {
    if (FWord.fetch_sub(1, std::memory_order_release) == (kWriter | 1)) [[unlikely]]
      FWord.notify_all();
  }
  void lock();
  void unlock();

 private:
  // Gives back the share taken, waits while a writer holds or waits, and takes a share again.
  void WaitForWriter();

  static constexpr uint32_t kWriter = 1u << 31;
  // The readers in flight, with kWriter while a writer holds the lock or waits for it.
  std::atomic<uint32_t> FWord{0};
  // One writer at a time.
  std::mutex FWriters;
};

}  // namespace rtl
