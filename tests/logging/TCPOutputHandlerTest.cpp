// The TCP output handler and its components over real loopback connections: what peers
// receive, and peers that misbehave without harming the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/net/ByteOrder.h"
#include "platform/rtti/TypeInfo.h"
#include "tests/logging/OversizedRecord.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using namespace std::chrono_literals;
using TCodec = TQUVLoggerTCPOutputInformationHandler;
using net::EConnectionClosed;
using net::ESocketError;
using net::TSocket;

// Reads one record within the bound; a record is written whole, so once its first byte is
// there the rest follows.
TQUVLoggerOutputInformation Read(TSocket& APeer) {
  TQUVLoggerOutputInformation info;
  if (!APeer.WaitReadable(quv::test::BoundMs)) throw std::runtime_error("no record within the bound");
  TCodec::ReadOutputInformation(APeer, info);
  return info;
}

// True when the other side has closed the connection.
bool Closed(TSocket& APeer) {
  if (!APeer.WaitReadable(quv::test::BoundMs)) return false;
  try {
    for (;;) Read(APeer);  // records sent before the close may still be waiting
  } catch (const EConnectionClosed&) {
    return true;
  }
}

// A peer that reads every record until the one whose value is "last" (or the end), counting
// them in AReceived; the ids it read.
std::future<std::vector<std::string>> ReadUntilLast(TSocket& APeer, TCounter& AReceived) {
  return std::async(std::launch::async, [&APeer, &AReceived] {
    std::vector<std::string> ids;
    try {
      for (;;) {
        TQUVLoggerOutputInformation info;
        TCodec::ReadOutputInformation(APeer, info);
        ids.push_back(info.ID);
        AReceived.Add();
        if (info.ValueOutput == "[Value: last]") break;
      }
    } catch (const EConnectionClosed&) {
    }
    return ids;
  });
}

// Peak resident memory since construction, above the resident memory then.
class TPeakGrowth {
 public:
  TPeakGrowth() {
    ResetPeakMemory();
    FStart = StatusKiB("VmRSS");
  }
  int64_t MiB() const { return (StatusKiB("VmHWM") - FStart) / 1024; }

 private:
  int64_t FStart;
};

// A port that nothing listens on (it was free a moment ago).
uint16_t FreePort() { return TTestListener().Port(); }

// A logger whose only handler is a TCP server handler on a system-chosen port.
class TCPHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    FLogger.UnregisterAllOutputHandlers();
    FHandler = std::make_unique<TQUVLoggerTCPOutputHandler>(nullptr, 0);
    WatchServer();
    FLogger.RegisterOutputHandler(FHandler.get());
  }
  void TearDown() override { FLogger.UnregisterAllOutputHandlers(); }

  // Counts the server's peers coming and going; every rebuilt server needs it anew.
  void WatchServer() {
    TQUVLoggerTCPServer* server = FHandler->Server();
    server->OnConnect = [this](net::TConnectionContext&) { FConnected.Add(); };
    server->OnDisconnect = [this](net::TConnectionContext&) { FDisconnected.Add(); };
  }
  uint16_t Port() { return FHandler->Server()->BoundPort(); }
  // A peer that the server has taken into its list.
  std::unique_ptr<TSocket> Connect() {
    const int before = FConnected.Value();
    auto peer = TSocket::Connect("127.0.0.1", Port(), 5000);
    EXPECT_TRUE(FConnected.WaitFor(before + 1));
    return peer;
  }

  TCounter FConnected, FDisconnected;
  TQUVCustomLogger FLogger;
  std::unique_ptr<TQUVLoggerTCPOutputHandler> FHandler;
};

}  // namespace

// --- Peers of the server ------------------------------------------------------------------------

TEST_F(TCPHandler, TwoPeersReceiveEveryRecordInTheSameOrder) {
  auto first = Connect();
  auto second = Connect();
  const std::vector<std::string> values = {"one", "two", "three", "vier", "fünf"};
  for (const auto& value : values) FLogger.Info(value);
  for (TSocket* peer : {first.get(), second.get()}) {
    for (size_t i = 0; i < values.size(); ++i) {
      const TQUVLoggerOutputInformation info = Read(*peer);
      EXPECT_EQ(info.ID, std::to_string(i));
      EXPECT_EQ(info.ValueOutput, "[Value: " + values[i] + "]");
      EXPECT_EQ(info.LogLevel, TQUVLoggerLogLevel::Info);
      EXPECT_EQ(info.Outputs, FLogger.Outputs());
    }
  }
}

TEST_F(TCPHandler, PeerThatConnectsLaterGetsOnlyLaterRecords) {
  FLogger.Info("nobody listens");  // dropped without an error
  auto early = Connect();
  FLogger.Info("early");
  EXPECT_EQ(Read(*early).ValueOutput, "[Value: early]");
  auto late = Connect();
  FLogger.Info("late");
  EXPECT_EQ(Read(*late).ValueOutput, "[Value: late]");
  EXPECT_EQ(Read(*early).ValueOutput, "[Value: late]");
}

TEST_F(TCPHandler, ServerReadsPeerRecordsAndAPeerClosingInsideARecordHarmsNoOne) {
  std::mutex lock;
  std::vector<std::string> ids;
  TCounter received;
  FHandler->Server()->OnReceivedOutputInformation = [&](rtl::TObject* Sender,
                                                        const TQUVLoggerOutputInformation& AInfo) {
    EXPECT_EQ(Sender, FHandler->Server());
    {
      const std::lock_guard guard(lock);
      ids.push_back(AInfo.ID);
    }
    received.Add();
  };
  auto listener = Connect();
  auto sender = Connect();
  TQUVLoggerOutputInformation info;
  info.ID = "from the peer";
  rtl::TBytes bytes;
  TCodec::WriteOutputInformation(bytes, info);
  bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 40);  // and part of a second
  sender->WriteAll(bytes.data(), bytes.size());
  ASSERT_TRUE(received.WaitFor(1));
  sender.reset();
  ASSERT_TRUE(FDisconnected.WaitFor(1));

  FLogger.Info("still here");
  EXPECT_EQ(Read(*listener).ValueOutput, "[Value: still here]");
  FHandler->SetActive(false);  // no peer thread calls the event once the locals go
  EXPECT_EQ(ids, std::vector<std::string>{"from the peer"});
}

TEST_F(TCPHandler, PeerThatStopsReadingIsClosedWhileTheOtherGetsEveryRecord) {
  FHandler->Server()->SetSendTimeout(200);
  auto stalled = Connect();
  auto reader = Connect();
  TCounter received;
  auto reading = ReadUntilLast(*reader, received);

  // Large records fill the stalled peer's buffers quickly; each call returns normally. The
  // reader takes each record before the next comes, so on a busy machine it is not the one
  // that falls behind.
  const std::string big(256 * 1024, 'x');
  int logged = 0;
  while (FDisconnected.Value() == 0 && logged < 400) {
    EXPECT_NO_THROW(FLogger.Info(big));
    ++logged;
    ASSERT_TRUE(received.WaitFor(logged));
  }
  ASSERT_TRUE(FDisconnected.WaitFor(1));
  EXPECT_EQ(FHandler->Server()->ConnectionCount(), 1u);
  FLogger.Info("last");

  if (reading.wait_for(Bound) != std::future_status::ready) reader->Shutdown();
  const std::vector<std::string> ids = reading.get();
  ASSERT_EQ(ids.size(), size_t(logged + 1));
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], std::to_string(i));
  EXPECT_TRUE(Closed(*stalled));
}

TEST_F(TCPHandler, WhenAllQueuesTogetherPassTheirBoundThePeerWithTheLongestQueueIsClosed) {
  TQUVLoggerTCPServer& server = *FHandler->Server();
  EXPECT_EQ(server.SendQueueLimit(), size_t(128) << 20);
  EXPECT_EQ(server.SendQueueTotalLimit(), size_t(256) << 20);
  // Lower bounds here, and no send time-out: only the bound over all peers closes one.
  constexpr size_t kTotal = size_t(32) << 20;
  server.SetSendQueueTotalLimit(kTotal);
  server.SetSendTimeout(0);
  auto first = Connect();  // stalls from the start
  auto reader = Connect();
  TCounter received;
  auto reading = ReadUntilLast(*reader, received);
  // The reader takes each record before the next comes, so only the stalled peers fall behind.
  const std::string big(256 * 1024, 'x');
  int logged = 0;
  auto log = [&] {
    EXPECT_NO_THROW(FLogger.Info(big));
    ++logged;
    ASSERT_TRUE(received.WaitFor(logged));
  };
  // Three quarters of the bound wait for the first stalled peer before a second one comes.
  while (size_t(logged) * big.size() < kTotal * 3 / 4) log();
  EXPECT_EQ(FDisconnected.Value(), 0) << "no peer passed its own limit";
  auto second = Connect();
  while (FDisconnected.Value() == 0 && logged < 400) log();
  ASSERT_TRUE(FDisconnected.WaitFor(1));
  EXPECT_TRUE(Closed(*first));
  EXPECT_EQ(server.ConnectionCount(), 2u) << "the second stalled peer and the reader stay";
  FLogger.Info("last");

  if (reading.wait_for(Bound) != std::future_status::ready) reader->Shutdown();
  EXPECT_EQ(reading.get().size(), size_t(logged + 1));
  EXPECT_EQ(FDisconnected.Value(), 1);
}

TEST_F(TCPHandler, PeerSendingWhatIsNoRecordIsDroppedWithAClearError) {
  std::mutex lock;
  std::vector<std::string> errors;
  TCounter failed;
  FHandler->Server()->OnException = [&](net::TConnectionContext&, const std::exception& E) {
    {
      const std::lock_guard guard(lock);
      errors.push_back(E.what());
    }
    failed.Add();
  };
  auto reader = Connect();

  const auto record = [](auto AChange) {
    TQUVLoggerOutputInformation info;
    info.ValueOutput = "some value";
    rtl::TBytes bytes;
    TCodec::WriteOutputInformation(bytes, info);
    AChange(bytes);
    return bytes;
  };
  const struct {
    const char* Name;
    rtl::TBytes Bytes;
    const char* Message;
  } cases[] = {
      // The first string claims 2 GiB; nothing of the kind is allocated.
      {"huge string count", record([](rtl::TBytes& b) { b[8] = 0x7F, b[9] = b[10] = b[11] = 0xFF; }),
       "a string of 2147483647 bytes is longer than the limit"},
      {"level 9", record([](rtl::TBytes& b) { b[0] = 9; }), "the log level 9 is outside 0..7"},
      {"word in Outputs", record([](rtl::TBytes& b) {
         b.resize(b.size() - 12);  // drop Outputs, ID and Host
         TCodec::WriteString(b, "value");
         TCodec::WriteString(b, "");
         TCodec::WriteString(b, "");
       }),
       "the Outputs item \"value\" is not a number"},
  };
  int count = 0;
  for (const auto& c : cases) {
    auto bad = Connect();
    bad->WriteAll(c.Bytes.data(), c.Bytes.size());
    ASSERT_TRUE(failed.WaitFor(++count)) << c.Name;
    EXPECT_TRUE(Closed(*bad)) << c.Name;
    const std::lock_guard guard(lock);
    EXPECT_NE(errors.back().find(c.Message), std::string::npos) << c.Name << ": " << errors.back();
  }
  FLogger.Info("unharmed");
  EXPECT_EQ(Read(*reader).ValueOutput, "[Value: unharmed]");
  FHandler->SetActive(false);  // no peer thread calls the event once the locals go
}

// The strings of one record are capped together, and each count is checked before it
// allocates, on the server's peer thread and in the receiving client alike.
TEST_F(TCPHandler, RecordOfManyLongStringsIsRefusedWithinBoundedMemory) {
  TCounter failed;
  std::string error;
  FHandler->Server()->OnReceivedOutputInformation = [](rtl::TObject*, const TQUVLoggerOutputInformation&) {};
  FHandler->Server()->OnException = [&](net::TConnectionContext&, const std::exception& E) {
    error = E.what();
    failed.Add();
  };
  {
    const TPeakGrowth peak;
    auto peer = Connect();
    auto sending = std::async(std::launch::async, [&] { SendOversizedRecord(*peer); });
    ASSERT_TRUE(failed.WaitFor(1));
    ASSERT_EQ(sending.wait_for(Bound), std::future_status::ready);
    EXPECT_NE(error.find("past the limit of 67108864 bytes"), std::string::npos) << error;
    EXPECT_LT(peak.MiB(), 100);
  }
  FHandler->SetActive(false);  // no peer thread calls the events once the locals go

  TTestListener listener;
  TQUVLoggerTCPClient client;
  client.OnReceivedOutputInformation = [](rtl::TObject*, const TQUVLoggerOutputInformation&) {};
  client.SetHost("127.0.0.1");
  client.SetPort(listener.Port());
  const TPeakGrowth peak;
  auto serving = std::async(std::launch::async, [&] { SendOversizedRecord(*listener.Accept()); });
  EXPECT_THROW(client.Connect(), EQUVLoggerTCPRecordError);
  client.Disconnect();
  ASSERT_EQ(serving.wait_for(Bound), std::future_status::ready);
  EXPECT_LT(peak.MiB(), 100);
}

// --- Peers that hold the host's memory, time or places ------------------------------------------

namespace {

// A connection to APort on 127.0.0.1 from the local address AFrom.
std::unique_ptr<TSocket> ConnectFrom(const char* AFrom, uint16_t APort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{}, remote{};
  local.sin_family = remote.sin_family = AF_INET;
  inet_pton(AF_INET, AFrom, &local.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  remote.sin_port = htons(APort);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
    close(fd);
    throw std::runtime_error(std::string("cannot connect from ") + AFrom);
  }
  return std::make_unique<TSocket>(fd);
}

}  // namespace

// Without an event the texts are dropped as they arrive, the Outputs text too: eight peers that
// each stop 60 MiB into a 64 MiB Outputs text cost the host no memory, and logging goes on.
TEST_F(TCPHandler, HalfRecordsOfEightPeersHoldNoMemoryOfTheHost) {
  auto reader = Connect();
  const TPeakGrowth peak;
  std::vector<std::unique_ptr<TSocket>> peers;
  std::vector<std::future<void>> sending;
  for (int i = 0; i < 8; ++i) {
    peers.push_back(Connect());
    sending.push_back(std::async(std::launch::async, [peer = peers.back().get()] {
      peer->SetSendTimeout(0);
      const rtl::TBytes head = RecordHead(OutputsField, 64u << 20);
      peer->WriteAll(head.data(), head.size());
      const std::string chunk(1 << 20, 'x');
      for (int mib = 0; mib < 60; ++mib) peer->WriteAll(chunk);
    }));
  }
  for (auto& s : sending) ASSERT_EQ(s.wait_for(Bound), std::future_status::ready);
  FLogger.Info("goes on");
  EXPECT_EQ(Read(*reader).ValueOutput, "[Value: goes on]");
  EXPECT_LT(peak.MiB(), 150);
  EXPECT_EQ(FHandler->Server()->ConnectionCount(), 9u);
}

// With an event the texts are kept, within one bound over all peers: the peer holding most is
// closed when another's bytes would pass it, and the others go on.
TEST_F(TCPHandler, RecordsBeingReadHoldAtMostTheirBoundOverAllPeers) {
  TQUVLoggerTCPServer& server = *FHandler->Server();
  EXPECT_EQ(server.HeldRecordsLimit(), size_t(64) << 20);
  constexpr size_t MiB = 1 << 20;
  server.SetHeldRecordsLimit(8 * MiB);
  TCounter received;
  server.OnReceivedOutputInformation = [&](rtl::TObject*, const TQUVLoggerOutputInformation&) { received.Add(); };
  // Each peer sends that many MiB of a 16 MiB value, and holds one more, the room its next read
  // takes; the third passes the bound.
  const auto send = [&](size_t AMiB) {
    auto peer = Connect();
    rtl::TBytes bytes = RecordHead(3, 16 * MiB);
    bytes.resize(bytes.size() + AMiB * MiB, 'v');
    peer->WriteAll(bytes.data(), bytes.size());
    return peer;
  };
  auto first = send(3);
  ASSERT_TRUE(Eventually([&] { return server.HeldRecords() == 4 * MiB; }));
  auto second = send(2);
  ASSERT_TRUE(Eventually([&] { return server.HeldRecords() == 7 * MiB; }));
  auto third = send(1);
  EXPECT_TRUE(Closed(*first));
  ASSERT_TRUE(Eventually([&] { return server.HeldRecords() == 5 * MiB; }));
  ASSERT_TRUE(FDisconnected.WaitFor(1));
  EXPECT_EQ(server.ConnectionCount(), 2u);
  // A whole record still arrives.
  auto whole = Connect();
  rtl::TBytes record;
  TCodec::WriteOutputInformation(record, TQUVLoggerOutputInformation{});
  whole->WriteAll(record.data(), record.size());
  EXPECT_TRUE(received.WaitFor(1));
  FHandler->SetActive(false);  // no peer thread calls the event once the locals go
}

TEST_F(TCPHandler, RecordLeftUnfinishedIsClosedAfterTheRecordTimeout) {
  TQUVLoggerTCPServer& server = *FHandler->Server();
  EXPECT_EQ(server.RecordTimeout(), 60000);
  server.SetRecordTimeout(300);
  std::string error;
  TCounter failed;
  server.OnException = [&](net::TConnectionContext&, const std::exception& E) {
    error = E.what();
    failed.Add();
  };
  auto idle = Connect();  // sends nothing: no record has begun
  auto half = Connect();
  const rtl::TBytes head = RecordHead(3, 100);
  half->WriteAll(head.data(), head.size());
  ASSERT_TRUE(failed.WaitFor(1));
  EXPECT_EQ(error, "A peer's TCP record was not complete within 300 ms.");
  EXPECT_TRUE(Closed(*half));
  // The error is told before the connection leaves the server's list.
  EXPECT_TRUE(Eventually([&] { return server.ConnectionCount() == 1u; }));
  FLogger.Info("idle peers stay");
  EXPECT_EQ(Read(*idle).ValueOutput, "[Value: idle peers stay]");
  FHandler->SetActive(false);
}

// 100 peers from one address take a quarter of the places; the rest are closed at once, and a
// peer from another address is served.
TEST_F(TCPHandler, OneAddressTakesAQuarterOfThePlacesSoAnotherIsStillServed) {
  const rtti::TRttiMember* cap = rtti::TypeInfoOf<TQUVLoggerTCPServer>().FindProperty("MaxConnections");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->Visibility(), rtti::mvPublished);
  EXPECT_EQ(cap->Default(), 100);
  ASSERT_EQ(FHandler->Server()->MaxConnections(), 100u);
  std::vector<std::unique_ptr<TSocket>> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(ConnectFrom("127.0.0.2", Port()));
  ASSERT_TRUE(FConnected.WaitFor(25));
  // Nothing is logged yet, so only a closed peer has something to read: its end.
  EXPECT_TRUE(Eventually([&] {
    return std::count_if(crowd.begin(), crowd.end(), [](auto& APeer) { return APeer->WaitReadable(0); }) == 75;
  }));
  EXPECT_EQ(FHandler->Server()->ConnectionCount(), 25u);
  auto other = Connect();
  FLogger.Info("served");
  EXPECT_EQ(Read(*other).ValueOutput, "[Value: served]");
  EXPECT_EQ(FConnected.Value(), 26);
}

// A value longer than the record's limit arrives cut to it, with a mark that gives its length,
// and the connection stays.
TEST_F(TCPHandler, ValuePastTheRecordLimitArrivesCutWithAMarkAndTheConnectionStays) {
  TQUVLoggerTCPClient client;
  std::mutex lock;
  std::vector<std::string> values;
  TCounter received;
  client.OnReceivedOutputInformation = [&](rtl::TObject*, const TQUVLoggerOutputInformation& AInfo) {
    {
      const std::lock_guard guard(lock);
      values.push_back(AInfo.ValueOutput);
    }
    received.Add();
  };
  client.SetHost("127.0.0.1");
  client.SetPort(Port());
  // 64 MiB to a reader under a sanitizer on a busy machine may take longer than a send time-out.
  FHandler->Server()->SetSendTimeout(0);
  auto reading = std::async(std::launch::async, [&] {
    try {
      client.Connect();
    } catch (const EConnectionClosed&) {
    }
  });
  ASSERT_TRUE(FConnected.WaitFor(1));
  FLogger.Info(std::string(TCodec::MaxRecordSize, 'v'));  // "[Value: " and "]" make 9 more
  FLogger.Info("after");
  ASSERT_TRUE(received.WaitFor(2));
  client.Disconnect();
  ASSERT_EQ(reading.wait_for(Bound), std::future_status::ready);
  const std::lock_guard guard(lock);
  const std::string mark = " [cut: 67108873 bytes]";
  ASSERT_EQ(values.size(), 2u);
  EXPECT_TRUE(values[0].starts_with("[Value: vvvv"));
  EXPECT_TRUE(values[0].ends_with("v" + mark)) << values[0].substr(values[0].size() - 40);
  EXPECT_LE(values[0].size(), TCodec::MaxRecordSize - 32) << "room for the other columns";
  EXPECT_GT(values[0].size(), TCodec::MaxRecordSize - 4096);
  EXPECT_EQ(values[1], "[Value: after]");
}

// --- Rebuilding ---------------------------------------------------------------------------------

TEST_F(TCPHandler, AssigningThePortRebuildsTheServerAndClosesItsPeers) {
  auto old = Connect();
  const uint16_t port = FreePort();
  FHandler->SetPort(port);
  WatchServer();
  EXPECT_EQ(FHandler->Port(), port);
  EXPECT_EQ(Port(), port);
  EXPECT_TRUE(Closed(*old));
  auto peer = Connect();

  FHandler->SetPort(port);  // the same value rebuilds too
  WatchServer();
  EXPECT_TRUE(Closed(*peer));
  peer = Connect();
  FLogger.Info("after");
  EXPECT_EQ(Read(*peer).ValueOutput, "[Value: after]");
}

TEST_F(TCPHandler, DeactivatingStopsTheServerAndActivatingListensAgain) {
  auto peer = Connect();
  FHandler->SetActive(false);
  EXPECT_FALSE(FHandler->Server()->Active());
  EXPECT_TRUE(Closed(*peer));
  EXPECT_NO_THROW(FLogger.Info("while inactive"));
  FHandler->SetActive(true);
  peer = Connect();
  FLogger.Info("active again");
  EXPECT_EQ(Read(*peer).ValueOutput, "[Value: active again]");
}

TEST_F(TCPHandler, ModeClientSendsToHostAndPortAndABusyPortLeavesAnInactiveServer) {
  std::mutex lock;
  std::vector<std::string> values;
  TCounter received, targetPeers;
  // The handler under test will connect to this one.
  TQUVLoggerTCPServerOutputHandler target(nullptr, 0);
  const uint16_t targetPort = target.Server()->BoundPort();
  target.Server()->OnConnect = [&](net::TConnectionContext&) { targetPeers.Add(); };
  target.Server()->OnReceivedOutputInformation = [&](rtl::TObject*, const TQUVLoggerOutputInformation& AInfo) {
    {
      const std::lock_guard guard(lock);
      values.push_back(AInfo.ValueOutput);
    }
    received.Add();
  };

  auto peer = Connect();
  FHandler->SetHost("127.0.0.1");
  WatchServer();
  EXPECT_TRUE(Closed(*peer));
  EXPECT_THROW(FHandler->SetPort(targetPort), ESocketError);
  ASSERT_NE(FHandler->Server(), nullptr);
  EXPECT_FALSE(FHandler->Server()->Active());
  EXPECT_NO_THROW(FLogger.Info("dropped"));

  FHandler->SetMode(tcpohmClient);
  EXPECT_EQ(FHandler->Server(), nullptr);
  ASSERT_NE(FHandler->Client(), nullptr);
  EXPECT_EQ(FHandler->Client()->Mode(), tcpSend);
  ASSERT_TRUE(targetPeers.WaitFor(1));
  FLogger.Info("to the target");
  FLogger.Warning("and again");
  ASSERT_TRUE(received.WaitFor(2));
  const std::lock_guard guard(lock);
  EXPECT_EQ(values, (std::vector<std::string>{"[Value: to the target]", "[Value: and again]"}));
}

TEST(TCPClientHandler, ConstructionFailsWhenNothingListensAndWritesEndQuietlyWhenTheServerGoes) {
  EXPECT_THROW(TQUVLoggerTCPClientOutputHandler(nullptr, "127.0.0.1", FreePort()), ESocketError);

  auto server = std::make_unique<TQUVLoggerTCPServerOutputHandler>(nullptr, 0);
  TCounter peers;
  server->Server()->OnConnect = [&](net::TConnectionContext&) { peers.Add(); };
  TQUVLoggerTCPClientOutputHandler client(nullptr, "127.0.0.1", server->Server()->BoundPort());
  EXPECT_EQ(client.Mode(), tcpohmClient);
  ASSERT_TRUE(peers.WaitFor(1));
  ASSERT_TRUE(client.Client()->Connected());

  server.reset();
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandler(&client);
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(logger.Info(i));
  EXPECT_FALSE(client.Client()->Connected());
  logger.UnregisterOutputHandler(&client);
}

// --- The receiving client -----------------------------------------------------------------------

TEST_F(TCPHandler, ReceivingClientRaisesOneEventPerRecordOnTheThreadThatConnected) {
  TQUVLoggerTCPClient client;
  EXPECT_EQ(client.Mode(), tcpReceive);
  std::mutex lock;
  std::vector<std::string> values;
  std::set<std::thread::id> threads;
  TCounter received;
  client.OnReceivedOutputInformation = [&](rtl::TObject* Sender, const TQUVLoggerOutputInformation& AInfo) {
    EXPECT_EQ(Sender, &client);
    {
      const std::lock_guard guard(lock);
      values.push_back(AInfo.ValueOutput);
      threads.insert(std::this_thread::get_id());
    }
    received.Add();
  };
  client.SetHost("127.0.0.1");
  client.SetPort(Port());
  auto reading = std::async(std::launch::async, [&] {
    try {
      client.Connect();
    } catch (const EConnectionClosed&) {
    }
    return std::this_thread::get_id();
  });
  ASSERT_TRUE(FConnected.WaitFor(1));
  FLogger.Info("a");
  FLogger.Error("b");
  FLogger.Debug("c");
  ASSERT_TRUE(received.WaitFor(3));
  EXPECT_EQ(reading.wait_for(0s), std::future_status::timeout);  // still reading

  client.Disconnect();
  ASSERT_EQ(reading.wait_for(Bound), std::future_status::ready);
  const std::thread::id readingThread = reading.get();
  const std::lock_guard guard(lock);
  EXPECT_EQ(values, (std::vector<std::string>{"[Value: a]", "[Value: b]", "[Value: c]"}));
  EXPECT_EQ(threads, std::set<std::thread::id>{readingThread});
  EXPECT_NE(readingThread, std::this_thread::get_id());
}

TEST(TCPReceivingClient, ServerClosingBetweenRecordsEndsConnectWithTheSameErrorEveryTime) {
  TTestListener listener;
  rtl::TBytes two;
  TCodec::WriteOutputInformation(two, TQUVLoggerOutputInformation{});
  TCodec::WriteOutputInformation(two, TQUVLoggerOutputInformation{});
  // The close reaches the client before, while or after it reads the records.
  for (int round = 0; round < 20; ++round) {
    TQUVLoggerTCPClient client;
    int received = 0;
    client.OnReceivedOutputInformation = [&](rtl::TObject*, const TQUVLoggerOutputInformation&) { ++received; };
    client.SetHost("127.0.0.1");
    client.SetPort(listener.Port());
    auto serving = std::async(std::launch::async, [&] {
      auto peer = listener.Accept();
      peer->WriteAll(two.data(), two.size());
    });
    EXPECT_THROW(client.Connect(), EConnectionClosed) << round;
    EXPECT_EQ(received, 2) << round;
    ASSERT_EQ(serving.wait_for(Bound), std::future_status::ready);
  }
}

// --- Lifetime -----------------------------------------------------------------------------------

TEST_F(TCPHandler, SettersActivityAndDestructionAreSafeWhileAnotherThreadLogs) {
  auto peer = Connect();
  auto draining = std::async(std::launch::async, [&] { return Closed(*peer); });
  std::atomic<bool> stop{false};
  TCounter started;
  auto logging = std::async(std::launch::async, [&] {
    for (int i = 0; !stop.load(); ++i) {
      FLogger.Info(i);
      if (i == 0) started.Add();
    }
  });
  ASSERT_TRUE(started.WaitFor(1));
  for (int round = 0; round < 3; ++round) {
    FHandler->SetPort(0);
    FHandler->SetActive(false);
    FHandler->SetActive(true);
    EXPECT_THROW(FHandler->SetMode(tcpohmClient), ESocketError);  // nothing listens on port 0
    FHandler->SetActive(false);
    FHandler->SetMode(tcpohmServer);
    FHandler->SetActive(true);
    FHandler->SetHost("localhost");
  }
  FLogger.UnregisterOutputHandler(FHandler.get());
  FHandler.reset();
  stop.store(true);
  ASSERT_EQ(logging.wait_for(Bound), std::future_status::ready);
  EXPECT_NO_THROW(logging.get());
  ASSERT_EQ(draining.wait_for(Bound), std::future_status::ready);
  EXPECT_TRUE(draining.get());
}

TEST(TCPHandlerOwner, OwnerFreeingTheComponentFirstLeavesAHandlerThatSendsNothing) {
  auto owner = std::make_unique<rtl::TComponent>(nullptr);
  TQUVLoggerTCPOutputHandler handler(owner.get(), 0);
  ASSERT_NE(handler.Server(), nullptr);
  EXPECT_EQ(handler.Server()->Owner(), owner.get());
  owner.reset();
  EXPECT_EQ(handler.Server(), nullptr);

  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandler(&handler);
  EXPECT_NO_THROW(logger.Info("nowhere"));
  logger.UnregisterOutputHandler(&handler);
  // The owner is gone: a rebuild makes a server that the handler owns.
  handler.SetPort(0);
  ASSERT_NE(handler.Server(), nullptr);
  EXPECT_EQ(handler.Server()->Owner(), nullptr);
  EXPECT_TRUE(handler.Server()->Active());

  // A handler that goes first takes its component out of the owner.
  rtl::TComponent keeper(nullptr);
  auto second = std::make_unique<TQUVLoggerTCPOutputHandler>(&keeper, 0);
  EXPECT_EQ(keeper.ComponentCount(), 1);
  second.reset();
  EXPECT_EQ(keeper.ComponentCount(), 0);
}

// --- Configuration ------------------------------------------------------------------------------

TEST(TCPHandlerConfiguration, IniKeysFollowTheBaseKeysAndReadingRebuildsTheServer) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("quv_tcp_" + std::to_string(::getpid()) + ".ini");
  {
    rtl::TMemIniFile ini(file.string());
    TQUVLoggerTCPOutputHandler written(nullptr, 0);
    written.WriteValuesToFile(ini, "TCP");
    EXPECT_EQ(ini.ReadSectionValues("TCP"),
              (std::vector<std::string>{"Active=1", "ApplyOutputParameters=1", "Port=0",
                                        "Host=127.0.0.1", "Mode=0"}));

    // A section without the keys keeps every value, and the server is still built anew.
    TQUVLoggerTCPOutputHandler read(nullptr, 0);
    auto peer = TSocket::Connect("127.0.0.1", read.Server()->BoundPort(), 5000);
    read.ReadValuesFromFile(ini, "Missing");
    EXPECT_EQ(read.Port(), 0);
    EXPECT_EQ(read.Host(), "127.0.0.1");
    EXPECT_EQ(read.Mode(), tcpohmServer);
    EXPECT_TRUE(read.Server()->Active());
    EXPECT_TRUE(Closed(*peer));

    ini.WriteString("TCP", "Host", "example.invalid");
    read.ReadValuesFromFile(ini, "TCP");
    EXPECT_EQ(read.Host(), "example.invalid");
  }
  std::filesystem::remove(file);
}
