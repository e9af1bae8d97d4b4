#include "platform/os/ProcessInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

namespace {

TEST(ProcessInfo, ProcessAndThreadIdsAreTheKernels) {
  EXPECT_EQ(os::GetProcessID(), static_cast<uint32_t>(getpid()));
  // The main thread's kernel id is the process id; another thread has its own task entry.
  EXPECT_EQ(os::GetThreadID(), os::GetProcessID());
  const uint32_t other = std::async(std::launch::async, [] { return os::GetThreadID(); }).get();
  EXPECT_NE(other, os::GetThreadID());
  EXPECT_NE(other, 0u);
}

TEST(ProcessInfo, ProgramFileNameIsThisExecutable) {
  const std::filesystem::path program = os::GetProgramFileName();
  EXPECT_TRUE(program.is_absolute());
  EXPECT_EQ(program.filename(), "os_tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(program));
}

}  // namespace
