/*
 * Converts between calendar fields and TDateTime day numbers. DayAndTime checks a value and splits
 * it into a day and milliseconds for the decoders and DayOfWeek. The encoders check ranges and
 * join date and time by ComposeDateTime's sign rule. Now converts to local time at most once per
 * second per thread, through LocalTime, whose mutex is held across fork.
 */
#include "platform/rtl/DateTime.h"

#include <pthread.h>

#include <cmath>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/HotPath.h"

namespace rtl {

namespace {

// Day numbers count from 30 December 1899; 1 January 1970 is day 25569.
constexpr int64_t kUnixDay = 25569;
constexpr int64_t kFirstDay = -693593;  // 1 January 0001
constexpr int64_t kLastDay = 2958465;   // 31 December 9999

// Proleptic Gregorian calendar over day numbers (civil-from-days and back, in 400-year eras).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the end of the year before. Traced for 1 January 1970: y 1969,
  // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 + 25569 gives 25569.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kUnixDay;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Undoes DaysFromCivil: day 25569 becomes 719468 here, and m <= 2 moves January and February
  // back into the following year.
  z += 719468 - kUnixDay;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

struct TDayAndTime {
  int64_t Day;   // day number, the integer part of the value
  int64_t MSec;  // milliseconds into that day
};

TDayAndTime DayAndTime(TDateTime AValue) {
  const double v = AValue.Value;
  if (!std::isfinite(v) || v <= double(kFirstDay - 1) || v >= double(kLastDay + 1))
    throw EConvertError("'" + FloatToStr(v) + "' is not a valid timestamp");
  // Rounds to whole milliseconds. The division truncates toward zero and the remainder uses the
  // absolute value, so -1.25 gives day -1 and 21600000 ms (06:00), as the header's sign rule
  // expects.
  const int64_t total = static_cast<int64_t>(std::nearbyint(v * double(MSecsPerDay)));
  TDayAndTime r{total / MSecsPerDay, (total < 0 ? -total : total) % MSecsPerDay};
  // Rounding up to the next midnight may step past the last day.
  if (r.Day > kLastDay) throw EConvertError("'" + FloatToStr(v) + "' is not a valid timestamp");
  return r;
}

}  // namespace

bool IsLeapYear(int AYear) { return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0); }

int DaysInAMonth(int AYear, int AMonth) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMonth < 1 || AMonth > 12) return 0;
  // The bool adds the leap day, so February 2024 gives 28 + 1 = 29.
  return days[AMonth - 1] + (AMonth == 2 && IsLeapYear(AYear));
}

std::optional<TDateTime> TryEncodeDate(int AYear, int AMonth, int ADay) {
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 ||
      ADay > DaysInAMonth(AYear, AMonth))
    return std::nullopt;
  return TDateTime(double(DaysFromCivil(AYear, AMonth, ADay)));
}

std::optional<TDateTime> TryEncodeTime(int AHour, int AMin, int ASec, int AMSec) {
  if (AHour < 0 || AHour > 23 || AMin < 0 || AMin > 59 || ASec < 0 || ASec > 59 || AMSec < 0 ||
      AMSec > 999)
    return std::nullopt;
  const int64_t ms = ((int64_t(AHour) * 60 + AMin) * 60 + ASec) * 1000 + AMSec;
  return TDateTime(double(ms) / double(MSecsPerDay));
}

TDateTime EncodeDate(int AYear, int AMonth, int ADay) {
  if (auto d = TryEncodeDate(AYear, AMonth, ADay)) return *d;
  throw EConvertError("Invalid argument to date encode");
}

TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec) {
  if (auto t = TryEncodeTime(AHour, AMin, ASec, AMSec)) return *t;
  throw EConvertError("Invalid argument to time encode");
}

TDateTime ComposeDateTime(TDateTime ADate, TDateTime ATime) {
  // A negative date moves further from zero by the time, so date -1 with time 0.25 gives -1.25.
  return TDateTime(ADate.Value >= 0 ? ADate.Value + ATime.Value : ADate.Value - ATime.Value);
}

TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMin, int ASec, int AMSec) {
  return ComposeDateTime(EncodeDate(AYear, AMonth, ADay), EncodeTime(AHour, AMin, ASec, AMSec));
}

void DecodeDate(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay) {
  int y, m, d;
  CivilFromDays(DayAndTime(AValue).Day, y, m, d);
  AYear = uint16_t(y);
  AMonth = uint16_t(m);
  ADay = uint16_t(d);
}

void DecodeTime(TDateTime AValue, uint16_t& AHour, uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec) {
  const int64_t ms = DayAndTime(AValue).MSec;
  AHour = uint16_t(ms / 3600000);
  AMin = uint16_t(ms / 60000 % 60);
  ASec = uint16_t(ms / 1000 % 60);
  AMSec = uint16_t(ms % 1000);
}

void DecodeDateTime(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay,
                    uint16_t& AHour, uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec) {
  DecodeDate(AValue, AYear, AMonth, ADay);
  DecodeTime(AValue, AHour, AMin, ASec, AMSec);
}

int DayOfWeek(TDateTime AValue) {
  // Day 0 (30 December 1899) was a Saturday.
  const int64_t r = (DayAndTime(AValue).Day + 6) % 7;
  return int(r < 0 ? r + 7 : r) + 1;
}

namespace {
constinit std::mutex gLocalTimeLock;
// The comma expression runs pthread_atfork at static initialization. The prepare handler takes
// gLocalTimeLock, so fork waits until no thread is inside LocalTime, and the parent and the child
// each release it afterwards.
[[maybe_unused]] const bool LocalTimeForkHandlersRegistered =
    (::pthread_atfork([] { gLocalTimeLock.lock(); }, [] { gLocalTimeLock.unlock(); },
                      [] { gLocalTimeLock.unlock(); }),
     true);
}  // namespace

void LocalTime(time_t ATime, tm& AResult) {
  const std::lock_guard lock(gLocalTimeLock);
  localtime_r(&ATime, &AResult);
}

QUV_HOT_PATH
TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The conversion to local time costs several times the rest of a reading, and readings come
  // many to a second: each thread keeps the day and the milliseconds of the day of the last
  // second it converted. Plain data, so it still serves while the thread ends.
  struct TLocalSecond {
    time_t Second;
    bool Valid;
    double Day;
    int64_t MSecOfDay;
  };
  thread_local TLocalSecond tLast{};
  // It converts again only when the second changes or the thread has nothing cached yet.
  if (!tLast.Valid || tLast.Second != ts.tv_sec) {
    tm local{};
    LocalTime(ts.tv_sec, local);
    // A leap second reported as 60 is held at 59, so the milliseconds stay within that minute.
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    tLast = {ts.tv_sec, true, EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).Value,
             ((int64_t(local.tm_hour) * 60 + local.tm_min) * 60 + sec) * 1000};
  }
  // As EncodeDateTime composes them.
  const double time = double(tLast.MSecOfDay + ts.tv_nsec / 1000000) / double(MSecsPerDay);
  return TDateTime(tLast.Day >= 0 ? tLast.Day + time : tLast.Day - time);
}

// trunc drops the fraction toward zero, which gives the day for either sign.
TDateTime Date() { return TDateTime(std::trunc(Now().Value)); }

TDateTime Time() {
  const double v = Now().Value;
  // For a value before 1899 the result is the negative fraction, so -1.25 gives -0.25.
  return TDateTime(v - std::trunc(v));
}

}  // namespace rtl
