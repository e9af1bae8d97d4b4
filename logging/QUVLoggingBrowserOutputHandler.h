#pragma once
// The browser output handler: a small HTTP server inside the host serves a live page, the page
// opens a WebSocket to the same address, and every entry goes to every open page as a text
// message holding its HTML mark-up (a preformatted line, or a table row).
//
// A page never breaks or blocks the host's logging: each page's messages wait in a queue of its
// own (PageQueueCapacity bytes), written by a thread of its own, so a logging call never waits
// on a page; a message is framed once and the same bytes go to every page. A page whose queue
// is full, or whose writer cannot hand it bytes within the send time-out, is closed, as is the
// page with the longest queue while all pages' queues together pass the HTTP server's
// SendQueueTotalLimit; the other pages still get every message. Pages take at most half the
// HTTP server's connections, so that the rest stay for requests. A page of another site (an
// Origin other than http:// and the server's own address) is refused. The WebSocket half
// (connection, handshake, frames) is in QUVLoggingBrowserOutputHandlerWebSocket.cpp.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "platform/net/HTTPServer.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Export.h"

class TQUVLoggerBrowserOutputHandler;
class TQUVLoggerBrowserConnection;

using TQUVLoggerBrowserConnectEvent = std::function<void(TQUVLoggerBrowserConnection* AConnection)>;
using TQUVLoggerBrowserMessageEvent =
    std::function<void(TQUVLoggerBrowserConnection* AConnection, const std::string& AMessage)>;
using TQUVLoggerBrowserDisconnectEvent = std::function<void(TQUVLoggerBrowserConnection* AConnection)>;

// --- Byte helpers ---------------------------------------------------------------------------------

// Copies values to and from bytes in the host's order, without conversion. Both raise
// rtl::EArgumentOutOfRangeException where the bytes would lie outside the array.
class QUV_EXPORT TQUVLoggerBitConverter {
 public:
  template <class T>
  static T InTo(const rtl::TBytes& ABytes, size_t AIndex) {
    if (AIndex > ABytes.size() || ABytes.size() - AIndex < sizeof(T))
      throw rtl::EArgumentOutOfRangeException("The bytes end before the value.");
    T value;
    std::memcpy(&value, ABytes.data() + AIndex, sizeof(T));
    return value;
  }
  template <class T>
  static void From(const T& AValue, rtl::TBytes& ABytes) {
    if (ABytes.size() < sizeof(T)) throw rtl::EArgumentOutOfRangeException("The bytes are too few for the value.");
    std::memcpy(ABytes.data(), &AValue, sizeof(T));
  }
};

// AResult := the ACount bytes of ABytes from AStart, in reverse order; the range must lie
// inside ABytes (rtl::EArgumentOutOfRangeException).
QUV_EXPORT void ReverseBytes(const rtl::TBytes& ABytes, rtl::TBytes& AResult, size_t AStart, size_t ACount);

// --- Frames -----------------------------------------------------------------------------------------

enum TQUVLoggerBrowserFrameOpcode : uint8_t {
  fopContinuation = 0,
  fopText = 1,
  fopBinary = 2,
  fopClose = 8,
  fopPing = 9,
  fopPong = 10
};

// The FIN bit of a frame's first byte.
inline constexpr uint8_t Fin = 0x80;

// One unfragmented WebSocket frame (RFC 6455, 5.2).
class QUV_EXPORT TQUVLoggerBrowserFrame {
 public:
  // What the first bytes of a frame say, once they are all there.
  struct THeader {
    uint8_t Opcode = 0;
    uint8_t Reserved = 0;  // RSV1 to RSV3, as the low three bits
    bool IsFin = false;
    bool IsMasked = false;
    uint64_t PayloadLength = 0;
    size_t PayloadOffset = 0;  // where the payload starts: after the length and the masking key
  };

  TQUVLoggerBrowserFrame() = default;
  // Not masked; the payload length is APayload's.
  TQUVLoggerBrowserFrame(TQUVLoggerBrowserFrameOpcode AOpcode, rtl::TBytes APayload, bool AIsFin);

  TQUVLoggerBrowserFrameOpcode Opcode() const { return FOpcode; }
  bool IsFin() const { return FIsFin; }
  bool IsMasked() const { return FIsMasked; }
  uint32_t PayloadLength() const { return FPayloadLength; }
  int32_t MaskingKey() const { return FMaskingKey; }
  const rtl::TBytes& UnmaskedPayload() const { return FUnmaskedPayload; }

  // The frame as a server sends it: never masked.
  rtl::TBytes ToBuffer() const;
  // Appends to ABuffer the frame ToBuffer would give for these fields.
  static void AppendToBuffer(rtl::TBytes& ABuffer, TQUVLoggerBrowserFrameOpcode AOpcode, std::string_view APayload,
                             bool AIsFin);
  // The header of the frame at the start of AData (ASize bytes), or false while it has not all
  // arrived.
  static bool ReadHeader(const uint8_t* AData, size_t ASize, THeader& AHeader);
  // The frame at the start of ABuffer, unmasked; bytes after it are not looked at. A frame
  // that does not fit ABuffer, or whose length does not fit 32 bits, raises
  // rtl::EArgumentOutOfRangeException.
  static std::unique_ptr<TQUVLoggerBrowserFrame> FromBuffer(const rtl::TBytes& ABuffer);
  // XORs byte i of APayload with byte i mod 4 of AKey as it lies in memory.
  static void UnMask(rtl::TBytes& APayload, int32_t AKey);

 private:
  TQUVLoggerBrowserFrameOpcode FOpcode = fopContinuation;
  bool FIsFin = false;
  uint32_t FPayloadLength = 0;
  rtl::TBytes FUnmaskedPayload;
  int32_t FMaskingKey = 0;
  bool FIsMasked = false;
};

// The frames in the bytes a page sends, each taken whole however the bytes arrive: the start
// of a frame waits for the rest, and bytes after a frame stay for the next. A frame that breaks
// the rules refuses the stream, with the close code to fail the connection with (RFC 6455,
// 7.4.1): 1002 for a frame unmasked, with a reserved bit or opcode, or a control frame above
// 125 bytes or fragmented; 1009 for a payload above MaxPayloadLength.
class QUV_EXPORT TQUVLoggerBrowserFrameReader {
 public:
  static constexpr uint64_t MaxPayloadLength = 1024 * 1024;
  enum TResult { frFrame, frMore, frRefused };

  void Append(const uint8_t* AData, size_t ACount);
  // The next whole frame into AFrame; frMore while its bytes have not all arrived; frRefused
  // from a frame that breaks the rules on.
  TResult Next(std::unique_ptr<TQUVLoggerBrowserFrame>& AFrame);
  // Bytes waiting: once Next has said frMore, less than the largest frame allowed.
  size_t Waiting() const { return FBytes.size() - FOffset; }
  // Once refused: the close code that says why.
  uint16_t RefusalCode() const { return FRefusalCode; }

 private:
  rtl::TBytes FBytes;  // [FOffset, end) waits
  size_t FOffset = 0;
  bool FRefused = false;
  uint16_t FRefusalCode = 0;
};

// --- Connection ---------------------------------------------------------------------------------------

// The header values of an upgrade request. Key holds the key only when it decodes to 16 bytes.
class QUV_EXPORT TQUVLoggerBrowserRequest {
 public:
  explicit TQUVLoggerBrowserRequest(const std::vector<net::THTTPHeader>& AHeaderList);

  const std::string& Host() const { return FHost; }
  const std::string& Origin() const { return FOrigin; }
  const std::string& Key() const { return FKey; }
  const std::string& Protocol() const { return FProtocol; }
  const std::string& Version() const { return FVersion; }

 private:
  std::string FHost;
  std::string FOrigin;
  std::string FKey;
  std::string FProtocol;
  std::string FVersion;
};

// One connection of the HTTP server, from its connect event to its disconnect event; a
// WebSocket once its handshake is done. Reading runs on the connection's thread; its writes
// (and those of any thread holding the connection) go, each as one block under the
// connection's write lock, into the connection's send queue, whose own thread writes them.
// Broadcasts go to that queue through the server object's list of pages.
class QUV_EXPORT TQUVLoggerBrowserConnection : public rtl::TObject {
  QUV_CLASS(TQUVLoggerBrowserConnection, rtl::TObject)
 public:
  TQUVLoggerBrowserConnection(TQUVLoggerBrowserOutputHandler* ALoggerOutputHandler,
                              net::TConnectionContext* APeerThread);
  ~TQUVLoggerBrowserConnection() override;

  bool HandshakeCompleted() const { return FHandshakeResponseSent.load(); }
  // The connection's socket, or nullptr once the server has let go of the connection.
  net::TSocket* ServerConnection() const;
  std::string PeerIP() const;
  TQUVLoggerBrowserMessageEvent OnMessageReceived;

  // Checks the upgrade request and queues the 101 response, or fills ARequest's response with
  // 403 (an Origin of another site) or 400 (not a GET of HTTP/1.1 with a Host, no valid key or
  // "Upgrade: websocket", or a version other than 13, answered with "Sec-WebSocket-Version: 13")
  // and leaves the handshake undone; the connection is then to end.
  virtual void Handshake(net::THTTPRequestInfo& ARequestInfo, net::THTTPResponseInfo& AResponseInfo);
  // Queues one text frame; a full queue closes the connection (net::EConnectionClosed). The
  // writes below raise rtl::EAssertionFailed "Handshake not completed!" before the handshake.
  virtual void SendFrame(const std::string& AMessage);

  // The first call performs the handshake; later calls handle the bytes that have arrived:
  // every complete frame in order, a partial one kept for the next call. A message may come in
  // fragments; a ping is answered by a pong, a close frame by a close frame, and a frame that
  // breaks the rules (TQUVLoggerBrowserFrameReader, a fragment out of turn, a message above
  // MaxPayloadLength, a text that is not UTF-8) fails the connection: a close frame with the
  // code that says why, then the end of the connection.
  void Receive(net::THTTPRequestInfo& ARequestInfo, net::THTTPResponseInfo& AResponseInfo);
  // rtl::EAssertionFailed "Handshake not completed!" before the handshake.
  void Send(const std::string& AMessage);
  void SendBytes(const rtl::TBytes& ABytes);
  // The messages as text frames back to back: no other message to this connection comes
  // between them.
  void SendMessages(std::initializer_list<std::string_view> AMessages);
  // Ends the connection; a write in progress returns at once.
  void Disconnect();
  // The server lets go of the connection: waits for a write in progress, and later writes
  // raise net::EConnectionClosed.
  void Detach();

 private:
  void HandleFrame(const TQUVLoggerBrowserFrame& AFrame);
  void HandleMessage(const std::string& AMessage);
  // Queues a close frame with ACode (none for 1005, no status), lets it go out within the send
  // time-out, and ends the connection.
  void Close(uint16_t ACode);
  // The payloads as frames, queued as one block.
  void WriteFrames(TQUVLoggerBrowserFrameOpcode AOpcode, std::initializer_list<std::string_view> APayloads);

  TQUVLoggerBrowserOutputHandler* FLoggerOutputHandler;
  net::TConnectionContext* FPeerThread;  // under FWriteLock; nullptr once detached
  std::unique_ptr<TQUVLoggerBrowserRequest> FHandshakeRequest;
  std::atomic<bool> FHandshakeResponseSent{false};
  mutable std::recursive_mutex FWriteLock;
  TQUVLoggerBrowserFrameReader FFrames;  // the connection's thread's
  // The message being assembled from fragments: its opcode (fopContinuation: none) and bytes.
  TQUVLoggerBrowserFrameOpcode FMessageOpcode = fopContinuation;
  std::string FMessage;
};

// --- HTTP server and server object ------------------------------------------------------------------------

// The HTTP server component; OnDestroyNotification fires first in its destructor.
class QUV_EXPORT TQUVLoggerHTTPServer : public rtl::TComponent, public net::THTTPServer {
  QUV_CLASS(TQUVLoggerHTTPServer, rtl::TComponent)
 public:
  explicit TQUVLoggerHTTPServer(rtl::TComponent* AOwner);
  ~TQUVLoggerHTTPServer() override;

  std::function<void(rtl::TObject* Sender)> OnDestroyNotification;
};

// The handler's server: the HTTP server (made on first use), the list of its connections, and
// the broadcasts to every page past its handshake. A connection becomes a page, in the list of
// pages, as its 101 response is queued, and leaves that list before its context goes, so a
// broadcast, which holds the list, reaches every page that has its response and only live
// ones.
//
// Pages take at most half the HTTP server's MaxConnections (50 of 100): one more gets 503.
// The other half stays for requests, whose connections give way to new ones while they wait
// on their peer, so a page still loads while every page place is held; and 50 full queues
// (200 MiB) stay within the HTTP server's SendQueueTotalLimit (256 MiB), which bounds the
// pages' queues together.
class QUV_EXPORT TQUVLoggerBrowserServer {
 public:
  // Bytes waiting for one page at most.
  static constexpr size_t PageQueueCapacity = 4 * 1024 * 1024;

  TQUVLoggerBrowserServer(rtl::TComponent* AOwner, TQUVLoggerBrowserOutputHandler* ALoggerOutputHandler,
                          int32_t ADefaultPort);
  // Stops the HTTP server, which ends and frees every connection.
  virtual ~TQUVLoggerBrowserServer();
  TQUVLoggerBrowserServer(const TQUVLoggerBrowserServer&) = delete;
  TQUVLoggerBrowserServer& operator=(const TQUVLoggerBrowserServer&) = delete;

  // The HTTP server's activity; both make the HTTP server when there is none.
  bool Active();
  void SetActive(bool AValue);
  // The HTTP server, made when there is none.
  TQUVLoggerHTTPServer* HTTPServer();
  // The port for the HTTP server; a running one moves to it.
  void SetDefaultPort(int32_t AValue);
  // Milliseconds a page's writer may wait for the page to take bytes; applies to pages that
  // connect later.
  void SetSendTimeout(int AValue) { FSendTimeout.store(AValue); }
  int SendTimeout() const { return FSendTimeout.load(); }
  // The connections past their handshake.
  size_t PageCount() const;

  TQUVLoggerBrowserConnectEvent OnConnect;
  TQUVLoggerBrowserMessageEvent OnMessageReceived;
  TQUVLoggerBrowserDisconnectEvent OnDisconnect;

  // Queued for every page, in the order they connected (net::TTCPServer::QueueForPeers): a page
  // whose queue is full or has failed, or whose queue is the longest while all pages' queues
  // pass the total, is closed and left out, and the call returns normally.
  virtual void BroadcastMessage(const std::string& AMessage);
  virtual void BroadcastData(const rtl::TBytes& AData);
  // The messages back to back to every page.
  void BroadcastMessages(std::initializer_list<std::string_view> AMessages);

 protected:
  virtual void DestroyHTTPServer(rtl::TObject* Sender);
  virtual void HTTPServerConnect(net::TConnectionContext& AContext);
  virtual void HTTPServerDisconnect(net::TConnectionContext& AContext);
  virtual void HTTPServerCommandGet(net::TConnectionContext& AContext, net::THTTPRequestInfo& ARequestInfo,
                                    net::THTTPResponseInfo& AResponseInfo);
  virtual void MessageReceived(TQUVLoggerBrowserConnection* AConnection, const std::string& AMessage);

 private:
  // The payloads as frames, framed once, to every page.
  void Broadcast(TQUVLoggerBrowserFrameOpcode AOpcode, std::initializer_list<std::string_view> APayloads);
  // The handshake, and the connection in the list of pages once it has its response; 503 when
  // the pages have half the connections.
  bool BecomePage(net::TConnectionContext& AContext, TQUVLoggerBrowserConnection& AConnection,
                  net::THTTPRequestInfo& ARequestInfo, net::THTTPResponseInfo& AResponseInfo);
  TQUVLoggerHTTPServer* GetHTTPServer();  // under FServerGuard

  TQUVLoggerBrowserOutputHandler* FLoggerOutputHandler;
  std::atomic<int32_t> FDefaultPort;
  rtl::TComponent* FOwner;  // under FServerGuard
  std::atomic<int> FSendTimeout{net::TSocket::DefaultSendTimeout};
  std::recursive_mutex FServerGuard;
  // Owned by FOwner when there is one, else by this object.
  std::unique_ptr<TQUVLoggerHTTPServer> FHTTPServer;
  mutable std::mutex FConnectionsGuard;
  std::vector<std::unique_ptr<TQUVLoggerBrowserConnection>> FConnections;
  // Of one HTTP server, in the order their responses were queued.
  std::vector<net::TConnectionContext*> FPages;
  rtl::TBytes FFrames;  // the broadcast being sent, kept from one to the next
};

// --- Handler -------------------------------------------------------------------------------------------------

// Listens from construction while Active (port 8888 unless given). In the table modes the
// first entry, and the first after a page asked for a table, starts a new table in every page.
// With no page open an entry costs no mark-up.
class QUV_EXPORT TQUVLoggerBrowserOutputHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQUVLoggerBrowserOutputHandler, TQUVLoggerBaseOutputHandler)
 public:
  static constexpr int32_t DefaultPort = 8888;

  // The port in use raises net::ESocketError. A handler constructed inside a loading bracket
  // starts listening only at Loaded.
  TQUVLoggerBrowserOutputHandler();
  explicit TQUVLoggerBrowserOutputHandler(rtl::TComponent* AOwner);
  TQUVLoggerBrowserOutputHandler(rtl::TComponent* AOwner, int32_t APort);
  TQUVLoggerBrowserOutputHandler(rtl::TComponent* AOwner, int32_t APort, TQUVLoggerHTMLOutputHandlerMode AMode);
  ~TQUVLoggerBrowserOutputHandler() override;

  int32_t Port() const { return FPort.load(); }
  // The server takes the low 16 bits and moves to the new port while it runs.
  void SetPort(int32_t AValue);
  TQUVLoggerHTMLOutputHandlerMode Mode() const { return FMode.load(); }
  void SetMode(TQUVLoggerHTMLOutputHandlerMode AValue) { FMode.store(AValue); }
  // Milliseconds a page's writer may wait for the page to take bytes before the page is
  // closed; 0 or less waits without limit.
  int SendTimeout() const;
  void SetSendTimeout(int AValue);
  TQUVLoggerHTTPServer* Server() const;
  // The port listened on, or 0.
  uint16_t BoundPort() const;
  // The pages connected now (past their handshake).
  size_t PageCount() const;
  // Names, separated by commas, that requests may give as their Host besides the server's own
  // (its addresses, "localhost" and the computer's name), such as a name a proxy or DNS gives
  // this computer; any other Host gets 403, so a page of another site whose name resolves here
  // (DNS rebinding) cannot read the log.
  std::string AllowedHosts() const;
  void SetAllowedHosts(std::string AValue);
  // Whether AHost, a Host header's value, names this server as AConnection reached it.
  bool IsOwnHost(std::string_view AHost, const net::TSocket& AConnection) const;

  // Sends "#clear" to every page.
  void Clear() override;
  void SetActive(bool AValue) override;
  // Starts listening once the loaded values are in; a port in use leaves the server inactive.
  void Loaded() override;
  // Key "Port" after the base keys, applied through SetPort.
  void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void WriteValuesToRegistry(os::TRegistry& ARegistry) override;
  void ReadValuesFromRegistry(os::TRegistry& ARegistry) override;

  // Sends "#createtable" to every page.
  virtual void CreateTable();

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override;
  // Text messages from pages; nothing here.
  virtual void DoGetMessageReceived(TQUVLoggerBrowserConnection* AConnection, const std::string& AMessage);
  // Hands port, message handler and activity to the server object.
  virtual void ConfigureServer();

 private:
  friend class TQUVLoggerBrowserConnection;  // sets FCreateTable when a page asks for a table

  bool FEven = false;  // under the handler's lock
  std::atomic<int32_t> FPort;
  std::unique_ptr<TQUVLoggerBrowserServer> FBrowserServer;
  std::atomic<TQUVLoggerHTMLOutputHandlerMode> FMode;
  std::atomic<bool> FCreateTable{true};
  mutable std::mutex FAllowedHostsGuard;
  std::string FAllowedHosts;
  std::string FText;  // the message being built, kept from entry to entry; under the handler's lock
};
