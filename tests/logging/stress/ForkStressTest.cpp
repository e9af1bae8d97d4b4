// Forks while four threads log flat out through a text file handler and a handler whose entry is
// two steps: every child logs at once, its entries reach the file, and no child finds a handler
// half way through an entry or a section held by a thread it does not have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "logging/QUVLoggingTextOutputHandler.h"
#include "tests/logging/TempFolderTest.h"
#include "tests/platform/rtl/ThreadStates.h"

namespace {

// Raises two counts one after the other, with a pause between: a child that finds them differ
// sees an entry half done.
class TTwoStepHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TTwoStepHandler, TQUVLoggerBaseOutputHandler)
 public:
  // In a child: whether the section is free to enter, and the counts inside it agree.
  bool EntersAndFindsWhole() {
    if (!FCriticalSection->TryEnter()) return false;
    const bool whole = FFirst == FSecond;
    FCriticalSection->Leave();
    return whole;
  }

 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override {
    ++FFirst;
    std::this_thread::yield();
    ++FSecond;
  }

 private:
  uint64_t FFirst = 0, FSecond = 0;
};

class TQuietHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQuietHandler, TQUVLoggerBaseOutputHandler)
 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override {}
};

// Forks from inside an entry of the thread that asks it to, holding its own section; the child
// logs an entry through the same logger from there and ends.
class TForkingHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TForkingHandler, TQUVLoggerBaseOutputHandler)
 public:
  explicit TForkingHandler(TQUVCustomLogger& ALogger) : FLogger(ALogger) {}
  static inline thread_local bool ForkHere = false;
  pid_t Child = 0;

 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override {
    if (!std::exchange(ForkHere, false)) return;
    Child = ::fork();
    if (Child != 0) return;
    FLogger.Info(std::string("from the forking handler's child"));
    ::_exit(0);
  }

 private:
  TQUVCustomLogger& FLogger;
};

// Four threads that log flat out through ALogger from the start until the end of the scope.
class TFourLoggingThreads {
 public:
  explicit TFourLoggingThreads(TQUVCustomLogger& ALogger) {
    for (int t = 0; t < 4; ++t)
      FThreads.emplace_back([this, &ALogger] {
        while (!FStop) ALogger.Info(std::string("parent entry"));
      });
  }
  ~TFourLoggingThreads() {
    FStop = true;
    for (std::thread& thread : FThreads) thread.join();
  }

 private:
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FThreads;
};

// Made with no handlers, so a default logger of this class writes nowhere.
class TQuietLogger : public TQUVCustomLogger {
 public:
  TQuietLogger() { UnregisterAllOutputHandlers(); }
};
using TQuietDefaultLogger = TQUVSingletonHelper<TQuietLogger>;

std::string ChildEntry(int AChild, int AEntry) {
  return "child " + std::to_string(AChild) + " entry " + std::to_string(AEntry);
}

}  // namespace

class ForkStress : public TTempFolderTest {};

TEST_F(ForkStress, ChildrenLogAtOnceWhileFourThreadsLog) {
  constexpr int kForks = 40, kChildEntries = 10;
  TQUVLoggerTextOutputHandler file(File("entries.log"));
  TTwoStepHandler twoStep;
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandlers({&file, &twoStep});
  int failures = 0;
  {
    TFourLoggingThreads logging(logger);
    for (int f = 0; f < kForks; ++f) {
      const pid_t child = ::fork();
      if (child == 0) {
        int status = twoStep.EntersAndFindsWhole() ? 0 : 1;
        for (int i = 0; i < kChildEntries; ++i) logger.Info(ChildEntry(f, i));
        // Its lists change too: no change was under way at the fork.
        TQuietHandler added;
        logger.RegisterOutputHandler(&added);
        logger.UnregisterOutputHandler(&added);
        ::_exit(status);
      }
      ASSERT_GT(child, 0);
      if (ExitStatusSoon(child) != 0) ++failures;
    }
  }
  logger.UnregisterAllOutputHandlers();
  EXPECT_EQ(failures, 0);
  const std::string entries = ReadFile(File("entries.log"));
  int missing = 0;
  for (int f = 0; f < kForks; ++f)
    for (int i = 0; i < kChildEntries; ++i) missing += entries.find(ChildEntry(f, i) + "]") == std::string::npos;
  EXPECT_EQ(missing, 0);
}

// A fork from inside a handler, whose section the forking thread holds, while other threads log.
TEST_F(ForkStress, AHandlerForksFromInsideAnEntry) {
  TQUVLoggerTextOutputHandler file(File("entries.log"));
  TQUVCustomLogger logger;
  TForkingHandler forking(logger);
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandlers({&forking, &file});
  int failures = 0;
  {
    TFourLoggingThreads logging(logger);
    for (int f = 0; f < 10; ++f) {
      TForkingHandler::ForkHere = true;
      logger.Info(std::string("forks"));
      if (forking.Child <= 0 || ExitStatusSoon(forking.Child) != 0) ++failures;
    }
  }
  logger.UnregisterAllOutputHandlers();
  EXPECT_EQ(failures, 0);
  const std::string entries = ReadFile(File("entries.log"));
  size_t children = 0;
  for (size_t at = entries.find("from the forking handler's child"); at != std::string::npos;
       at = entries.find("from the forking handler's child", at + 1))
    ++children;
  EXPECT_EQ(children, 10u);
}

// A thread that does one thing over and over beside the forks, whose locks a child may need;
// the child then does it too, and logs.
struct TBesideForks {
  TQUVCustomLogger& Logger;
  // Holds the handlers freed beside the forks; no entry goes through it.
  TQUVCustomLogger& Holder;
  QUVLoggerRegularExpressionValidation& Validation;
  QUVLoggerDateTimeValidation& Dates;
  // Not registered: only its names are read.
  TQUVLoggerHTMLOutputHandler& Page;
};

struct TBesideForksCase {
  const char* Name;
  std::function<void(TBesideForks&)> Parent;
  std::function<void(TBesideForks&)> Child;
};

void PrintTo(const TBesideForksCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

void FreeAHandler(TBesideForks& AAt) {
  TQuietHandler handler;
  AAt.Holder.RegisterOutputHandler(&handler);
}

void FreeALogger(TBesideForks&) {
  static TQuietHandler shared;
  TQUVCustomLogger other;
  other.RegisterOutputHandler(&shared);
}

void ChangeAColumnFormat(TBesideForks& AAt) {
  static bool other = false;
  other = !other;
  AAt.Logger.OutputFormats()->SetValueFormat(other ? "[Value {%s}]" : "[Value: {%s}]");
}

void CompileAPattern(TBesideForks& AAt) {
  static bool other = false;
  other = !other;
  AAt.Validation.SetRegularExpression(other ? "^ab+c" : "b{1,3}c$");
  AAt.Validation.Validate(std::string("abbc"));
}

void ChangeADateRange(TBesideForks& AAt) {
  static bool other = false;
  other = !other;
  AAt.Dates.SetMax(other ? "12/31/2026 23:59:59" : "01/31/2027");
  AAt.Dates.Validate(rtl::TDateTime{46000});
}

void ReadAFileName(TBesideForks& AAt) {
  if (AAt.Page.FileName().empty() || AAt.Page.DataName().empty()) std::abort();
}

void MakeTheDefaultLogger(TBesideForks&) {
  TQuietDefaultLogger::GetInstance()->Info(std::string("made"));
  TQuietDefaultLogger::ReleaseInstance();
}

const TBesideForksCase kBesideForksCases[] = {
    {"FreesAHandler", FreeAHandler, FreeAHandler},
    {"FreesALogger", FreeALogger, FreeALogger},
    {"ChangesAColumnFormat", ChangeAColumnFormat, ChangeAColumnFormat},
    {"CompilesAPattern", CompileAPattern, CompileAPattern},
    {"ChangesADateRange", ChangeADateRange, ChangeADateRange},
    {"ReadsAFileName", ReadAFileName, ReadAFileName},
    {"MakesTheDefaultLogger", MakeTheDefaultLogger, MakeTheDefaultLogger},
};

class ForkStressBeside : public TTempFolderTest, public ::testing::WithParamInterface<TBesideForksCase> {};

// Each fork comes after the thread beside has done its thing once more since the last fork.
TEST_P(ForkStressBeside, ChildrenDoItAndLogAtOnce) {
  constexpr int kForks = 40, kChildEntries = 3;
  TQUVLoggerTextOutputHandler file(File("entries.log"));
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandler(&file);
  QUVLoggerRegularExpressionValidation validation("b+", false, TQUVLoggerLogLevel::Info, "");
  TQuietLogger holder;
  QUVLoggerDateTimeValidation dates("12/01/2026", "12/31/2026", false, TQUVLoggerLogLevel::Info, "");
  TQUVLoggerHTMLOutputHandler page(File("page.html"));
  TBesideForks at{logger, holder, validation, dates, page};
  int failures = 0;
  {
    TFourLoggingThreads logging(logger);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    std::thread beside([&] {
      while (!stop) {
        GetParam().Parent(at);
        ++done;
      }
    });
    for (int f = 0; f < kForks; ++f) {
      const uint64_t before = done;
      const auto until = std::chrono::steady_clock::now() + quv::test::Bound;
      while (done == before && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      const pid_t child = ::fork();
      if (child == 0) {
        GetParam().Child(at);
        for (int i = 0; i < kChildEntries; ++i) logger.Info(ChildEntry(f, i));
        ::_exit(0);
      }
      ASSERT_GT(child, 0);
      if (ExitStatusSoon(child) != 0) ++failures;
    }
    stop = true;
    beside.join();
  }
  logger.UnregisterAllOutputHandlers();
  EXPECT_EQ(failures, 0);
  const std::string entries = ReadFile(File("entries.log"));
  int missing = 0;
  for (int f = 0; f < kForks; ++f)
    for (int i = 0; i < kChildEntries; ++i) missing += entries.find(ChildEntry(f, i)) == std::string::npos;
  EXPECT_EQ(missing, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ForkStressBeside, ::testing::ValuesIn(kBesideForksCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });
