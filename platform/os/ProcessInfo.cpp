#include "platform/os/ProcessInfo.h"

#include <unistd.h>

#include <climits>

namespace os {

uint32_t GetProcessID() { return static_cast<uint32_t>(::getpid()); }

// Not cached: after fork() the child's thread has a new id.
uint32_t GetThreadID() { return static_cast<uint32_t>(::gettid()); }

std::string GetProgramFileName() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path));
  if (n <= 0 || n == static_cast<ssize_t>(sizeof(path))) return {};
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace os
