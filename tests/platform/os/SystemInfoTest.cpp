/*
 * Checks that DescribeSystem builds one line from os-release text and kernel name, release and
 * machine, with the distribution first and the kernel after. Also checks that GetSystemInformation
 * on the running machine names its kernel release and has no line break.
 */
#include "platform/os/SystemInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

TEST(SystemInfo, DescribesDistributionThenKernel) {
  // The Fedora case strips single quotes, unescapes the inner quotes and skips the comment line.
  // The empty case shows the kernel name standing in when no distribution is named.
  const struct {
    const char* OsRelease;
    const char* Expected;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-13-amd64 x86_64"},
      {"# comment\nNAME=Fedora\nVERSION='39 (Server \\'Edition\\')'\n",
       "Fedora 39 (Server 'Edition'), Linux 6.1.0-13-amd64 x86_64"},
      {"NAME=Alpine\n", "Alpine, Linux 6.1.0-13-amd64 x86_64"},
      {"", "Linux, Linux 6.1.0-13-amd64 x86_64"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::DescribeSystem(c.OsRelease, "Linux", "6.1.0-13-amd64", "x86_64"), c.Expected)
        << c.OsRelease;
}

TEST(SystemInfo, ThisMachineNamesItsKernelRelease) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const std::string info = os::GetSystemInformation();
  // The release comes from uname on the same machine, so it must appear whatever distribution the
  // test runs on.
  EXPECT_NE(info.find(names.release), std::string::npos) << info;
  EXPECT_EQ(info.find('\n'), std::string::npos);
}

}  // namespace
