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
  const std::lock_guard lock(FMutex);
  if (FFailed || FStop) return false;
  const size_t queued = FPending.size() + FInFlight;
  if (queued != 0 && queued + ACount > FCapacity) return false;
  const auto* bytes = static_cast<const uint8_t*>(AData);
  FPending.insert(FPending.end(), bytes, bytes + ACount);
  if (FWaiting) FWake.notify_one();
  return true;
}

void TSendQueue::Run() {
  std::vector<uint8_t> sending;
  for (;;) {
    {
      std::unique_lock lock(FMutex);
      FInFlight = 0;
      FWaiting = true;
      FWake.wait(lock, [this] { return FStop || !FPending.empty(); });
      FWaiting = false;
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
    sending.clear();
    if (sending.capacity() > KeptCapacity) std::vector<uint8_t>().swap(sending);
  }
}

}  // namespace net
