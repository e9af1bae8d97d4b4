#pragma once
// TDateTime: days since 30 December 1899, with the time of day as the fraction. A type of its
// own (not a plain double) so that a typed value knows a date-time from a number.
//
// Before 1899 the value is negative; its integer part is still the day and the absolute value
// of its fraction the time: 29 December 1899 06:00 is -1.25.
#include <compare>
#include <ctime>
#include <cstdint>
#include <optional>

namespace rtl {

struct TDateTime {
  double Value = 0.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double AValue) : Value(AValue) {}
  constexpr explicit operator double() const { return Value; }
  constexpr auto operator<=>(const TDateTime&) const = default;
};

inline constexpr int64_t MSecsPerDay = 86400000;

bool IsLeapYear(int AYear);
int DaysInAMonth(int AYear, int AMonth);

// Encoding raises EConvertError for a year outside 1..9999, a month, day, hour (0..23), minute,
// second or millisecond out of range; the Try forms answer nothing instead.
TDateTime EncodeDate(int AYear, int AMonth, int ADay);
TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec);
TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMin, int ASec, int AMSec);
std::optional<TDateTime> TryEncodeDate(int AYear, int AMonth, int ADay);
std::optional<TDateTime> TryEncodeTime(int AHour, int AMin, int ASec, int AMSec);
// Joins a date and a time of day by the sign convention above.
TDateTime ComposeDateTime(TDateTime ADate, TDateTime ATime);

// Decoding rounds to the nearest millisecond and raises EConvertError for a value that is not
// finite or lies outside 1 January 0001 .. 31 December 9999.
void DecodeDate(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay);
void DecodeTime(TDateTime AValue, uint16_t& AHour, uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec);
void DecodeDateTime(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay,
                    uint16_t& AHour, uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime AValue);

// The current local date and time, with milliseconds; Date is its day and Time its time of day.
TDateTime Now();
// localtime_r, one conversion at a time under a lock held across fork: the C library's
// time-zone lock, taken by every conversion, stays held for good in a child of fork when another
// thread was converting then, and the child's first conversion would wait for ever.
void LocalTime(time_t ATime, tm& AResult);
TDateTime Date();
TDateTime Time();

}  // namespace rtl
