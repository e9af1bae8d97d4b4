#pragma once
// Bounded waits on another thread's state, or a child process's, for the tests of locks.
#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tests/WaitBound.h"

// Whether the thread ATid sleeps (state "S" in /proc) within the bound.
inline bool SleepsSoon(pid_t ATid) {
  const auto until = std::chrono::steady_clock::now() + quv::test::Bound;
  const std::string path = "/proc/self/task/" + std::to_string(ATid) + "/stat";
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the name, which is in parentheses.
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') return true;
    std::this_thread::yield();
  }
  return false;
}

// Whether AFlag is set within the bound.
inline bool SetSoon(const std::atomic<bool>& AFlag) {
  const auto until = std::chrono::steady_clock::now() + quv::test::Bound;
  while (!AFlag.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  return AFlag.load();
}

// The exit status of the child APid within the bound; -1 (and the child killed) otherwise.
inline int ExitStatusSoon(pid_t APid) {
  const auto until = std::chrono::steady_clock::now() + quv::test::Bound;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(APid, &status, WNOHANG) == APid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::yield();
  }
  ::kill(APid, SIGKILL);
  ::waitpid(APid, &status, 0);
  return -1;
}
