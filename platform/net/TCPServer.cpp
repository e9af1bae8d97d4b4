#include "platform/net/TCPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace net {
namespace {

// The server whose acceptor or connection thread this is, if any.
thread_local const TTCPServer* CurrentServer = nullptr;

}  // namespace

TTCPServer::~TTCPServer() { Stop(); }

void TTCPServer::SetBindAddress(std::string AAddress) {
  const std::lock_guard lock(FSettingsMutex);
  FBindAddress = std::move(AAddress);
}

std::string TTCPServer::BindAddress() const {
  const std::lock_guard lock(FSettingsMutex);
  return FBindAddress;
}

size_t TTCPServer::ConnectionCount() const {
  const std::lock_guard lock(FContextsMutex);
  return FContexts.size();
}

void TConnectionContext::OpenSendQueue() {
  if (FSendQueue) return;
  auto queue = std::make_unique<TSendQueue>(*FConnection, FServer.SendQueueLimit(), &FServer.FQueuedTotal);
  // A stop looks for the queue under the contexts' lock.
  const std::lock_guard lock(FServer.FContextsMutex);
  FSendQueue = std::move(queue);
}

void TTCPServer::QueueForPeers(std::span<TConnectionContext* const> APeers, const void* AData, size_t ACount) {
  const size_t limit = FSendQueueTotalLimit.load();
  for (TConnectionContext* peer : APeers) {
    // Room is made before the bytes are copied, so that the queues never hold them first.
    if (FQueuedTotal.load(std::memory_order_relaxed) + ACount > limit) MakeRoom(APeers, ACount);
    TSocket& socket = peer->Connection();
    if (!socket.IsShutDown() && !peer->SendQueue().Push(AData, ACount)) socket.Shutdown();
  }
}

void TTCPServer::MakeRoom(std::span<TConnectionContext* const> APeers, size_t ACount) {
  const size_t limit = FSendQueueTotalLimit.load();
  // A peer shut down still counts until its queue's thread sees the failed write: only the
  // open ones are weighed, so that one burst closes one peer, not every peer behind it.
  for (;;) {
    size_t total = 0, longest = 0;
    TConnectionContext* slowest = nullptr;
    for (TConnectionContext* peer : APeers) {
      if (!peer->Connection().Connected()) continue;
      const size_t queued = peer->SendQueue().Queued();
      total += queued;
      if (queued > longest) {
        longest = queued;
        slowest = peer;
      }
    }
    if (total + ACount <= limit || !slowest) return;
    slowest->Connection().Shutdown();
  }
}

void TTCPServer::CheckNotOwnThread() const {
  if (CurrentServer == this)
    throw rtl::EInvalidOperation("A server cannot be started or stopped from its own threads.");
}

void TTCPServer::Start() {
  CheckNotOwnThread();
  const std::lock_guard state(FStateMutex);
  if (FActive.load()) return;
  const std::string address = BindAddress();
  const uint16_t port = DefaultPort();
  const std::string target = address + ":" + std::to_string(port);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
    throw ESocketError("Could not listen on " + target + ": not an IPv4 address", EINVAL);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const int error = errno;
    throw ESocketError("Could not create a socket: " + std::string(std::strerror(error)), error);
  }
  // A server rebuilt on the same port must not wait for the old connections' TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    const int error = errno;
    ::close(fd);
    throw ESocketError("Could not listen on " + target + ": " + std::strerror(error), error);
  }
  sockaddr_in bound{};
  socklen_t length = sizeof(bound);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);

  FListener = fd;
  FStopping.store(false);
  try {
    FAcceptor = std::thread(&TTCPServer::AcceptLoop, this);
  } catch (...) {
    ::close(fd);
    FListener = -1;
    throw;
  }
  FBoundPort.store(ntohs(bound.sin_port));
  FActive.store(true);
}

void TTCPServer::Stop() {
  CheckNotOwnThread();
  const std::lock_guard state(FStateMutex);
  if (!FActive.load()) return;
  {
    const std::lock_guard lock(FContextsMutex);
    FStopping.store(true);
    FStopSignal.notify_all();
  }
  // Shutting a listening socket down makes a blocked accept() return.
  ::shutdown(FListener, SHUT_RDWR);
  FAcceptor.join();
  ::close(FListener);
  FListener = -1;
  {
    const std::lock_guard lock(FContextsMutex);
    // What was queued before the stop still goes out, each peer given its send time-out from
    // now: a thread that had not run yet must not lose a host's last records.
    const auto now = std::chrono::steady_clock::now();
    for (TConnectionContext* context : FContexts) {
      TSendQueue* const queue = context->OpenedSendQueue();
      if (!queue) continue;
      const int timeout = context->Connection().SendTimeout();
      queue->WaitSent(now + std::chrono::milliseconds(timeout > 0 ? timeout : TSocket::DefaultSendTimeout));
    }
    for (TConnectionContext* context : FContexts) context->Connection().Shutdown();
  }
  // The acceptor has ended, so this thread alone touches FThreads now.
  for (auto& [id, thread] : FThreads) thread.join();
  FThreads.clear();
  {
    const std::lock_guard lock(FContextsMutex);
    FFinished.clear();
  }
  FBoundPort.store(0);
  FActive.store(false);
}

void TTCPServer::AcceptLoop() {
  CurrentServer = this;
  for (;;) {
    const int fd = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    const int error = errno;
    JoinFinishedThreads();
    if (FStopping.load()) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
      if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
        // Out of descriptors or memory: back off instead of spinning on the waiting peer.
        std::unique_lock lock(FContextsMutex);
        FStopSignal.wait_for(lock, std::chrono::milliseconds(100), [this] { return FStopping.load(); });
        continue;
      }
      return;
    }
    auto context = std::make_unique<TConnectionContext>(std::make_unique<TSocket>(fd), *this);
    {
      const std::lock_guard lock(FContextsMutex);
      const size_t share = MaxConnectionsPerAddress();
      const auto sameAddress = [&](const TConnectionContext* AOther) {
        return AOther->PeerAddress() == context->PeerAddress();
      };
      if (share != 0 && size_t(std::count_if(FContexts.begin(), FContexts.end(), sameAddress)) >= share)
        continue;  // the context closes the connection
      const size_t cap = FMaxConnections.load();
      if (cap != 0 && FContexts.size() >= cap) {
        TConnectionContext* replaced = ConnectionToReplace(FContexts);
        if (!replaced) continue;
        // Its thread ends and takes it out of the list.
        replaced->Connection().Shutdown();
      }
    }
    try {
      if (OpensSendQueueOnAccept()) context->OpenSendQueue();
    } catch (const std::system_error&) {
      continue;  // no thread for its queue: the connection closes
    }
    TConnectionContext* raw = context.get();
    {
      const std::lock_guard lock(FContextsMutex);
      FContexts.push_back(raw);
    }
    try {
      std::thread thread([this, raw] { RunConnection(std::unique_ptr<TConnectionContext>(raw)); });
      context.release();  // the thread owns it now
      const auto id = thread.get_id();
      FThreads.emplace(id, std::move(thread));
    } catch (...) {
      const std::lock_guard lock(FContextsMutex);
      FContexts.erase(std::find(FContexts.begin(), FContexts.end(), raw));
    }
  }
}

void TTCPServer::RunConnection(std::unique_ptr<TConnectionContext> AContext) {
  CurrentServer = this;
  try {
    DoConnect(*AContext);
    while (!FStopping.load() && DoExecute(*AContext)) {
    }
  } catch (const EConnectionClosed&) {
  } catch (const std::exception& e) {
    if (OnException) try {
        OnException(*AContext, e);
      } catch (...) {
      }
  } catch (...) {
  }
  AContext->Connection().Shutdown();
  {
    const std::lock_guard lock(FContextsMutex);
    FContexts.erase(std::find(FContexts.begin(), FContexts.end(), AContext.get()));
  }
  try {
    DoDisconnect(*AContext);
  } catch (...) {
  }
  AContext.reset();
  const std::lock_guard lock(FContextsMutex);
  FFinished.push_back(std::this_thread::get_id());
}

void TTCPServer::JoinFinishedThreads() {
  std::vector<std::thread::id> finished;
  {
    const std::lock_guard lock(FContextsMutex);
    finished.swap(FFinished);
  }
  for (const auto& id : finished) {
    const auto thread = FThreads.find(id);
    if (thread == FThreads.end()) continue;
    thread->second.join();
    FThreads.erase(thread);
  }
}

void TTCPServer::DoConnect(TConnectionContext& AContext) {
  if (OnConnect) OnConnect(AContext);
}

bool TTCPServer::DoExecute(TConnectionContext& AContext) {
  if (OnExecute) {
    OnExecute(AContext);
    return AContext.Connection().Connected();
  }
  uint8_t ignored[4096];
  AContext.Connection().ReadSome(ignored, sizeof(ignored));
  return true;
}

void TTCPServer::DoDisconnect(TConnectionContext& AContext) {
  if (OnDisconnect) OnDisconnect(AContext);
}

TConnectionContext* TTCPServer::ConnectionToReplace(const std::vector<TConnectionContext*>&) { return nullptr; }

}  // namespace net
