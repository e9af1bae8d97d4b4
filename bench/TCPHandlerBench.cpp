// Records per second over 127.0.0.1: from a logger with a TCP server handler, beside a raw
// socket that writes the same record bytes, one write per record. Both sides are read by the
// same reader, one that only counts bytes; a second pair is read by the decoding client (a
// TQUVLoggerTCPClient in receive mode, as the log viewer uses it), for reference. A run's time
// ends when the reader has received every byte sent in it, so nothing left in socket buffers
// goes untimed. Two more lines split the logger's figure: the handler fed a finished record
// without a logger, and the logger with a handler that drops every record.
// The handler's records go out through its connection's send queue, whose thread writes what
// has gathered in one go; the raw socket writes as a host without the logger would, one send
// per record.
// No thread is pinned to a CPU: on a loaded machine a pinned thread waits for its CPU while
// others are free.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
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
constexpr int Rounds = 15;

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
    Handler.Server()->SetSendQueueLimit(512 * 1024 * 1024);
    Handler.Server()->SetSendQueueTotalLimit(512 * 1024 * 1024);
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

// Runs ASend once per iteration, then waits for AWait; the time of a run
// ends when the reader has everything.
template <class TSend, class TWait>
void TimeDelivery(benchmark::State& AState, TSend ASend, TWait AWait) {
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

// Each runs once per paired round (see main).
#define QUV_TCP_BENCHMARK(NAME, READER) \
  BENCHMARK_TEMPLATE(NAME, READER)->Name(#NAME "/" #READER)->UseManualTime()
QUV_TCP_BENCHMARK(LoggerToTCPServerHandler, TCountingReader);
QUV_TCP_BENCHMARK(RawSocket, TCountingReader);
QUV_TCP_BENCHMARK(LoggerToTCPServerHandler, TDecodingReader);
QUV_TCP_BENCHMARK(RawSocket, TDecodingReader);
BENCHMARK(TCPServerHandlerWithoutLogger)->UseManualTime();
BENCHMARK(LoggerWithoutNetwork)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // The counting reader's targets rest on this.
  rtl::TBytes sample;
  TCodec::WriteOutputInformation(sample, EntryRecord());
  if (RecordSize(EntryRecord()) != int64_t(sample.size())) {
    std::fprintf(stderr, "RecordSize does not match the encoded record\n");
    return 1;
  }
  TRatioReporter reporter;
  if (!RunPairedRounds(argc, argv, reporter, Rounds)) return 1;
  // Time per record, so at least 0.8x the raw socket's records per second is at most 1.25.
  std::printf("\ntime per record against the raw socket's (records/s at least 0.8x: time ratio <= 1.25)\n");
  PrintRatio(reporter, "LoggerToTCPServerHandler/TCountingReader", "RawSocket/TCountingReader", 1.25);
  PrintRatio(reporter, "LoggerToTCPServerHandler/TDecodingReader", "RawSocket/TDecodingReader", 0);
  return 0;
}
