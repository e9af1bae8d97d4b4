#pragma once
// TValue: a value together with its run-time type. The logger takes its arguments as TValues and
// reads their kind, type name, text form, numbers, objects, records and arrays.
//
// Construction is implicit from the C++ values a host logs, and safe: a string literal is a
// string (never a Boolean), a pointer converts only when it points to a TObject descendant
// (other addresses go through FromPointer), a struct only when it is registered as a record
// (QUV_RECORD), and std::nullptr_t does not convert at all.
//
// A TValue copies scalars, strings, records and arrays; it refers to objects (it never owns
// them) and keeps an exception's class name and message as text.
#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"

namespace rtl {
class TStream;
}

namespace rtti {

class TTypeInfo;
template <class T>
const TTypeInfo& TypeInfoOf();
template <class T>
struct TIsRecord;

// A read or conversion that does not fit the value ("Invalid class typecast").
class EInvalidCast : public rtl::Exception {
  QUV_CLASS(EInvalidCast, rtl::Exception)
 public:
  using rtl::Exception::Exception;
};

enum TValueKind : uint8_t {
  vkEmpty,
  vkObject,        // an instance of a class (also nil)
  vkException,     // an exception: an rtl::Exception object or any std::exception
  vkStream,        // an object of a stream class
  vkRecord,
  vkStaticArray,
  vkDynamicArray,
  vkEnumeration,
  vkInteger,       // every width, signed and unsigned
  vkChar,
  vkBoolean,
  vkFloat,         // Single, Double, Extended
  vkString,
  vkPointer,
  vkDateTime,      // declared as rtl::TDateTime
  vkSet,
  vkMethod         // an event (a std::function), made by FromMethod
};

// Integer types a typed value takes: every width, signed and unsigned, but no character type.
template <class T>
concept TIntegerType = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                       !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                       !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

class TValue {
 public:
  TValue() = default;  // empty

  TValue(bool AValue);
  TValue(char AValue);
  TValue(char16_t AValue);
  template <TIntegerType T>
  TValue(T AValue) : FType(&TypeInfoOf<T>()), FKind(vkInteger) {
    if constexpr (std::is_signed_v<T>)
      FData = static_cast<int64_t>(AValue);
    else
      FData = static_cast<uint64_t>(AValue);
  }
  TValue(float AValue);
  TValue(double AValue);
  TValue(long double AValue);
  TValue(std::string AValue);
  TValue(std::string_view AValue);
  TValue(const char* AValue);  // nullptr gives an empty string
  TValue(rtl::TDateTime AValue);

  // An object, nil included. Its kind is vkException for an exception object and vkStream
  // for a stream; the class is read at run time.
  template <class T>
    requires std::derived_from<T, rtl::TObject>
  TValue(T* AObject) : TValue(static_cast<const rtl::TObject*>(AObject), &TypeInfoOf<T>()) {}
  // An object held by a smart pointer, referred to as above (the value does not share owning).
  template <class T, class D>
    requires std::derived_from<T, rtl::TObject>
  TValue(const std::unique_ptr<T, D>& AObject) : TValue(AObject.get()) {}
  template <class T>
    requires std::derived_from<T, rtl::TObject>
  TValue(const std::shared_ptr<T>& AObject) : TValue(AObject.get()) {}
  // Any exception: its run-time class name (demangled, or the TObject class name) and message.
  TValue(const std::exception& AException);

  template <class E>
    requires std::is_enum_v<E>
  TValue(E AValue)
      : FType(&TypeInfoOf<E>()), FKind(vkEnumeration), FData(static_cast<int64_t>(AValue)) {}
  template <class E>
  TValue(rtl::TSet<E> AValue)
      : FType(&TypeInfoOf<rtl::TSet<E>>()), FKind(vkSet), FData(AValue.Bits()) {}

  template <class R>
    requires TIsRecord<R>::value
  TValue(const R& ARecord)
      : FType(&TypeInfoOf<R>()), FKind(vkRecord), FData(std::shared_ptr<const void>(
                                                        std::make_shared<const R>(ARecord))) {}

  template <class T, class A>
    requires std::is_constructible_v<TValue, const T&>
  TValue(const std::vector<T, A>& AArray)
      : FType(&TypeInfoOf<std::vector<T, A>>()), FKind(vkDynamicArray),
        FData(std::shared_ptr<const void>(std::make_shared<const std::vector<T, A>>(AArray))) {}
  template <class T, size_t N>
    requires std::is_constructible_v<TValue, const T&>
  TValue(const std::array<T, N>& AArray)
      : FType(&TypeInfoOf<std::array<T, N>>()), FKind(vkStaticArray),
        FData(std::shared_ptr<const void>(std::make_shared<const std::array<T, N>>(AArray))) {}
  // A C array is a static array; a char array is a string literal and stays a string.
  template <class T, size_t N>
    requires(!std::same_as<std::remove_cv_t<T>, char>) && std::is_constructible_v<TValue, const T&>
  TValue(const T (&AArray)[N]) : TValue(ToStdArray(AArray, std::make_index_sequence<N>())) {}

  // No silent conversion of other addresses.
  template <class P>
    requires std::is_pointer_v<P> &&
             (!std::derived_from<std::remove_cv_t<std::remove_pointer_t<P>>, rtl::TObject>) &&
             (!std::same_as<std::remove_cv_t<std::remove_pointer_t<P>>, char>)
  TValue(P) = delete;
  TValue(std::nullptr_t) = delete;

  static TValue FromPointer(const void* APointer);
  // An event under the type name ATypeName ("TNotifyEvent"); AsMethod<F> gives it back.
  template <class F>
  static TValue FromMethod(std::function<F> AMethod, std::string_view ATypeName) {
    TValue value;
    value.FType = &MethodType(ATypeName);
    value.FKind = vkMethod;
    value.FData = std::shared_ptr<const void>(std::shared_ptr<const TMethodHolder>(
        std::make_shared<const TMethodOf<F>>(std::move(AMethod))));
    return value;
  }
  // An ordinal of the enumeration, Boolean, integer or char type AType (as a stream reader
  // gets it by name); EInvalidCast for any other type.
  static TValue FromOrdinal(const TTypeInfo& AType, int64_t AOrdinal);
  // A set of the set type AType from its bit mask.
  static TValue FromSet(const TTypeInfo& ASetType, uint64_t ABits);

  // Kind and type.
  TValueKind Kind() const { return FKind; }
  bool IsEmpty() const { return FKind == vkEmpty; }
  // The type information; nullptr for an empty value. For an object, its run-time class.
  const TTypeInfo* TypeInfo() const;
  // The type the value was made with: for an object its static type, not its class.
  const TTypeInfo* StaticTypeInfo() const { return FType; }
  // "Integer", "Int64", "Cardinal", "UInt64", "SmallInt", "ShortInt", "Byte", "Word", "Char",
  // "Boolean", "Single", "Double", "Extended", "string", "TDateTime", "Pointer", the class
  // name of an object or exception, the registered name of a record, enumeration or set,
  // "TArray<Integer>" for a dynamic and "array[0..2] of Integer" for a static array; "" when
  // empty.
  std::string TypeName() const;

  // Objects: also a nil object. An exception is an object when it is a TObject.
  bool IsObject() const;
  rtl::TObject* AsObject() const;             // nullptr for nil; EInvalidCast if no object
  const rtl::TClass* ObjectClass() const;     // nullptr for nil or no object
  bool IsException() const { return FKind == vkException; }
  std::string ExceptionMessage() const;       // EInvalidCast if no exception
  bool IsStream() const { return FKind == vkStream; }
  rtl::TStream* AsStream() const;             // EInvalidCast unless IsStream

  // Ordinals: integers, chars, Booleans and enumerations.
  bool IsOrdinal() const {
    return FKind == vkInteger || FKind == vkChar || FKind == vkBoolean || FKind == vkEnumeration;
  }
  // A UInt64 above the Int64 range keeps its bits.
  int64_t AsOrdinal() const {
    if (!IsOrdinal()) InvalidCast();
    if (const auto* u = std::get_if<uint64_t>(&FData)) return static_cast<int64_t>(*u);
    return std::get<int64_t>(FData);
  }
  bool IsEnumeration() const { return FKind == vkEnumeration; }
  std::string EnumName() const;  // the value's name ("True"/"False" for a Boolean)
  bool IsBoolean() const { return FKind == vkBoolean; }
  bool AsBoolean() const;
  bool IsChar() const { return FKind == vkChar; }

  // Integers: whether the value fits a signed / unsigned 64-bit integer, and the reads.
  bool IsInteger() const { return FKind == vkInteger; }
  bool FitsInt64() const {
    if (FKind != vkInteger) return false;
    if (const auto* u = std::get_if<uint64_t>(&FData)) return *u <= uint64_t(std::numeric_limits<int64_t>::max());
    return true;
  }
  bool FitsUInt64() const {
    if (FKind != vkInteger) return false;
    if (const auto* s = std::get_if<int64_t>(&FData)) return *s >= 0;
    return true;
  }
  // EInvalidCast unless FitsInt64 / FitsUInt64.
  int64_t AsInt64() const {
    if (!FitsInt64()) InvalidCast();
    return AsOrdinal();
  }
  uint64_t AsUInt64() const {
    if (!FitsUInt64()) InvalidCast();
    return static_cast<uint64_t>(AsOrdinal());
  }

  // Numbers: every integer and floating value (date-times included) reads as Extended.
  bool IsFloat() const { return FKind == vkFloat; }
  bool IsNumber() const { return FKind == vkInteger || FKind == vkFloat || FKind == vkDateTime; }
  long double AsExtended() const;
  // Every integer and floating value passes the date-time test, whatever its declared type.
  bool IsDateTime() const { return IsNumber(); }
  rtl::TDateTime AsDateTime() const;

  bool IsString() const { return FKind == vkString; }
  const std::string& AsString() const;  // EInvalidCast unless IsString
  bool IsPointer() const { return FKind == vkPointer; }
  const void* AsPointer() const;

  bool IsMethod() const { return FKind == vkMethod; }
  // EInvalidCast unless the value holds an event of signature F.
  template <class F>
  const std::function<F>& AsMethod() const {
    const auto* holder = FKind == vkMethod ? dynamic_cast<const TMethodOf<F>*>(static_cast<const TMethodHolder*>(
                                                 std::get<std::shared_ptr<const void>>(FData).get()))
                                           : nullptr;
    if (!holder) InvalidCast();
    return holder->Method;
  }

  bool IsSet() const { return FKind == vkSet; }
  uint64_t AsSetBits() const;

  // Arrays.
  bool IsArray() const { return FKind == vkStaticArray || FKind == vkDynamicArray; }
  size_t ArrayLength() const;               // 0 for a value that is no array
  TValue ArrayElement(size_t AIndex) const;  // EArgumentOutOfRangeException past the end

  // Records: the address of the held copy (members read it through TRttiMember::GetValue).
  bool IsRecord() const { return FKind == vkRecord; }
  const void* RecordData() const;

  // The address members are read from: the TObject* of an object, the record's copy;
  // nullptr otherwise.
  const void* Instance() const;

  // Text form: integers in decimal, strings as they are, "True"/"False", enumeration values by
  // name, floating values with 15 significant digits, date-times as date and time text, an
  // exception's message, arrays as "[e0,e1]", sets as "[a,b]", records as "(record)", events
  // as "(method)", objects
  // as "(TClassName @ address)", nil as "(nil)", empty as "(empty)".
  std::string ToString() const;

  // Conversion back to a C++ type, for setters: an integer type takes any integer in its range,
  // a floating type any number, a vector or std::array an array element by element, every
  // other type its own kind only (an enumeration or record its own type); EInvalidCast
  // otherwise.
  template <class T>
  T AsType() const;

 private:
  using TData = std::variant<std::monostate, int64_t, uint64_t, long double, std::string,
                             const void*, const rtl::TObject*, std::shared_ptr<const void>>;
  struct TMethodHolder {
    virtual ~TMethodHolder() = default;
  };
  template <class F>
  struct TMethodOf : TMethodHolder {
    explicit TMethodOf(std::function<F> AMethod) : Method(std::move(AMethod)) {}
    std::function<F> Method;
  };
  static const TTypeInfo& MethodType(std::string_view ATypeName);
  struct TExceptionData {
    std::string ClassName;
    std::string Message;
  };

  TValue(const rtl::TObject* AObject, const TTypeInfo* AStaticType);
  template <class T, size_t N, size_t... I>
  static std::array<std::remove_cv_t<T>, N> ToStdArray(const T (&AArray)[N],
                                                       std::index_sequence<I...>) {
    return {{AArray[I]...}};
  }
  [[noreturn]] void InvalidCast() const;

  const TTypeInfo* FType = nullptr;
  TValueKind FKind = vkEmpty;
  TData FData;
  // Exceptions keep their texts here; FData holds the object of an rtl::Exception.
  std::shared_ptr<const TExceptionData> FException;
};

// Dynamic array of typed values.
using TValueArray = std::vector<TValue>;

}  // namespace rtti

// The type information that the constructors above name, and TValue::AsType.
#include "platform/rtti/TypeInfo.h"
