#pragma once
// Floating-point to text. Every conversion first takes the value to 15 significant decimal
// digits (the digits FloatToStr shows) and then rounds those half away from zero, so 2.675
// with two decimals gives "2.68". The separators are those of FormatSettings.
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

enum class TFloatFormat : uint8_t {
  ffGeneral,   // shortest of fixed and scientific, no trailing zeros
  ffExponent,  // "-d.ddd...E+ddd"
  ffFixed,     // "-ddd.ddd"
  ffNumber,    // "-d,ddd.ddd"
  ffCurrency,  // money: "$d,ddd.dd"
};

// Precision: significant digits (at most 15 carry information; ffExponent pads to 18).
// ADigits: the minimum exponent digits (0..4) for ffGeneral and ffExponent; the decimals
// (0..18) for the fixed forms, which turn to ffGeneral when the integer part has more digits
// than APrecision. NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits);

// ffGeneral with 15 digits: "0.1", "1234.5", "1E15", "1.5E-7".
std::string FloatToStr(double AValue);

// Picture formatting: "0" digit or zero, "#" digit or nothing, the first "." the decimal point,
// "," anywhere for thousand separators, "E+" "E-" "e+" "e-" with zeros for an exponent,
// '...' and "..." literals, and up to three sections "positive;negative;zero" (an empty or
// missing section falls back to the first, which then shows a minus sign). The value rounds to
// as many decimals as there are digit places after the point. An empty pattern is FloatToStr.
std::string FormatFloat(std::string_view AFormat, double AValue);

}  // namespace rtl
