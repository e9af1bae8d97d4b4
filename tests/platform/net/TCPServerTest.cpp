#include "platform/net/TCPServer.h"

#include <gtest/gtest.h>

#include <future>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "NetTestSupport.h"

namespace {

using net::EConnectionClosed;
using net::ESocketError;
using net::TConnectionContext;
using net::TSocket;
using net::TTCPServer;

// Per-connection data stored with SetData; OnDisconnect takes it back and deletes it.
class TPeerName : public rtl::TObject {
  QUV_CLASS(TPeerName, rtl::TObject)
 public:
  explicit TPeerName(std::string AName) : Name(std::move(AName)) {}
  std::string Name;
};

// A server on 127.0.0.1 with a system-chosen port; events count connects and disconnects.
class TCPServer : public ::testing::Test {
 protected:
  void SetUp() override {
    FServer.SetBindAddress("127.0.0.1");
    FServer.OnConnect = [this](TConnectionContext&) { FConnected.Add(); };
    FServer.OnDisconnect = [this](TConnectionContext&) { FDisconnected.Add(); };
  }
  // A raw client socket to whatever port the server bound.
  std::unique_ptr<TSocket> Connect() {
    return TSocket::Connect("127.0.0.1", FServer.BoundPort(), 5000);
  }
  // Stops on another thread, so that a hang fails the test instead of blocking it.
  bool StopsPromptly() {
    auto stop = std::async(std::launch::async, [this] { FServer.Stop(); });
    return stop.wait_for(Bound) == std::future_status::ready;
  }

  // FServer is declared after the counters, so it is destroyed before them while its handlers may
  // still touch them.
  TCounter FConnected, FDisconnected;
  TTCPServer FServer;
};

TEST_F(TCPServer, ListensOnTheBoundPortAndRunsEachPeerThroughItsEvents) {
  std::mutex lock;
  std::vector<std::string> seen;
  FServer.OnConnect = [&](TConnectionContext& c) {
    c.SetData(new TPeerName(c.Connection().PeerAddress()));
    FConnected.Add();
  };
  FServer.OnExecute = [&](TConnectionContext& c) {
    const auto bytes = c.Connection().ReadBytes(4);
    const std::string text(bytes.begin(), bytes.end());
    c.Connection().WriteAll(static_cast<TPeerName*>(c.Data())->Name + ":" + text);
  };
  FServer.OnDisconnect = [&](TConnectionContext& c) {
    // The unique_ptr takes ownership back and deletes the object at scope end; SetData(nullptr)
    // leaves the context no dangling pointer.
    const std::unique_ptr<TPeerName> name(static_cast<TPeerName*>(c.Data()));
    c.SetData(nullptr);
    // OnDisconnect runs on server threads, so the shared vector needs the lock.
    const std::lock_guard guard(lock);
    seen.push_back(name->Name);
    FDisconnected.Add();
  };
  FServer.Start();
  ASSERT_TRUE(FServer.Active());
  ASSERT_NE(FServer.BoundPort(), 0);

  auto client = Connect();
  client->WriteAll("ping");
  EXPECT_EQ(client->ReadBytes(14), (std::vector<uint8_t>{'1', '2', '7', '.', '0', '.', '0', '.',
                                                         '1', ':', 'p', 'i', 'n', 'g'}));
  client->WriteAll("pong");
  // A second exchange on the same connection shows OnExecute runs again for each message.
  EXPECT_EQ(client->ReadBytes(14).back(), 'g');
  client.reset();
  // The disconnect is handled asynchronously after the client closes, so the test waits for the
  // counter to reach 1.
  ASSERT_TRUE(FDisconnected.WaitFor(1));
  EXPECT_EQ(FServer.ConnectionCount(), 0u);
  FServer.Stop();  // its threads are done with this test's locals
  EXPECT_EQ(seen, std::vector<std::string>{"127.0.0.1"});
}

TEST_F(TCPServer, LockedListHoldsThePeersInConnectionOrder) {
  FServer.Start();
  auto first = Connect();
  // Waiting for each connect before the next one fixes the order the list must show.
  ASSERT_TRUE(FConnected.WaitFor(1));
  auto second = Connect();
  ASSERT_TRUE(FConnected.WaitFor(2));

  int n = 0;
  {
    // The list stays locked until the closing brace, before the clients read.
    auto contexts = FServer.LockContexts();
    ASSERT_EQ(contexts.size(), 2u);
    // n counts 0, 1 along the list, so the first peer gets 'A' and the second 'B'.
    for (TConnectionContext* c : contexts) c->Connection().WriteAll(std::string(1, char('A' + n++)));
  }
  EXPECT_EQ(first->ReadBytes(1)[0], 'A');
  EXPECT_EQ(second->ReadBytes(1)[0], 'B');

  first.reset();
  ASSERT_TRUE(FDisconnected.WaitFor(1));
  EXPECT_EQ(FServer.ConnectionCount(), 1u);
}

TEST_F(TCPServer, StopEndsBlockedReadsAndJoinsEveryThread) {
  // Every handler stays blocked in ReadBytes, and Stop alone must free them.
  FServer.OnExecute = [](TConnectionContext& c) { c.Connection().ReadBytes(4); };  // never fed
  FServer.Start();
  std::vector<std::unique_ptr<TSocket>> clients;
  for (int i = 0; i < 5; ++i) clients.push_back(Connect());
  ASSERT_TRUE(FConnected.WaitFor(5));

  ASSERT_TRUE(StopsPromptly());
  EXPECT_FALSE(FServer.Active());
  // A stopped server reports port 0.
  EXPECT_EQ(FServer.BoundPort(), 0);
  EXPECT_EQ(FDisconnected.Value(), 5);
  EXPECT_EQ(FServer.ConnectionCount(), 0u);
  for (auto& client : clients) {
    uint8_t byte;
    // Each client sees its connection closed by the stop.
    EXPECT_THROW(client->ReadExactly(&byte, 1), EConnectionClosed);
  }
}

// A stop sends what the queues hold first, however late their threads run; a peer that takes
// nothing holds it up for its send time-out only.
TEST_F(TCPServer, StopSendsWhatIsQueuedFirstAndGivesUpOnAStalledPeerAfterItsSendTimeOut) {
  // The blocks are 1 MiB each, 16 MiB in all, and the queue limit equals exactly that, so all 16
  // pushes for the reader must fit.
  const std::string block(1 << 20, 'q');
  constexpr size_t blocks = 16;  // far beyond what the socket buffers hold: most waits in the queue
  FServer.SetSendQueueLimit(blocks * block.size());
  int connected = 0;
  FServer.OnConnect = [&](TConnectionContext& c) {
    // The first peer, the reader, gets the long bound; the stalled second peer gets 200 ms, the
    // only delay it may add to the stop.
    c.Connection().SetSendTimeout(++connected == 1 ? quv::test::BoundMs : 200);
    FConnected.Add();
  };
  FServer.Start();
  auto reader = Connect();
  // A small window (no autotuning), so that little leaves the queue before the reader reads.
  const int window = 16 * 1024;
  ::setsockopt(reader->Descriptor(), SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
  ASSERT_TRUE(FConnected.WaitFor(1));
  auto stalled = Connect();
  ASSERT_TRUE(FConnected.WaitFor(2));
  {
    auto contexts = FServer.LockContexts();
    // Contexts come in connection order, so first is the reader's and second the stalled peer's.
    TConnectionContext* const first = *contexts.begin();
    TConnectionContext* const second = *std::next(contexts.begin());
    // Only the reader's pushes are asserted, because its queue was sized to take them all.
    for (size_t i = 0; i < blocks; ++i) ASSERT_TRUE(first->SendQueue().Push(block.data(), block.size()));
    // On a busy machine the stalled peer's writer may give up while these go in; then its queue
    // refuses the rest.
    for (size_t i = 0; i < blocks; ++i) second->SendQueue().Push(block.data(), block.size());
  }

  // Stop runs on another thread because it waits until the reader's queue is sent, which needs
  // this thread to read.
  auto stop = std::async(std::launch::async, [this] { FServer.Stop(); });
  size_t received = 0;
  char buffer[64 * 1024];
  try {
    // The loop ends when the stop closes the connection and ReadSome throws EConnectionClosed.
    for (;;) received += reader->ReadSome(buffer, sizeof(buffer));
  } catch (const EConnectionClosed&) {
  }
  // All 16 MiB arrived before the close, so nothing queued was dropped.
  EXPECT_EQ(received, blocks * block.size());
  ASSERT_EQ(stop.wait_for(Bound), std::future_status::ready);
  // Both peers ended, the stalled one after its send time-out.
  EXPECT_EQ(FDisconnected.Value(), 2);
}

TEST_F(TCPServer, WithoutOnExecuteItDrainsInputUntilStopped) {
  FServer.Start();
  auto client = Connect();
  ASSERT_TRUE(FConnected.WaitFor(1));
  // Without OnExecute the server keeps reading, so a write this large can complete, and the stop
  // must still be prompt.
  client->WriteAll(std::string(100000, 'x'));
  ASSERT_TRUE(StopsPromptly());
  EXPECT_EQ(FDisconnected.Value(), 1);
}

TEST_F(TCPServer, ClosesConnectionsBeyondItsCap) {
  FServer.SetMaxConnections(2);
  FServer.Start();
  auto first = Connect();
  auto second = Connect();
  ASSERT_TRUE(FConnected.WaitFor(2));
  auto third = Connect();  // the kernel completes the handshake; the server then closes it
  uint8_t byte;
  // The server closes the third peer without running OnConnect, so its read sees the close.
  EXPECT_THROW(third->ReadExactly(&byte, 1), EConnectionClosed);
  EXPECT_EQ(FConnected.Value(), 2);

  first.reset();
  ASSERT_TRUE(FDisconnected.WaitFor(1));
  auto fourth = Connect();
  // Once the first peer leaves, the count drops below the cap and a new peer is taken.
  EXPECT_TRUE(FConnected.WaitFor(3)) << "a freed place takes a new peer";
}

TEST_F(TCPServer, AFailingConnectionEndsAloneAndItsErrorIsReported) {
  std::promise<std::string> reported;
  FServer.OnExecute = [](TConnectionContext& c) {
    // A '!' throws out of the handler; OnException reports it and only that connection ends.
    if (c.Connection().ReadBytes(1)[0] == '!') throw std::runtime_error("bad input");
    c.Connection().WriteAll("ok");
  };
  FServer.OnException = [&](TConnectionContext&, const std::exception& e) {
    reported.set_value(e.what());
  };
  FServer.Start();
  auto good = Connect();
  auto bad = Connect();
  bad->WriteAll("!");
  auto error = reported.get_future();
  ASSERT_EQ(error.wait_for(Bound), std::future_status::ready);
  EXPECT_EQ(error.get(), "bad input");
  // The bad peer's disconnect is the one counted.
  ASSERT_TRUE(FDisconnected.WaitFor(1));
  // The good peer's handler is still waiting for its byte and answers "ok".
  good->WriteAll("?");
  EXPECT_EQ(good->ReadBytes(2), (std::vector<uint8_t>{'o', 'k'}));
  FServer.Stop();
}

TEST_F(TCPServer, RefusesToStopFromItsOwnThread) {
  std::promise<std::string> reported;
  // Stop inside a handler throws, is reported through OnException, and leaves the server running.
  FServer.OnExecute = [&](TConnectionContext&) { FServer.Stop(); };
  FServer.OnException = [&](TConnectionContext&, const std::exception& e) {
    reported.set_value(e.what());
  };
  FServer.Start();
  auto client = Connect();
  auto error = reported.get_future();
  ASSERT_EQ(error.wait_for(Bound), std::future_status::ready);
  EXPECT_EQ(error.get(), "A server cannot be started or stopped from its own threads.");
  EXPECT_TRUE(FServer.Active());
  FServer.Stop();
}

TEST_F(TCPServer, RestartsOnItsPortAndReportsAPortInUse) {
  FServer.Start();
  const uint16_t port = FServer.BoundPort();
  auto client = Connect();
  ASSERT_TRUE(FConnected.WaitFor(1));
  FServer.Stop();
  // Closed connections linger in TIME_WAIT; listening on the same port again still works.
  FServer.SetDefaultPort(port);
  FServer.Start();
  EXPECT_EQ(FServer.BoundPort(), port);

  // A second server on the same port fails with a message naming address, port and the system
  // error text.
  TTCPServer other;
  other.SetBindAddress("127.0.0.1");
  other.SetDefaultPort(port);
  try {
    other.Start();
    FAIL() << "a second server listened on the same port";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.Message(),
              "Could not listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  }
  EXPECT_FALSE(other.Active());
}

}  // namespace
