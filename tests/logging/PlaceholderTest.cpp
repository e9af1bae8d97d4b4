// The placeholder language and the column texts of an entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "LoggingTestHandlers.h"
#include "logging/QUVLoggingCore.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace {

using rtti::TValue;

// Opens the placeholder operations to the tests. A value that is the string "picture" counts
// as a picture with the bytes 0xAB 0x01, and as the text "PICTEXT".
class TPlaceholderLogger : public TQUVCustomLogger {
 public:
  using TQUVCustomLogger::ParseOutputFormat;
  using TQUVCustomLogger::ParseOutputResult;

  // Counts GetPictureAsStream calls, so a test can tell which placeholders asked for a picture's
  // bytes.
  int PictureStreams = 0;

 protected:
  // Only the string "picture" counts as a picture; every other value takes the ordinary paths.
  bool IsPicture(const TValue& AValue) override { return AValue.IsString() && AValue.AsString() == "picture"; }
  std::unique_ptr<rtl::TStream> GetPictureAsStream(const TValue&) override {
    ++PictureStreams;
    return std::make_unique<rtl::TBytesStream>(rtl::TBytes{0xAB, 0x01});
  }
  std::string GetPictureAsString(const TValue&) override { return "PICTEXT"; }
};

// A small registered enumeration, used to check that %s prints an enum value by its name.
enum TColour : uint8_t { clRed, clGreen };
// Registering through the comma operator runs during static initialisation, before any test uses
// TColour.
const bool kColourRegistered = (rtti::RegisterEnum<TColour>("TColour", {"clRed", "clGreen"}), true);

// One table row: the format, the values it consumes in order, and the exact expansion.
struct TPlaceholderCase {
  const char* Format;
  TQUVLoggerValueArray Values;
  const char* Expected;
};

// Lets gtest label each parameterised case by its format string.
void PrintTo(const TPlaceholderCase& ACase, std::ostream* AOut) { *AOut << ACase.Format; }

class PlaceholderRules : public testing::TestWithParam<TPlaceholderCase> {};

TEST_P(PlaceholderRules, ExpandsToTheExactText) {
  TPlaceholderLogger logger;
  // Expands the format on its own, with no handler and no entry involved.
  EXPECT_EQ(logger.ParseOutputFormat(GetParam().Format, GetParam().Values), GetParam().Expected);
}

const rtl::TDateTime kDate{46370.680613425926};  // 12/14/2026 16:20:05.000

// A "{" is copied unless it directly opens "{%"; thus "{{{%d}}" keeps "{{" and the trailing "}".
// An unclosed "{%d" stays literal. A missing value, or one of the wrong kind, expands to nothing.
// A width still pads an empty result, as "{%5s}" gives five spaces.
INSTANTIATE_TEST_SUITE_P(
    Scanning, PlaceholderRules,
    testing::Values(TPlaceholderCase{"no braces here", {1}, "no braces here"},
                    TPlaceholderCase{"{}{%d}", {7}, "{}7"},
                    TPlaceholderCase{"{{%d}", {5}, "{5"},
                    TPlaceholderCase{"{{{%d}}", {5}, "{{5}"},
                    TPlaceholderCase{"{%d", {5}, "{%d"},
                    TPlaceholderCase{"a}b{%d}", {5}, "a}b5"},
                    TPlaceholderCase{"{%d} and {%s}", {1, "a"}, "1 and a"},
                    TPlaceholderCase{"{%d} and {%s}", {1}, "1 and "},
                    TPlaceholderCase{"{%d} {%d}", {1, "text"}, "1 "},
                    TPlaceholderCase{"{%s}|{%5s}|{%q}", {}, "|     |"},
                    TPlaceholderCase{"{%q}", {1}, ""}));

INSTANTIATE_TEST_SUITE_P(
    Numbers, PlaceholderRules,
    testing::Values(TPlaceholderCase{"{%.2f}", {3.14159}, "3.14"},
                    TPlaceholderCase{"{%x}", {255}, "FF"},
                    TPlaceholderCase{"{%d}", {int64_t(-42)}, "-42"},
                    TPlaceholderCase{"[{%5d}]", {42}, "[   42]"},
                    TPlaceholderCase{"[{%-5d}]", {42}, "[42   ]"},
                    TPlaceholderCase{"{%d}", {2.5}, ""},
                    TPlaceholderCase{"{%u}", {uint64_t(18446744073709551615ull)}, "18446744073709551615"},
                    TPlaceholderCase{"{%n}", {1234567.5}, "1,234,567.50"},
                    TPlaceholderCase{"{%f}", {"x"}, ""},
                    TPlaceholderCase{"{%s}", {42}, "42"},
                    TPlaceholderCase{"{%s}", {clGreen}, "clGreen"},
                    TPlaceholderCase{"{%s}", {TValue()}, "(empty)"},
                    TPlaceholderCase{"<{%3s}>", {"a"}, "<  a>"}));

// %hex defaults to at least two digits (255 gives FF, true gives 01) and prints -1 as sixteen F.
// %bin defaults to eight digits and keeps only the low ones, so 0x1FF gives eight ones. Text that
// is neither a number nor a stream gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Digits, PlaceholderRules,
    testing::Values(TPlaceholderCase{"{%hex}", {255}, "FF"},
                    TPlaceholderCase{"{%hex\"4\"}", {255}, "00FF"},
                    TPlaceholderCase{"{%hex}", {int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
                    TPlaceholderCase{"{%bin}", {5}, "00000101"},
                    TPlaceholderCase{"{%bin\"3\"}", {5}, "101"},
                    TPlaceholderCase{"{%bin}", {0x1FF}, "11111111"},
                    TPlaceholderCase{"{%hex}", {true}, "01"},
                    TPlaceholderCase{"{%hex}", {"text"}, ""},
                    TPlaceholderCase{"{%pichex}", {7}, "#BEGINPIC#07#ENDPIC#"}));

// A prefix of 0 or 256 gives numbers (-1 and 0), while 1 or a non-numeric prefix keeps the words
// True and False; an integer is not a boolean.
INSTANTIATE_TEST_SUITE_P(
    Booleans, PlaceholderRules,
    testing::Values(TPlaceholderCase{"{%b}", {true}, "True"},
                    TPlaceholderCase{"{%b}", {false}, "False"},
                    TPlaceholderCase{"{%0b}", {true}, "-1"},
                    TPlaceholderCase{"{%0b}", {false}, "0"},
                    TPlaceholderCase{"{%1b}", {true}, "True"},
                    TPlaceholderCase{"{%256b}", {true}, "-1"},
                    TPlaceholderCase{"{%xyb}", {true}, "True"},
                    TPlaceholderCase{"{%b}", {1}, ""}));

// %bt uses powers of 1024: 5000000 / 1048576 = 4.768, giving "4.77 MB". A quoted unit fixes the
// unit and may add a pattern after #; its case is ignored, an unknown unit falls back to bytes,
// and TB is the largest. %dt shows only the date for a midnight value, and nothing for an
// out-of-range number or text.
INSTANTIATE_TEST_SUITE_P(
    SizesDatesArrays, PlaceholderRules,
    testing::Values(TPlaceholderCase{"{%bt}", {1023}, "1023 Bytes"},
                    TPlaceholderCase{"{%bt}", {1024}, "1.00 KB"},
                    TPlaceholderCase{"{%bt}", {5000000}, "4.77 MB"},
                    TPlaceholderCase{"{%bt\"MB#0.0\"}", {1048576}, "1.0 MB"},
                    TPlaceholderCase{"{%bt\"GB\"}", {1073741824}, "1.00 GB"},
                    TPlaceholderCase{"{%bt\"kb\"}", {2048}, "2.00 KB"},
                    TPlaceholderCase{"{%bt\"XB\"}", {2048}, "2048 Bytes"},
                    TPlaceholderCase{"{%bt}", {int64_t(1) << 52}, "4096.00 TB"},
                    TPlaceholderCase{"{%bt}", {-1}, ""},
                    TPlaceholderCase{"{%bt}", {"1024"}, ""},
                    TPlaceholderCase{"{%dt}", {kDate}, "12/14/2026 16:20:05"},
                    TPlaceholderCase{"{%dt}", {0}, "12/30/1899"},
                    TPlaceholderCase{"{%dt\"yyyy-mm-dd hh:nn:ss.zzz\"}", {kDate.Value}, "2026-12-14 16:20:05.000"},
                    TPlaceholderCase{"{%dt}", {1e9}, ""},
                    TPlaceholderCase{"{%dt}", {"12/14/2026"}, ""},
                    TPlaceholderCase{"{%a}", {std::vector<int>{1, 2, 3}}, "[1,2,3]"},
                    TPlaceholderCase{"{%a}", {std::vector<int>{}}, "[]"},
                    TPlaceholderCase{"{%a}", {std::array<int, 2>{4, 5}}, "[4,5]"},
                    TPlaceholderCase{"{%a}", {1}, ""},
                    TPlaceholderCase{"{%Value=%s}", {"x"}, ""}));

// The date text of a second is kept between entries; one sequence on one thread, where each
// step would show a kept text that is wrong for it.
TEST(Placeholders, DateTextsInSequenceEachShowTheirOwnSecond) {
  // One logger for the whole sequence, so every step must replace the text kept from the previous
  // one.
  TPlaceholderLogger logger;
  const double kMs = 1.0 / double(rtl::MSecsPerDay);
  const double kMidnight = 46370.0;  // 12/14/2026
  // 999 ms still show :05, because times are cut rather than rounded. A midnight value with 500 ms
  // shows a time, but 0.4 ms counts as midnight. For -1.25 the fraction is the time of day, so
  // adding 500 ms moves it back to 05:59:59.
  const std::vector<std::pair<double, const char*>> sequence = {
      {kDate.Value, "12/14/2026 16:20:05"},
      {kDate.Value + 999 * kMs, "12/14/2026 16:20:05"},
      {kDate.Value + 1000 * kMs, "12/14/2026 16:20:06"},
      {kMidnight + 500 * kMs, "12/14/2026 00:00:00"},
      {kMidnight, "12/14/2026"},
      {kMidnight + 1 * kMs, "12/14/2026 00:00:00"},
      {kMidnight + 0.4 * kMs, "12/14/2026"},
      {-1.25, "12/29/1899 06:00:00"},
      {-1.25 + 500 * kMs, "12/29/1899 05:59:59"},
      {0, "12/30/1899"},
  };
  for (const auto& [value, expected] : sequence)
    EXPECT_EQ(logger.ParseOutputFormat("{%dt}", {rtl::TDateTime{value}}), expected) << value;
}

TEST(Placeholders, DigitCountsAreCapped) {
  TPlaceholderLogger logger;
  // The digit count is capped at 32 for both forms: 30 zeros plus FF, and 29 zeros plus 101.
  EXPECT_EQ(logger.ParseOutputFormat("{%hex\"1000000000\"}", {255}), std::string(30, '0') + "FF");
  EXPECT_EQ(logger.ParseOutputFormat("{%bin\"2000000000\"}", {5}), std::string(29, '0') + "101");
  rtl::TBytesStream stream(rtl::TBytes(1000, 0x0F));
  // Each of the 1000 stream bytes gets the capped 32 digits: 1000 × 32 = 32000.
  EXPECT_EQ(logger.ParseOutputFormat("{%hex\"999999\"}", {&stream}).size(), 32'000u);
}

TEST(Placeholders, QuotedDigitCountThatIsNoNumberIsAConversionError) {
  TPlaceholderLogger logger;
  // The quoted count must parse as a number, otherwise the conversion error leaves
  // ParseOutputFormat.
  EXPECT_THROW(logger.ParseOutputFormat("{%hex\"zz\"}", {255}), rtl::EConvertError);
}

TEST(Placeholders, CustomFormatHandlerGetsTheSpecAndTheValue) {
  TPlaceholderLogger logger;
  logger.OnCustomFormat = [&](rtl::TObject* Sender, const TValue& AValue, const std::string& AFormat,
                              std::string& AResult) {
    // The event receives the logger as sender, the spec without braces ("%q") and the value it
    // consumes; %d is still handled by the logger.
    EXPECT_EQ(Sender, &logger);
    AResult = AFormat + "=" + AValue.ToString();
  };
  EXPECT_EQ(logger.ParseOutputFormat("<{%q}><{%d}>", {7, 8}), "<%q=7><8>");
}

// --- Streams and pictures -----------------------------------------------------------------------

class StreamPlaceholders : public testing::Test {
 protected:
  TPlaceholderLogger logger;
  // Two bytes, 1 and 255, used as a binary stream.
  rtl::TBytesStream stream{rtl::TBytes{1, 255}};
  rtl::TStringStream text{"abc"};
};

TEST_F(StreamPlaceholders, StreamBytesAsDigitsOrText) {
  // %pichex wraps the bytes, two hex digits each, in picture markers. A count pads each byte: 1
  // becomes 0001 and 255 becomes 00FF. A count of 1 leaves FF uncut. %bin with 4 keeps the low
  // four digits, so 255 gives 1111.
  EXPECT_EQ(logger.ParseOutputFormat("{%pichex}", {&stream}), "#BEGINPIC#01FF#ENDPIC#");
  EXPECT_EQ(logger.ParseOutputFormat("{%hex\"4\"}", {&stream}), "000100FF");
  EXPECT_EQ(logger.ParseOutputFormat("{%bin\"4\"}", {&stream}), "00011111");
  EXPECT_EQ(logger.ParseOutputFormat("{%hex\"1\"}", {&stream}), "1FF");
  EXPECT_EQ(logger.ParseOutputFormat("{%st}", {&text}), "abc");
  EXPECT_EQ(logger.ParseOutputFormat("{%pic}", {&text}), "#BEGINPIC#abc#ENDPIC#");
  rtl::TBytesStream empty;
  // An empty stream still gives the markers for a picture, but nothing for %st.
  EXPECT_EQ(logger.ParseOutputFormat("{%pichex}|{%st}", {&empty, &empty}), "#BEGINPIC##ENDPIC#|");
}

// Each read starts at byte 0 and restores the earlier position afterwards, so two reads of the
// same stream match.
TEST_F(StreamPlaceholders, ReadingDoesNotDependOnThePositionAnEarlierReaderLeft) {
  stream.SetPosition(2);
  text.SetPosition(1);
  EXPECT_EQ(logger.ParseOutputFormat("{%pichex}{%pichex}", {&stream, &stream}),
            "#BEGINPIC#01FF#ENDPIC##BEGINPIC#01FF#ENDPIC#");
  EXPECT_EQ(logger.ParseOutputFormat("{%st}", {&text}), "abc");
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(text.Position(), 1);
}

TEST_F(StreamPlaceholders, PicturesComeFromTheLoggersPictureOperations) {
  EXPECT_EQ(logger.ParseOutputFormat("{%pichex}", {"picture"}), "#BEGINPIC#AB01#ENDPIC#");
  EXPECT_EQ(logger.ParseOutputFormat("{%hex}", {"picture"}), "AB01");
  EXPECT_EQ(logger.ParseOutputFormat("{%pic}", {"picture"}), "#BEGINPIC#\xAB\x01#ENDPIC#");
  // Each of the three placeholders asked for the picture's stream once.
  EXPECT_EQ(logger.PictureStreams, 3);
  // No stream and no picture: only the picture form asks for the picture's text.
  EXPECT_EQ(logger.ParseOutputFormat("{%pic}", {42}), "#BEGINPIC#PICTEXT#ENDPIC#");
  EXPECT_EQ(logger.ParseOutputFormat("{%st}", {42}), "");
}

TEST_F(StreamPlaceholders, MalformedPictureTextGivesNoPictureAndDoesNotThrow) {
  TRecordingHandler handler;
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandler(&handler);
  // Stray markers, non-hex digits and an unclosed marker must neither throw while logging nor
  // while building the HTML.
  EXPECT_NO_THROW(logger.InfoFormat("#BEGINPIC#zz#ENDPIC# {%pichex} #BEGINPIC#", {&stream}));
  EXPECT_NO_THROW(logger.InfoFormat("{%s}{%hex}", {"#BEGINPIC#0g#ENDPIC#", 1}));
  logger.UnregisterOutputHandler(&handler);
  ASSERT_EQ(handler.Records.size(), 2u);
  for (const auto& record : handler.Records) {
    std::string html;
    // No <img> tag appears, so malformed picture text never turns into a picture.
    EXPECT_NO_THROW(html = TQUVLoggerUtils::GetHTMLFormattedMessage(record, ohmTable, true, false, false));
    EXPECT_THAT(html, testing::Not(testing::HasSubstr("<img")));
  }
}

// --- The column texts of an entry ---------------------------------------------------------------

TQUVLoggerOutputInformation Record(TQUVLoggerValueArray AValues, TQUVLoggerStringArray ANames, std::string AFormat,
                                   TQUVLoggerLogLevel ALevel = TQUVLoggerLogLevel::Info,
                                   TQUVLoggerOutputs AOutputs = TQUVLoggerOutputs{loTimeStamp, loLogLevel, loName,
                                                                                  loValue, loType}) {
  // Fixes the time to kDate, the process to 1234, the thread to 5678 and the memory to 5000000
  // bytes, which the memory column shows as 4.77 MB.
  return TQUVLoggerOutputInformation::Create(std::move(AValues), std::move(ANames), {}, std::move(AFormat), AOutputs,
                                             0, kDate, 1234, 5678, 5000000, "0", "", ALevel);
}

TEST(EntryTexts, DefaultFormatsOfANamedValue) {
  TPlaceholderLogger logger;
  auto info = Record({42}, {"x"}, "");
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.TimeStampOutput, "[12/14/2026 16:20:05]");
  EXPECT_EQ(info.LogLevelOutput, "[Info]");
  EXPECT_EQ(info.NameOutput, "[Name: x]");
  EXPECT_EQ(info.ValueOutput, "[Value: 42]");
  EXPECT_EQ(info.TypeOutput, "[Type: Integer]");
  // Columns left out of the outputs get empty texts.
  EXPECT_EQ(info.ProcessIDOutput + info.ThreadIDOutput + info.MemoryUsageOutput, "");
}

TEST(EntryTexts, EveryColumnWithItsFormat) {
  TPlaceholderLogger logger;
  logger.OutputFormats()->SetNameFormat("<{%s}>");
  // All eight bits select every column, including process, thread and memory.
  auto info = Record({"a"}, {"n"}, "", TQUVLoggerLogLevel::Warning, TQUVLoggerOutputs::FromBits(0xFF));
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.ProcessIDOutput, "[1234]");
  EXPECT_EQ(info.ThreadIDOutput, "[5678]");
  EXPECT_EQ(info.MemoryUsageOutput, "[Memory usage: 4.77 MB]");
  EXPECT_EQ(info.LogLevelOutput, "[Warning]");
  EXPECT_EQ(info.NameOutput, "<n>");
  EXPECT_EQ(info.ValueOutput, "[Value: a]");
  EXPECT_EQ(info.TypeOutput, "[Type: string]");
}

// The time-stamp and level columns are kept between entries while their formats stay.
TEST(EntryTexts, KeptColumnsFollowTheirFormatsAndTheSecond) {
  // Formats belong to each logger, so the same entry gets different time texts from two loggers.
  TPlaceholderLogger logger, other;
  other.OutputFormats()->SetTimeStampFormat("<{%dt}>");
  auto info = Record({42}, {}, "");
  const auto timeStamp = [&](TPlaceholderLogger& ALogger) {
    ALogger.ParseOutputResult(info);
    return info.TimeStampOutput;
  };
  EXPECT_EQ(timeStamp(logger), "[12/14/2026 16:20:05]");
  EXPECT_EQ(timeStamp(other), "<12/14/2026 16:20:05>");
  logger.OutputFormats()->SetTimeStampFormat("({%dt})");
  EXPECT_EQ(timeStamp(logger), "(12/14/2026 16:20:05)");
  // Moving the time stamp by 1000 ms must replace the kept text, even though the format is
  // unchanged.
  info.TimeStamp = rtl::TDateTime{kDate.Value + 1000.0 / double(rtl::MSecsPerDay)};
  EXPECT_EQ(timeStamp(logger), "(12/14/2026 16:20:06)");
  // A time stamp outside the calendar, as a derived logger's record may carry, shows no date.
  for (double days : {3000000.0, -700000.0, std::nan("")}) {
    info.TimeStamp = rtl::TDateTime{days};
    EXPECT_EQ(timeStamp(logger), "()") << days;
  }

  // Changing the level format replaces the kept level text; a width pads the name, so "[{%7s}]"
  // gives "[  Error]".
  info.LogLevel = TQUVLoggerLogLevel::Error;
  logger.OutputFormats()->SetLogLevelFormat("<{%s}>");
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.LogLevelOutput, "<Error>");
  logger.OutputFormats()->SetLogLevelFormat("[{%7s}]");
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.LogLevelOutput, "[  Error]");
}

TEST(EntryTexts, LevelAllHasNoLevelTextAndEmptyNamesNoNameText) {
  TPlaceholderLogger logger;
  // Level All gives no level text, and an empty name gives no name text, while the value column is
  // unaffected.
  auto info = Record({42}, {""}, "", TQUVLoggerLogLevel::All);
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.LogLevelOutput, "");
  EXPECT_EQ(info.NameOutput, "");
  EXPECT_EQ(info.ValueOutput, "[Value: 42]");
}

TEST(EntryTexts, FormatEntryExpandsTheFormatIntoTheValueColumn) {
  TPlaceholderLogger logger;
  auto info = Record({1, 2}, {}, "{%d}-{%d}");
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.ValueOutput, "[Value: 1-2]");
  EXPECT_EQ(info.TypeOutput, "[Type: Integer][Type: Integer]");
}

// An exception shows its message. An empty string still yields "[Value: ]", but an exception with
// an empty message adds nothing to the value column. Every value still adds a type.
TEST(EntryTexts, ExceptionShowsItsMessageAndEmptyTextsAddNothing) {
  TPlaceholderLogger logger;
  auto info = Record({TValue(rtl::EConvertError("bad")), TValue(""), TValue(rtl::EConvertError(""))}, {}, "");
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.ValueOutput, "[Value: bad][Value: ]");
  EXPECT_EQ(info.TypeOutput, "[Type: EConvertError][Type: string][Type: EConvertError]");
}

// A logger with its own placeholder expansion sees every column format; the plain logger's
// in-place expansion gives the same texts.
class TBracketingLogger : public TPlaceholderLogger {
 protected:
  // Wraps every expansion in angle brackets, revealing each place where ParseOutputResult goes
  // through this virtual method.
  std::string ParseOutputFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues) override {
    return "<" + TPlaceholderLogger::ParseOutputFormat(AFormat, AValues) + ">";
  }
};

TEST(EntryTexts, OwnParseOutputFormatExpandsEveryColumn) {
  TBracketingLogger logger;
  auto info = Record({42}, {"x"}, "", TQUVLoggerLogLevel::Info, TQUVLoggerOutputs::FromBits(0xFF));
  logger.ParseOutputResult(info);
  EXPECT_EQ(info.TimeStampOutput, "<[12/14/2026 16:20:05]>");
  EXPECT_EQ(info.ProcessIDOutput, "<[1234]>");
  EXPECT_EQ(info.MemoryUsageOutput, "<[Memory usage: 4.77 MB]>");
  EXPECT_EQ(info.LogLevelOutput, "<[Info]>");
  EXPECT_EQ(info.NameOutput, "<[Name: x]>");
  EXPECT_EQ(info.ValueOutput, "<[Value: 42]>");
  EXPECT_EQ(info.TypeOutput, "<[Type: Integer]>");
  auto format = Record({1, 2}, {}, "{%d}-{%d}");
  logger.ParseOutputResult(format);
  // The entry's format is expanded once into "<1-2>", and that text is then expanded again inside
  // the value column's format, giving two pairs of brackets.
  EXPECT_EQ(format.ValueOutput, "<[Value: <1-2>]>");
}

// A column placeholder whose event changes the formats, or logs, while its entry is expanded.
TEST(EntryTexts, CustomColumnPlaceholderMayChangeTheFormats) {
  TPlaceholderLogger logger;
  // %q is unknown to the logger, so only OnCustomFormat produces the value text.
  logger.OutputFormats()->SetValueFormat("[{%q}]");
  logger.OnCustomFormat = [&](rtl::TObject*, const TValue&, const std::string&, std::string& AResult) {
    logger.OutputFormats()->SetValueFormat("value {%s} changed");
    logger.OutputFormats()->SetTypeFormat("type {%s} changed");
    AResult = "custom";
  };
  auto first = Record({42}, {""}, "");
  logger.ParseOutputResult(first);
  EXPECT_EQ(first.ValueOutput, "[custom]");
  // Format changes made during the entry take effect only for later entries; the first entry keeps
  // the formats it started with.
  EXPECT_EQ(first.TypeOutput, "[Type: Integer]");
  auto second = Record({42}, {""}, "");
  logger.ParseOutputResult(second);
  EXPECT_EQ(second.ValueOutput, "value 42 changed");
  EXPECT_EQ(second.TypeOutput, "type Integer changed");

  TRecordingHandler handler;
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandler(&handler);
  logger.OutputFormats()->SetValueFormat("[{%q}]");
  logger.OutputFormats()->SetTypeFormat("<{%s}>");
  bool inner = false;
  logger.OnCustomFormat = [&](rtl::TObject*, const TValue&, const std::string&, std::string& AResult) {
    // The nested call's event returns without setting AResult, so the inner entry's %q expands to
    // nothing.
    if (std::exchange(inner, true)) return;
    logger.OutputFormats()->SetTypeFormat("({%s})");
    logger.Info("inner");
    AResult = "outer";
  };
  logger.Info(1);
  ASSERT_EQ(handler.Records.size(), 2u);
  // The inner entry finishes first and uses the type format set just before it was logged.
  EXPECT_EQ(handler.Records[0].ValueOutput, "[]");
  EXPECT_EQ(handler.Records[0].TypeOutput, "(string)");
  // The outer entry still uses "<{%s}>", the type format in force when its expansion began.
  EXPECT_EQ(handler.Records[1].ValueOutput, "[outer]");
  EXPECT_EQ(handler.Records[1].TypeOutput, "<Integer>");
  logger.UnregisterAllOutputHandlers();
}

}  // namespace
