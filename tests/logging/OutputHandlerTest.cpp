/*
 * Tests the logger's output handlers. It covers the gate that each handler applies before writing,
 * the handler lock under reentry and after exceptions, console and text-file line formats, default
 * file names, clearing, failing paths, whole lines under concurrent and nested logging, and
 * handler settings in an ini file. HandlerTest gives each test its own temporary folder and points
 * XDG_DOCUMENTS_DIR at it. It also empties the logger's handler list, so only the handlers a test
 * registers receive its entries. TearDown unregisters everything again and deletes the folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <unistd.h>

#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Exceptions.h"
#include "tests/WaitBound.h"
#include "tests/logging/LoggingTestHandlers.h"

namespace {

// Reads in binary mode so the text handler's \r\n endings reach the comparison unchanged; a file
// that cannot be opened yields an empty string, because nothing is extracted from the unopened
// buffer.
std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream file(APath, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// Starts from the default entry and changes only the level, for tests that call a handler's Log
// directly without going through a logger.
TQUVLoggerOutputInformation RecordAt(TQUVLoggerLogLevel ALevel) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = ALevel;
  return info;
}

// Keeps the console lines instead of writing them.
class TCapturedConsole : public TQUVLoggerConsoleOutputHandler {
 public:
  // Every finished line in the order LogString received it, indentation prefix included.
  std::vector<std::string> Lines;

 protected:
  // Replaces only the final write, so the tests see the exact text the console handler built and
  // nothing reaches standard output.
  void LogString(const std::string& AValue) override { Lines.push_back(AValue); }
};

// A logger without its console handler, with the documents folder in a temporary folder.
class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests out of each
    // other's folders.
    FFolder = std::filesystem::temp_directory_path() /
              ("quv_handlers_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The variable is set before any handler is built, so handlers that take a default name
    // resolve it inside this folder.
    std::filesystem::create_directories(FFolder);
    ::setenv("XDG_DOCUMENTS_DIR", FFolder.c_str(), 1);
    // Removes the console handler the logger created, so console output does not interfere with
    // file and capture checks.
    FLogger.UnregisterAllOutputHandlers();
  }
  // Runs after the test body, so the handlers the test declared locally are already gone;
  // unregistering clears the logger's list before the folder is removed.
  void TearDown() override {
    FLogger.UnregisterAllOutputHandlers();
    ::unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::remove_all(FFolder);
  }

  std::filesystem::path FFolder;
  // Constructed before SetUp runs, so it exists before the documents variable points at the test
  // folder.
  TQUVCustomLogger FLogger;
};

}  // namespace

// --- The gate -----------------------------------------------------------------------------------

TEST(HandlerGate, FiltersByLevelAndActivity) {
  using L = TQUVLoggerLogLevel;
  // One row per case: whether the handler is active, which levels pass its filter, the level of
  // the entry, and whether exactly one record must result.
  const struct {
    const char* Case;
    bool Active;
    TQUVLoggerLogLevelFilters Filters;
    L Level;
    bool Written;
  } cases[] = {
      {"new handler, Info", true, TQUVLoggerLogLevelHelper::AllLevels(), L::Info, true},
      {"new handler, All", true, TQUVLoggerLogLevelHelper::AllLevels(), L::All, true},
      {"new handler, Custom", true, TQUVLoggerLogLevelHelper::AllLevels(), L::Custom, true},
      {"only Error, Info", true, {L::Error}, L::Info, false},
      {"only Error, Error", true, {L::Error}, L::Error, true},
      {"without All, All", true, TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{L::All}, L::All, false},
      {"inactive", false, TQUVLoggerLogLevelHelper::AllLevels(), L::Info, false},
      {"level beyond Custom", true, TQUVLoggerLogLevelHelper::AllLevels(), static_cast<L>(8), false},
  };
  // Each case uses a fresh handler, so the default state (active, applying parameters, unnamed,
  // all filter bits set) is checked before the case changes it.
  for (const auto& c : cases) {
    TRecordingHandler handler;
    EXPECT_TRUE(handler.Active());
    EXPECT_TRUE(handler.ApplyOutputParameters());
    EXPECT_EQ(handler.Name(), "");
    // 0xFF sets eight bits, one per level up to Custom; the level cast to 8 has no bit there,
    // which is why the last case writes nothing even with every filter on.
    EXPECT_EQ(handler.LogLevelFilters().Bits(), 0xFFu);
    handler.SetActive(c.Active);
    handler.SetLogLevelFilters(c.Filters);
    handler.Log(RecordAt(c.Level));
    EXPECT_EQ(handler.Records.size(), c.Written ? 1u : 0u) << c.Case;
  }
}

TEST(HandlerGate, LockIsReentrantAndReleasedAfterAFailure) {
  TRecordingHandler handler;
  int depth = 0;
  // The depth counter lets the handler re-enter exactly once; the outer and inner calls each leave
  // a record, hence two.
  handler.OnLogOutput = [&](const TQUVLoggerOutputInformation& AInfo) {
    // Logging again from inside LogOutput on the same thread does not block.
    if (depth++ == 0) handler.Log(AInfo);
  };
  handler.Log(RecordAt(TQUVLoggerLogLevel::Info));
  EXPECT_EQ(handler.Records.size(), 2u);

  // The failing call must let the exception out of Log; its entry adds no record, which is why the
  // count rises from 2 only to 3.
  handler.OnLogOutput = [](const TQUVLoggerOutputInformation&) { throw rtl::EWriteError("Stream write error"); };
  EXPECT_THROW(handler.Log(RecordAt(TQUVLoggerLogLevel::Info)), rtl::EWriteError);
  handler.OnLogOutput = nullptr;
  // Another thread takes the lock again; a lock left held would make it wait for ever.
  auto other = std::async(std::launch::async, [&] { handler.Log(RecordAt(TQUVLoggerLogLevel::Info)); });
  // Bounded waiting makes a lock left held after the exception fail the test instead of hanging
  // it.
  ASSERT_EQ(other.wait_for(quv::test::Bound), std::future_status::ready);
  other.get();
  EXPECT_EQ(handler.Records.size(), 3u);
}

// --- Console ------------------------------------------------------------------------------------

TEST_F(HandlerTest, ConsoleLineHasIndentationAndNoMarkUp) {
  TCapturedConsole console;
  FLogger.RegisterOutputHandler(&console);
  // Leaves out the time stamp so the expected lines are fixed strings.
  FLogger.SetOutputs({loLogLevel, loName, loValue, loType});
  // Two indents give six leading spaces; after one Unindent the next line has three.
  FLogger.Indent();
  FLogger.Indent();
  // The tags are stripped for the console, but a lone "<" that opens no tag stays in the text.
  FLogger.Warning("<b>bold</b> and a < b");
  FLogger.Unindent();
  FLogger.Info(42);
  ASSERT_EQ(console.Lines.size(), 2u);
  EXPECT_EQ(console.Lines[0], "      [Warning][Value: bold and a < b][Type: string]");
  EXPECT_EQ(console.Lines[1], "   [Info][Value: 42][Type: Integer]");
}

TEST_F(HandlerTest, ConsoleLineOnStandardOutput) {
  // The handler every logger creates writes one line per entry.
  TQUVCustomLogger logger;
  ::testing::internal::CaptureStdout();
  logger.Info(42);
  logger.Info("äöü €");
  std::string output = ::testing::internal::GetCapturedStdout();
  // A time-stamp column precedes each line; the non-ASCII text passes through unchanged, and
  // console lines end with \n alone, unlike the file's \r\n.
  std::regex line(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\]\[Info\]\[Value: 42\]\[Type: Integer\]\n)"
                  R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\]\[Info\]\[Value: äöü €\]\[Type: string\]\n)");
  EXPECT_TRUE(std::regex_match(output, line)) << output;
}

// --- Files --------------------------------------------------------------------------------------

TEST_F(HandlerTest, TextFileHoldsOneLinePerEntry) {
  std::string file = (FFolder / "entries.log").string();
  TQUVLoggerTextOutputHandler handler(file);
  FLogger.RegisterOutputHandler(&handler);
  FLogger.SetOutputs({loLogLevel, loName, loValue, loType});
  FLogger.Info(42);
  {
    // The scope object indents for the duration of the block, so only the Error line gets the
    // three-space prefix.
    TQUVLoggerIndentation indentation(FLogger);
    FLogger.Error("<i>Grüße</i>");
  }
  // The format's expansion fills the value column, while the type column gets one entry per value,
  // hence two "[Type: Integer]".
  FLogger.InfoFormat("{%d} of {%d}", {1, 2});
  EXPECT_EQ(ReadFile(file),
            "[Info][Value: 42][Type: Integer]\r\n"
            "   [Error][Value: Grüße][Type: string]\r\n"
            "[Info][Value: 1 of 2][Type: Integer][Type: Integer]\r\n");
}

// Without a name, the handler builds one from the documents folder, the stem logging_tests and its
// own class's extension.
TEST_F(HandlerTest, DefaultFileNameTakesTheClassExtension) {
  TQUVLoggerTextOutputHandler text;
  TQUVLoggerCSVOutputHandler csv;
  EXPECT_EQ(text.FileName(), (FFolder / "logging_tests.log").string());
  EXPECT_EQ(csv.FileName(), (FFolder / "logging_tests.csv").string());
  // An explicit name is kept as given; no extension is appended.
  TQUVLoggerTextOutputHandler named((FFolder / "plain").string());
  EXPECT_EQ(named.FileName(), (FFolder / "plain").string());

  // Both handlers receive the same entry, and each writes it to its own file.
  FLogger.RegisterOutputHandlers({&text, &named});
  FLogger.SetOutputs({loValue});
  FLogger.Info("x");
  EXPECT_EQ(ReadFile(FFolder / "logging_tests.log"), "[Value: x]\r\n");
  EXPECT_EQ(ReadFile(FFolder / "plain"), "[Value: x]\r\n");
}

TEST_F(HandlerTest, ClearDeletesTheFileAndTheNextEntryCreatesIt) {
  std::filesystem::path file = FFolder / "cleared.log";
  TQUVLoggerTextOutputHandler handler(file.string());
  handler.Clear();  // no file yet: nothing happens
  FLogger.RegisterOutputHandler(&handler);
  FLogger.SetOutputs({loValue});
  FLogger.Info(1);
  // Clearing through the logger reaches the registered handler and deletes its file.
  FLogger.Clear();
  EXPECT_FALSE(std::filesystem::exists(file));
  FLogger.Info(2);
  // Only the entry logged after the clear is in the recreated file.
  EXPECT_EQ(ReadFile(file), "[Value: 2]\r\n");
}

TEST_F(HandlerTest, EmptyFileNameWritesNothingAndABadPathReachesTheCaller) {
  TQUVLoggerTextOutputHandler nowhere("");
  FLogger.RegisterOutputHandler(&nowhere);
  // With an empty name, the entry is dropped without an error.
  EXPECT_NO_THROW(FLogger.Info(1));

  // The parent folder does not exist, so opening fails and EFOpenError travels up through the
  // logger's Info to the caller.
  TQUVLoggerTextOutputHandler bad((FFolder / "missing" / "x.log").string());
  FLogger.RegisterOutputHandler(&bad);
  EXPECT_THROW(FLogger.Info(2), rtl::EFOpenError);
  std::filesystem::create_directories(FFolder / "missing");
  FLogger.Info(3);  // the handler's lock was left: it writes again
  // Once the folder exists, the same handler opens the file on the next entry.
  EXPECT_TRUE(std::filesystem::exists(FFolder / "missing" / "x.log"));
}

TEST_F(HandlerTest, EightThreadsWriteEveryLineWhole) {
  constexpr int kThreads = 8;
  constexpr int kEntries = 200;
  std::filesystem::path file = FFolder / "threads.log";
  TQUVLoggerTextOutputHandler handler(file.string());
  FLogger.RegisterOutputHandler(&handler);
  FLogger.SetOutputs({loValue});
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      // Each thread logs its own range, for example thread 3 logs 600 to 799, so all 1600 values
      // differ.
      for (int i = 0; i < kEntries; ++i) FLogger.Info(t * kEntries + i);
    });
  for (auto& thread : threads) thread.join();
  std::istringstream lines(ReadFile(file));
  std::set<std::string> seen;
  // getline splits at \n and leaves the \r, which is why the pattern ends with \r; an interleaved
  // fragment from another thread would fail the pattern.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[Value: \d+\]\r)"))) << line;
    seen.insert(line);
  }
  // Because every value is distinct, 1600 distinct well-formed lines means none was lost, split or
  // merged.
  EXPECT_EQ(seen.size(), size_t(kThreads * kEntries));
}

// Logs an entry through ALogger while the text of its first line is under way.
class TNestingFileHandler : public TQUVLoggerTextOutputHandler {
 public:
  TNestingFileHandler(std::string AFileName, TQUVCustomLogger& ALogger)
      : TQUVLoggerTextOutputHandler(std::move(AFileName)), FLogger(ALogger) {}

 protected:
  // Appends "(" and then, on the first call only, logs through the logger, which re-enters this
  // same handler before the outer text is finished.
  void GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation, std::string& AText) override {
    AText += "(";
    // exchange sets the flag and returns the old value, so only the first entry nests and the
    // inner call does not recurse further.
    if (!std::exchange(FNested, true)) FLogger.Info("inner");
    TQUVLoggerTextOutputHandler::GetOutputText(AOutputInformation, AText);
  }

 private:
  TQUVCustomLogger& FLogger;
  // Set on the first GetOutputText call and never cleared, so later entries only add the "("
  // prefix.
  bool FNested = false;
};

TEST_F(HandlerTest, LinesStayWholeWhenATextLogsOrOneLineIsLong) {
  std::filesystem::path file = FFolder / "nested.log";
  TNestingFileHandler handler(file.string(), FLogger);
  FLogger.RegisterOutputHandler(&handler);
  FLogger.SetOutputs({loValue});
  // A 100000-character value checks that a long line is written intact between its neighbours.
  const std::string longText(100000, 'x');
  FLogger.Info("outer");
  FLogger.Info(longText);
  FLogger.Info("after");
  const std::string written = ReadFile(file);
  // The inner entry's complete line lands before the outer one, and each line carries its own "("
  // prefix, so texts under construction never mix.
  const std::string expected =
      "([Value: inner]\r\n([Value: outer]\r\n([Value: " + longText + "]\r\n([Value: after]\r\n";
  // The long line is not printed when they differ.
  EXPECT_TRUE(written == expected) << written.substr(0, 80) << " ... "
                                   << written.substr(written.size() - std::min<size_t>(written.size(), 40));
}

// --- Configuration keys -------------------------------------------------------------------------

TEST_F(HandlerTest, IniKeysBaseFirstThenFileName) {
  rtl::TMemIniFile ini((FFolder / "settings.ini").string());
  TQUVLoggerTextOutputHandler written((FFolder / "a.log").string());
  written.SetActive(false);
  // Writes the base handler's keys first, then the text handler's FileName, in the order the
  // expectation lists.
  written.WriteValuesToFile(ini, "Text");
  EXPECT_EQ(ini.ReadSectionValues("Text"),
            (std::vector<std::string>{"Active=0", "ApplyOutputParameters=1", "FileName=" + (FFolder / "a.log").string()}));

  // Reading goes through SetActive, and a missing key gives its default.
  struct TActiveCounter : TQUVLoggerTextOutputHandler {
    int Sets = 0;
    // Counts calls, to show that reading Active goes through the virtual setter rather than
    // writing the field directly.
    void SetActive(bool AValue) override {
      ++Sets;
      TQUVLoggerTextOutputHandler::SetActive(AValue);
    }
  } read;
  // One section read calls SetActive exactly once.
  read.ReadValuesFromFile(ini, "Text");
  EXPECT_EQ(read.Sets, 1);
  EXPECT_FALSE(read.Active());
  EXPECT_EQ(read.FileName(), (FFolder / "a.log").string());
  // With a missing section, every key falls back to its default; FileName becomes empty rather
  // than the earlier name.
  read.ReadValuesFromFile(ini, "Missing");
  EXPECT_TRUE(read.Active());
  EXPECT_TRUE(read.ApplyOutputParameters());
  EXPECT_EQ(read.FileName(), "");
}
