#include "platform/os/Stopwatch.h"
#include "platform/rtl/HotPath.h"

#include <time.h>

namespace os {

QUV_HOT_PATH
int64_t TStopwatch::GetTimeStamp() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * Frequency + now.tv_nsec;
}

QUV_HOT_PATH
int64_t TStopwatch::GetCoarseTimeStamp() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * Frequency + now.tv_nsec;
}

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
  return FRunning ? FElapsed + GetTimeStamp() - FStartTimeStamp : FElapsed;
}

}  // namespace os
