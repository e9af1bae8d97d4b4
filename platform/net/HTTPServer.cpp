/*
 * Runs each connection's request loop. ReadHead feeds bytes to a THTTPHeadReader, Parse and
 * RequestError decide whether the request may be served, DoCommandGet fills the response, and
 * WriteResponse sends it. FWaits records, under FWaitsMutex, whether each connection waits for a
 * head or for its peer to read a response, and ConnectionToReplace reads that map to choose which
 * connection a new one displaces. The loop ends on an idle time-out, after an error response,
 * after a response marked to close, or once a command has taken the connection with WriteHeader.
 */
#include "platform/net/HTTPServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "platform/rtl/Strings.h"

namespace net {
namespace {

using TClock = std::chrono::steady_clock;

enum class THeadResult { Complete, Idle, Refused };

// Milliseconds left until ADeadline, at least 0.
int Remaining(TClock::time_point ADeadline) {
  // Recomputed on every call, so the time left for a head shrinks as bytes arrive; a deadline
  // already past gives 0 rather than a negative count.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads one head a byte at a time from the socket's own buffer, so that the bytes after the
// head (a WebSocket frame, the next request) stay there for whoever reads next. Idle: nothing
// came within AIdleTimeout; Refused: the head broke a limit.
THeadResult ReadHead(TSocket& ASocket, int AIdleTimeout, int AHeadTimeout, THTTPHeadReader& AHead) {
  // The idle time-out covers only the first byte; after that the whole head must finish within
  // AHeadTimeout, so a peer trickling bytes cannot hold the connection longer.
  if (!ASocket.WaitReadable(AIdleTimeout)) return THeadResult::Idle;
  const auto deadline = TClock::now() + std::chrono::milliseconds(AHeadTimeout);
  for (;;) {
    // It waits only when the socket's buffer is empty; a time-out in the middle of a head counts
    // as Refused, not Idle, so an error status is still sent.
    if (ASocket.BufferedCount() == 0 && !ASocket.WaitReadable(Remaining(deadline))) return THeadResult::Refused;
    char c;
    ASocket.ReadSome(&c, 1);
    switch (AHead.Add(c)) {
      case THTTPHeadReader::hrComplete: return THeadResult::Complete;
      case THTTPHeadReader::hrRefused: return THeadResult::Refused;
      case THTTPHeadReader::hrMore: break;
    }
  }
}

// Whether the connection may carry another request after this one.
bool KeepsAlive(const THTTPRequestInfo& ARequest) {
  // A "close" token wins over every other rule below.
  if (ARequest.HeaderHasToken("Connection", "close")) return false;
  // A request with a body ends its connection because bodies are never read, and unread body bytes
  // would be taken as the next head; "Content-Length: 0" still keeps the connection alive.
  if (ARequest.HasHeader("Transfer-Encoding")) return false;
  const std::string length = ARequest.Header("Content-Length");
  if (!length.empty() && length != "0") return false;
  // HTTP/1.1 keeps the connection alive by default; HTTP/1.0 does so only with an explicit
  // keep-alive token.
  return ARequest.Version == "HTTP/1.1" || ARequest.HeaderHasToken("Connection", "keep-alive");
}

void AppendHeader(std::string& AHead, std::string_view AName, std::string_view AValue) {
  AHead.append(AName).append(": ").append(AValue).append("\r\n");
}

std::string HeadText(THTTPResponseInfo& AResponse, std::optional<int64_t> AContentLength) {
  // The status line always says HTTP/1.1 whatever the request's version; 404 with no ResponseText
  // gives "HTTP/1.1 404 Not Found".
  std::string head = "HTTP/1.1 " + std::to_string(AResponse.ResponseNo) + " " +
                     (AResponse.ResponseText.empty() ? THTTPServer::StatusText(AResponse.ResponseNo) : AResponse.ResponseText) +
                     "\r\n";
  // An explicit Connection string wins; otherwise the header follows CloseConnection, which is
  // also what DoExecute acts on after sending.
  AppendHeader(head, "Connection",
               !AResponse.Connection.empty() ? AResponse.Connection : AResponse.CloseConnection ? "close" : "keep-alive");
  if (!AResponse.ContentType.empty())
    AppendHeader(head, "Content-Type",
                 AResponse.ContentType + (AResponse.CharSet.empty() ? "" : "; charset=" + AResponse.CharSet));
  // Left out when there is no length, as for WriteHeader's head on a taken-over connection.
  if (AContentLength) AppendHeader(head, "Content-Length", std::to_string(*AContentLength));
  for (const THTTPHeader& header : AResponse.CustomHeaders) AppendHeader(head, header.Name, header.Value);
  head += "\r\n";
  return head;
}

// Without ABody (a HEAD) the head still gives the body's length.
void WriteResponse(TSocket& ASocket, THTTPResponseInfo& AResponse, bool ABody) {
  if (!AResponse.ContentStream) {
    // The head and the text body go out in one write; for a HEAD the Content-Length is still the
    // text's size.
    ASocket.WriteAll(HeadText(AResponse, static_cast<int64_t>(AResponse.ContentText.size())) +
                     (ABody ? AResponse.ContentText : std::string()));
    return;
  }
  rtl::TStream& body = *AResponse.ContentStream;
  // Rewinds so a stream the command has just written is sent from its start, and takes Size before
  // the head so Content-Length matches the bytes sent.
  body.SetPosition(0);
  const int64_t size = body.Size();
  ASocket.WriteAll(HeadText(AResponse, size));
  char buffer[64 * 1024];
  if (ABody)
    for (int64_t n; (n = body.Read(buffer, sizeof(buffer))) > 0;) ASocket.WriteAll(buffer, static_cast<size_t>(n));
  // The stream is freed even for a HEAD, when nothing was read from it.
  AResponse.ContentStream.reset();
}

// RFC 9110, 5.6.2: a token's characters.
bool IsToken(std::string_view AText) {
  return !AText.empty() && std::all_of(AText.begin(), AText.end(), [](char c) {
    // The cast to unsigned char keeps isalnum defined for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The status that refuses a parsed request, or 0 when it may be served.
int RequestError(const THTTPRequestInfo& ARequest) {
  // Parse has already checked the form HTTP/<digit>.<digit>, so index 5 is the major digit;
  // "HTTP/2.0" gives 505.
  if (ARequest.Version[5] != '1') return 505;
  int hosts = 0, lengths = 0;
  for (const THTTPHeader& header : ARequest.RawHeaders) {
    if (rtl::SameText(header.Name, "Host")) {
      TAuthority authority;
      // A second Host gives 400 even when it is identical; an empty Host passes, but a non-empty
      // one must parse as an authority.
      if (++hosts > 1 || (!header.Value.empty() && !ParseAuthority(header.Value, 80, authority))) return 400;
    } else if (rtl::SameText(header.Name, "Content-Length")) {
      // Only plain digits count, so values such as "+5", "-1" or "5,5" give 400.
      if (++lengths > 1 || header.Value.empty() || !std::all_of(header.Value.begin(), header.Value.end(), IsDigit))
        return 400;
    }
  }
  // Only HTTP/1.0 may leave Host out; every other 1.x version must send it.
  if (hosts == 0 && ARequest.Version != "HTTP/1.0") return 400;
  // The method is checked after the headers, so a POST with a bad header gets 400 rather than 501.
  if (ARequest.Command != "GET" && ARequest.Command != "HEAD") return 501;
  return 0;
}

}  // namespace

bool ParseAuthority(std::string_view AText, int ADefaultPort, TAuthority& AResult) {
  // RFC 3986's reg-name and IPv4 address: unreserved, percent-encoded and sub-delims.
  static constexpr std::string_view kNameSigns = "-._~%!$&'()*+,;=";
  std::string_view port;
  // A bracketed IPv6 literal may hold only hex digits, ':' and '.', and only a port may follow
  // ']'; "[::1]:8080" gives host "[::1]" and port 8080.
  if (AText.starts_with('[')) {
    const size_t close = AText.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view address = AText.substr(1, close - 1);
    if (!std::all_of(address.begin(), address.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }))
      return false;
    AResult.Host = rtl::LowerCase(AText.substr(0, close + 1));
    std::string_view rest = AText.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    if (!rest.empty()) port = rest.substr(1);
  } else {
    const size_t colon = AText.find(':');
    // With no colon, substr takes the whole text; an empty host such as the one in ":80" fails the
    // check below.
    const std::string_view host = AText.substr(0, colon);
    if (!std::all_of(host.begin(), host.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || kNameSigns.find(c) != std::string_view::npos; }))
      return false;
    AResult.Host = rtl::LowerCase(host);
    if (colon != std::string_view::npos) port = AText.substr(colon + 1);
  }
  if (AResult.Host.empty()) return false;
  // "host:" also gets ADefaultPort, because an empty port counts as none.
  if (port.empty()) {
    AResult.Port = ADefaultPort;
    return true;
  }
  // At most five digits keeps stoi in range; "65536" passes this test and fails the bound below.
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit)) return false;
  AResult.Port = std::stoi(std::string(port));
  return AResult.Port <= 65535;
}

THTTPHeadReader::TState THTTPHeadReader::Add(char AByte) {
  // Every byte counts, line ends included, so a head of exactly MaxSize bytes passes and one more
  // byte refuses it.
  if (++FSize > MaxSize) return hrRefused;
  if (AByte != '\n') {
    FLine += AByte;
    return hrMore;
  }
  // Both CRLF and bare LF end a line; a CR anywhere else stays in the line, and Parse rejects it.
  if (!FLine.empty() && FLine.back() == '\r') FLine.pop_back();
  // Blank lines before a request line are allowed (RFC 9112, 2.2).
  if (FLine.empty()) return FLines.empty() ? hrMore : hrComplete;
  // The 101st line is refused before it is stored; the blank line that ends the head does not
  // count toward MaxLines.
  if (FLines.size() == MaxLines) return hrRefused;
  FLines.push_back(std::move(FLine));
  // A moved-from string's contents are unspecified, so it is cleared explicitly.
  FLine.clear();
  return hrMore;
}

bool THTTPHeadReader::Parse(THTTPRequestInfo& ARequest) const {
  if (FLines.empty()) return false;
  for (const std::string& line : FLines)
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string::npos) return false;
  const std::vector<std::string> parts = rtl::Split(FLines[0], " ");
  if (parts.size() != 3 || !IsToken(parts[0]) || parts[1].empty()) return false;
  const std::string& version = parts[2];
  if (version.size() != 8 || !version.starts_with("HTTP/") || !IsDigit(version[5]) || version[6] != '.' ||
      !IsDigit(version[7]))
    return false;
  ARequest.Command = parts[0];
  ARequest.URI = parts[1];
  ARequest.Version = parts[2];
  std::string_view target = ARequest.URI;
  // The absolute form names scheme and authority before the path.
  if (const size_t scheme = target.find("://"); scheme != std::string_view::npos && target.find('/') > scheme) {
    target.remove_prefix(scheme + 3);
    const size_t path = target.find_first_of("/?");
    target.remove_prefix(path == std::string_view::npos ? target.size() : path);
  }
  const size_t query = target.find('?');
  ARequest.Document = std::string(target.substr(0, query));
  if (query != std::string_view::npos) ARequest.QueryParams = std::string(target.substr(query + 1));
  for (size_t i = 1; i < FLines.size(); ++i) {
    const size_t colon = FLines[i].find(':');
    // A blank before the colon makes the name no token, so "Host : x" is refused, and so is a
    // folded continuation line.
    if (colon == std::string::npos || !IsToken(std::string_view(FLines[i]).substr(0, colon))) return false;
    // Values are trimmed; names keep their case, and lookups compare them ignoring case.
    ARequest.RawHeaders.push_back({FLines[i].substr(0, colon), rtl::Trim(std::string_view(FLines[i]).substr(colon + 1))});
  }
  return true;
}

std::string THTTPRequestInfo::Header(std::string_view AName) const {
  // The first match wins, so a repeated header's later values are visible only through RawHeaders.
  for (const THTTPHeader& header : RawHeaders)
    if (rtl::SameText(header.Name, AName)) return header.Value;
  return {};
}

bool THTTPRequestInfo::HasHeader(std::string_view AName) const {
  for (const THTTPHeader& header : RawHeaders)
    if (rtl::SameText(header.Name, AName)) return true;
  return false;
}

bool THTTPRequestInfo::HeaderHasToken(std::string_view AName, std::string_view AToken) const {
  // "Keep-Alive, Upgrade" holds both "keep-alive" and "upgrade".
  for (const std::string& item : rtl::Split(Header(AName), ","))
    if (rtl::SameText(rtl::Trim(item), AToken)) return true;
  return false;
}

void THTTPResponseInfo::SetCustomHeader(std::string AName, std::string AValue) {
  // Replaces the value of the first header whose name matches, ignoring case, keeping its place
  // and its spelling; otherwise appends a new one.
  for (THTTPHeader& header : CustomHeaders)
    if (rtl::SameText(header.Name, AName)) {
      header.Value = std::move(AValue);
      return;
    }
  CustomHeaders.push_back({std::move(AName), std::move(AValue)});
}

// The stream and reason text are cleared so the error page replaces what the command set;
// CustomHeaders and Connection are kept.
void THTTPResponseInfo::SetError(int AResponseNo) {
  ResponseNo = AResponseNo;
  ResponseText.clear();
  ContentType = "text/html";
  CharSet.clear();
  ContentStream.reset();
  ContentText = "<HTML><BODY><B>" + std::to_string(AResponseNo) + " " + THTTPServer::StatusText(AResponseNo) +
                "</B></BODY></HTML>";
}

void THTTPResponseInfo::Redirect(std::string ALocation) {
  ResponseNo = 302;
  SetCustomHeader("Location", std::move(ALocation));
}

THTTPServer::~THTTPServer() { Stop(); }

std::string THTTPServer::StatusText(int AResponseNo) {
  switch (AResponseNo) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 414: return "URI Too Long";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Unlisted codes give "Unknown", so a status line never has an empty reason.
    default: return "Unknown";
  }
}

void THTTPServer::WriteHeader(TConnectionContext& AContext, THTTPResponseInfo& AResponse) {
  // The queue is opened only here, because OpensSendQueueOnAccept returns false.
  AContext.OpenSendQueue();
  const std::string head = HeadText(AResponse, std::nullopt);
  if (!AContext.SendQueue().Push(head.data(), head.size())) throw EConnectionClosed("The connection has ended.");
  // DoExecute sees this flag, then neither writes the response nor reads another head.
  AResponse.HeaderWritten = true;
}

void THTTPServer::SetWait(const TConnectionContext& AContext, TWait AWait) {
  const std::lock_guard lock(FWaitsMutex);
  FWaits[&AContext] = AWait;
}

void THTTPServer::Respond(TConnectionContext& AContext, THTTPResponseInfo& AResponse, bool AWithBody) {
  // Marked before the write, so a peer that does not read the answer can be replaced while
  // WriteAll blocks.
  SetWait(AContext, {TWait::Response, {}});
  WriteResponse(AContext.Connection(), AResponse, AWithBody);
}

bool THTTPServer::DoExecute(TConnectionContext& AContext) {
  TSocket& socket = AContext.Connection();
  // The first request is a head like any other: a peer that sends nothing is as stalled as
  // one that sends half a head.
  int idleTimeout = HeadTimeout();
  for (;;) {
    THTTPHeadReader reader;
    const THeadResult head = ReadHead(socket, idleTimeout, HeadTimeout(), reader);
    // Kind Nothing leaves the connection unchosen by ConnectionToReplace while its request is
    // served.
    SetWait(AContext, {});
    // Nothing arrived, so no response is owed and the connection ends quietly.
    if (head == THeadResult::Idle) return false;
    THTTPRequestInfo request;
    THTTPResponseInfo response;
    // A refusal while the request line is still open, a slow one included, gives 414; a refusal
    // after it gives 400.
    const int error = head == THeadResult::Refused ? (reader.InRequestLine() ? 414 : 400)
                      : !reader.Parse(request)     ? 400
                                                   : RequestError(request);
    if (error != 0) {
      response.SetError(error);
      response.CloseConnection = true;
      // When the head could not be parsed, Command is empty, so the error page goes out with its
      // body.
      Respond(AContext, response, request.Command != "HEAD");
      return false;
    }
    response.CloseConnection = !KeepsAlive(request);
    try {
      DoCommandGet(AContext, request, response);
    } catch (const EConnectionClosed&) {
      // Other exceptions become a 500 only if no head has gone out, since after WriteHeader a
      // second status line cannot be sent.
      throw;
    } catch (const std::exception&) {
      if (response.HeaderWritten) throw;
      response.SetError(500);
    }
    // A command that took the connection with WriteHeader owns it until it returns, and nothing
    // more is written.
    if (response.HeaderWritten) return false;
    Respond(AContext, response, request.Command != "HEAD");
    if (response.CloseConnection) return false;
    SetWait(AContext, {TWait::Head, TClock::now()});
    // From the second request on, the first byte may take the longer keep-alive time-out.
    idleTimeout = KeepAliveTimeout();
  }
}

void THTTPServer::DoDisconnect(TConnectionContext& AContext) {
  {
    const std::lock_guard lock(FWaitsMutex);
    // Erased before the base class handles the disconnect, so the map does not keep an entry for
    // an ended connection.
    FWaits.erase(&AContext);
  }
  TTCPServer::DoDisconnect(AContext);
}

TConnectionContext* THTTPServer::ConnectionToReplace(const std::vector<TConnectionContext*>& AContexts) {
  const std::lock_guard lock(FWaitsMutex);
  TConnectionContext* longest = nullptr;
  std::optional<TClock::time_point> earliest;
  for (TConnectionContext* context : AContexts) {
    const auto found = FWaits.find(context);
    std::optional<TClock::time_point> since;
    // An unlisted connection counts from when it was accepted, and a Nothing wait leaves since
    // empty, so it is never chosen.
    if (found == FWaits.end())
      since = context->Accepted();
    else if (found->second.Kind == TWait::Head)
      since = found->second.Since;
    else if (found->second.Kind == TWait::Response)
      since = context->Connection().WriteBlockedSince();
    // The earliest time wins: a head wait begun 5 s ago beats a connection accepted 2 s ago.
    if (since && (!earliest || *since < *earliest)) {
      earliest = since;
      longest = context;
    }
  }
  // Closed now: it goes on standing in the list for a moment, not to be taken twice.
  if (longest) FWaits[longest] = {};
  return longest;
}

void THTTPServer::DoCommandGet(TConnectionContext& AContext, THTTPRequestInfo& ARequest, THTTPResponseInfo& AResponse) {
  if (OnCommandGet)
    OnCommandGet(AContext, ARequest, AResponse);
  else
    AResponse.SetError(404);
}

}  // namespace net
