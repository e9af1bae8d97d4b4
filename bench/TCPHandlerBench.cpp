// Records per second over 127.0.0.1 to one reading client (a TQUVLoggerTCPClient in receive
// mode, as the log viewer uses it): from a logger with a TCP server handler, and from a raw
// socket that writes the same record bytes. Each run waits until the client has read every
// record, so the figures are records delivered. Two more lines split the first figure: the
// handler fed a finished record without a logger, and the logger with a handler that drops it.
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
#include <cstdint>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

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
    FClient.OnReceivedOutputInformation = [this](rtl::TObject*, TQUVLoggerOutputInformation) {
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

// The handler's gate fed the finished record, as the logger hands it over.
void TCPServerHandlerWithoutLogger(benchmark::State& AState) {
  THandlerWithReader peer;
  const TQUVLoggerOutputInformation record = EntryRecord();
  int64_t sent = 0;
  {
    const TPinned pinned(WriterCpu);
    for (auto _ : AState) {
      peer.Handler.Log(record);
      ++sent;
    }
  }
  peer.Reader->WaitFor(sent);
  AState.SetItemsProcessed(sent);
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

}  // namespace

BENCHMARK(LoggerToTCPServerHandler)->UseRealTime();
BENCHMARK(RawSocket)->UseRealTime();
BENCHMARK(TCPServerHandlerWithoutLogger)->UseRealTime();
BENCHMARK(LoggerWithoutNetwork)->UseRealTime();

BENCHMARK_MAIN();
