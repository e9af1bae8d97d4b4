#pragma once
// Bytes waiting to go out on one connection, sent by a thread of the queue's own, so that
// whoever queues them never waits on the socket. The queue is bounded in bytes: what does not
// fit is refused whole, and the owner decides what becomes of the connection.
//
// Threads: Push from any thread; blocks pushed by one thread go out whole and in order.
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
  // ASocket must outlive the queue.
  TSendQueue(TSocket& ASocket, size_t ACapacity);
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

 private:
  void Run();

  TSocket& FSocket;
  const size_t FCapacity;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::vector<uint8_t> FPending;
  size_t FInFlight = 0;  // bytes the thread is writing
  bool FWaiting = false;  // the thread waits for bytes: a Push must wake it
  bool FFailed = false;
  bool FStop = false;
  std::thread FThread;  // last: started once the members above exist
};

}  // namespace net
