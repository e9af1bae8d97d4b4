#pragma once
// A raw test client of the browser output handler: HTTP requests and WebSocket frames written
// and read byte for byte over a loopback socket, every read bounded.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "platform/net/Socket.h"
#include "tests/platform/net/NetTestSupport.h"

namespace BrowserTest {

// The sample key of RFC 6455, section 1.3, and the accept value it gives.
inline constexpr const char* SampleKey = "dGhlIHNhbXBsZSBub25jZQ==";
inline constexpr const char* SampleAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

inline std::string UpgradeRequest(uint16_t APort, const std::string& AExtraHeaders = "") {
  return "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(APort) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + SampleKey +
         "\r\nSec-WebSocket-Version: 13\r\n" + AExtraHeaders + "\r\n";
}

// A client frame: masked with a fixed key unless AMasked is false.
inline std::string ClientFrame(uint8_t AFirstByte, const std::string& APayload, bool AMasked = true) {
  std::string frame(1, static_cast<char>(AFirstByte));
  const uint8_t mask = AMasked ? 0x80 : 0;
  const size_t length = APayload.size();
  if (length <= 125) {
    frame += static_cast<char>(mask | length);
  } else if (length <= 65535) {
    frame += static_cast<char>(mask | 126);
    frame += static_cast<char>(length >> 8);
    frame += static_cast<char>(length & 0xFF);
  } else {
    frame += static_cast<char>(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((uint64_t(length) >> shift) & 0xFF);
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (AMasked) frame.append(key, 4);
  for (size_t i = 0; i < length; ++i) frame += AMasked ? static_cast<char>(APayload[i] ^ key[i % 4]) : APayload[i];
  return frame;
}

inline std::string TextFrame(const std::string& AText) { return ClientFrame(0x81, AText); }

class TClient {
 public:
  explicit TClient(uint16_t APort) : FPort(APort), FSocket(net::TSocket::Connect("127.0.0.1", APort, 5000)) {}

  net::TSocket& Socket() { return *FSocket; }
  uint16_t Port() const { return FPort; }
  void Write(const std::string& AData) { FSocket->WriteAll(AData); }

  // The response head, up to and with its blank line.
  std::string ReadHead() {
    std::string head;
    while (!head.ends_with("\r\n\r\n")) head += ReadByte();
    return head;
  }
  // The response head and a body of its Content-Length.
  std::string ReadResponse() {
    std::string response = ReadHead();
    const size_t at = response.find("Content-Length: ");
    if (at != std::string::npos) {
      const size_t length = std::stoul(response.substr(at + 16));
      for (size_t i = 0; i < length; ++i) response += ReadByte();
    }
    return response;
  }
  // Sends the upgrade request (with AExtraHeaders) and returns the response head.
  std::string Upgrade(const std::string& AExtraHeaders = "") {
    Write(UpgradeRequest(FPort, AExtraHeaders));
    return ReadHead();
  }
  // Upgrades with the page's own origin, and in the table modes asks for a table and takes
  // the two answers, after which the handler counts the page.
  void Open(bool AAskForTable = true) {
    const std::string head = Upgrade("Origin: http://127.0.0.1:" + std::to_string(FPort) + "\r\n");
    if (!head.starts_with("HTTP/1.1 101")) throw std::runtime_error("no upgrade: " + head);
    if (!AAskForTable) return;
    Write(TextFrame("Table"));
    ReadMessage();
    ReadMessage();
  }
  // The payload of the next server frame, which must be a final text frame.
  std::string ReadMessage() {
    auto [first, payload] = ReadFrame();
    if (first != 0x81) throw std::runtime_error("not a text frame: " + std::to_string(first));
    return payload;
  }
  // The first byte and the payload of the next server frame.
  std::pair<uint8_t, std::string> ReadFrame() {
    const uint8_t first = ReadByte(), second = ReadByte();
    uint64_t length = second & 0x7F;
    const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    if (extra) length = 0;
    for (int i = 0; i < extra; ++i) length = (length << 8) | ReadByte();
    // A frame is written whole: once its head is here, the rest follows.
    std::string payload(length, '\0');
    FSocket->ReadExactly(payload.data(), payload.size());
    return {first, payload};
  }
  // The code of the close frame that comes next (0 when it has none), once the server has
  // ended the connection after it; -1 for any other frame or no end.
  int ReadClose() {
    const auto [first, payload] = ReadFrame();
    if (first != 0x88 || payload.size() == 1 || !ClosedWithoutReply()) return -1;
    return payload.empty() ? 0 : uint8_t(payload[0]) << 8 | uint8_t(payload[1]);
  }
  // True when the server ends the connection without sending a byte more.
  bool ClosedWithoutReply() {
    if (!FSocket->WaitReadable(quv::test::BoundMs)) return false;
    try {
      char c;
      FSocket->ReadSome(&c, 1);
      return false;
    } catch (const net::EConnectionClosed&) {
      return true;
    }
  }
  // True when nothing arrives within AMilliseconds.
  bool Silent(int AMilliseconds) { return !FSocket->WaitReadable(AMilliseconds); }

 private:
  uint8_t ReadByte() {
    if (!FSocket->WaitReadable(quv::test::BoundMs)) throw std::runtime_error("nothing within the bound");
    uint8_t c;
    FSocket->ReadSome(&c, 1);
    return c;
  }

  uint16_t FPort;
  std::unique_ptr<net::TSocket> FSocket;
};

using ::Eventually;

// The fixed table head a page gets in answer to "TABLE".
inline const std::string FixedHeader =
    "<thead>\r\n<tr>\r\n<th></th>\r\n<th>Date / Time</th>\r\n<th>Level</th>\r\n<th>Name</th>\r\n"
    "<th>Value</th>\r\n<th>Type</th>\r\n</tr>\r\n</thead>\r\n<tbody id=\"tblBody\">\r\n</tbody>\r\n";

}  // namespace BrowserTest
