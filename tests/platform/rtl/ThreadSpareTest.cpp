// The per-thread spare object: one scope at a time borrows it, others get their own.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/rtl/ThreadSpare.h"

namespace {

// Counts the objects alive and the returns of the thread's object.
struct TCounted {
  static inline int Alive = 0;
  static inline int Returns = 0;
  TCounted() { ++Alive; }
  ~TCounted() { --Alive; }
  std::vector<int> Items;
};

void CountReturn(TCounted& AObject) {
  ++TCounted::Returns;
  AObject.Items.clear();
}

struct TTag {};
using TSpare = rtl::TThreadSpare<TCounted, TTag, CountReturn>;

TEST(ThreadSpare, ScopesOnAThreadReuseOneObjectAndANestedScopeGetsItsOwn) {
  std::thread([] {
    const int returnsBefore = TCounted::Returns;
    const TCounted* first = nullptr;
    {
      const TSpare spare;
      spare->Items.assign(100, 1);
      first = &*spare;
      const TSpare nested;
      EXPECT_NE(&*nested, first);
      EXPECT_TRUE(nested->Items.empty());
    }
    EXPECT_EQ(TCounted::Returns - returnsBefore, 1);  // the nested scope's own object is not returned
    const TSpare again;
    EXPECT_EQ(&*again, first);
    EXPECT_TRUE(again->Items.empty());
    EXPECT_GE(again->Items.capacity(), 100u);
  }).join();
  // The thread's object went with the thread.
  EXPECT_EQ(TCounted::Alive, 0);
}

// Another thread_local's destructor may still borrow one after the spare is gone.
TEST(ThreadSpare, ScopeWhileTheThreadEndsGetsAnObjectOfItsOwn) {
  struct TLateUser {
    ~TLateUser() {
      const TSpare spare;
      spare->Items.push_back(1);
    }
  };
  std::thread([] {
    thread_local TLateUser late;  // made before the spare's owner, so destroyed after it
    static_cast<void>(&late);
    const TSpare spare;
  }).join();
  EXPECT_EQ(TCounted::Alive, 0);
}

}  // namespace
