#include "platform/rtl/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace rtl;

namespace {

// The test runner's own command line, as main got it (before the test flags were taken out).
TEST(CommandLine, ParamsAreTheArgumentsTheProgramGot) {
  const std::vector<std::string> argv = testing::internal::GetArgvs();
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(ParamCount(), static_cast<int>(argv.size()) - 1);
  for (int i = 1; i <= ParamCount(); ++i) EXPECT_EQ(ParamStr(i), argv[static_cast<size_t>(i)]) << i;

  const std::filesystem::path program = ParamStr(0);
  EXPECT_TRUE(program.is_absolute()) << program;
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  EXPECT_EQ(program.filename(), std::filesystem::path(argv[0]).filename());

  EXPECT_EQ(ParamStr(-1), "");
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
}

}  // namespace
