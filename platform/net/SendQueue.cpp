#include "platform/net/SendQueue.h"

namespace net {
namespace {

// Bytes of buffer the thread keeps between batches; a rare long batch does not keep its memory.
constexpr size_t KeptCapacity = 64 * 1024;

}  // namespace

TSendQueue::TSendQueue(TSocket& ASocket, size_t ACapacity)
    : FSocket(ASocket), FCapacity(ACapacity), FThread(&TSendQueue::Run, this) {}

TSendQueue::~TSendQueue() {
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_one();
  FSocket.Shutdown();
  FThread.join();
}

bool TSendQueue::Push(const void* AData, size_t ACount) {
  bool wake = false;
  {
    const std::lock_guard lock(FMutex);
    if (FFailed || FStop) return false;
    const size_t queued = FPending.size() + FInFlight;
    if (queued != 0 && queued + ACount > FCapacity) return false;
    const auto* bytes = static_cast<const uint8_t*>(AData);
    FPending.insert(FPending.end(), bytes, bytes + ACount);
    // A pause is cut short before a fast pusher could fill the queue in it.
    wake = FWaiting || (FPausing && FPending.size() > FCapacity / 4);
    if (wake) FWaiting = FPausing = false;
  }
  // Woken after the lock is released, so that the thread does not wake only to wait for it.
  if (wake) FWake.notify_one();
  return true;
}

void TSendQueue::Run() {
  std::vector<uint8_t> sending;
  bool sent = false;  // the last round sent a batch: more is likely on its way
  for (;;) {
    {
      std::unique_lock lock(FMutex);
      FInFlight = 0;
      const auto ready = [this] { return FStop || !FPending.empty(); };
      if (sent && !ready()) {
        FPausing = true;
        FWake.wait_for(lock, BatchPause, [this] { return FStop || !FPausing; });
        FPausing = false;
      }
      if (!ready()) {
        FWaiting = true;
        FWake.wait(lock, ready);
        FWaiting = false;
      }
      if (FStop) return;
      sending.swap(FPending);
      FInFlight = sending.size();
    }
    try {
      FSocket.WriteAll(sending.data(), sending.size());
    } catch (const ESocketError&) {
      // The socket has shut itself down; the connection's reader ends with it.
      const std::lock_guard lock(FMutex);
      FFailed = true;
      FInFlight = 0;
      FPending = {};
      return;
    }
    sent = true;
    sending.clear();
    if (sending.capacity() > KeptCapacity) std::vector<uint8_t>().swap(sending);
  }
}

}  // namespace net
