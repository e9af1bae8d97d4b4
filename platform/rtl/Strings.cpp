/*
 * Implements the UTF-8, case, search, split and conversion helpers. SequenceLength accepts only
 * well-formed UTF-8 and makes every other byte a one-byte malformed unit. Utf8Length, Utf8Offset
 * and Utf8Copy count in these units, and DecodeAt turns malformed units into U+FFFD. Case handling
 * folds ASCII letters only. The parsers trim blanks, use std::from_chars and refuse any trailing
 * text.
 */
#include "platform/rtl/Strings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HotPath.h"

namespace rtl {

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
// The six C whitespace characters; Trim removes these and no other Unicode space.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Length of the well-formed UTF-8 sequence at i, or 1 for a malformed byte. Overlong forms,
// encoded surrogates and sequences above U+10FFFF are malformed, so decoding never yields
// them (an overlong NUL, for one, would slip past checks for NUL).
size_t SequenceLength(std::string_view S, size_t i) {
  unsigned char c = static_cast<unsigned char>(S[i]);
  if (c < 0x80) return 1;
  // The lead byte fixes the length: C2-DF two bytes, E0-EF three, F0-F4 four. C0 and C1 (always
  // overlong), F5-FF and lone continuation bytes 80-BF get 0 and count as malformed.
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  // A sequence cut off by the end of the string counts its lead as one malformed byte, and each
  // continuation byte after it is then one unit.
  if (n == 0 || i + n > S.size()) return 1;
  unsigned char second = static_cast<unsigned char>(S[i + 1]);
  unsigned char low = 0x80, high = 0xBF;
  // Narrowing the second byte's range excludes overlong forms after E0 and F0, surrogates after
  // ED, and code points above U+10FFFF after F4. ED A0 80, for example, yields 1.
  if (c == 0xE0) low = 0xA0;
  else if (c == 0xED) high = 0x9F;
  else if (c == 0xF0) low = 0x90;
  else if (c == 0xF4) high = 0x8F;
  if (second < low || second > high) return 1;
  // The third and fourth bytes only need the 10xxxxxx pattern.
  for (size_t k = 2; k < n; ++k)
    if ((static_cast<unsigned char>(S[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Decodes the code point at i and advances i; malformed input yields U+FFFD.
char32_t DecodeAt(std::string_view S, size_t& i) {
  size_t n = SequenceLength(S, i);
  unsigned char c = static_cast<unsigned char>(S[i]);
  char32_t cp;
  if (n == 1) cp = c < 0x80 ? c : 0xFFFD;
  else {
    // The mask keeps the lead byte's payload: 0x1F for n = 2, 0x0F for 3, 0x07 for 4. For C3 A9:
    // 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(S[i + k]) & 0x3F);
  }
  i += n;
  return cp;
}

}  // namespace

size_t Utf8Length(std::string_view S) {
  size_t count = 0;
  // "a" followed by C3 A9 counts 2, and FF FE counts 2.
  for (size_t i = 0; i < S.size(); i += SequenceLength(S, i)) ++count;
  return count;
}

size_t Utf8Offset(std::string_view S, size_t AIndex) {
  size_t i = 0;
  // Stops at the end, so an index past the last code point gives S.size().
  while (AIndex > 0 && i < S.size()) {
    i += SequenceLength(S, i);
    --AIndex;
  }
  return i;
}

std::string Utf8Copy(std::string_view S, size_t AIndex, size_t ACount) {
  size_t from = Utf8Offset(S, AIndex);
  // The count runs from the start offset, so both ends stay on sequence boundaries and are clipped
  // to the string.
  size_t to = from + Utf8Offset(S.substr(from), ACount);
  return std::string(S.substr(from, to - from));
}

void AppendCodePoint(std::string& ADest, char32_t cp) {
  // Surrogates and values above U+10FFFF become U+FFFD, so the output is always well-formed UTF-8.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    ADest += char(cp);
  } else if (cp < 0x800) {
    ADest += char(0xC0 | (cp >> 6));
    ADest += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    ADest += char(0xE0 | (cp >> 12));
    ADest += char(0x80 | ((cp >> 6) & 0x3F));
    ADest += char(0x80 | (cp & 0x3F));
  } else {
    ADest += char(0xF0 | (cp >> 18));
    ADest += char(0x80 | ((cp >> 12) & 0x3F));
    ADest += char(0x80 | ((cp >> 6) & 0x3F));
    ADest += char(0x80 | (cp & 0x3F));
  }
}

std::u16string Utf8ToUtf16(std::string_view S) {
  std::u16string out;
  // No code point takes more UTF-16 units than UTF-8 bytes, so S.size() is enough capacity.
  out.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    char32_t cp = DecodeAt(S, i);
    // U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view S) {
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char32_t cp = S[i];
    // A high surrogate joins only a following low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendCodePoint(out, cp);
  }
  return out;
}

std::u16string StoredCharToUtf16(std::string_view S) {
  // Such a byte alone would decode to U+FFFD; here it becomes the character U+0080-U+00FF of the
  // same number.
  if (S.size() == 1 && static_cast<unsigned char>(S[0]) >= 0x80)
    return std::u16string(1, static_cast<char16_t>(static_cast<unsigned char>(S[0])));
  return Utf8ToUtf16(S);
}

std::string UpperCase(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

// Strings of different lengths never match. Only ASCII is folded, so accented capitals differ from
// their small letters.
bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiUpper(A[i]) != AsciiUpper(B[i])) return false;
  return true;
}

bool StartsText(std::string_view ASubText, std::string_view AText) {
  return AText.size() >= ASubText.size() && SameText(AText.substr(0, ASubText.size()), ASubText);
}

bool EndsText(std::string_view ASubText, std::string_view AText) {
  return AText.size() >= ASubText.size() &&
         SameText(AText.substr(AText.size() - ASubText.size()), ASubText);
}

namespace {
size_t FindText(std::string_view AText, std::string_view ASub, size_t AFrom) {
  // An empty needle matches at AFrom while AFrom is inside the text or at its end: on "ab" it
  // matches at 2 but not at 3.
  if (ASub.empty()) return AFrom <= AText.size() ? AFrom : std::string_view::npos;
  // Compares each window with SameText, costing the text length times the needle length.
  for (size_t i = AFrom; i + ASub.size() <= AText.size(); ++i)
    if (SameText(AText.substr(i, ASub.size()), ASub)) return i;
  return std::string_view::npos;
}

template <class Find>
std::string ReplaceAll(std::string_view S, std::string_view AFrom, std::string_view ATo, Find find) {
  // An empty AFrom would match again at the same position forever, so the text comes back
  // unchanged.
  if (AFrom.empty()) return std::string(S);
  std::string r;
  size_t pos = 0;
  // The search resumes after each match, so replacements are never rescanned and matches never
  // overlap: replacing "aa" with "b" in "aaa" gives "ba".
  for (size_t hit; (hit = find(S, AFrom, pos)) != std::string_view::npos; pos = hit + AFrom.size()) {
    r.append(S.substr(pos, hit - pos));
    r.append(ATo);
  }
  r.append(S.substr(pos));
  return r;
}
}  // namespace

bool ContainsText(std::string_view AText, std::string_view ASubText) {
  return FindText(AText, ASubText, 0) != std::string_view::npos;
}

std::string Trim(std::string_view S) { return TrimLeft(TrimRight(S)); }

std::string TrimLeft(std::string_view S) {
  size_t i = 0;
  while (i < S.size() && IsBlank(S[i])) ++i;
  return std::string(S.substr(i));
}

std::string TrimRight(std::string_view S) {
  size_t n = S.size();
  while (n > 0 && IsBlank(S[n - 1])) --n;
  return std::string(S.substr(0, n));
}

std::string ReplaceStr(std::string_view S, std::string_view AFrom, std::string_view ATo) {
  return ReplaceAll(S, AFrom, ATo, [](std::string_view t, std::string_view f, size_t p) { return t.find(f, p); });
}

std::string ReplaceText(std::string_view S, std::string_view AFrom, std::string_view ATo) {
  return ReplaceAll(S, AFrom, ATo, FindText);
}

std::vector<std::string> Split(std::string_view S, std::string_view ADelimiter) {
  std::vector<std::string> items;
  // An empty delimiter gives the whole text as one field.
  if (S.empty()) return items;
  if (ADelimiter.empty()) return {std::string(S)};
  size_t pos = 0;
  // The text after the last delimiter is always a field, so "a;" gives "a" and "".
  for (size_t hit; (hit = S.find(ADelimiter, pos)) != std::string_view::npos; pos = hit + ADelimiter.size())
    items.emplace_back(S.substr(pos, hit - pos));
  items.emplace_back(S.substr(pos));
  return items;
}

std::string Join(const std::vector<std::string>& AItems, std::string_view ADelimiter) {
  std::string r;
  for (size_t i = 0; i < AItems.size(); ++i) {
    if (i) r.append(ADelimiter);
    r.append(AItems[i]);
  }
  return r;
}

std::optional<int64_t> TryStrToInt64(std::string_view S) {
  // The sign comes before any prefix: "-$FF" gives -255.
  std::string t = Trim(S);
  std::string_view v = t;
  bool negative = false;
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  int base = 10;
  if (!v.empty() && v[0] == '$') {
    base = 16;
    v.remove_prefix(1);
  } else if (v.size() > 1 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  }
  // A sign or prefix with no digits, such as "-" or "0x", is rejected.
  if (v.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  // from_chars into an unsigned value accepts no sign, so "+-5" and "--5" fail; values above 2^64
  // - 1 report out of range.
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), magnitude, base);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  // "$FFFFFFFFFFFFFFFF" gives -1.
  if (base == 16 && !negative) return static_cast<int64_t>(magnitude);  // hex may set the sign bit
  if (negative) {
    // Up to 2^63 is allowed so that INT64_MIN parses; the unsigned subtraction then wraps to that
    // value.
    if (magnitude > uint64_t(INT64_MAX) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - magnitude);
  }
  // Decimal values above INT64_MAX are rejected instead of wrapping.
  if (magnitude > uint64_t(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

std::optional<int32_t> TryStrToInt(std::string_view S) {
  auto v = TryStrToInt64(S);
  // The range is checked on the 64-bit value, so "$FFFFFFFF" (4294967295) is rejected here rather
  // than read as -1.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*v);
}

int64_t StrToInt64(std::string_view S) {
  if (auto v = TryStrToInt64(S)) return *v;
  // The message quotes the input untrimmed.
  throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

int32_t StrToInt(std::string_view S) {
  if (auto v = TryStrToInt(S)) return *v;
  throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

int32_t StrToIntDef(std::string_view S, int32_t ADefault) { return TryStrToInt(S).value_or(ADefault); }
int64_t StrToInt64Def(std::string_view S, int64_t ADefault) { return TryStrToInt64(S).value_or(ADefault); }

std::optional<double> TryStrToFloat(std::string_view S) {
  std::string t = Trim(S);
  if (t.empty()) return std::nullopt;
  std::string_view v = t;
  // from_chars for floating point does not accept a leading plus sign, so it is stripped here.
  if (v[0] == '+') {
    v.remove_prefix(1);
    if (!v.empty() && v[0] == '-') return std::nullopt;  // from_chars would read "+-1" as -1
  }
  double d = 0;
  // Fixed or scientific notation with "." regardless of locale; from_chars also accepts "inf" and
  // "nan". An overflowing value reports out of range and is rejected.
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return d;
}

double StrToFloat(std::string_view S) {
  if (auto v = TryStrToFloat(S)) return *v;
  throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
}

double StrToFloatDef(std::string_view S, double ADefault) { return TryStrToFloat(S).value_or(ADefault); }

std::optional<bool> TryStrToBool(std::string_view S) {
  std::string t = Trim(S);
  if (SameText(t, "True")) return true;
  if (SameText(t, "False")) return false;
  // Any integer form counts: "0" and "$0" are false, "-1" is true.
  if (auto v = TryStrToInt64(t)) return *v != 0;
  return std::nullopt;
}

QUV_HOT_PATH
std::string IntToStr(int64_t AValue) { return std::to_string(AValue); }
std::string UIntToStr(uint64_t AValue) { return std::to_string(AValue); }

std::string IntToHex(uint64_t AValue, int ADigits) {
  std::string r;
  AppendHex(r, AValue, ADigits);
  return r;
}

void AppendHex(std::string& ADest, uint64_t AValue, int ADigits) {
  static const char digits[] = "0123456789ABCDEF";
  // Written from the last digit backwards into a buffer as wide as the widest result, then
  // copied once.
  char text[32];
  char* const end = text + sizeof(text);
  char* start = end;
  // The do-while writes one digit even for 0, so zero gives "0".
  do {
    *--start = digits[AValue & 0xF];
    AValue >>= 4;
  } while (AValue);
  while (end - start < ADigits && start > text) *--start = '0';
  ADest.append(start, end);
}

std::string BoolToStr(bool AValue) { return AValue ? "True" : "False"; }

}  // namespace rtl
