#include "platform/net/SendQueue.h"

#include <algorithm>

namespace net {
namespace {

// Spare chunks a busy queue keeps: enough for the batches of a fast writer.
constexpr size_t KeptSpares = 16;

}  // namespace

TSendQueue::TSendQueue(TSocket& ASocket, size_t ACapacity, std::atomic<size_t>* AQueuedTotal)
    : FSocket(ASocket), FCapacity(ACapacity), FQueuedTotal(AQueuedTotal), FThread(&TSendQueue::Run, this) {}

TSendQueue::~TSendQueue() {
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_one();
  FSocket.Shutdown();
  FThread.join();
  Released(FPendingCount + FInFlight);
}

size_t TSendQueue::Queued() const {
  const std::lock_guard lock(FMutex);
  return FPendingCount + FInFlight;
}

void TSendQueue::Released(size_t ACount) {
  if (FQueuedTotal && ACount != 0) FQueuedTotal->fetch_sub(ACount, std::memory_order_relaxed);
}

TSendQueue::TChunk TSendQueue::TakeChunk() {
  if (FSpare.empty()) {
    TChunk chunk;
    chunk.reserve(ChunkSize);
    return chunk;
  }
  TChunk chunk = std::move(FSpare.back());
  FSpare.pop_back();
  return chunk;
}

bool TSendQueue::Push(const void* AData, size_t ACount) {
  bool wake = false;
  {
    const std::lock_guard lock(FMutex);
    if (FFailed || FStop) return false;
    const size_t queued = FPendingCount + FInFlight;
    if (queued != 0 && queued + ACount > FCapacity) return false;
    const auto* bytes = static_cast<const uint8_t*>(AData);
    for (size_t left = ACount; left > 0;) {
      if (FPending.empty() || FPending.back().size() == ChunkSize) FPending.push_back(TakeChunk());
      TChunk& last = FPending.back();
      const size_t step = std::min(left, ChunkSize - last.size());
      last.insert(last.end(), bytes, bytes + step);
      bytes += step;
      left -= step;
    }
    FPendingCount += ACount;
    if (FQueuedTotal) FQueuedTotal->fetch_add(ACount, std::memory_order_relaxed);
    // A pause is cut short before a fast pusher could fill the queue in it.
    wake = FWaiting || (FPausing && FPendingCount > FCapacity / 4);
    if (wake) FWaiting = FPausing = false;
  }
  // Woken after the lock is released, so that the thread does not wake only to wait for it.
  if (wake) FWake.notify_one();
  return true;
}

bool TSendQueue::WaitSent(std::chrono::steady_clock::time_point ADeadline) {
  std::unique_lock lock(FMutex);
  const auto sent = [this] { return FFailed || (FPendingCount == 0 && FInFlight == 0); };
  FSentWaiting = true;
  const bool done = FSent.wait_until(lock, ADeadline, sent);
  FSentWaiting = false;
  return done && !FFailed;
}

void TSendQueue::Run() {
  std::vector<TChunk> sending;
  bool sent = false;  // the last round sent a batch: more is likely on its way
  for (;;) {
    {
      std::unique_lock lock(FMutex);
      Released(FInFlight);
      FInFlight = 0;
      for (TChunk& chunk : sending) {
        if (FSpare.size() >= KeptSpares) break;
        chunk.clear();
        FSpare.push_back(std::move(chunk));
      }
      sending.clear();
      if (FSentWaiting && FPending.empty()) FSent.notify_all();
      const auto ready = [this] { return FStop || !FPending.empty(); };
      if (sent && !ready()) {
        FPausing = true;
        FWake.wait_for(lock, BatchPause, [this] { return FStop || !FPausing; });
        FPausing = false;
      }
      if (!ready()) {
        // Idle: the spares go but one.
        if (FSpare.size() > 1) FSpare.resize(1);
        FWaiting = true;
        FWake.wait(lock, ready);
        FWaiting = false;
      }
      if (FStop) return;
      sending.swap(FPending);
      FInFlight = FPendingCount;
      FPendingCount = 0;
    }
    try {
      for (const TChunk& chunk : sending) FSocket.WriteAll(chunk.data(), chunk.size());
    } catch (const ESocketError&) {
      // The socket has shut itself down; the connection's reader ends with it.
      const std::lock_guard lock(FMutex);
      FFailed = true;
      Released(FInFlight + FPendingCount);
      FInFlight = 0;
      FPending = {};
      FPendingCount = 0;
      FSpare = {};
      FSent.notify_all();
      return;
    }
    sent = true;
  }
}

}  // namespace net
