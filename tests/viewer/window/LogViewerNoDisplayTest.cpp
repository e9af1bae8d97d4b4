// The LogViewer program where no display can be reached: one line on the standard error
// stream and exit code 1, whether no display is named or the one named is not there.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/os/ChildOutput.h"

namespace {

TEST(LogViewerWithoutDisplay, SaysSoInOneLineAndEndsWithExitCodeOne) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quv_log_viewer_no_display_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The X server's platform either way: the offscreen one the suites use needs no display.
  for (const std::string display : {"-u DISPLAY", "DISPLAY=:64999"}) {
    const std::string command = "env -u WAYLAND_DISPLAY " + display + " QT_QPA_PLATFORM=xcb HOME='" +
                                folder.string() + "' XDG_DOCUMENTS_DIR='" + folder.string() + "' '" +
                                QUV_LOG_VIEWER + "' 2>&1 >/dev/null";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string said;
    for (std::string line; !(line = quv::test::ReadLine(child)).empty();) said += line;
    const int status = quv::test::Finish(child);
    EXPECT_EQ(said, "LogViewer: no display found (DISPLAY or WAYLAND_DISPLAY must name a running one)\n") << display;
    ASSERT_TRUE(WIFEXITED(status)) << display;
    EXPECT_EQ(WEXITSTATUS(status), 1) << display;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "LogViewer.config")) << "no window ran";
  std::filesystem::remove_all(folder);
}

}  // namespace
