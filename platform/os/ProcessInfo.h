#pragma once
// Identity of the running process and thread.
#include <cstdint>
#include <string>

namespace os {

namespace detail {
// The calling thread's ids once asked, zero before; a forked child starts again. The one copy
// lives in the os library; the readers below are inline, so that a log entry asking for both
// ids does not call into the library.
struct TThreadIds {
  uint32_t Process;
  uint32_t Thread;
};
extern constinit thread_local TThreadIds tThreadIds;
uint32_t QueryProcessID();
uint32_t QueryThreadID();
}  // namespace detail

inline uint32_t GetProcessID() {
  const uint32_t id = detail::tThreadIds.Process;
  return id != 0 ? id : detail::QueryProcessID();
}
// The kernel's id of the calling thread (gettid), as ps and /proc show it.
inline uint32_t GetThreadID() {
  const uint32_t id = detail::tThreadIds.Thread;
  return id != 0 ? id : detail::QueryThreadID();
}
// Full path of the running program file (/proc/self/exe); empty when the link cannot be read.
std::string GetProgramFileName();

// Counts the fork()s that led to this process. A per-thread cache of something that belongs
// to the process (its id, a /proc/self descriptor) keys on it, so that a child renews it.
uint64_t GetForkGeneration();

}  // namespace os
