/*
 * Tests TSocket over loopback connections. The SocketPair fixture runs each parameterized test
 * twice, once reading straight from the socket and once through read-ahead, covering partial and
 * piecewise reads, peer close and reset, Connected, Shutdown from another thread, send time-outs,
 * writes to a closed peer and concurrent writers. The tests after it each build their own listener
 * and pair and cover read deadlines, the read-ahead limit and how it holds back the sender, and
 * Connect's failures, name resolution and time-out. Waits are capped by Bound, so a hang fails the
 * test instead of stalling it.
 */
#include "platform/net/Socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <csignal>
#include <future>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "platform/net/ReadAhead.h"

namespace {

using net::EConnectionClosed;
using net::ESocketError;
using net::ESocketTimeout;
using net::TSocket;

// Two connected ends on 127.0.0.1; the server's end reads ahead when the parameter names a
// limit, and every read behaves the same either way.
class SocketPair : public ::testing::TestWithParam<size_t> {
 protected:
  // FListener is built before SetUp runs, so its port is already known here; Connect finishes the
  // handshake into the listener's queue, and Accept then returns the matching server end.
  void SetUp() override {
    FClient = TSocket::Connect("127.0.0.1", FListener.Port(), 5000);
    FServer = FListener.Accept();
    // A parameter of 0 leaves the server end reading directly; any other value is the read-ahead
    // limit in bytes (1 MiB in the instantiation below).
    if (GetParam() > 0) FServer->StartReadAhead(GetParam());
  }

  TTestListener FListener;
  std::unique_ptr<TSocket> FClient;
  std::unique_ptr<TSocket> FServer;
};

// The i/251 term shifts the i*7 sequence, which alone would repeat every 256 bytes, so a block
// read at the wrong offset is unlikely to compare equal.
std::vector<uint8_t> Pattern(size_t ACount) {
  std::vector<uint8_t> bytes(ACount);
  for (size_t i = 0; i < ACount; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST_P(SocketPair, ReadExactlyWaitsForTheRestOfAPartialWrite) {
  const auto bytes = Pattern(100);
  FClient->WriteAll(bytes.data(), 40);
  // The 100-byte read runs on its own thread so the test can see it still pending while only 40
  // bytes have arrived.
  auto read = std::async(std::launch::async, [&] { return FServer->ReadBytes(100); });
  // Not synchronisation: the read must still be waiting, having only 40 of its 100 bytes.
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  FClient->WriteAll(bytes.data() + 40, 60);
  ASSERT_EQ(read.wait_for(Bound), std::future_status::ready);
  EXPECT_EQ(read.get(), bytes);
}

TEST_P(SocketPair, ReadsInAnyPiecesGiveTheBytesInOrder) {
  // 5 MiB is several times the 1 MiB read-ahead limit of the ReadAhead run.
  const auto bytes = Pattern(5 << 20);  // across read-ahead blocks
  auto writer = std::async(std::launch::async, [&] {
    // Write sizes grow as 1, 4, 13, 40, 121 and so on (step*3+1), with the last one clipped to
    // what remains.
    for (size_t offset = 0, step = 1; offset < bytes.size(); offset += step, step = step * 3 + 1)
      FClient->WriteAll(bytes.data() + offset, std::min(step, bytes.size() - offset));
  });
  std::vector<uint8_t> received(bytes.size());
  // Reads cycle through these sizes, so their boundaries seldom line up with the writes'
  // boundaries.
  const size_t pieces[] = {1, 4, 3, 65536 + 7, 100000, 17};
  size_t offset = 0;
  for (size_t i = 0; offset < received.size(); ++i) {
    const size_t count = std::min(pieces[i % std::size(pieces)], received.size() - offset);
    FServer->ReadExactly(received.data() + offset, count);
    offset += count;
  }
  // get() rethrows anything the writer thread threw.
  writer.get();
  EXPECT_EQ(received, bytes);
}

// Only 10 bytes are sent before the client closes, so a 20-byte ReadExactly must throw rather than
// return short.
TEST_P(SocketPair, PeerClosingInTheMiddleOfAReadIsAClearError) {
  FClient->WriteAll("0123456789");
  FClient.reset();
  uint8_t buffer[20];
  try {
    FServer->ReadExactly(buffer, sizeof(buffer));
    FAIL() << "the read returned";
  } catch (const EConnectionClosed& e) {
    EXPECT_EQ(e.Message(), "Connection closed by peer.");
    EXPECT_EQ(e.ClassName(), "EConnectionClosed");
  }
}

TEST_P(SocketPair, APeerThatResetsIsAClearErrorReportedOnce) {
  // SO_LINGER switched on with a zero time makes the close send a reset instead of an orderly end,
  // so the server's read sees ECONNRESET.
  const linger abort{1, 0};
  ASSERT_EQ(::setsockopt(FClient->Descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort)), 0);
  FClient.reset();
  uint8_t byte;
  try {
    FServer->ReadExactly(&byte, 1);
    FAIL() << "the read returned";
  } catch (const EConnectionClosed& e) {
    EXPECT_EQ(e.Message(), "Connection reset by peer.");
    EXPECT_EQ(e.ErrorCode(), ECONNRESET);
  }
  // The reset is reported only once: the next read on the same socket reports a plain close.
  try {
    FServer->ReadExactly(&byte, 1);
    FAIL() << "the read returned";
  } catch (const EConnectionClosed& e) {
    EXPECT_EQ(e.Message(), "Connection closed by peer.");
  }
}

TEST_P(SocketPair, ConnectedUntilThePeerHasClosedAndEverythingIsRead) {
  EXPECT_TRUE(FServer->Connected());
  FClient->WriteAll("abc");
  FClient.reset();
  ASSERT_TRUE(FServer->WaitReadable(-1));
  // The client is gone, but the three unread bytes keep the server end counted as connected until
  // they are read.
  EXPECT_TRUE(FServer->Connected()) << "bytes are still waiting";
  EXPECT_EQ(FServer->ReadBytes(3), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_FALSE(FServer->Connected());
}

TEST_P(SocketPair, ShutdownFromAnotherThreadEndsABlockedRead) {
  auto read = std::async(std::launch::async, [&] { return FServer->ReadBytes(4); });
  // The read may or may not have started yet; either way it has to end with EConnectionClosed.
  FServer->Shutdown();
  ASSERT_EQ(read.wait_for(Bound), std::future_status::ready);
  EXPECT_THROW(read.get(), EConnectionClosed);
  EXPECT_FALSE(FServer->Connected());
  // After Shutdown, writes fail as well as reads.
  EXPECT_THROW(FServer->WriteAll("x"), EConnectionClosed);
  // The peer sees the end too.
  uint8_t byte;
  EXPECT_THROW(FClient->ReadExactly(&byte, 1), EConnectionClosed);
}

TEST_P(SocketPair, WriterTimesOutWhenThePeerStopsReading) {
  // The server never reads, so the buffers fill and a write then waits longer than 200 ms.
  FClient->SetSendTimeout(200);
  const std::vector<uint8_t> chunk(64 * 1024, 'x');
  size_t written = 0;
  try {
    // The kernel buffers a few megabytes at most; the cap turns a hang into a failure.
    for (; written < (256u << 20); written += chunk.size()) FClient->WriteAll(chunk.data(), chunk.size());
    FAIL() << "no time-out after " << written << " bytes";
  } catch (const ESocketTimeout& e) {
    EXPECT_NE(e.Message().find("timed out after 200 ms"), std::string::npos) << e.Message();
  }
  // Part of a chunk may have gone out: the connection is shut down rather than left out of step.
  EXPECT_FALSE(FClient->Connected());
  EXPECT_THROW(FClient->WriteAll("x"), EConnectionClosed);
}

TEST_P(SocketPair, WritingToAClosedPeerRaisesInsteadOfSignalling) {
  // SIGPIPE is set to its default action, so a raised signal would end the program and show as a
  // failure; the previous handler is restored after the loop.
  const auto previous = std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end the test program
  FServer.reset();
  const std::vector<uint8_t> chunk(4096, 'x');
  bool closed = false;
  // Some writes still go into the buffers before the close is seen; up to 1000 tries of 4 KiB
  // each, 4000 KiB in all.
  for (int i = 0; i < 1000 && !closed; ++i) {
    try {
      FClient->WriteAll(chunk.data(), chunk.size());
    } catch (const EConnectionClosed& e) {
      closed = true;
      EXPECT_EQ(e.Message(), "Connection closed by peer.");
    }
  }
  std::signal(SIGPIPE, previous);
  EXPECT_TRUE(closed);
}

TEST_P(SocketPair, WritesFromSeveralThreadsStayWhole) {
  // 4 threads each write 200 blocks of 10000 bytes, 800 blocks in all.
  static constexpr int threads = 4, writes = 200;
  static constexpr size_t size = 10000;  // larger than one segment, so interleaving would show
  auto reader = std::async(std::launch::async, [&] {
    std::vector<int> counts(threads);
    std::vector<uint8_t> block(size);
    for (int i = 0; i < threads * writes; ++i) {
      FServer->ReadExactly(block.data(), size);
      // A block has to hold one value all through; a mix means two writes interleaved. Its value
      // is the writer's thread index, 0 to 3, which counts.at then tallies.
      if (std::count(block.begin(), block.end(), block[0]) != static_cast<long>(size)) return false;
      ++counts.at(block[0]);
    }
    return std::all_of(counts.begin(), counts.end(), [](int c) { return c == writes; });
  });
  {
    // The jthreads join at the end of this scope, so every write has been issued before the wait
    // for the reader.
    std::vector<std::jthread> writers;
    for (int t = 0; t < threads; ++t)
      writers.emplace_back([&, t] {
        const std::vector<uint8_t> block(size, static_cast<uint8_t>(t));
        for (int i = 0; i < writes; ++i) FClient->WriteAll(block.data(), size);
      });
  }
  ASSERT_EQ(reader.wait_for(Bound), std::future_status::ready);
  EXPECT_TRUE(reader.get());
}

// Names the two runs of each SocketPair test: Direct for parameter 0, ReadAhead for the 1 MiB
// limit.
INSTANTIATE_TEST_SUITE_P(Reads, SocketPair, ::testing::Values(size_t(0), size_t(1) << 20),
                         [](const auto& AInfo) { return AInfo.param == 0 ? "Direct" : "ReadAhead"; });

// A read that still waits at its deadline ends with a time-out; the bytes that came before it
// are read as ever, and without a deadline a read waits again.
TEST(SocketReadDeadline, EndsAReadThatWaitsPastIt) {
  TTestListener listener;
  auto client = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
  auto server = listener.Accept();
  const auto bytes = Pattern(100);
  client->WriteAll(bytes.data(), 40);
  // The 40 bytes already sent are read within the deadline; the 60 after them are never sent in
  // time, so that read throws.
  server->SetReadDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  EXPECT_EQ(server->ReadBytes(40), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
  EXPECT_THROW(server->ReadBytes(60), ESocketTimeout);
  // nullopt removes the deadline, so the next read waits until the rest arrives.
  server->SetReadDeadline(std::nullopt);
  client->WriteAll(bytes.data() + 40, 60);
  EXPECT_EQ(server->ReadBytes(60), std::vector<uint8_t>(bytes.begin() + 40, bytes.end()));
}

TEST(SocketReadAhead, TakesTheBytesOffTheConnectionUpToItsLimitAndTheSenderGoesOnAsTheyAreRead) {
  // The total is 16 times the limit, so once read-ahead stops taking bytes the sender has to
  // block.
  constexpr size_t limit = size_t(4) << 20, total = size_t(64) << 20;
  TTestListener listener;
  std::unique_ptr<TSocket> client = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
  std::unique_ptr<TSocket> server = listener.Accept();
  server->StartReadAhead(limit);
  // A time-out lets a writer that stays blocked end with an exception, which writer.get()
  // rethrows, instead of hanging.
  client->SetSendTimeout(quv::test::BoundMs);
  const auto bytes = Pattern(total);
  auto writer = std::async(std::launch::async, [&] { client->WriteAll(bytes.data(), bytes.size()); });
  // Nothing is read yet: the bytes wait at the reader, up to the limit, and then the sender.
  EXPECT_TRUE(Eventually([&] { return server->BufferedCount() >= limit; })) << server->BufferedCount();
  EXPECT_TRUE(Eventually([&] { return client->WriteBlockedSince().has_value(); }));
  // The buffered count may pass the limit, but by less than one read-ahead block.
  EXPECT_LT(server->BufferedCount(), limit + net::TReadAhead::BlockSize);
  EXPECT_EQ(writer.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the sender waits";
  std::vector<uint8_t> received(total);
  // Reading everything makes room again, so the blocked writer can finish.
  server->ReadExactly(received.data(), total);
  ASSERT_EQ(writer.wait_for(Bound), std::future_status::ready);
  writer.get();
  EXPECT_TRUE(received == bytes);
  client.reset();
  uint8_t byte;
  EXPECT_THROW(server->ReadExactly(&byte, 1), EConnectionClosed);
  EXPECT_FALSE(server->Connected());
}

TEST(SocketReadAhead, AShutdownEndsItWhileItWaitsForRoom) {
  TTestListener listener;
  std::unique_ptr<TSocket> client = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
  std::unique_ptr<TSocket> server = listener.Accept();
  // A 1 MiB limit against a 32 MiB write makes the read-ahead fill up and the sender block.
  server->StartReadAhead(1 << 20);
  client->SetSendTimeout(quv::test::BoundMs);
  const std::vector<uint8_t> bytes(32 << 20, 'x');
  auto writer = std::async(std::launch::async, [&] {
    try {
      client->WriteAll(bytes.data(), bytes.size());
    } catch (const ESocketError&) {
      // the server's end went away
    }
  });
  ASSERT_TRUE(Eventually([&] { return client->WriteBlockedSince().has_value(); }));
  // Shutdown and destruction run on their own thread, so a read-ahead that never ends shows up as
  // a time-out here.
  auto closing = std::async(std::launch::async, [&] {
    server->Shutdown();
    server.reset();
  });
  EXPECT_EQ(closing.wait_for(Bound), std::future_status::ready) << "the read-ahead ended";
  ASSERT_EQ(writer.wait_for(Bound), std::future_status::ready);
}

TEST(SocketConnect, FailuresNameTheTargetAndTheCause) {
  uint16_t closedPort;
  {
    TTestListener listener;
    closedPort = listener.Port();
  }
  const struct {
    std::string Host;
    uint16_t Port;
    std::string Expected;
  } cases[] = {
      {"no-such-host.invalid", 80, "Could not resolve host \"no-such-host.invalid\": "},
      {"127.0.0.1", closedPort,
       "Could not connect to 127.0.0.1:" + std::to_string(closedPort) + ": Connection refused"},
  };
  for (const auto& c : cases) {
    try {
      TSocket::Connect(c.Host, c.Port, 2000);
      ADD_FAILURE() << c.Host << " connected";
    } catch (const ESocketError& e) {
      // Only the prefix is compared, because the text of the cause after it varies.
      EXPECT_EQ(e.Message().substr(0, c.Expected.size()), c.Expected) << e.Message();
    }
  }
}

TEST(SocketConnect, ResolvesHostNames) {
  TTestListener listener;
  auto client = TSocket::Connect("localhost", listener.Port(), 5000);
  auto server = listener.Accept();
  client->WriteAll("hi");
  EXPECT_EQ(server->ReadBytes(2), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(server->PeerAddress(), "127.0.0.1");
  EXPECT_EQ(client->PeerPort(), listener.Port());
}

TEST(SocketConnect, GivesUpAfterItsTimeOut) {
  // A listener that never accepts, with its queue full, drops further handshakes unanswered.
  TTestListener listener(0);
  std::vector<std::unique_ptr<TSocket>> queued;
  bool timedOut = false;
  // The first connects may still complete into the queue; the loop stops at the first time-out,
  // after at most 16 tries.
  for (int i = 0; i < 16 && !timedOut; ++i) {
    try {
      // The connected sockets are kept, so their places in the queue stay taken.
      queued.push_back(TSocket::Connect("127.0.0.1", listener.Port(), 300));
    } catch (const ESocketTimeout& e) {
      timedOut = true;
      EXPECT_NE(e.Message().find("timed out after 300 ms"), std::string::npos) << e.Message();
    }
  }
  EXPECT_TRUE(timedOut);
}

}  // namespace
