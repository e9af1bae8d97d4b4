// A child process that exits with the hooks on ends cleanly.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace uiloggers::test {
namespace {

TEST(ExitTest, AHostExitsCleanlyWithTheHooksOn) {
  // Standard error joins the output, so a sanitizer's report shows in the failure.
  FILE* child = popen((std::string("'") + QUV_EXIT_HOST + "' 2>&1").c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), child)) > 0) output.append(buffer.data(), n);
  const int status = pclose(child);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("hooked\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
}

}  // namespace
}  // namespace uiloggers::test
