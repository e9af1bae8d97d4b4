#pragma once
// Bytes waiting to go out on one connection, sent by a thread of the queue's own, so that
// whoever queues them never waits on the socket. The queue is bounded in bytes: what does not
// fit is refused whole, and the owner decides what becomes of the connection.
//
// While blocks keep coming, the thread sends what gathered and pauses a moment before it looks
// again, so that a Push rarely wakes it: a wake-up per block costs the pusher a system call
// and the thread a switch, and on a busy host those pile up behind the pushers' locks. Only a
// queue that stayed empty through a pause waits for a wake-up; a block arrives at most about
// one pause late.
//
// The bytes gather in chunks of a fixed size that the thread hands back once they are sent, so
// a busy queue copies each byte once and allocates nothing: a growing buffer would copy what it
// holds at each growth and touch fresh pages each batch. A queue that falls idle keeps one.
//
// Several queues may count their bytes together in one total, so that their owner can bound
// what all of them hold.
//
// Threads: Push from any thread; blocks pushed by one thread go out whole and in order.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/Socket.h"

namespace net {

class TSendQueue {
 public:
  // ASocket must outlive the queue, and AQueuedTotal (when given) too: the queue adds the bytes
  // it holds (queued and in flight) to it, and takes them off as they go.
  TSendQueue(TSocket& ASocket, size_t ACapacity, std::atomic<size_t>* AQueuedTotal = nullptr);
  // Shuts the socket down, which ends a write in progress, and joins the thread; bytes not
  // sent yet are dropped.
  ~TSendQueue();
  TSendQueue(const TSendQueue&) = delete;
  TSendQueue& operator=(const TSendQueue&) = delete;

  // Queues the bytes whole, or refuses them (false) when the bytes queued and in flight would
  // pass the capacity, or a write has failed. A block larger than the capacity is taken into
  // an empty queue, so a peer that keeps up gets even an outsized block.
  bool Push(const void* AData, size_t ACount);
  size_t Capacity() const { return FCapacity; }
  // Bytes queued and in flight; 0 once a write has failed.
  size_t Queued() const;
  // Waits until every byte queued so far has been written, a write has failed or ADeadline has
  // passed; true when everything went out. Whoever ends a connection calls it first, so that
  // what was queued before the end is not lost to a thread that had not run yet.
  bool WaitSent(std::chrono::steady_clock::time_point ADeadline);

  // How long the thread pauses between batches while blocks keep coming.
  static constexpr std::chrono::microseconds BatchPause{1000};

 private:
  using TChunk = std::vector<uint8_t>;
  static constexpr size_t ChunkSize = 64 * 1024;

  void Run();
  // An empty chunk with room for ChunkSize bytes, a spare one if there is one.
  TChunk TakeChunk();
  // ACount bytes have left the queue.
  void Released(size_t ACount);

  TSocket& FSocket;
  const size_t FCapacity;
  std::atomic<size_t>* const FQueuedTotal;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FSent;  // for WaitSent: the queue has emptied or failed
  std::vector<TChunk> FPending;  // in order; only the last one has room left
  std::vector<TChunk> FSpare;
  size_t FPendingCount = 0;  // bytes in FPending
  size_t FInFlight = 0;      // bytes the thread is writing
  bool FWaiting = false;  // the thread waits for bytes: a Push must wake it
  bool FPausing = false;  // the thread pauses between batches: a Push that fills the queue
                          // far wakes it
  bool FSentWaiting = false;  // WaitSent waits: the thread tells it when the queue empties
  bool FFailed = false;
  bool FStop = false;
  std::thread FThread;  // last: started once the members above exist
};

}  // namespace net
