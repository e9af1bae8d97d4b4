#pragma once
// Receives a socket's bytes on a thread of its own, ahead of the reads, holding up to a limit
// (and what one receive adds beyond it, a block at most).
// A reader whose work per byte is slower than a fast sender's then keeps the sender's queue for
// it short: the bytes wait here instead of in the sender's queue, which may close the peer when
// it grows too long.
//
// The bytes go into blocks mapped with their pages in place: touching fresh pages one by one
// costs more than receiving the bytes. A consumed block is kept for reuse, so a reader that
// keeps up touches no fresh memory; a block given up goes back to the system.
//
// Threads: one reader receives; Stop and the queries may come from any thread.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace net {

class TReadAhead {
 public:
  static constexpr size_t BlockSize = size_t(2) * 1024 * 1024;

  // Starts receiving from ADescriptor, which must stay open until destruction; it waits while
  // ALimit bytes or more are held.
  TReadAhead(int ADescriptor, size_t ALimit);
  // Stops and ends the thread; a receive in progress is ended by shutting the socket's
  // receiving side down.
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // As recv does: waits until bytes are held and moves up to ACount of them into ABuffer,
  // returning their count; 0 once the peer has closed (or Stop was called) and every byte is
  // taken; -1 with errno set when the receiving failed, once every byte is taken, and 0 after
  // that, as a socket reports an error once.
  ssize_t Receive(void* ABuffer, size_t ACount);
  // True when a Receive would not wait (bytes are held, or the receiving has ended) by
  // ADeadline (none: no limit).
  bool WaitReadable(const std::optional<std::chrono::steady_clock::time_point>& ADeadline);
  // Bytes are held, or more may come.
  bool HasMore();
  size_t Held();
  // No more is taken in: the thread ends once its receive in progress returns, and a Receive
  // waiting for bytes returns.
  void Stop();

 private:
  class TBlock;
  void Run();
  // Under the lock: a Receive would not wait.
  bool Ready() const { return FHeld > 0 || FEnded || FStopped; }
  // The block the thread receives into next, with room; null when it is stopped or no block
  // could be had (the receiving then ends). Called without the lock held.
  TBlock* BlockWithRoom();

  const int FDescriptor;
  const size_t FLimit;
  std::mutex FLock;
  std::condition_variable FArrived, FRoom;
  // Received bytes in order: the front block's are read next, the back block is filled.
  std::deque<std::unique_ptr<TBlock>> FBlocks;
  std::vector<std::unique_ptr<TBlock>> FSpare;
  size_t FHeld = 0;
  bool FEnded = false;  // the peer closed or receiving failed
  int FError = 0;
  bool FStopped = false;
  std::thread FThread;  // last: it starts once the fields stand
};

}  // namespace net
