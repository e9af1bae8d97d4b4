#pragma once
// Format: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
//   d  signed decimal (precision: least digits)      u  unsigned decimal
//   x  upper-case hexadecimal (least digits)          p  pointer, 16 hexadecimal digits
//   e  scientific (precision: digits, default 15)     f  fixed (precision: decimals, default 2)
//   g  general (precision: digits, default 15)        n  fixed with thousand separators
//   m  money (default 2 decimals)                     s  string (precision: most characters)
// and "%%" for a percent sign. Index, width and precision may be "*", taken from the next
// argument. Width pads with blanks, on the right after "-". A type that does not fit its
// argument, or a missing argument, raises EConvertError. Widths and precisions are capped.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rtl {

// One argument of Format. Integers keep whether they were 32 or 64 bits wide, so a negative
// 32-bit value shows eight hexadecimal digits and a 64-bit one sixteen. Strings are copied.
class TVarRec {
 public:
  enum TVarType : uint8_t { vtInteger, vtInt64, vtUInt64, vtExtended, vtBoolean, vtChar, vtString, vtPointer };

  template <class T>
    requires std::signed_integral<T> && (!std::same_as<T, char>) && (!std::same_as<T, wchar_t>)
  TVarRec(T AValue) : FType(sizeof(T) <= 4 ? vtInteger : vtInt64), FInt(AValue) {}
  template <class T>
    requires std::unsigned_integral<T> && (!std::same_as<T, bool>) && (!std::same_as<T, char>) &&
             (!std::same_as<T, char8_t>) && (!std::same_as<T, char16_t>) && (!std::same_as<T, char32_t>)
  TVarRec(T AValue) : FType(vtUInt64), FUInt(AValue) {}
  TVarRec(double AValue) : FType(vtExtended), FFloat(AValue) {}
  TVarRec(float AValue) : FType(vtExtended), FFloat(AValue) {}
  TVarRec(long double AValue) : FType(vtExtended), FFloat(double(AValue)) {}
  TVarRec(bool AValue) : FType(vtBoolean), FBool(AValue) {}
  TVarRec(char AValue) : FType(vtChar), FString(1, AValue) {}
  TVarRec(const char* AValue) : FType(vtString), FString(AValue ? AValue : "") {}
  TVarRec(std::string_view AValue) : FType(vtString), FString(AValue) {}
  TVarRec(const std::string& AValue) : FType(vtString), FString(AValue) {}
  TVarRec(std::string&& AValue) : FType(vtString), FString(std::move(AValue)) {}
  TVarRec(std::nullptr_t) : FType(vtPointer), FPointer(nullptr) {}
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>)
  TVarRec(T* AValue) : FType(vtPointer), FPointer(AValue) {}

  TVarType VType() const { return FType; }
  int64_t AsInt64() const { return FInt; }
  uint64_t AsUInt64() const { return FUInt; }
  double AsExtended() const { return FFloat; }
  bool AsBoolean() const { return FBool; }
  const void* AsPointer() const { return FPointer; }
  const std::string& AsString() const { return FString; }  // vtString and vtChar

 private:
  TVarType FType;
  union {
    int64_t FInt;
    uint64_t FUInt;
    double FFloat;
    bool FBool;
    const void* FPointer;
  };
  std::string FString;
};

std::string Format(std::string_view AFormat, std::span<const TVarRec> AArgs);
std::string Format(std::string_view AFormat, std::initializer_list<TVarRec> AArgs);
std::string Format(std::string_view AFormat, const std::vector<TVarRec>& AArgs);

}  // namespace rtl
