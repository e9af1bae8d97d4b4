/*
 * Checks that GetProcessID and GetThreadID give the kernel's ids, that another thread gets a
 * different id, and that a forked child gets its own ids even after the parent has cached them. It
 * also checks that GetProgramFileName gives the absolute path of this test binary, os_tests.
 */
#include "platform/os/ProcessInfo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

namespace {

TEST(ProcessInfo, ProcessAndThreadIdsAreTheKernels) {
  EXPECT_EQ(os::GetProcessID(), static_cast<uint32_t>(getpid()));
  // The main thread's kernel id is the process id; another thread has its own task entry.
  EXPECT_EQ(os::GetThreadID(), os::GetProcessID());
  // The id is taken on a separate thread and compared with the main thread's.
  const uint32_t other = std::async(std::launch::async, [] { return os::GetThreadID(); }).get();
  EXPECT_NE(other, os::GetThreadID());
  EXPECT_NE(other, 0u);
}

TEST(ProcessInfo, ChildAfterForkGetsItsOwnIds) {
  const uint32_t parent = os::GetProcessID();  // cached in this thread now
  ASSERT_EQ(os::GetThreadID(), parent);
  const pid_t child = fork();
  if (child == 0) {
    // The child compares against getpid and gettid and requires a pid different from its parent's.
    const bool own = os::GetProcessID() == static_cast<uint32_t>(getpid()) &&
                     os::GetThreadID() == static_cast<uint32_t>(gettid()) &&
                     os::GetProcessID() != parent;
    // _exit skips the test framework's exit handlers in the child, and the exit status carries the
    // result to the parent.
    _exit(own ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child reported the parent's ids";
}

TEST(ProcessInfo, ProgramFileNameIsThisExecutable) {
  const std::filesystem::path program = os::GetProgramFileName();
  EXPECT_TRUE(program.is_absolute());
  // The test binary is named os_tests.
  EXPECT_EQ(program.filename(), "os_tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(program));
}

}  // namespace
