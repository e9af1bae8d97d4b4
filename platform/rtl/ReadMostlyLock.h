#pragma once
// A readers-writer lock for what is read on every use and changed rarely, such as a logger's
// handler lists. A reader takes and leaves it with plain stores into a slot of its thread's
// own, inline: a locked instruction per use would cost more than the rest of the walk, and
// readers of different threads would fight over one cache line. A writer makes the readers'
// slots visible with a process-wide memory barrier (membarrier) and looks through all of them.
// Where the system has no such barrier, where a thread's slot is gone (static objects that log
// at exit) or full, readers count themselves in one shared word instead.
//
// A writer keeps new readers out for up to a millisecond while those inside leave. A reader may
// wait for another thread's reader, so then it lets readers in again until those inside have
// left, or for 100 ms, and tries again. Not re-entrant.
// std::shared_lock and std::unique_lock take it.
//
// Memory order (R a reader with a slot, W the writer, "the data" what the lock guards):
// 1. R stores its entry, then loads FWord; W sets kWriterHolds, then loads every entry. With no
//    fence between its store and its load, R could miss W's store while W misses R's. W's
//    ProcessBarrier makes every thread pass a full fence after W's store and before W's loads:
//    R's load after that fence sees kWriterHolds (R takes its entry back before it reads the
//    data), and R's store before it is seen by W (W waits). R's signal fence only keeps the
//    compiler from moving R's load above its store.
// 2. Every store into an entry is a release and W loads entries with acquire: once W sees an
//    entry no longer naming the lock (cleared, moved down, or naming a lock R took later), R's
//    reads of the data happen before W's changes.
// 3. R's acquire load of FWord reads W's releasing unlock, or a read-modify-write after it
//    (which continues its release sequence): W's changes happen before R's reads.
// 4. A counted reader's acquiring fetch_add orders after W's unlock in the same way; its
//    releasing fetch_sub is read by W's acquiring compare-exchange once no reader is counted.
// 5. No wake-up is lost: W reads FLeaves before it looks at readers and sleeps only while it
//    still holds that value; a reader changes FLeaves after it has left, whenever it sees
//    kWriterWaits, which W sets before its barrier (so, as in 1, a reader that leaves after the
//    barrier sees it).
// 6. In a child of fork the slots of the threads that are gone are emptied (their reads end
//    with them); a count such a thread held or was taking stays, and keeps writers waiting.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace rtl {

class TReadMostlyLock;

namespace readmostly {
// The locks a thread reads, innermost last. Only the thread writes it; writers read Reading.
struct alignas(64) TReaderSlot {
  static constexpr uint32_t kDepth = 4;
  std::atomic<const TReadMostlyLock*> Reading[kDepth] = {};
  uint32_t Depth = 0;
  // Slots are never freed: a slot of a thread that ended serves a later thread.
  std::atomic<bool> Claimed{false};
  TReaderSlot* Next = nullptr;
};
// The calling thread's slot; null until it first reads a lock, and again once it is ending.
extern constinit thread_local TReaderSlot* tReaderSlot;
}  // namespace readmostly

class TReadMostlyLock {
 public:
  void lock_shared() {
    readmostly::TReaderSlot* const slot = readmostly::tReaderSlot;
    if (slot && slot->Depth < slot->kDepth) [[likely]] {
      slot->Reading[slot->Depth++].store(this, std::memory_order_release);
      // The store is seen before the load by a writer's barrier, not by an instruction here.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (!(FWord.load(std::memory_order_acquire) & kWriterHolds)) [[likely]]
        return;
      BackOff(*slot);
    }
    LockSharedSlowly();
  }
  void unlock_shared() {
    readmostly::TReaderSlot* const slot = readmostly::tReaderSlot;
    if (slot && slot->Depth != 0 && slot->Reading[slot->Depth - 1].load(std::memory_order_relaxed) == this)
        [[likely]] {
      slot->Reading[--slot->Depth].store(nullptr, std::memory_order_release);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (FWord.load(std::memory_order_relaxed) & kWriterWaits) [[unlikely]]
        NoteLeave();
      return;
    }
    UnlockSharedSlowly();
  }
  void lock();
  void unlock();

 private:
  // A reader that found the writer holding the lock takes its slot's entry back.
  void BackOff(readmostly::TReaderSlot& ASlot);
  // Gives the thread a slot where it can have one, then reads through it or through FWord.
  void LockSharedSlowly();
  // Leaves a read taken through FWord, or one whose slot entry is not the innermost.
  void UnlockSharedSlowly();
  // Takes a share in FWord, waiting while the writer holds the lock.
  void CountIn();
  void WaitWhileHeld();
  // Tells a waiting writer that a reader has left.
  void NoteLeave();
  // Whether a reader's slot names this lock.
  bool InSomeSlot() const;
  // Whether no slot names this lock any longer within AWhile.
  bool SlotReadersLeaveWithin(std::chrono::nanoseconds AWhile);

  static constexpr uint32_t kWriterHolds = 1u << 31, kWriterWaits = 1u << 30;
  static constexpr uint32_t kReaders = kWriterWaits - 1;
  // The readers counted here (those without a slot), kWriterWaits while a writer waits for
  // readers to leave, kWriterHolds while it holds the lock. Readers sleep on it (a futex).
  std::atomic<uint32_t> FWord{0};
  // Counts the leaves a waiting writer is told of; the writer sleeps on it.
  std::atomic<uint32_t> FLeaves{0};
  // One writer at a time.
  std::mutex FWriters;
};

}  // namespace rtl
