/*
 * Writes, reads and applies the component records laid out in the header. TWriter walks an
 * object's stored published properties through the RTTI, writing each path and a value kind byte,
 * and recurses into objects that are not components with a dotted path prefix. TReader turns a
 * byte stream into a TComponentRecord of paths and untyped TStreamValues, checking every length
 * against the bytes left, without touching any object. ApplyComponentRecord then resolves each
 * dotted path from the target instance and converts each value to the property's type kind through
 * ConvertedValue before calling its setter.
 */
#include "platform/rtti/ComponentStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtti/TypeInfo.h"

namespace rtti {

namespace {

// Written raw, with no length byte, and compared with the first four bytes of a record when
// reading.
constexpr std::string_view Signature = "TPF0";

// Any value kind byte not listed here makes TReader::Value throw.
enum TValueKind : uint8_t {
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaSet = 11,
  vaLString = 12,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20
};

// --- Writing -----------------------------------------------------------------------------------

class TWriter {
 public:
  explicit TWriter(rtl::TStream& AStream) : FStream(AStream) {}

  void Byte(uint8_t AValue) { FStream.WriteBuffer(&AValue, 1); }
  template <class T>
  void LittleEndian(T AValue) {
    std::array<uint8_t, sizeof(T)> bytes;
    // Each byte is the value shifted right by a multiple of 8, lowest first; widening through
    // uint64_t sign-extends negatives, so int16_t -2 is written as FE FF.
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(AValue) >> (8 * i));
    FStream.WriteBuffer(bytes.data(), bytes.size());
  }
  void ShortString(std::string_view AText) {
    // The length must fit one byte; the message quotes only the first 32 bytes of the text.
    if (AText.size() > 255) throw rtl::EWriteError("The name \"" + std::string(AText.substr(0, 32)) + "...\" is longer than 255 bytes");
    Byte(static_cast<uint8_t>(AText.size()));
    FStream.WriteBuffer(AText);
  }
  void Integer(int64_t AValue) {
    // Picks the narrowest kind that holds the value: 100 is vaInt8 and one byte, 300 vaInt16 and
    // two bytes, 70000 vaInt32, 2^40 vaInt64.
    if (AValue >= INT8_MIN && AValue <= INT8_MAX) {
      Byte(vaInt8);
      LittleEndian(static_cast<int8_t>(AValue));
    } else if (AValue >= INT16_MIN && AValue <= INT16_MAX) {
      Byte(vaInt16);
      LittleEndian(static_cast<int16_t>(AValue));
    } else if (AValue >= INT32_MIN && AValue <= INT32_MAX) {
      Byte(vaInt32);
      LittleEndian(static_cast<int32_t>(AValue));
    } else {
      Byte(vaInt64);
      LittleEndian(AValue);
    }
  }
  void String(const std::string& AText) {
    const std::u16string units = rtl::Utf8ToUtf16(AText);
    // UTF-16 is chosen when it takes no more bytes than the UTF-8 text: "привет" is 12 UTF-8 bytes
    // and 6 units, and 12 >= 12 selects vaWString. Empty or ASCII text never takes this branch,
    // since n >= 2n fails for every n > 0.
    if (AText.size() >= 2 * units.size() && !units.empty()) {
      Byte(vaWString);
      LittleEndian(Length(units.size()));
      for (char16_t unit : units) LittleEndian(static_cast<uint16_t>(unit));
    } else if (std::any_of(AText.begin(), AText.end(), [](char c) { return static_cast<uint8_t>(c) >= 128; })) {
      Byte(vaUTF8String);
      LittleEndian(Length(AText.size()));
      FStream.WriteBuffer(AText);
    } else if (AText.size() > 255) {
      Byte(vaLString);
      LittleEndian(Length(AText.size()));
      FStream.WriteBuffer(AText);
    } else {
      Byte(vaString);
      ShortString(AText);
    }
  }

  void Properties(const rtl::TObject& AObject, const std::string& APrefix) {
    for (const TRttiMember* property : ClassTypeInfo(AObject.ClassType()).GetPublishedProperties()) {
      // ApplyComponentRecord sets values through the setter, so a property that cannot be both
      // read and written is left out, as is one marked not stored.
      if (!property->IsReadable() || !property->IsWritable() || !property->IsStored()) continue;
      // The prefix builds nested paths: a property Level of an object in property Logger is
      // written as "Logger.Level".
      Property(AObject, *property, APrefix + property->Name());
    }
  }

 private:
  static int32_t Length(size_t ASize) {
    // The reader takes the length as a signed 32-bit count, so a larger size is refused here
    // rather than written as a negative number.
    if (ASize > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw rtl::EWriteError("A text of " + std::to_string(ASize) + " bytes is too long for a stream");
    return static_cast<int32_t>(ASize);
  }

  bool AtDefault(const TRttiMember& AProperty, int64_t AOrdinal) const {
    // A property with no declared default is always written; one with a default is skipped when
    // its ordinal matches.
    return AProperty.HasDefault() && AProperty.Default() == AOrdinal;
  }

  void Property(const rtl::TObject& AObject, const TRttiMember& AProperty, const std::string& APath) {
    const TValue value = AProperty.GetValue(&AObject);
    switch (AProperty.TypeKind()) {
      case tkBoolean:
        if (AtDefault(AProperty, value.AsBoolean())) return;
        ShortString(APath);
        Byte(value.AsBoolean() ? vaTrue : vaFalse);
        return;
      case tkEnumeration:
        if (AtDefault(AProperty, value.AsOrdinal())) return;
        ShortString(APath);
        Byte(vaIdent);
        ShortString(value.EnumName());
        return;
      case tkInteger:
        // An integer that does not fit int64_t falls through to the error at the end instead of
        // being truncated.
        if (!value.FitsInt64()) break;
        if (AtDefault(AProperty, value.AsInt64())) return;
        ShortString(APath);
        Integer(value.AsInt64());
        return;
      case tkChar:
        if (AtDefault(AProperty, value.AsOrdinal())) return;
        ShortString(APath);
        // An ASCII Char becomes a one-byte string, which String writes as vaString with length 1.
        String(std::string(1, static_cast<char>(value.AsOrdinal())));
        return;
      case tkWChar:
        if (AtDefault(AProperty, value.AsOrdinal())) return;
        ShortString(APath);
        String(value.ToString());
        return;
      case tkString:
        // An empty string is never written, declared default or not; applying the record leaves
        // such a property as the instance has it.
        if (value.AsString().empty()) return;
        ShortString(APath);
        String(value.AsString());
        return;
      case tkSet: {
        const uint64_t bits = value.AsSetBits();
        if (AtDefault(AProperty, static_cast<int64_t>(bits))) return;
        ShortString(APath);
        Byte(vaSet);
        const TTypeInfo* element = AProperty.MemberType().ElementType();
        // Members are written by name in ordinal order for each set bit; bits 0b101 write the
        // names of ordinals 0 and 2. The zero byte after them is an empty name, which ends the
        // list for the reader.
        for (int ordinal = 0; ordinal < 64; ++ordinal)
          if (bits & (uint64_t{1} << ordinal)) ShortString(element->EnumName(ordinal));
        Byte(0);
        return;
      }
      case tkClass: {
        const rtl::TObject* object = value.AsObject();
        if (!object) return;
        // A component is stored as a reference by its global name, while any other object is
        // written in place.
        if (const auto* component = dynamic_cast<const rtl::TComponent*>(object)) {
          // A component without a name could not be found again.
          if (component->Name().empty()) return;
          ShortString(APath);
          Byte(vaIdent);
          ShortString(rtl::GlobalComponentName(*component));
        } else {
          // The object adds no entry of its own; its properties follow under the path and a dot.
          Properties(*object, APath + ".");
        }
        return;
      }
      default:
        break;
    }
    // Reached by each type kind the switch does not handle, and by an integer outside int64_t.
    throw rtl::EWriteError("Cannot write property " + APath + " of type " + AProperty.MemberType().Name());
  }

  rtl::TStream& FStream;
};

// --- Reading -----------------------------------------------------------------------------------

class TReader {
 public:
  explicit TReader(rtl::TStream& AStream) : FStream(AStream) {}

  uint8_t Byte() {
    uint8_t value;
    Bytes(&value, 1);
    return value;
  }
  template <class T>
  T LittleEndian() {
    std::array<uint8_t, sizeof(T)> bytes;
    Bytes(bytes.data(), bytes.size());
    uint64_t value = 0;
    // Bytes are put together lowest first, and the cast back to T restores the sign: FE FF as
    // int16_t gives -2.
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<T>(value);
  }
  // A length byte, then that many bytes, so at most 255.
  std::string ShortString() { return Text(Byte()); }

  TStreamValue Value() {
    const uint8_t kind = Byte();
    switch (kind) {
      case vaFalse: return false;
      case vaTrue: return true;
      // Every integer width becomes int64_t; the record does not keep which width was written.
      case vaInt8: return int64_t{LittleEndian<int8_t>()};
      case vaInt16: return int64_t{LittleEndian<int16_t>()};
      case vaInt32: return int64_t{LittleEndian<int32_t>()};
      case vaInt64: return LittleEndian<int64_t>();
      case vaIdent: return TStreamIdent{ShortString()};
      case vaString: return ShortString();
      case vaLString:
      // Both kinds carry a 4-byte byte count and raw bytes, so they are read the same way.
      case vaUTF8String: return Text(Length(1));
      case vaWString: {
        // The count is of 2-byte units, so Length checks count × 2 against the bytes left before
        // the string is allocated.
        const size_t count = Length(2);
        std::u16string units(count, u'\0');
        for (char16_t& unit : units) unit = static_cast<char16_t>(LittleEndian<uint16_t>());
        return rtl::Utf16ToUtf8(units);
      }
      case vaSet: {
        std::vector<std::string> names;
        // Names are read up to the first empty one, which the writer's zero byte supplies.
        for (std::string name = ShortString(); !name.empty(); name = ShortString()) names.push_back(std::move(name));
        return names;
      }
      default:
        throw rtl::EReadError("Invalid value kind " + std::to_string(kind) + " in the stream");
    }
  }

 private:
  void Bytes(void* ABuffer, size_t ACount) {
    // A short read of any size is an error, so nothing partly read is returned.
    if (FStream.Read(ABuffer, static_cast<int64_t>(ACount)) != static_cast<int64_t>(ACount))
      throw rtl::EReadError("Stream read error: the stream ends inside a component record");
  }
  std::string Text(size_t ALength) {
    std::string text(ALength, '\0');
    Bytes(text.data(), ALength);
    return text;
  }
  // A 4-byte count of items of AItemSize bytes, checked against what the stream still holds.
  size_t Length(size_t AItemSize) {
    const int32_t count = LittleEndian<int32_t>();
    const int64_t left = FStream.Size() - FStream.Position();
    // A negative count, or one whose items would run past the end, is refused before anything is
    // allocated: with 10 bytes left, a vaWString count of 6 needs 12 and fails.
    if (count < 0 || static_cast<int64_t>(count) * static_cast<int64_t>(AItemSize) > left)
      throw rtl::EReadError("Invalid length " + std::to_string(count) + " past the end of the stream");
    return static_cast<size_t>(count);
  }

  rtl::TStream& FStream;
};

// --- Applying ----------------------------------------------------------------------------------

[[noreturn]] void PropertyError(const TComponentRecord& ARecord, const std::string& APath, const std::string& AWhy) {
  // Gives messages such as "Error reading TFoo.Logger.Level: ...", with the record's class and the
  // whole path.
  throw rtl::EReadError("Error reading " + ARecord.ClassName + "." + APath + ": " + AWhy);
}

// Accepts only the read alternative that matches the property's type kind; any mismatch, such as a
// string for an integer property, reaches the final throw.
TValue ConvertedValue(const TRttiMember& AProperty, const TStreamValue& AValue) {
  const TTypeInfo& type = AProperty.MemberType();
  switch (AProperty.TypeKind()) {
    case tkBoolean:
      if (const bool* value = std::get_if<bool>(&AValue)) return *value;
      break;
    case tkInteger:
      if (const int64_t* value = std::get_if<int64_t>(&AValue)) return *value;
      break;
    case tkString:
      if (const std::string* value = std::get_if<std::string>(&AValue)) return *value;
      break;
    case tkChar:
      // A Char must be a string of exactly one byte.
      if (const std::string* value = std::get_if<std::string>(&AValue); value && value->size() == 1) return (*value)[0];
      break;
    case tkWChar:
      if (const std::string* value = std::get_if<std::string>(&AValue)) {
        // A WideChar must convert to exactly one UTF-16 unit; any other count falls through to the
        // error.
        const std::u16string units = rtl::StoredCharToUtf16(*value);
        if (units.size() == 1) return units[0];
      }
      break;
    case tkEnumeration:
      if (const TStreamIdent* ident = std::get_if<TStreamIdent>(&AValue))
        if (const std::optional<int64_t> ordinal = type.EnumValue(ident->Name)) return TValue::FromOrdinal(type, *ordinal);
      break;
    case tkSet:
      if (const auto* names = std::get_if<std::vector<std::string>>(&AValue)) {
        uint64_t bits = 0;
        for (const std::string& name : *names) {
          const std::optional<int64_t> ordinal = type.ElementType()->EnumValue(name);
          // An ordinal outside 0..63 cannot be a bit of the 64-bit set, so it is refused by name.
          if (!ordinal || *ordinal < 0 || *ordinal > 63) throw rtl::EReadError("Invalid set member " + name);
          bits |= uint64_t{1} << *ordinal;
        }
        return TValue::FromSet(type, bits);
      }
      break;
    case tkClass:
      if (const TStreamIdent* ident = std::get_if<TStreamIdent>(&AValue)) {
        // The reference is resolved through the global lookup, so the named component must already
        // be findable when the record is applied.
        rtl::TComponent* component = rtl::FindGlobalComponent(ident->Name);
        if (!component) throw rtl::EReadError("Component " + ident->Name + " not found");
        return TValue(component);
      }
      break;
    default:
      break;
  }
  throw rtl::EReadError("Invalid property value");
}

}  // namespace

void WriteComponent(rtl::TStream& AStream, const rtl::TComponent& AComponent) {
  TWriter writer(AStream);
  AStream.WriteBuffer(Signature);
  writer.ShortString(AComponent.ClassType().Name);
  writer.ShortString(AComponent.Name());
  writer.Properties(AComponent, "");
  // The first zero is the empty path that ends the properties; the second says there are no child
  // components.
  writer.Byte(0);
  writer.Byte(0);
}

TComponentRecord ReadComponentRecord(rtl::TStream& AStream) {
  TReader reader(AStream);
  char signature[4];
  // Read byte by byte through the reader, so a stream shorter than four bytes raises EReadError
  // rather than giving a partial signature.
  for (char& c : signature) c = static_cast<char>(reader.Byte());
  if (std::string_view(signature, 4) != Signature) throw rtl::EReadError("Invalid stream format");
  TComponentRecord record;
  record.ClassName = reader.ShortString();
  record.Name = reader.ShortString();
  // An empty path ends the list; each path is followed by exactly one value.
  for (std::string path = reader.ShortString(); !path.empty(); path = reader.ShortString())
    record.Properties.push_back({std::move(path), reader.Value()});
  // A nonzero byte here would begin child components, which this reader refuses.
  if (reader.Byte() != 0) throw rtl::EReadError("Child components in a stream are not supported");
  return record;
}

void ApplyComponentRecord(const TComponentRecord& ARecord, rtl::TObject& AInstance) {
  // Entries are applied in stream order; an error partway leaves the earlier ones applied.
  for (const TStreamProperty& entry : ARecord.Properties) {
    rtl::TObject* object = &AInstance;
    const TRttiMember* property = nullptr;
    size_t start = 0;
    while (true) {
      // Each dot-separated name is looked up on the current object's class: for
      // "Logger.OutputFormats.TimeStampFormat", Logger and OutputFormats must be readable object
      // properties, and TimeStampFormat is set on the last object.
      const size_t dot = entry.Path.find('.', start);
      const std::string name = entry.Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      property = ClassTypeInfo(object->ClassType()).FindProperty(name);
      // Only published properties can be set from a stream, the same ones the writer draws from.
      if (!property || property->Visibility() != mvPublished) PropertyError(ARecord, entry.Path, "Property " + name + " does not exist");
      if (dot == std::string::npos) break;
      if (property->TypeKind() != tkClass || !property->IsReadable()) PropertyError(ARecord, entry.Path, "Property " + name + " holds no object");
      // The intermediate object is reached through its getter and changed in place; no setter is
      // called for it.
      object = property->GetValue(object).AsObject();
      if (!object) PropertyError(ARecord, entry.Path, "Property " + name + " is nil");
      start = dot + 1;
    }
    if (!property->IsWritable()) PropertyError(ARecord, entry.Path, "Property " + property->Name() + " is read-only");
    // Any failure in conversion or in the setter becomes an EReadError that names the record's
    // class and the full path.
    try {
      property->SetValue(object, ConvertedValue(*property, entry.Value));
    } catch (const rtl::EReadError& e) {
      PropertyError(ARecord, entry.Path, e.Message());
    } catch (const std::exception& e) {
      PropertyError(ARecord, entry.Path, e.what());
    }
  }
}

}  // namespace rtti
