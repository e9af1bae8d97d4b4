#include "platform/rtl/ThreadBias.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/WaitBound.h"
#include "tests/platform/rtl/ThreadStates.h"

using namespace rtl;

// A child forked while the bias's thread is in ends the bias at once: that thread is not there.
TEST(ThreadBias, AChildOfForkEndsABiasWhoseThreadWasIn) {
  TThreadBias bias;
  std::atomic<bool> in{false}, release{false};
  std::thread holder([&] {
    in = bias.In();
    while (!release.load()) std::this_thread::yield();
    if (in) bias.Out();
  });
  ASSERT_TRUE(SetSoon(in));
  const pid_t child = ::fork();
  if (child == 0) ::_exit(!bias.In() && bias.End() && !bias.In() ? 0 : 1);
  release = true;
  holder.join();
  EXPECT_EQ(ExitStatusSoon(child), 0);
  // The parent's bias is untouched: the holder was in and out, so another thread ends it now.
  EXPECT_FALSE(bias.In());
  EXPECT_TRUE(bias.End(false));
}
