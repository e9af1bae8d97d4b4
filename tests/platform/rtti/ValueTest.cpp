/*
 * Exercises rtti::TValue, which wraps host values with a kind, a type name and a text, using host
 * types registered once per suite by RegisterHostTypes. Compile-time checks fix which C++ types
 * convert implicitly. The tests then check Kind, TypeName and ToString for each kind, the Is and
 * As readers with the EInvalidCast they throw on a wrong kind or range, and the factories
 * FromPointer, FromOrdinal, FromSet and FromMethod. They also pin the copy rules: arrays are
 * copied out of the host container, objects and smart pointers are only pointed at, and copies of
 * an event value share one callable.
 */
#include "platform/rtti/Value.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

using rtti::TValue;
using namespace host;

namespace {

// A plain struct with no record registration; the static_asserts below require that neither it nor
// a vector of it converts to TValue.
struct TUnmarked {
  int A = 0;
};
// An enumeration with no registered names: TValue still gives it kind vkEnumeration but shows the
// ordinal instead of a name, and AsType to another enumeration refuses it.
enum class TUnregistered { First, Second };

// What converts implicitly, and what must not.
static_assert(std::is_convertible_v<const char*, TValue>);
// Mutable and const char pointers both select the string path, and pointers to registered classes,
// const or not, select the object path.
static_assert(std::is_convertible_v<char*, TValue>);
static_assert(std::is_convertible_v<TShape*, TValue>);
static_assert(std::is_convertible_v<const TShape*, TValue>);
static_assert(std::is_convertible_v<TPoint, TValue>);
static_assert(std::is_convertible_v<std::vector<TPoint>, TValue>);
// Rejected conversions: a plain data pointer can only enter through TValue::FromPointer, a pointer
// to a record is not a record, and a bare nullptr must first be cast to a typed class pointer, as
// the nil-object rows do.
static_assert(!std::is_convertible_v<int*, TValue>);
static_assert(!std::is_convertible_v<void*, TValue>);
static_assert(!std::is_convertible_v<const TPoint*, TValue>);
static_assert(!std::is_convertible_v<std::nullptr_t, TValue>);
static_assert(!std::is_convertible_v<TUnmarked, TValue>);
static_assert(!std::is_convertible_v<std::vector<TUnmarked>, TValue>);

// The fixture registers the host types once for the whole suite, before any test reads registered
// type names, enumeration names or record fields.
class ValueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterHostTypes(); }
};

// One row of the table-driven test: the wrapped value and the kind, type name and text it must
// report, with Label naming the row in failure traces.
struct TKindCase {
  const char* Label;
  TValue Value;
  rtti::TValueKind Kind;
  std::string TypeName;
  std::string Text;
};

}  // namespace

// Each row builds its TValue by implicit conversion, so the table also checks which constructor
// each C++ type selects. For example, long long and int64_t both report Int64, and a date serial
// of 1e10 prints as the bare number instead of a calendar date.
TEST_F(ValueTest, KindTypeNameAndTextOfEveryKind) {
  // A C array has a fixed bound, so it becomes a static array reported as array[0..2].
  const int cArray[3] = {4, 5, 6};
  // A Single is printed from its widened value, so 0.1f gives 0.100000001490116 while the double
  // 0.1 prints as 0.1. A set prints its members in a fixed order, not the order they were listed
  // in.
  const TKindCase cases[] = {
      {"empty", TValue(), rtti::vkEmpty, "", "(empty)"},
      {"int", 42, rtti::vkInteger, "Integer", "42"},
      {"int64", int64_t{-5}, rtti::vkInteger, "Int64", "-5"},
      {"cardinal", uint32_t{4000000000u}, rtti::vkInteger, "Cardinal", "4000000000"},
      {"uint64", std::numeric_limits<uint64_t>::max(), rtti::vkInteger, "UInt64",
       "18446744073709551615"},
      {"smallint", int16_t{-300}, rtti::vkInteger, "SmallInt", "-300"},
      {"shortint", int8_t{-5}, rtti::vkInteger, "ShortInt", "-5"},
      {"byte", uint8_t{200}, rtti::vkInteger, "Byte", "200"},
      {"word", uint16_t{65535}, rtti::vkInteger, "Word", "65535"},
      {"long long", 7LL, rtti::vkInteger, "Int64", "7"},
      {"char", 'A', rtti::vkChar, "Char", "A"},
      {"wide char", u'\u20AC', rtti::vkChar, "WideChar", "\xE2\x82\xAC"},
      {"bool", true, rtti::vkBoolean, "Boolean", "True"},
      {"single", 1.5f, rtti::vkFloat, "Single", "1.5"},
      {"single 0.1", 0.1f, rtti::vkFloat, "Single", "0.100000001490116"},
      {"double", 0.1, rtti::vkFloat, "Double", "0.1"},
      {"extended", 2.5L, rtti::vkFloat, "Extended", "2.5"},
      {"literal", "abc", rtti::vkString, "string", "abc"},
      {"std::string", std::string("x y"), rtti::vkString, "string", "x y"},
      {"string_view", std::string_view("sv"), rtti::vkString, "string", "sv"},
      {"date-time", rtl::EncodeDateTime(2026, 12, 14, 16, 20, 5, 0), rtti::vkDateTime,
       "TDateTime", "12/14/2026 16:20:05"},
      {"date", rtl::EncodeDate(2026, 3, 4), rtti::vkDateTime, "TDateTime", "03/04/2026"},
      {"date-time outside the calendar", rtl::TDateTime(1e10), rtti::vkDateTime, "TDateTime",
       "10000000000"},
      {"enumeration", skRound, rtti::vkEnumeration, "TShapeKind", "skRound"},
      {"set", TShapeKinds{skSquare, skNone}, rtti::vkSet, "TShapeKinds", "[skNone,skSquare]"},
      {"vector", std::vector<int>{1, 2, 3}, rtti::vkDynamicArray, "TArray<Integer>", "[1,2,3]"},
      {"empty vector", std::vector<std::string>{}, rtti::vkDynamicArray, "TArray<string>", "[]"},
      {"std::array", std::array<double, 2>{1.5, 2}, rtti::vkStaticArray,
       "array[0..1] of Double", "[1.5,2]"},
      {"C array", cArray, rtti::vkStaticArray, "array[0..2] of Integer", "[4,5,6]"},
      {"record", TPoint{}, rtti::vkRecord, "TPoint", "(record)"},
      {"nil object", static_cast<TCircle*>(nullptr), rtti::vkObject, "TCircle", "(nil)"},
      {"std exception", std::runtime_error("boom"), rtti::vkException, "std::runtime_error",
       "boom"},
      {"rtl exception", rtl::EConvertError("bad"), rtti::vkException, "EConvertError", "bad"},
  };
  // SCOPED_TRACE attaches the row label to every failure in the loop body, so a failing row names
  // itself.
  for (const TKindCase& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(c.Value.Kind(), c.Kind);
    EXPECT_EQ(c.Value.TypeName(), c.TypeName);
    EXPECT_EQ(c.Value.ToString(), c.Text);
  }
}

// A string literal must select the string constructor rather than convert to bool, so the text
// "True" stays a string. A null char pointer reads as an empty string instead of throwing.
TEST_F(ValueTest, StringLiteralIsAStringNeverABoolean) {
  TValue literal = "True";
  EXPECT_TRUE(literal.IsString());
  EXPECT_FALSE(literal.IsBoolean());
  EXPECT_FALSE(literal.IsOrdinal());
  EXPECT_EQ(literal.AsString(), "True");
  char buffer[] = "buf";
  EXPECT_EQ(TValue(buffer).AsString(), "buf");
  EXPECT_EQ(TValue(static_cast<const char*>(nullptr)).AsString(), "");
}

// FitsInt64 and FitsUInt64 accept only integer kinds and then check the range. The boundary 2^63-1
// fits both, UINT64_MAX fits only unsigned, INT64_MIN fits only signed, and floats, booleans,
// chars and numeric text fit neither.
TEST_F(ValueTest, IntegerFitTestsAndReads) {
  struct TCase {
    TValue Value;
    bool FitsSigned, FitsUnsigned;
  } cases[] = {
      {5, true, true},
      {-1, true, false},
      {std::numeric_limits<int64_t>::min(), true, false},
      {std::numeric_limits<uint64_t>::max(), false, true},
      {uint64_t{9223372036854775807u}, true, true},
      {1.5, false, false},
      {true, false, false},
      {'c', false, false},
      {"7", false, false},
  };
  for (const TCase& c : cases) {
    // The rows have no name field, so the value's own text labels the trace.
    SCOPED_TRACE(c.Value.ToString());
    EXPECT_EQ(c.Value.FitsInt64(), c.FitsSigned);
    EXPECT_EQ(c.Value.FitsUInt64(), c.FitsUnsigned);
  }
  EXPECT_EQ(TValue(-1).AsInt64(), -1);
  EXPECT_EQ(TValue(std::numeric_limits<uint64_t>::max()).AsUInt64(),
            std::numeric_limits<uint64_t>::max());
  // An out-of-range read throws instead of wrapping: -1 has no UInt64 value, and UINT64_MAX has no
  // Int64 value.
  EXPECT_THROW(TValue(-1).AsUInt64(), rtti::EInvalidCast);
  EXPECT_THROW(TValue(std::numeric_limits<uint64_t>::max()).AsInt64(), rtti::EInvalidCast);
}

// Integers and floats both read as Extended, and anything that is a number also passes IsDateTime,
// because a date-time is held as a day serial.
TEST_F(ValueTest, EveryNumberReadsAsExtendedAndPassesTheDateTimeTest) {
  EXPECT_DOUBLE_EQ(static_cast<double>(TValue(3).AsExtended()), 3.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(TValue(2.25f).AsExtended()), 2.25);
  // A date-time wrapped as a plain double is still a date-time, while its text is the number.
  const double plain = rtl::EncodeDate(2026, 12, 14).Value;
  // Wrapped as a plain double, the serial prints as the number 46370, yet AsDateTime returns the
  // original TDateTime.
  TValue number = plain;
  EXPECT_TRUE(number.IsDateTime());
  EXPECT_EQ(number.AsDateTime(), rtl::EncodeDate(2026, 12, 14));
  EXPECT_EQ(number.ToString(), "46370");
  // An integer with the same value passes IsDateTime, and a TDateTime in turn counts as a number.
  EXPECT_TRUE(TValue(46370).IsDateTime());
  EXPECT_TRUE(TValue(rtl::TDateTime(1.5)).IsNumber());
  // Strings, booleans, chars, enumerations and the empty value are never numbers, even when their
  // text or ordinal looks numeric, and AsExtended throws on each of them.
  for (const TValue& other : {TValue("1"), TValue(true), TValue('1'), TValue(skRound), TValue()}) {
    SCOPED_TRACE(other.TypeName());
    EXPECT_FALSE(other.IsNumber());
    EXPECT_FALSE(other.IsDateTime());
    EXPECT_THROW(other.AsExtended(), rtti::EInvalidCast);
  }
}

TEST_F(ValueTest, OrdinalsAndEnumerationNames) {
  // AsOrdinal gives the enumeration's position, 2 for skSquare, and EnumName also names booleans.
  EXPECT_EQ(TValue(skSquare).AsOrdinal(), 2);
  EXPECT_EQ(TValue(skSquare).EnumName(), "skSquare");
  EXPECT_EQ(TValue(false).EnumName(), "False");
  // A char's ordinal is its unsigned byte value, so '\xE9' gives 233 even where char is signed.
  EXPECT_EQ(TValue('\xE9').AsOrdinal(), 0xE9);
  // AsOrdinal returns a signed 64-bit value, so UINT64_MAX comes back as its bit pattern -1;
  // FromOrdinal below turns it back into UINT64_MAX.
  EXPECT_EQ(TValue(std::numeric_limits<uint64_t>::max()).AsOrdinal(), -1);
  // A float is not ordinal even when its value is integral, and a string makes AsOrdinal throw.
  EXPECT_FALSE(TValue(1.0).IsOrdinal());
  EXPECT_THROW(TValue("a").AsOrdinal(), rtti::EInvalidCast);
  // An ordinal without a registered name shows its number.
  EXPECT_EQ(TValue(static_cast<TShapeKind>(9)).ToString(), "9");
  // An unregistered enumeration still has a kind and a readable type name.
  TValue unregistered = TUnregistered::Second;
  // Only containment is checked, so the type name may carry extra qualification; the text falls
  // back to Second's ordinal, 1.
  EXPECT_EQ(unregistered.Kind(), rtti::vkEnumeration);
  EXPECT_NE(unregistered.TypeName().find("TUnregistered"), std::string::npos);
  EXPECT_EQ(unregistered.ToString(), "1");
}

// ArrayElement returns a new TValue typed by the element type, so a vector of records yields
// records, and an index equal to the length is already out of range.
TEST_F(ValueTest, ArraysGiveLengthAndTypedElements) {
  TValue points = std::vector<TPoint>(2);
  ASSERT_EQ(points.ArrayLength(), 2u);
  EXPECT_EQ(points.ArrayElement(1).Kind(), rtti::vkRecord);
  EXPECT_EQ(points.ArrayElement(1).TypeName(), "TPoint");
  EXPECT_THROW(points.ArrayElement(2), rtl::EArgumentOutOfRangeException);

  // std::vector<bool> works despite its packed proxy elements, and its elements read as Boolean.
  TValue flags = std::vector<bool>{true, false};
  EXPECT_EQ(flags.ArrayElement(0).Kind(), rtti::vkBoolean);
  EXPECT_EQ(flags.ToString(), "[True,False]");

  // Nested vectors nest both the type name and the bracketed text.
  TValue nested = std::vector<std::vector<uint8_t>>{{1}, {2, 3}};
  EXPECT_EQ(nested.TypeName(), "TArray<TArray<Byte>>");
  EXPECT_EQ(nested.ToString(), "[[1],[2,3]]");

  // A non-array has length 0, so any index gives an out-of-range error rather than an invalid
  // cast.
  EXPECT_EQ(TValue(5).ArrayLength(), 0u);
  EXPECT_THROW(TValue(5).ArrayElement(0), rtl::EArgumentOutOfRangeException);
}

// The TValue keeps its own copy of the elements: reassigning the host vector afterwards leaves the
// text at [1,2], and a copy of the TValue still reads element 1 as 2.
TEST_F(ValueTest, ArrayIsACopyOfTheHostsContainer) {
  std::vector<int> numbers{1, 2};
  TValue value = numbers;
  numbers.assign({9, 9, 9});
  EXPECT_EQ(value.ToString(), "[1,2]");
  TValue copy = value;
  EXPECT_EQ(copy.ArrayElement(1).AsInt64(), 2);
}

// A pointer held as the base class reports the runtime class TCircle for its type name, class and
// type info, and Instance gives the rtl::TObject base address.
TEST_F(ValueTest, ObjectsKnowTheirRunTimeClass) {
  TCircle circle;
  TShape* asShape = &circle;
  TValue value = asShape;
  EXPECT_TRUE(value.IsObject());
  EXPECT_EQ(value.Kind(), rtti::vkObject);
  EXPECT_EQ(value.AsObject(), &circle);
  EXPECT_EQ(value.TypeName(), "TCircle");
  EXPECT_EQ(value.ObjectClass(), &TCircle::StaticClass());
  EXPECT_EQ(value.TypeInfo(), &rtti::TypeInfoOf<TCircle>());
  EXPECT_EQ(value.Instance(), static_cast<const rtl::TObject*>(&circle));
  // ToString is checked by prefix only, using rfind at position 0, because the address that
  // follows varies between runs.
  EXPECT_EQ(value.ToString().rfind("(TCircle @ ", 0), 0u);

  // A typed null pointer is still an object value, but it has no class.
  TValue nil = static_cast<TShape*>(nullptr);
  EXPECT_TRUE(nil.IsObject());
  EXPECT_EQ(nil.AsObject(), nullptr);
  EXPECT_EQ(nil.ObjectClass(), nullptr);
  EXPECT_THROW(TValue(1).AsObject(), rtti::EInvalidCast);
}

// Smart pointers convert to object values that hold the raw pointer. The use count staying at 1
// shows that no shared ownership is taken, so the host must keep the object alive.
TEST_F(ValueTest, SmartPointersGiveTheObjectWithoutOwningIt) {
  auto owned = std::make_unique<TCircle>();
  TValue value = owned;
  EXPECT_EQ(value.AsObject(), owned.get());
  auto shared = std::make_shared<TShape>();
  TValue fromShared = shared;
  EXPECT_EQ(fromShared.AsObject(), shared.get());
  EXPECT_EQ(shared.use_count(), 1);
}

// A stream object gets its own kind, vkStream, but still answers IsObject, so object readers
// accept it too.
TEST_F(ValueTest, StreamObjectsAreStreams) {
  rtl::TMemoryStream stream;
  TValue value = &stream;
  EXPECT_EQ(value.Kind(), rtti::vkStream);
  EXPECT_TRUE(value.IsStream());
  EXPECT_TRUE(value.IsObject());
  EXPECT_EQ(value.AsStream(), &stream);
  EXPECT_EQ(value.TypeName(), "TMemoryStream");
  EXPECT_THROW(TValue(1).AsStream(), rtti::EInvalidCast);
}

TEST_F(ValueTest, ExceptionsKeepClassNameAndMessage) {
  // The TValue is built from a std::exception reference inside the handler, so TypeName must
  // resolve the thrown class EFOpenError, not the static type.
  TValue fromRtl = [] {
    try {
      throw rtl::EFOpenError("Cannot open file \"x\".");
    } catch (const std::exception& e) {
      return TValue(e);
    }
  }();
  // The texts outlive the exception object.
  EXPECT_TRUE(fromRtl.IsException());
  EXPECT_EQ(fromRtl.TypeName(), "EFOpenError");
  EXPECT_EQ(fromRtl.ExceptionMessage(), "Cannot open file \"x\".");

  const std::out_of_range standard("index");
  // A standard exception passed by value is an exception but not an object, yet it still has class
  // type info.
  TValue fromStd = standard;
  EXPECT_EQ(fromStd.TypeName(), "std::out_of_range");
  EXPECT_EQ(fromStd.ExceptionMessage(), "index");
  EXPECT_FALSE(fromStd.IsObject());
  ASSERT_NE(fromStd.TypeInfo(), nullptr);
  EXPECT_EQ(fromStd.TypeInfo()->Kind(), rtti::tkClass);

  // An exception object given by pointer is an object and an exception.
  rtl::EAbort abort("stop");
  // Passed by pointer, an rtl exception gets kind vkException rather than vkObject, while AsObject
  // still returns it.
  TValue byPointer = &abort;
  EXPECT_EQ(byPointer.Kind(), rtti::vkException);
  EXPECT_TRUE(byPointer.IsObject());
  EXPECT_EQ(byPointer.AsObject(), &abort);
  EXPECT_EQ(byPointer.ExceptionMessage(), "stop");
  // ExceptionMessage throws on any value that is not an exception.
  EXPECT_THROW(TValue("x").ExceptionMessage(), rtti::EInvalidCast);
}

// Raw pointers have no implicit conversion, so FromPointer is their only way in, and they always
// carry the type name Pointer.
TEST_F(ValueTest, PointersOnlyByName) {
  int target = 0;
  TValue pointer = TValue::FromPointer(&target);
  EXPECT_EQ(pointer.Kind(), rtti::vkPointer);
  EXPECT_EQ(pointer.TypeName(), "Pointer");
  EXPECT_EQ(pointer.AsPointer(), &target);
  EXPECT_EQ(pointer.ToString().rfind("(pointer @ ", 0), 0u);
  // The address in upper-case digits, as wide as a pointer's.
  const TValue known = TValue::FromPointer(reinterpret_cast<const void*>(uintptr_t{0x1F0A}));
  // With 8-byte pointers, 2*8-4 = 12 zeros precede the four digits 1F0A, giving 16 hex digits;
  // with 4-byte pointers, 4 zeros precede them.
  EXPECT_EQ(known.ToString(), "(pointer @ " + std::string(2 * sizeof(void*) - 4, '0') + "1F0A)");
}

// FromOrdinal builds a value of the given type from a raw ordinal. It throws EInvalidCast when the
// ordinal lies outside the type's range or the type is not ordinal.
TEST_F(ValueTest, FromOrdinalChecksTheTypesRange) {
  const rtti::TTypeInfo& kind = rtti::TypeInfoOf<TShapeKind>();
  // EnumValue matches names regardless of case, so "SKSQUARE" finds skSquare.
  TValue square = TValue::FromOrdinal(kind, *kind.EnumValue("SKSQUARE"));
  EXPECT_EQ(square.AsType<TShapeKind>(), skSquare);
  EXPECT_TRUE(TValue::FromOrdinal(rtti::TypeInfoOf<bool>(), 1).AsBoolean());
  EXPECT_EQ(TValue::FromOrdinal(rtti::TypeInfoOf<uint8_t>(), 255).AsType<uint8_t>(), 255);
  EXPECT_EQ(TValue::FromOrdinal(rtti::TypeInfoOf<int8_t>(), -128).TypeName(), "ShortInt");
  // The bounds are exact: 255 and -128 fit their byte types, 256 and -129 do not, and a Cardinal
  // refuses -1.
  EXPECT_THROW(TValue::FromOrdinal(rtti::TypeInfoOf<uint8_t>(), 256), rtti::EInvalidCast);
  EXPECT_THROW(TValue::FromOrdinal(rtti::TypeInfoOf<int8_t>(), -129), rtti::EInvalidCast);
  EXPECT_THROW(TValue::FromOrdinal(rtti::TypeInfoOf<uint32_t>(), -1), rtti::EInvalidCast);
  // A WideChar takes the full 16-bit range 0..0xFFFF, while a Char refuses 256.
  EXPECT_EQ(TValue::FromOrdinal(rtti::TypeInfoOf<char16_t>(), 0xFFFF).AsType<char16_t>(), u'\uFFFF');
  EXPECT_THROW(TValue::FromOrdinal(rtti::TypeInfoOf<char16_t>(), 0x10000), rtti::EInvalidCast);
  EXPECT_THROW(TValue::FromOrdinal(rtti::TypeInfoOf<char>(), 256), rtti::EInvalidCast);
  // A UInt64 takes the bits that AsOrdinal gives.
  const TValue largest = std::numeric_limits<uint64_t>::max();
  // UInt64 takes the ordinal as bits, so the -1 from AsOrdinal restores UINT64_MAX instead of
  // being refused as negative.
  EXPECT_EQ(TValue::FromOrdinal(rtti::TypeInfoOf<uint64_t>(), largest.AsOrdinal()).AsUInt64(),
            std::numeric_limits<uint64_t>::max());
  // A string type is not ordinal at all.
  EXPECT_THROW(TValue::FromOrdinal(rtti::TypeInfoOf<std::string>(), 0), rtti::EInvalidCast);

  // FromSet takes a bit mask over ordinals, so 0b110 sets bits 1 and 2, giving {skRound,
  // skSquare}. Passing the enumeration's type info instead of the set's throws.
  TValue kinds = TValue::FromSet(rtti::TypeInfoOf<TShapeKinds>(), 0b110);
  EXPECT_EQ(kinds.AsType<TShapeKinds>(), (TShapeKinds{skRound, skSquare}));
  EXPECT_THROW(TValue::FromSet(kind, 1), rtti::EInvalidCast);
}

// AsType converts only within a kind and only when the value fits. It converts integers by range
// and integers to floats, but never strings to numbers, integers to booleans or enumerations, or
// one enumeration to another.
TEST_F(ValueTest, AsTypeConvertsExactKindsOnly) {
  EXPECT_EQ(TValue(300).AsType<int16_t>(), 300);
  EXPECT_THROW(TValue(300).AsType<int8_t>(), rtti::EInvalidCast);
  EXPECT_THROW(TValue(-1).AsType<uint32_t>(), rtti::EInvalidCast);
  EXPECT_THROW(TValue("12").AsType<int>(), rtti::EInvalidCast);
  EXPECT_THROW(TValue(1).AsType<bool>(), rtti::EInvalidCast);
  EXPECT_THROW(TValue(1).AsType<TShapeKind>(), rtti::EInvalidCast);
  EXPECT_THROW(TValue(TUnregistered::First).AsType<TShapeKind>(), rtti::EInvalidCast);
  EXPECT_DOUBLE_EQ(TValue(2).AsType<double>(), 2.0);
  EXPECT_EQ(TValue(std::string("s")).AsType<std::string>(), "s");
  // A byte is the UTF-16 unit of its number; a unit above 255 is no byte.
  EXPECT_EQ(TValue('\xE9').AsType<char16_t>(), u'\u00E9');
  EXPECT_EQ(TValue(u'\u00E9').AsType<char>(), '\xE9');
  EXPECT_THROW(TValue(u'\u20AC').AsType<char>(), rtti::EInvalidCast);
  // An integer is not a character, even within a character's range.
  EXPECT_THROW(TValue(1).AsType<char16_t>(), rtti::EInvalidCast);

  TCircle circle;
  TShape square;
  // Object pointers convert along the class hierarchy: a conversion up to a base works, a null
  // converts to a derived class, and a base instance is refused as TCircle.
  EXPECT_EQ(TValue(&circle).AsType<TShape*>(), &circle);
  EXPECT_EQ(TValue(static_cast<TShape*>(nullptr)).AsType<TCircle*>(), nullptr);
  EXPECT_THROW(TValue(&square).AsType<TCircle*>(), rtti::EInvalidCast);

  TPoint point;
  point.X = 3;
  // A registered record reads back as a copy that keeps its field values.
  EXPECT_EQ(TValue(point).AsType<TPoint>().X, 3);
}

// FromMethod wraps a std::function under an event type name. AsMethod must name the exact stored
// signature, so void(long) is refused even though int converts to long.
TEST_F(ValueTest, EventValuesGiveBackTheirOwnSignatureOnly) {
  int calls = 0;
  const TValue event = TValue::FromMethod(std::function<void(int)>([&](int A) { calls += A; }), "TCountEvent");
  EXPECT_EQ(event.Kind(), rtti::vkMethod);
  EXPECT_TRUE(event.IsMethod());
  EXPECT_EQ(event.TypeName(), "TCountEvent");
  EXPECT_EQ(event.ToString(), "(method)");
  const TValue copy = event;  // copies share the event
  // Calling through the copy updates the counter captured by the original lambda, from 0 to 2.
  copy.AsMethod<void(int)>()(2);
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(event.AsMethod<void(long)>(), rtti::EInvalidCast);
  EXPECT_THROW(TValue(1).AsMethod<void(int)>(), rtti::EInvalidCast);
  EXPECT_FALSE(TValue("f").IsMethod());
}
