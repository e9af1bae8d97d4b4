/*
 * Measures elapsed monotonic nanoseconds over one or more runs: FElapsed sums the finished runs
 * and FStartTimeStamp marks where the current run began.
 */
#include "platform/os/Stopwatch.h"

namespace os {

void TStopwatch::Start() {
  if (FRunning) return;
  FStartTimeStamp = GetTimeStamp();
  FRunning = true;
}

void TStopwatch::Stop() {
  if (!FRunning) return;
  FElapsed += GetTimeStamp() - FStartTimeStamp;
  FRunning = false;
}

void TStopwatch::Reset() {
  FElapsed = 0;
  FRunning = false;
}

void TStopwatch::Restart() {
  FElapsed = 0;
  FStartTimeStamp = GetTimeStamp();
  FRunning = true;
}

int64_t TStopwatch::ElapsedTicks() const {
  // For example, a 2 s run, then Stop, then Start and a read 1 s later gives 3'000'000'000 ticks.
  return FRunning ? FElapsed + GetTimeStamp() - FStartTimeStamp : FElapsed;
}

}  // namespace os
