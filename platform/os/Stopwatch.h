#pragma once
// A high-resolution stopwatch over the monotonic clock. One object is not locked: a stopwatch
// shared by several threads needs the owner's guard.
#include <time.h>

#include <cstdint>

namespace os {

class TStopwatch {
 public:
  // Ticks per second of GetTimeStamp and ElapsedTicks: the clock counts nanoseconds.
  static constexpr int64_t Frequency = 1'000'000'000;
  // Inline, as every log entry reads the clocks: a call into the library would touch its pages.
  static int64_t GetTimeStamp() { return Read(CLOCK_MONOTONIC); }
  // The monotonic clock as of the system's last timer tick (a few milliseconds ago at most):
  // a reading costs a few nanoseconds, a tenth of GetTimeStamp's.
  static int64_t GetCoarseTimeStamp() { return Read(CLOCK_MONOTONIC_COARSE); }

  void Start();    // runs on from the elapsed time so far
  void Stop();     // keeps the elapsed time
  void Reset();    // stopped, zero
  void Restart();  // zero, running
  bool IsRunning() const { return FRunning; }

  int64_t ElapsedTicks() const;
  int64_t ElapsedMicroseconds() const { return ElapsedTicks() / 1'000; }
  int64_t ElapsedMilliseconds() const { return ElapsedTicks() / 1'000'000; }

 private:
  static int64_t Read(clockid_t AClock) {
    timespec now{};
    ::clock_gettime(AClock, &now);
    return static_cast<int64_t>(now.tv_sec) * Frequency + now.tv_nsec;
  }

  int64_t FElapsed = 0;  // ticks up to the last Stop
  int64_t FStartTimeStamp = 0;
  bool FRunning = false;
};

}  // namespace os
