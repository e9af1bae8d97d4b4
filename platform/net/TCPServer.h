#pragma once
// A listening TCP server with one thread per connection.
//
// Each accepted connection gets a context in the server's list, with a send queue whose own
// thread writes what is queued (bounded per peer, and over all peers together; a server may
// leave it to the connection to open one), and a thread of its own, which fires OnConnect,
// then DoExecute over and over while it returns true, then OnDisconnect. An exception out of
// those ends that connection only: EConnectionClosed is its normal end, any other exception
// goes to OnException first. Stop (or destruction) closes the listener, lets each connection's
// queue send what it holds (for at most the connection's send time-out, or the default one
// where it has none), shuts every connection down, which ends their blocked reads, and joins
// every thread.
//
// A connection that finds the cap reached is closed, unless ConnectionToReplace names one to
// close in its place; so is one whose remote address already holds MaxConnectionsPerAddress.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/SendQueue.h"
#include "platform/net/Socket.h"
#include "platform/rtl/Object.h"

namespace net {

class TTCPServer;

// One connection of a server: its socket, the queue of bytes going out on it, and a slot for
// the host's own data. The server outlives its contexts.
class TConnectionContext {
 public:
  TConnectionContext(std::unique_ptr<TSocket> AConnection, TTCPServer& AServer)
      : FConnection(std::move(AConnection)), FServer(AServer), FPeerAddress(FConnection->PeerAddress()) {}

  TSocket& Connection() const { return *FConnection; }
  TTCPServer& Server() const { return FServer; }
  // The remote address, as the connection was accepted.
  const std::string& PeerAddress() const { return FPeerAddress; }
  // When the server accepted the connection.
  std::chrono::steady_clock::time_point Accepted() const { return FAccepted; }
  // Starts the send queue, with the server's SendQueueLimit and counted in its total, and the
  // queue's thread (std::system_error when none can start); once started, nothing. On the
  // connection's thread, before anyone else uses the queue.
  void OpenSendQueue();
  // Once opened: writes through it never wait on the peer.
  TSendQueue& SendQueue() { return *FSendQueue; }
  // The queue once opened, else none; under the server's contexts lock where the connection's
  // thread may be opening it.
  TSendQueue* OpenedSendQueue() const { return FSendQueue.get(); }
  // Not owned by the context: whoever stores an object frees it, usually in OnDisconnect.
  rtl::TObject* Data() const { return FData; }
  void SetData(rtl::TObject* AData) { FData = AData; }

 private:
  std::unique_ptr<TSocket> FConnection;
  TTCPServer& FServer;
  const std::string FPeerAddress;
  std::unique_ptr<TSendQueue> FSendQueue;  // after the socket: it goes first
  rtl::TObject* FData = nullptr;
  const std::chrono::steady_clock::time_point FAccepted = std::chrono::steady_clock::now();
};

class TTCPServer {
 public:
  using TContextEvent = std::function<void(TConnectionContext&)>;
  using TExceptionEvent = std::function<void(TConnectionContext&, const std::exception&)>;

  static constexpr size_t DefaultMaxConnections = 100;
  static constexpr size_t DefaultSendQueueLimit = size_t(64) * 1024 * 1024;
  static constexpr size_t DefaultSendQueueTotalLimit = size_t(256) * 1024 * 1024;

  // The list of connections, locked while this object lives: connections that come or go
  // meanwhile wait. Do not stop the server or lock the list again while holding it.
  class TLockedContexts {
   public:
    auto begin() const { return FContexts->begin(); }
    auto end() const { return FContexts->end(); }
    size_t size() const { return FContexts->size(); }
    operator std::span<TConnectionContext* const>() const { return *FContexts; }

   private:
    friend class TTCPServer;
    TLockedContexts(std::mutex& AMutex, const std::vector<TConnectionContext*>& AContexts)
        : FLock(AMutex), FContexts(&AContexts) {}
    std::unique_lock<std::mutex> FLock;
    const std::vector<TConnectionContext*>* FContexts;
  };

  TTCPServer() = default;
  // Stops the server. A derived class that overrides the Do... steps stops it in its own
  // destructor, while those overrides still exist.
  virtual ~TTCPServer();
  TTCPServer(const TTCPServer&) = delete;
  TTCPServer& operator=(const TTCPServer&) = delete;

  // Fired on the connection's thread; set them before the server starts.
  TContextEvent OnConnect;
  TContextEvent OnExecute;
  TContextEvent OnDisconnect;
  TExceptionEvent OnException;

  // Local IPv4 address to listen on: "0.0.0.0" (the default) for every local address.
  void SetBindAddress(std::string AAddress);
  std::string BindAddress() const;
  // Port to listen on; 0 lets the system choose one, which BoundPort tells.
  void SetDefaultPort(uint16_t APort) { FDefaultPort.store(APort); }
  uint16_t DefaultPort() const { return FDefaultPort.load(); }
  // A connection beyond this number is closed as soon as it is accepted (or takes the place of
  // the one ConnectionToReplace names); 0 means no cap.
  void SetMaxConnections(size_t AValue) { FMaxConnections.store(AValue); }
  size_t MaxConnections() const { return FMaxConnections.load(); }
  // Bytes each connection's send queue holds at most; applies to peers that connect later.
  void SetSendQueueLimit(size_t AValue) { FSendQueueLimit.store(AValue); }
  size_t SendQueueLimit() const { return FSendQueueLimit.load(); }
  // Bytes the send queues of all connections hold together at most (see QueueForPeers).
  void SetSendQueueTotalLimit(size_t AValue) { FSendQueueTotalLimit.store(AValue); }
  size_t SendQueueTotalLimit() const { return FSendQueueTotalLimit.load(); }
  // Bytes the send queues of all connections hold now, queued and in flight.
  size_t SendQueueTotal() const { return FQueuedTotal.load(std::memory_order_relaxed); }

  // Start raises ESocketError when the address cannot be bound. Neither may be called from
  // one of the server's own connection threads.
  void Start();
  void Stop();
  void SetActive(bool AValue) { AValue ? Start() : Stop(); }
  bool Active() const { return FActive.load(); }
  // The port listened on while active; 0 otherwise.
  uint16_t BoundPort() const { return FBoundPort.load(); }

  TLockedContexts LockContexts() { return TLockedContexts(FContextsMutex, FContexts); }
  size_t ConnectionCount() const;
  // Queues the bytes for each of APeers in their order; it never waits on a socket. APeers are
  // connections of this server with open send queues, kept from ending during the call: the
  // list locked (LockContexts), or connections whose disconnect waits for the caller. A peer
  // whose queue cannot take them is shut down, and one shut down takes nothing more. Before
  // each copy, while the queues of the peers still open would pass SendQueueTotalLimit
  // together, the one with the longest queue is shut down; so they never hold more than that
  // limit, or one block when the block is larger, and a peer shut down lets go of its bytes
  // as its writer ends. A peer shut down leaves the list when its thread ends.
  void QueueForPeers(std::span<TConnectionContext* const> APeers, const void* AData, size_t ACount);

 protected:
  virtual void DoConnect(TConnectionContext& AContext);
  // One step of a connection: fires OnExecute, or without one reads and drops what arrives;
  // returns whether the connection goes on.
  virtual bool DoExecute(TConnectionContext& AContext);
  virtual void DoDisconnect(TConnectionContext& AContext);
  // When a new connection finds the cap reached: the connection the server closes to take the
  // new one, or nullptr to close the new one (the default). Called on the acceptor thread with
  // the list locked.
  virtual TConnectionContext* ConnectionToReplace(const std::vector<TConnectionContext*>& AContexts);
  // The most connections one remote address may hold at once; 0 (the default) means no cap.
  virtual size_t MaxConnectionsPerAddress() const { return 0; }
  // Whether each connection's send queue opens as it is accepted (the default), or only when
  // the connection opens it.
  virtual bool OpensSendQueueOnAccept() const { return true; }

 private:
  friend class TConnectionContext;  // its queue counts into FQueuedTotal
  // Shuts down the peers with the longest queues until the open ones' queues and ACount more
  // fit SendQueueTotalLimit, or none is left to shut down.
  void MakeRoom(std::span<TConnectionContext* const> APeers, size_t ACount);
  void AcceptLoop();
  void RunConnection(std::unique_ptr<TConnectionContext> AContext);
  void JoinFinishedThreads();
  void CheckNotOwnThread() const;

  mutable std::mutex FSettingsMutex;
  std::string FBindAddress = "0.0.0.0";
  std::atomic<uint16_t> FDefaultPort{0};
  std::atomic<size_t> FMaxConnections{DefaultMaxConnections};
  std::atomic<size_t> FSendQueueLimit{DefaultSendQueueLimit};
  std::atomic<size_t> FSendQueueTotalLimit{DefaultSendQueueTotalLimit};
  std::atomic<size_t> FQueuedTotal{0};  // what every connection's send queue holds

  std::mutex FStateMutex;  // serialises Start and Stop
  std::atomic<bool> FActive{false};
  std::atomic<bool> FStopping{false};
  std::atomic<uint16_t> FBoundPort{0};
  int FListener = -1;
  std::thread FAcceptor;

  mutable std::mutex FContextsMutex;
  std::condition_variable FStopSignal;
  std::vector<TConnectionContext*> FContexts;  // in the order the peers connected
  std::vector<std::thread::id> FFinished;      // threads done, to be joined
  std::map<std::thread::id, std::thread> FThreads;  // touched by the acceptor, then by Stop
};

}  // namespace net
