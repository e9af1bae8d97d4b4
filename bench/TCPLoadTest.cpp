// A load test of the TCP server handler beside a text file handler, over real sockets on
// 127.0.0.1: 8 threads log 100,000 entries each while three peers read every record, one peer
// stops reading, one reads at 1 MB/s and others connect and reset. The same run without the
// bad peers gives the reference time; three runs of each kind interleave. Before them a peer
// sends a record of 16 strings of 60 MiB to the host's server and to a receiving client, and
// eight peers each stop 60 MiB into a record of 64 MiB.
// Prints its figures; exits with 1 when a check fails.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "logging/QUVLoggingTCPOutputHandler.h"
#include "tests/logging/OversizedRecord.h"

namespace {

using TClock = std::chrono::steady_clock;
using TCodec = TQUVLoggerTCPOutputInformationHandler;

constexpr int Threads = 8;
constexpr int EntriesPerThread = 100000;

bool Failed = false;

void Check(bool ACondition, const std::string& AWhat) {
  if (ACondition) return;
  std::printf("FAILED: %s\n", AWhat.c_str());
  Failed = true;
}

// One line per entry: its value.
class TTextFileHandler : public TQUVLoggerCustomFileOutputHandler {
 public:
  using TQUVLoggerCustomFileOutputHandler::TQUVLoggerCustomFileOutputHandler;

 protected:
  void GetOutputText(const TQUVLoggerOutputInformation& AInfo, std::string& AText) override {
    AText += AInfo.ValueOutput;
    AText += '\n';
  }
};

// Splits "[Value: t<thread> n<number>]" into its two numbers; false for anything else. Cheap,
// so that the readers keep up with eight logging threads on a busy machine.
bool ParseEntry(std::string_view AText, int& AThread, int& ANumber) {
  constexpr std::string_view Head = "[Value: t";
  if (!AText.starts_with(Head) || !AText.ends_with(']')) return false;
  const char* const end = AText.data() + AText.size() - 1;
  const char* next = AText.data() + Head.size();
  auto number = [&](int& AValue) {
    if (next == end || *next < '0' || *next > '9' || (*next == '0' && next + 1 != end && next[1] >= '0' && next[1] <= '9'))
      return false;
    const auto [after, error] = std::from_chars(next, end, AValue);
    next = after;
    return error == std::errc();
  };
  if (!number(AThread) || end - next < 2 || next[0] != ' ' || next[1] != 'n') return false;
  next += 2;
  return number(ANumber) && next == end;
}

// Checks that a peer's records are whole and, per logging thread, in order without a gap.
class TOrderCheck {
 public:
  bool Add(std::string_view AValue) {
    int thread, number;
    if (!ParseEntry(AValue, thread, number) || thread < 0 || thread >= Threads) return false;
    if (number != FNext[thread]) return false;
    ++FNext[thread];
    FCount.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  int64_t Count() const { return FCount.load(std::memory_order_relaxed); }

 private:
  int FNext[Threads] = {};
  std::atomic<int64_t> FCount{0};
};

// A peer reading records until the server closes it; ABytesPerSecond 0 reads at full speed.
struct TReadingPeer {
  TReadingPeer(uint16_t APort, int64_t ABytesPerSecond) {
    Socket = net::TSocket::Connect("127.0.0.1", APort, 5000);
    if (ABytesPerSecond > 0) {  // a small window, so that the pace shows at the server
      const int size = 16 * 1024;
      ::setsockopt(Socket->Descriptor(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }
    Reading = std::async(std::launch::async, [this, ABytesPerSecond] {
      const auto start = TClock::now();
      int64_t bytes = 0;
      try {
        TQUVLoggerOutputInformation info;
        for (;;) {
          TCodec::ReadOutputInformation(*Socket, info);
          if (!Order.Add(info.ValueOutput)) {
            Whole = false;
            return;
          }
          bytes += 76 + info.ValueOutput.size() + info.TimeStampOutput.size() + info.ID.size() +
                   info.Host.size() + info.LogLevelOutput.size() + 8;
          if (ABytesPerSecond > 0) {
            const auto due = start + std::chrono::microseconds(bytes * 1000000 / ABytesPerSecond);
            std::this_thread::sleep_until(due);
          }
        }
      } catch (const net::EConnectionClosed&) {
      } catch (const std::exception&) {
        Whole = false;
      }
    });
  }
  std::unique_ptr<net::TSocket> Socket;
  TOrderCheck Order;
  std::atomic<bool> Whole{true};
  std::future<void> Reading;
};

struct TRunResult {
  double Seconds = 0;
  int64_t SlowestCallMicroseconds = 0;
  int64_t CallsOver1ms = 0, CallsOver10ms = 0;
};

TRunResult Run(bool ABadPeers) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("quv_load_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(file);
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  TTextFileHandler fileHandler(file.string());
  TQUVLoggerTCPOutputHandler tcp(nullptr, 0);
  std::atomic<int> disconnected{0};
  tcp.Server()->OnDisconnect = [&](net::TConnectionContext&) { ++disconnected; };
  const uint16_t port = tcp.Server()->BoundPort();
  logger.RegisterOutputHandler(&fileHandler);
  logger.RegisterOutputHandler(&tcp);

  std::vector<std::unique_ptr<TReadingPeer>> readers;
  for (int i = 0; i < 3; ++i) readers.push_back(std::make_unique<TReadingPeer>(port, 0));
  std::unique_ptr<net::TSocket> stalled;
  std::unique_ptr<TReadingPeer> slow;
  if (ABadPeers) {
    stalled = net::TSocket::Connect("127.0.0.1", port, 5000);
    slow = std::make_unique<TReadingPeer>(port, 1000 * 1000);
  }
  const size_t expectedPeers = ABadPeers ? 5 : 3;
  while (tcp.Server()->ConnectionCount() < expectedPeers) std::this_thread::yield();

  std::atomic<bool> logging{true};
  std::atomic<int64_t> resets{0};
  std::future<void> churn;
  if (ABadPeers)
    churn = std::async(std::launch::async, [&] {
      while (logging.load()) {
        try {
          auto peer = net::TSocket::Connect("127.0.0.1", port, 5000);
          const linger reset{1, 0};  // close with a reset
          ::setsockopt(peer->Descriptor(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
          ++resets;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } catch (const std::exception&) {
        }
      }
    });

  std::atomic<int64_t> slowest{0}, slowCalls{0}, verySlowCalls{0};
  const auto start = TClock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      int64_t mine = 0, over1ms = 0, over10ms = 0;
      std::string prefix = "t";
      prefix += std::to_string(t);
      prefix += " n";
      for (int i = 0; i < EntriesPerThread; ++i) {
        const std::string text = prefix + std::to_string(i);
        const auto before = TClock::now();
        logger.Info(text);
        const int64_t took =
            std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - before).count();
        mine = std::max(mine, took);
        over1ms += took > 1000;
        over10ms += took > 10000;
      }
      slowCalls += over1ms;
      verySlowCalls += over10ms;
      int64_t seen = slowest.load();
      while (mine > seen && !slowest.compare_exchange_weak(seen, mine)) {
      }
    });
  for (auto& thread : threads) thread.join();
  TRunResult result;
  result.Seconds = std::chrono::duration<double>(TClock::now() - start).count();
  result.SlowestCallMicroseconds = slowest.load();
  result.CallsOver1ms = slowCalls.load();
  result.CallsOver10ms = verySlowCalls.load();
  logging.store(false);
  if (churn.valid()) churn.get();

  // The readers take what is still queued for them; then the server closes them.
  logger.UnregisterAllOutputHandlers();
  const int64_t total = int64_t(Threads) * EntriesPerThread;
  const auto due = TClock::now() + std::chrono::seconds(60);
  for (const auto& reader : readers)
    while (reader->Order.Count() < total && reader->Whole && TClock::now() < due)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  tcp.SetActive(false);
  for (size_t i = 0; i < readers.size(); ++i) {
    readers[i]->Reading.get();
    Check(readers[i]->Whole, "reader " + std::to_string(i) + " got every record whole and in order");
    Check(readers[i]->Order.Count() == total, "reader " + std::to_string(i) + " got " +
                                                  std::to_string(readers[i]->Order.Count()) + " of " +
                                                  std::to_string(total) + " records");
  }
  const char* mode = ABadPeers ? "with bad peers" : "without bad peers";
  std::printf("%s: %.2f s for %lld entries (%.0f entries/s), slowest logging call %lld us, "
              "%lld calls over 1 ms, %lld over 10 ms\n",
              mode, result.Seconds, static_cast<long long>(total), double(total) / result.Seconds,
              static_cast<long long>(result.SlowestCallMicroseconds),
              static_cast<long long>(result.CallsOver1ms), static_cast<long long>(result.CallsOver10ms));
  if (ABadPeers) {
    slow->Reading.get();
    Check(slow->Whole, "the slow peer's records are whole and in order");
    std::printf("  slow peer read %lld records before it was %s; %lld peers connected and reset\n",
                static_cast<long long>(slow->Order.Count()),
                slow->Order.Count() == total ? "closed at the end" : "dropped",
                static_cast<long long>(resets.load()));
    // The stalled peer finds its connection closed by the server.
    bool dropped = false;
    try {
      TQUVLoggerOutputInformation info;
      for (;;) TCodec::ReadOutputInformation(*stalled, info);
    } catch (const net::EConnectionClosed&) {
      dropped = true;
    }
    Check(dropped, "the stalled peer is dropped");
  }

  // Every line whole, none lost.
  TOrderCheck lines;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (!lines.Add(line)) {
        Check(false, "file line whole and in order: " + line.substr(0, 64));
        break;
      }
  }
  Check(lines.Count() == total, std::string("every file line is there ") + mode);
  std::filesystem::remove(file);
  Check(result.SlowestCallMicroseconds < 50000, std::string("slowest call under 50 ms ") + mode);
  return result;
}

void OversizedRecords() {
  ResetPeakMemory();
  {
    TQUVLoggerTCPOutputHandler tcp(nullptr, 0);
    std::promise<std::string> error;
    tcp.Server()->OnReceivedOutputInformation = [](rtl::TObject*, const TQUVLoggerOutputInformation&) {};
    tcp.Server()->OnException = [&](net::TConnectionContext&, const std::exception& E) {
      error.set_value(E.what());
    };
    auto peer = net::TSocket::Connect("127.0.0.1", tcp.Server()->BoundPort(), 5000);
    SendOversizedRecord(*peer);
    const std::string message = error.get_future().get();
    Check(message.find("past the limit") != std::string::npos, "server: record error: " + message);
  }
  const int64_t serverPeak = StatusKiB("VmHWM");
  {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    TQUVLoggerTCPClient client;
    client.OnReceivedOutputInformation = [](rtl::TObject*, const TQUVLoggerOutputInformation&) {};
    client.SetHost("127.0.0.1");
    client.SetPort(ntohs(address.sin_port));
    auto serving = std::async(std::launch::async, [&] {
      net::TSocket peer(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
      SendOversizedRecord(peer);
    });
    bool refused = false;
    try {
      client.Connect();
    } catch (const EQUVLoggerTCPRecordError&) {
      refused = true;
    }
    client.Disconnect();
    serving.get();
    ::close(listener);
    Check(refused, "client: record error");
  }
  const int64_t clientPeak = StatusKiB("VmHWM");
  std::printf("oversized record (16 strings of 60 MiB): peak resident memory %lld MiB at the "
              "server, %lld MiB with the client\n",
              static_cast<long long>(serverPeak / 1024), static_cast<long long>(clientPeak / 1024));
  Check(clientPeak < 100 * 1024, "peak resident memory below 100 MiB");
}

// Eight peers each send 60 MiB of a record whose string announces 64 MiB and stop there: the
// Outputs text to a server without an event, which keeps no text, and the value to one with an
// event, whose unfinished records are bounded together. Logging goes on meanwhile.
void HalfRecords() {
  for (const bool withEvent : {false, true}) {
    ResetPeakMemory();
    TQUVLoggerTCPOutputHandler tcp(nullptr, 0);
    TQUVCustomLogger logger;
    logger.UnregisterAllOutputHandlers();
    logger.RegisterOutputHandler(&tcp);
    if (withEvent) tcp.Server()->OnReceivedOutputInformation = [](rtl::TObject*, const TQUVLoggerOutputInformation&) {};
    const uint16_t port = tcp.Server()->BoundPort();
    auto reader = net::TSocket::Connect("127.0.0.1", port, 5000);
    std::vector<std::unique_ptr<net::TSocket>> peers;
    std::vector<std::future<void>> sending;
    for (int i = 0; i < 8; ++i) {
      peers.push_back(net::TSocket::Connect("127.0.0.1", port, 5000));
      sending.push_back(std::async(std::launch::async, [peer = peers.back().get(), withEvent] {
        peer->SetSendTimeout(0);
        const rtl::TBytes head = RecordHead(withEvent ? 3 : OutputsField, 64u << 20);
        const std::string chunk(1 << 20, 'x');
        try {
          peer->WriteAll(head.data(), head.size());
          for (int mib = 0; mib < 60; ++mib) peer->WriteAll(chunk);
        } catch (const net::ESocketError&) {
          // closed: the peer holding most
        }
      }));
    }
    for (auto& s : sending) s.get();
    logger.Info("goes on");
    TQUVLoggerOutputInformation info;
    const bool received = reader->WaitReadable(10000);
    if (received) TCodec::ReadOutputInformation(*reader, info);
    const int64_t peak = StatusKiB("VmHWM") / 1024;
    std::printf("8 half records of 64 MiB (%s): peak resident memory %lld MiB, %zu of 8 peers left\n",
                withEvent ? "the value, with an event" : "the Outputs text, without an event",
                static_cast<long long>(peak), tcp.Server()->ConnectionCount() - 1);
    Check(received && info.ValueOutput == "[Value: goes on]", "logging goes on beside half records");
    Check(peak < 150, "peak resident memory below 150 MiB with half records");
    logger.UnregisterAllOutputHandlers();
  }
}

// The median of the runs' times.
double MedianSeconds(std::vector<TRunResult> ARuns) {
  std::sort(ARuns.begin(), ARuns.end(), [](const TRunResult& A, const TRunResult& B) { return A.Seconds < B.Seconds; });
  return ARuns[ARuns.size() / 2].Seconds;
}

}  // namespace

int main() {
  // First, while the process's memory holds nothing of the load runs.
  OversizedRecords();
  HalfRecords();
  // The machine's load moves during a run: the two kinds of run interleave (ABBA...), and
  // their medians are compared.
  constexpr int Rounds = 3;
  std::vector<TRunResult> reference, loaded;
  for (int round = 0; round < Rounds; ++round)
    for (const bool badPeers : {round % 2 != 0, round % 2 == 0})
      (badPeers ? loaded : reference).push_back(Run(badPeers));
  const double ratio = MedianSeconds(loaded) / MedianSeconds(reference);
  for (const auto* runs : {&reference, &loaded}) {
    int64_t slowest = 0;
    for (const TRunResult& run : *runs) slowest = std::max(slowest, run.SlowestCallMicroseconds);
    std::printf("slowest logging call %s, of %d runs: %lld us (limit 50 ms)\n",
                runs == &loaded ? "with bad peers" : "without bad peers", Rounds, static_cast<long long>(slowest));
  }
  std::printf("time with bad peers / without, medians of %d runs each: %.2f (limit 1.5)\n", Rounds, ratio);
  Check(ratio <= 1.5, "total time within 1.5x of the run without bad peers");
  std::printf(Failed ? "load test: FAILED\n" : "load test: passed\n");
  return Failed ? 1 : 0;
}
