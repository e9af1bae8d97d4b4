#include "platform/os/MemoryUsage.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// Anonymous pages mapped and touched directly, as the heap does for large blocks; the
// sanitizer's allocator would keep freed heap blocks in quarantine.
class MemoryUsage : public ::testing::Test {
 protected:
  static constexpr size_t Size = 64u << 20;

  void MapAndTouch() {
    FBlock = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(FBlock, MAP_FAILED);
    std::memset(FBlock, 1, Size);
  }
  void Unmap() {
    if (FBlock != MAP_FAILED) munmap(FBlock, Size);
    FBlock = MAP_FAILED;
  }
  void TearDown() override { Unmap(); }

  void* FBlock = MAP_FAILED;
};

TEST_F(MemoryUsage, FollowsTouchedAndReleasedMemory) {
  const uint64_t before = os::GetMemoryUsage();
  EXPECT_GT(before, 0u);
  MapAndTouch();
  const uint64_t during = os::GetMemoryUsage();
  EXPECT_GE(during, before + Size / 2);
  Unmap();
  EXPECT_LE(os::GetMemoryUsage(), during - Size / 2);
}

TEST_F(MemoryUsage, ChildAfterForkReadsItsOwnFigure) {
  MapAndTouch();
  const uint64_t parent = os::GetMemoryUsage();  // the parent's figure is open now
  const pid_t child = fork();
  if (child == 0) {
    Unmap();
    _exit(os::GetMemoryUsage() <= parent - Size / 2 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child read the parent's memory figure";
}

}  // namespace
