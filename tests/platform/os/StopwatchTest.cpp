#include "platform/os/Stopwatch.h"

#include <gtest/gtest.h>

namespace {

// Spins until the clock has moved on: no sleeping, just a bound on the wait.
void WaitForClockToAdvance(int64_t ATicks) {
  const int64_t start = os::TStopwatch::GetTimeStamp();
  while (os::TStopwatch::GetTimeStamp() - start < ATicks) {
  }
}

TEST(Stopwatch, RunsStopsAndResumes) {
  os::TStopwatch watch;
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedTicks(), 0);

  watch.Start();
  WaitForClockToAdvance(2'000'000);  // 2 ms
  watch.Stop();
  const int64_t first = watch.ElapsedTicks();
  EXPECT_GE(first, 2'000'000);
  EXPECT_GE(watch.ElapsedMilliseconds(), 2);
  WaitForClockToAdvance(1'000'000);
  EXPECT_EQ(watch.ElapsedTicks(), first) << "a stopped watch keeps its time";

  watch.Start();
  WaitForClockToAdvance(1'000'000);
  EXPECT_GE(watch.ElapsedTicks(), first + 1'000'000) << "Start resumes from the kept time";

  // From zero: no more than the time between the readings around it, however long that was.
  const int64_t before = os::TStopwatch::GetTimeStamp();
  watch.Restart();
  const int64_t restarted = watch.ElapsedTicks();
  EXPECT_LE(restarted, os::TStopwatch::GetTimeStamp() - before);
  EXPECT_TRUE(watch.IsRunning());
  watch.Reset();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedTicks(), 0);
}

}  // namespace
