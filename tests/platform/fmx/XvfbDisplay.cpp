/*
 * Starts a private Xvfb server as a child process, points the process environment at it and brings
 * up the application on it; Stop shuts the server down, and MovePointer moves the pointer and
 * waits until a window has seen it arrive. Start runs the server with -displayfd and reads the
 * display number it writes through a pipe. It then sets DISPLAY and QT_QPA_PLATFORM before
 * Application().Initialize(), so Qt connects to that server. FServer holds the child's pid between
 * Start and Stop.
 */
#include "tests/WaitBound.h"
#include "tests/platform/fmx/XvfbDisplay.h"

#include <QCursor>
#include <QEvent>
#include <QObject>
#include <QScreen>
#include <QSinglePointEvent>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/fmx/Application.h"

namespace fmx::test {

namespace {
// Tries each ':'-separated PATH entry in turn and returns the first entry plus "/" plus AName that
// is executable, or "" when none is. If PATH is unset it searches "/usr/bin:/bin". An empty entry
// yields "/" + AName, so "a::b" tries "a/Xvfb", "/Xvfb", then "b/Xvfb".
std::string FindOnPath(const std::string& AName) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // "<=" lets a trailing ':' produce one last, empty entry; the loop ends through the npos break.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    std::string candidate = dirs.substr(start, end - start) + "/" + AName;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// Whether a window has had the pointer at a point of the screen: entered or moved there.
class TPointerWatch : public QObject {
 public:
  explicit TPointerWatch(QPoint AGlobal) : FGlobal(AGlobal) {}
  bool Seen() const { return FSeen; }
  // Returns false, so every event still reaches the window. FSeen latches once any Enter or
  // MouseMove lands exactly on FGlobal.
  bool eventFilter(QObject*, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::MouseMove || AEvent->type() == QEvent::Enter)
      FSeen = FSeen || static_cast<QSinglePointEvent*>(AEvent)->globalPosition().toPoint() == FGlobal;
    return false;
  }

 private:
  QPoint FGlobal;
  bool FSeen = false;
};
}  // namespace

std::string TXvfbDisplay::Start(int AWidth, int AHeight) {
  std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) return "Xvfb is not installed (./run setup installs it)";
  int fds[2];
  if (pipe(fds) != 0) return "no pipe for Xvfb";
  // Made before the fork: a child of a process with threads allocates nothing before exec.
  const std::string fd = std::to_string(fds[1]);
  // For example, 640 and 480 give "640x480x24": screen 0 at 24 bits per pixel.
  const std::string screen = std::to_string(AWidth) + "x" + std::to_string(AHeight) + "x24";
  FServer = fork();
  if (FServer == 0) {
    close(fds[0]);
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves without running the parent's exit handlers, and
    // 127 is the usual status for a command that could not run.
    _exit(127);
  }
  // With the parent's write end closed, read returns 0 once Xvfb exits or closes the pipe, so the
  // loop stops early instead of running to the deadline.
  close(fds[1]);
  // Xvfb writes the display number it took once it accepts clients; wait within the bound.
  std::string display;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + quv::test::Bound;
  while (display.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms poll slices let the deadline be rechecked while Xvfb is silent.
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    display.append(buf, size_t(n));
  }
  close(fds[0]);
  // Without a newline no display is known, so the child is stopped before reporting the failure.
  if (display.find('\n') == std::string::npos) {
    Stop();
    return "Xvfb did not report a display";
  }
  // A reply of "1\n" becomes DISPLAY ":1".
  display.erase(display.find('\n'));
  setenv("DISPLAY", (":" + display).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application().Initialize();
  return "";
}

bool TXvfbDisplay::MovePointer(QWindow& AWindow, QPoint ALocal) {
  const QPoint global = AWindow.mapToGlobal(ALocal);
  QScreen* screen = AWindow.screen();
  TPointerWatch watch(global);
  AWindow.installEventFilter(&watch);
  // A move to where the pointer is makes no event: it goes by the next pixel first.
  if (QCursor::pos(screen) == global) QCursor::setPos(screen, global + QPoint(global.x() > 0 ? -1 : 1, 0));
  QCursor::setPos(screen, global);
  // The filter must be removed before the stack-held watch goes out of scope.
  const bool seen = fmx::Application().ProcessMessagesUntil([&] { return watch.Seen(); }, quv::test::BoundMs);
  AWindow.removeEventFilter(&watch);
  return seen;
}

// Sends SIGTERM and polls up to 50 times at 100 ms, about 5 s, then SIGKILL and a blocking wait.
// FServer <= 0 covers both "never started" and a failed fork (-1). Resetting FServer to 0 makes a
// second Stop do nothing.
void TXvfbDisplay::Stop() {
  if (FServer <= 0) return;
  kill(FServer, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(FServer, nullptr, WNOHANG) == FServer) {
      FServer = 0;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(FServer, SIGKILL);
  waitpid(FServer, nullptr, 0);
  FServer = 0;
}

}  // namespace fmx::test
