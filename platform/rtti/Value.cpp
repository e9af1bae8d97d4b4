/*
 * TValue's out-of-line members. Each constructor or From* factory sets three things: a kind, a
 * type pointer and one alternative of the FData variant. Each As* reader checks the kind and
 * throws EInvalidCast through InvalidCast before it reads that alternative. Exceptions copy their
 * class name and message into a shared TExceptionData, so the text outlives the exception. Records
 * and arrays sit behind a shared_ptr<const void>, and the array type's ArrayOps give their length
 * and elements. ToString switches on the kind and calls itself for each array element.
 */
#include "platform/rtti/Value.h"

#include <cstdint>
#include <limits>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/HotPath.h"

namespace rtti {

namespace {

// A date-time outside the calendar shows as its number, so a text form never fails.
std::string DateTimeText(rtl::TDateTime AValue) {
  // Only EConvertError is caught; any other exception from the conversion passes to the caller.
  try {
    return rtl::DateTimeToStr(AValue);
  } catch (const rtl::EConvertError&) {
    return rtl::FloatToStr(AValue.Value);
  }
}

// "(AName @ 00007F...)".
std::string AddressText(std::string_view AName, const void* APointer) {
  // Two hex digits per byte, so the width passed to AppendHex is 16 on a 64-bit target and 8 on a
  // 32-bit one.
  constexpr int kDigits = 2 * sizeof(void*);
  // Sized once: an object's entry makes this text every time.
  std::string text;
  text.reserve(AName.size() + kDigits + 4);
  text.append("(").append(AName).append(" @ ");
  rtl::AppendHex(text, reinterpret_cast<uintptr_t>(APointer), kDigits);
  text += ')';
  return text;
}

}  // namespace

TValue::TValue(bool AValue)
    : FType(&TypeInfoOf<bool>()), FKind(vkBoolean), FData(int64_t{AValue ? 1 : 0}) {}

// The cast through unsigned char stores '\xE9' as 233 rather than -23, so the value stays in the
// 0..0xFF range that FromOrdinal accepts for tkChar.
TValue::TValue(char AValue)
    : FType(&TypeInfoOf<char>()),
      FKind(vkChar),
      FData(int64_t{static_cast<unsigned char>(AValue)}) {}

// The value widens into 0..0xFFFF; ToString tells it from a char by the tkWChar kind of FType.
TValue::TValue(char16_t AValue) : FType(&TypeInfoOf<char16_t>()), FKind(vkChar), FData(int64_t{AValue}) {}

// Every floating width is kept as long double, so AsExtended reads one alternative, while FType
// still records the declared width.
TValue::TValue(float AValue)
    : FType(&TypeInfoOf<float>()), FKind(vkFloat), FData(static_cast<long double>(AValue)) {}

QUV_HOT_PATH
TValue::TValue(double AValue)
    : FType(&TypeInfoOf<double>()), FKind(vkFloat), FData(static_cast<long double>(AValue)) {}

TValue::TValue(long double AValue)
    : FType(&TypeInfoOf<long double>()), FKind(vkFloat), FData(AValue) {}

QUV_HOT_PATH
TValue::TValue(std::string AValue)
    : FType(&TypeInfoOf<std::string>()), FKind(vkString), FData(std::move(AValue)) {}

// The text is made in its place: no string is made first and moved in.
QUV_HOT_PATH
TValue::TValue(std::string_view AValue)
    : FType(&TypeInfoOf<std::string>()), FKind(vkString), FData(std::in_place_type<std::string>, AValue) {}

QUV_HOT_PATH
TValue::TValue(const char* AValue) : TValue(std::string_view(AValue ? AValue : "")) {}

// Only the floating Value is kept, so IsNumber and AsExtended treat a date-time like a float, and
// AsDateTime narrows it back to double.
TValue::TValue(rtl::TDateTime AValue)
    : FType(&TypeInfoOf<rtl::TDateTime>()),
      FKind(vkDateTime),
      FData(static_cast<long double>(AValue.Value)) {}

TValue::TValue(const rtl::TObject* AObject, const TTypeInfo* AStaticType)
    : FType(AStaticType), FKind(vkObject), FData(AObject) {
  // Nil stays vkObject with its static type and a null pointer in FData, which ToString shows as
  // "(nil)".
  if (!AObject) return;
  // An object that is also a std::exception keeps its pointer in FData, so IsObject stays true,
  // but FType becomes its run-time class and its texts are copied now.
  if (const auto* exception = dynamic_cast<const std::exception*>(AObject)) {
    FKind = vkException;
    FType = &ClassTypeInfo(AObject->ClassType());
    FException = std::make_shared<const TExceptionData>(
        TExceptionData{AObject->ClassName(), exception->what()});
  } else if (AObject->Is<rtl::TStream>()) {
    FKind = vkStream;
  }
}

TValue::TValue(const std::exception& AException) : FKind(vkException) {
  // The cross-cast finds a TObject base of a library exception; in that case FData holds the
  // object just as the object constructor does.
  if (const auto* object = dynamic_cast<const rtl::TObject*>(&AException)) {
    FType = &ClassTypeInfo(object->ClassType());
    FData = object;
    FException = std::make_shared<const TExceptionData>(
        TExceptionData{object->ClassName(), AException.what()});
  } else {
    // FData stays monostate here, so IsObject is false and Instance gives nullptr; the type is
    // looked up by the demangled typeid name.
    const std::string name = DemangledName(typeid(AException));
    FType = &detail::ForeignClassType(name);
    FException =
        std::make_shared<const TExceptionData>(TExceptionData{name, AException.what()});
  }
}

TValue TValue::FromPointer(const void* APointer) {
  TValue value;
  value.FType = &TypeInfoOf<const void*>();
  value.FKind = vkPointer;
  value.FData = APointer;
  return value;
}

TValue TValue::FromOrdinal(const TTypeInfo& AType, int64_t AOrdinal) {
  TValue value;
  value.FType = &AType;
  switch (AType.Kind()) {
    case tkEnumeration:
      value.FKind = vkEnumeration;
      value.FData = AOrdinal;
      break;
    case tkBoolean:
      value.FKind = vkBoolean;
      value.FData = int64_t{AOrdinal != 0 ? 1 : 0};
      break;
    case tkChar:
    case tkWChar:
      // tkChar takes 0..255 and tkWChar 0..65535; 300 for a tkChar type throws.
      if (AOrdinal < 0 || AOrdinal > (AType.Kind() == tkChar ? 0xFF : 0xFFFF))
        throw EInvalidCast("Invalid class typecast");
      value.FKind = vkChar;
      value.FData = AOrdinal;
      break;
    case tkInteger: {
      // OrdSize is in bytes; a 2-byte type gives 16 bits.
      const size_t bits = 8 * AType.OrdSize();
      value.FKind = vkInteger;
      if (AType.IsUnsigned()) {
        // A UInt64 takes any bits, as AsOrdinal gives them.
        if (bits < 64 && (AOrdinal < 0 || AOrdinal >> bits != 0))
          throw EInvalidCast("Invalid class typecast");
        // Stored as uint64_t, so FitsUInt64, AsExtended and ToString treat it as unsigned.
        value.FData = static_cast<uint64_t>(AOrdinal);
      } else {
        // An 8-bit signed type accepts -128..127. The bits < 64 test keeps the shift below 63 and
        // lets a 64-bit type take any value.
        if (bits < 64 && (AOrdinal < -(int64_t{1} << (bits - 1)) ||
                          AOrdinal >= (int64_t{1} << (bits - 1))))
          throw EInvalidCast("Invalid class typecast");
        value.FData = AOrdinal;
      }
      break;
    }
    // Floating, string, set, record and every other kind cannot be made from an ordinal.
    default:
      throw EInvalidCast("Invalid class typecast");
  }
  return value;
}

TValue TValue::FromSet(const TTypeInfo& ASetType, uint64_t ABits) {
  // Only the type's kind is checked; the bits are stored as given.
  if (ASetType.Kind() != tkSet) throw EInvalidCast("Invalid class typecast");
  TValue value;
  value.FType = &ASetType;
  value.FKind = vkSet;
  value.FData = ABits;
  return value;
}

const TTypeInfo& TValue::MethodType(std::string_view ATypeName) {
  return detail::BuiltinType(tkMethod, ATypeName);
}

void TValue::InvalidCast() const { throw EInvalidCast("Invalid class typecast"); }

const TTypeInfo* TValue::TypeInfo() const {
  if (FKind == vkEmpty) return nullptr;
  // An exception's class is taken when the value is made: the exception may be gone.
  if (FException) return FType;
  // A non-nil object reports its run-time class; nil falls through to the static type.
  if (const auto* object = std::get_if<const rtl::TObject*>(&FData); object && *object)
    return &ClassTypeInfo((*object)->ClassType());
  return FType;
}

bool TValue::IsObject() const {
  if (FKind == vkObject || FKind == vkStream) return true;
  // An exception is an object only when the constructor found a TObject and stored it in FData.
  return FKind == vkException && std::holds_alternative<const rtl::TObject*>(FData);
}

rtl::TObject* TValue::AsObject() const {
  if (!IsObject()) InvalidCast();
  // A value refers to the host's object as the host gave it; it never changes it itself.
  return const_cast<rtl::TObject*>(std::get<const rtl::TObject*>(FData));
}

const rtl::TClass* TValue::ObjectClass() const {
  if (!IsObject()) return nullptr;
  const rtl::TObject* object = std::get<const rtl::TObject*>(FData);
  return object ? &object->ClassType() : nullptr;
}

rtl::TStream* TValue::AsStream() const {
  if (FKind != vkStream) InvalidCast();
  // vkStream is set only after the object's class passed Is<rtl::TStream>, and the downcast relies
  // on that.
  return static_cast<rtl::TStream*>(AsObject());
}

std::string TValue::ExceptionMessage() const {
  // FException is set only by the exception paths, so every other kind throws here.
  if (!FException) InvalidCast();
  return FException->Message;
}

std::string TValue::EnumName() const {
  // A Boolean gets its name from BoolToStr rather than from FType.
  if (FKind == vkBoolean) return rtl::BoolToStr(AsBoolean());
  if (FKind != vkEnumeration) InvalidCast();
  // The name is looked up by the stored ordinal in the enumeration's type.
  return FType->EnumName(std::get<int64_t>(FData));
}

bool TValue::AsBoolean() const {
  if (FKind != vkBoolean) InvalidCast();
  return std::get<int64_t>(FData) != 0;
}

QUV_HOT_PATH
long double TValue::AsExtended() const {
  if (!IsNumber()) InvalidCast();
  // Floats and date-times hold long double and unsigned integers uint64_t; signed integers fall
  // through to int64_t.
  if (const auto* f = std::get_if<long double>(&FData)) return *f;
  if (const auto* u = std::get_if<uint64_t>(&FData)) return static_cast<long double>(*u);
  return static_cast<long double>(std::get<int64_t>(FData));
}

rtl::TDateTime TValue::AsDateTime() const {
  return rtl::TDateTime(static_cast<double>(AsExtended()));
}

const std::string& TValue::AsString() const {
  if (FKind != vkString) InvalidCast();
  return std::get<std::string>(FData);
}

const void* TValue::AsPointer() const {
  if (FKind != vkPointer) InvalidCast();
  return std::get<const void*>(FData);
}

uint64_t TValue::AsSetBits() const {
  if (FKind != vkSet) InvalidCast();
  return std::get<uint64_t>(FData);
}

size_t TValue::ArrayLength() const {
  if (!IsArray()) return 0;
  // The length comes from the element type's ArrayOps applied to the held vector or std::array
  // copy.
  return FType->ArrayOps()->Length(std::get<std::shared_ptr<const void>>(FData).get());
}

TValue TValue::ArrayElement(size_t AIndex) const {
  // ArrayLength is 0 for a non-array, so any index on such a value throws the out-of-range
  // exception, not EInvalidCast.
  if (AIndex >= ArrayLength())
    throw rtl::EArgumentOutOfRangeException("Array index out of range");
  return FType->ArrayOps()->Element(std::get<std::shared_ptr<const void>>(FData).get(), AIndex);
}

const void* TValue::RecordData() const {
  if (FKind != vkRecord) InvalidCast();
  return std::get<std::shared_ptr<const void>>(FData).get();
}

const void* TValue::Instance() const {
  if (IsObject()) return std::get<const rtl::TObject*>(FData);
  if (FKind == vkRecord) return RecordData();
  return nullptr;
}

QUV_HOT_PATH
std::string TValue::ToString() const {
  switch (FKind) {
    case vkEmpty:
      return "(empty)";
    case vkObject:
    case vkStream: {
      const rtl::TObject* object = std::get<const rtl::TObject*>(FData);
      if (!object) return "(nil)";
      return AddressText(object->ClassName(), object);
    }
    case vkException:
      // Only the message is shown; the class name stays in TypeInfo.
      return FException->Message;
    case vkRecord:
      return "(record)";
    case vkStaticArray:
    case vkDynamicArray: {
      // Elements format themselves, so a vector {1,2,3} gives "[1,2,3]" and nested arrays give
      // "[[1,2],[3]]".
      std::string text = "[";
      const size_t length = ArrayLength();
      for (size_t i = 0; i < length; ++i) {
        if (i > 0) text += ",";
        text += ArrayElement(i).ToString();
      }
      return text + "]";
    }
    case vkEnumeration:
    case vkBoolean:
      return EnumName();
    case vkInteger:
      if (const auto* u = std::get_if<uint64_t>(&FData)) return rtl::UIntToStr(*u);
      return rtl::IntToStr(std::get<int64_t>(FData));
    case vkChar:
      // Both character types are vkChar; only FType's kind tells which form to write.
      if (FType->Kind() == tkWChar) {
        // Half of a surrogate pair is no character: it shows as U+FFFD.
        std::string text;
        rtl::AppendCodePoint(text, static_cast<char32_t>(std::get<int64_t>(FData)));
        return text;
      }
      // The stored 0..255 value is written back as one raw byte, with no re-encoding.
      return std::string(1, static_cast<char>(std::get<int64_t>(FData)));
    case vkFloat:
      // The long double is narrowed to double before formatting.
      return rtl::FloatToStr(static_cast<double>(std::get<long double>(FData)));
    case vkString:
      return std::get<std::string>(FData);
    case vkPointer:
      return AddressText("pointer", std::get<const void*>(FData));
    case vkDateTime:
      return DateTimeText(AsDateTime());
    case vkMethod:
      return "(method)";
    case vkSet: {
      std::string text = "[";
      const uint64_t bits = std::get<uint64_t>(FData);
      const TTypeInfo* element = FType->ElementType();
      // Bits 0b101 give "[a,c]" when the element enumeration names ordinals 0 and 2 "a" and "c",
      // or "[0,2]" without an element type. The size test checks whether an element was already
      // written.
      for (unsigned i = 0; i < 64; ++i) {
        if (!(bits & (uint64_t{1} << i))) continue;
        if (text.size() > 1) text += ",";
        text += element ? element->EnumName(i) : rtl::IntToStr(i);
      }
      return text + "]";
    }
  }
  // Reached only for a kind value outside the enumeration; it gives an empty string.
  return {};
}

}  // namespace rtti
