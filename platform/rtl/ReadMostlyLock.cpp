#include "platform/rtl/ReadMostlyLock.h"

#include <pthread.h>

#include <chrono>

#include "platform/rtl/Futex.h"
#include "platform/rtl/ProcessBarrier.h"

namespace rtl {

namespace readmostly {
constinit thread_local TReaderSlot* tReaderSlot = nullptr;
}  // namespace readmostly

namespace {

using readmostly::TReaderSlot;
using readmostly::tReaderSlot;

// How long a writer keeps new readers out while it waits for those inside: one of them may wait
// for a reader that cannot come in while the writer holds the lock.
constexpr std::chrono::milliseconds kHoldingWait{1};
// How long it then lets readers in again at most, waiting for those inside to leave, before it
// tries again.
constexpr std::chrono::milliseconds kOpenWait{100};

// Every slot ever made, newest first.
std::atomic<TReaderSlot*> gSlots{nullptr};

TReaderSlot* ClaimSlot() {
  for (TReaderSlot* slot = gSlots.load(std::memory_order_acquire); slot; slot = slot->Next) {
    bool claimed = false;
    if (!slot->Claimed.load(std::memory_order_relaxed) &&
        slot->Claimed.compare_exchange_strong(claimed, true, std::memory_order_acquire))
      return slot;
  }
  auto* slot = new TReaderSlot;
  slot->Claimed.store(true, std::memory_order_relaxed);
  slot->Next = gSlots.load(std::memory_order_relaxed);
  while (!gSlots.compare_exchange_weak(slot->Next, slot, std::memory_order_release, std::memory_order_relaxed)) {
  }
  return slot;
}

// Once the thread is ending, its slot goes to a later thread and its reads are counted.
constinit thread_local bool tEnding = false;
struct TSlotOwner {
  TReaderSlot* Slot = nullptr;
  ~TSlotOwner() {
    tEnding = true;
    // A read still open would be left without its entry; the slot then stays the thread's.
    if (!Slot || Slot->Depth != 0) return;
    tReaderSlot = nullptr;
    Slot->Claimed.store(false, std::memory_order_release);
  }
};
thread_local TSlotOwner tSlotOwner;

// In a child of fork only the thread that forked goes on: the slots of the others are emptied
// and free, so that a read they had open, or were taking, keeps no writer waiting there.
void ForgetOtherThreadsReads() {
  for (TReaderSlot* slot = gSlots.load(std::memory_order_relaxed); slot; slot = slot->Next) {
    if (slot == tReaderSlot) continue;
    for (std::atomic<const TReadMostlyLock*>& entry : slot->Reading) entry.store(nullptr, std::memory_order_relaxed);
    slot->Depth = 0;
    slot->Claimed.store(false, std::memory_order_relaxed);
  }
}
[[maybe_unused]] const bool ForkHandlerRegistered = (::pthread_atfork(nullptr, nullptr, ForgetOtherThreadsReads), true);

}  // namespace

void TReadMostlyLock::NoteLeave() {
  FLeaves.fetch_add(1, std::memory_order_release);
  FutexWake(FLeaves);
}

void TReadMostlyLock::WaitWhileHeld() {
  uint32_t word = FWord.load(std::memory_order_relaxed);
  while (word & kWriterHolds) {
    FutexWait(FWord, word);
    word = FWord.load(std::memory_order_relaxed);
  }
}

void TReadMostlyLock::BackOff(TReaderSlot& ASlot) {
  ASlot.Reading[--ASlot.Depth].store(nullptr, std::memory_order_release);
  NoteLeave();
  WaitWhileHeld();
}

void TReadMostlyLock::CountIn() {
  while (FWord.fetch_add(1, std::memory_order_acquire) & kWriterHolds) {
    if (FWord.fetch_sub(1, std::memory_order_relaxed) & kWriterWaits) NoteLeave();
    WaitWhileHeld();
  }
}

void TReadMostlyLock::LockSharedSlowly() {
  TReaderSlot* slot = tReaderSlot;
  if (!slot && !tEnding && HasProcessBarrier()) {
    slot = ClaimSlot();
    tSlotOwner.Slot = slot;
    tReaderSlot = slot;
  }
  for (;;) {
    if (!slot || slot->Depth == slot->kDepth) return CountIn();
    slot->Reading[slot->Depth++].store(this, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!(FWord.load(std::memory_order_acquire) & kWriterHolds)) return;
    BackOff(*slot);
  }
}

void TReadMostlyLock::UnlockSharedSlowly() {
  if (TReaderSlot* const slot = tReaderSlot)
    for (uint32_t i = slot->Depth; i-- > 0;) {
      if (slot->Reading[i].load(std::memory_order_relaxed) != this) continue;
      // Left out of order: the entries inside it move down one.
      for (uint32_t inner = i; inner + 1 < slot->Depth; ++inner)
        slot->Reading[inner].store(slot->Reading[inner + 1].load(std::memory_order_relaxed), std::memory_order_release);
      slot->Reading[--slot->Depth].store(nullptr, std::memory_order_release);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (FWord.load(std::memory_order_relaxed) & kWriterWaits) NoteLeave();
      return;
    }
  if (FWord.fetch_sub(1, std::memory_order_release) & kWriterWaits) NoteLeave();
}

bool TReadMostlyLock::InSomeSlot() const {
  // From the top down: a read left out of order moves the entries above it down, lowest first.
  for (const TReaderSlot* slot = gSlots.load(std::memory_order_acquire); slot; slot = slot->Next)
    for (uint32_t i = slot->kDepth; i-- > 0;)
      if (slot->Reading[i].load(std::memory_order_acquire) == this) return true;
  return false;
}

bool TReadMostlyLock::SlotReadersLeaveWithin(std::chrono::nanoseconds AWhile) {
  const auto until = std::chrono::steady_clock::now() + AWhile;
  for (;;) {
    const uint32_t leaves = FLeaves.load(std::memory_order_acquire);
    if (!InSomeSlot()) return true;
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return false;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
    FutexWait(FLeaves, leaves, &timeout);
  }
}

void TReadMostlyLock::lock() {
  FWriters.lock();
  FWord.fetch_or(kWriterWaits, std::memory_order_relaxed);
  for (;;) {
    const uint32_t leaves = FLeaves.load(std::memory_order_acquire);
    uint32_t word = FWord.load(std::memory_order_relaxed);
    if ((word & kReaders) != 0 || !FWord.compare_exchange_strong(word, word | kWriterHolds, std::memory_order_acquire,
                                                                 std::memory_order_relaxed)) {
      // Until a counted reader leaves.
      FutexWait(FLeaves, leaves);
      continue;
    }
    // New readers are kept out while those in slots leave.
    if (!HasProcessBarrier()) break;
    ProcessBarrier();
    if (SlotReadersLeaveWithin(kHoldingWait)) break;
    // One of them may wait for a reader that cannot come in: readers go in again until those in
    // slots have left, or for a while, before the writer tries again.
    FWord.fetch_and(~kWriterHolds, std::memory_order_release);
    FutexWake(FWord);
    SlotReadersLeaveWithin(kOpenWait);
  }
  FWord.fetch_and(~kWriterWaits, std::memory_order_relaxed);
}

void TReadMostlyLock::unlock() {
  FWord.fetch_and(~kWriterHolds, std::memory_order_release);
  FutexWake(FWord);
  FWriters.unlock();
}

}  // namespace rtl
