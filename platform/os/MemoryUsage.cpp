#include "platform/os/MemoryUsage.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <mutex>

namespace os {
namespace {

// /proc/self/statm stays open: opening it costs three times the read. A child after fork()
// reopens it, since the descriptor names the parent's process.
class TStatmFile {
 public:
  int Descriptor() {
    const pid_t pid = ::getpid();
    if (FPid.load(std::memory_order_acquire) == pid) return FFd.load(std::memory_order_relaxed);
    std::lock_guard lock(FMutex);
    if (FPid.load(std::memory_order_relaxed) != pid) {
      const int old = FFd.load(std::memory_order_relaxed);
      if (old >= 0) ::close(old);
      FFd.store(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC), std::memory_order_relaxed);
      FPid.store(pid, std::memory_order_release);
    }
    return FFd.load(std::memory_order_relaxed);
  }

 private:
  std::mutex FMutex;
  std::atomic<pid_t> FPid{0};
  std::atomic<int> FFd{-1};
};

bool ParseField(const char*& AText, const char* AEnd, uint64_t& AValue) {
  while (AText < AEnd && *AText == ' ') ++AText;
  const auto [next, ec] = std::from_chars(AText, AEnd, AValue);
  if (ec != std::errc()) return false;
  AText = next;
  return true;
}

}  // namespace

uint64_t GetMemoryUsage() {
  static TStatmFile statm;
  const int fd = statm.Descriptor();
  if (fd < 0) return 0;
  char text[256];
  const ssize_t n = ::pread(fd, text, sizeof(text), 0);
  if (n <= 0) return 0;
  // Fields in pages: size resident shared text lib data dt.
  const char* p = text;
  const char* end = text + n;
  uint64_t size = 0, resident = 0, shared = 0;
  if (!ParseField(p, end, size) || !ParseField(p, end, resident) || !ParseField(p, end, shared))
    return 0;
  static const uint64_t pageSize = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return resident > shared ? (resident - shared) * pageSize : 0;
}

}  // namespace os
