// The browser handler against peers that hold on to it, each beside the same work with polite
// peers, in paired interleaved rounds:
//  - the slowest of a run of logging calls while 4 pages are open that never read (their
//    writers block at once, and each page is closed when its queue fills), beside 4 pages that
//    read everything;
//  - the time of a GET of the page, from connecting to the last byte of the answer, while 300
//    connections hold half-sent request heads, beside the same GET with nothing held;
//  - the slowest logging call of a 2 MiB entry with 100 reading pages, beside the form it is to
//    match: the entry's message made and framed once, and the same bytes queued for 100 peers
//    of a bare server.
// A round's time is that one figure; the lines at the end give the median of the rounds with
// their lowest and highest, against the targets.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/net/Socket.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kPages = 4;
constexpr int kCalls = 256;
constexpr size_t kValueSize = 64 * 1024;
constexpr int kHeads = 300;
constexpr int kManyPages = 100;
constexpr int kLargeCalls = 8;
constexpr size_t kLargeValueSize = 2 * 1024 * 1024;

std::unique_ptr<net::TSocket> Connect(uint16_t APort) { return net::TSocket::Connect("127.0.0.1", APort, 5000); }

// The response head, within the bound.
std::string ReadHead(net::TSocket& ASocket) {
  std::string head;
  while (!head.ends_with("\r\n\r\n")) {
    if (!ASocket.WaitReadable(10000)) throw std::runtime_error("no answer");
    char c;
    ASocket.ReadSome(&c, 1);
    head += c;
  }
  return head;
}

// A page past its handshake; with a small window when it is not to read.
std::unique_ptr<net::TSocket> OpenPage(uint16_t APort, bool AStalled) {
  auto socket = Connect(APort);
  if (AStalled) {
    const int window = 4096;
    ::setsockopt(socket->Descriptor(), SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
  }
  const std::string origin = "127.0.0.1:" + std::to_string(APort);
  socket->WriteAll("GET / HTTP/1.1\r\nHost: " + origin + "\r\nOrigin: http://" + origin +
                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n");
  if (!ReadHead(*socket).starts_with("HTTP/1.1 101")) throw std::runtime_error("no upgrade");
  return socket;
}

// Reads and drops what arrives on each socket, on a thread of its own, until the socket ends.
class TDrain {
 public:
  explicit TDrain(net::TSocket& ASocket)
      : FThread([&ASocket] {
          static thread_local uint8_t buffer[256 * 1024];
          while (::recv(ASocket.Descriptor(), buffer, sizeof(buffer), 0) > 0) {
          }
        }) {}
  ~TDrain() { FThread.join(); }

 private:
  std::thread FThread;
};

TQUVLoggerOutputInformation Entry(const std::string& AValue) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.Outputs = {loTimeStamp, loLogLevel, loValue};
  info.TimeStampOutput = "[12/16/2026 10:00:00]";
  info.LogLevelOutput = "[Info]";
  info.ValueOutput = AValue;
  return info;
}

// The slowest of kCalls logging calls with kPages pages open, stalled or reading.
void SlowestCall(benchmark::State& AState, bool AStalled) {
  const std::string value(kValueSize, 'v');
  for (auto _ : AState) {
    TQUVLoggerBrowserOutputHandler handler(nullptr, 0, ohmPlain);
    std::vector<std::unique_ptr<net::TSocket>> pages;
    for (int i = 0; i < kPages; ++i) pages.push_back(OpenPage(handler.BoundPort(), AStalled));
    std::vector<std::unique_ptr<TDrain>> drains;
    if (!AStalled)
      for (auto& page : pages) drains.push_back(std::make_unique<TDrain>(*page));
    while (handler.PageCount() < kPages) std::this_thread::yield();
    TClock::duration slowest{};
    for (int i = 0; i < kCalls; ++i) {
      const TQUVLoggerOutputInformation entry = Entry(value);
      const auto start = TClock::now();
      handler.Log(entry);
      slowest = std::max(slowest, TClock::now() - start);
    }
    AState.SetIterationTime(std::chrono::duration<double>(slowest).count());
    for (auto& page : pages) page->Shutdown();
  }
}

// Until what was queued has gone out: each large call then starts from empty queues.
void WaitUntilSent(const net::TTCPServer& AServer) {
  while (AServer.SendQueueTotal() != 0) std::this_thread::yield();
}

// The slowest of kLargeCalls logging calls of a large entry with kManyPages reading pages.
void LargeEntryManyPages(benchmark::State& AState) {
  const TQUVLoggerOutputInformation entry = Entry(std::string(kLargeValueSize, 'v'));
  for (auto _ : AState) {
    TQUVLoggerBrowserOutputHandler handler(nullptr, 0, ohmPlain);
    // Room for as many pages, which take at most half the connections.
    handler.Server()->SetMaxConnections(2 * kManyPages);
    std::vector<std::unique_ptr<net::TSocket>> pages;
    std::vector<std::unique_ptr<TDrain>> drains;
    for (int i = 0; i < kManyPages; ++i) {
      pages.push_back(OpenPage(handler.BoundPort(), false));
      drains.push_back(std::make_unique<TDrain>(*pages.back()));
    }
    while (handler.PageCount() < kManyPages) std::this_thread::yield();
    TClock::duration slowest{};
    for (int i = 0; i < kLargeCalls; ++i) {
      const auto start = TClock::now();
      handler.Log(entry);
      slowest = std::max(slowest, TClock::now() - start);
      WaitUntilSent(*handler.Server());
    }
    AState.SetIterationTime(std::chrono::duration<double>(slowest).count());
    for (auto& page : pages) page->Shutdown();
  }
}

// The same with the message made and framed once and queued for kManyPages peers of a bare
// server: what a logging call of the handler is to cost.
void LargeEntryEncodedOnce(benchmark::State& AState) {
  const TQUVLoggerOutputInformation entry = Entry(std::string(kLargeValueSize, 'v'));
  for (auto _ : AState) {
    net::TTCPServer server;
    server.SetBindAddress("127.0.0.1");
    server.Start();
    std::vector<std::unique_ptr<net::TSocket>> peers;
    std::vector<std::unique_ptr<TDrain>> drains;
    for (int i = 0; i < kManyPages; ++i) {
      peers.push_back(Connect(server.BoundPort()));
      drains.push_back(std::make_unique<TDrain>(*peers.back()));
    }
    while (server.ConnectionCount() < kManyPages) std::this_thread::yield();
    TClock::duration slowest{};
    rtl::TBytes frame;
    for (int i = 0; i < kLargeCalls; ++i) {
      const auto start = TClock::now();
      frame.clear();
      TQUVLoggerBrowserFrame::AppendToBuffer(
          frame, fopText, TQUVLoggerUtils::GetHTMLFormattedMessage(entry, ohmPlain, true, false, i % 2 == 1), true);
      server.QueueForPeers(server.LockContexts(), frame.data(), frame.size());
      slowest = std::max(slowest, TClock::now() - start);
      WaitUntilSent(server);
    }
    AState.SetIterationTime(std::chrono::duration<double>(slowest).count());
    for (auto& peer : peers) peer->Shutdown();
  }
}

// One GET of the page on a new connection, while AHeld connections hold half-sent heads.
void PageRequest(benchmark::State& AState, int AHeld) {
  for (auto _ : AState) {
    TQUVLoggerBrowserOutputHandler handler(nullptr, 0);
    const uint16_t port = handler.BoundPort();
    std::vector<std::unique_ptr<net::TSocket>> heads;
    for (int i = 0; i < AHeld; ++i) {
      heads.push_back(Connect(port));
      heads.back()->WriteAll("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    // Every head is in once the one the last replaced has been closed.
    const size_t cap = handler.Server()->MaxConnections();
    if (AHeld > int(cap) && !heads[AHeld - 1 - cap]->WaitReadable(10000)) throw std::runtime_error("heads not taken in");
    const auto start = TClock::now();
    auto request = Connect(port);
    request->WriteAll("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string head = ReadHead(*request);
    if (!head.starts_with("HTTP/1.1 200")) throw std::runtime_error("no page: " + head);
    const size_t at = head.find("Content-Length: ");
    std::string body(std::stoul(head.substr(at + 16)), '\0');
    request->ReadExactly(body.data(), body.size());
    AState.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
  }
}

// The median, lowest and highest of a benchmark's rounds, in milliseconds, against a target.
void PrintFigure(const TRatioReporter& AReporter, const std::string& AName, const char* AWhat, double ATarget) {
  const auto rounds = AReporter.RoundTimes.find(AName);
  if (rounds == AReporter.RoundTimes.end() || rounds->second.empty()) return;
  const auto [low, high] = std::minmax_element(rounds->second.begin(), rounds->second.end());
  const double median = TRatioReporter::Median(rounds->second);
  std::printf("%-52s median %8.2f ms [%.2f .. %.2f, %zu rounds]", AWhat, median, *low, *high, rounds->second.size());
  if (ATarget > 0)
    std::printf("  (target < %.0f ms: %s)", ATarget, median < ATarget ? "met" : "missed");
  std::printf("\n");
}

}  // namespace

BENCHMARK_CAPTURE(SlowestCall, stalled, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(SlowestCall, reading, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(PageRequest, heads_held, kHeads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(PageRequest, nothing_held, 0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LargeEntryManyPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LargeEntryEncodedOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  TRatioReporter reporter;
  if (!RunPairedRounds(argc, argv, reporter)) return 1;
  PrintFigure(reporter, "SlowestCall/stalled", "slowest logging call, 4 stalled pages", 50);
  PrintFigure(reporter, "SlowestCall/reading", "slowest logging call, 4 reading pages", 0);
  PrintFigure(reporter, "PageRequest/heads_held", "GET of the page, 300 half-sent heads held", 2000);
  PrintFigure(reporter, "PageRequest/nothing_held", "GET of the page, nothing held", 0);
  PrintFigure(reporter, "LargeEntryManyPages", "slowest logging call, 2 MiB entry, 100 pages", 0);
  PrintFigure(reporter, "LargeEntryEncodedOnce", "the same framed once for 100 peers", 0);
  PrintRatio(reporter, "SlowestCall/stalled", "SlowestCall/reading", 0);
  PrintRatio(reporter, "PageRequest/heads_held", "PageRequest/nothing_held", 0);
  PrintRatio(reporter, "LargeEntryManyPages", "LargeEntryEncodedOnce", 0);
  return 0;
}
