/*
 * Implements the client's connection cycle. The host string and the shared socket pointer are
 * guarded by FMutex, and the other settings are atomics. Connect builds the socket outside the
 * lock and installs it only if no Disconnect ran meanwhile, which the FDisconnects counter shows.
 * Disconnect takes the socket out under the lock, then shuts it down outside it.
 */
#include "platform/net/TCPClient.h"

namespace net {

TTCPClient::~TTCPClient() {
  const std::lock_guard lock(FMutex);
  if (FSocket) FSocket->Shutdown();
}

void TTCPClient::SetHost(std::string AHost) {
  const std::lock_guard lock(FMutex);
  FHost = std::move(AHost);
}

std::string TTCPClient::Host() const {
  const std::lock_guard lock(FMutex);
  return FHost;
}

void TTCPClient::SetSendTimeout(int AValue) {
  FSendTimeout.store(AValue);
  const std::lock_guard lock(FMutex);
  if (FSocket) FSocket->SetSendTimeout(AValue);
}

void TTCPClient::Connect() { Connect(Host(), Port(), ConnectTimeout()); }

void TTCPClient::Connect(const std::string& AHost, uint16_t APort, int ATimeout) {
  uint64_t disconnects;
  {
    const std::lock_guard lock(FMutex);
    if (FSocket && FSocket->Connected()) throw ESocketError("Already connected.");
    FHost = AHost;
    FPort.store(APort);
    FSocket.reset();
    // Snapshot for the check below: if it was 3 here and a Disconnect makes it 4, the new socket
    // is dropped and EConnectionClosed raised.
    disconnects = FDisconnects;
  }
  // Made without the lock, so Disconnect and Connected on other threads need not wait out the
  // connect time-out.
  std::shared_ptr<TSocket> socket = TSocket::Connect(AHost, APort, ATimeout);
  socket->SetSendTimeout(FSendTimeout.load());
  // Must happen before FSocket publishes the socket, since StartReadAhead is only allowed before
  // the socket is shared.
  if (const size_t limit = FReadAheadLimit.load()) socket->StartReadAhead(limit);
  {
    const std::lock_guard lock(FMutex);
    if (FDisconnects != disconnects) throw EConnectionClosed("Connection closed.");
    if (FSocket) throw ESocketError("Already connected.");  // another thread was quicker
    FSocket = std::move(socket);
  }
  DoOnConnected();
}

void TTCPClient::Disconnect() {
  std::shared_ptr<TSocket> socket;
  {
    const std::lock_guard lock(FMutex);
    ++FDisconnects;
    socket.swap(FSocket);
  }
  if (!socket) return;
  // The socket lives on while callers of Connection() still hold it.
  socket->Shutdown();
  DoOnDisconnected();
}

bool TTCPClient::Connected() const {
  const std::lock_guard lock(FMutex);
  return FSocket && FSocket->Connected();
}

std::shared_ptr<TSocket> TTCPClient::Connection() const {
  const std::lock_guard lock(FMutex);
  if (!FSocket) throw ESocketError("Not connected.");
  return FSocket;
}

void TTCPClient::DoOnConnected() {
  if (OnConnected) OnConnected();
}

void TTCPClient::DoOnDisconnected() {
  if (OnDisconnected) OnDisconnected();
}

}  // namespace net
