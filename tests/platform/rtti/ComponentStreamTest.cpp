/*
 * Checks the binary component stream. WriteComponent turns a component's published properties into
 * a record of entries, each a name, a kind byte and a payload. ReadComponentRecord parses such
 * bytes into a TComponentRecord, and ApplyComponentRecord sets the parsed entries on a target. The
 * expected bytes are built by hand with Short, Int32 and Record, so each test pins the exact
 * layout: which properties are left out, which kind each value takes, and how references, wide
 * characters and damaged input behave. Reading and applying are tested apart, because a record
 * must be read whole even when one of its entries later fails to apply.
 */
#include "platform/rtti/ComponentStream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtti/TypeInfo.h"

namespace {

using rtti::TComponentRecord;

enum TStreamColor : uint8_t { scRed, scGreen, scBlue };
using TStreamColors = rtl::TSet<TStreamColor>;

// Held by value inside TStreamed; its published properties are streamed under the dotted names
// "Inner.Caption" and "Inner.Size".
class TStreamInner : public rtl::TPersistent {
  QUV_CLASS(TStreamInner, rtl::TPersistent)
 public:
  std::string Caption;
  int32_t Size = 0;
};

// A component with a published property of every kind the layout holds.
class TStreamed : public rtl::TComponent {
  QUV_CLASS(TStreamed, rtl::TComponent)
 public:
  explicit TStreamed(rtl::TComponent* AOwner = nullptr) : rtl::TComponent(AOwner) {}
  bool Flag = false;
  TStreamColor Color = scRed;
  int32_t Number = 0;
  char Letter = 'a';
  std::string Text;
  TStreamColors Colors;
  TStreamInner Inner;
  // A const getter that returns a mutable pointer to the embedded Inner. It is registered as the
  // "Inner" property, which is how streaming reaches the nested fields.
  TStreamInner* InnerObject() const { return const_cast<TStreamInner*>(&Inner); }
  rtl::TComponent* Link = nullptr;
  // Registered with only a getter. The default record shows it is not written, and an entry naming
  // it fails to apply.
  int32_t ReadOnly = 3;
};

// Runs during static initialisation, so the enum, the set and both classes are registered before
// any test. A property with rtti::Default is left out while it holds that value; Flag, Letter and
// Colors have none, so they always appear. "Hidden" maps the same Number field as public, so it is
// not streamed and an entry naming it is refused.
[[maybe_unused]] const bool Registered = [] {
  rtti::RegisterEnum<TStreamColor>("TStreamColor", {"scRed", "scGreen", "scBlue"});
  rtti::RegisterSet<TStreamColors>("TStreamColors");
  rtti::RegisterClass<TStreamInner>()
      .Property("Caption", &TStreamInner::Caption, &TStreamInner::Caption, rtti::mvPublished)
      .Property("Size", &TStreamInner::Size, &TStreamInner::Size, rtti::mvPublished, rtti::Default(0));
  rtti::RegisterClass<TStreamed>()
      .Property("Flag", &TStreamed::Flag, &TStreamed::Flag, rtti::mvPublished)
      .Property("Color", &TStreamed::Color, &TStreamed::Color, rtti::mvPublished, rtti::Default(scRed))
      .Property("Number", &TStreamed::Number, &TStreamed::Number, rtti::mvPublished, rtti::Default(0))
      .Property("Letter", &TStreamed::Letter, &TStreamed::Letter, rtti::mvPublished)
      .Property("Text", &TStreamed::Text, &TStreamed::Text, rtti::mvPublished)
      .Property("Colors", &TStreamed::Colors, &TStreamed::Colors, rtti::mvPublished)
      .Property("Inner", &TStreamed::InnerObject, [](TStreamed&, const rtti::TValue&) {}, rtti::mvPublished)
      .Property("Link", &TStreamed::Link, &TStreamed::Link, rtti::mvPublished)
      .Property("ReadOnly", &TStreamed::ReadOnly, rtti::mvPublished)
      .Property("Hidden", &TStreamed::Number, &TStreamed::Number, rtti::mvPublic);
  return true;
}();

// One length byte and then the text, so Short("Flag") is "\x04Flag". The length is cast to char,
// so only texts of up to 255 bytes come out right.
std::string Short(const std::string& AText) { return std::string(1, static_cast<char>(AText.size())) + AText; }
// Four bytes, least significant first. Int32(40000) gives 40 9C 00 00, and Int32(-1) gives FF FF
// FF FF because the shift runs on the unsigned form.
std::string Int32(int32_t AValue) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<uint32_t>(AValue) >> (8 * i));
  return bytes;
}
// The "TPF0" signature, the class name and an empty component name (a zero length byte), then the
// entries and two zero bytes. The first zero ends the property list and the second ends the child
// list; the damaged test turns that second byte into 0x01 for child components.
std::string Record(const std::string& AClass, const std::string& AEntries) {
  return "TPF0" + Short(AClass) + std::string(1, '\0') + AEntries + std::string(2, '\0');
}
// What a default TStreamed writes around the entries a test changes: "Flag", "Letter" and
// "Colors" have no default.
std::string Written(const rtl::TComponent& AComponent) {
  rtl::TStringStream stream;
  rtti::WriteComponent(stream, AComponent);
  return stream.DataString();
}

// In the default record Name is empty and sits in the header, not in an entry. In the full record
// "Named" takes the header's place and Tag 7 fits one signed byte. -129 needs two bytes, 0xFF7F
// written low byte first, and 40000 needs four. The set lists element names up to an empty name,
// and the nested object's properties follow with dotted names.
TEST(ComponentStream, DefaultsAreLeftOutAndEveryKindHasItsBytes) {
  TStreamed defaults;
  EXPECT_EQ(Written(defaults),
            Record("TStreamed", Short("Flag") + "\x08" + Short("Letter") + "\x06" + Short("a") + Short("Colors") +
                                    std::string("\x0B\x00", 2)));

  TStreamed all;
  all.SetName("Named");
  all.SetTag(7);
  all.Flag = true;
  all.Color = scBlue;
  all.Number = -129;
  all.Colors = {scRed, scBlue};
  all.Text = "x";
  all.Inner.Caption = "c";
  all.Inner.Size = 40000;
  EXPECT_EQ(Written(all),
            "TPF0" + Short("TStreamed") + Short("Named") + Short("Tag") + "\x02\x07" + Short("Flag") + "\x09" +
                Short("Color") + "\x07" + Short("scBlue") + Short("Number") + "\x03\x7F\xFF" + Short("Letter") +
                "\x06" + Short("a") + Short("Text") + "\x06" + Short("x") + Short("Colors") + "\x0B" +
                Short("scRed") + Short("scBlue") + std::string(1, '\0') + Short("Inner.Caption") + "\x06" +
                Short("c") + Short("Inner.Size") + "\x04" + Int32(40000) + std::string(2, '\0'));
}

// Each case sits at an edge. -128 and 127 are the one-byte limits, -32768 and 32767 are the
// two-byte limits, and 32768 and INT32_MIN must take four bytes. Only the Number entry is searched
// for, so the other entries do not matter.
TEST(ComponentStream, IntegersAndTextsTakeTheSmallestKind) {
  const struct {
    int32_t Value;
    std::string Bytes;
  } integers[] = {{-128, std::string("\x02\x80", 2)}, {127, "\x02\x7F"}, {-32768, std::string("\x03\x00\x80", 3)},
                  {32767, "\x03\xFF\x7F"}, {32768, "\x04" + Int32(32768)}, {INT32_MIN, "\x04" + Int32(INT32_MIN)}};
  for (const auto& c : integers) {
    TStreamed component;
    component.Number = c.Value;
    EXPECT_NE(Written(component).find(Short("Number") + c.Bytes), std::string::npos) << c.Value;
  }
  // 255 characters still fit a short string, while 256 need the four-byte length. The expected
  // forms for non-ASCII text are the smaller ones. The first text is 10 bytes as UTF-8 against 9
  // units (18 bytes) as UTF-16, so it stays UTF-8 with length 10. The second is 6 bytes as UTF-8
  // against 2 units (4 bytes), so it goes as two UTF-16 units, low byte first.
  const std::string ascii255(255, 'a'), ascii256(256, 'a');
  const struct {
    std::string Text;
    std::string Bytes;
  } texts[] = {{ascii255, "\x06" + Short(ascii255)},
               {ascii256, "\x0C" + Int32(256) + ascii256},
               {"[{%d} \xC2\xB5s]", "\x14" + Int32(10) + "[{%d} \xC2\xB5s]"},
               {"\xE6\x97\xA5\xE6\x9C\xAC", "\x12" + Int32(2) + std::string("\xE5\x65\x2C\x67", 4)}};
  for (const auto& c : texts) {
    TStreamed component;
    component.Text = c.Text;
    EXPECT_NE(Written(component).find(Short("Text") + c.Bytes), std::string::npos) << c.Text;
  }
}

// A component whose one property is a UTF-16 unit.
class TStreamedWide : public rtl::TComponent {
  QUV_CLASS(TStreamedWide, rtl::TComponent)
 public:
  TStreamedWide() : rtl::TComponent(nullptr) {}
  char16_t Unit = u'a';
};

[[maybe_unused]] const bool WideRegistered = [] {
  rtti::RegisterClass<TStreamedWide>().Property("Unit", &TStreamedWide::Unit, &TStreamedWide::Unit, rtti::mvPublished);
  return true;
}();

// ';' and even the zero unit are written as a short string of length 1, never an empty one. U+00A7
// and U+20AC go as a UTF-16 string with count 1. Each case is also read back into a fresh
// component.
TEST(ComponentStream, AWideCharIsAOneCharacterStringAndReadsBack) {
  const struct {
    char16_t Unit;
    std::string Bytes;
  } cases[] = {{u';', "\x06" + Short(";")},
               {u'\0', "\x06" + Short(std::string(1, '\0'))},
               {u'\u00A7', "\x12" + Int32(1) + std::string("\xA7\0", 2)},
               {u'\u20AC', "\x12" + Int32(1) + "\xAC\x20"}};
  for (const auto& c : cases) {
    TStreamedWide source;
    source.Unit = c.Unit;
    const std::string bytes = Written(source);
    EXPECT_EQ(bytes, Record("TStreamedWide", Short("Unit") + c.Bytes)) << int(c.Unit);
    TStreamedWide target;
    rtl::TStringStream stream(bytes);
    rtti::ApplyComponentRecord(rtti::ReadComponentRecord(stream), target);
    EXPECT_EQ(target.Unit, c.Unit);
  }
  // A text of two characters is no one character.
  TStreamedWide target;
  // The four UTF-8 bytes decode to three characters, which cannot fill one char16_t, so applying
  // raises EReadError.
  rtl::TStringStream two(Record("TStreamedWide", Short("Unit") + "\x14" + Int32(4) + "\xC2\xA7;;"));
  EXPECT_THROW(rtti::ApplyComponentRecord(rtti::ReadComponentRecord(two), target), rtl::EReadError);
  // A stream written when the property was a byte holds a byte of 128 or more alone.
  rtl::TStringStream byte(Record("TStreamedWide", Short("Unit") + "\x14" + Int32(1) + "\xA7"));
  // A lone 0xA7 byte is not valid UTF-8; the reader takes it as the single character U+00A7
  // instead of failing.
  rtti::ApplyComponentRecord(rtti::ReadComponentRecord(byte), target);
  EXPECT_EQ(target.Unit, u'\u00A7');
}

// The round trip requires the target to write exactly the source's bytes, which checks every
// property kind at once. 70000 needs four bytes, and the text carries a non-ASCII sequence.
TEST(ComponentStream, RecordsReadBackAndAnyIntegerOrStringKindIsTaken) {
  TStreamed source;
  source.Flag = true;
  source.Color = scGreen;
  source.Number = 70000;
  source.Letter = 'z';
  source.Text = "\xE6\x97\xA5 text";
  source.Colors = {scGreen, scBlue};
  source.Inner.Caption = "inner";
  rtl::TStringStream stream(Written(source));
  const TComponentRecord record = rtti::ReadComponentRecord(stream);
  EXPECT_EQ(record.ClassName, "TStreamed");
  TStreamed target;
  rtti::ApplyComponentRecord(record, target);
  EXPECT_EQ(Written(target), Written(source));

  // A small integer as four bytes, a short text as a UTF-8 string.
  rtl::TStringStream other(Record("TStreamed", Short("Number") + "\x04" + Int32(5) + Short("Text") + "\x14" +
                                                   Int32(2) + "ab" + Short("Inner.Size") + "\x13" +
                                                   std::string("\x06\0\0\0\0\0\0\0", 8)));
  // This record uses wider kinds than the writer would pick: a four-byte 5, a UTF-8 "ab" that
  // would fit a short string, and an eight-byte 6 for Inner.Size. Each is accepted because its
  // value fits the property.
  rtti::ApplyComponentRecord(rtti::ReadComponentRecord(other), target);
  EXPECT_EQ(target.Number, 5);
  EXPECT_EQ(target.Text, "ab");
  EXPECT_EQ(target.Inner.Size, 6);
}

TEST(ComponentStream, ReferencesNameTheComponentFromItsRoot) {
  TStreamed form, other;
  form.SetName("Form");
  other.SetName("Other");
  auto* button = new TStreamed(&form);
  button->SetName("Button");
  rtl::RegisterGlobalComponent(&form);
  rtl::RegisterGlobalComponent(&other);
  // FindGlobalComponent resolves a dotted path from a registered root and ignores case. A missing
  // part or an empty path gives nullptr.
  EXPECT_EQ(rtl::FindGlobalComponent("form.button"), button);
  EXPECT_EQ(rtl::FindGlobalComponent("Other"), &other);
  EXPECT_EQ(rtl::FindGlobalComponent("Form.Missing"), nullptr);
  EXPECT_EQ(rtl::FindGlobalComponent(""), nullptr);

  TStreamed source;
  source.Link = button;
  const std::string bytes = Written(source);
  // The reference is written as the path from its root, owner name first, and reads back to the
  // same object.
  EXPECT_NE(bytes.find(Short("Link") + "\x07" + Short("Form.Button")), std::string::npos);
  TStreamed target;
  rtl::TStringStream stream(bytes);
  rtti::ApplyComponentRecord(rtti::ReadComponentRecord(stream), target);
  EXPECT_EQ(target.Link, button);
  // A component without a name is left out rather than written as a reference none can find.
  TStreamed unnamed;
  source.Link = &unnamed;
  EXPECT_EQ(Written(source).find(Short("Link")), std::string::npos);

  // Once Other is unregistered, the written name cannot be resolved and applying the record fails.
  rtl::UnregisterGlobalComponent(&other);
  rtl::TStringStream missing(Record("TStreamed", Short("Link") + "\x07" + Short("Other")));
  EXPECT_THROW(rtti::ApplyComponentRecord(rtti::ReadComponentRecord(missing), target), rtl::EReadError);
}

TEST(ComponentStream, AnEntryThatCannotBeAppliedFailsAfterTheRecordIsReadWhole) {
  // Each entry reads fine but cannot be applied. The cases are: an unknown name, a public rather
  // than published property, one without a setter, a wrong kind for Flag, and enum and set names
  // outside TStreamColor. Then an eight-byte 2^32 that does not fit int32_t, an unknown nested
  // name, and a dotted path through a non-object property.
  const std::string bad[] = {Short("NoSuch") + "\x09", Short("Hidden") + "\x02\x01", Short("ReadOnly") + "\x02\x01",
                             Short("Flag") + "\x02\x01", Short("Color") + "\x07" + Short("scPink"),
                             Short("Colors") + "\x0B" + Short("scPink") + std::string(1, '\0'),
                             Short("Number") + "\x13" + std::string("\0\0\0\0\x01\0\0\0", 8),
                             Short("Inner.NoSuch") + "\x09", Short("Flag.Inner") + "\x09"};
  for (const std::string& entry : bad) {
    const std::string bytes = Record("TStreamed", Short("Text") + "\x06" + Short("before") + entry) + "next";
    rtl::TStringStream stream(bytes);
    const TComponentRecord record = rtti::ReadComponentRecord(stream);
    // Reading stops right after the record, before the trailing "next", even though one of its
    // entries will fail later.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size() - 4));
    TStreamed target;
    EXPECT_THROW(rtti::ApplyComponentRecord(record, target), rtl::EReadError) << entry;
    // Entries apply in order, so the Text entry ahead of the bad one is already set when the
    // exception leaves.
    EXPECT_EQ(target.Text, "before");
  }
}

TEST(ComponentStream, DamagedRecordsRaiseReadErrors) {
  const std::string good = Record("TStreamed", Short("Text") + "\x06" + Short("abc"));
  const std::string damaged[] = {
      "TPF1" + good.substr(4),
      Record("TStreamed", Short("Text") + "\x05" + std::string(10, '\0')),           // no such kind
      Record("TStreamed", Short("Text") + "\x0C" + Int32(0x7FFFFFFF) + "abc"),       // length past the end
      Record("TStreamed", Short("Text") + "\x12" + Int32(0x40000000) + "abc"),       // count past the end
      Record("TStreamed", Short("Text") + "\x14" + Int32(-1) + "abc"),               // negative length
      good.substr(0, good.size() - 1) + "\x01",                                      // child components
  };
  for (const std::string& bytes : damaged) {
    rtl::TStringStream stream(bytes);
    EXPECT_THROW(rtti::ReadComponentRecord(stream), rtl::EReadError) << testing::PrintToString(bytes);
  }
  // Every cut of a good record, the empty stream included, ends the data early and must raise
  // EReadError instead of yielding a partial record.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    rtl::TStringStream stream(good.substr(0, cut));
    EXPECT_THROW(rtti::ReadComponentRecord(stream), rtl::EReadError) << cut;
  }
}

}  // namespace
