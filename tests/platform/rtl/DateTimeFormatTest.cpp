/*
 * Checks the text side of the date-time conversions: FormatDateTime against tables of patterns and
 * values, the default forms of DateTimeToStr, DateToStr and TimeToStr, and StrToDateTime with its
 * Try, date-only and time-only readers. Every table row runs through the one TEST_P body, so a new
 * pattern case needs only a new PatternCase row. Each failing conversion is checked two ways: as
 * an empty Try result and as an EConvertError whose message quotes the input.
 */
#include "platform/rtl/DateTimeFormat.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

// Shared by all three tables. The last argument is 7 milliseconds, so zzz prints 007.
const TDateTime kStamp = EncodeDateTime(2026, 12, 14, 16, 20, 5, 7);  // a Monday

// One table row: the pattern, the value to format, and the exact text FormatDateTime must return.
struct PatternCase {
  const char* Pattern;
  TDateTime Value;
  const char* Expected;
};

class FormatDateTimeTable : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FormatDateTimeTable, GivesTheExpectedText) {
  const PatternCase& c = GetParam();
  // The pattern is streamed into the failure message so the broken row can be found without
  // counting parameter indexes.
  EXPECT_EQ(FormatDateTime(c.Pattern, c.Value), c.Expected) << c.Pattern;
}

// kMorning has a single-digit month, day, hour, minute and second, so the one-letter specifiers
// can be told apart from the padded ones. kMidnight has no time part, which makes 'c' leave the
// time out.
const TDateTime kMorning = EncodeDateTime(2026, 3, 5, 9, 4, 3, 45);
const TDateTime kMidnight = EncodeDate(2026, 12, 14);
// These two probe the edges of the 12-hour clock: hour 12 and hour 0 both print as 12, one with pm
// and one with am.
const TDateTime kNoon = EncodeDateTime(2026, 12, 14, 12, 0, 0, 0);
const TDateTime kAfterMidnight = EncodeDateTime(2026, 12, 14, 0, 30, 0, 0);

// The empty pattern acts like 'c'. One millisecond past midnight still counts as a time, so 'c'
// prints 00:00:00 rather than dropping it. Upper-case specifiers give the same output as
// lower-case ones, and a three-digit year is padded to four digits.
INSTANTIATE_TEST_SUITE_P(Specifiers, FormatDateTimeTable, ::testing::Values(
    PatternCase{"c", kStamp, "12/14/2026 16:20:05"},
    PatternCase{"", kStamp, "12/14/2026 16:20:05"},
    PatternCase{"c", kMidnight, "12/14/2026"},
    PatternCase{"c", EncodeDateTime(2026, 12, 14, 0, 0, 0, 1), "12/14/2026 00:00:00"},
    PatternCase{"c", TDateTime(0), "12/30/1899"},
    PatternCase{"yyyy-mm-dd hh:nn:ss.zzz", kStamp, "2026-12-14 16:20:05.007"},
    PatternCase{"y yy yyy yyyy", kMorning, "26 26 2026 2026"},
    PatternCase{"m mm mmm mmmm", kMorning, "3 03 Mar March"},
    PatternCase{"d dd ddd dddd", kMorning, "5 05 Thu Thursday"},
    PatternCase{"h hh n nn s ss z zzz", kMorning, "9 09 4 04 3 03 45 045"},
    PatternCase{"ddddd", kMorning, "03/05/2026"},
    PatternCase{"dddddd", kMorning, "Thursday, March 5, 2026"},
    PatternCase{"t", kStamp, "16:20"},
    PatternCase{"tt", kStamp, "16:20:05"},
    PatternCase{"YYYY/MM/DD HH:NN", kStamp, "2026/12/14 16:20"},
    PatternCase{"yyyy", EncodeDate(999, 1, 1), "0999"}));

// 'm' right after an hour means minutes, but after 'ss' it means the month again ('hh:nn:ss mm'
// gives 16:20:05 12). The letter case of an am/pm marker sets the case of its output, while 'ampm'
// in lower case still prints PM. Quoted am/pm is plain text, so the hour stays on the 24-hour
// clock.
INSTANTIATE_TEST_SUITE_P(MinutesAndClocks, FormatDateTimeTable, ::testing::Values(
    PatternCase{"hh:mm", kStamp, "16:20"},
    PatternCase{"h:m", kMorning, "9:4"},
    PatternCase{"mm/dd hh:mm", kStamp, "12/14 16:20"},
    PatternCase{"hh:nn:ss mm", kStamp, "16:20:05 12"},
    PatternCase{"h:nn am/pm", kStamp, "4:20 pm"},
    PatternCase{"h:nn AM/PM", kMorning, "9:04 AM"},
    PatternCase{"h:nn Am/Pm", kStamp, "4:20 Pm"},
    PatternCase{"h:nn a/p", kStamp, "4:20 p"},
    PatternCase{"h:nn ampm", kStamp, "4:20 PM"},
    PatternCase{"hh am/pm", kAfterMidnight, "12 am"},
    PatternCase{"hh am/pm", kNoon, "12 pm"},
    PatternCase{"hh 'am/pm'", kStamp, "16 am/pm"}));

// Quoted text is copied without its quotes. Characters that are not specifiers, such as brackets,
// x, # and q, pass through unchanged. An unclosed quote runs to the end of the pattern, and a lone
// 'a' that starts no am/pm marker is literal.
INSTANTIATE_TEST_SUITE_P(Literals, FormatDateTimeTable, ::testing::Values(
    PatternCase{"'Date:' dd.mm.yyyy", kStamp, "Date: 14.12.2026"},
    PatternCase{"\"at\" hh", kStamp, "at 16"},
    PatternCase{"'day' d 'of' mmmm", kStamp, "day 14 of December"},
    PatternCase{"[hh] x#q", kStamp, "[16] x#q"},
    PatternCase{"'unclosed", kStamp, "unclosed"},
    PatternCase{"a", kStamp, "a"}));

// Both values lie past the last calendar day. The message shows 1e10 as plain digits, with no
// fraction and no exponent.
TEST(FormatDateTime, ValueOutsideTheCalendarRaisesTheConversionError) {
  EXPECT_THROW(FormatDateTime("c", TDateTime(5000000.0)), EConvertError);
  try {
    DateTimeToStr(TDateTime(1e10));
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'10000000000' is not a valid timestamp");
  }
}

// DateTimeToStr drops the time at exact midnight just as 'c' does, while TimeToStr always prints
// all three fields. The last line uses a day before day 0, whose negative value must still print
// its own date and hour.
TEST(DateTimeToStr, DefaultFormsOfDateAndTime) {
  EXPECT_EQ(DateTimeToStr(kStamp), "12/14/2026 16:20:05");
  EXPECT_EQ(DateTimeToStr(kMidnight), "12/14/2026");
  EXPECT_EQ(DateToStr(kStamp), "12/14/2026");
  EXPECT_EQ(TimeToStr(kStamp), "16:20:05");
  EXPECT_EQ(TimeToStr(kMidnight), "00:00:00");
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)), "12/29/1899 06:00:00");
}

struct ParseCase {
  const char* Text;
  TDateTime Expected;
};

// Each text is read by both TryStrToDateTime and StrToDateTime, so the two paths cannot drift
// apart. The rows cover spaces around and inside the text, optional seconds and milliseconds, an
// am/pm suffix in either case (12 am is hour 0), a year-first date, and a time with no date. The
// last row reads as -1.25: day -1 with a quarter day for 06:00.
TEST(StrToDateTime, ReadsTheShortFormsBack) {
  const ParseCase cases[] = {
      {"12/14/2026 16:20:05", EncodeDateTime(2026, 12, 14, 16, 20, 5, 0)},
      {"12/14/2026", EncodeDate(2026, 12, 14)},
      {"  1/2/2026  ", EncodeDate(2026, 1, 2)},
      {"12/14/2026 16:20", EncodeDateTime(2026, 12, 14, 16, 20, 0, 0)},
      {"12/14/2026 16:20:05.123", EncodeDateTime(2026, 12, 14, 16, 20, 5, 123)},
      {"12/14/2026 4:20:05 PM", EncodeDateTime(2026, 12, 14, 16, 20, 5, 0)},
      {"12/14/2026 12:00 am", EncodeDateTime(2026, 12, 14, 0, 0, 0, 0)},
      {"12/14/2026 12 PM", EncodeDateTime(2026, 12, 14, 12, 0, 0, 0)},
      {"2026/12/14 16:20", EncodeDateTime(2026, 12, 14, 16, 20, 0, 0)},
      {"16:20:05", EncodeTime(16, 20, 5, 0)},
      {"12 / 14 / 2026", EncodeDate(2026, 12, 14)},
      {"12/29/1899 06:00", TDateTime(-1.25)},
  };
  for (const ParseCase& c : cases) {
    const auto v = TryStrToDateTime(c.Text);
    ASSERT_TRUE(v) << c.Text;
    // The raw doubles are compared, so any rounding drift shows up as a failure.
    EXPECT_EQ(v->Value, c.Expected.Value) << c.Text;
    EXPECT_EQ(StrToDateTime(c.Text).Value, c.Expected.Value);
  }
}

// Milliseconds are 0 in every value because the default text carries none. The third value checks
// the first year and the last second of a day.
TEST(StrToDateTime, RoundTripsTheDefaultText) {
  for (TDateTime v : {kMidnight, EncodeDateTime(2026, 12, 14, 16, 20, 5, 0), EncodeDateTime(1, 1, 1, 23, 59, 59, 0)})
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)).Value, v.Value);
}

// Expected values come from Now(), so the test holds whatever year it runs in. A text with no year
// at all also takes the current year.
TEST(StrToDateTime, TwoDigitYearsAndMissingYearsFollowTheCurrentYear) {
  uint16_t year, m, d;
  DecodeDate(Now(), year, m, d);
  const int yy = year % 100;
  char text[16];
  std::snprintf(text, sizeof text, "3/4/%02d", yy);
  EXPECT_EQ(StrToDate(text).Value, EncodeDate(year, 3, 4).Value);
  EXPECT_EQ(StrToDate("3/4").Value, EncodeDate(year, 3, 4).Value);
  // Fifty years back is still this century window's last year; fifty-one is the next century.
  std::snprintf(text, sizeof text, "3/4/%02d", (yy + 50) % 100);
  EXPECT_EQ(StrToDate(text).Value, EncodeDate(year - 50, 3, 4).Value);
  std::snprintf(text, sizeof text, "3/4/%02d", (yy + 49) % 100);
  EXPECT_EQ(StrToDate(text).Value, EncodeDate(year + 49, 3, 4).Value);
}

TEST(StrToDateTime, InvalidTextsRaiseTheConversionError) {
  // Each text fails for its own reason: trailing letters, month 13, the 30th of February, dashes
  // as separators, hour 25, minute 60, a bare number, a PM hour above 12, a five-digit year, a
  // fourth time field, and year 10000.
  const char* texts[] = {"",          "abc",           "12/14/2026x",      "13/14/2026", "2/30/2026",
                         "12-14-2026", "12/14/2026 25:00", "12/14/2026 16:60", "16",         "13:00 PM",
                         "12/14/20261", "12/14/2026 16:20:05:01", "1/1/10000"};
  for (const char* t : texts) {
    EXPECT_FALSE(TryStrToDateTime(t)) << t;
    try {
      StrToDateTime(t);
      ADD_FAILURE() << t;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(t) + "' is not a valid date and time");
    }
  }
}

// The date reader refuses a trailing time and the time reader refuses a date. Each one names its
// own kind in the error message.
TEST(StrToDateTime, DateAndTimeReadersTakeOnlyTheirPart) {
  EXPECT_EQ(StrToDate("12/14/2026").Value, EncodeDate(2026, 12, 14).Value);
  EXPECT_EQ(StrToTime("4:20 PM").Value, EncodeTime(16, 20, 0, 0).Value);
  EXPECT_FALSE(TryStrToDate("12/14/2026 16:20"));
  EXPECT_FALSE(TryStrToTime("12/14/2026"));
  try {
    StrToDate("x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid date");
  }
  try {
    StrToTime("x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid time");
  }
}

}  // namespace
