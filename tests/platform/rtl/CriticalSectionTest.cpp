#include "platform/rtl/CriticalSection.h"

#include <gtest/gtest.h>

#include <thread>

using namespace rtl;

TEST(CriticalSection, IsReentrantAndExclusive) {
  TCriticalSection cs;
  {
    TCriticalSectionGuard outer(cs);
    TCriticalSectionGuard inner(cs);  // the same thread enters again
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = cs.TryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
  }
  bool otherGotIt = false;
  std::thread([&] {
    otherGotIt = cs.TryEnter();
    if (otherGotIt) cs.Leave();
  }).join();
  EXPECT_TRUE(otherGotIt);
}
