#pragma once
// A TCP client: one connection at a time to Host:Port.
//
// Disconnect may be called from any thread: it shuts the socket down, so a read blocked on
// another thread ends at once with EConnectionClosed; the socket itself lives on until that
// read has returned.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/net/Socket.h"

namespace net {

class TTCPClient {
 public:
  static constexpr int DefaultConnectTimeout = 10000;

  TTCPClient() = default;
  // Closes the connection without events; no other thread may still use the client.
  virtual ~TTCPClient();
  TTCPClient(const TTCPClient&) = delete;
  TTCPClient& operator=(const TTCPClient&) = delete;

  // Fired on the thread that connects or disconnects.
  std::function<void()> OnConnected;
  std::function<void()> OnDisconnected;

  void SetHost(std::string AHost);
  std::string Host() const;
  void SetPort(uint16_t APort) { FPort.store(APort); }
  uint16_t Port() const { return FPort.load(); }
  // Milliseconds; 0 or less waits without limit.
  void SetConnectTimeout(int AValue) { FConnectTimeout.store(AValue); }
  int ConnectTimeout() const { return FConnectTimeout.load(); }
  // Send time-out of the connection, now and for later connections.
  void SetSendTimeout(int AValue);
  int SendTimeout() const { return FSendTimeout.load(); }
  // Bytes a later connection receives ahead of the reads, on a thread of its own (see
  // TReadAhead); 0, the default: the reads receive them.
  void SetReadAheadLimit(size_t AValue) { FReadAheadLimit.store(AValue); }
  size_t ReadAheadLimit() const { return FReadAheadLimit.load(); }

  // Connects to Host:Port, then DoOnConnected. ESocketError when it cannot connect or is
  // connected already; the client stays unconnected then. A Disconnect while the connection
  // is being made wins: the new connection is closed and EConnectionClosed raised.
  void Connect();
  void Connect(const std::string& AHost, uint16_t APort, int ATimeout);
  // Shuts the connection down and fires DoOnDisconnected; nothing when not connected.
  void Disconnect();
  // Connected, and the connection has not ended.
  bool Connected() const;

  // The current connection, kept alive for the caller; ESocketError when there is none.
  std::shared_ptr<TSocket> Connection() const;
  void ReadExactly(void* ABuffer, size_t ACount) { Connection()->ReadExactly(ABuffer, ACount); }
  void WriteAll(const void* AData, size_t ACount) { Connection()->WriteAll(AData, ACount); }
  void WriteAll(std::string_view AData) { Connection()->WriteAll(AData); }

 protected:
  virtual void DoOnConnected();
  virtual void DoOnDisconnected();

 private:
  mutable std::mutex FMutex;
  std::string FHost = "127.0.0.1";
  std::atomic<uint16_t> FPort{0};
  std::atomic<int> FConnectTimeout{DefaultConnectTimeout};
  std::atomic<int> FSendTimeout{TSocket::DefaultSendTimeout};
  std::atomic<size_t> FReadAheadLimit{0};
  std::shared_ptr<TSocket> FSocket;
  uint64_t FDisconnects = 0;  // Disconnect calls so far
};

}  // namespace net
