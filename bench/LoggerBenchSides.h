#pragma once
// The two sides of the logger benchmark, shared with the test that their lines are byte-equal:
// the logger with its default formats, and spdlog with a pattern and format strings that give
// the same line ("[12/14/2026 16:20:05][Info][Value: 42][Type: Integer]" and CR LF).
//
// Header-only spdlog names its levels itself, as the logger does; the compiled library's names
// are fixed when it is built, so there the level goes through a flag of the benchmark's own.
#ifndef SPDLOG_COMPILED_LIB
#define SPDLOG_LEVEL_NAMES {"Trace", "Debug", "Info", "Warning", "Error", "Critical", "Off"}
#endif
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTextOutputHandler.h"

namespace quvbench {

// --- The logger's side --------------------------------------------------------------------------

// Builds every entry's line as the text file handler does and drops it; the last line stays.
class TLineBuildingHandler : public TQUVLoggerTextOutputHandler {
  QUV_CLASS(TLineBuildingHandler, TQUVLoggerTextOutputHandler)
 public:
  TLineBuildingHandler() : TQUVLoggerTextOutputHandler(std::string()) {}
  const std::string& LastLine() const { return FLine; }

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override {
    FLine.clear();
    GetOutputText(AOutputInformation, FLine);
  }

 private:
  std::string FLine;
};

// Takes the record and builds no line.
class TRecordTakingHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TRecordTakingHandler, TQUVLoggerBaseOutputHandler)
 public:
  const TQUVLoggerOutputInformation* Last = nullptr;

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override { Last = &AOutputInformation; }
};

// A logger whose only handler is AHandler.
inline std::unique_ptr<TQUVCustomLogger> LoggerWith(TQUVLoggerBaseOutputHandler& AHandler) {
  auto logger = std::make_unique<TQUVCustomLogger>();
  logger->UnregisterAllOutputHandlers();
  logger->RegisterOutputHandler(&AHandler);
  return logger;
}

// The entries both sides log: an integer and a short string.
inline void LoggerInfoInteger(TQUVCustomLogger& ALogger) { ALogger.Info(42); }
inline void LoggerInfoString(TQUVCustomLogger& ALogger) { ALogger.Info("short text"); }

// --- spdlog's side ------------------------------------------------------------------------------

#ifdef SPDLOG_COMPILED_LIB
// The level as the logger names it.
class TLevelNameFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& AMessage, const std::tm&, spdlog::memory_buf_t& ADest) override {
    static constexpr std::string_view kNames[] = {"Trace", "Debug", "Info", "Warning", "Error", "Critical", "Off"};
    std::string_view name = kNames[AMessage.level];
    ADest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<TLevelNameFlag>(); }
};
#endif

// "[12/14/2026 16:20:05][Info]", the message and CR LF, as the logger's default formats give it.
inline std::unique_ptr<spdlog::formatter> LineFormatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, "\r\n");
#ifdef SPDLOG_COMPILED_LIB
  formatter->add_flag<TLevelNameFlag>('*').set_pattern("[%m/%d/%Y %H:%M:%S][%*]%v");
#else
  formatter->set_pattern("[%m/%d/%Y %H:%M:%S][%l]%v");
#endif
  return formatter;
}

// Formats every line with its pattern into a buffer it keeps and drops it; the last line stays.
class TLineBuildingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::string LastLine() const { return std::string(FLine.data(), FLine.size()); }

 protected:
  void sink_it_(const spdlog::details::log_msg& AMessage) override {
    FLine.clear();
    formatter_->format(AMessage, FLine);
  }
  void flush_() override {}

 private:
  spdlog::memory_buf_t FLine;
};

inline std::shared_ptr<spdlog::logger> SpdlogWith(spdlog::sink_ptr ASink) {
  auto logger = std::make_shared<spdlog::logger>("", std::move(ASink));
  logger->set_formatter(LineFormatter());
  return logger;
}

// The type name is a literal of the format string, as a user writing the line would have it.
inline void SpdlogInfoInteger(spdlog::logger& ALogger) { ALogger.info("[Value: {}][Type: Integer]", 42); }
inline void SpdlogInfoString(spdlog::logger& ALogger) { ALogger.info("[Value: {}][Type: string]", "short text"); }

}  // namespace quvbench
