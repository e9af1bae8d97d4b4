// The logger beside spdlog, in one run:
//  1. the cost of one Info entry (an integer, a short string) with the default formats and
//     outputs through a logger whose only handler discards the record, beside spdlog writing
//     the same line (time stamp, level, value, type) through a sink that formats and discards
//     it, and through its plain null sink;
//  2. one line through the text file handler, which hands every line to the system at once,
//     beside spdlog's basic file sink flushing every line, with the same line content; and a
//     row of the CSV handler and a table row of the HTML handler beside the text line;
//  3. what objects, validations and the per-type operations cost beside plain entries: an
//     object with 8 integer properties (9 entries), a range and a regular-expression
//     validation that let the value through, and LogInfo(42) beside the default logger's Info.
// After the run, one line per comparison gives the ratio of the times per entry.
#include <benchmark/benchmark.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "InterleavedRuns.h"
#include "RatioReporter.h"
#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingEventLogOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingHelpers.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "logging/QUVLoggingTextOutputHandler.h"
#include "tests/platform/os/SyslogReceiver.h"

namespace {

// --- The logger's side --------------------------------------------------------------------------

class TDiscardingHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TDiscardingHandler, TQUVLoggerBaseOutputHandler)
 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override {
    benchmark::DoNotOptimize(&AOutputInformation);
  }
};

// A logger whose only handler is AHandler.
std::unique_ptr<TQUVCustomLogger> LoggerWith(TQUVLoggerBaseOutputHandler& AHandler) {
  auto logger = std::make_unique<TQUVCustomLogger>();
  logger->UnregisterAllOutputHandlers();
  logger->RegisterOutputHandler(&AHandler);
  return logger;
}

std::string TempFile(const char* AName) {
  return (std::filesystem::temp_directory_path() / (std::string(AName) + "-" + std::to_string(::getpid()) + ".log"))
      .string();
}

// --- spdlog's side ------------------------------------------------------------------------------

// The level as the logger names it.
class TLevelNameFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& AMessage, const std::tm&, spdlog::memory_buf_t& ADest) override {
    static constexpr std::string_view kNames[] = {"Trace", "Debug", "Info", "Warning", "Error", "Critical", ""};
    std::string_view name = kNames[AMessage.level];
    ADest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<TLevelNameFlag>(); }
};

// "[12/14/2026 16:20:05][Info]" and the message, as the logger's default formats give it.
std::unique_ptr<spdlog::formatter> LineFormatter(const char* AEol) {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, AEol);
  formatter->add_flag<TLevelNameFlag>('*').set_pattern("[%m/%d/%Y %H:%M:%S][%*]%v");
  return formatter;
}

// Formats every line into a buffer and drops it.
class TFormattingNullSink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& AMessage) override {
    spdlog::memory_buf_t line;
    formatter_->format(AMessage, line);
    benchmark::DoNotOptimize(line.data());
  }
  void flush_() override {}
};

std::shared_ptr<spdlog::logger> SpdlogWith(spdlog::sink_ptr ASink, const char* AEol = "") {
  auto logger = std::make_shared<spdlog::logger>("", std::move(ASink));
  logger->set_formatter(LineFormatter(AEol));
  return logger;
}

// --- 1. Overhead of one entry -------------------------------------------------------------------

void Logger_InfoInteger(benchmark::State& AState) {
  TDiscardingHandler handler;
  auto logger = LoggerWith(handler);
  for (auto _ : AState) logger->Info(42);
  logger->UnregisterAllOutputHandlers();
}

void Logger_InfoString(benchmark::State& AState) {
  TDiscardingHandler handler;
  auto logger = LoggerWith(handler);
  for (auto _ : AState) logger->Info("short text");
  logger->UnregisterAllOutputHandlers();
}

void Spdlog_InfoInteger(benchmark::State& AState) {
  auto logger = SpdlogWith(std::make_shared<TFormattingNullSink>());
  for (auto _ : AState) logger->info("[Value: {}][Type: {}]", 42, "Integer");
}

void Spdlog_InfoString(benchmark::State& AState) {
  auto logger = SpdlogWith(std::make_shared<TFormattingNullSink>());
  for (auto _ : AState) logger->info("[Value: {}][Type: {}]", "short text", "string");
}

void SpdlogNullSink_InfoInteger(benchmark::State& AState) {
  auto logger = SpdlogWith(std::make_shared<spdlog::sinks::null_sink_mt>());
  for (auto _ : AState) logger->info("[Value: {}][Type: {}]", 42, "Integer");
}

void SpdlogNullSink_InfoString(benchmark::State& AState) {
  auto logger = SpdlogWith(std::make_shared<spdlog::sinks::null_sink_mt>());
  for (auto _ : AState) logger->info("[Value: {}][Type: {}]", "short text", "string");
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
    for (auto _ : AState) logger->Info(42);
    logger->UnregisterAllOutputHandlers();
  }
  std::filesystem::remove_all(folder);
}

void Logger_TextFile(benchmark::State& AState) { LogToFile<TQUVLoggerTextOutputHandler>(AState, "entries.log"); }
void Logger_CSVFile(benchmark::State& AState) { LogToFile<TQUVLoggerCSVOutputHandler>(AState, "entries.csv"); }
void Logger_HTMLFile(benchmark::State& AState) { LogToFile<TQUVLoggerHTMLOutputHandler>(AState, "entries.html"); }

void Spdlog_TextFile(benchmark::State& AState) {
  std::string file = TempFile("quv-bench-spdlog");
  std::filesystem::remove(file);
  {
    auto logger = SpdlogWith(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file, true), "\r\n");
    logger->flush_on(spdlog::level::trace);
    for (auto _ : AState) logger->info("[Value: {}][Type: {}]", 42, "Integer");
  }
  std::filesystem::remove(file);
}

// One Info entry as one event to a system-log socket of the benchmark's own, which a thread
// of its own empties, many datagrams at a time, waiting in poll while none is there, as an
// idle log daemon does.
void Logger_EventLog(benchmark::State& AState) {
  // The handler registers its source in a registry store that goes with the benchmark.
  const std::filesystem::path store =
      std::filesystem::temp_directory_path() / ("quv-bench-registry-" + std::to_string(::getpid()));
  std::filesystem::create_directories(store);
  ::setenv("QUV_REGISTRY_DIR", store.c_str(), 1);
  TSyslogReceiver log;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) log.Discard(50);
  });
  {
    TQUVLoggerEventLogOutputHandler handler("bench");
    auto logger = LoggerWith(handler);
    for (auto _ : AState) logger->Info(42);
    logger->UnregisterAllOutputHandlers();
  }
  done.store(true);
  reader.join();
  ::unsetenv("QUV_REGISTRY_DIR");
  std::filesystem::remove_all(store);
}

// Each side runs in short repetitions that interleave with the other's (see main), and the
// ratios compare medians: the machine's load moves during a run. Fewer than about 25 leave the
// file ratio a few per cent to chance.
#define QUV_COMPARED_BENCHMARK(F) BENCHMARK(F)->MinTime(0.05)
QUV_COMPARED_BENCHMARK(Logger_InfoInteger);
QUV_COMPARED_BENCHMARK(Spdlog_InfoInteger);
QUV_COMPARED_BENCHMARK(SpdlogNullSink_InfoInteger);
QUV_COMPARED_BENCHMARK(Logger_InfoString);
QUV_COMPARED_BENCHMARK(Spdlog_InfoString);
QUV_COMPARED_BENCHMARK(SpdlogNullSink_InfoString);
QUV_COMPARED_BENCHMARK(Logger_TextFile);
QUV_COMPARED_BENCHMARK(Logger_CSVFile);
QUV_COMPARED_BENCHMARK(Logger_HTMLFile);
QUV_COMPARED_BENCHMARK(Spdlog_TextFile);
QUV_COMPARED_BENCHMARK(Logger_EventLog);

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
  TDiscardingHandler handler;
  auto logger = LoggerWith(handler);
  TBenchEight object;
  for (auto _ : AState) logger->Info(&object);
  logger->UnregisterAllOutputHandlers();
}

void Logger_InfoRange(benchmark::State& AState) {
  TDiscardingHandler handler;
  auto logger = LoggerWith(handler);
  const QUVLoggerRangeValidation range(0, 10, false, TQUVLoggerLogLevel::All, "");
  const TQUVLoggerBaseValidationArray validations{&range};
  for (auto _ : AState) logger->Info(42, TQUVLoggerStringArray{}, validations);
  logger->UnregisterAllOutputHandlers();
}

void Logger_InfoText20(benchmark::State& AState) {
  TDiscardingHandler handler;
  auto logger = LoggerWith(handler);
  for (auto _ : AState) logger->Info(kText20);
  logger->UnregisterAllOutputHandlers();
}

void Logger_InfoRegex(benchmark::State& AState) {
  TDiscardingHandler handler;
  auto logger = LoggerWith(handler);
  const QUVLoggerRegularExpressionValidation digits("^[0-9]+$", false, TQUVLoggerLogLevel::All, "");
  const TQUVLoggerBaseValidationArray validations{&digits};
  for (auto _ : AState) logger->Info(kText20, TQUVLoggerStringArray{}, validations);
  logger->UnregisterAllOutputHandlers();
}

// The default logger with only the discarding handler.
void WithDefaultLogger(benchmark::State& AState, void (*ALog)()) {
  TDiscardingHandler handler;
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

// Both sides write the same line; shown once so that a difference is seen.
void PrintSampleLines() {
  std::string file = TempFile("quv-bench-sample");
  std::filesystem::remove(file);
  {
    TQUVLoggerTextOutputHandler handler(file);
    LoggerWith(handler)->Info(42);
  }
  std::string spdlogFile = TempFile("quv-bench-sample-spdlog");
  std::filesystem::remove(spdlogFile);
  {
    auto logger = SpdlogWith(std::make_shared<spdlog::sinks::basic_file_sink_mt>(spdlogFile, true), "\r\n");
    logger->info("[Value: {}][Type: {}]", 42, "Integer");
  }
  for (const std::string& name : {file, spdlogFile}) {
    std::string line;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
      char buffer[256];
      size_t n = std::fread(buffer, 1, sizeof(buffer), f);
      std::fclose(f);
      line.assign(buffer, n);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::printf("%-7s line: %s\n", name == file ? "logger" : "spdlog", line.c_str());
    std::filesystem::remove(name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterBenchTypes();
  PrintSampleLines();
  TRatioReporter reporter;
  if (!RunPairedRounds(argc, argv, reporter, 15)) return 1;
  std::printf("\n");
  PrintRatio(reporter, "Logger_InfoInteger", "Spdlog_InfoInteger", 1.5);
  PrintRatio(reporter, "Logger_InfoString", "Spdlog_InfoString", 1.5);
  PrintRatio(reporter, "Logger_TextFile", "Spdlog_TextFile", 1.0);
  PrintRatio(reporter, "Logger_InfoObject", "Logger_InfoInteger", 1.5, 9);
  PrintRatio(reporter, "Logger_InfoRange", "Logger_InfoInteger", 1.2);
  PrintRatio(reporter, "Logger_InfoRegex", "Logger_InfoText20", 1.5);
  PrintRatio(reporter, "Helper_LogInfoInteger", "DefaultLogger_InfoInteger", 1.05);
  PrintRatio(reporter, "Logger_CSVFile", "Logger_TextFile", 1.1);
  PrintRatio(reporter, "Logger_HTMLFile", "Logger_TextFile", 2.0);
  PrintRatio(reporter, "Logger_EventLog", "Logger_TextFile", 2.0);
  // spdlog's plain null sink drops the entry before its line is formatted.
  PrintRatio(reporter, "Logger_InfoInteger", "SpdlogNullSink_InfoInteger", 0);
  PrintRatio(reporter, "Logger_InfoString", "SpdlogNullSink_InfoString", 0);
  return 0;
}
