/*
 * Defines the static operations of every helper the header declares, by macro expansion. Each
 * value operation converts its argument to an rtti::TValue with one of the As functions and passes
 * it to the matching level method of QUVDefaultLogger(). The overloads without output parameters
 * fill in the level's own TParameters and call the overloads that take them, so only the latter
 * reach the logger. Object operations skip the converters and wrap the TObject pointer in a
 * TValue, passing the caller's property names along.
 */
#include "logging/QUVLoggingHelpers.h"

namespace {

using TValidations = TQUVLoggerBaseValidationArray;
using TParameters = TQUVLoggerOutputParameters;

// What each helper hands to the logger.
rtti::TValue AsSingle(float AValue) { return AValue; }
rtti::TValue AsDouble(double AValue) { return AValue; }
// The logger receives the date's underlying double, so a TDateTime is logged exactly as a Double
// of the same Value would be.
rtti::TValue AsDateTimeDouble(rtl::TDateTime AValue) { return AValue.Value; }
rtti::TValue AsExtended(long double AValue) { return AValue; }
rtti::TValue AsInteger(int32_t AValue) { return AValue; }
rtti::TValue AsInt64(int64_t AValue) { return AValue; }
rtti::TValue AsUInt64(uint64_t AValue) { return AValue; }
rtti::TValue AsBoolean(bool AValue) { return AValue; }
// Any nonzero stored value counts as true: a Value of 2 yields true, 0 yields false; the same rule
// holds for the word and long variants below.
rtti::TValue AsByteBool(TQUVByteBool AValue) { return AValue.Value != 0; }
rtti::TValue AsWordBool(TQUVWordBool AValue) { return AValue.Value != 0; }
rtti::TValue AsLongBool(TQUVLongBool AValue) { return AValue.Value != 0; }
rtti::TValue AsString(const std::string& AValue) { return AValue; }
const rtti::TValue& AsValue(const rtti::TValue& AValue) { return AValue; }

}  // namespace

// Expands the four operations of one level L for helper Name. Plain entries call the logger's
// method L with an empty property-name array; format entries call L##Format with the format first
// and the converted value as the one element of the value array.
#define QUV_HELPER_LEVEL(Name, T, Convert, L)                                                                        \
  void Name::Log##L(T AValue, const TValidations& AValidations) {                                                    \
    Log##L(AValue, TParameters::L(), AValidations);                                                                  \
  }                                                                                                                  \
  void Name::Log##L(T AValue, const TParameters& AOutputParameters, const TValidations& AValidations) {              \
    QUVDefaultLogger()->L(Convert(AValue), AOutputParameters, TQUVLoggerStringArray{}, AValidations);                \
  }                                                                                                                  \
  void Name::Log##L##Format(T AValue, const std::string& AFormat, const TValidations& AValidations) {                \
    Log##L##Format(AValue, AFormat, TParameters::L(), AValidations);                                                 \
  }                                                                                                                  \
  void Name::Log##L##Format(T AValue, const std::string& AFormat, const TParameters& AOutputParameters,              \
                            const TValidations& AValidations) {                                                      \
    QUVDefaultLogger()->L##Format(AFormat, TQUVLoggerValueArray{Convert(AValue)}, AOutputParameters, AValidations);  \
  }

// Seven levels times four operations gives the 28 definitions each helper struct declares; a level
// left out here would leave declared functions undefined at link time.
#define QUV_HELPER(Name, T, Convert)          \
  QUV_HELPER_LEVEL(Name, T, Convert, Info)    \
  QUV_HELPER_LEVEL(Name, T, Convert, Warning) \
  QUV_HELPER_LEVEL(Name, T, Convert, Error)   \
  QUV_HELPER_LEVEL(Name, T, Convert, Debug)   \
  QUV_HELPER_LEVEL(Name, T, Convert, Trace)   \
  QUV_HELPER_LEVEL(Name, T, Convert, Exception) \
  QUV_HELPER_LEVEL(Name, T, Convert, Custom)

// Each parameter type must match its QUV_VALUE_HELPER declaration in the header. The converter
// chosen keeps every value: uint32_t goes through AsInt64 because 4000000000 exceeds the int32_t
// maximum of 2147483647, while uint8_t and uint16_t fit in AsInteger.
QUV_HELPER(TQUVLoggerSingleHelper, float, AsSingle)
QUV_HELPER(TQUVLoggerDoubleHelper, double, AsDouble)
QUV_HELPER(TQUVLoggerTDateTimeHelper, rtl::TDateTime, AsDateTimeDouble)
QUV_HELPER(TQUVLoggerExtendedHelper, long double, AsExtended)
QUV_HELPER(TQUVLoggerByteHelper, uint8_t, AsInteger)
QUV_HELPER(TQUVLoggerShortIntHelper, int8_t, AsInteger)
QUV_HELPER(TQUVLoggerSmallIntHelper, int16_t, AsInteger)
QUV_HELPER(TQUVLoggerWordHelper, uint16_t, AsInteger)
QUV_HELPER(TQUVLoggerCardinalHelper, uint32_t, AsInt64)
QUV_HELPER(TQUVLoggerIntegerHelper, int32_t, AsInteger)
QUV_HELPER(TQUVLoggerInt64Helper, int64_t, AsInt64)
QUV_HELPER(TQUVLoggerUInt64Helper, uint64_t, AsUInt64)
// The native integers of a 64-bit build are 64 bits wide.
QUV_HELPER(TQUVLoggerNativeIntHelper, intptr_t, AsInt64)
QUV_HELPER(TQUVLoggerNativeUIntHelper, uintptr_t, AsUInt64)
QUV_HELPER(TQUVLoggerBooleanHelper, bool, AsBoolean)
QUV_HELPER(TQUVLoggerByteBoolHelper, TQUVByteBool, AsByteBool)
QUV_HELPER(TQUVLoggerStringHelper, const std::string&, AsString)
QUV_HELPER(TQUVLoggerWordBoolHelper, TQUVWordBool, AsWordBool)
QUV_HELPER(TQUVLoggerLongBoolHelper, TQUVLongBool, AsLongBool)
QUV_HELPER(TQUVLoggerTValueHelper, const rtti::TValue&, AsValue)

#define QUV_OBJECT_HELPER_LEVEL(L)                                                                        \
  void TQUVLoggerObjectHelper::Log##L(rtl::TObject* AValue, const TQUVLoggerStringArray& APropertyNames, \
                                      const TValidations& AValidations) {                                 \
    Log##L(AValue, TParameters::L(), APropertyNames, AValidations);                                       \
  }                                                                                                       \
  void TQUVLoggerObjectHelper::Log##L(rtl::TObject* AValue, const TParameters& AOutputParameters,        \
                                      const TQUVLoggerStringArray& APropertyNames,                        \
                                      const TValidations& AValidations) {                                 \
    QUVDefaultLogger()->L(rtti::TValue(AValue), AOutputParameters, APropertyNames, AValidations);         \
  }

QUV_OBJECT_HELPER_LEVEL(Info)
QUV_OBJECT_HELPER_LEVEL(Warning)
QUV_OBJECT_HELPER_LEVEL(Error)
QUV_OBJECT_HELPER_LEVEL(Debug)
QUV_OBJECT_HELPER_LEVEL(Trace)
QUV_OBJECT_HELPER_LEVEL(Exception)
QUV_OBJECT_HELPER_LEVEL(Custom)
