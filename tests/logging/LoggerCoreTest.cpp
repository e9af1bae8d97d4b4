/*
 * Exercises the logger core with gtest, mostly through a fixture logger whose only output handler
 * is a recording handler, so each test can log and then inspect the records handed over: ids,
 * levels, colours, indentation and column texts. Small subclasses count calls of the
 * application-event slots, answer validations with a fixed result while noting each value asked,
 * and override ParseOutputResult to see the columns before the base class fills them. The tests
 * cover defaults, id numbering across filtered, refused and failed calls, the order in which
 * registered handlers, managed handlers and OnOutput are reached, logging again from inside a
 * handler, format checks when a format is set, handler ownership, and logging from several threads
 * while settings change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "tests/WaitBound.h"
#include "tests/logging/LoggingTestHandlers.h"

namespace {

// A logger whose only handler records; the console handler every logger creates is removed.
class LoggerTest : public ::testing::Test {
 protected:
  // Removes every handler first, including the console handler a new logger manages, so the
  // recorder alone sees each entry; the recorder is registered rather than added as managed, so it
  // stays owned by the fixture.
  void SetUp() override {
    FLogger.UnregisterAllOutputHandlers();
    FLogger.RegisterOutputHandler(&FRecorder);
  }
  // FLogger is declared after FRecorder and is destroyed first anyway, but unregistering here
  // leaves the logger holding no pointer to the recorder once the test body ends.
  void TearDown() override { FLogger.UnregisterAllOutputHandlers(); }

  // Returns the recorder's vector by reference, so a reference to an element can be invalidated by
  // a later entry; the tests take Records() again after each log call.
  const std::vector<TQUVLoggerOutputInformation>& Records() const { return FRecorder.Records; }
  // Copies the ID of each record in arrival order, so a test can compare the whole numbering at
  // once, e.g. {"0", "1"} after two accepted entries.
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& r : FRecorder.Records) ids.push_back(r.ID);
    return ids;
  }

  // Declared before FLogger so that, by member destruction order, it outlives the logger.
  TRecordingHandler FRecorder;
  TTestLogger FLogger;
};

// Counts the calls of the application-event slots.
class TEventCountingLogger : public TQUVCustomLogger {
 public:
  // Incremented by CreateApplicationEvents; ExceptionHandlingCallsTheEventSlotsEveryTime expects
  // it to count every SetExceptionHandling(true), even a repeated one.
  int Created = 0;
  int Destroyed = 0;

 protected:
  void CreateApplicationEvents() override { ++Created; }
  void DestroyApplicationEvents() override { ++Destroyed; }
};

// A validation with a fixed answer that counts the values it is asked about.
class TCountingValidation : public QUVLoggerBaseValidation {
 public:
  // Passes false and TQUVLoggerLogLevel::All to the base; AFormat is the format this validation
  // adds to an entry, which the tests expect to be joined with a space, e.g. "{%d}" and "(x)" give
  // "{%d} (x)".
  TCountingValidation(bool AHolds, std::string AFormat = {})
      : QUVLoggerBaseValidation(false, TQUVLoggerLogLevel::All, std::move(AFormat)), FHolds(AHolds) {}
  // Mutable because Validate is const; it keeps each value's ToString in the order asked, so a
  // test can tell which values reached this validation and which never did.
  mutable std::vector<std::string> Asked;
  // Ignores the value apart from noting it; in these tests an answer of true makes the logger
  // refuse the entry and false lets it through.
  bool Validate(const rtti::TValue& AValue) const override {
    Asked.push_back(AValue.ToString());
    return FHolds;
  }

 private:
  bool FHolds;
};

}  // namespace

// Pins the settings of a logger built without changes: active, exception handling off, no
// registered handlers but one managed console handler, and the default column formats whose {%s},
// {%dt} and {%bt} placeholders are filled per entry.
TEST(LoggerDefaults, NewLogger) {
  TQUVCustomLogger logger;
  EXPECT_TRUE(logger.Active());
  EXPECT_EQ(logger.Outputs().Bits(), 0xF1u);
  EXPECT_EQ(logger.Filters().Bits(), 0x0Fu);
  EXPECT_EQ(logger.LogLevelFilters().Bits(), 0xFFu);
  EXPECT_EQ(logger.TimeStampOutputMode(), tsomDateTime);
  EXPECT_FALSE(logger.ExceptionHandling());
  EXPECT_EQ(logger.CustomLogLevel(), 0);
  EXPECT_EQ(logger.Version(), "1.5.1.0");
  EXPECT_TRUE(logger.OutputHandlers().empty());
  ASSERT_EQ(logger.ManagedOutputHandlers().size(), 1u);
  EXPECT_EQ(logger.ManagedOutputHandlers()[0]->ClassName(), "TQUVLoggerConsoleOutputHandler");
  const TQUVLoggerOutputFormats& formats = *logger.OutputFormats();
  EXPECT_EQ(formats.TimeStampFormat(), "[{%dt}]");
  EXPECT_EQ(formats.ProcessIDFormat(), "[{%s}]");
  EXPECT_EQ(formats.ThreadIDFormat(), "[{%s}]");
  EXPECT_EQ(formats.MemoryUsageFormat(), "[Memory usage: {%bt}]");
  EXPECT_EQ(formats.LogLevelFormat(), "[{%s}]");
  EXPECT_EQ(formats.NameFormat(), "[Name: {%s}]");
  EXPECT_EQ(formats.ValueFormat(), "[Value: {%s}]");
  EXPECT_EQ(formats.TypeFormat(), "[Type: {%s}]");
}

// Ids are decimal strings that start at "0" and grow by one per accepted entry; a single value
// gets one empty name and an empty Format, and only the columns in Outputs get text, so the
// process id column stays empty while the time stamp column is filled.
TEST_F(LoggerTest, FirstEntryAndItsRecord) {
  FLogger.Info(42);
  ASSERT_EQ(Records().size(), 1u);
  const TQUVLoggerOutputInformation& info = Records()[0];
  EXPECT_EQ(info.ID, "0");
  EXPECT_EQ(info.LogLevel, TQUVLoggerLogLevel::Info);
  EXPECT_EQ(info.OutputParameters.Color, 0u);
  EXPECT_EQ(info.ValueNames, (TQUVLoggerStringArray{""}));
  EXPECT_EQ(info.Format, "");
  EXPECT_EQ(info.Outputs.Bits(), 0xF1u);
  EXPECT_EQ(info.Indent, 0);
  // Host, process and thread are compared with the same utility calls made on this thread, so the
  // entry is stamped with the calling thread's data.
  EXPECT_EQ(info.Host, TQUVLoggerUtils::GetIPAddress());
  EXPECT_EQ(info.ProcessID, TQUVLoggerUtils::GetProcessID());
  EXPECT_EQ(info.ThreadID, TQUVLoggerUtils::GetThreadID());
  EXPECT_GT(info.MemoryUsage, 0u);
  EXPECT_GT(info.TimeStamp.Value, 40000.0);
  EXPECT_EQ(info.LogLevelOutput, "[Info]");
  EXPECT_EQ(info.ValueOutput, "[Value: 42]");
  EXPECT_EQ(info.TypeOutput, "[Type: Integer]");
  EXPECT_EQ(info.NameOutput, "");
  EXPECT_TRUE(info.ProcessIDOutput.empty());  // column not in Outputs
  EXPECT_FALSE(info.TimeStampOutput.empty());

  FLogger.Info(43);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"0", "1"}));
}

// Calls each level method through a member pointer with empty names and validations, so one loop
// checks the level, its default colour and the level column, which is the level name inside the
// default "[{%s}]" brackets.
TEST_F(LoggerTest, EveryLevelWithItsColour) {
  const struct {
    void (TQUVCustomLogger::*Operation)(const rtti::TValue&, const TQUVLoggerStringArray&,
                                        const TQUVLoggerBaseValidationArray&);
    TQUVLoggerLogLevel Level;
    TAlphaColor Color;
  } cases[] = {
      {&TQUVCustomLogger::Trace, TQUVLoggerLogLevel::Trace, 0xFF0000FF},
      {&TQUVCustomLogger::Debug, TQUVLoggerLogLevel::Debug, 0xFF2E8B57},
      {&TQUVCustomLogger::Info, TQUVLoggerLogLevel::Info, 0},
      {&TQUVCustomLogger::Warning, TQUVLoggerLogLevel::Warning, 0xFFFFA500},
      {&TQUVCustomLogger::Error, TQUVLoggerLogLevel::Error, 0xFFFF0000},
      {&TQUVCustomLogger::Exception, TQUVLoggerLogLevel::Exception, 0xFF8B008B},
      {&TQUVCustomLogger::Custom, TQUVLoggerLogLevel::Custom, 0xFFF0F8FF},
  };
  for (const auto& c : cases) (FLogger.*c.Operation)("x", {}, {});
  ASSERT_EQ(Records().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Records()[i].LogLevel, cases[i].Level);
    EXPECT_EQ(Records()[i].OutputParameters.Color, cases[i].Color);
    EXPECT_EQ(Records()[i].LogLevelOutput, "[" + TQUVLoggerLogLevelHelper::ToString(cases[i].Level) + "]");
  }
  // An explicit TQUVLoggerOutputParameters replaces the level's default colour for that entry
  // only.
  FLogger.Warning("y", TQUVLoggerOutputParameters::Create(0x11223344));
  EXPECT_EQ(Records().back().OutputParameters.Color, 0x11223344u);
}

// Entries removed by the level filter or by an inactive logger never take an id, for single
// values, format calls and value lists alike, so the first entry after both gates reopen is
// numbered "0".
TEST_F(LoggerTest, FilteredEntriesTakeNoId) {
  FLogger.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::Error});
  FLogger.Error(1);
  FLogger.ErrorFormat("{%d}", {1});
  FLogger.ErrorValues({1, 2});
  FLogger.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels());
  FLogger.SetActive(false);
  FLogger.Info(2);
  FLogger.InfoFormat("{%d}", {2});
  FLogger.SetActive(true);
  EXPECT_TRUE(Records().empty());
  FLogger.Info(3);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"0"}));
}

TEST_F(LoggerTest, IdsCountEveryEntryThatPassesTheGate) {
  // An empty value and a refused validation log nothing but still take their number.
  FLogger.Info(rtti::TValue());
  // Traced: the empty value takes "0" and writes nothing, the refused 5 takes "1" and writes
  // nothing, and 6 is written as "2".
  TCountingValidation holds(true);  // a non-reversed validation refuses values that pass its test
  FLogger.Info(5, {}, {&holds});
  FLogger.Info(6);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2"}));

  // Each element of a value list becomes its own entry with its own id and type, so the three
  // values are written as "3", "4" and "5", and the string element reports type string.
  FLogger.InfoValues({1, "a", 2.5});
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2", "3", "4", "5"}));
  EXPECT_EQ(Records()[2].ValueOutput, "[Value: a]");
  EXPECT_EQ(Records()[2].TypeOutput, "[Type: string]");
}

// Formats of passing validations are joined with a space in list order and applied to the value,
// so 5 through "{%d} (x)" becomes "5 (x)" inside the value column.
TEST_F(LoggerTest, ValidationsFormatsAndTheirOrder) {
  TCountingValidation first(false, "{%d}");
  TCountingValidation second(false, "(x)");
  FLogger.Info(5, TQUVLoggerStringArray{}, {&first, &second});
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].Format, "{%d} (x)");
  EXPECT_EQ(Records()[0].ValueOutput, "[Value: 5 (x)]");

  // Once one refuses, the later ones are not asked.
  TCountingValidation refuses(true);
  TCountingValidation later(false);
  FLogger.Info(6, TQUVLoggerStringArray{}, {&refuses, &later});
  // The refused entry adds no record, so the count stays at the one from the first call.
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_TRUE(later.Asked.empty());
}

// A format call keeps its values unnamed and the caller's format as Format; the value column is
// the expanded format, and the type column repeats the type format once per value.
TEST_F(LoggerTest, FormatEntry) {
  TCountingValidation validation(false);
  FLogger.InfoFormat("{%d}-{%d}", {1, 2}, {&validation});
  ASSERT_EQ(Records().size(), 1u);
  const TQUVLoggerOutputInformation& info = Records()[0];
  EXPECT_EQ(info.Values.size(), 2u);
  EXPECT_TRUE(info.ValueNames.empty());
  EXPECT_EQ(info.Format, "{%d}-{%d}");
  EXPECT_EQ(info.ValueOutput, "[Value: 1-2]");
  EXPECT_EQ(info.TypeOutput, "[Type: Integer][Type: Integer]");
  // Value i is asked against validation i only; the second value has none.
  EXPECT_EQ(validation.Asked, (std::vector<std::string>{"1"}));

  // One value is asked against every validation.
  TCountingValidation a(false), b(false);
  FLogger.WarningFormat("{%s}", {"v"}, {&a, &b});
  EXPECT_EQ(a.Asked, (std::vector<std::string>{"v"}));
  EXPECT_EQ(b.Asked, (std::vector<std::string>{"v"}));
  EXPECT_EQ(Records().back().ValueOutput, "[Value: v]");
}

// An exception, given by pointer for an rtl exception or by reference for a std exception, is
// logged as one value whose text is its message and whose type is its class name.
TEST_F(LoggerTest, ExceptionIsOneValue) {
  rtl::EConvertError error("'x' is not a valid integer value");
  FLogger.Error(&error);
  std::runtime_error plain("disk full");
  FLogger.Error(plain);
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].ValueOutput, "[Value: 'x' is not a valid integer value]");
  EXPECT_EQ(Records()[0].TypeOutput, "[Type: EConvertError]");
  EXPECT_EQ(Records()[1].ValueOutput, "[Value: disk full]");
  EXPECT_EQ(Records()[1].TypeOutput, "[Type: std::runtime_error]");
}

// Traced: two indents give depth 2, three unindents from 2 stop at 0 rather than going below it,
// and Indent on an inactive logger returns false and changes nothing, so the third entry is still
// at 0.
TEST_F(LoggerTest, Indentation) {
  FLogger.Indent();
  FLogger.Indent();
  FLogger.Info(1);
  FLogger.Unindent();
  FLogger.Unindent();
  FLogger.Unindent();
  FLogger.Info(2);
  FLogger.SetActive(false);
  EXPECT_FALSE(FLogger.Indent());
  FLogger.SetActive(true);
  FLogger.Info(3);
  ASSERT_EQ(Records().size(), 3u);
  EXPECT_EQ(Records()[0].Indent, 2);
  EXPECT_EQ(Records()[1].Indent, 0);
  EXPECT_EQ(Records()[2].Indent, 0);
}

// TQUVLoggerIndentation indents when built and unindents when destroyed, so stack unwinding from
// the throw brings the depth back: the entry inside the scope is one deep and the one after it is
// at 0.
TEST_F(LoggerTest, IndentationIsRestoredWhenAnExceptionLeavesTheScope) {
  auto work = [&] {
    TQUVLoggerIndentation indentation(FLogger);
    FLogger.Info("inside");
    throw std::runtime_error("failed");
  };
  EXPECT_THROW(work(), std::runtime_error);
  FLogger.Info("after");
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].Indent, 1);
  EXPECT_EQ(Records()[1].Indent, 0);

  // A scope opened on an inactive logger takes nothing back.
  FLogger.Indent();
  FLogger.SetActive(false);
  { TQUVLoggerIndentation inactive(FLogger); }
  FLogger.SetActive(true);
  // Depth 1 shows that the manual Indent above survives the scope opened and closed while the
  // logger was inactive.
  FLogger.Info("still one deep");
  EXPECT_EQ(Records().back().Indent, 1);
}

// Clear calls each registered handler before each managed one, restarts the ids so the next entry
// is "0" again, and leaves the indentation depth as it was.
TEST_F(LoggerTest, ClearRestartsIdsAndClearsHandlersInOrder) {
  std::vector<std::string> journal;
  TRecordingHandler unmanaged("u", &journal);
  FLogger.RegisterOutputHandler(&unmanaged);
  FLogger.AddManagedOutputHandler(std::make_unique<TRecordingHandler>("m", &journal));
  FLogger.Indent();
  FLogger.Info(1);
  FLogger.Info(2);
  // Drops the journal lines of the two entries so that only the clear calls are compared.
  journal.clear();
  FLogger.Clear();
  EXPECT_EQ(journal, (std::vector<std::string>{"clear u", "clear m"}));
  FLogger.Info(3);
  EXPECT_EQ(Records().back().ID, "0");
  EXPECT_EQ(Records().back().Indent, 1);  // the depth stays
  // The stack handler is unregistered before it goes out of scope; the managed one belongs to the
  // logger and needs no such step.
  FLogger.UnregisterOutputHandler(&unmanaged);
}

// Handlers are reached in two groups, registered ones in registration order and then managed ones
// in the order added, however the two kinds were interleaved, and OnOutput comes last with the
// logger as sender.
TEST_F(LoggerTest, UnmanagedHandlersFirstThenManagedThenOnOutput) {
  std::vector<std::string> journal;
  TRecordingHandler first("u1", &journal), second("u2", &journal);
  // Removes the fixture recorder too, so the journal holds only the lines of these handlers.
  FLogger.UnregisterAllOutputHandlers();
  FLogger.AddManagedOutputHandler(std::make_unique<TRecordingHandler>("m1", &journal));
  FLogger.RegisterOutputHandlers({&first, &second});
  FLogger.AddManagedOutputHandler(std::make_unique<TRecordingHandler>("m2", &journal));
  std::string seenId;
  FLogger.OnOutput = [&](rtl::TObject* Sender, const TQUVLoggerOutputInformation& AInfo) {
    EXPECT_EQ(Sender, &FLogger);
    journal.push_back("OnOutput");
    seenId = AInfo.ID;
  };
  FLogger.Info(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"u1", "u2", "m1", "m2", "OnOutput"}));
  EXPECT_EQ(seenId, "0");
  EXPECT_EQ(first.Records[0].ID, "0");
  FLogger.UnregisterAllOutputHandlers();
}

// A handler that throws makes the log call throw the same exception, and the handlers after it,
// the managed one and OnOutput are skipped for that entry.
TEST_F(LoggerTest, ThrowingHandlerStopsTheLaterOnes) {
  std::vector<std::string> journal;
  TRecordingHandler first("first", &journal), throwing("throwing", &journal);
  throwing.OnLogOutput = [](const TQUVLoggerOutputInformation&) { throw rtl::EWriteError("Stream write error"); };
  FLogger.UnregisterAllOutputHandlers();
  FLogger.RegisterOutputHandlers({&first, &throwing});
  FLogger.AddManagedOutputHandler(std::make_unique<TRecordingHandler>("managed", &journal));
  FLogger.OnOutput = [&](rtl::TObject*, const TQUVLoggerOutputInformation&) { journal.push_back("OnOutput"); };

  EXPECT_THROW(FLogger.Info(1), rtl::EWriteError);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "throwing"}));
  // The first handler wrote the failed call's entry, so its number stays used; the handler
  // can be used again.
  throwing.OnLogOutput = nullptr;
  journal.clear();
  FLogger.Info(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "throwing", "managed", "OnOutput"}));
  // Traced: first wrote "0" during the failed call and "1" now, so the failed call's id was not
  // given back.
  EXPECT_EQ(first.Records.back().ID, "1");
  FLogger.UnregisterAllOutputHandlers();
}

// Each case clears the logger so ids start at "0", makes the call fail, then logs Info(1) and
// reads the id it got: "0" means the failed call gave its id back, "1" that the id stayed used.
TEST_F(LoggerTest, AFailedCallGivesItsIdBackOnlyWhenNoneOfItsEntriesReachedAHandler) {
  const struct {
    const char* Name;
    // The handler fails from the call's entry with this number on (from 1); with 0 the value
    // column fails, before the entry goes out.
    int HandlerFailsFrom;
    std::function<void(TQUVCustomLogger&)> Call;
    const char* NextID;
    // With ids, a handler registered before the failing one, and every id it wrote.
    std::vector<std::string> WriterIDs;
  } cases[] = {
      {"value, column fails", 0, [](TQUVCustomLogger& L) { L.Warning("x"); }, "0", {}},
      {"format, column fails", 0, [](TQUVCustomLogger& L) { L.WarningFormat("{%s}", {"x"}); }, "0", {}},
      {"value, handler fails", 1, [](TQUVCustomLogger& L) { L.Warning("x"); }, "0", {}},
      {"own entry, handler fails", 1, [](TQUVCustomLogger& L) { L.LogSeparator(); }, "0", {}},
      {"array, handler fails on the array", 1, [](TQUVCustomLogger& L) { L.Warning(std::vector<int>{1, 2}); }, "0", {}},
      // The array's own entry went out with the call's id.
      {"array, handler fails on an element", 2, [](TQUVCustomLogger& L) { L.Warning(std::vector<int>{1, 2}); }, "1", {}},
      // The earlier handler wrote the entry before the later one failed on it.
      {"value, a later handler fails", 1, [](TQUVCustomLogger& L) { L.Warning("x"); }, "1", {"0", "1"}},
  };
  for (const auto& c : cases) {
    FLogger.Clear();
    TRecordingHandler writer;
    FLogger.UnregisterAllOutputHandlers();
    // The writer is registered ahead of the recorder only in cases that list its ids, so only
    // there can an entry reach a handler before the recorder fails.
    if (!c.WriterIDs.empty()) FLogger.RegisterOutputHandler(&writer);
    FLogger.RegisterOutputHandler(&FRecorder);
    int entries = 0;
    if (c.HandlerFailsFrom > 0) {
      FRecorder.OnLogOutput = [&](const TQUVLoggerOutputInformation&) {
        // entries counts every entry the recorder receives in this case, so with HandlerFailsFrom
        // 2 the array's own entry passes and the first element's entry throws.
        if (++entries >= c.HandlerFailsFrom) throw rtl::EWriteError("Stream write error");
      };
    } else {
      // This value format together with an OnCustomFormat that throws makes building the value
      // column fail, before any handler sees the entry.
      FLogger.OutputFormats()->SetValueFormat("[{%q}]");
      FLogger.OnCustomFormat = [](rtl::TObject*, const rtti::TValue&, const std::string&, std::string&) {
        throw rtl::EConvertError("no value");
      };
    }
    EXPECT_ANY_THROW(c.Call(FLogger)) << c.Name;
    // Restores the hook, the custom format and the value format before the probe entry, so the
    // probe cannot fail in the same way.
    FRecorder.OnLogOutput = nullptr;
    FLogger.OnCustomFormat = nullptr;
    FLogger.OutputFormats()->SetValueFormat("[Value: {%s}]");
    FLogger.Info(1);
    EXPECT_EQ(Ids().back(), c.NextID) << c.Name;
    std::vector<std::string> written;
    for (const auto& record : writer.Records) written.push_back(record.ID);
    EXPECT_EQ(written, c.WriterIDs) << c.Name;
    // writer is local to the loop body, so it is unregistered before it is destroyed.
    FLogger.UnregisterOutputHandler(&writer);
  }
}

// A handler may log again from its callback; the expected order {"1", "0"} means the inner entry's
// record lands before the outer one's, while registering a handler from a callback throws
// EInvalidOperation and leaves one handler.
TEST_F(LoggerTest, HandlerMayLogAgainButNotChangeTheHandlers) {
  FRecorder.OnLogOutput = [&](const TQUVLoggerOutputInformation& AInfo) {
    if (AInfo.ID == "0") FLogger.Warning("from inside a handler");
  };
  FLogger.Info("outer");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "0"}));  // the inner entry is written first

  TRecordingHandler another;
  FRecorder.OnLogOutput = [&](const TQUVLoggerOutputInformation&) { FLogger.RegisterOutputHandler(&another); };
  EXPECT_THROW(FLogger.Info("x"), rtl::EInvalidOperation);
  FRecorder.OnLogOutput = nullptr;
  EXPECT_EQ(FLogger.OutputHandlers().size(), 1u);
}

// Records are reused from entry to entry; an entry logged while another is being handed over
// must not touch the record the handlers are reading.
TEST_F(LoggerTest, EntryLoggedFromAHandlerLeavesTheOuterRecordAlone) {
  // Reads the outer record after the inner entry was logged; still seeing "[Value: outer]" shows
  // the inner entry was built in a record of its own.
  std::string outerValueAfterInner;
  FRecorder.OnLogOutput = [&](const TQUVLoggerOutputInformation& AInfo) {
    // Only the outer entry, id "0", logs again, so the inner entry does not start another one.
    if (AInfo.ID != "0") return;
    FLogger.Warning("inner");
    outerValueAfterInner = AInfo.ValueOutput;
  };
  FLogger.Info("outer");
  EXPECT_EQ(outerValueAfterInner, "[Value: outer]");
  FRecorder.OnLogOutput = nullptr;
  // A later entry with fewer columns shows none of the texts of the entries before it.
  FLogger.SetOutputs({loValue});
  FLogger.Info(7);
  const TQUVLoggerOutputInformation& last = FRecorder.Records.back();
  EXPECT_EQ(last.ValueOutput, "[Value: 7]");
  // Concatenating the four texts checks in one comparison that all of them are empty.
  EXPECT_EQ(last.TimeStampOutput + last.LogLevelOutput + last.TypeOutput + last.NameOutput, "");
  EXPECT_EQ(last.Values.size(), 1u);
  EXPECT_EQ(last.ValueNames, (TQUVLoggerStringArray{""}));
}

// A thread's record keeps the column texts its next entry would write again; every entry still
// shows its own texts, whatever changed since the one before.
TEST_F(LoggerTest, EveryEntryShowsItsOwnColumnsWhateverTheEntryBeforeIt) {
  // Starts from Outputs made from bits 0xFF, under which the steps expect level, type, process,
  // thread and time stamp columns to be filled.
  FLogger.SetOutputs(TQUVLoggerOutputs::FromBits(0xFF));
  const std::string pid = "[" + std::to_string(TQUVLoggerUtils::GetProcessID()) + "]";
  const std::string tid = "[" + std::to_string(TQUVLoggerUtils::GetThreadID()) + "]";
  // Level and Type are the expected column texts; ProcessAndThread is the expected process id
  // column followed by the thread id column.
  struct TStep {
    std::function<void()> Log;
    const char* Level;
    const char* Type;
    std::string ProcessAndThread;
  };
  // Format changes take effect from the entry after them, and LogProcessID writes an entry with an
  // empty level column and an Int64 value.
  const TStep steps[] = {
      {[&] { FLogger.Info(42); }, "[Info]", "[Type: Integer]", pid + tid},
      {[&] { FLogger.Warning(43); }, "[Warning]", "[Type: Integer]", pid + tid},
      {[&] { FLogger.Warning("text"); }, "[Warning]", "[Type: string]", pid + tid},
      {[&] { FLogger.LogProcessID(); }, "", "[Type: Int64]", pid + tid},
      {[&] { FLogger.Info(1.5); }, "[Info]", "[Type: Double]", pid + tid},
      {[&] { FLogger.OutputFormats()->SetLogLevelFormat("<{%s}>"); FLogger.Info(1.5); }, "<Info>", "[Type: Double]",
       pid + tid},
      {[&] { FLogger.OutputFormats()->SetTypeFormat("({%s})"); FLogger.Info(2); }, "<Info>", "(Integer)", pid + tid},
      {[&] {
         // Dropping type and thread from Outputs empties those columns for this entry only; the
         // next step restores the bits and expects both texts back.
         TQUVLoggerOutputs fewer = TQUVLoggerOutputs::FromBits(0xFF);
         fewer.Exclude(loType);
         fewer.Exclude(loThreadID);
         FLogger.SetOutputs(fewer);
         FLogger.Info(3);
       },
       "<Info>", "", pid},
      {[&] { FLogger.SetOutputs(TQUVLoggerOutputs::FromBits(0xFF)); FLogger.Info(4); }, "<Info>", "(Integer)",
       pid + tid},
      {[&] { FLogger.InfoFormat("{%d}-{%s}", {5, "x"}); }, "<Info>", "(Integer)(string)", pid + tid},
      {[&] { FLogger.Info(6); }, "<Info>", "(Integer)", pid + tid},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Log();
    ASSERT_FALSE(Records().empty());
    const TQUVLoggerOutputInformation& record = Records().back();
    EXPECT_EQ(record.LogLevelOutput, steps[i].Level) << i;
    EXPECT_EQ(record.TypeOutput, steps[i].Type) << i;
    EXPECT_EQ(record.ProcessIDOutput + record.ThreadIDOutput, steps[i].ProcessAndThread) << i;
    // The time stamp column must match the entry's own TimeStamp run through rtl::DateTimeToStr
    // and bracketed, whichever entry came before it.
    EXPECT_EQ(record.TimeStampOutput, "[" + rtl::DateTimeToStr(record.TimeStamp) + "]") << i;
  }
}

// Entries across a change of the second show their own time stamps, and one within the same
// second the kept column.
TEST_F(LoggerTest, TimeStampColumnFollowsTheSecond) {
  // Each entry is copied out and the recorder emptied, so Records().back() is always the entry
  // just logged.
  std::vector<TQUVLoggerOutputInformation> entries;
  const auto logOne = [&] {
    FLogger.Info(1);
    entries.push_back(Records().back());
    FRecorder.Records.clear();
  };
  logOne();
  logOne();
  // Until the clock shows another second, which it does within one however busy the machine.
  const std::string first = rtl::DateTimeToStr(entries.front().TimeStamp);
  // quv::test::Bound caps the wait, so the loop ends even if the clock never shows another second
  // within it.
  const auto until = std::chrono::steady_clock::now() + quv::test::Bound;
  while (rtl::DateTimeToStr(rtl::Now()) == first && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  logOne();
  std::set<std::string> seconds;
  for (const TQUVLoggerOutputInformation& entry : entries) {
    EXPECT_EQ(entry.TimeStampOutput, "[" + rtl::DateTimeToStr(entry.TimeStamp) + "]");
    seconds.insert(entry.TimeStampOutput);
  }
  // Three entries with at least two different time stamp texts show the entry after the change did
  // not keep the earlier second's text.
  EXPECT_GE(seconds.size(), 2u);
}

// A logger with its own ParseOutputResult, or one that fails in a column, finds the columns
// empty again at the next entry.
class TOwnResultLogger : public TQUVCustomLogger {
 public:
  // Holds the time stamp, level and type texts as they were when ParseOutputResult was entered,
  // before the base class filled them.
  std::string SeenBefore;

 protected:
  // Changes Host only for Error entries, then lets the base class build the columns from the
  // changed record.
  void ParseOutputResult(TQUVLoggerOutputInformation& AInfo) override {
    SeenBefore = AInfo.TimeStampOutput + AInfo.LogLevelOutput + AInfo.TypeOutput;
    if (AInfo.LogLevel == TQUVLoggerLogLevel::Error) AInfo.Host = "changed " + AInfo.Host;
    TQUVCustomLogger::ParseOutputResult(AInfo);
  }
};

// plain and own share one recorder; plain logs first on the same thread, so any text it left
// behind would show up in own's first entry.
TEST(LoggerColumns, OwnParseOutputResultFindsTheColumnsEmpty) {
  TRecordingHandler recorder;
  TQUVCustomLogger plain;
  TOwnResultLogger own;
  for (TQUVCustomLogger* logger : {static_cast<TQUVCustomLogger*>(&plain), static_cast<TQUVCustomLogger*>(&own)}) {
    logger->UnregisterAllOutputHandlers();
    logger->RegisterOutputHandler(&recorder);
  }
  // The plain logger's entry leaves its texts in the thread's record.
  plain.Info(1);
  own.Info(2);
  EXPECT_EQ(own.SeenBefore, "");
  EXPECT_EQ(recorder.Records.back().LogLevelOutput, "[Info]");
  // A host it changed in one entry is not the next one's.
  own.Error(3);
  own.Info(4);
  // The Info after the Error has the same host as the first record, so the change made on the
  // Error entry was not carried over.
  EXPECT_EQ(recorder.Records.back().Host, recorder.Records.front().Host);
  for (TQUVCustomLogger* logger : {static_cast<TQUVCustomLogger*>(&plain), static_cast<TQUVCustomLogger*>(&own)})
    logger->UnregisterAllOutputHandlers();
}

// Traced: the first Info leaves texts behind, the Warning fails while building its value column,
// and the Error after it must show only its own level, value and type.
TEST_F(LoggerTest, AColumnThatFailsLeavesTheNextEntryWhole) {
  FLogger.Info(1);
  FLogger.OutputFormats()->SetValueFormat("[{%q}]");
  FLogger.OnCustomFormat = [](rtl::TObject*, const rtti::TValue&, const std::string&, std::string&) {
    throw rtl::EConvertError("no value");
  };
  EXPECT_THROW(FLogger.Warning("x"), rtl::EConvertError);
  FLogger.OnCustomFormat = nullptr;
  FLogger.OutputFormats()->SetValueFormat("[Value: {%s}]");
  FLogger.Error("y");
  const TQUVLoggerOutputInformation& record = Records().back();
  EXPECT_EQ(record.LogLevelOutput + record.ValueOutput + record.TypeOutput, "[Error][Value: y][Type: string]");
}

// Each SetExceptionHandling(true) calls CreateApplicationEvents, even when handling is already on,
// so two calls give 2, and turning it off calls DestroyApplicationEvents once.
TEST(LoggerEvents, ExceptionHandlingCallsTheEventSlotsEveryTime) {
  TEventCountingLogger logger;
  logger.SetExceptionHandling(true);
  logger.SetExceptionHandling(true);
  EXPECT_EQ(logger.Created, 2);
  logger.SetExceptionHandling(false);
  EXPECT_EQ(logger.Destroyed, 1);
}

// DoApplicationException writes nothing while exception handling is off; once on,
// OnHandleException decides through AOutput whether an entry is written.
TEST_F(LoggerTest, ApplicationException) {
  std::runtime_error error("unhandled");
  FLogger.DoApplicationException(nullptr, &error);
  EXPECT_TRUE(Records().empty());  // exception handling is off

  FLogger.SetExceptionHandling(true);
  bool output = false;
  FLogger.OnHandleException = [&](rtl::TObject* Sender, const std::exception& E, bool& AOutput) {
    EXPECT_EQ(Sender, &FLogger);
    EXPECT_STREQ(E.what(), "unhandled");
    AOutput = output;
  };
  FLogger.DoApplicationException(nullptr, &error);
  EXPECT_TRUE(Records().empty());
  output = true;
  FLogger.DoApplicationException(nullptr, &error);
  // A null exception writes nothing and does not call OnHandleException with a reference to it.
  FLogger.DoApplicationException(nullptr, nullptr);
  ASSERT_EQ(Records().size(), 1u);
  // Of the three calls made after enabling, only the one with output true writes, at Exception
  // level with that level's colour.
  EXPECT_EQ(Records()[0].ID, "0");  // the suppressed one took no number
  EXPECT_EQ(Records()[0].LogLevel, TQUVLoggerLogLevel::Exception);
  EXPECT_EQ(Records()[0].OutputParameters.Color, 0xFF8B008Bu);
  EXPECT_EQ(Records()[0].ValueOutput, "[Value: unhandled]");
}

// Each mode replaces the time stamp format with its own default, and each delta mode has the same
// format as its plain counterpart.
TEST(LoggerSettings, TimeStampModeSetsItsFormat) {
  TQUVCustomLogger logger;
  const std::pair<TQUVLoggerTimeStampOutputMode, const char*> cases[] = {
      {tsomMilliseconds, "[{%d} ms]"},      {tsomMicroseconds, "[{%d} µs]"},      {tsomTicks, "[{%d} ticks]"},
      {tsomMillisecondsDelta, "[{%d} ms]"}, {tsomMicrosecondsDelta, "[{%d} µs]"}, {tsomTicksDelta, "[{%d} ticks]"},
      {tsomDateTime, "[{%dt}]"}};
  for (const auto& [mode, format] : cases) {
    logger.SetTimeStampOutputMode(mode);
    EXPECT_EQ(logger.OutputFormats()->TimeStampFormat(), format);
  }
  // Setting the current mode again keeps a format the host chose.
  logger.SetTimeStampOutputMode(tsomMicroseconds);
  logger.OutputFormats()->SetTimeStampFormat("<{%d}>");
  logger.SetTimeStampOutputMode(tsomMicroseconds);
  EXPECT_EQ(logger.OutputFormats()->TimeStampFormat(), "<{%d}>");
}

TEST_F(LoggerTest, DatePlaceholderOnANumberThatIsNoDate) {
  // A host-made date format in a numeric mode gets a count of milliseconds, no date.
  FLogger.SetTimeStampOutputMode(tsomMilliseconds);
  FLogger.OutputFormats()->SetTimeStampFormat("[{%dt}]");
  // With 1e9 and 0.5 through {%dt}, the first expands to nothing and the second to the date-time
  // text below, and the call does not throw.
  FLogger.InfoFormat("{%dt}|{%dt}", {1e9, 0.5});
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].ValueOutput, "[Value: |12/30/1899 12:00:00]");
}

// SetOutputFormats copies the given formats into the logger's own object: the pointer stays the
// same and the new value format is in it.
TEST(LoggerSettings, OutputFormatsAreCopied) {
  TQUVCustomLogger logger;
  TQUVLoggerOutputFormats formats;
  formats.SetValueFormat("<{%s}>");
  TQUVLoggerOutputFormats* own = logger.OutputFormats();
  logger.SetOutputFormats(&formats);
  EXPECT_EQ(logger.OutputFormats(), own);
  EXPECT_EQ(own->ValueFormat(), "<{%s}>");
}

// Each setter checks its format at once and throws EConvertError for one its column cannot expand,
// keeping the previous format, so logging afterwards still works.
TEST_F(LoggerTest, ColumnFormatThatCannotBeExpandedIsRefusedWhenSet) {
  TQUVLoggerOutputFormats& formats = *FLogger.OutputFormats();
  const struct {
    const char* Name;
    void (TQUVLoggerOutputFormats::*Set)(std::string);
    std::string (TQUVLoggerOutputFormats::*Get)() const;
    const char* Format;
  } cases[] = {
      {"value index past the one value", &TQUVLoggerOutputFormats::SetValueFormat,
       &TQUVLoggerOutputFormats::ValueFormat, "[Value: {%1:s}]"},
      {"second placeholder of a name", &TQUVLoggerOutputFormats::SetNameFormat,
       &TQUVLoggerOutputFormats::NameFormat, "[{%s} {%1:s}]"},
      {"process id index", &TQUVLoggerOutputFormats::SetProcessIDFormat,
       &TQUVLoggerOutputFormats::ProcessIDFormat, "[{%2:d}]"},
      {"digit count that is no number", &TQUVLoggerOutputFormats::SetValueFormat,
       &TQUVLoggerOutputFormats::ValueFormat, "[{%hex\"two\"}]"},
  };
  for (const auto& c : cases) {
    const std::string before = (formats.*c.Get)();
    EXPECT_THROW((formats.*c.Set)(c.Format), rtl::EConvertError) << c.Name;
    EXPECT_EQ((formats.*c.Get)(), before) << c.Name;
  }
  EXPECT_NO_THROW(FLogger.Info("still logs"));
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].ValueOutput, "[Value: still logs]");
  // A format given with the call still hands its error to the caller.
  EXPECT_THROW(FLogger.InfoFormat("{%1:s}", {"x"}), rtl::EConvertError);
}

// Destroying a logger frees the handlers added to it as managed, seen through the flag set by the
// destructor, and leaves a registered handler usable by another logger.
TEST(LoggerLifetime, DestroyingFreesManagedHandlersOnly) {
  bool managedFreed = false;
  // Sets the referenced flag when destroyed; the flag lives outside the logger's scope so it can
  // be read after the logger is gone.
  struct TFlagHandler : TRecordingHandler {
    explicit TFlagHandler(bool& AFreed) : FFreed(AFreed) {}
    ~TFlagHandler() override { FFreed = true; }
    bool& FFreed;
  };
  TRecordingHandler unmanaged;
  {
    TTestLogger logger;
    logger.UnregisterAllOutputHandlers();
    logger.AddManagedOutputHandler(std::make_unique<TFlagHandler>(managedFreed));
    logger.RegisterOutputHandler(&unmanaged);
    logger.Info(1);
  }
  EXPECT_TRUE(managedFreed);
  TQUVCustomLogger another;
  another.UnregisterAllOutputHandlers();
  another.RegisterOutputHandler(&unmanaged);
  another.Info(2);
  // Two records, one from each logger, show the unmanaged handler kept working after the first
  // logger was destroyed.
  EXPECT_EQ(unmanaged.Records.size(), 2u);
  another.UnregisterAllOutputHandlers();
}

// Eight threads each log 500 entries inside an indentation scope; all 4000 must be recorded and
// notified once, with ids "0" to "3999" and no repeats.
TEST(LoggerThreads, EightThreadsLoseNoEntry) {
  constexpr int kThreads = 8;
  constexpr int kEntries = 500;
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  TRecordingHandler recorder;
  logger.RegisterOutputHandler(&recorder);
  std::atomic<int> notified{0};
  logger.OnOutput = [&](rtl::TObject*, const TQUVLoggerOutputInformation&) { ++notified; };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kEntries; ++i) {
        TQUVLoggerIndentation indentation(logger);
        // t * kEntries + i gives each thread its own block of values, e.g. thread 3 logs 1500 to
        // 1999, so the 4000 value texts must all differ.
        logger.Info(t * kEntries + i);
      }
    });
  for (auto& thread : threads) thread.join();

  ASSERT_EQ(recorder.Records.size(), size_t(kThreads * kEntries));
  EXPECT_EQ(notified.load(), kThreads * kEntries);
  std::set<std::string> ids, values;
  for (const auto& r : recorder.Records) {
    ids.insert(r.ID);
    values.insert(r.ValueOutput);
    EXPECT_GE(r.Indent, 1);
  }
  EXPECT_EQ(ids.size(), size_t(kThreads * kEntries));  // every id once
  EXPECT_EQ(values.size(), size_t(kThreads * kEntries));
  EXPECT_TRUE(ids.contains("0"));
  EXPECT_TRUE(ids.contains(std::to_string(kThreads * kEntries - 1)));
  logger.Info("after");
  EXPECT_EQ(recorder.Records.back().Indent, 0);  // every scope took its indentation back
  // After 4000 entries, numbered from "0", the next id is "4000".
  EXPECT_EQ(recorder.Records.back().ID, std::to_string(kThreads * kEntries));
  logger.UnregisterAllOutputHandlers();
}

// One thread keeps switching time stamp mode, Outputs, value format and the recorder's level
// filter while four threads log 300 entries each; all 1200 entries must still reach the recorder.
TEST(LoggerThreads, SettingsMayChangeWhileThreadsLog) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  TRecordingHandler recorder;
  logger.RegisterOutputHandler(&recorder);
  std::atomic<bool> logging{true};
  std::thread settings([&] {
    // logging is atomic and turned off only after the loggers have joined, so the settings keep
    // changing for the whole time they log.
    for (int i = 0; logging; ++i) {
      logger.SetTimeStampOutputMode(i % 2 ? tsomMillisecondsDelta : tsomDateTime);
      logger.SetOutputs(i % 2 ? TQUVLoggerOutputs{loValue} : TQUVLoggerOutputs{loTimeStamp, loValue, loType});
      logger.OutputFormats()->SetValueFormat(i % 2 ? "<{%s}>" : "[Value: {%s}]");
      recorder.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels());
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) logger.Info(i);
    });
  for (auto& thread : threads) thread.join();
  logging = false;
  settings.join();
  EXPECT_EQ(recorder.Records.size(), 1200u);
  logger.UnregisterAllOutputHandlers();
}
