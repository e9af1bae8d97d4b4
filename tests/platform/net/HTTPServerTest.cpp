// The small HTTP/1.1 server: requests as its command event sees them, keep-alive, heads that
// are too large, too long or too slow, which end their connection, and half-sent heads or
// unread responses that fill the cap, whose places new connections take.
#include "platform/net/HTTPServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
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

// Requests RFC 9110 and 9112 say a server must refuse, or answer in a way of their own, each
// answered so and closed; a refused one never reaches the command.
TEST_F(HTTPServer, EachRequestIsAnsweredAsTheHTTPStandardsAsk) {
  struct TCase {
    const char* Name;
    std::string Head;
    std::string Answer;  // the start of the response
    bool Served;         // reached the command
  };
  const std::string host = "Host: h\r\n";
  const std::vector<TCase> cases = {
      {"GET", "GET /p HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n", true},
      // A HEAD is answered with the head its GET gets, the length of the body too, and no body.
      {"HEAD", "HEAD /p HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nX-Seen: \r\n\r\n<end>",
       true},
      {"HTTP/1.0 without Host", "GET /p HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK\r\nConnection: close\r\n", true},
      {"empty Host", "GET /p HTTP/1.1\r\nHost:\r\n\r\n", "HTTP/1.1 200 OK\r\n", true},
      {"HTTP/1.1 without Host", "GET /p HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n", false},
      {"two Host headers", "GET /p HTTP/1.1\r\n" + host + host + "\r\n", "HTTP/1.1 400 ", false},
      {"invalid Host", "GET /p HTTP/1.1\r\nHost: a b\r\n\r\n", "HTTP/1.1 400 ", false},
      {"Host with a bad port", "GET /p HTTP/1.1\r\nHost: h:80x\r\n\r\n", "HTTP/1.1 400 ", false},
      {"Host with user information", "GET /p HTTP/1.1\r\nHost: u@h\r\n\r\n", "HTTP/1.1 400 ", false},
      // A second length would let the body pass for a request of its own.
      {"two Content-Length headers", "GET /p HTTP/1.1\r\n" + host + "Content-Length: 0\r\nContent-Length: 9\r\n\r\n",
       "HTTP/1.1 400 ", false},
      {"Content-Length not a number", "GET /p HTTP/1.1\r\n" + host + "Content-Length: 1x\r\n\r\n", "HTTP/1.1 400 ", false},
      {"blank before a colon", "GET /p HTTP/1.1\r\n" + host + "X-Name : v\r\n\r\n", "HTTP/1.1 400 ", false},
      {"NUL in a field", "GET /p HTTP/1.1\r\n" + host + std::string("X-Name: a\0b\r\n\r\n", 15), "HTTP/1.1 400 ", false},
      {"bare CR in a field", "GET /p HTTP/1.1\r\n" + host + "X-Name: a\rb\r\n\r\n", "HTTP/1.1 400 ", false},
      {"bare CR in the request line", "GET /p\r HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 ", false},
      {"folded line", "GET /p HTTP/1.1\r\n" + host + "X-Name: a\r\n b\r\n\r\n", "HTTP/1.1 400 ", false},
      {"POST", "POST /p HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n", "HTTP/1.1 501 Not Implemented\r\nConnection: close\r\n", false},
      {"DELETE", "DELETE /p HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 501 ", false},
      {"TRACE", "TRACE /p HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 501 ", false},
      {"unknown method", "BREW /p HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 501 ", false},
      {"method that is no token", "G(T /p HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 ", false},
      {"HTTP/2.0", "GET /p HTTP/2.0\r\n" + host + "\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\nConnection: close\r\n", false},
      {"HTTP/1.1x", "GET /p HTTP/1.1x\r\n" + host + "\r\n", "HTTP/1.1 400 ", false},
      {"HTTP/11", "GET /p HTTP/11\r\n" + host + "\r\n", "HTTP/1.1 400 ", false},
      // One byte past the head's limit, which the server reads before it answers.
      {"request line above 16 KiB", "GET /" + std::string(16 * 1024 - 4, 'p'), "HTTP/1.1 414 URI Too Long\r\nConnection: close\r\n", false},
  };
  for (const TCase& c : cases) {
    FRequests.clear();
    auto socket = Connect();
    socket->WriteAll(c.Head);
    // A refused request closes its connection: bytes after it would be left unread.
    if (c.Served) socket->WriteAll("GET /next HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    std::string answer = ReadToClose(*socket);
    // HEAD: the next response follows the head at once.
    if (c.Answer.ends_with("<end>")) answer = answer.substr(0, answer.find("HTTP/1.1", 1)) + "<end>";
    EXPECT_TRUE(answer.starts_with(c.Answer)) << c.Name << ": " << answer;
    EXPECT_EQ(!FRequests.empty(), c.Served) << c.Name;
    if (!c.Served) {
      EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << c.Name << ": nothing after a refusal";
    }
  }
}

TEST_F(HTTPServer, AnIdleConnectionEndsAfterTheKeepAliveTimeOut) {
  FServer.SetKeepAliveTimeout(200);
  auto socket = Connect();
  socket->WriteAll("GET /once HTTP/1.1\r\nHost: h\r\n\r\n");
  const std::string answer = ReadToClose(*socket);
  EXPECT_TRUE(answer.ends_with("\r\n\r\n/once")) << answer;
  // HTTP/1.0 without keep-alive ends at once.
  auto old = Connect();
  old->WriteAll("GET /old HTTP/1.0\r\n\r\n");
  EXPECT_NE(ReadToClose(*old).find("Connection: close\r\n"), std::string::npos);
}

// Whether the server closes the connection, within the bound, without sending a byte.
bool ClosedWithoutAnswer(TSocket& ASocket) {
  if (!ASocket.WaitReadable(10000)) return false;
  try {
    char c;
    ASocket.ReadSome(&c, 1);
    return false;
  } catch (const net::EConnectionClosed&) {
    return true;
  }
}

TEST(HTTPServerCap, RequestsAreAnsweredWhileHalfSentHeadsFillTheCap) {
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  TCounter holding;
  net::THTTPServer server;
  server.SetBindAddress("127.0.0.1");
  // No held head times out during the test: only a new connection can take its place.
  server.SetHeadTimeout(600000);
  server.OnCommandGet = [&](net::TConnectionContext&, THTTPRequestInfo& ARequest, THTTPResponseInfo& AResponse) {
    if (ARequest.Document == "/hold") {
      holding.Add();
      released.wait_for(Bound);
    }
    AResponse.ContentText = ARequest.Document;
  };
  server.Start();
  const auto connect = [&server] { return TSocket::Connect("127.0.0.1", server.BoundPort(), 5000); };
  ASSERT_EQ(server.MaxConnections(), 100u);

  // A connection whose request is being served keeps its place.
  auto served = connect();
  served->WriteAll("GET /hold HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(holding.WaitFor(1));
  // 99 heads fill the cap; each of the other 201 takes the place of the oldest head.
  std::vector<std::unique_ptr<TSocket>> heads;
  for (int i = 0; i < 300; ++i) {
    heads.push_back(connect());
    heads.back()->WriteAll("GET / HTTP/1.1\r\nHost: h\r\n");
  }
  // The last head is in once the head it replaced has been closed.
  ASSERT_TRUE(ClosedWithoutAnswer(*heads[200]));
  for (int i = 0; i < 3; ++i) {
    auto request = connect();
    const std::string page = "/page" + std::to_string(i);
    request->WriteAll("GET " + page + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    const std::string answer = ReadToClose(*request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n") && answer.ends_with("\r\n\r\n" + page)) << answer;
  }
  // The oldest heads went first; the three requests took at most three places more.
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(ClosedWithoutAnswer(*heads[i])) << "head " << i;
  for (int i = 204; i < 300; ++i) EXPECT_FALSE(heads[i]->WaitReadable(0)) << "head " << i;
  release.set_value();
  EXPECT_TRUE(ReadToClose(*served).ends_with("\r\n\r\n/hold")) << "the served connection was closed";
}

TEST(HTTPServerCap, RequestsAreAnsweredWhileUnreadResponsesFillTheCapTheLongestBlockedGoingFirst) {
  net::THTTPServer server;
  server.SetBindAddress("127.0.0.1");
  const std::string big(256 * 1024, 'b');
  server.OnConnect = [](net::TConnectionContext& AContext) {
    // Small buffers make a response block at once; without a send time-out only a new
    // connection can end it.
    const int buffer = 4096;
    ::setsockopt(AContext.Connection().Descriptor(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    AContext.Connection().SetSendTimeout(0);
  };
  server.OnCommandGet = [&big](net::TConnectionContext&, THTTPRequestInfo& ARequest, THTTPResponseInfo& AResponse) {
    AResponse.ContentText = ARequest.Document == "/big" ? big : ARequest.Document;
  };
  server.Start();
  const auto connect = [&server] { return TSocket::Connect("127.0.0.1", server.BoundPort(), 5000); };
  const auto blocked = [&server](const TSocket& AClient) {
    for (net::TConnectionContext* context : server.LockContexts())
      if (context->Connection().PeerPort() == AClient.LocalPort()) return context->Connection().WriteBlockedSince().has_value();
    return false;
  };

  // Each holder asks for the big answer and never reads; the next comes once its write blocks,
  // so that they block in their order.
  std::vector<std::unique_ptr<TSocket>> holders;
  for (size_t i = 0; i < server.MaxConnections(); ++i) {
    holders.push_back(connect());
    const int window = 4096;
    ::setsockopt(holders.back()->Descriptor(), SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
    holders.back()->WriteAll("GET /big HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(Eventually([&] { return blocked(*holders.back()); })) << "holder " << i;
  }
  // The requests stay open, so that each keeps the place it took.
  std::vector<std::unique_ptr<TSocket>> requests;
  for (int i = 0; i < 3; ++i) {
    requests.push_back(connect());
    const std::string page = "/page" + std::to_string(i);
    requests.back()->WriteAll("GET " + page + " HTTP/1.1\r\nHost: h\r\n\r\n");
    std::string answer;
    while (!answer.ends_with("\r\n\r\n" + page) && requests.back()->WaitReadable(10000)) {
      char c;
      requests.back()->ReadSome(&c, 1);
      answer += c;
    }
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n") && answer.ends_with("\r\n\r\n" + page)) << answer;
  }
  // The three blocked longest made room (their connections left the list); the others still
  // wait.
  ASSERT_TRUE(Eventually([&] { return server.ConnectionCount() == holders.size(); }));
  for (size_t i = 0; i < holders.size(); ++i) EXPECT_EQ(blocked(*holders[i]), i >= 3) << "holder " << i;
}

TEST(SHA1, GivesTheKnownDigest) {
  const net::TSHA1Digest digest = net::SHA1("abc");
  const net::TSHA1Digest expected = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                     0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
  EXPECT_EQ(digest, expected);
}

}  // namespace
