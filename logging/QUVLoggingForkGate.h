#pragma once
// The library's part of a guard a host's thread may hold while another forks, when an entry
// takes it too (a date range's bounds, a file handler's names). Such a guard is held only
// inside the fork gate, which the step before a fork closes once no thread is inside: in the
// child every such guard is free. The guards stay plain mutexes, in the layout that hosts built
// against earlier headers know, and nothing has to join a list when it is made.
#include <mutex>

// Passes the gate, then takes AGuard; lets both go at its end. A thread may nest them; the
// gated part takes none of the locks the step before a fork takes.
class TQUVForkGatedLock {
 public:
  explicit TQUVForkGatedLock(std::mutex& AGuard);
  ~TQUVForkGatedLock();
  TQUVForkGatedLock(const TQUVForkGatedLock&) = delete;
  TQUVForkGatedLock& operator=(const TQUVForkGatedLock&) = delete;

 private:
  std::mutex& FGuard;
};
