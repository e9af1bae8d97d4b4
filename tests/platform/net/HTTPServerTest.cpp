// The small HTTP/1.1 server: requests as its command event sees them, keep-alive, and heads
// that are too large, too long or too slow, which end their connection.
#include "platform/net/HTTPServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "platform/net/SHA1.h"

namespace {

using net::THTTPRequestInfo;
using net::THTTPResponseInfo;
using net::TSocket;

// Reads what arrives until the server closes, within the bound.
std::string ReadToClose(TSocket& ASocket) {
  std::string text;
  char buffer[4096];
  try {
    while (ASocket.WaitReadable(quv::test::BoundMs)) text.append(buffer, ASocket.ReadSome(buffer, sizeof(buffer)));
    text += "<no close>";
  } catch (const net::EConnectionClosed&) {
  }
  return text;
}

class HTTPServer : public ::testing::Test {
 protected:
  void SetUp() override {
    FServer.SetBindAddress("127.0.0.1");
    FServer.OnCommandGet = [this](net::TConnectionContext&, THTTPRequestInfo& ARequest, THTTPResponseInfo& AResponse) {
      FRequests.push_back(ARequest);
      AResponse.ContentType = "text/plain";
      AResponse.SetCustomHeader("X-Seen", ARequest.Header("x-name"));
      AResponse.ContentText = ARequest.Document;
    };
    FServer.Start();
  }
  std::unique_ptr<TSocket> Connect() { return TSocket::Connect("127.0.0.1", FServer.BoundPort(), 5000); }

  std::vector<THTTPRequestInfo> FRequests;  // written by the one connection thread of a test
  net::THTTPServer FServer;
};

TEST_F(HTTPServer, KeepsTheConnectionForTheNextRequestAndHandsOverTheHead) {
  auto socket = Connect();
  socket->WriteAll(
      "GET /first?a=1 HTTP/1.1\r\nHost: h\r\nX-Name: one\r\n\r\n"
      "GET http://h:1/second HTTP/1.1\r\nhost: h\r\nConnection: close\r\n\r\n");
  const std::string answers = ReadToClose(*socket);
  EXPECT_EQ(answers,
            "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: text/plain\r\nContent-Length: 6\r\n"
            "X-Seen: one\r\n\r\n/first"
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n"
            "X-Seen: \r\n\r\n/second");
  ASSERT_EQ(FRequests.size(), 2u);
  EXPECT_EQ(FRequests[0].Command, "GET");
  EXPECT_EQ(FRequests[0].URI, "/first?a=1");
  EXPECT_EQ(FRequests[0].QueryParams, "a=1");
  EXPECT_EQ(FRequests[0].RawHeaders.size(), 2u);
  EXPECT_EQ(FRequests[1].Header("HOST"), "h");
  EXPECT_TRUE(FRequests[1].HeaderHasToken("connection", "Close"));
}

TEST_F(HTTPServer, AHeadTooLargeTooLongOrTooSlowEndsItsConnection) {
  FServer.SetHeadTimeout(200);
  std::string lines = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 100; ++i) lines += "X-" + std::to_string(i) + ": v\r\n";
  struct TCase {
    const char* Name;
    std::string Head;
  };
  const std::vector<TCase> cases = {
      {"above 16 KiB", "GET / HTTP/1.1\r\nX-Big: " + std::string(16 * 1024, 'b') + "\r\n\r\n"},
      {"above 100 lines", lines + "\r\n"},
      {"no request line", "HELLO\r\n\r\n"},
      {"stalled", "GET / HTTP/1.1\r\nHost: h\r\n"},
  };
  for (const TCase& c : cases) {
    auto socket = Connect();
    socket->WriteAll(c.Head);
    EXPECT_TRUE(ReadToClose(*socket).starts_with("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n")) << c.Name;
  }
  EXPECT_TRUE(FRequests.empty());
}

TEST_F(HTTPServer, AnIdleConnectionEndsAfterTheKeepAliveTimeOut) {
  FServer.SetKeepAliveTimeout(200);
  auto socket = Connect();
  socket->WriteAll("GET /once HTTP/1.1\r\n\r\n");
  const std::string answer = ReadToClose(*socket);
  EXPECT_TRUE(answer.ends_with("\r\n\r\n/once")) << answer;
  // HTTP/1.0 without keep-alive ends at once.
  auto old = Connect();
  old->WriteAll("GET /old HTTP/1.0\r\n\r\n");
  EXPECT_NE(ReadToClose(*old).find("Connection: close\r\n"), std::string::npos);
}

TEST(SHA1, GivesTheKnownDigest) {
  const net::TSHA1Digest digest = net::SHA1("abc");
  const net::TSHA1Digest expected = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                     0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
  EXPECT_EQ(digest, expected);
}

}  // namespace
