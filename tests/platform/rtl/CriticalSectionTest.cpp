#include "platform/rtl/CriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

TEST(CriticalSection, ThreadsTakeTurns) {
  TCriticalSection cs;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        TCriticalSectionGuard outer(cs);
        TCriticalSectionGuard inner(cs);
        ++counter;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
}
