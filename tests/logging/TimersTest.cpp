// Time-stamp modes, the timers and the logger's own entries at level All.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <regex>
#include <utility>

#include "LoggingTestHandlers.h"
#include "logging/QUVLoggingCore.h"
#include "platform/os/Stopwatch.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

namespace {

// A logger whose only handler keeps the records; the process-wide stopwatch starts stopped.
class TimersTest : public testing::Test {
 protected:
  // Stopping the ticks timer here puts every test on a stopped timer, since the timer belongs to
  // the process and not to this logger. Removing all handlers before registering the recording one
  // leaves it as the only handler that sees entries.
  TimersTest() {
    TQUVLoggerUtils::StopTimer(lsmTicks);
    logger.UnregisterAllOutputHandlers();
    logger.RegisterOutputHandler(&handler);
  }
  // This runs before either member is destroyed, so the logger holds no handler pointers by then.
  ~TimersTest() override { logger.UnregisterAllOutputHandlers(); }

  const TQUVLoggerOutputInformation& Last() { return handler.Records.back(); }
  // Reads the number between the opening bracket and the first blank. For "[1500 ms]", find(' ')
  // is 5, and substr(1, 4) gives "1500". Only the timer modes give a text of this shape.
  int64_t LastTimeStamp() {
    std::string text = Last().TimeStampOutput;
    return rtl::StrToInt64(text.substr(1, text.find(' ') - 1));
  }

  // Declared before the logger, so the handler is built first and destroyed last.
  TRecordingHandler handler;
  TQUVCustomLogger logger;
};

// The mode under test and a regex that the whole time-stamp column must match.
struct TModeCase {
  TQUVLoggerTimeStampOutputMode Mode;
  const char* Pattern;
};

class TimeStampModes : public TimersTest, public testing::WithParamInterface<TModeCase> {};

// The timer is started first so that the timer modes have a running timer to read.
TEST_P(TimeStampModes, ColumnShowsTheModesText) {
  logger.SetTimeStampOutputMode(GetParam().Mode);
  logger.StartTimer();
  logger.Info(42);
  EXPECT_TRUE(std::regex_match(Last().TimeStampOutput, std::regex(GetParam().Pattern))) << Last().TimeStampOutput;
}

// The absolute and delta variants of a unit share one pattern, so only the unit text and the
// digits are checked. In the date-time pattern the time part is optional.
INSTANTIATE_TEST_SUITE_P(
    Modes, TimeStampModes,
    testing::Values(TModeCase{tsomDateTime, R"(\[\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?\])"},
                    TModeCase{tsomMilliseconds, R"(\[\d+ ms\])"}, TModeCase{tsomMillisecondsDelta, R"(\[\d+ ms\])"},
                    TModeCase{tsomMicroseconds, R"(\[\d+ µs\])"}, TModeCase{tsomMicrosecondsDelta, R"(\[\d+ µs\])"},
                    TModeCase{tsomTicks, R"(\[\d+ ticks\])"}, TModeCase{tsomTicksDelta, R"(\[\d+ ticks\])"}));

// The fixture sets no mode, so this checks the default column: the entry's own TimeStamp in
// brackets.
TEST_F(TimersTest, DateTimeModeShowsTheEntrysTimeStamp) {
  logger.Info(42);
  EXPECT_EQ(Last().TimeStampOutput, "[" + rtl::DateTimeToStr(Last().TimeStamp) + "]");
}

// Ticks are nanoseconds of the monotonic clock, so bounds taken around each call hold exactly.
TEST_F(TimersTest, TimerModeSubtractsTheTimeSpentInsideTheLogger) {
  logger.SetTimeStampOutputMode(tsomTicks);
  logger.StartTimer();
  // All four bounds come from the same ticks timer as the stamps. For example, with a=100, b=160,
  // c=170 and d=230, the first stamp must lie in [100, 160] and the second in [110, 230].
  int64_t a = TQUVLoggerUtils::GetTimer(lsmTicks);
  logger.Info(1);
  int64_t b = TQUVLoggerUtils::GetTimer(lsmTicks);
  int64_t first = LastTimeStamp();
  int64_t c = TQUVLoggerUtils::GetTimer(lsmTicks);
  logger.Info(2);
  int64_t d = TQUVLoggerUtils::GetTimer(lsmTicks);
  int64_t second = LastTimeStamp();
  EXPECT_GE(first, a);
  EXPECT_LE(first, b);
  // The first entry's time inside the logger, at most b - a, is taken off.
  EXPECT_GE(second, c - (b - a));
  EXPECT_LE(second, d);
}

// The logger's time so far is taken from later time stamps in their own unit.
class TimerUnitSwitches : public TimersTest,
                          public testing::WithParamInterface<std::pair<TQUVLoggerTimeStampOutputMode, TQUVLoggerTimeStampOutputMode>> {};

// Three hundred entries in the first mode build up logger time in that mode's unit. After the
// switch, that time has to be taken off in the new unit without going negative or past the elapsed
// time.
TEST_P(TimerUnitSwitches, LaterTimeStampsStayBetweenZeroAndTheElapsedTime) {
  const auto [from, into] = GetParam();
  logger.SetTimeStampOutputMode(from);
  logger.StartTimer();
  for (int i = 0; i < 300; ++i) logger.Info(i);
  logger.SetTimeStampOutputMode(into);
  logger.Info(1);
  EXPECT_GE(LastTimeStamp(), 0);
  // The timer is read after the entry, so it bounds the stamp from above. Only milliseconds and
  // microseconds occur as target modes, which is why the choice is between those two units.
  EXPECT_LE(LastTimeStamp(), TQUVLoggerUtils::GetTimer(into == tsomMilliseconds ? lsmMilliseconds : lsmMicroseconds));
}

INSTANTIATE_TEST_SUITE_P(Modes, TimerUnitSwitches,
                         testing::Values(std::pair{tsomDateTime, tsomMilliseconds},
                                         std::pair{tsomTicks, tsomMilliseconds},
                                         std::pair{tsomMicroseconds, tsomMilliseconds},
                                         std::pair{tsomTicks, tsomMicroseconds}));

TEST_F(TimersTest, DeltaModeMeasuresFromThePreviousEntry) {
  logger.SetTimeStampOutputMode(tsomTicksDelta);
  logger.Info(1);
  int64_t a = os::TStopwatch::GetTimeStamp();
  logger.Info(2);
  int64_t b = os::TStopwatch::GetTimeStamp();
  int64_t c = os::TStopwatch::GetTimeStamp();
  logger.Info(3);
  int64_t d = os::TStopwatch::GetTimeStamp();
  int64_t third = LastTimeStamp();
  EXPECT_GE(third, (c - b) - (b - a));
  EXPECT_LE(third, d - a);
  EXPECT_TRUE(TQUVLoggerUtils::IsTimerRunning());
}

// Records[1] and [2] are the separator and the process ID. Both repeat the stamp of the Info entry
// before them.
TEST_F(TimersTest, OwnEntriesCarryTheTimeStampOfTheLastLevelEntry) {
  logger.SetTimeStampOutputMode(tsomTicks);
  logger.StartTimer();
  logger.Info(1);
  std::string stamp = Last().TimeStampOutput;
  logger.LogSeparator();
  logger.LogProcessID();
  EXPECT_EQ(handler.Records[1].TimeStampOutput, stamp);
  EXPECT_EQ(handler.Records[2].TimeStampOutput, stamp);
}

// --- Timers -------------------------------------------------------------------------------------

TEST_F(TimersTest, StartReadAndStop) {
  // A stopped timer reads 0. With false as the first argument, no call here writes an entry, which
  // the final check confirms.
  EXPECT_FALSE(logger.IsTimerRunning());
  EXPECT_EQ(logger.GetTimer(false, lsmTicks), 0);
  logger.StartTimer();
  EXPECT_TRUE(logger.IsTimerRunning());
  int64_t reading = logger.GetTimer(false, lsmTicks);
  EXPECT_GT(reading, 0);
  EXPECT_GE(logger.StopTimer(false, lsmTicks), reading);
  EXPECT_FALSE(logger.IsTimerRunning());
  EXPECT_EQ(logger.GetTimer(false, lsmTicks), 0);
  EXPECT_TRUE(handler.Records.empty());
}

// With true, each reading is also logged, using a default format chosen by its unit. Every one of
// these entries is at level All, with an empty level text and color 0.
TEST_F(TimersTest, ResultEntriesWithTheModesFormat) {
  logger.StartTimer();
  int64_t ticks = logger.GetTimer(true, lsmTicks);
  int64_t microseconds = logger.GetTimer(true, lsmMicroseconds);
  int64_t milliseconds = logger.StopTimer(true, lsmMilliseconds);
  logger.StartTimer();
  // A format that is passed in replaces the unit's default text.
  int64_t own = logger.StopTimer(true, lsmTicks, "took {%d}");
  ASSERT_EQ(handler.Records.size(), 4u);
  EXPECT_EQ(handler.Records[0].Format, "Elapsed ticks: {%d}");
  EXPECT_EQ(handler.Records[0].ValueOutput, "[Value: Elapsed ticks: " + rtl::IntToStr(ticks) + "]");
  EXPECT_EQ(handler.Records[1].Format, "Elapsed time: {%d} \xC2\xB5s");
  EXPECT_EQ(handler.Records[1].ValueOutput, "[Value: Elapsed time: " + rtl::IntToStr(microseconds) + " \xC2\xB5s]");
  EXPECT_EQ(handler.Records[2].Format, "Elapsed time: {%d} ms");
  EXPECT_EQ(handler.Records[2].ValueOutput, "[Value: Elapsed time: " + rtl::IntToStr(milliseconds) + " ms]");
  EXPECT_EQ(handler.Records[3].ValueOutput, "[Value: took " + rtl::IntToStr(own) + "]");
  for (size_t i = 0; i < handler.Records.size(); ++i) {
    const auto& record = handler.Records[i];
    EXPECT_EQ(record.ID, rtl::IntToStr(int64_t(i)));
    EXPECT_EQ(record.LogLevel, TQUVLoggerLogLevel::All);
    EXPECT_EQ(record.LogLevelOutput, "");
    EXPECT_EQ(record.OutputParameters.Color, 0u);
  }
}

// --- Self-describing entries --------------------------------------------------------------------

struct TSelfEntryCase {
  // Format and Value are functions, so the expected texts, such as the thread or process ID, are
  // computed while the test runs.
  const char* Name;
  std::function<void(TQUVCustomLogger&)> Log;
  std::function<std::string()> Format;
  std::function<std::string()> Value;
};

// Lets gtest print a case by its name in test names and failure messages.
void PrintTo(const TSelfEntryCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class SelfEntries : public TimersTest, public testing::WithParamInterface<TSelfEntryCase> {};

// The Info entry comes first so that the own entry gets ID "1". This shows that own entries share
// the entry counter.
TEST_P(SelfEntries, OneEntryAtLevelAllWhileAllIsFilteredIn) {
  logger.Info(0);
  GetParam().Log(logger);
  ASSERT_EQ(handler.Records.size(), 2u);
  const auto& record = Last();
  EXPECT_EQ(record.LogLevel, TQUVLoggerLogLevel::All);
  EXPECT_EQ(record.ID, "1");
  EXPECT_EQ(record.OutputParameters.Color, 0u);
  EXPECT_EQ(record.LogLevelOutput, "");
  EXPECT_EQ(record.Format, GetParam().Format());
  EXPECT_EQ(record.ValueOutput, "[Value: " + GetParam().Value() + "]");
}

// Neither a filter without All nor an inactive logger may write or use up an ID. The later Info
// entry therefore still gets ID "0".
TEST_P(SelfEntries, NothingWithoutAllInTheFilterOrOnAnInactiveLogger) {
  logger.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::All});
  GetParam().Log(logger);
  logger.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels());
  logger.SetActive(false);
  GetParam().Log(logger);
  logger.SetActive(true);
  logger.Info(0);
  ASSERT_EQ(handler.Records.size(), 1u);
  EXPECT_EQ(Last().ID, "0");
}

// A separator's format and value are both this line of 41 hyphens.
const std::string kHyphens(41, '-');

// Returns its argument as a std::string, so each case's lambda returns std::string.
std::string Text(const std::string& AText) { return AText; }

// In the Timer case the timer is stopped by the fixture, so the logged reading is 0 and the value
// is "t=0".
INSTANTIATE_TEST_SUITE_P(
    Operations, SelfEntries,
    testing::Values(
        TSelfEntryCase{"Separator", [](auto& l) { l.LogSeparator(); }, [] { return kHyphens; }, [] { return kHyphens; }},
        TSelfEntryCase{"SystemInformation", [](auto& l) { l.LogSystemInformation(); }, [] { return Text("{%s}"); },
                       [] { return TQUVLoggerUtils::GetSystemInformation(); }},
        TSelfEntryCase{"Locale", [](auto& l) { l.LogCurrentLocale("lang={%s}"); }, [] { return Text("lang={%s}"); },
                       [] { return "lang=" + TQUVLoggerUtils::GetCurrentLangID(); }},
        TSelfEntryCase{"ThreadID", [](auto& l) { l.LogThreadID(); }, [] { return Text("{%s}"); },
                       [] { return rtl::IntToStr(TQUVLoggerUtils::GetThreadID()); }},
        TSelfEntryCase{"ProcessID", [](auto& l) { l.LogProcessID("pid {%d}"); }, [] { return Text("pid {%d}"); },
                       [] { return "pid " + rtl::IntToStr(TQUVLoggerUtils::GetProcessID()); }},
        TSelfEntryCase{"Timer", [](auto& l) { l.GetTimer(true, lsmMilliseconds, "t={%d}"); },
                       [] { return Text("t={%d}"); }, [] { return Text("t=0"); }}));

// The logged value must fall between two readings of Now taken around the call. A format without a
// placeholder is logged as literal text, while "{%dt\"yyyy\"}" applies the quoted date format.
TEST_F(TimersTest, CurrentDateTimeIsADateTimeValue) {
  rtl::TDateTime before = rtl::Now();
  logger.LogCurrentDateTime();
  rtl::TDateTime after = rtl::Now();
  ASSERT_EQ(handler.Records.size(), 1u);
  const auto& record = Last();
  EXPECT_EQ(record.Format, "{%dt}");
  ASSERT_EQ(record.Values.size(), 1u);
  rtl::TDateTime value = record.Values[0].AsDateTime();
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
  EXPECT_EQ(record.ValueOutput, "[Value: " + rtl::DateTimeToStr(value) + "]");
  EXPECT_EQ(record.TypeOutput, "[Type: TDateTime]");
  logger.LogCurrentDateTime("yyyy");
  EXPECT_EQ(Last().ValueOutput, "[Value: yyyy]");
  logger.LogCurrentDateTime("{%dt\"yyyy\"}");
  EXPECT_EQ(Last().ValueOutput, "[Value: " + rtl::FormatDateTime("yyyy", value) + "]");
}

// A separator carries no value, so its type column stays empty.
TEST_F(TimersTest, SeparatorHasNoValue) {
  logger.LogSeparator();
  ASSERT_EQ(handler.Records.size(), 1u);
  EXPECT_TRUE(Last().Values.empty());
  EXPECT_EQ(Last().TypeOutput, "");
}

// The separator is filtered out only by the handler, so the logger still gives it ID 0 and the
// Info entry gets "1".
TEST_F(TimersTest, HandlerWithoutAllInItsFilterSkipsOwnEntriesThatStillTakeIds) {
  handler.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::All});
  logger.LogSeparator();
  logger.Info(1);
  ASSERT_EQ(handler.Records.size(), 1u);
  EXPECT_EQ(Last().ID, "1");
}

// Anonymous pages mapped and touched show in the memory figure and leave it when unmapped.
class TTouchedPages {
 public:
  // Writing every byte makes the pages resident, so they count in the memory figure. If mmap
  // fails, FMemory stays MAP_FAILED and nothing is written.
  explicit TTouchedPages(size_t ASize) : FSize(ASize) {
    FMemory = ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (FMemory != MAP_FAILED) std::memset(FMemory, 1, FSize);
  }
  ~TTouchedPages() { Unmap(); }
  bool Mapped() const { return FMemory != MAP_FAILED; }
  // Setting MAP_FAILED afterwards makes a second call, including the one in the destructor, do
  // nothing.
  void Unmap() {
    if (FMemory != MAP_FAILED) ::munmap(FMemory, FSize);
    FMemory = MAP_FAILED;
  }

 private:
  size_t FSize;
  void* FMemory;
};

// kSize is 64 MiB (67108864 bytes). Half of it is the lower bound, which leaves room for other
// changes in usage. With true, the difference is logged in MB with two decimals, so 67108864 bytes
// shows as "64.00". The false call writes no entry, so the total stays at three.
TEST_F(TimersTest, MemoryUsageAndItsDifference) {
  constexpr size_t kSize = 64u << 20;
  logger.LogMemoryUsage();
  ASSERT_EQ(handler.Records.size(), 1u);
  EXPECT_EQ(Last().Format, "Memory usage: {%bt}");
  EXPECT_THAT(Last().ValueOutput, testing::MatchesRegex(R"(\[Value: Memory usage: [0-9.]+ (Bytes|KB|MB|GB)\])"));
  {
    TTouchedPages pages(kSize);
    ASSERT_TRUE(pages.Mapped());
    uint32_t grown = logger.LogMemoryUsageDifference(true);
    EXPECT_GE(grown, kSize / 2);
    EXPECT_LT(grown, 0x80000000u);
    EXPECT_EQ(Last().ValueOutput, "[Value: Memory usage: " +
                                      rtl::FormatFloat("0.00", grown / 1048576.0) + " MB]");
    logger.LogMemoryUsage();
    pages.Unmap();
    // A drop wraps around to nearly 4 GB.
    uint32_t dropped = logger.LogMemoryUsageDifference(false);
    EXPECT_GT(dropped, 0xF0000000u);
  }
  EXPECT_EQ(handler.Records.size(), 3u);
}

TEST_F(TimersTest, MemoryUsageIsStoredOnlyWhenItsEntryIsWritten) {
  TTouchedPages pages(64u << 20);
  ASSERT_TRUE(pages.Mapped());
  logger.LogMemoryUsage();
  pages.Unmap();
  // With All filtered out, this second LogMemoryUsage neither writes an entry nor replaces the
  // stored usage, and the later difference call adds no record either.
  logger.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::All});
  logger.LogMemoryUsage();
  // Still measured against the usage taken while the pages were mapped.
  EXPECT_GT(logger.LogMemoryUsageDifference(true), 0xF0000000u);
  EXPECT_EQ(handler.Records.size(), 1u);
}

}  // namespace
