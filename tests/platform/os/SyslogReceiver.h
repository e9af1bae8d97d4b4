#pragma once
// A system-log stand-in for one test: a datagram socket bound in a fresh temporary folder that
// the event log is pointed at, and the reading of one datagram split into its parts.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/EventLog.h"

struct TSyslogDatagram {
  int Priority = -1;
  std::string Tag;
  std::string Message;
};

class TSyslogReceiver {
 public:
  TSyslogReceiver() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quv_log_XXXXXX").string();
    FFolder = ::mkdtemp(pattern.data());
    FPath = (FFolder / "log").string();
    Bind();
    os::SetEventLogSocketPath(FPath);
  }
  ~TSyslogReceiver() {
    os::SetEventLogSocketPath("/dev/log");
    ::close(FSocket);
    std::filesystem::remove_all(FFolder);
  }
  const std::string& Path() const { return FPath; }

  // A new socket at the same path, as a restarted system log binds it.
  void Rebind() {
    ::close(FSocket);
    std::filesystem::remove(FPath);
    Bind();
  }

  // The next datagram as it came, or nothing within AMilliseconds.
  std::optional<std::string> ReceiveRaw(int AMilliseconds = 5000) const {
    pollfd fd{FSocket, POLLIN, 0};
    if (::poll(&fd, 1, AMilliseconds) != 1) return std::nullopt;
    std::string buffer(256 * 1024, '\0');
    const ssize_t size = ::recv(FSocket, buffer.data(), buffer.size(), 0);
    if (size < 0) return std::nullopt;
    buffer.resize(static_cast<size_t>(size));
    return buffer;
  }
  // "<PRI>Mmm dd hh:mm:ss TAG: MESSAGE" taken apart.
  std::optional<TSyslogDatagram> Receive(int AMilliseconds = 5000) const {
    const std::optional<std::string> raw = ReceiveRaw(AMilliseconds);
    if (!raw || raw->empty() || (*raw)[0] != '<') return std::nullopt;
    const size_t close = raw->find('>');
    const size_t tagStart = close + 1 + 16;  // the time stamp and its blank
    const size_t colon = raw->find(": ", tagStart);
    if (close == std::string::npos || colon == std::string::npos) return std::nullopt;
    return TSyslogDatagram{std::atoi(raw->substr(1, close - 1).c_str()), raw->substr(tagStart, colon - tagStart),
                           raw->substr(colon + 2)};
  }
  // Reads and drops the datagrams that arrive within AMilliseconds of each other, many at a
  // time; their count.
  size_t Discard(int AMilliseconds) const {
    constexpr size_t Batch = 64;
    static thread_local char buffers[Batch][4096];
    static thread_local iovec parts[Batch];
    static thread_local mmsghdr messages[Batch];
    for (size_t i = 0; i < Batch; ++i) {
      parts[i] = {buffers[i], sizeof(buffers[i])};
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    size_t count = 0;
    pollfd fd{FSocket, POLLIN, 0};
    while (::poll(&fd, 1, AMilliseconds) == 1) {
      const int received = ::recvmmsg(FSocket, messages, Batch, MSG_DONTWAIT, nullptr);
      if (received <= 0) break;
      count += static_cast<size_t>(received);
    }
    return count;
  }
  // Whether a datagram waits.
  bool Pending() const {
    pollfd fd{FSocket, POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1;
  }

 private:
  void Bind() {
    FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, FPath.c_str(), sizeof(address.sun_path) - 1);
    ::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  }

  std::filesystem::path FFolder;
  std::string FPath;
  int FSocket = -1;
};
