#pragma once
// TDateTime: days since 30 December 1899, with the time of day as the fraction. A type of its
// own (not a plain double) so that a typed value knows a date-time from a number.
#include <compare>

namespace rtl {

struct TDateTime {
  double Value = 0.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double AValue) : Value(AValue) {}
  constexpr explicit operator double() const { return Value; }
  constexpr auto operator<=>(const TDateTime&) const = default;
};

}  // namespace rtl
