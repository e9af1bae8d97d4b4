// Records per second over 127.0.0.1 to one reading client (a TQUVLoggerTCPClient in receive
// mode, as the log viewer uses it): from a logger with a TCP server handler, and from a raw
// socket that writes the same record bytes. Each run waits until the client has read every
// record, so the figures are records delivered. Three more lines split the first figure: the
// handler fed a finished record without a logger, the same with a fixed pause between records
// standing for a logger's own work, and the logger with a handler that drops every record.
// The writing thread and the reader keep a CPU each, as a viewer in a process of its own would;
// left alone, the scheduler often runs the woken reader on the writer's CPU.
//
// The raw socket makes one write per record; the handler queues each record for the reader's
// connection, whose own thread writes what has gathered. The time of a raw write grows with the
// writer's time between writes, which is why the pause line is there: it shows the handler at
// the spacing a logger gives it, beside the raw socket at full speed.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "InterleavedRuns.h"
#include "logging/QUVLoggingTCPOutputHandler.h"

namespace {

using TCodec = TQUVLoggerTCPOutputInformationHandler;

const char* const Entry = "The quick brown fox jumps over the lazy dog";

// Keeps the calling thread on one CPU for a scope. Threads it starts meanwhile inherit that,
// so the servers and the reader are set up first.
class TPinned {
 public:
  explicit TPinned(int ACpu) {
    ::pthread_getaffinity_np(::pthread_self(), sizeof(FBefore), &FBefore);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(ACpu, &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof(set), &set);
  }
  ~TPinned() { ::pthread_setaffinity_np(::pthread_self(), sizeof(FBefore), &FBefore); }
  TPinned(const TPinned&) = delete;
  TPinned& operator=(const TPinned&) = delete;

 private:
  cpu_set_t FBefore;
};

constexpr int WriterCpu = 0, ReaderCpu = 1;

// The reading client on its own thread, counting the records it has read.
class TReader {
 public:
  explicit TReader(uint16_t APort) {
    FClient.SetHost("127.0.0.1");
    FClient.SetPort(APort);
    FClient.OnConnected = [this] { Signal(FConnected); };
    FClient.OnReceivedOutputInformation = [this](rtl::TObject*, const TQUVLoggerOutputInformation&) {
      if (++FReceived >= FTarget.load()) Signal(FReached);
    };
    FReading = std::async(std::launch::async, [this] {
      const TPinned pinned(ReaderCpu);
      try {
        FClient.Connect();
      } catch (const net::ESocketError&) {
      }
    });
    Wait(FConnected);
  }
  ~TReader() {
    FClient.Disconnect();
    FReading.wait();
  }
  // Waits until ACount records have been read in all.
  void WaitFor(int64_t ACount) {
    FTarget.store(ACount);
    Wait(FReached);
  }

 private:
  void Signal(bool& AFlag) {
    {
      const std::lock_guard lock(FMutex);
      AFlag = true;
    }
    FChanged.notify_all();
  }
  void Wait(bool& AFlag) {
    std::unique_lock lock(FMutex);
    if (!FChanged.wait_for(lock, std::chrono::seconds(30),
                           [&] { return AFlag || FReceived.load() >= FTarget.load(); }))
      throw std::runtime_error("the reader fell silent");
  }

  TQUVLoggerTCPClient FClient;
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FConnected = false, FReached = false;
  std::atomic<int64_t> FReceived{0}, FTarget{INT64_MAX};
  std::future<void> FReading;
};

// A TCP server handler on a system-chosen port with the reading client connected.
struct THandlerWithReader {
  THandlerWithReader() {
    // A run logs faster than the reader takes records; what waits must fit, so that the run
    // measures records delivered rather than a reader dropped.
    Handler.Server()->SetSendQueueCapacity(512 * 1024 * 1024);
    std::promise<void> accepted;
    Handler.Server()->OnConnect = [&](net::TConnectionContext&) { accepted.set_value(); };
    Reader = std::make_unique<TReader>(Handler.Server()->BoundPort());
    if (accepted.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
      throw std::runtime_error("the server did not take the reader");
  }
  TQUVLoggerTCPOutputHandler Handler{nullptr, 0};
  std::unique_ptr<TReader> Reader;
};

// The record the logger makes for Entry.
TQUVLoggerOutputInformation EntryRecord() {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  TQUVLoggerOutputInformation record;
  logger.OnOutput = [&](rtl::TObject*, const TQUVLoggerOutputInformation& AInfo) { record = AInfo; };
  logger.Info(Entry);
  return record;
}

// A logger whose only handler is the TCP server handler.
void LoggerToTCPServerHandler(benchmark::State& AState) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  THandlerWithReader peer;
  logger.RegisterOutputHandler(&peer.Handler);
  int64_t sent = 0;
  {
    const TPinned pinned(WriterCpu);
    for (auto _ : AState) {
      logger.Info(Entry);
      ++sent;
    }
  }
  peer.Reader->WaitFor(sent);
  AState.SetItemsProcessed(sent);
  logger.UnregisterOutputHandler(&peer.Handler);
}

// Keeps the CPU busy for ANanoseconds, as a logger's own work between two records would.
void Pause(int64_t ANanoseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ANanoseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

// The handler's gate fed the finished record, as the logger hands it over, with APause
// nanoseconds of other work after each record.
void SendFinishedRecords(benchmark::State& AState, int64_t APause) {
  THandlerWithReader peer;
  const TQUVLoggerOutputInformation record = EntryRecord();
  int64_t sent = 0;
  {
    const TPinned pinned(WriterCpu);
    for (auto _ : AState) {
      peer.Handler.Log(record);
      if (APause > 0) Pause(APause);
      ++sent;
    }
  }
  peer.Reader->WaitFor(sent);
  AState.SetItemsProcessed(sent);
}

void TCPServerHandlerWithoutLogger(benchmark::State& AState) { SendFinishedRecords(AState, 0); }

// 300 ns stands for a lean logger's own work per entry.
void TCPServerHandlerWithPause(benchmark::State& AState) { SendFinishedRecords(AState, 300); }

// Drops every record: what the logger costs by itself, up to the handler's gate.
class TDroppingHandler : public TQUVLoggerBaseOutputHandler {
 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override {}
};

void LoggerWithoutNetwork(benchmark::State& AState) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  TDroppingHandler handler;
  logger.RegisterOutputHandler(&handler);
  {
    const TPinned pinned(WriterCpu);
    for (auto _ : AState) logger.Info(Entry);
  }
  AState.SetItemsProcessed(AState.iterations());
  logger.UnregisterOutputHandler(&handler);
}

// A listening socket on 127.0.0.1 and the one connection it accepts.
void RawSocket(benchmark::State& AState) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("raw listener");
  rtl::TBytes record;
  TCodec::WriteOutputInformation(record, EntryRecord());
  {
    TReader reader(ntohs(address.sin_port));
    net::TSocket peer(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    int64_t sent = 0;
    {
      const TPinned pinned(WriterCpu);
      for (auto _ : AState) {
        peer.WriteAll(record.data(), record.size());
        ++sent;
      }
    }
    reader.WaitFor(sent);
    AState.SetItemsProcessed(sent);
    AState.counters["bytes_per_record"] = static_cast<double>(record.size());
  }
  ::close(listener);
}

// The compared lines run in repetitions that interleave (see main); the ratios take medians.
BENCHMARK(LoggerToTCPServerHandler)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(RawSocket)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TCPServerHandlerWithoutLogger)->UseRealTime();
BENCHMARK(TCPServerHandlerWithPause)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(LoggerWithoutNetwork)->UseRealTime();

// --- Ratios -------------------------------------------------------------------------------------

// Shows the runs as the console reporter does and keeps each line's records per second: the
// median when the runs are repeated.
class TRateReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Rate;

  void ReportRuns(const std::vector<Run>& AReports) override {
    for (const Run& run : AReports) {
      const auto items = run.counters.find("items_per_second");
      if (items == run.counters.end()) continue;
      const std::string name = run.run_name.function_name;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && !FromMedian.count(name)))
        Rate[name] = items->second;
      if (median) FromMedian.insert(name);
    }
    ConsoleReporter::ReportRuns(AReports);
  }

 private:
  std::set<std::string> FromMedian;
};

// ATarget 0: a comparison shown for reference only.
void PrintRatio(const TRateReporter& AReporter, const std::string& AOurs, double ATarget) {
  const auto ours = AReporter.Rate.find(AOurs);
  const auto raw = AReporter.Rate.find("RawSocket");
  if (ours == AReporter.Rate.end() || raw == AReporter.Rate.end() || raw->second <= 0) return;
  const double ratio = ours->second / raw->second;
  if (ATarget <= 0) {
    std::printf("ratio %-29s / RawSocket = %5.2f  (for reference)\n", AOurs.c_str(), ratio);
    return;
  }
  std::printf("ratio %-29s / RawSocket = %5.2f  (target >= %.1f: %s)\n", AOurs.c_str(), ratio,
              ATarget, ratio >= ATarget ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeInterleavedRuns(argc, argv)) return 1;
  TRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  PrintRatio(reporter, "LoggerToTCPServerHandler", 0.5);
  PrintRatio(reporter, "TCPServerHandlerWithPause", 0);
  return 0;
}
