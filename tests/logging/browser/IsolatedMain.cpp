// The live-page tests run in a user and network namespace of their own where the machine
// allows one: Chromium reaches out on its own, yet it must reach the handlers, so both live in
// a network that holds only the loopback device. Done first thing, while the process has one
// thread, as the kernel asks.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool WriteProcFile(const char* AName, const std::string& AText) {
  std::ofstream file(AName);
  file << AText;
  file.flush();
  return static_cast<bool>(file);
}

bool Isolate() {
  const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  // The same user inside, so that the files the tests write are ours.
  WriteProcFile("/proc/self/setgroups", "deny");
  WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1");
  WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1");
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &loopback) == 0 &&
                  (loopback.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0);
  if (fd >= 0) ::close(fd);
  return up;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QUV_BROWSER_ISOLATED", Isolate() ? "1" : "0", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
