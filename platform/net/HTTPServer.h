#pragma once
// A small HTTP/1.1 server on TTCPServer: each connection reads one request head after another
// (keep-alive), hands each to OnCommandGet with a response to fill, and writes that response.
//
// Outside input is bounded: a head above 16 KiB or 100 lines (THTTPHeadReader), or one not
// complete within the head time-out, ends its connection (with 414 for a request line that
// long, else 400, where it can still be sent); a connection idle between requests for the
// keep-alive time-out ends. A request with a body is answered and its connection ends, so no
// body is ever read.
//
// As RFC 9110 and 9112 ask, and with the connection closed after each: a malformed head, an
// HTTP/1.1 request without Host, more than one Host or an invalid one, and more than one
// Content-Length or an invalid one get 400; a version other than 1.x gets 505; a method other
// than GET and HEAD gets 501 without reaching OnCommandGet. A HEAD is answered as its GET would
// be, without the body. A new connection that
// finds the cap reached takes the place of the one that has waited longest, either for a
// complete head or for its peer to take a response it does not read, so that peers holding
// half-sent heads or unread answers cannot keep requests out; a connection whose request is
// being served (a WebSocket among them) keeps its place.
//
// Responses are written on the connection's thread, within the socket's send time-out; a
// connection has a send queue (and its thread) only once a command takes it over with
// WriteHeader.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/TCPServer.h"
#include "platform/rtl/Streams.h"

namespace net {

struct THTTPHeader {
  std::string Name;
  std::string Value;
};

class THTTPRequestInfo {
 public:
  std::string Command;      // "GET"
  std::string URI;          // the request target as sent
  std::string Document;     // its path, without query
  std::string QueryParams;  // what follows "?", without it
  std::string Version;      // "HTTP/1.1"
  std::vector<THTTPHeader> RawHeaders;  // as they came, in order

  // The value of the first header of that name, ignoring case; empty when there is none.
  std::string Header(std::string_view AName) const;
  bool HasHeader(std::string_view AName) const;
  // Whether the comma-separated list of that header holds AToken, ignoring case.
  bool HeaderHasToken(std::string_view AName, std::string_view AToken) const;
};

// A Host header's value or a URI's authority: "host", "host:port" or "[v6]:port", without user
// information (RFC 3986, 3.2).
struct TAuthority {
  std::string Host;  // lower case; an IPv6 address keeps its brackets
  int Port = 0;
};

// AText as an authority, ADefaultPort where it gives no port; false when it is none (an empty
// host among them).
bool ParseAuthority(std::string_view AText, int ADefaultPort, TAuthority& AResult);

// One request head, fed a byte at a time: its lines up to the blank line that ends it, within
// MaxSize bytes and MaxLines lines.
class THTTPHeadReader {
 public:
  static constexpr size_t MaxSize = 16 * 1024;
  static constexpr size_t MaxLines = 100;
  enum TState { hrMore, hrComplete, hrRefused };

  // hrRefused once the head breaks a limit; no byte may follow hrComplete or hrRefused.
  TState Add(char AByte);
  // The request of a complete head; false when there is none or its request line or a header
  // is malformed (RFC 9112: a method that is no token, a version other than HTTP/<digit>.<digit>,
  // a field name that is no token, so no blank before its colon, a line folded, or a NUL or a
  // bare CR anywhere).
  bool Parse(THTTPRequestInfo& ARequest) const;
  // Whether the request line has not ended yet; a head refused then has a request line too long.
  bool InRequestLine() const { return FLines.empty(); }

 private:
  std::vector<std::string> FLines;
  std::string FLine;
  size_t FSize = 0;
};

class THTTPResponseInfo {
 public:
  int ResponseNo = 200;
  std::string ResponseText;  // empty: the standard text of ResponseNo
  std::string ContentType;
  std::string CharSet;
  // Empty: "keep-alive" or "close", as the connection goes on or ends.
  std::string Connection;
  std::vector<THTTPHeader> CustomHeaders;
  std::string ContentText;
  // Sent instead of ContentText when set; the server frees it once sent.
  std::unique_ptr<rtl::TStream> ContentStream;
  bool CloseConnection = false;
  // Set by WriteHeader: the command has written the head itself (a 101 switching protocols)
  // and the connection is its own; the server writes nothing more and ends the connection
  // when the command returns.
  bool HeaderWritten = false;

  void SetCustomHeader(std::string AName, std::string AValue);
  // AResponseNo with a short HTML body that names it.
  void SetError(int AResponseNo);
  // 302 to ALocation.
  void Redirect(std::string ALocation);
};

class THTTPServer : public TTCPServer {
 public:
  using TCommandEvent = std::function<void(TConnectionContext&, THTTPRequestInfo&, THTTPResponseInfo&)>;

  static constexpr int DefaultHeadTimeout = 10000;       // milliseconds
  static constexpr int DefaultKeepAliveTimeout = 30000;  // milliseconds

  THTTPServer() = default;
  ~THTTPServer() override;

  // Fired on the connection's thread for every request; without it every request gets 404.
  TCommandEvent OnCommandGet;

  void SetHeadTimeout(int AMilliseconds) { FHeadTimeout.store(AMilliseconds); }
  int HeadTimeout() const { return FHeadTimeout.load(); }
  void SetKeepAliveTimeout(int AMilliseconds) { FKeepAliveTimeout.store(AMilliseconds); }
  int KeepAliveTimeout() const { return FKeepAliveTimeout.load(); }

  // Opens the connection's send queue and queues the status line and headers of AResponse, with
  // no body and no content length, ahead of what the command queues after them.
  // EConnectionClosed when the queue refuses them, std::system_error when it cannot start.
  static void WriteHeader(TConnectionContext& AContext, THTTPResponseInfo& AResponse);
  // The standard reason text of a status code.
  static std::string StatusText(int AResponseNo);

 protected:
  // Serves the connection's requests until it ends; returns false.
  bool DoExecute(TConnectionContext& AContext) override;
  virtual void DoCommandGet(TConnectionContext& AContext, THTTPRequestInfo& ARequest,
                            THTTPResponseInfo& AResponse);
  void DoDisconnect(TConnectionContext& AContext) override;
  // The connection that has waited longest for a complete head or for its peer to take a
  // response.
  TConnectionContext* ConnectionToReplace(const std::vector<TConnectionContext*>& AContexts) override;
  bool OpensSendQueueOnAccept() const override { return false; }

 private:
  using TClock = std::chrono::steady_clock;
  // What a connection waits for, as ConnectionToReplace weighs it.
  struct TWait {
    enum TKind { Head, Response, Nothing };
    TKind Kind = Nothing;
    TClock::time_point Since;  // of a head: when the wait began
  };
  void SetWait(const TConnectionContext& AContext, TWait AWait);
  // Writes the response on the connection's thread; meanwhile its place may be taken while the
  // peer does not take the bytes.
  void Respond(TConnectionContext& AContext, THTTPResponseInfo& AResponse, bool AWithBody = true);

  std::atomic<int> FHeadTimeout{DefaultHeadTimeout};
  std::atomic<int> FKeepAliveTimeout{DefaultKeepAliveTimeout};
  // What each connection waits for; one not listed waits for its first head since it was
  // accepted. Locked after the server's list, never before it.
  std::mutex FWaitsMutex;
  std::unordered_map<const TConnectionContext*, TWait> FWaits;
};

}  // namespace net
