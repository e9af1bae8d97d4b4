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

// Whether the thread ATid sleeps (state "S" in /proc), within 5 s.
inline bool SleepsSoon(pid_t ATid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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

// Whether AFlag is set within 5 s.
inline bool SetSoon(const std::atomic<bool>& AFlag) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!AFlag.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  return AFlag.load();
}

// The exit status of the child APid within 5 s; -1 (and the child killed) otherwise.
inline int ExitStatusSoon(pid_t APid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(APid, &status, WNOHANG) == APid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::yield();
  }
  ::kill(APid, SIGKILL);
  ::waitpid(APid, &status, 0);
  return -1;
}
