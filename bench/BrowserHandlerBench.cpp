// Entries per second through a browser output handler in table mode: with no page connected,
// where an entry builds no mark-up and costs the handler's gate alone, and with one page that
// reads every message; beside them the table row alone, which is what an entry's message is
// built from. Each run with a page waits until the page has read every message.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "InterleavedRuns.h"
#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "platform/net/Socket.h"

namespace {

TQUVLoggerOutputInformation Entry() {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.Outputs = {loTimeStamp, loThreadID, loLogLevel, loName, loValue, loType};
  info.TimeStampOutput = "[12/16/2026 10:00:00]";
  info.ThreadIDOutput = "[4711]";
  info.LogLevelOutput = "[Info]";
  info.NameOutput = "[Name: fox]";
  info.ValueOutput = "[Value: The quick brown fox jumps over the lazy dog]";
  info.TypeOutput = "[Type: string]";
  info.ID = "42";
  return info;
}

// A page on its own thread: the upgrade, then every server frame read and counted.
class TReadingPage {
 public:
  explicit TReadingPage(uint16_t APort) : FSocket(net::TSocket::Connect("127.0.0.1", APort, 5000)) {
    FSocket->WriteAll("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(APort) +
                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n");
    std::string head;
    char c;
    while (!head.ends_with("\r\n\r\n") && FSocket->WaitReadable(10000)) head += (FSocket->ReadSome(&c, 1), c);
    if (!head.starts_with("HTTP/1.1 101")) throw std::runtime_error("no upgrade");
    FReading = std::async(std::launch::async, [this] {
      try {
        for (;;) {
          uint8_t header[2];
          FSocket->ReadExactly(header, 2);
          uint64_t length = header[1] & 0x7F;
          const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
          if (extra) length = 0;
          for (int i = 0; i < extra; ++i) {
            uint8_t byte;
            FSocket->ReadExactly(&byte, 1);
            length = (length << 8) | byte;
          }
          FPayload.resize(length);
          FSocket->ReadExactly(FPayload.data(), length);
          FReceived.fetch_add(1, std::memory_order_release);
        }
      } catch (const net::ESocketError&) {
      }
    });
  }
  ~TReadingPage() {
    FSocket->Shutdown();
    FReading.wait();
  }
  // Waits, spinning, until ACount messages have been read in all; the page closed before
  // raises.
  void WaitFor(int64_t ACount) const {
    while (FReceived.load(std::memory_order_acquire) < ACount) {
      if (FReading.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        throw std::runtime_error("the page was closed");
    }
  }

 private:
  std::unique_ptr<net::TSocket> FSocket;
  std::string FPayload;
  std::atomic<int64_t> FReceived{0};
  std::future<void> FReading;
};

void NoPage(benchmark::State& AState) {
  TQUVLoggerBrowserOutputHandler handler(nullptr, 0);
  const TQUVLoggerOutputInformation entry = Entry();
  for (auto _ : AState) handler.Log(entry);
  AState.SetItemsProcessed(AState.iterations());
}

void TableRowOnly(benchmark::State& AState) {
  const TQUVLoggerOutputInformation entry = Entry();
  std::string row;
  bool even = false;
  for (auto _ : AState) {
    row.clear();
    TQUVLoggerUtils::AppendHTMLFormattedMessage(row, entry, ohmTable, true, false, even = !even);
    benchmark::DoNotOptimize(row.data());
  }
  AState.SetItemsProcessed(AState.iterations());
}

void OnePage(benchmark::State& AState) {
  TQUVLoggerBrowserOutputHandler handler(nullptr, 0);
  // A run logs faster than the page reads; what waits must fit, so that the run measures
  // messages delivered rather than a page closed.
  handler.Server()->SetSendQueueLimit(512 * 1024 * 1024);
  handler.Server()->SetSendQueueTotalLimit(512 * 1024 * 1024);
  TReadingPage page(handler.BoundPort());
  while (handler.PageCount() == 0) {
  }
  const TQUVLoggerOutputInformation entry = Entry();
  int64_t sent = 0;
  for (auto _ : AState) {
    handler.Log(entry);
    ++sent;
  }
  // The first entry's table comes as two messages.
  page.WaitFor(sent + 1);
  AState.SetItemsProcessed(AState.iterations());
}

}  // namespace

BENCHMARK(NoPage)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TableRowOnly)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OnePage)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  return RunInterleavedBenchmarks(argc, argv);
}
