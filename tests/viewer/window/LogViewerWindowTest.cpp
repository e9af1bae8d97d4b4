// The LogViewer program fed by the sample host in a real window on an X server of its own
// (Xvfb, 1024 x 768), photographed by the demo's camera (ViewerScreenshot) while connected:
// the window centred, the Error icon in the Level column, the host's picture in the Value
// cell, the odd-row shade and Connect disabled. The camera then closes the window as a person
// would: the viewer ends normally and keeps what its command line said. The picture is kept
// in QUV_SCREENSHOT_DIR when set, else in the temporary folder; the test prints where. And one
// close, sent while a host streams entries to the viewer as fast as it can, ends the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "examples/ViewerWindow.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/fmx/Bitmap.h"
#include "platform/rtl/Strings.h"
#include "tests/platform/fmx/XvfbDisplay.h"
#include "tests/platform/os/ChildOutput.h"

namespace {

using quv::test::Finish;
using quv::test::ReadLine;
using quv::test::TChild;

// The number in AText after AKey, up to the next character that is no digit.
int NumberAfter(const std::string& AText, const std::string& AKey) {
  const size_t at = AText.find(AKey);
  if (at == std::string::npos) return -1;
  const size_t from = at + AKey.size();
  size_t to = from;
  while (to < AText.size() && std::isdigit(static_cast<unsigned char>(AText[to]))) ++to;
  return rtl::StrToIntDef(AText.substr(from, to - from), -1);
}

class LogViewerWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SkipReason = fmx::test::TXvfbDisplay::Start(1024, 768); }
  static void TearDownTestSuite() { fmx::test::TXvfbDisplay::Stop(); }
  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    FFolder = std::filesystem::temp_directory_path() / ("quv_log_viewer_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(FFolder / "viewer");
  }
  void TearDown() override {
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder);
  }

  // Runs ACommand with its files (documents, registry store, home) in AFolder; the first line
  // of its output is its process id.
  static TChild Start(const std::filesystem::path& AFolder, const std::string& ACommand) {
    const std::string folder = "'" + AFolder.string() + "'";
    const std::string command = "echo $$; HOME=" + folder + " XDG_DOCUMENTS_DIR=" + folder + " QUV_REGISTRY_DIR=" +
                                folder + " exec " + ACommand + " 2>&1";
    return TChild(::popen(command.c_str(), "r"));
  }

  // Where the picture stays for a person to look at.
  static std::filesystem::path PicturePath() {
    const char* dir = std::getenv("QUV_SCREENSHOT_DIR");
    return std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().c_str()) / "LogViewerWindow.png";
  }

  static inline std::string SkipReason;
  std::filesystem::path FFolder;
};

// Where the form's parts are in the window (client coordinates): the rows below the column
// header; from the tree's left edge (inside its margin of 5 and its frame), the visible columns
// of 30 and 20 more per level of the deepest row (the tour nests two levels deep, in its nested
// work and in the order's members), 150, the stretched Level, 100, 300 and 100 pixels; the
// toolbar's 32-pixel buttons.
constexpr int kRowsTop = 103, kRowsBottom = 424;
constexpr int kTreeLeft = 6, kDeepestLevel = 2;
constexpr int kLevelLeft = kTreeLeft + 30 + 20 * kDeepestLevel + 150;
constexpr int kLevelRight = 375, kValueLeft = 475, kValueRight = 775;
constexpr int kExpandColumnX = 30;
constexpr int kButtonY = 36, kConnectX = 12, kDisconnectX = 47, kClearX = 82;

// The pixels of one colour in a part of the picture: how many, and their bounds.
struct TColorArea {
  int Count = 0, Left = INT32_MAX, Top = INT32_MAX, Right = -1, Bottom = -1;
};

TColorArea FindColor(const fmx::TBitmap& APicture, int ALeft, int ATop, int ARight, int ABottom, uint32_t AColor) {
  TColorArea area;
  for (int y = ATop; y < ABottom; ++y)
    for (int x = ALeft; x < ARight; ++x)
      if (APicture.Pixel(x, y) == AColor) {
        ++area.Count;
        area.Left = std::min(area.Left, x);
        area.Right = std::max(area.Right, x);
        area.Top = std::min(area.Top, y);
        area.Bottom = std::max(area.Bottom, y);
      }
  return area;
}

TEST_F(LogViewerWindow, ShowsTheSampleHostsEntriesWhileConnectedAndEndsWhenClosed) {
  // The host waits for the viewer, then repeats its tour until it is stopped.
  TChild host = Start(FFolder, std::string("'") + QUV_SAMPLE_HOST + "' 0 --wait 60 --stream --browser-port 0");
  ASSERT_TRUE(host);
  const pid_t hostPid = rtl::StrToIntDef(rtl::Trim(ReadLine(host.get())), 0);
  ASSERT_GT(hostPid, 0);
  const int port = NumberAfter(ReadLine(host.get()), "port ");
  ASSERT_GT(port, 0);

  TChild viewer =
      Start(FFolder / "viewer", std::string("'") + QUV_LOG_VIEWER + "' /h127.0.0.1 /p" + std::to_string(port) + " /a");
  ASSERT_TRUE(viewer);
  const pid_t viewerPid = rtl::StrToIntDef(rtl::Trim(ReadLine(viewer.get())), 0);
  ASSERT_GT(viewerPid, 0);
  const std::filesystem::path picturePath = PicturePath();
  TChild camera(::popen(("'" + std::string(QUV_VIEWER_SCREENSHOT) + "' '" + picturePath.string() + "' 60").c_str(), "r"));
  ASSERT_TRUE(camera);
  const std::string said = ReadLine(camera.get());
  const int cameraStatus = Finish(camera.release());
  std::printf("%s", said.c_str());
  if (cameraStatus != 0) {
    // No waiting on a window that was never closed.
    ::kill(viewerPid, SIGKILL);
    ::kill(hostPid, SIGTERM);
  }
  ASSERT_EQ(cameraStatus, 0) << said;

  // The viewer ended by itself once its window was closed; then the host is stopped.
  const int viewerStatus = Finish(viewer.release());
  ::kill(hostPid, SIGTERM);
  EXPECT_EQ(Finish(host.release()), 0);
  EXPECT_TRUE(WIFEXITED(viewerStatus) && WEXITSTATUS(viewerStatus) == 0) << "wait status " << viewerStatus;

  // The client area of 898 x 430, centred on the screen.
  EXPECT_NE(said.find("at 63,169, 898 x 430"), std::string::npos) << said;
  fmx::TBitmap picture;
  picture.LoadFromFile(picturePath.string());
  ASSERT_EQ(picture.Width(), 898);
  ASSERT_EQ(picture.Height(), 430);

  // The Error row's icon: its colour appears among the rows only in the Level column, with
  // the colour at the icon's centre.
  const TColorArea error = FindColor(picture, 0, kRowsTop, 898, kRowsBottom, 0xFFD0451B);
  ASSERT_GT(error.Count, 0);
  EXPECT_GE(error.Left, kLevelLeft);
  EXPECT_LT(error.Right, kLevelRight);
  EXPECT_LE(error.Right - error.Left, 16);
  EXPECT_EQ(picture.Pixel((error.Left + error.Right) / 2, (error.Top + error.Bottom) / 2), 0xFFD0451Bu);

  // The host's picture, a 48-pixel blue square with an orange disc, in the Value column.
  const TColorArea disc = FindColor(picture, kValueLeft, kRowsTop, kValueRight, kRowsBottom, 0xFFFFAB23);
  const TColorArea square = FindColor(picture, kValueLeft, kRowsTop, kValueRight, kRowsBottom, 0xFF1E62D0);
  EXPECT_GE(disc.Count, 600);
  EXPECT_GE(square.Count, 1200);
  EXPECT_GE(disc.Left, square.Left);
  EXPECT_LE(disc.Right, square.Right);

  // Rows from the first one alternate white and, the odd ones, the light grey shade.
  std::vector<uint32_t> bands;
  for (int y = kRowsTop; y < kRowsBottom; ++y) {
    const uint32_t color = picture.Pixel(kExpandColumnX, y);
    if ((color == 0xFFFFFFFF || color == 0xFFF5F5F5) && (bands.empty() || bands.back() != color)) bands.push_back(color);
  }
  ASSERT_GE(bands.size(), 8u);
  for (size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(bands[i], i % 2 ? 0xFFF5F5F5u : 0xFFFFFFFFu) << "row " << i;

  // Connected: Connect has the disabled look, Disconnect the enabled one of Clear.
  EXPECT_NE(picture.Pixel(kConnectX, kButtonY), picture.Pixel(kClearX, kButtonY));
  EXPECT_EQ(picture.Pixel(kDisconnectX, kButtonY), picture.Pixel(kClearX, kButtonY));

  // What the command line said is kept.
  std::ifstream settings(FFolder / "viewer" / "LogViewer.config");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("Port=" + std::to_string(port)), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("AutoConnect=1"), std::string::npos) << text.str();
}

// Bounded, generous: a loaded machine may be slow to start a program or to end one.
template <class F>
bool Within(std::chrono::seconds ABound, F&& ACondition) {
  const auto end = std::chrono::steady_clock::now() + ABound;
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The child has ended: gone, or a zombie that pclose reaps.
bool Ended(pid_t APid) {
  std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
  std::string pid, name, state;
  return !(stat >> pid >> name >> state) || state == "Z";
}

TEST_F(LogViewerWindow, OneCloseEndsTheProgramWhileAHostStreamsToIt) {
  // The test is the host: a TCP server handler's server that logs entries as fast as it can
  // once the viewer is connected, until the viewer goes.
  TQUVLoggerTCPServer server(nullptr);
  server.SetBindAddress("127.0.0.1");
  server.SetDefaultPort(0);
  server.Start();
  std::atomic<bool> stop{false};
  std::atomic<int64_t> sent{0};
  std::thread host([&] {
    TQUVLoggerOutputInformation entry;
    entry.LogLevel = TQUVLoggerLogLevel::Info;
    entry.TimeStampOutput = "[12/16/2026 18:00:00]";
    entry.NameOutput = "[Name: feed]";
    entry.TypeOutput = "[Type: string]";
    while (!stop) {
      entry.ValueOutput = "[Value: Entry " + std::to_string(sent.load()) + " of the stream]";
      server.LogOutput(entry);
      if (server.ConnectionCount() > 0) ++sent;
    }
  });
  TChild viewer = Start(FFolder / "viewer", std::string("'") + QUV_LOG_VIEWER + "' /h127.0.0.1 /p" +
                                                std::to_string(server.BoundPort()) + " /a");
  ASSERT_TRUE(viewer);
  const pid_t viewerPid = rtl::StrToIntDef(rtl::Trim(ReadLine(viewer.get())), 0);
  ASSERT_GT(viewerPid, 0);
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(x));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  std::optional<viewer::x::TWindowPlace> window;
  const bool streaming = Within(std::chrono::seconds(120), [&] {
    if (!window) window = viewer::x::FindViewer(x, root);
    return window && sent.load() > 20000;
  });
  if (streaming) viewer::x::Close(x, window->Window);  // once
  const bool ended = streaming && Within(std::chrono::seconds(120), [&] { return Ended(viewerPid); });
  if (!ended) ::kill(viewerPid, SIGKILL);
  const int status = Finish(viewer.release());
  stop = true;
  host.join();
  xcb_disconnect(x);
  ASSERT_TRUE(streaming) << "the viewer's window and the stream, " << sent.load() << " entries sent";
  EXPECT_TRUE(ended) << "the close went unheard";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

}  // namespace
