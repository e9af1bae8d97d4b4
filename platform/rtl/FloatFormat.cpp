/*
 * Formats doubles through one decimal form. ToDecimal turns a value into rounded digits and an
 * exponent, and the general, exponent and fixed forms lay those digits out with FormatSettings'
 * separators. A FormatFloat pattern is split into positive, negative and zero sections. Analyse
 * reads a section's digit places, RoundFor rounds the value to them, and Render walks the section
 * again to emit digits, separators, exponent and literal text. NaN and infinities skip all of
 * this.
 */
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/rtl/FormatSettings.h"

namespace rtl {

namespace {

constexpr int kSignificant = 15;
constexpr int kMaxPrecision = 18;
// A decimal count so large that only the precision decides where rounding cuts.
constexpr int kNoDecimalLimit = 1 << 20;

// 0.Digits x 10^Exponent, without trailing zeros in Digits; zero has no digits.
struct TDecimal {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};

void StripZeros(TDecimal& d) {
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d = TDecimal{};
}

// Keeps the first ACount digits, rounding half away from zero.
void RoundTo(TDecimal& d, int ACount) {
  // A negative ACount clears every digit, making the value zero. ACount 0 keeps no digit but can
  // round up: 0.6 (Digits "6", Exponent 0) becomes Digits "1", Exponent 1, which is 1.
  if (ACount >= int(d.Digits.size())) return;
  const bool up = ACount >= 0 && d.Digits[size_t(ACount)] >= '5';
  d.Digits.resize(size_t(std::max(ACount, 0)));
  if (up) {
    int i = ACount - 1;
    while (i >= 0 && d.Digits[size_t(i)] == '9') d.Digits[size_t(i--)] = '0';
    if (i >= 0) {
      ++d.Digits[size_t(i)];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exponent;
    }
  }
  StripZeros(d);
}

// A finite value at 15 significant digits, then at most APrecision significant digits and
// ADecimals digits after the point.
TDecimal ToDecimal(double AValue, int APrecision, int ADecimals) {
  TDecimal d;
  if (AValue == 0) return d;
  d.Negative = AValue < 0;
  // Seventeen digits name the double exactly; "d.dddddddddddddddde+xx", as printf's "%.16e"
  // writes it.
  char buf[32];
  *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(AValue), std::chars_format::scientific, 16).ptr = '\0';
  // They are rounded to 15 as RoundTo does, before they become the digits (17 would not fit a
  // string's own buffer); room is left for a carry's leading 1.
  char digits[1 + 17];
  char* first = digits + 1;
  first[0] = buf[0];
  std::copy(buf + 2, buf + 18, first + 1);
  // For example, 123.45 gives buf "1.2345000000000000e+02". The leading digit and the sixteen
  // after the point fill first[0..16], and the exponent 2 + 1 = 3 stands for 0.12345 x 10^3.
  d.Exponent = std::atoi(buf + 19) + 1;
  if (first[kSignificant] >= '5') {
    int i = kSignificant - 1;
    while (i >= 0 && first[i] == '9') first[i--] = '0';
    if (i >= 0) {
      ++first[i];
    } else {
      *--first = '1';
      ++d.Exponent;
    }
  }
  size_t count = kSignificant;
  while (count > 0 && first[count - 1] == '0') --count;
  d.Digits.assign(first, count);
  StripZeros(d);
  // The cut keeps APrecision significant digits or ADecimals digits after the point, whichever is
  // fewer. For example, 123.456 with 2 decimals keeps 3 + 2 = 5 digits, rounded to "12346".
  RoundTo(d, std::min(APrecision, d.Exponent + ADecimals));
  if (d.Digits.empty()) d = TDecimal{};
  return d;
}

bool SpecialText(double AValue, std::string& AText) {
  if (std::isnan(AValue)) AText = "NAN";
  else if (std::isinf(AValue)) AText = AValue > 0 ? "INF" : "-INF";
  else return false;
  return true;
}

std::string IntegerDigits(const TDecimal& d) {
  // Zeros are padded in when the exponent passes the digits: Digits "12" with Exponent 4 gives
  // "1200".
  if (d.Exponent <= 0) return {};
  std::string s = d.Digits.substr(0, size_t(d.Exponent));
  s.resize(size_t(d.Exponent), '0');
  return s;
}

std::string FractionDigits(const TDecimal& d) {
  if (d.Exponent >= int(d.Digits.size())) return {};
  if (d.Exponent >= 0) return d.Digits.substr(size_t(d.Exponent));
  // Digits "5" with Exponent -2 gives "005", that is 0.005.
  return std::string(size_t(-d.Exponent), '0') + d.Digits;
}

std::string Grouped(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // A separator goes before each digit that has a multiple of three digits to its right, so
    // "1234567" becomes "1,234,567".
    if (i > 0 && (s.size() - i) % 3 == 0) r += FormatSettings.ThousandSeparator;
    r += s[i];
  }
  return r;
}

std::string ExponentText(int AExponent, int AMinDigits, bool APlus) {
  std::string r = AExponent < 0 ? "-" : APlus ? "+" : "";
  const std::string n = std::to_string(std::abs(AExponent));
  if (int(n.size()) < AMinDigits) r.append(size_t(AMinDigits) - n.size(), '0');
  return r + n;
}

std::string GeneralForm(double AValue, int APrecision, int AExpDigits) {
  const TDecimal d = ToDecimal(AValue, std::min(APrecision, kSignificant), kNoDecimalLimit);
  if (d.Digits.empty()) return "0";
  std::string r = d.Negative ? "-" : "";
  // Scientific text is used when the integer part needs more digits than the precision, or the
  // value is below 0.0001. For FloatToStr, 0.0001 (Exponent -3) stays "0.0001", while 0.00001
  // (Exponent -4) gives "1E-5".
  if (d.Exponent > APrecision || d.Exponent < -3) {
    r += d.Digits[0];
    if (d.Digits.size() > 1) {
      r += FormatSettings.DecimalSeparator;
      r.append(d.Digits, 1);
    }
    return r + 'E' + ExponentText(d.Exponent - 1, AExpDigits, false);
  }
  const std::string i = IntegerDigits(d), f = FractionDigits(d);
  r += i.empty() ? "0" : i;
  if (!f.empty()) r += FormatSettings.DecimalSeparator + f;
  return r;
}

std::string ExponentForm(double AValue, int APrecision, int AExpDigits) {
  const TDecimal d = ToDecimal(AValue, std::min(APrecision, kSignificant), kNoDecimalLimit);
  std::string m = d.Digits.empty() ? "0" : d.Digits;
  // The mantissa shows exactly APrecision digits. Zero at precision 3 with no exponent digits
  // asked gives "0.00E+0".
  m.resize(size_t(APrecision), '0');
  std::string r = d.Negative ? "-" : "";
  r += m[0];
  if (APrecision > 1) r += FormatSettings.DecimalSeparator + m.substr(1);
  return r + 'E' + ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, AExpDigits, true);
}

std::string FixedForm(double AValue, TFloatFormat AFormat, int APrecision, int ADecimals) {
  const TDecimal d = ToDecimal(AValue, std::min(APrecision, kSignificant), ADecimals);
  // GeneralForm then meets the same Exponent test and writes scientific text.
  if (d.Exponent > APrecision) return GeneralForm(AValue, APrecision, 0);
  std::string i = IntegerDigits(d);
  if (i.empty()) i.push_back('0');
  if (AFormat != TFloatFormat::ffFixed) i = Grouped(i);
  std::string f = FractionDigits(d);
  f.resize(size_t(ADecimals), '0');
  std::string n = ADecimals > 0 ? i + FormatSettings.DecimalSeparator + f : i;
  if (AFormat == TFloatFormat::ffCurrency) n = std::string(FormatSettings.CurrencyString) + n;
  // A value that rounded to zero has its sign cleared by ToDecimal, so no "-0" appears. The minus
  // goes before the currency text.
  return d.Negative ? "-" + n : n;
}

// --- FormatFloat pictures -----------------------------------------------------------------

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Index of the quote closing the literal that opens at i (the end when unclosed).
size_t LiteralEnd(std::string_view s, size_t i) {
  const size_t e = s.find(s[i], i + 1);
  return e == std::string_view::npos ? s.size() : e;
}

bool IsExponentAt(std::string_view s, size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

std::vector<std::string_view> Sections(std::string_view f) {
  std::vector<std::string_view> r;
  size_t start = 0;
  // At most two ';' outside quotes are honoured, giving up to three sections.
  for (size_t i = 0; i < f.size() && r.size() < 2; ++i) {
    if (IsQuote(f[i])) i = LiteralEnd(f, i);
    else if (f[i] == ';') {
      r.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  // The third section ends at a further ";" outside quotes, if any.
  std::string_view rest = f.substr(start);
  for (size_t i = 0; i < rest.size(); ++i) {
    if (IsQuote(rest[i])) i = LiteralEnd(rest, i);
    else if (rest[i] == ';') {
      rest = rest.substr(0, i);
      break;
    }
  }
  r.push_back(rest);
  return r;
}

struct TPicture {
  int IntPlaces = 0;  // digit places before the point
  int MinInt = 0;     // places from the leftmost "0" before the point
  int DecPlaces = 0;  // digit places after the point
  int MinDec = 0;     // places up to the rightmost "0" after the point
  bool Thousands = false;
  bool Scientific = false;
  bool ExpPlus = false;
  int ExpDigits = 0;
};

// Number of exponent zeros after "E+" at i, at most four count.
int ExponentZeros(std::string_view s, size_t i) {
  int n = 0;
  for (size_t k = i + 2; k < s.size() && s[k] == '0'; ++k) ++n;
  return n;
}

TPicture Analyse(std::string_view s) {
  TPicture p;
  bool afterPoint = false;
  int firstZero = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (IsQuote(c)) {
      i = LiteralEnd(s, i);
    } else if (IsExponentAt(s, i)) {
      p.Scientific = true;
      p.ExpPlus = s[i + 1] == '+';
      const int zeros = ExponentZeros(s, i);
      p.ExpDigits = std::min(zeros, 4);
      break;  // the picture of the number ends at its exponent
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.DecPlaces;
        if (c == '0') p.MinDec = p.DecPlaces;
      } else {
        if (c == '0' && firstZero < 0) firstZero = p.IntPlaces;
        ++p.IntPlaces;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      p.Thousands = true;
    }
  }
  // For "#,#00" there are four places and the first zero sits at 2, so MinInt is 2.
  p.MinInt = firstZero < 0 ? 0 : p.IntPlaces - firstZero;
  return p;
}

TDecimal RoundFor(double AValue, const TPicture& p) {
  // A scientific picture rounds to its total digit places as significant digits. A plain one
  // rounds to its decimal places, within 15 significant digits.
  if (p.Scientific) return ToDecimal(AValue, std::max(1, p.IntPlaces + p.DecPlaces), kNoDecimalLimit);
  return ToDecimal(AValue, kSignificant, p.DecPlaces);
}

std::string Render(std::string_view s, const TPicture& p, const TDecimal& d, bool AMinus) {
  std::string intS, fracS;
  int exponent = 0;
  if (p.Scientific) {
    if (!d.Digits.empty()) {
      // For example, "0.00E+00" with 1234.5 rounds to Digits "123", Exponent 4. That gives intS
      // "1", fracS "23" and exponent 3, written as "1.23E+03".
      exponent = d.Exponent - p.IntPlaces;
      intS = d.Digits.substr(0, size_t(p.IntPlaces));
      intS.resize(size_t(p.IntPlaces), '0');
      if (int(d.Digits.size()) > p.IntPlaces) fracS = d.Digits.substr(size_t(p.IntPlaces));
    }
    // A mantissa shows at least one integer digit.
    const int minInt = std::max(p.MinInt, p.IntPlaces > 0 ? 1 : 0);
    if (int(intS.size()) < minInt) intS.insert(0, size_t(minInt) - intS.size(), '0');
  } else {
    intS = IntegerDigits(d);
    fracS = FractionDigits(d);
    if (int(intS.size()) < p.MinInt) intS.insert(0, size_t(p.MinInt) - intS.size(), '0');
  }
  if (int(fracS.size()) < p.MinDec) fracS.resize(size_t(p.MinDec), '0');

  const long L = long(intS.size()), N = p.IntPlaces;
  const bool grouped = p.Thousands && !p.Scientific;
  std::string r = AMinus ? "-" : "";
  auto emitInt = [&](long j) {
    r += intS[size_t(j)];
    const long rest = L - 1 - j;
    if (grouped && rest > 0 && rest % 3 == 0) r += FormatSettings.ThousandSeparator;
  };
  bool extraPending = true;  // integer digits beyond the places go before the first place
  auto flushExtra = [&] {
    if (!extraPending) return;
    extraPending = false;
    for (long j = 0; j + N < L; ++j) emitInt(j);
  };
  bool afterPoint = false;
  long intIndex = 0;
  size_t decIndex = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (IsQuote(c)) {
      const size_t e = LiteralEnd(s, i);
      r.append(s.substr(i + 1, e - i - 1));
      i = e;
    } else if (IsExponentAt(s, i)) {
      flushExtra();
      r += c;
      r += ExponentText(exponent, p.ExpDigits, p.ExpPlus);
      const int zeros = ExponentZeros(s, i);
      i += 1 + size_t(zeros);
      // What follows the exponent is literal text.
      for (++i; i < s.size(); ++i) {
        if (IsQuote(s[i])) {
          const size_t e = LiteralEnd(s, i);
          r.append(s.substr(i + 1, e - i - 1));
          i = e;
        } else {
          r += s[i];
        }
      }
      break;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (decIndex < fracS.size()) r += fracS[decIndex];
        ++decIndex;
      } else {
        flushExtra();
        // Places map to digits right-aligned. For "##00" with 5, intS is "05", N is 4 and L is 2,
        // so j runs -2, -1, 0, 1 and the leading places write nothing. With fewer places than
        // digits, as in "0.0" with 1234.5, flushExtra has already written "123" and this place
        // writes "4".
        const long j = intIndex - (N - L);
        if (j >= 0) emitInt(j);
        ++intIndex;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        flushExtra();
        afterPoint = true;
        // The separator appears only when a fraction digit follows, so "0.##" with 3 gives "3".
        if (!fracS.empty()) r += FormatSettings.DecimalSeparator;
      }
    } else if (c != ',') {
      r += c;
    }
  }
  return r;
}

}  // namespace

std::string FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits) {
  std::string special;
  if (SpecialText(AValue, special)) return special;
  // Precision is clamped to 1..18, but ToDecimal keeps at most 15 significant digits, so later
  // places become zeros.
  const int precision = std::clamp(APrecision, 1, kMaxPrecision);
  switch (AFormat) {
    case TFloatFormat::ffGeneral:
      return GeneralForm(AValue, precision, std::clamp(ADigits, 0, 4));
    case TFloatFormat::ffExponent:
      return ExponentForm(AValue, precision, std::clamp(ADigits, 0, 4));
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency:
      return FixedForm(AValue, AFormat, precision, std::clamp(ADigits, 0, kMaxPrecision));
  }
  return {};
}

std::string FloatToStr(double AValue) { return FloatToStrF(AValue, TFloatFormat::ffGeneral, kSignificant, 0); }

std::string FormatFloat(std::string_view AFormat, double AValue) {
  std::string special;
  if (SpecialText(AValue, special)) return special;
  const std::vector<std::string_view> sections = Sections(AFormat);
  auto usable = [&](size_t k) { return k < sections.size() && !sections[k].empty(); };
  size_t k = 0;
  // The negative and zero sections apply only when present and nonempty, otherwise the first
  // section serves. With no usable section the value goes to FloatToStr.
  if (AValue < 0 && usable(1)) k = 1;
  else if (AValue == 0 && usable(2)) k = 2;
  if (!usable(k)) return FloatToStr(AValue);
  TPicture p = Analyse(sections[k]);
  TDecimal d = RoundFor(AValue, p);
  // A value that rounds to zero is formatted as zero: by the zero section, else the first.
  if (d.Digits.empty() && k != 2) {
    // For example, "0.0;(0.0)" with -0.01: the negative section rounds it to zero, and with no
    // zero section the first writes "0.0".
    const size_t zero = usable(2) ? 2 : 0;
    if (zero != k) {
      k = zero;
      p = Analyse(sections[k]);
      d = RoundFor(0, p);
    }
  }
  // Only the first section gets a minus from the code. The negative section writes only the sign
  // text its own picture holds.
  return Render(sections[k], p, d, k == 0 && d.Negative);
}

}  // namespace rtl
