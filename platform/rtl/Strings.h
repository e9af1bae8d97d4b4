#pragma once
// UTF-8 string helpers. Strings are std::string holding UTF-8; lengths in characters count
// code points, and case conversions touch ASCII letters only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Number of code points; a malformed byte counts as one.
size_t Utf8Length(std::string_view S);
// Byte offset of the code point with index AIndex (0-based); S.size() when past the end.
size_t Utf8Offset(std::string_view S, size_t AIndex);
// The ACount code points from AIndex (0-based), clipped to the string.
std::string Utf8Copy(std::string_view S, size_t AIndex, size_t ACount);
// UTF-16 <-> UTF-8; unpaired surrogates and malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view S);
std::string Utf16ToUtf8(std::u16string_view S);
// The UTF-16 units of a stored character's text: its UTF-8, except that one byte of 128 or
// more alone (never UTF-8) is the character of that number, as byte characters were stored.
std::u16string StoredCharToUtf16(std::string_view S);
// Appends the UTF-8 bytes of one code point.
void AppendCodePoint(std::string& ADest, char32_t ACodePoint);

std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
bool SameText(std::string_view A, std::string_view B);
bool StartsText(std::string_view ASubText, std::string_view AText);
bool EndsText(std::string_view ASubText, std::string_view AText);
bool ContainsText(std::string_view AText, std::string_view ASubText);

std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

// Replaces every occurrence of AFrom; ReplaceText compares ASCII case-insensitively.
std::string ReplaceStr(std::string_view S, std::string_view AFrom, std::string_view ATo);
std::string ReplaceText(std::string_view S, std::string_view AFrom, std::string_view ATo);

// Split keeps empty fields: "a;;b" gives "a", "", "b"; an empty text gives no field.
std::vector<std::string> Split(std::string_view S, std::string_view ADelimiter);
std::string Join(const std::vector<std::string>& AItems, std::string_view ADelimiter);

// Integer parsing accepts surrounding blanks, a sign, decimal digits or a "$"/"0x" hex prefix.
std::optional<int64_t> TryStrToInt64(std::string_view S);
std::optional<int32_t> TryStrToInt(std::string_view S);
int64_t StrToInt64(std::string_view S);  // EConvertError when not a valid integer
int32_t StrToInt(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t ADefault);
int64_t StrToInt64Def(std::string_view S, int64_t ADefault);
// Floating parsing with "." as the decimal separator and an optional exponent.
std::optional<double> TryStrToFloat(std::string_view S);
double StrToFloat(std::string_view S);  // EConvertError when not a valid floating-point value
double StrToFloatDef(std::string_view S, double ADefault);
std::optional<bool> TryStrToBool(std::string_view S);

std::string IntToStr(int64_t AValue);
std::string UIntToStr(uint64_t AValue);
// Upper-case hexadecimal, padded with zeros to at least ADigits.
std::string IntToHex(uint64_t AValue, int ADigits = 1);
// Appends IntToHex(AValue, ADigits) to ADest.
void AppendHex(std::string& ADest, uint64_t AValue, int ADigits = 1);
std::string BoolToStr(bool AValue);  // "True" / "False"

}  // namespace rtl
