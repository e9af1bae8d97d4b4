#pragma once
// Per-type logging operations: a basic value, a string, an object or a typed value logs itself
// through the default logger (made on first use), at any level:
//
//   LogWarning(1.5f);                       // a Single, in the Warning colour
//   LogInfoFormat(7, "{%d} items");         // a format entry of the one value
//   LogError(&order, {"Number"});           // an object: property names, then validations
//   LogInfo(text, {&lengthValidation});
//
// The free functions pick the helper of their value's type; the 21 helper types offer the same
// operations as static functions. Integers go by width and sign (signed up to 32 bits and
// unsigned 8 and 16 bits as Integer, unsigned 32 bits as Int64, 64 bits as Int64 or UInt64), a
// TDateTime goes as a Double, the multi-byte Booleans as true when not 0. A literal or a C
// string is a string; a char, nullptr and a pointer to anything but an object do not compile.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Export.h"

// Booleans of one, two and four bytes, true when not 0.
struct QUV_EXPORT TQUVByteBool {
  explicit TQUVByteBool(uint8_t AValue) : Value(AValue) {}
  uint8_t Value;
};
struct QUV_EXPORT TQUVWordBool {
  explicit TQUVWordBool(uint16_t AValue) : Value(AValue) {}
  uint16_t Value;
};
struct QUV_EXPORT TQUVLongBool {
  explicit TQUVLongBool(int32_t AValue) : Value(AValue) {}
  int32_t Value;
};

// The 28 operations of a value helper: the seven levels with validations, with output
// parameters, with a format, and with a format and output parameters.
#define QUV_HELPER_LEVELS(F, T) F(T, Info) F(T, Warning) F(T, Error) F(T, Debug) F(T, Trace) F(T, Exception) F(T, Custom)
#define QUV_HELPER_PLAIN(T, L) static void Log##L(T AValue, const TQUVLoggerBaseValidationArray& AValidations = {});
#define QUV_HELPER_PARAMETERS(T, L)                                                     \
  static void Log##L(T AValue, const TQUVLoggerOutputParameters& AOutputParameters, \
                     const TQUVLoggerBaseValidationArray& AValidations = {});
#define QUV_HELPER_FORMAT(T, L)                                  \
  static void Log##L##Format(T AValue, const std::string& AFormat, \
                             const TQUVLoggerBaseValidationArray& AValidations = {});
#define QUV_HELPER_FORMAT_PARAMETERS(T, L)                                                                        \
  static void Log##L##Format(T AValue, const std::string& AFormat, const TQUVLoggerOutputParameters& AOutputParameters, \
                             const TQUVLoggerBaseValidationArray& AValidations = {});
#define QUV_VALUE_HELPER(Name, T)                          \
  struct QUV_EXPORT Name {                                 \
    Name() = delete;                                       \
    QUV_HELPER_LEVELS(QUV_HELPER_PLAIN, T)                 \
    QUV_HELPER_LEVELS(QUV_HELPER_PARAMETERS, T)            \
    QUV_HELPER_LEVELS(QUV_HELPER_FORMAT, T)                \
    QUV_HELPER_LEVELS(QUV_HELPER_FORMAT_PARAMETERS, T)     \
  };

QUV_VALUE_HELPER(TQUVLoggerSingleHelper, float)
QUV_VALUE_HELPER(TQUVLoggerDoubleHelper, double)
QUV_VALUE_HELPER(TQUVLoggerTDateTimeHelper, rtl::TDateTime)
QUV_VALUE_HELPER(TQUVLoggerExtendedHelper, long double)
QUV_VALUE_HELPER(TQUVLoggerByteHelper, uint8_t)
QUV_VALUE_HELPER(TQUVLoggerShortIntHelper, int8_t)
QUV_VALUE_HELPER(TQUVLoggerSmallIntHelper, int16_t)
QUV_VALUE_HELPER(TQUVLoggerWordHelper, uint16_t)
QUV_VALUE_HELPER(TQUVLoggerCardinalHelper, uint32_t)
QUV_VALUE_HELPER(TQUVLoggerIntegerHelper, int32_t)
QUV_VALUE_HELPER(TQUVLoggerInt64Helper, int64_t)
QUV_VALUE_HELPER(TQUVLoggerUInt64Helper, uint64_t)
QUV_VALUE_HELPER(TQUVLoggerNativeIntHelper, intptr_t)
QUV_VALUE_HELPER(TQUVLoggerNativeUIntHelper, uintptr_t)
QUV_VALUE_HELPER(TQUVLoggerBooleanHelper, bool)
QUV_VALUE_HELPER(TQUVLoggerByteBoolHelper, TQUVByteBool)
QUV_VALUE_HELPER(TQUVLoggerStringHelper, const std::string&)
QUV_VALUE_HELPER(TQUVLoggerWordBoolHelper, TQUVWordBool)
QUV_VALUE_HELPER(TQUVLoggerLongBoolHelper, TQUVLongBool)
QUV_VALUE_HELPER(TQUVLoggerTValueHelper, const rtti::TValue&)

// The 14 operations of the object helper: the seven levels with property names and
// validations, then with output parameters before them.
#define QUV_HELPER_OBJECT(T, L)                                                  \
  static void Log##L(T AValue, const TQUVLoggerStringArray& APropertyNames = {}, \
                     const TQUVLoggerBaseValidationArray& AValidations = {});
#define QUV_HELPER_OBJECT_PARAMETERS(T, L)                                                                         \
  static void Log##L(T AValue, const TQUVLoggerOutputParameters& AOutputParameters,                               \
                     const TQUVLoggerStringArray& APropertyNames = {}, const TQUVLoggerBaseValidationArray& AValidations = {});
struct QUV_EXPORT TQUVLoggerObjectHelper {
  TQUVLoggerObjectHelper() = delete;
  QUV_HELPER_LEVELS(QUV_HELPER_OBJECT, rtl::TObject*)
  QUV_HELPER_LEVELS(QUV_HELPER_OBJECT_PARAMETERS, rtl::TObject*)
};

#undef QUV_VALUE_HELPER
#undef QUV_HELPER_PLAIN
#undef QUV_HELPER_PARAMETERS
#undef QUV_HELPER_FORMAT
#undef QUV_HELPER_FORMAT_PARAMETERS
#undef QUV_HELPER_OBJECT
#undef QUV_HELPER_OBJECT_PARAMETERS

// --- Which helper a value takes -----------------------------------------------------------------

// TQUVLoggerHelperOf<T>::Type is the helper of T, and Pass(value) what it is handed; T has no
// helper where there is no specialisation.
template <class T>
struct QUV_EXPORT TQUVLoggerHelperOf {};

template <class T, class H>
struct QUV_EXPORT TQUVLoggerHelperIs {
  using Type = H;
  static const T& Pass(const T& AValue) { return AValue; }
};

template <> struct TQUVLoggerHelperOf<float> : TQUVLoggerHelperIs<float, TQUVLoggerSingleHelper> {};
template <> struct TQUVLoggerHelperOf<double> : TQUVLoggerHelperIs<double, TQUVLoggerDoubleHelper> {};
template <> struct TQUVLoggerHelperOf<long double> : TQUVLoggerHelperIs<long double, TQUVLoggerExtendedHelper> {};
template <> struct TQUVLoggerHelperOf<rtl::TDateTime> : TQUVLoggerHelperIs<rtl::TDateTime, TQUVLoggerTDateTimeHelper> {};
template <> struct TQUVLoggerHelperOf<bool> : TQUVLoggerHelperIs<bool, TQUVLoggerBooleanHelper> {};
template <> struct TQUVLoggerHelperOf<TQUVByteBool> : TQUVLoggerHelperIs<TQUVByteBool, TQUVLoggerByteBoolHelper> {};
template <> struct TQUVLoggerHelperOf<TQUVWordBool> : TQUVLoggerHelperIs<TQUVWordBool, TQUVLoggerWordBoolHelper> {};
template <> struct TQUVLoggerHelperOf<TQUVLongBool> : TQUVLoggerHelperIs<TQUVLongBool, TQUVLoggerLongBoolHelper> {};
template <> struct TQUVLoggerHelperOf<rtti::TValue> : TQUVLoggerHelperIs<rtti::TValue, TQUVLoggerTValueHelper> {};
template <> struct TQUVLoggerHelperOf<std::string> : TQUVLoggerHelperIs<std::string, TQUVLoggerStringHelper> {};

// Every integer type but the character types, by its width and sign.
template <class T>
  requires rtti::TIntegerType<T>
struct TQUVLoggerHelperOf<T> {
  using Type = std::conditional_t<
      std::is_signed_v<T>,
      std::conditional_t<sizeof(T) == 1, TQUVLoggerShortIntHelper,
                         std::conditional_t<sizeof(T) == 2, TQUVLoggerSmallIntHelper,
                                            std::conditional_t<sizeof(T) == 4, TQUVLoggerIntegerHelper,
                                                               TQUVLoggerInt64Helper>>>,
      std::conditional_t<sizeof(T) == 1, TQUVLoggerByteHelper,
                         std::conditional_t<sizeof(T) == 2, TQUVLoggerWordHelper,
                                            std::conditional_t<sizeof(T) == 4, TQUVLoggerCardinalHelper,
                                                               TQUVLoggerUInt64Helper>>>>;
  static T Pass(T AValue) { return AValue; }
};

// Texts: views, C strings (nullptr as the empty text) and literals.
struct QUV_EXPORT TQUVLoggerTextHelper {
  using Type = TQUVLoggerStringHelper;
  static std::string Pass(std::string_view AValue) { return std::string(AValue); }
  static std::string Pass(const char* AValue) { return AValue ? std::string(AValue) : std::string(); }
};
template <> struct TQUVLoggerHelperOf<std::string_view> : TQUVLoggerTextHelper {};
template <> struct TQUVLoggerHelperOf<const char*> : TQUVLoggerTextHelper {};
template <> struct TQUVLoggerHelperOf<char*> : TQUVLoggerTextHelper {};
template <size_t N> struct TQUVLoggerHelperOf<char[N]> : TQUVLoggerTextHelper {};

// A value that logs itself, and an object (a pointer to a TObject descendant).
template <class T>
concept TQUVLoggerSelfLogging = requires { typename TQUVLoggerHelperOf<std::remove_cvref_t<T>>::Type; };
template <class T>
concept TQUVLoggerSelfLoggingObject =
    std::is_pointer_v<T> && std::derived_from<std::remove_cv_t<std::remove_pointer_t<T>>, rtl::TObject>;

// --- The free functions -------------------------------------------------------------------------

#define QUV_FREE_HELPER_LEVEL(L)                                                                                      \
  template <TQUVLoggerSelfLogging T>                                                                                  \
  void Log##L(const T& AValue, const TQUVLoggerBaseValidationArray& AValidations = {}) {                              \
    using H = TQUVLoggerHelperOf<std::remove_cvref_t<T>>;                                                             \
    H::Type::Log##L(H::Pass(AValue), AValidations);                                                                   \
  }                                                                                                                   \
  template <TQUVLoggerSelfLogging T>                                                                                  \
  void Log##L(const T& AValue, const TQUVLoggerOutputParameters& AOutputParameters,                                   \
              const TQUVLoggerBaseValidationArray& AValidations = {}) {                                               \
    using H = TQUVLoggerHelperOf<std::remove_cvref_t<T>>;                                                             \
    H::Type::Log##L(H::Pass(AValue), AOutputParameters, AValidations);                                                \
  }                                                                                                                   \
  template <TQUVLoggerSelfLogging T>                                                                                  \
  void Log##L##Format(const T& AValue, const std::string& AFormat,                                                    \
                      const TQUVLoggerBaseValidationArray& AValidations = {}) {                                       \
    using H = TQUVLoggerHelperOf<std::remove_cvref_t<T>>;                                                             \
    H::Type::Log##L##Format(H::Pass(AValue), AFormat, AValidations);                                                  \
  }                                                                                                                   \
  template <TQUVLoggerSelfLogging T>                                                                                  \
  void Log##L##Format(const T& AValue, const std::string& AFormat, const TQUVLoggerOutputParameters& AOutputParameters, \
                      const TQUVLoggerBaseValidationArray& AValidations = {}) {                                       \
    using H = TQUVLoggerHelperOf<std::remove_cvref_t<T>>;                                                             \
    H::Type::Log##L##Format(H::Pass(AValue), AFormat, AOutputParameters, AValidations);                               \
  }                                                                                                                   \
  template <TQUVLoggerSelfLoggingObject T>                                                                            \
  void Log##L(T AObject, const TQUVLoggerStringArray& APropertyNames = {},                                            \
              const TQUVLoggerBaseValidationArray& AValidations = {}) {                                               \
    TQUVLoggerObjectHelper::Log##L(const_cast<rtl::TObject*>(static_cast<const rtl::TObject*>(AObject)),              \
                                   APropertyNames, AValidations);                                                     \
  }                                                                                                                   \
  template <TQUVLoggerSelfLoggingObject T>                                                                            \
  void Log##L(T AObject, const TQUVLoggerOutputParameters& AOutputParameters,                                         \
              const TQUVLoggerStringArray& APropertyNames = {}, const TQUVLoggerBaseValidationArray& AValidations = {}) { \
    TQUVLoggerObjectHelper::Log##L(const_cast<rtl::TObject*>(static_cast<const rtl::TObject*>(AObject)),              \
                                   AOutputParameters, APropertyNames, AValidations);                                  \
  }

QUV_FREE_HELPER_LEVEL(Info)
QUV_FREE_HELPER_LEVEL(Warning)
QUV_FREE_HELPER_LEVEL(Error)
QUV_FREE_HELPER_LEVEL(Debug)
QUV_FREE_HELPER_LEVEL(Trace)
QUV_FREE_HELPER_LEVEL(Exception)
QUV_FREE_HELPER_LEVEL(Custom)

#undef QUV_FREE_HELPER_LEVEL
#undef QUV_HELPER_LEVELS
