#include "platform/os/MemoryUsage.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

#include "platform/os/ProcessInfo.h"

namespace os {
namespace {

// Each thread keeps /proc/self/statm open: opening it costs more than the read, and threads
// sharing one descriptor queue on its lock. A child after fork() reopens it, since the
// descriptor still names the parent.
class TStatmFile {
 public:
  ~TStatmFile() { Close(); }
  int Descriptor() {
    const uint64_t generation = GetForkGeneration();
    if (FGeneration != generation) {
      Close();
      FDescriptor = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
      FGeneration = generation;
    }
    return FDescriptor;
  }

 private:
  void Close() {
    if (FDescriptor >= 0) ::close(FDescriptor);
    FDescriptor = -1;
  }
  uint64_t FGeneration = 0;
  int FDescriptor = -1;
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
  thread_local TStatmFile statm;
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
