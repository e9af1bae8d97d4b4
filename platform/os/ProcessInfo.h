#pragma once
// Identity of the running process and thread.
#include <cstdint>
#include <string>

namespace os {

uint32_t GetProcessID();
// The kernel's id of the calling thread (gettid), as ps and /proc show it.
uint32_t GetThreadID();
// Full path of the running program file (/proc/self/exe); empty when the link cannot be read.
std::string GetProgramFileName();

// Counts the fork()s that led to this process. A per-thread cache of something that belongs
// to the process (its id, a /proc/self descriptor) keys on it, so that a child renews it.
uint64_t GetForkGeneration();

}  // namespace os
