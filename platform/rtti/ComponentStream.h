#pragma once
// The component-stream layout: a component record is "TPF0", the class name and the component
// name as short strings (a length byte and UTF-8 bytes), one entry per stored published
// property (its path as a short string, then a value kind byte and the value), a 0 byte, and a
// 0 byte for no child components. Integers are little-endian.
//
// Values: 8/9 false/true; 2, 3, 4 (19 read too) an integer of 1, 2, 4 (8) bytes; 7 an
// identifier (an enumeration value's name, or a component reference "Owner.Name" or "Name"
// that rtl::FindGlobalComponent resolves); 11 a set, member names up to an empty one; 6 a short
// string, 12 a string with a 4-byte length, 20 a UTF-8 string with a 4-byte length, 18 UTF-16LE
// units with a 4-byte count; a Char (a byte) or WideChar (a UTF-16 unit) is written as a
// one-character string. A persistent object that is no component has no value of its own:
// its properties follow with the longer path ("Logger.OutputFormats.TimeStampFormat").
//
// Stored are the published properties with a setter, in saving order, unless not stored, at
// their declared default, an empty string, a nil object or a component without a name.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"

namespace rtti {

// Writes one record of AComponent at the stream's position. EWriteError for a stored property
// of a type the layout has no value for.
void WriteComponent(rtl::TStream& AStream, const rtl::TComponent& AComponent);

// One value as read: any integer kind as an integer, any string kind as a string.
struct TStreamIdent {
  std::string Name;
};
using TStreamValue = std::variant<bool, int64_t, std::string, TStreamIdent, std::vector<std::string>>;

struct TStreamProperty {
  std::string Path;
  TStreamValue Value;
};

struct TComponentRecord {
  std::string ClassName;
  std::string Name;
  std::vector<TStreamProperty> Properties;
};

// Reads one record whole from the stream's position. A damaged record (no signature, an
// unknown value kind, a length past the end, child components) raises EReadError; nothing is
// allocated for a length the stream cannot hold.
TComponentRecord ReadComponentRecord(rtl::TStream& AStream);

// Applies the record's entries in order through the setters of AInstance's published
// properties. An entry whose path names no published property, or whose value does not fit
// the property, raises EReadError; the entries before it stay applied.
void ApplyComponentRecord(const TComponentRecord& ARecord, rtl::TObject& AInstance);

}  // namespace rtti
