#pragma once
// Date-time text, with the fixed FormatSettings.
//
// FormatDateTime patterns (letters in any case):
//   y yy   two-digit year        yyy yyyy  four-digit year
//   m mm   month, 1 or 01        mmm mmmm  short or long month name
//          (m and mm right after an h or hh specifier are minutes)
//   d dd   day, 1 or 01          ddd dddd  short or long day name
//   ddddd  short date form       dddddd    long date form
//   h hh   hour                  n nn      minute          s ss   second
//   z      milliseconds, 0..999  zzz       three digits
//   am/pm a/p ampm  a 12-hour clock for the hours before them, with the text as written
//          (ampm: the settings' AM and PM texts)
//   t tt   short or long time form
//   c      short date and long time; the time is left out at midnight (also for an empty pattern)
//   /  :   the date and time separators;  '...' "..."  literal text
// Any other character stands for itself.
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

namespace rtl {

// Raises EConvertError for a value outside the years 1..9999 (see DecodeDate).
std::string FormatDateTime(std::string_view AFormat, TDateTime AValue);
std::string DateTimeToStr(TDateTime AValue);  // "12/14/2026 16:20:05"; "12/14/2026" at midnight
std::string DateToStr(TDateTime AValue);      // the short date form
std::string TimeToStr(TDateTime AValue);      // the long time form

// Reading follows the short date form's order of month, day and year and its separator: the
// day and month with an optional year ("12/14" is in the current year; a year of one or two
// digits lies in the century window); a first number of three or more digits is the year
// ("2026/12/14"). A time is hour and minute, optional seconds and ".milliseconds", then an
// optional AM or PM. A date-time text is a date, a time, or a date followed by a time.
std::optional<TDateTime> TryStrToDateTime(std::string_view S);
std::optional<TDateTime> TryStrToDate(std::string_view S);
std::optional<TDateTime> TryStrToTime(std::string_view S);
// EConvertError "'x' is not a valid date and time" (date / time) for an invalid text.
TDateTime StrToDateTime(std::string_view S);
TDateTime StrToDate(std::string_view S);
TDateTime StrToTime(std::string_view S);

}  // namespace rtl
