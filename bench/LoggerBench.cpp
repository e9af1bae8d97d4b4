// The logger beside spdlog, in one run of paired rounds; spdlog is its header-only form built
// with the project's flags, or its compiled library in bench_logger_spdlog_compiled (which
// runs the comparisons with spdlog only). Both sides write the same line bytes
// (LoggerBenchSides.h, whose test holds them equal):
//  1. the cost of one Info entry (an integer, a short string) whose whole line is built and
//     dropped, beside spdlog formatting the same line with its pattern into a buffer; for
//     reference, a logger handler that takes the record and builds no line, and spdlog's null
//     sink, which formats nothing;
//  2. one line through the text file handler, which hands every line to the system at once,
//     beside spdlog's basic file sink flushing every line and a bare loop of write calls with
//     the same bytes; 4 and 8 threads logging to one file on both sides, every line checked
//     whole afterwards; a row of the CSV handler, a table row of the HTML handler and an event
//     of the event log handler beside the text line, and the event's bare send call beside the
//     bare write; for reference, each side's line built right after a system call that does
//     nearly nothing, which shows what a file line costs beyond its write;
//  3. what objects, validations and the per-type operations cost beside plain entries: an
//     object with 8 integer properties (9 entries), a range and a regular-expression
//     validation that let the value through, and LogInfo(42) beside the default logger's Info.
// After the run, one line per comparison gives the median ratio of the paired rounds' times
// per entry, with the lowest and highest.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "InterleavedRuns.h"
#include "LoggerBenchSides.h"
#include "RatioReporter.h"
#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingEventLogOutputHandler.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "logging/QUVLoggingHelpers.h"
#include "tests/platform/os/SyslogReceiver.h"

namespace {

using namespace quvbench;

std::string TempFile(const char* AName) {
  return (std::filesystem::temp_directory_path() / (std::string(AName) + "-" + std::to_string(::getpid()) + ".log"))
      .string();
}

// --- 1. One entry, its line built and dropped ---------------------------------------------------

template <class THandler, void (*ALog)(TQUVCustomLogger&)>
void LoggerEntry(benchmark::State& AState) {
  THandler handler;
  auto logger = LoggerWith(handler);
  for (auto _ : AState) ALog(*logger);
  logger->UnregisterAllOutputHandlers();
}

template <class TSink, void (*ALog)(spdlog::logger&)>
void SpdlogEntry(benchmark::State& AState) {
  auto logger = SpdlogWith(std::make_shared<TSink>());
  for (auto _ : AState) ALog(*logger);
}

void Logger_InfoInteger(benchmark::State& AState) { LoggerEntry<TLineBuildingHandler, LoggerInfoInteger>(AState); }
void Logger_InfoString(benchmark::State& AState) { LoggerEntry<TLineBuildingHandler, LoggerInfoString>(AState); }
void LoggerNoLine_InfoInteger(benchmark::State& AState) {
  LoggerEntry<TRecordTakingHandler, LoggerInfoInteger>(AState);
}
void LoggerNoLine_InfoString(benchmark::State& AState) { LoggerEntry<TRecordTakingHandler, LoggerInfoString>(AState); }
void Spdlog_InfoInteger(benchmark::State& AState) { SpdlogEntry<TLineBuildingSink, SpdlogInfoInteger>(AState); }
void Spdlog_InfoString(benchmark::State& AState) { SpdlogEntry<TLineBuildingSink, SpdlogInfoString>(AState); }
void SpdlogNullSink_InfoInteger(benchmark::State& AState) {
  SpdlogEntry<spdlog::sinks::null_sink_mt, SpdlogInfoInteger>(AState);
}
void SpdlogNullSink_InfoString(benchmark::State& AState) {
  SpdlogEntry<spdlog::sinks::null_sink_mt, SpdlogInfoString>(AState);
}

// --- 2. Text file -------------------------------------------------------------------------------

// One Info entry through a file handler of class THandler, in a folder of its own that goes
// afterwards (the HTML handler keeps three files).
template <class THandler>
void LogToFile(benchmark::State& AState, const char* AName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quv-bench-files-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    THandler handler((folder / AName).string());
    auto logger = LoggerWith(handler);
    for (auto _ : AState) LoggerInfoInteger(*logger);
    logger->UnregisterAllOutputHandlers();
  }
  std::filesystem::remove_all(folder);
}

void Logger_TextFile(benchmark::State& AState) { LogToFile<TQUVLoggerTextOutputHandler>(AState, "entries.log"); }
void Logger_CSVFile(benchmark::State& AState) { LogToFile<TQUVLoggerCSVOutputHandler>(AState, "entries.csv"); }
void Logger_HTMLFile(benchmark::State& AState) { LogToFile<TQUVLoggerHTMLOutputHandler>(AState, "entries.html"); }

std::shared_ptr<spdlog::logger> SpdlogToFile(const std::string& AFile) {
  auto logger = SpdlogWith(std::make_shared<spdlog::sinks::basic_file_sink_mt>(AFile, true));
  logger->flush_on(spdlog::level::trace);
  return logger;
}

void Spdlog_TextFile(benchmark::State& AState) {
  std::string file = TempFile("quv-bench-spdlog");
  std::filesystem::remove(file);
  {
    auto logger = SpdlogToFile(file);
    for (auto _ : AState) SpdlogInfoInteger(*logger);
  }
  std::filesystem::remove(file);
}

// The logger's line of an Info(42) entry, time stamp and all.
std::string LoggerLine() {
  TLineBuildingHandler handler;
  LoggerInfoInteger(*LoggerWith(handler));
  return handler.LastLine();
}

// The physical limit: the same line bytes, one write call each.
void Write_TextFile(benchmark::State& AState) {
  const std::string line = LoggerLine();
  std::string file = TempFile("quv-bench-write");
  std::filesystem::remove(file);
  int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  for (auto _ : AState)
    if (::write(descriptor, line.data(), line.size()) != ssize_t(line.size())) AState.SkipWithError("short write");
  ::close(descriptor);
  std::filesystem::remove(file);
}

// Where a file line's time goes beyond its write: the same lines built right after a system call
// that does nearly nothing. Entering the kernel can leave the address translations and caches
// that the next user code needs cold (with page-table isolation and no process-context ids,
// every call empties the translations), so a line built after a call costs more than one built
// in a loop of its own, on both sides alike.
void SystemCall_Bare(benchmark::State& AState) {
  for (auto _ : AState) benchmark::DoNotOptimize(::getppid());
}

void SystemCall_LoggerLine(benchmark::State& AState) {
  TLineBuildingHandler handler;
  auto logger = LoggerWith(handler);
  for (auto _ : AState) {
    benchmark::DoNotOptimize(::getppid());
    LoggerInfoInteger(*logger);
  }
  logger->UnregisterAllOutputHandlers();
}

void SystemCall_SpdlogLine(benchmark::State& AState) {
  auto logger = SpdlogWith(std::make_shared<TLineBuildingSink>());
  for (auto _ : AState) {
    benchmark::DoNotOptimize(::getppid());
    SpdlogInfoInteger(*logger);
  }
}

// Every line of AFile is an Info(42) line whole: the logger's line with another time stamp
// (which shows no time at midnight).
bool EveryLineWhole(const std::string& AFile, int64_t AExpected) {
  const std::string sample = LoggerLine();
  const std::string tail = sample.substr(sample.find(']'));
  std::ifstream in(AFile, std::ios::binary);
  std::string line;
  int64_t count = 0;
  while (std::getline(in, line)) {
    line += '\n';
    const size_t stamp = line.find(']');
    if (line[0] != '[' || (stamp != 11 && stamp != 20) || line.compare(stamp, std::string::npos, tail)) return false;
    ++count;
  }
  return count == AExpected;
}

// AState.threads() threads log Info(42) to one file; thread 0 sets up before the threads start
// and checks the file after they have all ended.
struct TSharedFile {
  std::string File;
  std::unique_ptr<TQUVLoggerTextOutputHandler> Handler;
  std::unique_ptr<TQUVCustomLogger> Logger;
  std::shared_ptr<spdlog::logger> Spdlog;
};
TSharedFile SharedFile;

void SetUpSharedFile(benchmark::State& AState, bool ASpdlog) {
  if (AState.thread_index() != 0) return;
  SharedFile.File = TempFile(ASpdlog ? "quv-bench-threads-spdlog" : "quv-bench-threads");
  std::filesystem::remove(SharedFile.File);
  if (ASpdlog) {
    SharedFile.Spdlog = SpdlogToFile(SharedFile.File);
  } else {
    SharedFile.Handler = std::make_unique<TQUVLoggerTextOutputHandler>(SharedFile.File);
    SharedFile.Logger = LoggerWith(*SharedFile.Handler);
  }
}

void TearDownSharedFile(benchmark::State& AState) {
  // The library ends every thread's loop before any goes on; each ran as many entries.
  if (AState.thread_index() != 0) return;
  if (SharedFile.Logger) SharedFile.Logger->UnregisterAllOutputHandlers();
  SharedFile.Logger.reset();
  SharedFile.Handler.reset();
  SharedFile.Spdlog.reset();
  if (!EveryLineWhole(SharedFile.File, int64_t(AState.iterations()) * AState.threads()))
    AState.SkipWithError("a line in the file is not whole");
  std::filesystem::remove(SharedFile.File);
}

void Logger_TextFileThreads(benchmark::State& AState) {
  SetUpSharedFile(AState, false);
  for (auto _ : AState) LoggerInfoInteger(*SharedFile.Logger);
  TearDownSharedFile(AState);
}

void Spdlog_TextFileThreads(benchmark::State& AState) {
  SetUpSharedFile(AState, true);
  for (auto _ : AState) SpdlogInfoInteger(*SharedFile.Spdlog);
  TearDownSharedFile(AState);
}

// The event log handler registers its source in a registry store that goes with the benchmark.
class TBenchRegistryStore {
 public:
  TBenchRegistryStore() {
    std::filesystem::create_directories(FFolder);
    ::setenv("QUV_REGISTRY_DIR", FFolder.c_str(), 1);
  }
  ~TBenchRegistryStore() {
    ::unsetenv("QUV_REGISTRY_DIR");
    std::filesystem::remove_all(FFolder);
  }

 private:
  const std::filesystem::path FFolder =
      std::filesystem::temp_directory_path() / ("quv-bench-registry-" + std::to_string(::getpid()));
};

// A system-log socket of the benchmark's own, which a thread of its own empties, many
// datagrams at a time, waiting in poll while none is there, as an idle log daemon does.
class TBenchSystemLog {
 public:
  TBenchSystemLog() : FReader([this] {
    while (!FDone.load()) FLog.Discard(50);
  }) {}
  ~TBenchSystemLog() {
    FDone.store(true);
    FReader.join();
  }
  const std::string& Path() const { return FLog.Path(); }

 private:
  TSyslogReceiver FLog;
  std::atomic<bool> FDone{false};
  std::thread FReader;
};

// One Info entry as one event to the benchmark's system log.
void Logger_EventLog(benchmark::State& AState) {
  const TBenchRegistryStore store;
  const TBenchSystemLog log;
  TQUVLoggerEventLogOutputHandler handler("bench");
  auto logger = LoggerWith(handler);
  for (auto _ : AState) logger->Info(42);
  logger->UnregisterAllOutputHandlers();
}

// The physical limit of the event log: the datagram of an Info(42) event as the handler sends
// it, one send call each, to a system log like Logger_EventLog's.
void Send_EventLog(benchmark::State& AState) {
  const TBenchRegistryStore store;
  std::string datagram;
  {
    const TSyslogReceiver capture;
    TQUVLoggerEventLogOutputHandler handler("bench");
    auto logger = LoggerWith(handler);
    logger->Info(42);
    logger->UnregisterAllOutputHandlers();
    datagram = capture.ReceiveRaw().value_or("");
  }
  const TBenchSystemLog log;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, log.Path().c_str(), sizeof(address.sun_path) - 1);
  const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (datagram.empty() || ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    AState.SkipWithError("no event datagram or no system log");
  } else {
    for (auto _ : AState)
      if (::send(descriptor, datagram.data(), datagram.size(), MSG_NOSIGNAL) != ssize_t(datagram.size()))
        AState.SkipWithError("short send");
  }
  ::close(descriptor);
}

// Each benchmark runs once per round (see main), and the ratios pair the rounds: the machine's
// load moves during a run.
#define QUV_COMPARED_BENCHMARK(F) BENCHMARK(F)->MinTime(0.05)
#define QUV_THREADS_BENCHMARK(F) BENCHMARK(F)->MinTime(0.05)->UseRealTime()->Threads(4)->Threads(8)
QUV_COMPARED_BENCHMARK(Logger_InfoInteger);
QUV_COMPARED_BENCHMARK(Spdlog_InfoInteger);
QUV_COMPARED_BENCHMARK(LoggerNoLine_InfoInteger);
QUV_COMPARED_BENCHMARK(SpdlogNullSink_InfoInteger);
QUV_COMPARED_BENCHMARK(Logger_InfoString);
QUV_COMPARED_BENCHMARK(Spdlog_InfoString);
QUV_COMPARED_BENCHMARK(LoggerNoLine_InfoString);
QUV_COMPARED_BENCHMARK(SpdlogNullSink_InfoString);
QUV_COMPARED_BENCHMARK(Logger_TextFile);
QUV_COMPARED_BENCHMARK(Spdlog_TextFile);
QUV_COMPARED_BENCHMARK(Write_TextFile);
QUV_COMPARED_BENCHMARK(SystemCall_Bare);
QUV_COMPARED_BENCHMARK(SystemCall_LoggerLine);
QUV_COMPARED_BENCHMARK(SystemCall_SpdlogLine);
QUV_THREADS_BENCHMARK(Logger_TextFileThreads);
QUV_THREADS_BENCHMARK(Spdlog_TextFileThreads);
#ifndef SPDLOG_COMPILED_LIB
QUV_COMPARED_BENCHMARK(Logger_CSVFile);
QUV_COMPARED_BENCHMARK(Logger_HTMLFile);
QUV_COMPARED_BENCHMARK(Logger_EventLog);
QUV_COMPARED_BENCHMARK(Send_EventLog);

// --- 3. Objects, validations, per-type operations -----------------------------------------------

class TBenchEight : public rtl::TObject {
  QUV_CLASS(TBenchEight, rtl::TObject)
 public:
  int P0 = 0, P1 = 1, P2 = 2, P3 = 3, P4 = 4, P5 = 5, P6 = 6, P7 = 7;
};

void RegisterBenchTypes() {
  rtti::RegisterClass<TBenchEight>()
      .Property("P0", &TBenchEight::P0)
      .Property("P1", &TBenchEight::P1)
      .Property("P2", &TBenchEight::P2)
      .Property("P3", &TBenchEight::P3)
      .Property("P4", &TBenchEight::P4)
      .Property("P5", &TBenchEight::P5)
      .Property("P6", &TBenchEight::P6)
      .Property("P7", &TBenchEight::P7);
}

// Twenty characters that the pattern below does not match, so the entry is written.
constexpr const char* kText20 = "abcdefghij0123456789";

void Logger_InfoObject(benchmark::State& AState) {
  TRecordTakingHandler handler;
  auto logger = LoggerWith(handler);
  TBenchEight object;
  for (auto _ : AState) logger->Info(&object);
  logger->UnregisterAllOutputHandlers();
}

void Logger_InfoRange(benchmark::State& AState) {
  TRecordTakingHandler handler;
  auto logger = LoggerWith(handler);
  const QUVLoggerRangeValidation range(0, 10, false, TQUVLoggerLogLevel::All, "");
  const TQUVLoggerBaseValidationArray validations{&range};
  for (auto _ : AState) logger->Info(42, TQUVLoggerStringArray{}, validations);
  logger->UnregisterAllOutputHandlers();
}

void Logger_InfoText20(benchmark::State& AState) {
  TRecordTakingHandler handler;
  auto logger = LoggerWith(handler);
  for (auto _ : AState) logger->Info(kText20);
  logger->UnregisterAllOutputHandlers();
}

void Logger_InfoRegex(benchmark::State& AState) {
  TRecordTakingHandler handler;
  auto logger = LoggerWith(handler);
  const QUVLoggerRegularExpressionValidation digits("^[0-9]+$", false, TQUVLoggerLogLevel::All, "");
  const TQUVLoggerBaseValidationArray validations{&digits};
  for (auto _ : AState) logger->Info(kText20, TQUVLoggerStringArray{}, validations);
  logger->UnregisterAllOutputHandlers();
}

// The default logger with only the discarding handler.
void WithDefaultLogger(benchmark::State& AState, void (*ALog)()) {
  TRecordTakingHandler handler;
  QUVDefaultLogger()->UnregisterAllOutputHandlers();
  QUVDefaultLogger()->RegisterOutputHandler(&handler);
  for (auto _ : AState) ALog();
  QUVDefaultLogger()->UnregisterAllOutputHandlers();
}

void DefaultLogger_InfoInteger(benchmark::State& AState) {
  WithDefaultLogger(AState, [] { QUVDefaultLogger()->Info(42); });
}

void Helper_LogInfoInteger(benchmark::State& AState) {
  WithDefaultLogger(AState, [] { LogInfo(42); });
}

QUV_COMPARED_BENCHMARK(Logger_InfoObject);
QUV_COMPARED_BENCHMARK(Logger_InfoRange);
QUV_COMPARED_BENCHMARK(Logger_InfoText20);
QUV_COMPARED_BENCHMARK(Logger_InfoRegex);
QUV_COMPARED_BENCHMARK(DefaultLogger_InfoInteger);
QUV_COMPARED_BENCHMARK(Helper_LogInfoInteger);

#endif

// For reference: each side's line built right after a system call (the call's own time taken
// off), beside the same line built in a loop of its own.
void PrintLineAfterSystemCall(const TRatioReporter& AReporter) {
  auto time = [&](const char* AName) {
    auto found = AReporter.TimePerEntry.find(AName);
    return found == AReporter.TimePerEntry.end() ? 0.0 : found->second;
  };
  const double call = time("SystemCall_Bare");
  if (call <= 0) return;
  std::printf("line built after a system call (%.0f ns): logger %.0f ns (%.0f ns in a loop of its own), spdlog %.0f "
              "ns (%.0f ns)\n",
              call, time("SystemCall_LoggerLine") - call, time("Logger_InfoInteger"),
              time("SystemCall_SpdlogLine") - call, time("Spdlog_InfoInteger"));
}

// Both sides' lines, shown once so that a difference is seen.
void PrintSampleLines() {
  TLineBuildingSink sink;
  auto logger = SpdlogWith(std::shared_ptr<TLineBuildingSink>(&sink, [](TLineBuildingSink*) {}));
  SpdlogInfoInteger(*logger);
  std::string lines[] = {LoggerLine(), sink.LastLine()};
  for (std::string& line : lines) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  }
  std::printf("logger line: %s\nspdlog line: %s\n", lines[0].c_str(), lines[1].c_str());
}

}  // namespace

int main(int argc, char** argv) {
#ifndef SPDLOG_COMPILED_LIB
  RegisterBenchTypes();
  std::printf("spdlog: header-only, built with the project's flags\n");
#else
  std::printf("spdlog: the compiled library\n");
#endif
  PrintSampleLines();
  TRatioReporter reporter;
  if (!RunPairedRounds(argc, argv, reporter, 25)) return 1;
  std::printf("\n");
  PrintRatio(reporter, "Logger_InfoInteger", "Spdlog_InfoInteger", 1.0);
  PrintRatio(reporter, "Logger_InfoString", "Spdlog_InfoString", 1.0);
  PrintRatio(reporter, "Logger_TextFile", "Spdlog_TextFile", 1.0);
  PrintRatio(reporter, "Logger_TextFile", "Write_TextFile", 1.15);
  // Time per entry of all threads together: the inverse of the throughput.
  for (const char* threads : {"4", "8"})
    PrintRatio(reporter, std::string("Logger_TextFileThreads/threads:") + threads,
               std::string("Spdlog_TextFileThreads/threads:") + threads, 1.0);
  // For reference: a handler that builds no line, and spdlog's null sink, which formats none.
  PrintRatio(reporter, "LoggerNoLine_InfoInteger", "SpdlogNullSink_InfoInteger", 0);
  PrintRatio(reporter, "LoggerNoLine_InfoString", "SpdlogNullSink_InfoString", 0);
  PrintRatio(reporter, "Spdlog_TextFile", "Write_TextFile", 0);
  PrintLineAfterSystemCall(reporter);
#ifndef SPDLOG_COMPILED_LIB
  PrintRatio(reporter, "Logger_InfoObject", "LoggerNoLine_InfoInteger", 1.5, 9);
  PrintRatio(reporter, "Logger_InfoRange", "LoggerNoLine_InfoInteger", 1.2);
  PrintRatio(reporter, "Logger_InfoRegex", "Logger_InfoText20", 1.5);
  PrintRatio(reporter, "Helper_LogInfoInteger", "DefaultLogger_InfoInteger", 1.05);
  PrintRatio(reporter, "Logger_CSVFile", "Logger_TextFile", 1.1);
  PrintRatio(reporter, "Logger_HTMLFile", "Logger_TextFile", 2.0);
  PrintRatio(reporter, "Logger_EventLog", "Logger_TextFile", 2.0);
  // For reference: the event's system call beside the text line's.
  PrintRatio(reporter, "Send_EventLog", "Write_TextFile", 0);
#endif
  return 0;
}
