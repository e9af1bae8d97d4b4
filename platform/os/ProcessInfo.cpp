#include "platform/os/ProcessInfo.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>

namespace os {
namespace {

// A system call costs a microsecond on some virtual machines, and every log entry asks for
// both ids; so each thread keeps them until a fork.
std::atomic<uint64_t> ForkGeneration{1};

// Only the forking thread lives on in the child: its ids are asked again.
void OnForkInChild() {
  ForkGeneration.fetch_add(1, std::memory_order_relaxed);
  detail::tThreadIds = {};
}

// Registered as the library loads, before any thread can keep ids.
const bool ForkHandlerRegistered = (::pthread_atfork(nullptr, nullptr, &OnForkInChild), true);

}  // namespace

namespace detail {

constinit thread_local TThreadIds tThreadIds{};

uint32_t QueryProcessID() { return tThreadIds.Process = static_cast<uint32_t>(::getpid()); }

uint32_t QueryThreadID() { return tThreadIds.Thread = static_cast<uint32_t>(::gettid()); }

}  // namespace detail

uint64_t GetForkGeneration() { return ForkGeneration.load(std::memory_order_relaxed); }

std::string GetProgramFileName() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path));
  if (n <= 0 || n == static_cast<ssize_t>(sizeof(path))) return {};
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace os
