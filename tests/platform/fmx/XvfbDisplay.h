#pragma once
// An X server of a suite's own (Xvfb), for tests of real windows. Qt picks one platform per
// process, so such a suite is a program of its own.
#include <string>
#include <sys/types.h>

namespace fmx::test {

class TXvfbDisplay {
 public:
  // Starts Xvfb (AWidth x AHeight, 24 bits), points DISPLAY at it and Qt at xcb, and brings
  // the application up. Empty when it runs; otherwise why not, for a skip message.
  static std::string Start(int AWidth = 320, int AHeight = 240);
  static void Stop();

 private:
  static inline pid_t FServer = 0;
};

}  // namespace fmx::test
