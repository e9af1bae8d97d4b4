// Validations passed with a call: which values they let through at which level, the formats
// they give an entry, and their errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "tests/logging/LoggingTestHandlers.h"

namespace {

enum TValidationTestKind : uint8_t { vtkNone, vtkXabcx };

class ValidationsTest : public ::testing::Test {
 protected:
  // Registers the enum's names before any case uses them. It then leaves FRecorder as the logger's
  // only handler, so every record counted comes from the test's own Info call.
  void SetUp() override {
    rtti::RegisterEnum<TValidationTestKind>("TValidationTestKind", {"vtkNone", "vtkXabcx"});
    FLogger.UnregisterAllOutputHandlers();
    FLogger.RegisterOutputHandler(&FRecorder);
  }
  void TearDown() override { FLogger.UnregisterAllOutputHandlers(); }

  // Whether Info of AValue through AValidation writes an entry.
  bool Logs(const rtti::TValue& AValue, const QUVLoggerBaseValidation& AValidation) {
    // Logs reports only whether the record count grew across one Info call that carries the single
    // validation, so a case reads as logged or not logged.
    const size_t before = FRecorder.Records.size();
    FLogger.Info(AValue, TQUVLoggerStringArray{}, {&AValidation});
    return FRecorder.Records.size() > before;
  }

  // FRecorder is declared before FLogger, so members are destroyed in reverse order and the logger
  // goes before the handler it was given.
  TRecordingHandler FRecorder;
  TQUVCustomLogger FLogger;
};

using L = TQUVLoggerLogLevel;

TEST_F(ValidationsTest, RangeByLevelAndReversal) {
  struct TCase {
    L Level;
    bool Reverse;
    rtti::TValue Value;
    bool Logged;
  };
  // With the range 0 to 10, a plain validation logs values outside the range and blocks values
  // inside it, bounds included: 11 and -0.5 log, while 0, 5 and 10.0 do not. Reversal swaps this.
  // A validation at Error never blocks or passes an Info entry. All acts like Info here, and a
  // string is logged.
  const TCase cases[] = {
      {L::Info, false, 5, false},  {L::Info, false, 11, true},  {L::Info, true, 5, true},
      {L::Info, true, 11, false},  {L::Info, false, 0, false},  {L::Info, false, 10.0, false},  // bounds included
      {L::Info, false, -0.5, true}, {L::Error, false, 11, false}, {L::Error, true, 5, false},  // another level: nothing
      {L::All, false, 5, false},   {L::All, false, 11, true},   {L::Info, false, "a string", true},
  };
  for (const TCase& c : cases) {
    // A fresh validation for each case, so no setting carries over from the case before.
    QUVLoggerRangeValidation range(0, 10, c.Reverse, c.Level, "");
    EXPECT_EQ(Logs(c.Value, range), c.Logged)
        << c.Value.ToString() << " level " << int(c.Level) << " reversed " << c.Reverse;
  }
}

TEST_F(ValidationsTest, TextTests) {
  using TRelations = TQUVLoggerStringLengthValidationValueRelationShips;
  const QUVLoggerStringValidation contains("abc", svtContains, true, L::All, "");
  const QUVLoggerStringValidation equals("abc", svtEquals, true, L::All, "");
  const QUVLoggerStringLengthValidation longer(3, TRelations{vrsGreaterThanValue}, true, L::All, "");
  const QUVLoggerStringLengthValidation notLonger(3, TRelations{vrsLessThanValue, vrsEqualsValue}, true, L::All, "");
  const QUVLoggerRegularExpressionValidation digits("^[0-9]+$", true, L::All, "");
  struct TCase {
    const QUVLoggerBaseValidation* Validation;
    rtti::TValue Value;
    bool Holds;
  };
  // The reversal flag is true throughout, so an entry is logged exactly when the condition holds.
  // contains is case sensitive, so "xABCx" fails. The enum value vtkXabcx is matched by its
  // registered name. The string on longer is 5 bytes yet counts as 3, so length is counted in
  // characters. notLonger holds for lengths up to 3.
  const TCase cases[] = {
      {&contains, "xabcx", true},  {&contains, "xABCx", false}, {&contains, vtkXabcx, true},
      {&contains, 42, false},      {&equals, "abc", true},      {&equals, "xabcx", false},
      {&longer, "abcd", true},     {&longer, "abc", false},     {&longer, "\xc3\xa9t\xc3\xa9", false},  // 3 characters
      {&notLonger, "ab", true},    {&notLonger, "abcd", false}, {&digits, "123", true},
      {&digits, "12a", false},     {&digits, 123, false},  // a number has no text to match
  };
  for (const TCase& c : cases) EXPECT_EQ(Logs(c.Value, *c.Validation), c.Holds) << c.Value.ToString();
}

TEST_F(ValidationsTest, DateTimeBounds) {
  // The lower bound holds at its own instant, as the case on the next lines shows, so both bounds
  // are inclusive.
  const QUVLoggerDateTimeValidation december("12/01/2026", "12/31/2026 23:59:59", true, L::All, "");
  EXPECT_TRUE(Logs(rtl::StrToDateTime("12/14/2026 16:20:05"), december));
  EXPECT_TRUE(Logs(rtl::StrToDateTime("12/01/2026").Value, december));  // a plain double passes the test too
  EXPECT_FALSE(Logs(rtl::StrToDateTime("01/14/2027"), december));
  EXPECT_FALSE(Logs("12/14/2026", december));  // a text is no date-time

  QUVLoggerDateTimeValidation bad("not a date", "12/31/2026", true, L::All, "");
  // A bad bound throws on every use, not just the first, so a failed conversion is not kept.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(Logs(rtl::Now(), bad), rtl::EConvertError);
  bad.SetMin("12/01/2026");  // renewed after a change
  EXPECT_TRUE(Logs(rtl::StrToDateTime("12/14/2026"), bad));
  // A maximum before the minimum leaves no date that satisfies the range, so the reversed
  // validation logs nothing.
  bad.SetMax("01/01/2020");
  EXPECT_FALSE(Logs(rtl::StrToDateTime("12/14/2026"), bad));
}

TEST_F(ValidationsTest, RegularExpressionErrorsAndLimits) {
  QUVLoggerRegularExpressionValidation bad("ab(c", true, L::All, "");
  // A malformed pattern is reported when it is used, on each attempt; setting a new pattern
  // replaces it.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(Logs("abc", bad), rtl::ERegularExpressionError);
  bad.SetRegularExpression("ab(c)");
  EXPECT_TRUE(Logs("xabcx", bad));
  EXPECT_EQ(bad.RegularExpression(), "ab(c)");

  // Catastrophic backtracking gives up: no match, so a reversed validation logs nothing and a
  // plain one logs the text.
  const std::string text = std::string(30, 'a') + "b";
  // Thirty a's then b make the nested quantifier backtrack at length. The test expects this to end
  // as no match rather than hang.
  EXPECT_FALSE(Logs(text, QUVLoggerRegularExpressionValidation("(a+)+$", true, L::All, "")));
  EXPECT_TRUE(Logs(text, QUVLoggerRegularExpressionValidation("(a+)+$", false, L::All, "")));
  EXPECT_FALSE(Logs("a\xff\xfe", QUVLoggerRegularExpressionValidation("^a..$", true, L::All, "")));
}

TEST_F(ValidationsTest, FormatsOfTheValidations) {
  const QUVLoggerValidation first(false, L::All, "{%d}");
  const QUVLoggerValidation second(false, L::All, "(x)");
  FLogger.Info(7, TQUVLoggerStringArray{}, {&first, &second});
  ASSERT_EQ(FRecorder.Records.size(), 1u);
  // The formats of the validations are joined with a space in the order given.
  EXPECT_EQ(FRecorder.Records[0].Format, "{%d} (x)");

  // The value 3.14159 lies outside 100 to 200, so the plain validation logs it and formats it with
  // two decimals.
  const QUVLoggerRangeValidation twoDigits(100, 200, false, L::All, "{%.2f}");
  FLogger.Info(3.14159, TQUVLoggerStringArray{}, {&twoDigits});
  ASSERT_EQ(FRecorder.Records.size(), 2u);
  EXPECT_EQ(FRecorder.Records[1].ValueOutput, "[Value: 3.14]");
}

TEST_F(ValidationsTest, SettingsAsProperties) {
  QUVLoggerRangeValidation range(0, 10, false, L::Info, "");
  // The setters change the validation after it is built. Reversed with a maximum of 4, the value 3
  // logs and 5 does not. Raising the level to Error then stops the Info entry.
  range.SetReverseCondition(true);
  range.SetMax(4);
  EXPECT_TRUE(Logs(3, range));
  EXPECT_FALSE(Logs(5, range));
  range.SetLogLevel(L::Error);
  EXPECT_FALSE(Logs(3, range));
}

// One validation object serves several logging threads: the pattern is compiled once, and no
// thread sees it half made.
TEST_F(ValidationsTest, SharedByThreads) {
  const QUVLoggerRegularExpressionValidation digits("^[0-9]+$", true, L::All, "");
  // A logger apart from the fixture's, without handlers, so only its OnOutput counts entries.
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  // Atomic because OnOutput runs on all eight logging threads at once.
  std::atomic<int> entries{0};
  logger.OnOutput = [&](rtl::TObject*, const TQUVLoggerOutputInformation&) { ++entries; };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        logger.Info(std::to_string(i), TQUVLoggerStringArray{}, {&digits});
        logger.Info("x" + std::to_string(i), TQUVLoggerStringArray{}, {&digits});
      }
    });
  for (auto& thread : threads) thread.join();
  // Only the digit strings pass the reversed validation: 8 threads times 200 gives 1600.
  EXPECT_EQ(entries.load(), 8 * 200);
}

}  // namespace
