/*
 * Exercises the default logger held by TQUVSingletonHelper. It checks that every call and every
 * racing thread gets one instance, and that a released instance is rebuilt with entry numbering
 * and indent back at zero. It checks that QUVLog matches the level methods and obeys the logger's
 * filters and active switch. It shows that each logger class has its own instance and that a
 * failed construction is retried. Death tests read stderr to check how the logger, its handlers
 * and the host's static objects are torn down at process exit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "tests/logging/LoggingTestHandlers.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using TDefaultLogger = TQUVSingletonHelper<TQUVCustomLogger>;

// Every test starts and ends without a default logger; the recorder replaces its console
// handler.
class DefaultLogger : public ::testing::Test {
 protected:
  // Releasing on both sides makes each test build its own default logger and leave none for the
  // next. TearDown runs before FRecorder is destroyed, so the logger never outlives the recorder
  // it points to.
  void SetUp() override { TDefaultLogger::ReleaseInstance(); }
  void TearDown() override { TDefaultLogger::ReleaseInstance(); }

  // Replaces the logger's handlers with FRecorder, which is registered by pointer, so entries land
  // in FRecorder.Records.
  TQUVCustomLogger* Recorded() {
    TQUVCustomLogger* logger = QUVDefaultLogger();
    logger->UnregisterAllOutputHandlers();
    logger->RegisterOutputHandler(&FRecorder);
    return logger;
  }

  TRecordingHandler FRecorder;
};

TEST_F(DefaultLogger, IsOneLogger) {
  TQUVCustomLogger* logger = QUVDefaultLogger();
  EXPECT_EQ(QUVDefaultLogger(), logger);
  EXPECT_EQ(TDefaultLogger::GetInstance(), logger);
  // A new default logger comes with exactly one managed handler, the console one.
  ASSERT_EQ(logger->ManagedOutputHandlers().size(), 1u);
  EXPECT_EQ(logger->ManagedOutputHandlers()[0]->ClassName(), "TQUVLoggerConsoleOutputHandler");
}

TEST_F(DefaultLogger, ThreadsAskingAtOnceGetOneLogger) {
  constexpr int kThreads = 8;
  // The latch holds all eight threads until every one has arrived, so their first calls race to
  // create the logger.
  std::latch start(kThreads);
  std::vector<TQUVCustomLogger*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = QUVDefaultLogger();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<TQUVCustomLogger*>(seen.begin(), seen.end()).size(), 1u);
  // The single instance the threads got is the one that stays in use.
  EXPECT_EQ(seen[0], QUVDefaultLogger());
}

// The first logger numbers its two entries 0 and 1. Releasing it, and releasing again when nothing
// is left, then making a new one, starts numbering at 0 and drops the indent. FRecorder keeps
// records from both loggers: IDs 0, 1, 0.
TEST_F(DefaultLogger, ReleasedLoggerStartsAgainAtIdZero) {
  TQUVCustomLogger* first = Recorded();
  QUVLog(1, "", TQUVLoggerLogLevel::Info);
  QUVLog(2, "", TQUVLoggerLogLevel::Info);
  first->Indent();
  TDefaultLogger::ReleaseInstance();
  TDefaultLogger::ReleaseInstance();  // nothing left to free

  Recorded();
  QUVLog(3, "", TQUVLoggerLogLevel::Info);
  ASSERT_EQ(FRecorder.Records.size(), 3u);
  EXPECT_EQ(FRecorder.Records[1].ID, "1");
  EXPECT_EQ(FRecorder.Records[2].ID, "0");
  EXPECT_EQ(FRecorder.Records[2].Indent, 0);
}

// The seven levels are logged once with QUVLog into FRecorder, then once with the matching level
// method into direct. Record i of each is compared pairwise. The QUVLog records are numbered 0 to
// 6 because the logger is new.
TEST_F(DefaultLogger, QUVLogIsTheLevelOperationOfItsLevel) {
  const TQUVLoggerLogLevel levels[] = {TQUVLoggerLogLevel::Trace,   TQUVLoggerLogLevel::Debug,
                                       TQUVLoggerLogLevel::Info,    TQUVLoggerLogLevel::Warning,
                                       TQUVLoggerLogLevel::Error,   TQUVLoggerLogLevel::Exception,
                                       TQUVLoggerLogLevel::Custom};
  TQUVCustomLogger* logger = Recorded();
  TRecordingHandler direct;
  for (TQUVLoggerLogLevel level : levels) QUVLog(42, "", level);
  logger->UnregisterAllOutputHandlers();
  logger->RegisterOutputHandler(&direct);
  logger->Trace(42);
  logger->Debug(42);
  logger->Info(42);
  logger->Warning(42);
  logger->Error(42);
  logger->Exception(42);
  logger->Custom(42);

  ASSERT_EQ(FRecorder.Records.size(), std::size(levels));
  ASSERT_EQ(direct.Records.size(), std::size(levels));
  for (size_t i = 0; i < std::size(levels); ++i) {
    const TQUVLoggerOutputInformation& viaLog = FRecorder.Records[i];
    const TQUVLoggerOutputInformation& viaLevel = direct.Records[i];
    SCOPED_TRACE(viaLog.LogLevelOutput);
    EXPECT_EQ(viaLog.LogLevel, levels[i]);
    EXPECT_EQ(viaLog.ID, std::to_string(i));
    EXPECT_EQ(viaLog.OutputParameters.Color, viaLevel.OutputParameters.Color);
    EXPECT_EQ(viaLog.Values.size(), 1u);
    EXPECT_EQ(viaLog.ValueNames, viaLevel.ValueNames);
    EXPECT_EQ(viaLog.Format, "");
    EXPECT_EQ(viaLog.ValueOutput, viaLevel.ValueOutput);
  }
  // Index 2 of levels is Info, whose colour is 0.
  EXPECT_EQ(FRecorder.Records[2].OutputParameters.Color, 0u);  // Info has no colour
  // direct is a local that is registered by pointer, so it is taken off before it goes out of
  // scope.
  logger->UnregisterOutputHandler(&direct);
}

// With a format, the entry keeps the format, has no value names and takes Warning's colour. "{%d}
// items" applied to 42 yields text containing "42 items".
TEST_F(DefaultLogger, QUVLogWithAFormatIsOneFormatEntry) {
  Recorded();
  QUVLog(42, "{%d} items", TQUVLoggerLogLevel::Warning);
  ASSERT_EQ(FRecorder.Records.size(), 1u);
  const TQUVLoggerOutputInformation& entry = FRecorder.Records[0];
  EXPECT_EQ(entry.LogLevel, TQUVLoggerLogLevel::Warning);
  EXPECT_EQ(entry.Format, "{%d} items");
  EXPECT_EQ(entry.Values.size(), 1u);
  EXPECT_TRUE(entry.ValueNames.empty());
  EXPECT_EQ(entry.OutputParameters.Color, TQUVLoggerOutputParameters::Warning().Color);
  EXPECT_NE(entry.ValueOutput.find("42 items"), std::string::npos) << entry.ValueOutput;
}

// With only Error let through, the two Info entries are dropped, and the Error entry gets ID 0, so
// filtered entries take no number. Once the logger is inactive, even an Error entry is dropped.
TEST_F(DefaultLogger, QUVLogFollowsTheLoggersGate) {
  TQUVCustomLogger* logger = Recorded();
  logger->SetLogLevelFilters(TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::Error});
  QUVLog(1, "", TQUVLoggerLogLevel::Info);
  QUVLog(2, "{%d}", TQUVLoggerLogLevel::Info);
  QUVLog(3, "", TQUVLoggerLogLevel::Error);
  logger->SetActive(false);
  QUVLog(4, "", TQUVLoggerLogLevel::Error);
  ASSERT_EQ(FRecorder.Records.size(), 1u);
  EXPECT_EQ(FRecorder.Records[0].ID, "0");
}

// Level All logs nothing and uses up no number, so the Info entry after it gets ID 0.
TEST_F(DefaultLogger, QUVLogAtLevelAllDoesNothing) {
  Recorded();
  QUVLog(42, "", TQUVLoggerLogLevel::All);
  QUVLog(42, "{%d} items", TQUVLoggerLogLevel::All);
  QUVLog(43, "", TQUVLoggerLogLevel::Info);
  ASSERT_EQ(FRecorder.Records.size(), 1u);
  EXPECT_EQ(FRecorder.Records[0].ID, "0");  // took no number either
}

// --- The holder for other logger classes --------------------------------------------------------

class TOtherLogger : public TQUVCustomLogger {};

// Fails while Failures is above zero.
class TFailingLogger : public TQUVCustomLogger {
 public:
  // Shared by every construction. Each failing construction uses up one, so Failures = 1 makes
  // exactly the first one throw.
  static inline int Failures = 0;
  TFailingLogger() {
    if (Failures > 0) {
      --Failures;
      throw std::runtime_error("no logger");
    }
  }
};

// This test runs outside the fixture, so it releases the instance of both classes itself.
TEST(SingletonHelper, EachLoggerClassHasItsOwnInstance) {
  TOtherLogger* other = TQUVSingletonHelper<TOtherLogger>::GetInstance();
  EXPECT_NE(static_cast<TQUVCustomLogger*>(other), QUVDefaultLogger());
  EXPECT_EQ(TQUVSingletonHelper<TOtherLogger>::GetInstance(), other);
  TQUVSingletonHelper<TOtherLogger>::ReleaseInstance();
  TDefaultLogger::ReleaseInstance();
}

// After the constructor throws, the helper holds no instance, so the next GetInstance constructs
// again and succeeds now that Failures is 0.
TEST(SingletonHelper, AFailedCreationIsTriedAgain) {
  TFailingLogger::Failures = 1;
  EXPECT_THROW(TQUVSingletonHelper<TFailingLogger>::GetInstance(), std::runtime_error);
  TFailingLogger* logger = TQUVSingletonHelper<TFailingLogger>::GetInstance();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(TQUVSingletonHelper<TFailingLogger>::GetInstance(), logger);
  TQUVSingletonHelper<TFailingLogger>::ReleaseInstance();
}

// --- At process exit ----------------------------------------------------------------------------

// Writes what it receives, and its own end, to stderr, which the exit tests read.
class TStderrHandler : public TQUVLoggerBaseOutputHandler {
  // Registered by class below, so the exit tests can create it with RegisterOutputHandlerClass.
  QUV_CLASS(TStderrHandler, TQUVLoggerBaseOutputHandler)
 public:
  // Marks in the stderr output the moment the handler is freed.
  ~TStderrHandler() override { std::fputs("[handler freed]", stderr); }

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override {
    // Writes only the first value, in brackets. Every entry these tests log carries one value.
    std::fputs(("[" + AOutputInformation.Values[0].ToString() + "]").c_str(), stderr);
  }
};

// The comma expression registers the class during static initialization and stores true.
const bool StderrHandlerRegistered =
    (TQUVLoggerOutputHandlerClasses::Register<TStderrHandler>(TQUVLoggerConstructor<>{}), true);

// A host object that logs while it goes.
struct THostObject {
  // Logs during static destruction. The entry reaches stderr only if the logger and a handler are
  // still there at that point.
  ~THostObject() { QUVLog("host object gone", "", TQUVLoggerLogLevel::Info); }
};

class DefaultLoggerAtExit : public ::testing::Test {
 protected:
  // The threadsafe style re-runs the test binary for each death test instead of forking the
  // current process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The anchored pattern demands exactly this output. Static objects are destroyed in reverse order
// of construction, and host is made before the logger. Even so, the host's entry is still handled,
// and the handler is freed only after it.
TEST_F(DefaultLoggerAtExit, IsFreedAfterTheHostsStaticObjects) {
  EXPECT_EXIT(
      {
        // Made before the default logger, so a release registered when the logger is made
        // would come first.
        static THostObject host;
        QUVDefaultLogger()->UnregisterAllOutputHandlers();
        QUVDefaultLogger()->RegisterOutputHandlerClass(TStderrHandler::StaticClass(), {});
        QUVLog("running", "", TQUVLoggerLogLevel::Info);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\[running\\]\\[host object gone\\]\\[handler freed\\]$");
}

// handler is constructed after host, so it is destroyed first. Freeing it takes it off the logger,
// so the host's entry reaches no handler and "[handler freed]" appears just once.
TEST_F(DefaultLoggerAtExit, AHandlerOfTheHostHeldByReferenceLeavesItWhenFreed) {
  EXPECT_EXIT(
      {
        // Made after the host object, so freed before it logs.
        static THostObject host;
        static TStderrHandler handler;
        QUVDefaultLogger()->UnregisterAllOutputHandlers();
        QUVDefaultLogger()->RegisterOutputHandler(&handler);
        QUVLog("running", "", TQUVLoggerLogLevel::Info);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\[running\\]\\[handler freed\\]$");
}

// Exits with code 2 if the client has not connected, so a missing connection is told apart from a
// teardown failure. The expected output shows the host's entry still reaching the stderr handler,
// and the process ending with code 0 after the handlers are freed.
TEST_F(DefaultLoggerAtExit, FreesATCPClientHandlerThatTheHostsStaticObjectsStillWriteTo) {
  EXPECT_EXIT(
      {
        static THostObject host;
        static TTestListener listener;
        QUVDefaultLogger()->UnregisterAllOutputHandlers();
        auto* client = static_cast<TQUVLoggerTCPOutputHandler*>(QUVDefaultLogger()->RegisterOutputHandlerClass(
            TQUVLoggerTCPClientOutputHandler::StaticClass(),
            {static_cast<rtl::TComponent*>(nullptr), "127.0.0.1", static_cast<int32_t>(listener.Port())}));
        QUVDefaultLogger()->RegisterOutputHandlerClass(TStderrHandler::StaticClass(), {});
        if (!client->Client()->Connected()) std::exit(2);
        QUVLog("sent", "", TQUVLoggerLogLevel::Info);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\[sent\\]\\[host object gone\\]\\[handler freed\\]$");
}

}  // namespace
