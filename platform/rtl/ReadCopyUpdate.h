#pragma once
// Read-copy-update, for what is read on every use and changed rarely, such as a logger's
// handler lists: the data is published whole through an atomic pointer and never changed in
// place. A reader opens a read (TRead), loads the pointer and uses what it points to until the
// read ends; it never waits. A writer publishes a new version, then Synchronize waits until
// every read that was open when it began has ended once, after which no reader holds the old
// version and it can be freed. Reads that begin later are not waited for, so a writer is done
// after the longest read open at its start, however many reads follow.
//
// A read marks a slot of its thread's own with plain stores, inline: a locked instruction per
// use would cost more than the rest of a walk, and readers of several threads would fight over
// one cache line. Synchronize makes the slots visible with one process-wide barrier
// (ProcessBarrier, over membarrier) and looks through them. Where the system has no such
// barrier, where a thread's slot is gone (static objects that log at exit) or full (four reads
// deep), a read counts itself in one of two shared words instead, the one of the current phase;
// Synchronize switches the phase and waits for the old word to empty.
//
// Memory order (R a reader with a slot, W a writer in Synchronize):
// 1. R loads the domain's epoch, stores it and its entry, then loads the published pointer; W
//    has stored the new pointer, raises the epoch, sets FWaiting, then loads every entry. W's
//    ProcessBarrier makes every thread pass a full fence between W's stores and its loads: a
//    read whose entry W misses began after that fence and loads the new pointer; one that began
//    before it is seen by W, with an older epoch. A read that began after the fence carries the
//    new epoch, and W does not wait for it; one that began just before may carry either, and
//    W then waits for that one read. W raises the epoch with release after it has published,
//    and R loads it with acquire: a read that carries the new epoch loads the new pointer. R's
//    signal fence only keeps the compiler from moving R's load above its stores.
// 2. R's stores into its entry and epoch are releases and W loads them with acquire: once W sees
//    the entry no longer naming the domain or naming it with the new epoch (the read ended and
//    another began), R's reads of the old version happen before what W does after.
// 3. No wake-up is lost: W reads FLeaves before it looks at readers and sleeps only while it
//    still holds that value; a reader that leaves after W's barrier sees FWaiting (as in 1) and
//    changes FLeaves.
// 4. A counted read adds itself to the word of the phase it read, then reads the phase again
//    (all sequentially consistent): either it finds the phase unchanged, and W, which switches
//    the phase before it loads the old word, sees it counted, or it takes itself back and counts
//    in the new phase, whose version it then loads. Its releasing subtraction is read by W's
//    acquiring load once the word is empty.
// 5. In a child of fork the slots of the threads that are gone are emptied (their reads end
//    with them); a count such a thread held stays, and keeps writers waiting.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace rtl {

class TReadCopyUpdate;

namespace readcopyupdate {
// The reads a thread has open, innermost last. Only the thread writes it; writers read Reading
// and Epoch.
struct alignas(64) TReaderSlot {
  static constexpr uint32_t kDepth = 4;
  std::atomic<const TReadCopyUpdate*> Reading[kDepth] = {};
  // The domain's epoch when the read began.
  std::atomic<uint64_t> Epoch[kDepth] = {};
  uint32_t Depth = 0;
  // Slots are never freed: a slot of a thread that ended serves a later thread.
  std::atomic<bool> Claimed{false};
  TReaderSlot* Next = nullptr;
};
// The calling thread's slot; null until it first reads, and again once it is ending.
extern constinit thread_local TReaderSlot* tReaderSlot;
}  // namespace readcopyupdate

class TReadCopyUpdate {
 public:
  // A read, for a scope: what it loads of the data stays valid until it ends. Reads nest, also
  // of one domain, and may end in any order.
  class TRead {
   public:
    explicit TRead(const TReadCopyUpdate& AUpdate) : FUpdate(AUpdate) {
      readcopyupdate::TReaderSlot* const slot = readcopyupdate::tReaderSlot;
      if (slot && slot->Depth < slot->kDepth) [[likely]] {
        FSlot = slot;
        FIndex = Mark(*slot, AUpdate);
      } else {
        const TEntered entered = EnterSlowly(AUpdate);
        FSlot = entered.Slot;
        FIndex = entered.Index;
      }
    }
    ~TRead() {
      if (FSlot) [[likely]] {
        FSlot->Reading[FIndex].store(nullptr, std::memory_order_release);
        // The store is seen before the load by a writer's barrier, not by an instruction here.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // A read that ends before one it holds inside leaves a hole, given up with the last.
        if (FIndex + 1 == FSlot->Depth) [[likely]]
          for (FSlot->Depth = FIndex; FSlot->Depth != 0 && !FSlot->Reading[FSlot->Depth - 1].load(std::memory_order_relaxed);)
            --FSlot->Depth;
        if (FUpdate.FWaiting.load(std::memory_order_relaxed)) [[unlikely]]
          FUpdate.NoteLeave();
        return;
      }
      LeaveCounted(FUpdate, FIndex);
    }
    TRead(const TRead&) = delete;
    TRead& operator=(const TRead&) = delete;

   private:
    // Static, so that the read's own fields never leave their registers for memory, where the
    // fences would have them stored and loaded again.
    struct TEntered {
      readcopyupdate::TReaderSlot* Slot;
      uint32_t Index;
    };
    static uint32_t Mark(readcopyupdate::TReaderSlot& ASlot, const TReadCopyUpdate& AUpdate) {
      const uint32_t index = ASlot.Depth++;
      ASlot.Epoch[index].store(AUpdate.FEpoch.load(std::memory_order_acquire), std::memory_order_release);
      ASlot.Reading[index].store(&AUpdate, std::memory_order_release);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      return index;
    }
    // Gives the thread a slot where it can have one, then reads through it or counts itself.
    static TEntered EnterSlowly(const TReadCopyUpdate& AUpdate);
    static void LeaveCounted(const TReadCopyUpdate& AUpdate, uint32_t APhase);

    const TReadCopyUpdate& FUpdate;
    // Null for a counted read.
    readcopyupdate::TReaderSlot* FSlot;
    // The slot's entry, or the phase a counted read counts in.
    uint32_t FIndex;
  };

  // Waits until every read of this domain that was open when it began has ended. Not from
  // inside a read of this domain on the same thread, which would wait for itself.
  void Synchronize() const;

 private:
  void NoteLeave() const;
  // Waits until no slot holds a read of this domain older than AEpoch.
  void WaitForSlotReads(uint64_t AEpoch) const;
  // Switches the phase and waits until no read counts in the old one.
  void WaitForCountedReads() const;
  template <class TDone>
  void WaitUntil(TDone&& ADone) const;

  // Raised by every Synchronize: a read of an older one began before it.
  mutable std::atomic<uint64_t> FEpoch{0};
  // Set while a writer waits for readers to leave.
  mutable std::atomic<bool> FWaiting{false};
  // Counts the leaves a waiting writer is told of; the writer sleeps on it (a futex).
  mutable std::atomic<uint32_t> FLeaves{0};
  // The counted reads of each phase, and the phase new ones count in.
  mutable std::atomic<uint32_t> FCounted[2] = {};
  mutable std::atomic<uint32_t> FPhase{0};
  // One writer at a time.
  mutable std::mutex FWriters;
};

}  // namespace rtl
