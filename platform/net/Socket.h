#pragma once
// A connected, blocking TCP socket with an input buffer.
//
// Threads: one thread reads at a time; writes from several threads are serialised, so the
// bytes of one WriteAll never interleave with another's; Shutdown and Connected may be called
// from any thread. The object must outlive every call in progress (the owner joins or holds a
// shared_ptr), which keeps its descriptor from being reused under a blocked call.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/SocketError.h"

namespace net {

class TReadAhead;

class TSocket {
 public:
  // Milliseconds a WriteAll may wait for the peer to take its bytes.
  static constexpr int DefaultSendTimeout = 5000;

  // Takes over a connected descriptor.
  explicit TSocket(int ADescriptor);
  ~TSocket();
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  // Resolves AHost (a name or a dotted address; IPv4 addresses are tried first) and connects
  // within ATimeout milliseconds (0 or less: no limit). ESocketError when the name does not
  // resolve or no address accepts, ESocketTimeout when the time runs out.
  static std::unique_ptr<TSocket> Connect(const std::string& AHost, uint16_t APort,
                                          int ATimeout);

  // Blocks until ACount bytes have arrived. EConnectionClosed when the connection ends first.
  void ReadExactly(void* ABuffer, size_t ACount);
  std::vector<uint8_t> ReadBytes(size_t ACount);
  // Blocks until at least one byte has arrived and returns up to AMaxCount of them.
  size_t ReadSome(void* ABuffer, size_t AMaxCount);
  // True when a read would not block (bytes are waiting, or the connection has ended) within
  // ATimeout milliseconds (less than 0: no limit).
  bool WaitReadable(int ATimeout);
  // Bytes received and buffered here, not read yet. Asked from another thread while a read
  // takes bytes from the read-ahead, it may count up to one input buffer too few.
  size_t BufferedCount() const;
  // Before the socket is shared: from now on a thread of its own receives up to ALimit bytes
  // ahead of the reads (see TReadAhead), which take them from there. Once only; 0 does nothing.
  void StartReadAhead(size_t ALimit);

  // Writes every byte, never raising SIGPIPE. When the peer has not taken them within the send
  // time-out, or the write fails, the connection is shut down (its stream would be out of
  // step) and ESocketTimeout or EConnectionClosed / ESocketError is raised.
  void WriteAll(const void* AData, size_t ACount);
  void WriteAll(std::string_view AData) { WriteAll(AData.data(), AData.size()); }
  // Since when the WriteAll in progress has waited for the peer to take bytes; none while no
  // write waits. Any thread may ask.
  std::optional<std::chrono::steady_clock::time_point> WriteBlockedSince() const;

  // Reads that are still waiting for bytes at ADeadline raise ESocketTimeout; none waits
  // without limit. Not with a read-ahead. On the reading thread.
  void SetReadDeadline(std::optional<std::chrono::steady_clock::time_point> ADeadline) {
    FReadDeadline = ADeadline;
  }

  // Milliseconds; 0 or less waits without limit.
  void SetSendTimeout(int AMilliseconds) { FSendTimeout.store(AMilliseconds); }
  int SendTimeout() const { return FSendTimeout.load(); }

  // Ends the connection in both directions; blocked reads and writes return at once. The
  // descriptor stays open until destruction.
  void Shutdown();
  // Not shut down here, and the peer has not closed, or bytes it sent are still unread. With
  // a read-ahead, a peer that has closed makes it wait for the read-ahead's last receive.
  bool Connected() const;
  // Shutdown has been called; unlike Connected it asks nothing of the system.
  bool IsShutDown() const { return FShutDown.load(); }

  // Raises the EConnectionClosed a read raises once the connection has ended.
  [[noreturn]] void RaiseClosed() const;

  std::string PeerAddress() const;
  // The address of this end, as the peer reached it.
  std::string LocalAddress() const;
  uint16_t PeerPort() const;
  uint16_t LocalPort() const;
  int Descriptor() const { return FDescriptor; }

 private:
  // Receives into the input buffer; false when the connection has ended.
  bool Fill();
  [[noreturn]] void FailWrite(std::string AMessage, int AErrorCode);

  const int FDescriptor;
  std::atomic<bool> FShutDown{false};
  std::atomic<int> FSendTimeout{DefaultSendTimeout};
  // The steady clock's count when the write in progress first found the peer's window full.
  static constexpr int64_t NotBlocked = INT64_MAX;
  std::atomic<int64_t> FWriteBlockedSince{NotBlocked};
  std::mutex FWriteMutex;
  std::vector<uint8_t> FBuffer;  // [FBegin, FEnd) is unread
  size_t FBegin = 0, FEnd = 0;
  std::atomic<size_t> FBufferedCount{0};  // of FBuffer
  std::optional<std::chrono::steady_clock::time_point> FReadDeadline;
  std::unique_ptr<TReadAhead> FReadAhead;
};

}  // namespace net
