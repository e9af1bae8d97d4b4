// The WebSocket half of the browser output handler: the connection of one page, its opening
// handshake, and the frames (RFC 6455).
#include <algorithm>
#include <chrono>
#include <utility>

#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/net/SHA1.h"
#include "platform/rtl/Strings.h"

namespace {

// Appended to the page's key before the SHA-1 hash at the handshake; the Base64 of that digest is
// what Sec-WebSocket-Accept carries.
constexpr std::string_view kAcceptGUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// A close, ping or pong frame that announces a longer payload than this is refused by the frame
// reader as a protocol error.
constexpr size_t kMaxControlPayload = 125;

// The head a page gets in answer to "TABLE"; its cells carry no ids.
const std::string& FixedTableHeader() {
  // Built once, on the first call, and shared by every later call; an empty first cell precedes
  // the five captions in their listed order.
  static const std::string header = [] {
    std::string text = "<thead>\r\n<tr>\r\n<th></th>\r\n";
    for (const std::string* caption :
         {&sQUVLoggerTimeStamp, &sQUVLoggerLogLevel, &sQUVLoggerName, &sQUVLoggerValue, &sQUVLoggerType})
      text += "<th>" + *caption + "</th>\r\n";
    return text + "</tr>\r\n</thead>\r\n<tbody id=\"tblBody\">\r\n</tbody>\r\n";
  }();
  return header;
}

// An Origin of the server's own scheme (http) and of the same host and port as the request's
// Host; "null", another scheme or anything malformed is another site.
bool SameSite(std::string_view AOrigin, std::string_view AHost) {
  // Only plain http counts: an https origin fails this prefix test even for the same host and
  // port.
  constexpr std::string_view kScheme = "http://";
  if (AOrigin.size() < kScheme.size() || !rtl::SameText(AOrigin.substr(0, kScheme.size()), kScheme)) return false;
  std::string_view authority = AOrigin.substr(kScheme.size());
  authority = authority.substr(0, authority.find('/'));
  net::TAuthority origin, host;
  return net::ParseAuthority(authority, 80, origin) && net::ParseAuthority(rtl::Trim(AHost), 80, host) &&
         origin.Host == host.Host && origin.Port == host.Port;
}

// Close codes (RFC 6455, 7.4.1).
constexpr uint16_t kProtocolError = 1002;
// Never sent as a code: Close writes an empty close payload for it.
constexpr uint16_t kNoStatus = 1005;
constexpr uint16_t kNotUtf8 = 1007;
// Sent when a frame, or a message rebuilt from fragments, exceeds MaxPayloadLength.
constexpr uint16_t kTooBig = 1009;

// Well-formed UTF-8 (RFC 3629): no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view AText) {
  // i moves by a whole sequence each pass, so every pass starts at a lead byte.
  for (size_t i = 0; i < AText.size();) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(AText[k]); };
    const uint8_t lead = byte(i);
    size_t more;
    // Compared with the decoded value below to refuse overlong forms.
    uint32_t low;  // the least code point of that length
    if (lead < 0x80) more = 0, low = 0;
    else if ((lead & 0xE0) == 0xC0) more = 1, low = 0x80;
    else if ((lead & 0xF0) == 0xE0) more = 2, low = 0x800;
    else if ((lead & 0xF8) == 0xF0) more = 3, low = 0x10000;
    else return false;
    // All continuation bytes must lie inside the text: with three bytes left and a four-byte lead
    // (more = 3), 3 <= 3 refuses it.
    if (AText.size() - i <= more) return false;
    // The lead keeps only its payload bits: for a two-byte lead 0x3F >> 1 = 0x1F, so 0xC3 gives
    // 0x03.
    uint32_t point = more == 0 ? lead : lead & (0x3F >> more);
    for (size_t k = 1; k <= more; ++k) {
      // A continuation byte must have the form 10xxxxxx; each adds six bits to the code point.
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      point = (point << 6) | (byte(i + k) & 0x3F);
    }
    // 0xC0 0x80 decodes to 0, below low = 0x80, and is refused as overlong; 0xED 0xA0 0x80 decodes
    // to 0xD800, a surrogate.
    if (point < low || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// The close frame that answers a page's close frame: its own code when it gave a valid one,
// none when it gave none, 1002 or 1007 for a payload that breaks the rules.
uint16_t CloseReply(std::string_view APayload) {
  // A close with no payload carries no code, and the reply then carries none either.
  if (APayload.empty()) return kNoStatus;
  // One byte cannot hold the two-byte code.
  if (APayload.size() == 1) return kProtocolError;
  // The code is big-endian: bytes 0x03 0xE8 give 1000.
  const uint16_t code = static_cast<uint16_t>(static_cast<uint8_t>(APayload[0]) << 8 | static_cast<uint8_t>(APayload[1]));
  // So 1004 to 1006, anything under 1000, 1015 to 2999 and 5000 up are answered with 1002.
  const bool valid = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
  if (!valid) return kProtocolError;
  // A valid code whose reason text is not UTF-8 gets 1007 instead of an echo of that code.
  return IsUtf8(APayload.substr(2)) ? code : kNotUtf8;
}

// The first offered subprotocol, without line breaks: browsers fail on an echoed list.
std::string FirstProtocol(std::string_view AProtocols) {
  // "chat, superchat" gives "chat"; without a comma find gives npos and the whole value is
  // trimmed.
  std::string first = rtl::Trim(AProtocols.substr(0, AProtocols.find(',')));
  // CR and LF would let the echoed value start a new header line in the response.
  first.erase(std::remove_if(first.begin(), first.end(), [](char c) { return c == '\r' || c == '\n'; }), first.end());
  return first;
}

}  // namespace

// --- Byte helpers ---------------------------------------------------------------------------------

void ReverseBytes(const rtl::TBytes& ABytes, rtl::TBytes& AResult, size_t AStart, size_t ACount) {
  // AStart is checked first, so ABytes.size() - AStart cannot wrap, and AStart + ACount is never
  // formed in the test.
  if (AStart > ABytes.size() || ABytes.size() - AStart < ACount)
    throw rtl::EArgumentOutOfRangeException("The bytes to reverse lie outside the array.");
  // Reverse iterators walk from element AStart + ACount - 1 down to AStart: bytes {1,2,3,4}, start
  // 0, count 4 give {4,3,2,1}.
  AResult.assign(ABytes.rend() - static_cast<ptrdiff_t>(AStart + ACount), ABytes.rend() - static_cast<ptrdiff_t>(AStart));
}

// --- Frames -------------------------------------------------------------------------------------

TQUVLoggerBrowserFrame::TQUVLoggerBrowserFrame(TQUVLoggerBrowserFrameOpcode AOpcode, rtl::TBytes APayload, bool AIsFin)
    : FOpcode(AOpcode),
      FIsFin(AIsFin),
      FPayloadLength(static_cast<uint32_t>(APayload.size())),
      FUnmaskedPayload(std::move(APayload)) {}

// The payload goes out unmasked, as frames from the server carry no masking key.
rtl::TBytes TQUVLoggerBrowserFrame::ToBuffer() const {
  rtl::TBytes buffer;
  AppendToBuffer(buffer, FOpcode,
                 std::string_view(reinterpret_cast<const char*>(FUnmaskedPayload.data()), FPayloadLength), FIsFin);
  return buffer;
}

// Appends whole frames, header then payload, so several frames can share one buffer and one write.
void TQUVLoggerBrowserFrame::AppendToBuffer(rtl::TBytes& ABuffer, TQUVLoggerBrowserFrameOpcode AOpcode,
                                            std::string_view APayload, bool AIsFin) {
  const size_t length = APayload.size();
  // Ten bytes is the longest header built here: opcode byte, length byte and eight extended length
  // bytes.
  ABuffer.reserve(ABuffer.size() + length + 10);
  ABuffer.push_back(static_cast<uint8_t>(AOpcode | (AIsFin ? Fin : 0)));
  rtl::TBytes networkOrder;
  // A length up to 125 sits in the seven-bit field itself; 126 announces a two-byte length after
  // it and 127 an eight-byte one, so 300 bytes gets 126.
  if (length <= 125) {
    ABuffer.push_back(static_cast<uint8_t>(length));
  } else if (length <= 65535) {
    ABuffer.push_back(126);
    rtl::TBytes word(sizeof(uint16_t));
    TQUVLoggerBitConverter::From(static_cast<uint16_t>(length), word);
    // The length's bytes are reversed before they follow the marker.
    ReverseBytes(word, networkOrder, 0, word.size());
  } else {
    ABuffer.push_back(127);
    rtl::TBytes number(sizeof(uint64_t));
    TQUVLoggerBitConverter::From(static_cast<uint64_t>(length), number);
    ReverseBytes(number, networkOrder, 0, number.size());
  }
  // For a short frame networkOrder stays empty and nothing is inserted here.
  ABuffer.insert(ABuffer.end(), networkOrder.begin(), networkOrder.end());
  ABuffer.insert(ABuffer.end(), APayload.begin(), APayload.end());
}

// Reads only the header; false means too few bytes have arrived yet, and no length limit is
// checked here.
bool TQUVLoggerBrowserFrame::ReadHeader(const uint8_t* AData, size_t ASize, THeader& AHeader) {
  if (ASize < 2) return false;
  // The opcode is the low nibble; bits 4 to 6 are the three reserved bits.
  AHeader.Opcode = AData[0] & 0x0F;
  AHeader.Reserved = (AData[0] >> 4) & 0x07;
  // A reserved bit set makes the frame no final one.
  AHeader.IsFin = (AData[0] & 0xF0) == Fin;
  AHeader.IsMasked = (AData[1] & 0x80) != 0;
  // The mask flag is the top bit of the second byte; the low seven bits are the length or its
  // marker.
  const uint8_t length = AData[1] & 0x7F;
  size_t offset = 2;
  size_t lengthBytes = length == 126 ? 2 : length == 127 ? 8 : 0;
  if (ASize < offset + lengthBytes) return false;
  // The extended length builds up big-endian: bytes 0x01 0x2C give 300.
  AHeader.PayloadLength = lengthBytes == 0 ? length : 0;
  for (size_t i = 0; i < lengthBytes; ++i) AHeader.PayloadLength = (AHeader.PayloadLength << 8) | AData[offset + i];
  offset += lengthBytes;
  // The four-byte masking key sits between the length and the payload, so PayloadOffset points
  // past it.
  if (AHeader.IsMasked) offset += 4;
  if (ASize < offset) return false;
  AHeader.PayloadOffset = offset;
  return true;
}

// Needs one complete frame in ABuffer and throws for an incomplete header, an incomplete payload,
// or a length beyond 32 bits.
std::unique_ptr<TQUVLoggerBrowserFrame> TQUVLoggerBrowserFrame::FromBuffer(const rtl::TBytes& ABuffer) {
  THeader header;
  if (!ReadHeader(ABuffer.data(), ABuffer.size(), header))
    throw rtl::EArgumentOutOfRangeException("The frame's header is not complete.");
  if (header.PayloadLength > UINT32_MAX) throw rtl::EArgumentOutOfRangeException("The frame's payload is too long.");
  // ReadHeader has ensured PayloadOffset <= size, so this subtraction cannot wrap.
  if (ABuffer.size() - header.PayloadOffset < header.PayloadLength)
    throw rtl::EArgumentOutOfRangeException("The frame's payload is not complete.");
  auto frame = std::make_unique<TQUVLoggerBrowserFrame>();
  frame->FOpcode = static_cast<TQUVLoggerBrowserFrameOpcode>(header.Opcode);
  frame->FIsFin = header.IsFin;
  frame->FIsMasked = header.IsMasked;
  frame->FPayloadLength = static_cast<uint32_t>(header.PayloadLength);
  const auto start = ABuffer.begin() + static_cast<ptrdiff_t>(header.PayloadOffset);
  // Bytes after the payload are ignored; the reader passes exactly one frame's bytes.
  frame->FUnmaskedPayload.assign(start, start + static_cast<ptrdiff_t>(header.PayloadLength));
  if (header.IsMasked) {
    // The key is read from the four bytes just before the payload.
    frame->FMaskingKey = TQUVLoggerBitConverter::InTo<int32_t>(ABuffer, header.PayloadOffset - 4);
    UnMask(frame->FUnmaskedPayload, frame->FMaskingKey);
  }
  return frame;
}

void TQUVLoggerBrowserFrame::UnMask(rtl::TBytes& APayload, int32_t AKey) {
  uint8_t mask[4];
  std::memcpy(mask, &AKey, sizeof(mask));
  // Payload byte i is XORed with key byte i % 4; doing it twice restores the bytes.
  for (size_t i = 0; i < APayload.size(); ++i) APayload[i] ^= mask[i % 4];
}

void TQUVLoggerBrowserFrameReader::Append(const uint8_t* AData, size_t ACount) {
  // After a refusal arriving bytes are dropped, so the buffer stays empty.
  if (!FRefused) FBytes.insert(FBytes.end(), AData, AData + ACount);
}

// Returns one frame per call; FOffset marks the first unread byte, so several frames from one read
// are taken without moving memory.
TQUVLoggerBrowserFrameReader::TResult TQUVLoggerBrowserFrameReader::Next(std::unique_ptr<TQUVLoggerBrowserFrame>& AFrame) {
  if (FRefused) return frRefused;
  const auto more = [this] {
    // Consumed bytes are dropped only when more are needed, which keeps the partial frame at the
    // buffer's start.
    FBytes.erase(FBytes.begin(), FBytes.begin() + static_cast<ptrdiff_t>(FOffset));
    FOffset = 0;
    return frMore;
  };
  TQUVLoggerBrowserFrame::THeader header;
  // An incomplete header leaves the bytes in place for the next Append.
  if (!TQUVLoggerBrowserFrame::ReadHeader(FBytes.data() + FOffset, Waiting(), header)) return more();
  // Opcodes from fopClose up are control frames; any other opcode above fopBinary is unknown.
  const bool control = header.Opcode >= fopClose;
  const bool known = header.Opcode <= fopBinary || (control && header.Opcode <= fopPong);
  // A page's frames must be masked, use no reserved bit, and control frames must be short and
  // unfragmented.
  const bool broken = !header.IsMasked || header.Reserved != 0 || !known ||
                      (control && (header.PayloadLength > kMaxControlPayload || !header.IsFin));
  // Tested on the header alone, so an oversized frame is refused before its payload is buffered.
  if (broken || header.PayloadLength > MaxPayloadLength) {
    FRefusalCode = broken ? kProtocolError : kTooBig;
    FRefused = true;
    // Swapping with an empty vector frees the memory, which clear would keep.
    rtl::TBytes().swap(FBytes);
    FOffset = 0;
    return frRefused;
  }
  // A masked frame with a five-byte payload: offset 2 + 4 = 6, so size 11.
  const size_t size = header.PayloadOffset + static_cast<size_t>(header.PayloadLength);
  if (Waiting() < size) return more();
  const auto start = FBytes.begin() + static_cast<ptrdiff_t>(FOffset);
  AFrame = TQUVLoggerBrowserFrame::FromBuffer(rtl::TBytes(start, start + static_cast<ptrdiff_t>(size)));
  FOffset += size;
  return frFrame;
}

// --- Upgrade request ----------------------------------------------------------------------------

TQUVLoggerBrowserRequest::TQUVLoggerBrowserRequest(const std::vector<net::THTTPHeader>& AHeaderList) {
  // The first header of that name wins, matched case-insensitively; an absent one reads empty.
  const auto value = [&AHeaderList](std::string_view AName) {
    for (const net::THTTPHeader& header : AHeaderList)
      if (rtl::SameText(header.Name, AName)) return header.Value;
    return std::string();
  };
  FHost = value("Host");
  FProtocol = value("Sec-WebSocket-Protocol");
  FOrigin = value("Origin");
  FVersion = value("Sec-WebSocket-Version");
  // Kept only in its one spelling of 16 bytes: the decoder skips what is not Base64.
  const std::string key = rtl::Trim(value("Sec-WebSocket-Key"));
  const rtl::TBytes decoded = TQUVLoggerUtils::Decode64Bytes(key);
  // A key that fails this round trip leaves FKey empty, and the handshake then answers 400.
  if (decoded.size() == 16 && TQUVLoggerUtils::Encode64Bytes(decoded) == key) FKey = key;
}

// --- Connection ---------------------------------------------------------------------------------

TQUVLoggerBrowserConnection::TQUVLoggerBrowserConnection(TQUVLoggerBrowserOutputHandler* ALoggerOutputHandler,
                                                         net::TConnectionContext* APeerThread)
    : FLoggerOutputHandler(ALoggerOutputHandler), FPeerThread(APeerThread) {}

TQUVLoggerBrowserConnection::~TQUVLoggerBrowserConnection() = default;

// The lock orders this against Detach, so the pointer is either the live context or null.
net::TSocket* TQUVLoggerBrowserConnection::ServerConnection() const {
  const std::lock_guard lock(FWriteLock);
  return FPeerThread ? &FPeerThread->Connection() : nullptr;
}

std::string TQUVLoggerBrowserConnection::PeerIP() const {
  const std::lock_guard lock(FWriteLock);
  return FPeerThread ? FPeerThread->Connection().PeerAddress() : std::string();
}

// Runs once: FHandshakeRequest is set before the checks, so even a refused request blocks another
// try.
void TQUVLoggerBrowserConnection::Handshake(net::THTTPRequestInfo& ARequestInfo, net::THTTPResponseInfo& AResponseInfo) {
  if (FHandshakeRequest) return;
  FHandshakeRequest = std::make_unique<TQUVLoggerBrowserRequest>(ARequestInfo.RawHeaders);
  const TQUVLoggerBrowserRequest& request = *FHandshakeRequest;
  // Needs GET, a version other than HTTP/1.0, and a Host header.
  if (ARequestInfo.Command != "GET" || ARequestInfo.Version == "HTTP/1.0" || !ARequestInfo.HasHeader("Host")) {
    AResponseInfo.SetError(400);
    AResponseInfo.CloseConnection = true;
    return;
  }
  // A page of another site must not read the log: browsers send their page's origin.
  if (ARequestInfo.HasHeader("Origin") && !SameSite(request.Origin(), request.Host())) {
    AResponseInfo.SetError(403);
    AResponseInfo.CloseConnection = true;
    return;
  }
  // Needs a valid key, version 13, and a websocket token in Upgrade.
  if (request.Key().empty() || request.Version() != "13" || !ARequestInfo.HeaderHasToken("Upgrade", "websocket")) {
    AResponseInfo.SetError(400);
    AResponseInfo.CloseConnection = true;
    // The one version this server speaks (RFC 6455, 4.4).
    if (!request.Version().empty() && request.Version() != "13") AResponseInfo.SetCustomHeader("Sec-WebSocket-Version", "13");
    return;
  }
  // 101 with CloseConnection false keeps the socket open for frames.
  AResponseInfo.ResponseNo = 101;
  AResponseInfo.ResponseText = "Switching Protocols";
  AResponseInfo.CloseConnection = false;
  AResponseInfo.Connection = "Upgrade";
  AResponseInfo.SetCustomHeader("Upgrade", "websocket");
  // The accept value is Base64 of SHA-1 over the key followed by the GUID.
  const net::TSHA1Digest digest = net::SHA1(request.Key() + std::string(kAcceptGUID));
  AResponseInfo.SetCustomHeader("Sec-WebSocket-Accept", TQUVLoggerUtils::Encode64Bytes(rtl::TBytes(digest.begin(), digest.end())));
  // Only the first offered subprotocol is echoed, and none when the page offered none.
  if (const std::string protocol = FirstProtocol(request.Protocol()); !protocol.empty())
    AResponseInfo.SetCustomHeader("Sec-WebSocket-Protocol", protocol);
  // Under the write lock, so that a write of the connection's own follows the response.
  const std::lock_guard lock(FWriteLock);
  // The page may have gone while the response was built.
  if (!FPeerThread) throw net::EConnectionClosed("The page has gone.");
  net::THTTPServer::WriteHeader(*FPeerThread, AResponseInfo);
  // Stored under the same lock WriteFrames takes before it checks HandshakeCompleted.
  FHandshakeResponseSent.store(true);
}

// Called repeatedly on the connection's thread: the handshake first, then polling for frames.
void TQUVLoggerBrowserConnection::Receive(net::THTTPRequestInfo& ARequestInfo, net::THTTPResponseInfo& AResponseInfo) {
  if (!FLoggerOutputHandler) return;
  if (!HandshakeCompleted()) {
    Handshake(ARequestInfo, AResponseInfo);
    return;
  }
  // Only this thread reads, and the server detaches the connection on this thread too.
  net::TSocket& socket = FPeerThread->Connection();
  // A zero wait polls, so a call with nothing to read returns at once.
  if (!socket.WaitReadable(0)) return;
  uint8_t buffer[16 * 1024];
  // At most 16 KiB per call; the rest is read on the next call.
  FFrames.Append(buffer, socket.ReadSome(buffer, sizeof(buffer)));
  std::unique_ptr<TQUVLoggerBrowserFrame> frame;
  for (;;) {
    // Drains every complete frame already buffered before returning.
    switch (FFrames.Next(frame)) {
      case TQUVLoggerBrowserFrameReader::frMore: return;
      case TQUVLoggerBrowserFrameReader::frRefused: Close(FFrames.RefusalCode()); return;
      case TQUVLoggerBrowserFrameReader::frFrame:
        HandleFrame(*frame);
        // A close frame shuts the socket down, so the loop stops there.
        if (!socket.Connected()) return;
    }
  }
}

void TQUVLoggerBrowserConnection::HandleFrame(const TQUVLoggerBrowserFrame& AFrame) {
  const rtl::TBytes& payload = AFrame.UnmaskedPayload();
  const std::string_view data(reinterpret_cast<const char*>(payload.data()), AFrame.PayloadLength());
  switch (AFrame.Opcode()) {
    case fopClose:
      // Answers with the code CloseReply picks, then shuts the socket down.
      return Close(CloseReply(data));
    case fopPing:
      // A ping is answered with a pong of the same payload, even inside a fragmented message,
      // since FMessage is untouched.
      return WriteFrames(fopPong, {data});
    case fopText:
    case fopBinary:
      // FMessageOpcode holds fopContinuation while no message is open.
      if (FMessageOpcode != fopContinuation) return Close(kProtocolError);  // a message inside a message
      FMessageOpcode = AFrame.Opcode();
      FMessage.assign(data);
      break;
    case fopContinuation:
      if (FMessageOpcode == fopContinuation) return Close(kProtocolError);  // no message begun
      // Bounds the rebuilt message as the reader bounds each frame.
      if (FMessage.size() + data.size() > TQUVLoggerBrowserFrameReader::MaxPayloadLength) return Close(kTooBig);
      FMessage += data;
      break;
    // Pongs are dropped; the reader has already refused unknown opcodes.
    default:  // pong
      return;
  }
  if (!AFrame.IsFin()) return;
  // Reset before handling, so the next frame starts a fresh message.
  const TQUVLoggerBrowserFrameOpcode opcode = std::exchange(FMessageOpcode, fopContinuation);
  std::string message = std::move(FMessage);
  // Puts the moved-from string into a known empty state.
  FMessage.clear();
  // Binary messages are not used.
  if (opcode == fopText) HandleMessage(message);
}

void TQUVLoggerBrowserConnection::HandleMessage(const std::string& AMessage) {
  if (!IsUtf8(AMessage)) return Close(kNotUtf8);
  // "table" in any case sets FCreateTable and sends two text frames in one push: the marker, then
  // the header.
  if (rtl::UpperCase(AMessage) == "TABLE") {
    FLoggerOutputHandler->FCreateTable.store(true);
    SendMessages({"#createtable", FixedTableHeader()});
  }
  // Every non-empty message, TABLE too, also goes to OnMessageReceived.
  if (!AMessage.empty() && OnMessageReceived) OnMessageReceived(this, AMessage);
}

void TQUVLoggerBrowserConnection::Close(uint16_t ACode) {
  // The close code goes out big-endian in two bytes.
  const char code[2] = {static_cast<char>(ACode >> 8), static_cast<char>(ACode & 0xFF)};
  // On the connection's own thread, which alone detaches it, so FPeerThread stays.
  net::TSocket& socket = FPeerThread->Connection();
  try {
    // For 1005 the close frame goes with an empty payload.
    WriteFrames(fopClose, {ACode == kNoStatus ? std::string_view() : std::string_view(code, 2)});
    const int timeout = socket.SendTimeout();
    // Waits for the close frame to leave the queue, up to the send timeout or the default when
    // none is set, so Shutdown does not cut it off.
    FPeerThread->SendQueue().WaitSent(std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(timeout > 0 ? timeout : net::TSocket::DefaultSendTimeout));
  } catch (const net::ESocketError&) {
  }
  // Runs even when the write failed, so the connection always ends here.
  socket.Shutdown();
}

void TQUVLoggerBrowserConnection::Send(const std::string& AMessage) {
  // WriteFrames checks again under the lock; this throws before any frame is built.
  if (!HandshakeCompleted()) throw rtl::EAssertionFailed("Handshake not completed!");
  SendFrame(AMessage);
}

void TQUVLoggerBrowserConnection::SendFrame(const std::string& AMessage) { WriteFrames(fopText, {AMessage}); }

void TQUVLoggerBrowserConnection::SendBytes(const rtl::TBytes& ABytes) {
  WriteFrames(fopBinary, {std::string_view(reinterpret_cast<const char*>(ABytes.data()), ABytes.size())});
}

// Each string becomes its own frame; all of them go in one push.
void TQUVLoggerBrowserConnection::SendMessages(std::initializer_list<std::string_view> AMessages) {
  WriteFrames(fopText, AMessages);
}

void TQUVLoggerBrowserConnection::WriteFrames(TQUVLoggerBrowserFrameOpcode AOpcode,
                                              std::initializer_list<std::string_view> APayloads) {
  rtl::TBytes buffer;
  // Frames are built before the lock is taken, so the lock covers only the push; each is final,
  // with no fragmentation.
  for (std::string_view payload : APayloads) TQUVLoggerBrowserFrame::AppendToBuffer(buffer, AOpcode, payload, true);
  const std::lock_guard lock(FWriteLock);
  if (!FPeerThread) throw net::EConnectionClosed("The page has gone.");
  // Before the handshake the connection has no queue, and its peer no WebSocket.
  if (!HandshakeCompleted()) throw rtl::EAssertionFailed("Handshake not completed!");
  // The page's own writer sends it, so that no page makes the caller wait. A page whose queue is
  // full has fallen behind for good: closing it ends the connection's thread. A write of the
  // writer that fails or times out shuts the socket down too.
  if (!FPeerThread->SendQueue().Push(buffer.data(), buffer.size())) {
    // Shutting the socket ends the page's thread; the caller still gets the exception.
    FPeerThread->Connection().Shutdown();
    throw net::EConnectionClosed("The page does not keep up.");
  }
}

// Shuts the socket down without a close frame; the context pointer stays.
void TQUVLoggerBrowserConnection::Disconnect() {
  const std::lock_guard lock(FWriteLock);
  if (FPeerThread) FPeerThread->Connection().Shutdown();
}

// After this every write throws EConnectionClosed, and ServerConnection and PeerIP give empty
// results.
void TQUVLoggerBrowserConnection::Detach() {
  const std::lock_guard lock(FWriteLock);
  FPeerThread = nullptr;
}
