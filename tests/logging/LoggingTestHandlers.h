#pragma once
// A handler the logging tests register (one that keeps every record) and a logger that takes
// managed handlers from a test.
#include <functional>
#include <string>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTextOutputHandler.h"

// Keeps a copy of every record and notes its tag in a shared journal, so tests see the order
// in which handlers were called.
class TRecordingHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TRecordingHandler, TQUVLoggerBaseOutputHandler)
 public:
  explicit TRecordingHandler(std::string ATag = {}, std::vector<std::string>* AJournal = nullptr)
      : FTag(std::move(ATag)), FJournal(AJournal) {}

  std::vector<TQUVLoggerOutputInformation> Records;
  int Clears = 0;
  // Runs inside LogOutput, under the handler's lock.
  std::function<void(const TQUVLoggerOutputInformation&)> OnLogOutput;

  void Clear() override {
    ++Clears;
    if (FJournal) FJournal->push_back("clear " + FTag);
  }

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override {
    if (FJournal) FJournal->push_back(FTag);
    if (OnLogOutput) OnLogOutput(AOutputInformation);
    Records.push_back(AOutputInformation);
  }

 private:
  std::string FTag;
  std::vector<std::string>* FJournal;
};

// A logger that lets tests put handlers on its managed list.
class TTestLogger : public TQUVCustomLogger {
 public:
  using TQUVCustomLogger::AddManagedOutputHandler;
};
