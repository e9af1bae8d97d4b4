#include "platform/rtl/ProcessBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace rtl {

namespace {

long Membarrier(int ACommand) { return ::syscall(SYS_membarrier, ACommand, 0u, 0); }

// The barrier's command, registered for the process once; 0 where the system has none.
int BarrierCommand() {
  static const int command = [] {
    const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0) return 0;
    if ((commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) && Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
      return int(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
    return (commands & MEMBARRIER_CMD_GLOBAL) ? int(MEMBARRIER_CMD_GLOBAL) : 0;
  }();
  return command;
}

}  // namespace

bool HasProcessBarrier() { return BarrierCommand() != 0; }

void ProcessBarrier() {
  const int command = BarrierCommand();
  if (Membarrier(command) == 0) return;
  // A child of fork may have to register again.
  if (command == MEMBARRIER_CMD_PRIVATE_EXPEDITED && Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
      Membarrier(command) == 0)
    return;
  // The locks that rely on it cannot be kept without it.
  std::fputs("rtl::ProcessBarrier: the memory barrier failed\n", stderr);
  std::abort();
}

}  // namespace rtl
