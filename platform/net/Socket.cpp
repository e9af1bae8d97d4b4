/*
 * Wraps a connected stream socket descriptor that the object owns and closes. Connect resolves a
 * host and tries each address in turn, IPv4 first, all under one shared deadline. Reads go through
 * a 64 KiB buffer that Fill tops up either straight from recv, with an optional poll deadline, or
 * from a TReadAhead once StartReadAhead has run; FBufferedCount mirrors the unread bytes for other
 * threads. Writes send without blocking and poll for room, timing out from the first full window
 * and recording when blocking began. Shutdown takes effect once, stops any read-ahead, and makes
 * later reads and writes report the connection as closed.
 */
#include "platform/net/Socket.h"

#include "platform/net/ReadAhead.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace net {
namespace {

using TClock = std::chrono::steady_clock;
// Size of the read buffer; Fill allocates it on first use and receives at most the room left in
// it.
constexpr size_t BufferSize = 64 * 1024;

std::string ErrorText(int AErrorCode) { return std::strerror(AErrorCode); }

// Milliseconds left until ADeadline, for poll(); -1 without a deadline.
int MillisecondsLeft(const std::optional<TClock::time_point>& ADeadline) {
  if (!ADeadline) return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*ADeadline - TClock::now()).count();
  // A deadline that has already passed gives 0, so poll only checks and returns at once, where -1
  // would block without limit.
  return left > 0 ? static_cast<int>(left) : 0;
}

std::optional<TClock::time_point> DeadlineAfter(int AMilliseconds) {
  // Zero or a negative timeout means no deadline, so every wait under it is unbounded.
  if (AMilliseconds <= 0) return std::nullopt;
  return TClock::now() + std::chrono::milliseconds(AMilliseconds);
}

// Polls one descriptor, retrying after signals, until ADeadline; the events seen, 0 on time-out.
short PollFor(int ADescriptor, short AEvents, const std::optional<TClock::time_point>& ADeadline) {
  for (;;) {
    pollfd entry{ADescriptor, AEvents, 0};
    const int n = ::poll(&entry, 1, MillisecondsLeft(ADeadline));
    if (n > 0) return entry.revents;
    if (n == 0) return 0;
    // Any other poll failure is reported as POLLERR, which callers take as an event, not as a
    // time-out.
    if (errno != EINTR) return POLLERR;
  }
}

std::string AddressText(const sockaddr_storage& AAddress) {
  char text[INET6_ADDRSTRLEN] = {};
  if (AAddress.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(AAddress).sin_addr, text,
                sizeof(text));
  else if (AAddress.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(AAddress).sin6_addr, text,
                sizeof(text));
  // Any other family leaves the zeroed buffer, so the result is an empty string.
  return text;
}

uint16_t AddressPort(const sockaddr_storage& AAddress) {
  if (AAddress.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(AAddress).sin_port);
  if (AAddress.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(AAddress).sin6_port);
  return 0;
}

// Connects one address without blocking past ADeadline; the descriptor, or -1 with AErrorCode.
int ConnectAddress(const addrinfo& AAddress, const std::optional<TClock::time_point>& ADeadline,
                   int& AErrorCode, bool& ATimedOut) {
  const int fd = ::socket(AAddress.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    AErrorCode = errno;
    return -1;
  }
  int error = 0;
  if (::connect(fd, AAddress.ai_addr, AAddress.ai_addrlen) != 0) {
    error = errno;
    // A non-blocking connect returns EINPROGRESS; writability then marks completion, and SO_ERROR
    // holds its outcome, 0 on success.
    if (error == EINPROGRESS) {
      // Only a time-out sets ATimedOut; a POLLERR result falls through to SO_ERROR, which gives
      // the real failure.
      if (PollFor(fd, POLLOUT, ADeadline) == 0) {
        ATimedOut = true;
        ::close(fd);
        return -1;
      }
      socklen_t length = sizeof(error);
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  // The failure is left in AErrorCode, so once every address has failed, Connect reports the last
  // one's error.
  if (error != 0) {
    AErrorCode = error;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

TSocket::TSocket(int ADescriptor) : FDescriptor(ADescriptor) {}

TSocket::~TSocket() {
  FReadAhead.reset();  // its thread receives from the descriptor
  ::close(FDescriptor);
}

void TSocket::StartReadAhead(size_t ALimit) {
  // A zero limit or a second call changes nothing; once the read-ahead is started, reads come only
  // through it.
  if (ALimit > 0 && !FReadAhead) FReadAhead = std::make_unique<TReadAhead>(FDescriptor, ALimit);
}

size_t TSocket::BufferedCount() const {
  // Counts the bytes in this socket's buffer plus those the read-ahead holds but has not handed
  // over yet.
  return FBufferedCount.load(std::memory_order_acquire) + (FReadAhead ? FReadAhead->Held() : 0);
}

std::unique_ptr<TSocket> TSocket::Connect(const std::string& AHost, uint16_t APort,
                                          int ATimeout) {
  const std::string target = AHost + ":" + std::to_string(APort);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(AHost.c_str(), std::to_string(APort).c_str(), &hints, &found);
  if (rc != 0)
    throw ESocketError("Could not resolve host \"" + AHost + "\": " + ::gai_strerror(rc));
  // Frees the resolver's list on every exit, the throws below included, while the pointers
  // gathered next still point into it.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);
  std::vector<const addrinfo*> addresses;
  for (const addrinfo* a = found; a; a = a->ai_next) addresses.push_back(a);
  // IPv4 addresses move ahead and each family keeps the resolver's order: for example v6a, v4a,
  // v6b becomes v4a, v6a, v6b.
  std::stable_partition(addresses.begin(), addresses.end(),
                        [](const addrinfo* a) { return a->ai_family == AF_INET; });

  // One deadline spans all attempts, so a slow first address leaves less time for the rest.
  const auto deadline = DeadlineAfter(ATimeout);
  // EADDRNOTAVAIL is what gets reported only when the resolver gave no address at all.
  int errorCode = EADDRNOTAVAIL;
  for (const addrinfo* address : addresses) {
    bool timedOut = false;
    const int fd = ConnectAddress(*address, deadline, errorCode, timedOut);
    if (fd >= 0) return std::make_unique<TSocket>(fd);
    // A time-out ends the attempts at once, since the shared deadline has passed for every later
    // address too.
    if (timedOut)
      throw ESocketTimeout("Could not connect to " + target + ": timed out after " +
                               std::to_string(ATimeout) + " ms",
                           ETIMEDOUT);
  }
  throw ESocketError("Could not connect to " + target + ": " + ErrorText(errorCode), errorCode);
}

void TSocket::RaiseClosed() const {
  // The message tells a local Shutdown apart from a close by the peer.
  if (FShutDown.load()) throw EConnectionClosed("Connection closed.");
  throw EConnectionClosed("Connection closed by peer.");
}

bool TSocket::Fill() {
  if (FBuffer.empty()) FBuffer.resize(BufferSize);
  // ReadSome calls this only on an empty buffer, so rewinding here gives each receive the whole
  // buffer as room.
  if (FBegin == FEnd) FBegin = FEnd = 0;
  for (;;) {
    uint8_t* into = FBuffer.data() + FEnd;
    const size_t room = FBuffer.size() - FEnd;
    // The deadline poll applies only to a direct recv; with a read-ahead, Receive waits without a
    // limit.
    if (FReadDeadline && !FReadAhead && PollFor(FDescriptor, POLLIN | POLLRDHUP, FReadDeadline) == 0)
      throw ESocketTimeout("Read timed out: the peer sent nothing more in time", ETIMEDOUT);
    const ssize_t n = FReadAhead ? FReadAhead->Receive(into, room) : ::recv(FDescriptor, into, room, 0);
    if (n > 0) {
      FEnd += static_cast<size_t>(n);
      FBufferedCount.store(FEnd - FBegin, std::memory_order_release);
      return true;
    }
    // 0 means the peer closed or the read-ahead was stopped; the caller turns it into
    // EConnectionClosed.
    if (n == 0) return false;
    const int error = errno;
    if (error == EINTR) continue;
    // A read that fails after a local Shutdown is reported as a closed connection, not as an
    // error.
    if (FShutDown.load()) RaiseClosed();
    if (error == ECONNRESET) throw EConnectionClosed("Connection reset by peer.", error);
    throw ESocketError("Read failed: " + ErrorText(error), error);
  }
}

void TSocket::ReadExactly(void* ABuffer, size_t ACount) {
  auto* out = static_cast<uint8_t*>(ABuffer);
  while (ACount > 0) {
    // ReadSome returns at least one byte or throws, so each pass makes progress; a close partway
    // throws with ABuffer partly filled.
    const size_t n = ReadSome(out, ACount);
    out += n;
    ACount -= n;
  }
}

std::vector<uint8_t> TSocket::ReadBytes(size_t ACount) {
  std::vector<uint8_t> bytes(ACount);
  ReadExactly(bytes.data(), ACount);
  return bytes;
}

size_t TSocket::ReadSome(void* ABuffer, size_t AMaxCount) {
  if (AMaxCount == 0) return 0;
  // Bytes already buffered are still handed out after Shutdown; only an empty buffer makes a
  // shut-down socket throw.
  if (FBegin == FEnd) {
    if (FShutDown.load()) RaiseClosed();
    if (!Fill()) RaiseClosed();
  }
  const size_t take = std::min(AMaxCount, FEnd - FBegin);
  std::memcpy(ABuffer, FBuffer.data() + FBegin, take);
  FBegin += take;
  // Published after each take, so that BufferedCount, WaitReadable and Connected on other threads
  // see what is left.
  FBufferedCount.store(FEnd - FBegin, std::memory_order_release);
  return take;
}

bool TSocket::WaitReadable(int ATimeout) {
  // Buffered bytes or a shutdown mean the next read returns at once, with data or by throwing, so
  // there is nothing to wait for.
  if (FBufferedCount.load(std::memory_order_acquire) > 0 || FShutDown.load()) return true;
  std::optional<TClock::time_point> deadline;
  // A negative timeout waits without limit; 0 sets the deadline to now, which only checks.
  if (ATimeout >= 0) deadline = TClock::now() + std::chrono::milliseconds(ATimeout);
  if (FReadAhead) return FReadAhead->WaitReadable(deadline);
  return PollFor(FDescriptor, POLLIN | POLLRDHUP, deadline) != 0;
}

void TSocket::WriteAll(const void* AData, size_t ACount) {
  const std::lock_guard lock(FWriteMutex);
  if (FShutDown.load()) RaiseClosed();
  const auto* p = static_cast<const uint8_t*>(AData);
  std::optional<TClock::time_point> deadline;
  bool waited = false;
  // However the call ends, no write waits any more.
  struct TUnblock {
    std::atomic<int64_t>& Since;
    bool& Waited;
    ~TUnblock() {
      // Runs on return or throw, so WriteBlockedSince reports only a write that is waiting right
      // now.
      if (Waited) Since.store(NotBlocked, std::memory_order_relaxed);
    }
  } unblock{FWriteBlockedSince, waited};
  while (ACount > 0) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE, and MSG_DONTWAIT leaves the
    // waiting to the poll below, where the deadline applies.
    const ssize_t n = ::send(FDescriptor, p, ACount, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      ACount -= static_cast<size_t>(n);
      continue;
    }
    // A send that takes no bytes is treated like a full window and waited on.
    const int error = n < 0 ? errno : EAGAIN;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // The deadline covers the whole call, from the first time the peer's window is full.
      if (!waited) {
        // A send timeout of 0 or less gives no deadline, so the poll waits until the peer takes
        // data.
        deadline = DeadlineAfter(FSendTimeout.load());
        FWriteBlockedSince.store(TClock::now().time_since_epoch().count(), std::memory_order_relaxed);
      }
      waited = true;
      if (PollFor(FDescriptor, POLLOUT, deadline) == 0)
        FailWrite("Write timed out after " + std::to_string(FSendTimeout.load()) +
                      " ms: the peer does not take its data",
                  ETIMEDOUT);
      continue;
    }
    // Any other error shuts the socket down; FailWrite always throws, so the loop ends here.
    FailWrite("", error);
  }
}

std::optional<TClock::time_point> TSocket::WriteBlockedSince() const {
  const int64_t since = FWriteBlockedSince.load(std::memory_order_relaxed);
  if (since == NotBlocked) return std::nullopt;
  // Rebuilds the time point from the tick count that WriteAll stored when it first found the
  // window full.
  return TClock::time_point(TClock::duration(since));
}

void TSocket::FailWrite(std::string AMessage, int AErrorCode) {
  // Read before Shutdown sets the flag, so it is true only if the socket was shut down before this
  // failure.
  const bool closedHere = FShutDown.load();
  Shutdown();
  if (AErrorCode == ETIMEDOUT) throw ESocketTimeout(std::move(AMessage), AErrorCode);
  if (closedHere) throw EConnectionClosed("Connection closed.", AErrorCode);
  if (AErrorCode == EPIPE || AErrorCode == ECONNRESET)
    throw EConnectionClosed("Connection closed by peer.", AErrorCode);
  throw ESocketError("Write failed: " + ErrorText(AErrorCode), AErrorCode);
}

void TSocket::Shutdown() {
  // The exchange lets only the first caller act; the shutdown also ends a receive in progress on
  // the read-ahead's thread.
  if (FShutDown.exchange(true)) return;
  ::shutdown(FDescriptor, SHUT_RDWR);
  if (FReadAhead) FReadAhead->Stop();
}

bool TSocket::Connected() const {
  if (FShutDown.load()) return false;
  if (FBufferedCount.load(std::memory_order_acquire) > 0) return true;
  // Polls with a deadline of now, so this only checks and does not block.
  const short events = PollFor(FDescriptor, POLLIN | POLLRDHUP, TClock::now());
  if (FReadAhead) {
    // Once the peer has closed, the read-ahead's receive returns at once, with the last bytes
    // or the end: its answer is the one to give, so it is waited for.
    if (events & (POLLHUP | POLLRDHUP)) FReadAhead->WaitReadable(std::nullopt);
    return FReadAhead->HasMore();
  }
  if (events & (POLLERR | POLLNVAL)) return false;
  // After a hang-up the connection counts as open only while the kernel still holds unread bytes,
  // as FIONREAD reports.
  if (events & (POLLHUP | POLLRDHUP)) {
    int waiting = 0;
    return ::ioctl(FDescriptor, FIONREAD, &waiting) == 0 && waiting > 0;
  }
  return true;
}

std::string TSocket::PeerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  // A failed lookup gives an empty string here, and the port queries below give 0.
  if (::getpeername(FDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressText(address);
}

std::string TSocket::LocalAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(FDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressText(address);
}

uint16_t TSocket::PeerPort() const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getpeername(FDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return AddressPort(address);
}

uint16_t TSocket::LocalPort() const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(FDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return AddressPort(address);
}

}  // namespace net
