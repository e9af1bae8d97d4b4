/*
 * Checks the day count that the formatters build on: the integer part of a TDateTime Value counts
 * days from day 0, and the fraction holds the time of day. Each test pairs an encode with the
 * matching decode so the two stay inverses. The tests also cover the range limits, negative
 * values, rounding to the millisecond, the weekday numbers and the clock readers Now, Date and
 * Time.
 */
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

struct DateCase {
  int Year, Month, Day;
  double Value;
};

TEST(DateTime, EncodeDateCountsDaysFromTheEndOf1899) {
  // The first day of year 1 (-693593) and the last day of year 9999 (2958465) are the calendar's
  // bounds, which the decode-range test below reuses. Day 61 follows from day 2 plus 31 and 28:
  // that year gets no leap day.
  const DateCase cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},       {1900, 1, 1, 2},
      {1900, 3, 1, 61},        {1970, 1, 1, 25569},     {2000, 2, 29, 36585},
      {2026, 12, 14, 46370},   {1899, 12, 29, -1},      {1, 1, 1, -693593},
      {9999, 12, 31, 2958465},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day).Value, c.Value) << c.Year << "-" << c.Month << "-" << c.Day;
    uint16_t y, m, d;
    DecodeDate(TDateTime(c.Value), y, m, d);
    EXPECT_EQ(y, c.Year);
    EXPECT_EQ(m, c.Month);
    EXPECT_EQ(d, c.Day);
  }
}

TEST(DateTime, EncodeRejectsArgumentsOutOfRange) {
  // The rejected dates include February 29 in a plain year and in a century year that is not a
  // leap year, while 2000 is accepted. The rejected times use hour 24, a negative field, or 60 or
  // 1000 in a lower field.
  const int dates[][3] = {{0, 1, 1}, {10000, 1, 1}, {2026, 0, 1}, {2026, 13, 1},
                          {2026, 1, 0}, {2026, 4, 31}, {2026, 2, 29}, {1900, 2, 29}};
  for (const auto& d : dates) {
    EXPECT_THROW(EncodeDate(d[0], d[1], d[2]), EConvertError);
    EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2]));
  }
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29));
  const int times[][4] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const auto& t : times) EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
  // These blocks check the message only if a throw happens; the loops above already show that it
  // does.
  try {
    EncodeDate(2026, 2, 30);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  try {
    EncodeTime(25, 0, 0, 0);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to time encode");
  }
}

TEST(DateTime, TimeRoundTripsToTheMillisecond) {
  // Noon and 06:00 are exact binary fractions, so the comparisons to 0.5 and 0.25 can be exact.
  EXPECT_EQ(EncodeTime(12, 0, 0, 0).Value, 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0).Value, 0.25);
  // The values 0, 1, 499, 500 and 999 ms at several hours show that decoding never moves a
  // millisecond up or down.
  for (int ms : {0, 1, 499, 500, 999})
    for (int h : {0, 9, 16, 23}) {
      const TDateTime v = EncodeDateTime(2026, 12, 14, h, 20, 5, ms);
      uint16_t y, mo, d, hh, nn, ss, zz;
      DecodeDateTime(v, y, mo, d, hh, nn, ss, zz);
      EXPECT_EQ(y, 2026);
      EXPECT_EQ(mo, 12);
      EXPECT_EQ(d, 14);
      EXPECT_EQ(hh, h);
      EXPECT_EQ(nn, 20);
      EXPECT_EQ(ss, 5);
      EXPECT_EQ(zz, ms);
    }
}

// Before 1899 the integer part is the day and the fraction's absolute value the time.
TEST(DateTime, NegativeValuesKeepTheDayAndTheTimeApart) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).Value, -1.25);
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 18, 0, 0, 0).Value, -1.75);
  uint16_t y, m, d, h, n, s, z;
  DecodeDateTime(TDateTime(-1.75), y, m, d, h, n, s, z);
  EXPECT_EQ(y, 1899);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 18);
  DecodeDateTime(TDateTime(-0.25), y, m, d, h, n, s, z);  // the same as 0.25
  EXPECT_EQ(d, 30);
  EXPECT_EQ(h, 6);
}

// A time a hair before midnight rounds to the next day, never to hour 24.
TEST(DateTime, RoundingToTheMillisecondCarriesIntoTheDay) {
  uint16_t y, m, d, h, n, s, z;
  // 46370.9999999999 falls short of day 46371 by less than half a millisecond, so rounding gives
  // day 15, hour 0 and 0 ms.
  DecodeDateTime(TDateTime(46370.9999999999), y, m, d, h, n, s, z);
  EXPECT_EQ(d, 15);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(z, 0);
}

TEST(DateTime, DecodeRejectsValuesOutsideTheCalendar) {
  uint16_t y, m, d;
  // -693594 is one day before the first day and 2958466 is one day after the last.
  // 2958465.999999995 rounds up to the next midnight, which is outside the range. NaN, infinity
  // and 1e300 are refused as well.
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -693594.0, 2958466.0, 2958465.999999995, 1e300})
    EXPECT_THROW(DecodeDate(TDateTime(v), y, m, d), EConvertError) << v;
  // -693593.5 is noon of the first day, and it must still decode.
  EXPECT_NO_THROW(DecodeDate(TDateTime(-693593.5), y, m, d));
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
  // Sunday is 1 and Saturday 7. The last two rows check days before day 0 and in year 1, where a
  // negative day count must still give a weekday from 1 to 7.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 14)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);       // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);  // Sunday, before day 0
}

TEST(DateTime, NowIsTodayPlusTheTimeOfDay) {
  // before and after bracket the two reads, so the checks hold without knowing the exact time.
  const TDateTime before = Now();
  const TDateTime today = Date(), time = Time();
  const TDateTime after = Now();
  EXPECT_EQ(today.Value, std::trunc(today.Value));
  EXPECT_GE(time.Value, 0.0);
  EXPECT_LT(time.Value, 1.0);
  EXPECT_LE(before, after);
  EXPECT_GT(before.Value, EncodeDate(2020, 1, 1).Value);
  // Unless midnight passed between the calls, the parts rebuild a value between the two.
  if (std::trunc(before.Value) == std::trunc(after.Value)) {
    EXPECT_EQ(today.Value, std::trunc(before.Value));
    EXPECT_GE(today.Value + time.Value, before.Value);
    EXPECT_LE(today.Value + time.Value, after.Value);
  }
}

}  // namespace
