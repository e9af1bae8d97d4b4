/*
 * Expands Delphi-style format strings into text. Format wraps its arguments in a span and hands
 * them to a TFormatter, which is built and run once per call. Run copies literal text and passes
 * each "%" to Specifier. Specifier reads the index, "-", width and precision, takes the next
 * argument and pads the result. Convert checks that the type letter fits the argument's VType and
 * turns the argument into text, sending floating-point types to FloatToStrF. The read position
 * FPos and the next-argument counter FArgIndex are shared by every step of one run.
 */
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cstdint>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

// Widths, precisions and indexes above this are cut back, so a format cannot make a huge text.
constexpr int kMaxWidth = 4096;

class TFormatter {
 public:
  TFormatter(std::string_view AFormat, std::span<const TVarRec> AArgs) : FFormat(AFormat), FArgs(AArgs) {}

  // Each pass appends the literal text up to the next "%"; when there is none, pct is npos and
  // substr(i, npos - i) takes the rest of the format before the loop ends.
  std::string Run() {
    for (size_t i = 0; i < FFormat.size();) {
      const size_t pct = FFormat.find('%', i);
      FResult.append(FFormat.substr(i, pct - i));
      if (pct == std::string_view::npos) break;
      FPos = pct + 1;
      Specifier();
      i = FPos;
    }
    return std::move(FResult);
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + std::string(FFormat) + "' invalid or incompatible with argument");
  }

  const TVarRec& Arg(int AIndex) const {
    if (AIndex < 0 || size_t(AIndex) >= FArgs.size())
      throw EConvertError("No argument for format '" + std::string(FFormat) + "'");
    return FArgs[size_t(AIndex)];
  }

  const TVarRec& NextArg() { return Arg(FArgIndex++); }

  char Peek() const { return FPos < FFormat.size() ? FFormat[FPos] : '\0'; }

  // A count written as digits or as "*" (the next argument, an integer).
  bool Number(int& AValue) {
    // With "*" the count comes from the next argument. A negative value becomes -1: as a precision
    // that means the type's default, and as a width it counts as zero. An unsigned value is capped
    // before the cast, so a huge one cannot turn negative.
    if (Peek() == '*') {
      ++FPos;
      const TVarRec& a = NextArg();
      int64_t v;
      if (a.VType() == TVarRec::vtInteger || a.VType() == TVarRec::vtInt64) v = a.AsInt64();
      else if (a.VType() == TVarRec::vtUInt64) v = int64_t(std::min<uint64_t>(a.AsUInt64(), kMaxWidth));
      else Invalid();
      AValue = int(std::clamp<int64_t>(v, -1, kMaxWidth));
      return true;
    }
    if (Peek() < '0' || Peek() > '9') return false;
    int v = 0;
    while (Peek() >= '0' && Peek() <= '9') v = std::min(v * 10 + (FFormat[FPos++] - '0'), kMaxWidth);
    AValue = v;
    return true;
  }

  void Specifier() {
    if (Peek() == '%') {
      ++FPos;
      FResult += '%';
      return;
    }
    int n = 0, width = 0, precision = -1;
    bool left = false;
    bool have = Number(n);
    // An index sets the counter that later specifiers continue from: in "%1:s %s" the first takes
    // argument 1 and the second takes argument 2.
    if (have && Peek() == ':') {
      ++FPos;
      FArgIndex = n;
      have = false;
    }
    if (!have) {
      if (Peek() == '-') {
        ++FPos;
        left = true;
      }
      have = Number(n);
    }
    if (have) width = std::max(n, 0);
    if (Peek() == '.') {
      ++FPos;
      if (!Number(precision)) precision = 0;
    }
    if (FPos >= FFormat.size()) Invalid();
    // Clearing bit 0x20 maps 'd' to 'D', so lower- and upper-case type letters are both accepted.
    const char type = char(FFormat[FPos++] & ~0x20);  // ASCII upper case
    std::string text = Convert(type, NextArg(), precision);
    const size_t length = Utf8Length(text);
    // Width is compared with Utf8Length rather than the byte count, so multi-byte characters are
    // not over-counted when padding.
    if (length < size_t(width)) {
      const std::string pad(size_t(width) - length, ' ');
      text = left ? text + pad : pad + text;
    }
    FResult += text;
  }

  std::string Convert(char AType, const TVarRec& AArg, int APrecision) const {
    const auto t = AArg.VType();
    const bool isInt = t == TVarRec::vtInteger || t == TVarRec::vtInt64 || t == TVarRec::vtUInt64;
    switch (AType) {
      case 'D': {
        if (!isInt) Invalid();
        const bool negative = t != TVarRec::vtUInt64 && AArg.AsInt64() < 0;
        // Negating in unsigned arithmetic keeps the lowest int64 value exact. Zero-padding comes
        // before the sign is added, so "%.3d" with -5 gives "-005".
        const uint64_t magnitude = t == TVarRec::vtUInt64 ? AArg.AsUInt64()
                                   : negative ? 0 - uint64_t(AArg.AsInt64())
                                              : uint64_t(AArg.AsInt64());
        std::string digits = LeastDigits(UIntToStr(magnitude), APrecision);
        if (negative) digits.insert(digits.begin(), '-');
        return digits;
      }
      case 'U':
        if (!isInt) Invalid();
        return LeastDigits(UIntToStr(Unsigned(AArg)), APrecision);
      case 'X':
        if (!isInt) Invalid();
        return LeastDigits(IntToHex(Unsigned(AArg)), APrecision);
      case 'P':
        if (t != TVarRec::vtPointer) Invalid();
        // A pointer always shows two hexadecimal digits per byte of void*, so sixteen on a 64-bit
        // build.
        return IntToHex(reinterpret_cast<uintptr_t>(AArg.AsPointer()), int(sizeof(void*) * 2));
      case 'S': {
        if (t != TVarRec::vtString && t != TVarRec::vtChar) Invalid();
        const std::string& s = AArg.AsString();
        return APrecision >= 0 ? Utf8Copy(s, 0, size_t(APrecision)) : s;
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M':
        if (t != TVarRec::vtExtended) Invalid();
        return Float(AType, AArg.AsExtended(), APrecision);
      default:
        Invalid();
    }
  }

  // A negative 32-bit value reads as its 32-bit pattern, a 64-bit one as its 64-bit pattern.
  static uint64_t Unsigned(const TVarRec& AArg) {
    switch (AArg.VType()) {
      // The 32-bit pattern is kept, so -1 passed as an int shows as "FFFFFFFF" with "%x", not
      // sixteen F's.
      case TVarRec::vtInteger: return uint32_t(AArg.AsInt64());
      case TVarRec::vtInt64: return uint64_t(AArg.AsInt64());
      default: return AArg.AsUInt64();
    }
  }

  static std::string LeastDigits(std::string ADigits, int APrecision) {
    // A precision longer than the digits pads with leading zeros, ("7", 3) gives "007"; a shorter
    // or negative precision leaves the digits unchanged.
    if (APrecision > int(ADigits.size())) ADigits.insert(0, size_t(APrecision) - ADigits.size(), '0');
    return ADigits;
  }

  static std::string Float(char AType, double AValue, int APrecision) {
    constexpr int kFixedPrecision = 18;
    switch (AType) {
      // "e" and "g" treat precision as significant digits, default 15, with at least three
      // exponent digits. "f", "n" and "m" treat it as decimals and pass precision 18, so they only
      // fall back to the general form past 18 integer digits.
      case 'E': return FloatToStrF(AValue, TFloatFormat::ffExponent, APrecision < 0 ? 15 : APrecision, 3);
      case 'G': return FloatToStrF(AValue, TFloatFormat::ffGeneral, APrecision < 0 ? 15 : APrecision, 3);
      case 'F': return FloatToStrF(AValue, TFloatFormat::ffFixed, kFixedPrecision, APrecision < 0 ? 2 : APrecision);
      case 'N': return FloatToStrF(AValue, TFloatFormat::ffNumber, kFixedPrecision, APrecision < 0 ? 2 : APrecision);
      default:
        return FloatToStrF(AValue, TFloatFormat::ffCurrency, kFixedPrecision,
                           APrecision < 0 ? FormatSettings.CurrencyDecimals : APrecision);
    }
  }

  std::string_view FFormat;
  std::span<const TVarRec> FArgs;
  std::string FResult;
  size_t FPos = 0;
  // Next argument index used by NextArg and "*"; set directly by an explicit "index:".
  int FArgIndex = 0;
};

}  // namespace

std::string Format(std::string_view AFormat, std::span<const TVarRec> AArgs) {
  return TFormatter(AFormat, AArgs).Run();
}

std::string Format(std::string_view AFormat, std::initializer_list<TVarRec> AArgs) {
  return Format(AFormat, std::span<const TVarRec>(AArgs.begin(), AArgs.size()));
}

std::string Format(std::string_view AFormat, const std::vector<TVarRec>& AArgs) {
  return Format(AFormat, std::span<const TVarRec>(AArgs));
}

}  // namespace rtl
