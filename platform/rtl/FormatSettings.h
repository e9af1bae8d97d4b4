#pragma once
// The one set of format settings that every conversion uses. It is fixed (English names, "."
// decimals, "," thousands, month/day/year dates, 24-hour times), so no text depends on the
// machine's locale.
#include <array>
#include <string_view>

namespace rtl {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string_view ShortDateFormat = "mm/dd/yyyy";
  std::string_view LongDateFormat = "dddd, mmmm d, yyyy";
  std::string_view ShortTimeFormat = "hh:nn";
  std::string_view LongTimeFormat = "hh:nn:ss";
  std::string_view TimeAMString = "AM";
  std::string_view TimePMString = "PM";
  // Money is written as the currency text, then the number: "$1,234.50", "-$1,234.50".
  std::string_view CurrencyString = "$";
  int CurrencyDecimals = 2;
  // A two-digit year read from text lies within this many years before the current year and
  // the years after it.
  int TwoDigitYearCenturyWindow = 50;
  std::array<std::string_view, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string_view, 12> LongMonthNames = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  // Sunday first, as DayOfWeek counts.
  std::array<std::string_view, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string_view, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
};

inline constexpr TFormatSettings FormatSettings{};

}  // namespace rtl
