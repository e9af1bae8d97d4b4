#pragma once
// An X server of a suite's own (Xvfb), for tests of real windows. Qt picks one platform per
// process, so such a suite is a program of its own.
#include <QPoint>
#include <string>
#include <sys/types.h>

class QWindow;

namespace fmx::test {

class TXvfbDisplay {
 public:
  // Starts Xvfb (AWidth x AHeight, 24 bits), points DISPLAY at it and Qt at xcb, and brings
  // the application up. Empty when it runs; otherwise why not, for a skip message.
  static std::string Start(int AWidth = 320, int AHeight = 240);
  static void Stop();
  // Moves the server's pointer to ALocal in AWindow, as a person moves the mouse, and handles
  // events until the window has had it there. The suite's own mouse events then agree with the
  // server: no crossing (from the grab a press takes while the pointer is elsewhere, say) comes
  // later to undo a hover. False when the window did not have it within the bound.
  static bool MovePointer(QWindow& AWindow, QPoint ALocal);

 private:
  static inline pid_t FServer = 0;
};

}  // namespace fmx::test
