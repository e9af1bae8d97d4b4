#include "platform/rtl/ReadCopyUpdate.h"

#include <pthread.h>

#include "platform/rtl/Futex.h"
#include "platform/rtl/ProcessBarrier.h"

namespace rtl {

namespace readcopyupdate {
constinit thread_local TReaderSlot* tReaderSlot = nullptr;
}  // namespace readcopyupdate

namespace {

using readcopyupdate::TReaderSlot;
using readcopyupdate::tReaderSlot;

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
// and free, so that a read they had open keeps no writer waiting there.
void ForgetOtherThreadsReads() {
  for (TReaderSlot* slot = gSlots.load(std::memory_order_relaxed); slot; slot = slot->Next) {
    if (slot == tReaderSlot) continue;
    for (std::atomic<const TReadCopyUpdate*>& entry : slot->Reading) entry.store(nullptr, std::memory_order_relaxed);
    slot->Depth = 0;
    slot->Claimed.store(false, std::memory_order_relaxed);
  }
}
[[maybe_unused]] const bool ForkHandlerRegistered = (::pthread_atfork(nullptr, nullptr, ForgetOtherThreadsReads), true);

}  // namespace

TReadCopyUpdate::TRead::TEntered TReadCopyUpdate::TRead::EnterSlowly(const TReadCopyUpdate& AUpdate) {
  TReaderSlot* slot = tReaderSlot;
  if (!slot && !tEnding && HasProcessBarrier()) {
    slot = ClaimSlot();
    tSlotOwner.Slot = slot;
    tReaderSlot = slot;
  }
  if (slot && slot->Depth < slot->kDepth) return {slot, Mark(*slot, AUpdate)};
  for (;;) {
    const uint32_t phase = AUpdate.FPhase.load();
    AUpdate.FCounted[phase].fetch_add(1);
    if (AUpdate.FPhase.load() == phase) return {nullptr, phase};
    // A writer switched the phase meanwhile and may not have seen this count.
    LeaveCounted(AUpdate, phase);
  }
}

void TReadCopyUpdate::TRead::LeaveCounted(const TReadCopyUpdate& AUpdate, uint32_t APhase) {
  AUpdate.FCounted[APhase].fetch_sub(1);
  if (AUpdate.FWaiting.load()) AUpdate.NoteLeave();
}

void TReadCopyUpdate::NoteLeave() const {
  FLeaves.fetch_add(1, std::memory_order_release);
  FutexWake(FLeaves);
}

template <class TDone>
void TReadCopyUpdate::WaitUntil(TDone&& ADone) const {
  for (;;) {
    const uint32_t leaves = FLeaves.load(std::memory_order_acquire);
    if (ADone()) return;
    FutexWait(FLeaves, leaves);
  }
}

void TReadCopyUpdate::WaitForSlotReads(uint64_t AEpoch) const {
  for (const TReaderSlot* slot = gSlots.load(std::memory_order_acquire); slot; slot = slot->Next)
    WaitUntil([&] {
      for (uint32_t i = 0; i < TReaderSlot::kDepth; ++i)
        if (slot->Reading[i].load(std::memory_order_acquire) == this &&
            slot->Epoch[i].load(std::memory_order_acquire) < AEpoch)
          return false;
      return true;
    });
}

void TReadCopyUpdate::WaitForCountedReads() const {
  const uint32_t old = FPhase.load(std::memory_order_relaxed);
  FPhase.store(old ^ 1);
  WaitUntil([&] { return FCounted[old].load() == 0; });
}

void TReadCopyUpdate::Synchronize() const {
  const std::lock_guard writers(FWriters);
  const uint64_t epoch = FEpoch.fetch_add(1, std::memory_order_release) + 1;
  FWaiting.store(true);
  // From here a reader is either seen in its slot or loads what was published before.
  if (HasProcessBarrier()) ProcessBarrier();
  WaitForSlotReads(epoch);
  WaitForCountedReads();
  FWaiting.store(false, std::memory_order_relaxed);
}

}  // namespace rtl
