// Records per second over 127.0.0.1: from a logger with a TCP server handler, beside a raw
// socket that writes the same record bytes, one write per record. Both sides are read by the
// same reader, one that only counts bytes; a second pair is read by the decoding client (a
// TQUVLoggerTCPClient in receive mode, as the log viewer uses it), for reference. A run's time
// ends when the reader has received every byte sent in it, so nothing left in socket buffers
// goes untimed. Two more lines split the logger's figure: the handler fed a finished record
// without a logger, and the logger with a handler that drops every record.
// The writing thread and the reader keep a CPU each, as a viewer in a process of its own would;
// left alone, the scheduler often runs the woken reader on the writer's CPU.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "InterleavedRuns.h"
#include "RatioReporter.h"
#include "logging/QUVLoggingTCPOutputHandler.h"

namespace {

using TCodec = TQUVLoggerTCPOutputInformationHandler;
using TClock = std::chrono::steady_clock;

const char* const Entry = "The quick brown fox jumps over the lazy dog";
constexpr int Repetitions = 15;

// Keeps the calling thread on one CPU for a scope. Threads it starts meanwhile inherit that,
// so the servers and the readers are set up first.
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

// Waits, bounded, until a count reaches its target.
class TProgress {
 public:
  void Add(int64_t ACount) {
    if (FDone.fetch_add(ACount) + ACount < FTarget.load()) return;
    { const std::lock_guard lock(FMutex); }
    FChanged.notify_all();
  }
  void WaitFor(int64_t ATarget) {
    FTarget.store(ATarget);
    std::unique_lock lock(FMutex);
    if (!FChanged.wait_for(lock, std::chrono::seconds(30), [&] { return FDone.load() >= ATarget; }))
      throw std::runtime_error("the reader fell silent");
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::atomic<int64_t> FDone{0}, FTarget{INT64_MAX};
};

// A reader that counts the bytes it receives and does nothing else with them.
class TCountingReader {
 public:
  explicit TCountingReader(uint16_t APort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(APort);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd);
      throw std::runtime_error("the counting reader could not connect");
    }
    FSocket = std::make_unique<net::TSocket>(fd);
    FReading = std::thread([this] {
      const TPinned pinned(ReaderCpu);
      static thread_local uint8_t buffer[256 * 1024];
      for (;;) {
        const ssize_t count = ::recv(FSocket->Descriptor(), buffer, sizeof(buffer), 0);
        if (count <= 0) return;
        FBytes.Add(count);
      }
    });
  }
  ~TCountingReader() {
    FSocket->Shutdown();
    FReading.join();
  }
  void WaitFor(int64_t ABytes) { FBytes.WaitFor(ABytes); }

 private:
  std::unique_ptr<net::TSocket> FSocket;
  TProgress FBytes;
  std::thread FReading;
};

// The decoding client on its own thread, counting the records it has read.
class TDecodingReader {
 public:
  explicit TDecodingReader(uint16_t APort) {
    std::promise<void> connected;
    FClient.SetHost("127.0.0.1");
    FClient.SetPort(APort);
    FClient.OnConnected = [&] { connected.set_value(); };
    FClient.OnReceivedOutputInformation = [this](rtl::TObject*, const TQUVLoggerOutputInformation&) {
      FRecords.Add(1);
    };
    FReading = std::async(std::launch::async, [this] {
      const TPinned pinned(ReaderCpu);
      try {
        FClient.Connect();
      } catch (const net::ESocketError&) {
      }
    });
    if (connected.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
      throw std::runtime_error("the decoding client did not connect");
    FClient.OnConnected = nullptr;
  }
  ~TDecodingReader() {
    FClient.Disconnect();
    FReading.wait();
  }
  void WaitFor(int64_t ARecords) { FRecords.WaitFor(ARecords); }

 private:
  TQUVLoggerTCPClient FClient;
  TProgress FRecords;
  std::future<void> FReading;
};

// Bytes of one record on the wire.
int64_t RecordSize(const TQUVLoggerOutputInformation& AInfo) {
  int64_t outputs = 0;
  for (int ordinal = loTimeStamp; ordinal <= loType; ++ordinal)
    if (AInfo.Outputs.Contains(static_cast<TQUVLoggerOutput>(ordinal))) outputs += outputs == 0 ? 1 : 2;
  return 5 * 4 + 8 + 12 * 4 + outputs +
         int64_t(AInfo.ProcessIDOutput.size() + AInfo.ThreadIDOutput.size() + AInfo.TimeStampOutput.size() +
                 AInfo.ValueOutput.size() + AInfo.TypeOutput.size() + AInfo.NameOutput.size() +
                 AInfo.LogLevelOutput.size() + AInfo.MemoryUsageOutput.size() + AInfo.Format.size() +
                 AInfo.ID.size() + AInfo.Host.size());
}

// The TCP server handler, adding up the bytes of the records it sends so that a counting
// reader knows when it has them all.
class TCountedServerHandler : public TQUVLoggerTCPServerOutputHandler {
 public:
  TCountedServerHandler() : TQUVLoggerTCPServerOutputHandler(nullptr, 0) {}
  int64_t Bytes = 0;

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AInfo) override {
    Bytes += RecordSize(AInfo);
    TQUVLoggerTCPServerOutputHandler::LogOutput(AInfo);
  }
};

// A TCP server handler on a system-chosen port with one reader connected.
template <class TReader>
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
  TCountedServerHandler Handler;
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

// Runs ASend once per iteration on the writer's CPU, then waits for AWait; the time of a run
// ends when the reader has everything.
template <class TSend, class TWait>
void TimeDelivery(benchmark::State& AState, TSend ASend, TWait AWait) {
  const TPinned pinned(WriterCpu);
  const auto start = TClock::now();
  for (auto _ : AState) ASend();
  AWait();
  AState.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
  AState.SetItemsProcessed(AState.iterations());
}

// A logger whose only handler is the TCP server handler.
template <class TReader>
void LoggerToTCPServerHandler(benchmark::State& AState) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  THandlerWithReader<TReader> peer;
  logger.RegisterOutputHandler(&peer.Handler);
  TimeDelivery(AState, [&] { logger.Info(Entry); }, [&] {
    if constexpr (std::is_same_v<TReader, TCountingReader>)
      peer.Reader->WaitFor(peer.Handler.Bytes);
    else
      peer.Reader->WaitFor(AState.iterations());
  });
  logger.UnregisterOutputHandler(&peer.Handler);
}

// A listening socket on 127.0.0.1 and the one connection it accepts, writing the logger's
// record bytes once per record.
template <class TReader>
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
    TimeDelivery(AState, [&] { peer.WriteAll(record.data(), record.size()); }, [&] {
      if constexpr (std::is_same_v<TReader, TCountingReader>)
        reader.WaitFor(AState.iterations() * int64_t(record.size()));
      else
        reader.WaitFor(AState.iterations());
    });
    AState.counters["bytes_per_record"] = static_cast<double>(record.size());
  }
  ::close(listener);
}

// The handler's gate fed the finished record, as the logger hands it over.
void TCPServerHandlerWithoutLogger(benchmark::State& AState) {
  THandlerWithReader<TCountingReader> peer;
  const TQUVLoggerOutputInformation record = EntryRecord();
  TimeDelivery(AState, [&] { peer.Handler.Log(record); }, [&] { peer.Reader->WaitFor(peer.Handler.Bytes); });
}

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
  TimeDelivery(AState, [&] { logger.Info(Entry); }, [] {});
  logger.UnregisterOutputHandler(&handler);
}

#define QUV_TCP_BENCHMARK(NAME, ...)                                                               \
  BENCHMARK_TEMPLATE(NAME, __VA_ARGS__)->Name(#NAME "/" #__VA_ARGS__)->UseManualTime()->Repetitions(Repetitions)
QUV_TCP_BENCHMARK(LoggerToTCPServerHandler, TCountingReader);
QUV_TCP_BENCHMARK(RawSocket, TCountingReader);
QUV_TCP_BENCHMARK(LoggerToTCPServerHandler, TDecodingReader);
QUV_TCP_BENCHMARK(RawSocket, TDecodingReader);
BENCHMARK(TCPServerHandlerWithoutLogger)->UseManualTime()->Repetitions(Repetitions);
BENCHMARK(LoggerWithoutNetwork)->UseManualTime()->Repetitions(Repetitions);

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeInterleavedRuns(argc, argv)) return 1;
  // The counting reader's targets rest on this.
  rtl::TBytes sample;
  TCodec::WriteOutputInformation(sample, EntryRecord());
  if (RecordSize(EntryRecord()) != int64_t(sample.size())) {
    std::fprintf(stderr, "RecordSize does not match the encoded record\n");
    return 1;
  }
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  // Records per second against the raw socket's: the raw socket's time per record over ours.
  PrintRatio(reporter, "RawSocket/TCountingReader", "LoggerToTCPServerHandler/TCountingReader", 0);
  PrintRatio(reporter, "RawSocket/TDecodingReader", "LoggerToTCPServerHandler/TDecodingReader", 0);
  return 0;
}
