// Request heads as the HTTP server reads them, a byte at a time: a head ends complete or
// refused within its caps, and a parsed head written again parses the same. An upgrade request
// then gets the WebSocket handshake of the browser page: 101 only with a valid key, version 13
// and an Origin that is absent or of the server's own scheme, and a response whose lines no
// byte of the request can split or add to; otherwise 400 or 403.
#include <sys/socket.h>

#include <memory>
#include <set>

#include "fuzz/FuzzSupport.h"
#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/rtl/Strings.h"

namespace {

// A connection of a server that never starts, whose writes arrive at Peer: the handshake's
// response goes through the connection's send queue.
struct TConnection {
  TConnection() {
    int fds[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    Server.SetSendQueueLimit(1 << 20);
    Context = std::make_unique<net::TConnectionContext>(std::make_unique<net::TSocket>(fds[0]), Server);
    Peer = std::make_unique<net::TSocket>(fds[1]);
  }
  // The response head the connection has sent, up to its blank line.
  std::string ReadHead() {
    std::string head;
    while (!head.ends_with("\r\n\r\n")) {
      FUZZ_CHECK(Peer->WaitReadable(10000));
      char c;
      Peer->ReadSome(&c, 1);
      head += c;
    }
    return head;
  }
  net::THTTPServer Server;
  std::unique_ptr<net::TConnectionContext> Context;
  std::unique_ptr<net::TSocket> Peer;
};

// The head as the request's fields give it.
std::string HeadText(const net::THTTPRequestInfo& ARequest) {
  std::string text = ARequest.Command + " " + ARequest.URI + " " + ARequest.Version + "\r\n";
  for (const net::THTTPHeader& header : ARequest.RawHeaders) text += header.Name + ": " + header.Value + "\r\n";
  return text + "\r\n";
}

// Feeds AText to AReader until the head ends; the bytes taken.
size_t Feed(net::THTTPHeadReader& AReader, std::string_view AText, net::THTTPHeadReader::TState& AState) {
  AState = net::THTTPHeadReader::hrMore;
  size_t taken = 0;
  while (taken < AText.size() && AState == net::THTTPHeadReader::hrMore) AState = AReader.Add(AText[taken++]);
  return taken;
}

bool SameRequest(const net::THTTPRequestInfo& A, const net::THTTPRequestInfo& B) {
  if (A.Command != B.Command || A.URI != B.URI || A.Document != B.Document || A.QueryParams != B.QueryParams ||
      A.Version != B.Version || A.RawHeaders.size() != B.RawHeaders.size())
    return false;
  for (size_t i = 0; i < A.RawHeaders.size(); ++i)
    if (A.RawHeaders[i].Name != B.RawHeaders[i].Name || A.RawHeaders[i].Value != B.RawHeaders[i].Value) return false;
  return true;
}

void CheckHandshake(TConnection& AConnection, net::THTTPRequestInfo& ARequest) {
  TQUVLoggerBrowserConnection page(nullptr, AConnection.Context.get());
  net::THTTPResponseInfo response;
  page.Handshake(ARequest, response);
  if (!response.HeaderWritten) {
    FUZZ_CHECK(!page.HandshakeCompleted() && response.CloseConnection);
    FUZZ_CHECK(response.ResponseNo == 400 || response.ResponseNo == 403);
    return;
  }
  FUZZ_CHECK(page.HandshakeCompleted());
  FUZZ_CHECK(ARequest.Header("Sec-WebSocket-Version") == "13");
  const rtl::TBytes key = TQUVLoggerUtils::Decode64Bytes(rtl::Trim(ARequest.Header("Sec-WebSocket-Key")));
  FUZZ_CHECK(key.size() == 16);
  if (ARequest.HasHeader("Origin")) FUZZ_CHECK(rtl::LowerCase(ARequest.Header("Origin")).starts_with("http://"));
  // Each line whole, each header once, and no other.
  std::string head = AConnection.ReadHead();
  FUZZ_CHECK(head.starts_with("HTTP/1.1 101 Switching Protocols\r\n"));
  head.erase(0, head.find("\r\n") + 2);
  head.resize(head.size() - 2);
  std::set<std::string> names;
  for (size_t at = 0; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    const std::string line = head.substr(at, end - at);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    const size_t colon = line.find(": ");
    FUZZ_CHECK(colon != std::string::npos && names.insert(line.substr(0, colon)).second);
    at = end + 2;
  }
  const std::set<std::string> expected = {"Connection", "Upgrade", "Sec-WebSocket-Accept"};
  names.erase("Sec-WebSocket-Protocol");
  FUZZ_CHECK(names == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static TConnection connection;
  net::THTTPHeadReader reader;
  net::THTTPHeadReader::TState state;
  const size_t taken = Feed(reader, AsText(AData, ASize), state);
  if (state != net::THTTPHeadReader::hrComplete) {
    FUZZ_CHECK(taken <= net::THTTPHeadReader::MaxSize + 1);
    return 0;
  }
  FUZZ_CHECK(taken <= net::THTTPHeadReader::MaxSize);
  net::THTTPRequestInfo request;
  if (!reader.Parse(request)) return 0;
  FUZZ_CHECK(request.RawHeaders.size() < net::THTTPHeadReader::MaxLines);
  // Written again, within the cap, it reads back the same.
  const std::string again = HeadText(request);
  if (again.size() <= net::THTTPHeadReader::MaxSize) {
    net::THTTPHeadReader second;
    FUZZ_CHECK(Feed(second, again, state) == again.size() && state == net::THTTPHeadReader::hrComplete);
    net::THTTPRequestInfo back;
    FUZZ_CHECK(second.Parse(back) && SameRequest(request, back));
  }
  if (request.HeaderHasToken("Connection", "upgrade")) CheckHandshake(connection, request);
  return 0;
}
