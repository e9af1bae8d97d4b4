#pragma once
// The TCP output handler and its two network ends. TQUVLoggerTCPServer sends each record to
// every connected peer; TQUVLoggerTCPClient sends to its server (tcpSend) or reads records
// until the connection ends (tcpReceive). Both fire OnReceivedOutputInformation for every
// record their peer sends, on the reading thread. The handler owns one of them, the one its
// Mode names.
//
// A peer never breaks or slows the host's logging: the server queues each record for each peer,
// and a thread of the peer's own writes it out. A peer whose queue is full, or whose write fails
// or times out, is closed while the others still get the record.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandlerRecord.h"
#include "platform/net/TCPClient.h"
#include "platform/net/TCPServer.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Export.h"

enum TQUVLoggerTCPOutputHandlerMode : uint8_t { tcpohmServer, tcpohmClient };
// What a TQUVLoggerTCPClient does once connected.
enum TQUVLoggerTCPMode : uint8_t { tcpReceive, tcpSend };

// The record the component has just read, lent for the call; the event may copy it.
using TQUVLoggerTCPClientReceivedOutputInformation =
    std::function<void(rtl::TObject* Sender, const TQUVLoggerOutputInformation& AOutputInformation)>;
using TQUVLoggerTCPNotifyEvent = std::function<void(rtl::TObject* Sender)>;

// A server with one thread per peer. Each peer thread reads the records its peer sends and
// fires OnReceivedOutputInformation, so a host's event must be safe on several threads at once.
// A peer whose bytes are not records is dropped, its error going to OnException. While no
// OnReceivedOutputInformation is set, records are checked and their texts dropped unread. Set
// the events before peers connect (a handler's server listens as soon as it is built).
//
// Peers cannot hold the host's memory or its places: the texts of the records being read hold
// HeldRecordsLimit bytes over all peers at most (beyond it the peer holding most is closed), a
// record must be complete within RecordTimeout of its first byte, and one remote address holds
// at most a quarter of MaxConnections (100 unless set).
class QUV_EXPORT TQUVLoggerTCPServer : public rtl::TComponent, public net::TTCPServer {
  QUV_CLASS(TQUVLoggerTCPServer, rtl::TComponent)
 public:
  explicit TQUVLoggerTCPServer(rtl::TComponent* AOwner);
  // Fires OnDestroyNotification first, then stops.
  ~TQUVLoggerTCPServer() override;

  TQUVLoggerTCPClientReceivedOutputInformation OnReceivedOutputInformation;
  TQUVLoggerTCPNotifyEvent OnDestroyNotification;

  // Room for the longest record and as much again behind it, so that entries logged while it
  // goes out do not close the peer.
  static constexpr size_t DefaultSendQueueLimit = 2 * TQUVLoggerTCPOutputInformationHandler::MaxRecordSize;
  static constexpr int DefaultRecordTimeout = 60000;  // milliseconds
  static constexpr size_t DefaultHeldRecordsLimit = size_t(64) * 1024 * 1024;

  // Milliseconds a peer's thread may wait for the peer to take its bytes; that peer is closed
  // then. Applies to peers that connect later.
  void SetSendTimeout(int AValue) { FSendTimeout.store(AValue); }
  int SendTimeout() const { return FSendTimeout.load(); }
  // Milliseconds from a record's first byte to its last; a peer slower than that is closed,
  // its ESocketTimeout going to OnException. 0 or less: no limit. From the next record on.
  void SetRecordTimeout(int AValue) { FRecordTimeout.store(AValue); }
  int RecordTimeout() const { return FRecordTimeout.load(); }
  // Bytes the texts of the records being read from all peers hold together at most.
  void SetHeldRecordsLimit(size_t AValue) { FHeldRecordsLimit.store(AValue); }
  size_t HeldRecordsLimit() const { return FHeldRecordsLimit.load(); }
  // Bytes the texts of the records being read hold now, peers shut down among them.
  size_t HeldRecords() const;

  // Queues the record for every peer connected now, in the order they connected, with the list
  // of peers locked; it never waits on a socket. A peer whose queue is full (SendQueueLimit
  // bytes, 128 MiB unless set) or whose write failed is closed and leaves the list, and so is the
  // peer with the longest queue while all queues together would pass SendQueueTotalLimit
  // (256 MiB); the call returns normally.
  virtual void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation);

 protected:
  void DoConnect(net::TConnectionContext& AContext) override;
  // Fires OnExecute, reads one record from the peer and hands it on.
  bool DoExecute(net::TConnectionContext& AContext) override;
  virtual void DoReceivedOutputInformation(const TQUVLoggerOutputInformation& AOutputInformation);
  // A quarter of MaxConnections, at least one, so that one machine cannot shut out the others.
  size_t MaxConnectionsPerAddress() const override;

 private:
  class TPeerBudget;
  // AContext holds ABytes more; the peers holding most are shut down while the open ones hold
  // more than HeldRecordsLimit together.
  void Hold(const net::TConnectionContext& AContext, size_t ABytes);
  void Release(const net::TConnectionContext& AContext);

  std::atomic<int> FSendTimeout{net::TSocket::DefaultSendTimeout};
  std::atomic<int> FRecordTimeout{DefaultRecordTimeout};
  std::atomic<size_t> FHeldRecordsLimit{DefaultHeldRecordsLimit};
  // What the texts of each peer's record being read hold.
  mutable std::mutex FHeldMutex;
  std::unordered_map<const net::TConnectionContext*, size_t> FHeld;
  // The record being sent, kept from one record to the next so that sending allocates
  // nothing; used under the lock of the list of peers.
  rtl::TBytes FRecord;
};

// A client of one server. In tcpReceive (the default) Connect reads records and fires
// OnReceivedOutputInformation on the connecting thread until the connection ends, and then
// raises what ended it: EConnectionClosed when either side closes, between records or inside
// one, EQUVLoggerTCPRecordError for bytes that are not records. In tcpSend Connect returns
// once connected.
class QUV_EXPORT TQUVLoggerTCPClient : public rtl::TComponent, public net::TTCPClient {
  QUV_CLASS(TQUVLoggerTCPClient, rtl::TComponent)
 public:
  explicit TQUVLoggerTCPClient(rtl::TComponent* AOwner = nullptr);
  // Fires OnDestroyNotification first, then closes the connection.
  ~TQUVLoggerTCPClient() override;

  TQUVLoggerTCPClientReceivedOutputInformation OnReceivedOutputInformation;
  TQUVLoggerTCPNotifyEvent OnDestroyNotification;

  TQUVLoggerTCPMode Mode() const { return FMode.load(); }
  void SetMode(TQUVLoggerTCPMode AValue) { FMode.store(AValue); }

  // Sends the record while connected, else drops it. A failed write closes the connection and
  // returns normally.
  virtual void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation);

 protected:
  void DoOnConnected() override;
  virtual void DoReceivedOutputInformation(const TQUVLoggerOutputInformation& AOutputInformation);

 private:
  std::atomic<TQUVLoggerTCPMode> FMode{tcpReceive};
};

// Sends every entry over TCP: as a listening server to all its peers (tcpohmServer) or as a
// client to Host:Port (tcpohmClient). The component is built at construction and anew on every
// assignment to Port, Host or Mode; it is owned by the constructor's AOwner, or by the handler
// when there is none. When the owner frees it first, the handler sends nothing until the next
// rebuild, whose component the handler then owns alone.
//
// Setters, SetActive and destruction may run while other threads log: a rebuild waits for the
// record being sent, and no record goes to a component that is being torn down.
class QUV_EXPORT TQUVLoggerTCPOutputHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQUVLoggerTCPOutputHandler, TQUVLoggerBaseOutputHandler)
 public:
  static constexpr int32_t DefaultPort = 8887;

  // A server starts listening, a client connects, inside the constructor; the network error
  // passes to the caller when that fails. A handler constructed inside a loading bracket builds
  // its component only at Loaded, and its setters only store their values until then.
  TQUVLoggerTCPOutputHandler();
  explicit TQUVLoggerTCPOutputHandler(rtl::TComponent* AOwner);
  TQUVLoggerTCPOutputHandler(rtl::TComponent* AOwner, int32_t APort);
  TQUVLoggerTCPOutputHandler(rtl::TComponent* AOwner, std::string AHost, int32_t APort);
  ~TQUVLoggerTCPOutputHandler() override;

  // The component takes the low 16 bits. Each setter rebuilds the component, also for an
  // unchanged value, which closes every connection.
  int32_t Port() const { return FPort.load(); }
  void SetPort(int32_t AValue);
  // The server's address in client mode.
  std::string Host() const;
  void SetHost(std::string AValue);
  TQUVLoggerTCPOutputHandlerMode Mode() const { return FMode.load(); }
  void SetMode(TQUVLoggerTCPOutputHandlerMode AValue);

  // The component of the current mode, or nullptr.
  TQUVLoggerTCPServer* Server() const;
  TQUVLoggerTCPClient* Client() const;

  // Starts or stops the server; disconnects the client, or connects it unless it is connected.
  void SetActive(bool AValue) override;
  // Builds the component once the loaded values are in. A port that is taken or a server that
  // does not answer leaves it inactive or unconnected, as a setter does, without failing.
  void Loaded() override;
  // Keys "Port", "Host", "Mode" after the base keys; reading applies them through the setters.
  void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void WriteValuesToRegistry(os::TRegistry& ARegistry) override;
  void ReadValuesFromRegistry(os::TRegistry& ARegistry) override;

 protected:
  TQUVLoggerTCPOutputHandler(TQUVLoggerTCPOutputHandlerMode AMode, rtl::TComponent* AOwner,
                             std::string AHost, int32_t APort);

  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override;

  // Frees the component that exists.
  virtual void DestroyInstances();
  // Builds the component of the current mode and starts or connects it while Active.
  virtual void ConfigureServer(rtl::TComponent* AOwner);
  // A component is going: forget it.
  virtual void DestroyInstance(rtl::TObject* Sender);

 private:
  // Serialises setters, SetActive and destruction; the base's critical section guards the
  // component references against LogOutput.
  std::mutex FConfigGuard;
  std::atomic<rtl::TComponent*> FOwner;
  std::atomic<int32_t> FPort;
  std::unique_ptr<TQUVLoggerTCPServer> FTCPServer;
  std::unique_ptr<TQUVLoggerTCPClient> FTCPClient;
  std::atomic<TQUVLoggerTCPOutputHandlerMode> FMode;
  mutable std::mutex FHostGuard;
  std::string FHost;
};

// The handlers a configuration names: the mode follows the class.
class QUV_EXPORT TQUVLoggerTCPServerOutputHandler : public TQUVLoggerTCPOutputHandler {
  QUV_CLASS(TQUVLoggerTCPServerOutputHandler, TQUVLoggerTCPOutputHandler)
 public:
  TQUVLoggerTCPServerOutputHandler();
  explicit TQUVLoggerTCPServerOutputHandler(rtl::TComponent* AOwner);
  TQUVLoggerTCPServerOutputHandler(rtl::TComponent* AOwner, int32_t APort);
  TQUVLoggerTCPServerOutputHandler(rtl::TComponent* AOwner, std::string AHost, int32_t APort);
};

class QUV_EXPORT TQUVLoggerTCPClientOutputHandler : public TQUVLoggerTCPOutputHandler {
  QUV_CLASS(TQUVLoggerTCPClientOutputHandler, TQUVLoggerTCPOutputHandler)
 public:
  TQUVLoggerTCPClientOutputHandler();
  explicit TQUVLoggerTCPClientOutputHandler(rtl::TComponent* AOwner);
  TQUVLoggerTCPClientOutputHandler(rtl::TComponent* AOwner, int32_t APort);
  TQUVLoggerTCPClientOutputHandler(rtl::TComponent* AOwner, std::string AHost, int32_t APort);
};
