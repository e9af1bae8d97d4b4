#pragma once
// Sleeping on a 32-bit atomic word and waking its sleepers (Linux futex, private to the process).
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <type_traits>

namespace rtl {

// Sleeps while AWord holds AWhile, until woken or ATimeout (relative) has passed; may return early.
template <class T>
  requires(sizeof(T) == 4 && std::is_integral_v<T>)
void FutexWait(std::atomic<T>& AWord, T AWhile, const timespec* ATimeout = nullptr) {
  ::syscall(SYS_futex, reinterpret_cast<T*>(&AWord), FUTEX_WAIT_PRIVATE, AWhile, ATimeout, nullptr, 0);
}

// Wakes up to ACount threads sleeping on AWord.
template <class T>
  requires(sizeof(T) == 4 && std::is_integral_v<T>)
void FutexWake(std::atomic<T>& AWord, int ACount = INT_MAX) {
  ::syscall(SYS_futex, reinterpret_cast<T*>(&AWord), FUTEX_WAKE_PRIVATE, ACount, nullptr, nullptr, 0);
}

}  // namespace rtl
