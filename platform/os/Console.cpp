#include "platform/os/Console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace os {

void WriteLine(int AFileDescriptor, std::string_view AText) {
  std::string line;
  line.reserve(AText.size() + 1);
  line.append(AText).push_back('\n');
  const char* p = line.data();
  size_t left = line.size();
  // Only a signal or a short write on a full pipe makes a second call necessary.
  while (left > 0) {
    const ssize_t n = ::write(AFileDescriptor, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void WriteConsoleLine(std::string_view AText) { WriteLine(STDOUT_FILENO, AText); }

}  // namespace os
