#include "platform/net/TCPClient.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "NetTestSupport.h"
#include "platform/net/TCPServer.h"

namespace {

using net::EConnectionClosed;
using net::ESocketError;
using net::TConnectionContext;
using net::TTCPClient;
using net::TTCPServer;

// A client beside a server on 127.0.0.1 that answers every byte with its upper-case form.
class TCPClient : public ::testing::Test {
 protected:
  void SetUp() override {
    FServer.SetBindAddress("127.0.0.1");
    FServer.OnExecute = [](TConnectionContext& c) {
      // ReadBytes(1) blocks until the peer sends a byte, so each client write of one letter gets
      // exactly one answer.
      const uint8_t byte = c.Connection().ReadBytes(1)[0];
      // The uint8_t is widened to int for toupper, so 'a' (97) comes back as 'A' (65).
      c.Connection().WriteAll(std::string(1, static_cast<char>(std::toupper(byte))));
    };
    FServer.Start();
    // These counters let the tests prove that exactly one event fires per real state change.
    FClient.OnConnected = [this] { FConnectedEvents.Add(); };
    FClient.OnDisconnected = [this] { FDisconnectedEvents.Add(); };
  }
  void TearDown() override { FServer.Stop(); }

  TTCPServer FServer;
  TTCPClient FClient;
  TCounter FConnectedEvents, FDisconnectedEvents;
};

TEST_F(TCPClient, ConnectsTalksAndDisconnects) {
  EXPECT_FALSE(FClient.Connected());
  FClient.Connect("127.0.0.1", FServer.BoundPort(), 5000);
  EXPECT_TRUE(FClient.Connected());
  EXPECT_EQ(FConnectedEvents.Value(), 1);
  // Port() keeps the port given to Connect, and the parameterless Connect further down reuses it.
  EXPECT_EQ(FClient.Port(), FServer.BoundPort());

  FClient.WriteAll("a");
  char answer = 0;
  FClient.ReadExactly(&answer, 1);
  EXPECT_EQ(answer, 'A');
  // A second Connect on a live connection throws instead of replacing it.
  EXPECT_THROW(FClient.Connect(), ESocketError) << "already connected";

  FClient.Disconnect();
  EXPECT_FALSE(FClient.Connected());
  EXPECT_EQ(FDisconnectedEvents.Value(), 1);
  FClient.Disconnect();  // nothing to do, no second event
  EXPECT_EQ(FDisconnectedEvents.Value(), 1);
  // The exact message is checked, not just the exception type.
  try {
    FClient.WriteAll("b");
    FAIL() << "wrote while disconnected";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.Message(), "Not connected.");
  }

  FClient.Connect();  // again, from Host and Port
  FClient.WriteAll("c");
  FClient.ReadExactly(&answer, 1);
  EXPECT_EQ(answer, 'C');
}

TEST_F(TCPClient, DisconnectFromAnotherThreadEndsABlockedRead) {
  FClient.Connect("127.0.0.1", FServer.BoundPort(), 5000);
  std::promise<void> reading;
  auto read = std::async(std::launch::async, [&] {
    // The shared handle is taken outside the client, so Disconnect has to end a read on a
    // connection it no longer solely holds.
    const auto connection = FClient.Connection();  // as a receive loop holds it
    reading.set_value();
    char byte;
    connection->ReadExactly(&byte, 1);  // the server sends nothing unasked
  });
  // Waiting for the promise makes sure the reader holds the connection before Disconnect runs;
  // Bound turns a hang into a failure.
  ASSERT_EQ(reading.get_future().wait_for(Bound), std::future_status::ready);
  FClient.Disconnect();
  ASSERT_EQ(read.wait_for(Bound), std::future_status::ready);
  // get() rethrows the exception the async read ended with.
  EXPECT_THROW(read.get(), EConnectionClosed);
}

TEST_F(TCPClient, ServerStopIsSeenAfterTheLastBytesAreRead) {
  FClient.Connect("127.0.0.1", FServer.BoundPort(), 5000);
  FClient.WriteAll("x");
  // Waiting until the answer is readable makes sure the server wrote it before it is stopped.
  ASSERT_TRUE(FClient.Connection()->WaitReadable(-1));
  FServer.Stop();
  // Connected() stays true while received bytes are unread, and turns false only after the last
  // byte and the close are consumed.
  EXPECT_TRUE(FClient.Connected()) << "the answer is still unread";
  char answer = 0;
  FClient.ReadExactly(&answer, 1);
  EXPECT_EQ(answer, 'X');
  EXPECT_FALSE(FClient.Connected());
  EXPECT_THROW(FClient.ReadExactly(&answer, 1), EConnectionClosed);
  // A lost connection may be replaced by a new one without Disconnect.
  FServer.Start();
  EXPECT_NO_THROW(FClient.Connect("127.0.0.1", FServer.BoundPort(), 5000));
}

TEST_F(TCPClient, FailedConnectLeavesItUnconnected) {
  // The port is saved first because BoundPort reports 0 once the server has stopped.
  const uint16_t port = FServer.BoundPort();
  FServer.Stop();
  FClient.SetHost("127.0.0.1");
  FClient.SetPort(port);
  EXPECT_THROW(FClient.Connect(), ESocketError);
  EXPECT_FALSE(FClient.Connected());
  EXPECT_EQ(FConnectedEvents.Value(), 0);
}

}  // namespace
