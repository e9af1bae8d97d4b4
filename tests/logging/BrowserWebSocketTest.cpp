// The WebSocket half of the browser output handler: the frame codec and its byte helpers, and
// the handshake and frames over raw loopback sockets, with the refusals that keep other sites
// and malformed peers out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logging/BrowserTestSupport.h"

namespace {

using BrowserTest::TClient;
using BrowserTest::TextFrame;

// Copies the string's characters into a byte vector, so wire frames built as std::string can be
// handed to the frame decoder and compared with its payload.
rtl::TBytes Bytes(const std::string& AText) { return rtl::TBytes(AText.begin(), AText.end()); }

// Lengths up to 125 fit in the second byte, 126 through 65535 take the marker 126 and two
// big-endian bytes, and larger ones take 127 and eight bytes. For 70000, which is 0x011170, the
// last three length bytes are 0x01 0x11 0x70. The second byte never has its top bit set, so server
// frames carry no mask.
TEST(BrowserFrame, ServerHeadersFollowThePayloadLength) {
  struct TCase {
    size_t Length;
    TQUVLoggerBrowserFrameOpcode Opcode;
    // The bytes expected before the payload: 0x81 is the final bit with the text opcode, 0x82 the
    // final bit with the binary one.
    std::vector<uint8_t> Header;
  };
  const std::vector<TCase> cases = {
      {0, fopText, {0x81, 0x00}},
      {125, fopText, {0x81, 125}},
      {126, fopText, {0x81, 126, 0x00, 0x7E}},
      {65535, fopText, {0x81, 126, 0xFF, 0xFF}},
      {65536, fopText, {0x81, 127, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00}},
      {70000, fopText, {0x81, 127, 0, 0, 0, 0, 0, 0x01, 0x11, 0x70}},
      {3, fopBinary, {0x82, 3}},
  };
  for (const TCase& c : cases) {
    const rtl::TBytes payload(c.Length, 'x');
    const rtl::TBytes buffer = TQUVLoggerBrowserFrame(c.Opcode, payload, true).ToBuffer();
    // Header plus payload and nothing more, which proves that no masking key is written into a
    // server frame.
    ASSERT_EQ(buffer.size(), c.Header.size() + c.Length) << c.Length;
    EXPECT_EQ(rtl::TBytes(buffer.begin(), buffer.begin() + c.Header.size()), c.Header) << c.Length;
    EXPECT_EQ(rtl::TBytes(buffer.begin() + c.Header.size(), buffer.end()), payload) << c.Length;
  }
}

// 200 bytes are more than 125, so the client frame takes the 16-bit length form, and the decoder
// must read its masking key after those two extra bytes.
TEST(BrowserFrame, AMaskedFrameWithA16BitLengthIsDecodedWhole) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  const std::string wire = BrowserTest::ClientFrame(0x81, text);
  // The mask bit 0x80 with the marker 126 shows that the 16-bit path is the one under test.
  ASSERT_EQ(static_cast<uint8_t>(wire[1]), 0x80 | 126);
  const auto frame = TQUVLoggerBrowserFrame::FromBuffer(Bytes(wire));
  EXPECT_EQ(frame->Opcode(), fopText);
  EXPECT_TRUE(frame->IsFin());
  EXPECT_TRUE(frame->IsMasked());
  EXPECT_EQ(frame->PayloadLength(), 200u);
  // Unmasking XORs each byte with the key byte at index i % 4, which must give back the original
  // text.
  EXPECT_EQ(frame->UnmaskedPayload(), Bytes(text));
  // The key as it stood in the frame, byte for byte.
  EXPECT_EQ(TQUVLoggerBitConverter::InTo<int32_t>(Bytes(wire), 4), frame->MaskingKey());
}

TEST(BrowserFrame, AReservedBitMakesTheFrameNoFinalOneAndKeepsItsOpcode) {
  // The opcode comes from the low four bits, so the reserved bit 0x40 in 0xC1 leaves it as text.
  const auto frame = TQUVLoggerBrowserFrame::FromBuffer(Bytes(BrowserTest::ClientFrame(0xC1, "x")));
  EXPECT_FALSE(frame->IsFin());
  EXPECT_EQ(frame->Opcode(), fopText);
  EXPECT_EQ(frame->UnmaskedPayload(), Bytes("x"));
}

TEST(BrowserFrame, NothingIsReadOutsideTheBuffer) {
  const std::string whole = BrowserTest::ClientFrame(0x81, std::string(300, 'y'));
  // The head of this 300-byte masked frame is 2 + 2 + 4 = 8 bytes. Prefixes of 0 and 1 bytes lack
  // the first two bytes, 3 cuts the 16-bit length, 7 cuts the masking key, and size − 1 cuts the
  // payload. Each must throw instead of reading past the end.
  for (size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, whole.size() - 1})
    EXPECT_THROW(TQUVLoggerBrowserFrame::FromBuffer(Bytes(whole.substr(0, size))), rtl::EArgumentOutOfRangeException)
        << size;
  // A 64-bit length beyond 32 bits.
  const std::string huge = std::string("\x81\xFF\x00\x00\x00\x01\x00\x00\x00\x00", 10) + "abcd";
  // The marker 127 with eight length bytes gives 0x0000000100000000, which is 2^32, while only
  // four payload bytes follow. The decoder must throw on the length rather than take it.
  EXPECT_THROW(TQUVLoggerBrowserFrame::FromBuffer(Bytes(huge)), rtl::EArgumentOutOfRangeException);

  const rtl::TBytes four = {1, 2, 3, 4};
  // InTo reads little-endian from the offset, so bytes 3 and 4 at offset 2 give 0x0403.
  EXPECT_EQ(TQUVLoggerBitConverter::InTo<uint16_t>(four, 2), 0x0403);
  // Offset 3 leaves one byte where a uint16_t needs two.
  EXPECT_THROW(TQUVLoggerBitConverter::InTo<uint16_t>(four, 3), rtl::EArgumentOutOfRangeException);
  EXPECT_THROW(TQUVLoggerBitConverter::InTo<int32_t>(four, 5), rtl::EArgumentOutOfRangeException);
  rtl::TBytes small(1);
  // From throws when the target buffer is smaller than the value's two bytes, instead of writing
  // past it.
  EXPECT_THROW(TQUVLoggerBitConverter::From(uint16_t{1}, small), rtl::EArgumentOutOfRangeException);
  rtl::TBytes reversed;
  // Takes three bytes from index 1, which are {2, 3, 4}, and stores them reversed.
  ReverseBytes(four, reversed, 1, 3);
  EXPECT_EQ(reversed, (rtl::TBytes{4, 3, 2}));
  // Start 2 plus count 3 reaches index 5 of a four-byte source.
  EXPECT_THROW(ReverseBytes(four, reversed, 2, 3), rtl::EArgumentOutOfRangeException);
  // A start past the end throws even with a count of zero.
  EXPECT_THROW(ReverseBytes(four, reversed, 5, 0), rtl::EArgumentOutOfRangeException);
}

// A table-mode handler on a system-chosen port.
class BrowserSocket : public ::testing::Test {
 protected:
  // Each test gets a fresh handler, so no page or connection state carries over from one test to
  // the next.
  TQUVLoggerBrowserOutputHandler FHandler{nullptr, 0};
  uint16_t Port() const { return FHandler.BoundPort(); }
};

// The accept value is the base64 of the SHA-1 of the key joined with the fixed GUID of RFC 6455,
// so the sample key must produce the sample value. The subprotocol list checks that only one name
// is echoed.
TEST_F(BrowserSocket, TheSampleHandshakeGetsTheAcceptValueOfTheRFC) {
  TClient client(Port());
  const std::string head = client.Upgrade("Sec-WebSocket-Protocol: chat, superchat\r\n");
  EXPECT_TRUE(head.starts_with("HTTP/1.1 101 Switching Protocols\r\n")) << head;
  EXPECT_NE(head.find("\r\nConnection: Upgrade\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUpgrade: websocket\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find(std::string("\r\nSec-WebSocket-Accept: ") + BrowserTest::SampleAccept + "\r\n"), std::string::npos)
      << head;
  // Only the first offered subprotocol: browsers fail on a list.
  EXPECT_NE(head.find("\r\nSec-WebSocket-Protocol: chat\r\n"), std::string::npos) << head;
}

TEST_F(BrowserSocket, AnUpgradeRequestOfAnotherSiteOrMalformedIsRefusedAndEnds) {
  const std::string port = std::to_string(Port());
  const std::string key = std::string("Sec-WebSocket-Key: ") + BrowserTest::SampleKey + "\r\n";
  // Connection holds a token list, so the handler must find Upgrade among its tokens rather than
  // compare the whole value.
  const std::string rest = "Sec-WebSocket-Version: 13\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n";
  struct TCase {
    std::string Name, Headers;
    int Status;
    std::string RequestLine = "GET / HTTP/1.1";
    // Empty by default: find("") returns 0, so the check passes for any case that names no header.
    std::string Says = "";  // a header the response must hold
  };
  const std::string own = "127.0.0.1:" + port;
  const std::string rebind = "rebind.attacker.example:" + port;
  const std::vector<TCase> cases = {
      {"no origin", "Host: 127.0.0.1:" + port + "\r\n" + key + rest, 101},
      {"same origin", "Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:" + port + "\r\n" + key + rest, 101},
      {"host in other case", "Host: LocalHost:" + port + "\r\nOrigin: http://localhost:" + port + "\r\n" + key + rest, 101},
      {"default port", "Host: localhost\r\nOrigin: http://localhost:80\r\n" + key + rest, 101},
      {"other port", "Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:1\r\n" + key + rest, 403},
      {"other host", "Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.test:" + port + "\r\n" + key + rest, 403},
      {"other scheme's port", "Host: localhost\r\nOrigin: https://localhost\r\n" + key + rest, 403},
      {"scheme in other case", "Host: " + own + "\r\nOrigin: HTTP://" + own + "\r\n" + key + rest, 101},
      // The server speaks http: another scheme is another site, even with its own host and port.
      {"https", "Host: " + own + "\r\nOrigin: https://" + own + "\r\n" + key + rest, 403},
      {"ws", "Host: " + own + "\r\nOrigin: ws://" + own + "\r\n" + key + rest, 403},
      {"wss", "Host: " + own + "\r\nOrigin: wss://" + own + "\r\n" + key + rest, 403},
      {"file", "Host: " + own + "\r\nOrigin: file://" + own + "\r\n" + key + rest, 403},
      {"null", "Host: 127.0.0.1:" + port + "\r\nOrigin: null\r\n" + key + rest, 403},
      // A page of another site whose name resolves here: Host and Origin agree, but the name is
      // not the server's.
      {"DNS rebinding", "Host: " + rebind + "\r\nOrigin: http://" + rebind + "\r\n" + key + rest, 403},
      {"no key", "Host: 127.0.0.1:" + port + "\r\n" + rest, 400},
      {"bad key", "Host: 127.0.0.1:" + port + "\r\nSec-WebSocket-Key: c2hvcnQ=\r\n" + rest, 400},
      {"version 8", "Host: 127.0.0.1:" + port + "\r\n" + key + "Sec-WebSocket-Version: 8\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n", 400,
       "GET / HTTP/1.1", "\r\nSec-WebSocket-Version: 13\r\n"},
      {"no upgrade header", "Host: 127.0.0.1:" + port + "\r\n" + key + "Sec-WebSocket-Version: 13\r\nConnection: Upgrade\r\n", 400},
      {"no Host", key + rest, 400},
      {"by HTTP/1.0", "Host: " + own + "\r\n" + key + rest, 400, "GET / HTTP/1.0"},
      {"by HEAD", "Host: " + own + "\r\n" + key + rest, 400, "HEAD / HTTP/1.1"},
      {"by POST", "Host: " + own + "\r\n" + key + rest, 501, "POST / HTTP/1.1"},
  };
  for (const TCase& c : cases) {
    TClient client(Port());
    client.Write(c.RequestLine + "\r\n" + c.Headers + "\r\n");
    // A HEAD response has no body even when it gives a Content-Length, so ReadResponse would wait
    // for bytes that never come.
    const std::string head = c.RequestLine.starts_with("HEAD") ? client.ReadHead() : client.ReadResponse();
    EXPECT_TRUE(head.starts_with("HTTP/1.1 " + std::to_string(c.Status) + " ")) << c.Name << ": " << head;
    EXPECT_NE(head.find(c.Says), std::string::npos) << c.Name << ": " << head;
    // A refused upgrade must also end the connection; a 101 leaves it open.
    if (c.Status != 101) {
      EXPECT_TRUE(client.ClosedWithoutReply()) << c.Name;
    }
  }
}

TEST_F(BrowserSocket, FramesAreTakenWholeInOrderHoweverTheyArrive) {
  TClient client(Port());
  // Upgrades without the table request, so that the first messages read are the answers to the
  // frames written below.
  client.Open(false);
  // Byte by byte: each piece waits for the rest.
  for (char c : TextFrame("Table")) client.Write(std::string(1, c));
  EXPECT_EQ(client.ReadMessage(), "#createtable");
  EXPECT_EQ(client.ReadMessage(), BrowserTest::FixedHeader);
  // Two frames in one write: both answered in order.
  client.Write(TextFrame("table") + TextFrame("TABLE"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(client.ReadMessage(), "#createtable");
    EXPECT_EQ(client.ReadMessage(), BrowserTest::FixedHeader);
  }
}

// What a page's frames get, as RFC 6455 asks: a pong for a ping, a close frame for a close
// frame, a message from its fragments, and for a frame that breaks the rules a close frame
// with the code that says why (1002 protocol error, 1007 not UTF-8, 1009 too big), after
// which the server ends the connection.
TEST_F(BrowserSocket, EachFrameIsAnsweredAsTheWebSocketProtocolAsks) {
  using BrowserTest::ClientFrame;
  constexpr int Stays = -1;
  struct TCase {
    const char* Name;
    std::string Frames;
    std::vector<std::pair<uint8_t, std::string>> Replies;  // before the close, or before "Table" is answered
    int CloseCode;  // of the server's close frame; Stays when the connection goes on
  };
  // A UTF-8 sequence split over fragments is accepted because the whole message is checked, and
  // nothing is answered because it is not a table request. The 14 bytes for "payload above 1 MiB"
  // are 2 head bytes, 8 length bytes and the 4-byte key: the declared length alone must bring code
  // 1009.
  const std::vector<TCase> cases = {
      {"ping", ClientFrame(0x89, "are you there"), {{0x8A, "are you there"}}, Stays},
      {"empty ping", ClientFrame(0x89, ""), {{0x8A, ""}}, Stays},
      {"pong", ClientFrame(0x8A, "unasked"), {}, Stays},
      {"binary message", ClientFrame(0x82, "TABLE"), {}, Stays},
      {"close with a code", ClientFrame(0x88, "\x03\xe8" "bye"), {}, 1000},
      {"close with 1001", ClientFrame(0x88, "\x03\xe9"), {}, 1001},
      {"close without a code", ClientFrame(0x88, ""), {}, 0},
      {"close of one byte", ClientFrame(0x88, "\x03"), {}, 1002},
      {"close with code 999", ClientFrame(0x88, "\x03\xe7"), {}, 1002},
      {"close with a reason not UTF-8", ClientFrame(0x88, "\x03\xe8\xff"), {}, 1007},
      {"TA and BLE", ClientFrame(0x01, "TA") + ClientFrame(0x80, "BLE"), {{0x81, "#createtable"}}, Stays},
      {"a ping between fragments", ClientFrame(0x01, "TA") + ClientFrame(0x89, "p") + ClientFrame(0x80, "BLE"),
       {{0x8A, "p"}, {0x81, "#createtable"}}, Stays},
      {"RSV1 on TABLE", ClientFrame(0xC1, "TABLE"), {}, 1002},
      {"RSV3", ClientFrame(0x91, "x"), {}, 1002},
      {"opcode 3", ClientFrame(0x83, "x"), {}, 1002},
      {"opcode 7", ClientFrame(0x87, "x"), {}, 1002},
      {"opcode 0xB", ClientFrame(0x8B, "x"), {}, 1002},
      {"opcode 0xF", ClientFrame(0x8F, "x"), {}, 1002},
      {"text not UTF-8", ClientFrame(0x81, "T\xff"), {}, 1007},
      {"overlong UTF-8", ClientFrame(0x81, "\xc0\xaf"), {}, 1007},
      {"UTF-8 split over fragments", ClientFrame(0x01, "\xe4\xb8") + ClientFrame(0x80, "\xad"), {}, Stays},
      {"continuation with no message begun", ClientFrame(0x80, "BLE"), {}, 1002},
      {"text inside a fragmented message", ClientFrame(0x01, "TA") + ClientFrame(0x81, "BLE"), {}, 1002},
      {"fragmented ping", ClientFrame(0x09, "p"), {}, 1002},
      {"unmasked", ClientFrame(0x81, "Table", false), {}, 1002},
      {"control frame above 125 bytes", ClientFrame(0x89, std::string(126, 'p')), {}, 1002},
      // Only the head is sent: the length alone closes it.
      {"payload above 1 MiB", ClientFrame(0x81, std::string(1024 * 1024 + 1, 'p')).substr(0, 14), {}, 1009},
      {"message above 1 MiB", ClientFrame(0x01, std::string(1024 * 1024, 'p')) + ClientFrame(0x80, "p"), {}, 1009},
  };
  for (const TCase& c : cases) {
    // A fresh connection for each case, since most cases end theirs.
    TClient client(Port());
    client.Open(false);
    client.Write(c.Frames);
    // The expected replies must come first and in order, with nothing in between.
    for (const auto& [first, payload] : c.Replies) {
      const auto [gotFirst, gotPayload] = client.ReadFrame();
      EXPECT_EQ(gotFirst, first) << c.Name;
      EXPECT_EQ(gotPayload, payload) << c.Name;
    }
    if (c.CloseCode != Stays) {
      // ReadClose also checks that the server ends the connection after its close frame; it gives
      // -1 for any other frame or for a connection left open.
      EXPECT_EQ(client.ReadClose(), c.CloseCode) << c.Name;
      continue;
    }
    // Still open, and in step: a table request is answered.
    if (!c.Replies.empty() && c.Replies.back().second == "#createtable") {
      EXPECT_EQ(client.ReadMessage(), BrowserTest::FixedHeader) << c.Name;
    }
    // A table request answered after the case shows that the connection is still open and that the
    // frame parser is still in step.
    client.Write(TextFrame("Table"));
    EXPECT_EQ(client.ReadMessage(), "#createtable") << c.Name;
  }
}

}  // namespace
