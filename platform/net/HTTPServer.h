#pragma once
// A small HTTP/1.1 server on TTCPServer: each connection reads one request head after another
// (keep-alive), hands each to OnCommandGet with a response to fill, and writes that response.
//
// Outside input is bounded: a head above MaxHeadSize bytes or MaxHeadLines lines, or one not
// complete within the head time-out, ends its connection (with 400 where it can still be
// sent); a connection idle between requests for the keep-alive time-out ends. A request with a
// body is answered and its connection ends, so no body is ever read.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

  static constexpr size_t MaxHeadSize = 16 * 1024;
  static constexpr size_t MaxHeadLines = 100;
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

  // Writes the status line and headers of AResponse now, with no body and no content length.
  static void WriteHeader(TSocket& AConnection, THTTPResponseInfo& AResponse);
  // The standard reason text of a status code.
  static std::string StatusText(int AResponseNo);

 protected:
  // Serves the connection's requests until it ends; returns false.
  bool DoExecute(TConnectionContext& AContext) override;
  virtual void DoCommandGet(TConnectionContext& AContext, THTTPRequestInfo& ARequest,
                            THTTPResponseInfo& AResponse);

 private:
  std::atomic<int> FHeadTimeout{DefaultHeadTimeout};
  std::atomic<int> FKeepAliveTimeout{DefaultKeepAliveTimeout};
};

}  // namespace net
