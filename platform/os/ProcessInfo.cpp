#include "platform/os/ProcessInfo.h"
#include "platform/rtl/HotPath.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>

namespace os {
namespace {

// A system call costs a microsecond on some virtual machines, and every log entry asks for
// both ids; so each thread keeps them until a fork.
std::atomic<uint64_t> ForkGeneration{1};

void OnForkInChild() { ForkGeneration.fetch_add(1, std::memory_order_relaxed); }

struct TCachedId {
  uint64_t Generation = 0;
  uint32_t Value = 0;
};

template <class F>
uint32_t Cached(TCachedId& ACache, F AQuery) {
  const uint64_t generation = GetForkGeneration();
  if (ACache.Generation != generation) ACache = {generation, AQuery()};
  return ACache.Value;
}

}  // namespace

QUV_HOT_PATH
uint64_t GetForkGeneration() {
  static const bool registered = (::pthread_atfork(nullptr, nullptr, &OnForkInChild), true);
  (void)registered;
  return ForkGeneration.load(std::memory_order_relaxed);
}

QUV_HOT_PATH
uint32_t GetProcessID() {
  thread_local TCachedId cache;
  return Cached(cache, [] { return static_cast<uint32_t>(::getpid()); });
}

QUV_HOT_PATH
uint32_t GetThreadID() {
  thread_local TCachedId cache;
  return Cached(cache, [] { return static_cast<uint32_t>(::gettid()); });
}

std::string GetProgramFileName() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path));
  if (n <= 0 || n == static_cast<ssize_t>(sizeof(path))) return {};
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace os
