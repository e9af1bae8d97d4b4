/*
 * Checks the text helpers: counting and slicing UTF-8 in code points, converting between UTF-8 and
 * UTF-16 with U+FFFD for anything that is not a scalar value, ASCII-only case changes and
 * comparisons, trimming, replacing, splitting and joining, and parsing and formatting numbers and
 * booleans. The Try forms return nullopt on bad input, the plain forms throw EConvertError, and
 * the Def forms return the given default.
 */
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

TEST(Strings, LengthCountsCodePoints) {
  const std::pair<const char*, size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xc3\xa9t\xc3\xa9", 3},              // été
      {"\xe2\x82\xac", 1},                   // €
      {"\xf0\x9f\x98\x80!", 2},              // emoji and "!"
      {"\xff" "a", 2},                       // a stray byte counts as one
      {"\xc3", 1},                           // a cut sequence too
      {"\xed\xa0\x80", 3},                   // an encoded surrogate is three bad bytes
      {"\xc0\x80", 2},                       // so is an overlong form
      {"\xf4\x90\x80\x80", 4},               // and a code point above U+10FFFF
  };
  // Each byte of an invalid or cut sequence counts as one code point.
  for (const auto& [text, length] : cases) EXPECT_EQ(Utf8Length(text), length) << text;
}

TEST(Strings, CopyAndOffsetWorkInCodePoints) {
  const std::string s = "a\xc3\xa9" "b\xe2\x82\xac";  // a é b €
  EXPECT_EQ(Utf8Offset(s, 0), 0u);
  // Index 2 is 'b', after the one-byte 'a' and the two-byte é, so it is at byte 3; an index past
  // the end gives the size.
  EXPECT_EQ(Utf8Offset(s, 2), 3u);
  EXPECT_EQ(Utf8Offset(s, 9), s.size());
  // Start and count are in code points from 0; a count past the end stops there, and a start past
  // the end gives an empty string.
  EXPECT_EQ(Utf8Copy(s, 1, 2), "\xc3\xa9" "b");
  EXPECT_EQ(Utf8Copy(s, 3, 10), "\xe2\x82\xac");
  EXPECT_EQ(Utf8Copy(s, 7, 1), "");
}

TEST(Strings, Utf16ConversionReplacesWhatIsNotAScalarValue) {
  EXPECT_EQ(Utf8ToUtf16("a\xc3\xa9\xf0\x9f\x98\x80"), (std::u16string{u'a', u'\u00e9', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', u'\u00e9', 0xD83D, 0xDE00}), "a\xc3\xa9\xf0\x9f\x98\x80");
  // An unpaired surrogate becomes one replacement character, and the unit after it is still
  // converted.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, u'x'}), "\xef\xbf\xbdx");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00}), "\xef\xbf\xbd");
  const struct {
    const char* Text;
    std::u16string Expected;
  } bad[] = {
      {"\xff", u"\uFFFD"},
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xc0\x80", u"\uFFFD\uFFFD"},
      {"\xe0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xf7\xbf\xbf\xbf", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  // Every byte of a rejected sequence gets its own replacement, matching the counts Utf8Length
  // gives.
  for (const auto& c : bad) EXPECT_EQ(Utf8ToUtf16(c.Text), c.Expected) << c.Text;
  std::string out;
  // A surrogate value and a value above 0x10FFFF both give a replacement; 0x10FFFF itself is
  // written as four bytes.
  AppendCodePoint(out, 0xD800);
  AppendCodePoint(out, 0x110000);
  AppendCodePoint(out, 0x10FFFF);
  EXPECT_EQ(out, "\xef\xbf\xbd\xef\xbf\xbd\xf4\x8f\xbf\xbf");
}

TEST(Strings, CaseChangesAndComparesAsciiOnly) {
  EXPECT_EQ(UpperCase("abc-\xc3\xa9z"), "ABC-\xc3\xa9Z");
  EXPECT_EQ(LowerCase("ABC-\xc3\x89Z"), "abc-\xc3\x89z");
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Hello", "Hell"));
  EXPECT_FALSE(SameText("\xc3\xa9", "\xc3\x89"));
  // StartsText and EndsText take the prefix or suffix first, while ContainsText takes the text
  // first.
  EXPECT_TRUE(StartsText("HEX", "hex\"4\""));
  EXPECT_FALSE(StartsText("hexa", "hex"));
  EXPECT_TRUE(EndsText(".LOG", "app.log"));
  EXPECT_TRUE(ContainsText("{%PicHex}", "pichex"));
  // An empty substring is contained in any text.
  EXPECT_TRUE(ContainsText("abc", ""));
  EXPECT_FALSE(ContainsText("abc", "abcd"));
}

TEST(Strings, TrimRemovesBlanksAtTheEnds) {
  // Spaces, tabs, CR and LF are all blanks.
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(Strings, ReplaceAllOccurrences) {
  EXPECT_EQ(ReplaceStr("a-b-c", "-", "+"), "a+b+c");
  // Matches are taken left to right without overlap: "aa" is replaced once and the last 'a' stays.
  EXPECT_EQ(ReplaceStr("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceStr("aBa", "b", "x"), "aBa");
  // ReplaceText ignores ASCII case, but "<Br/>" is not "<br>" and stays.
  EXPECT_EQ(ReplaceText("line<BR>next<br>end<Br/>", "<br>", "\r\n"), "line\r\nnext\r\nend<Br/>");
  EXPECT_EQ(ReplaceText("xAbCx", "abc", ""), "xx");
  EXPECT_EQ(ReplaceText("abab", "BA", "-"), "a-b");
}

TEST(Strings, SplitKeepsEmptyFieldsAndJoinRestores) {
  using V = std::vector<std::string>;
  // N separators give N + 1 fields, empty ones included; empty input gives no fields, and an empty
  // separator gives the whole text as one field.
  EXPECT_EQ(Split("a;;b", ";"), (V{"a", "", "b"}));
  EXPECT_EQ(Split(";a;", ";"), (V{"", "a", ""}));
  EXPECT_EQ(Split("0;4;5", ";"), (V{"0", "4", "5"}));
  EXPECT_EQ(Split("a::b", "::"), (V{"a", "b"}));
  EXPECT_EQ(Split("abc", ";"), (V{"abc"}));
  EXPECT_EQ(Split("", ";"), V{});
  EXPECT_EQ(Split("a;b", ""), (V{"a;b"}));
  // Join inverts Split here: each empty field is kept, and so is the separator around it.
  for (const char* s : {"a;;b", ";a;", "x"}) EXPECT_EQ(Join(Split(s, ";"), ";"), s);
  EXPECT_EQ(Join({}, ";"), "");
}

TEST(Strings, IntegerParsing) {
  // Hex takes a '$' or "0x" prefix after the sign and fills all 64 bits, so sixteen F's give -1
  // and a seventeenth digit is rejected. Decimal stops exactly at the int64 bounds, and blanks are
  // allowed only at the ends.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"42", 42},
      {"  -17 ", -17},
      {"+5", 5},
      {"$FF", 255},
      {"0x1f", 31},
      {"-$10", -16},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"$10000000000000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"1 2", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TryStrToInt64(text), value) << text;
  // TryStrToInt checks against the 32-bit range.
  EXPECT_EQ(TryStrToInt("2147483647"), INT32_MAX);
  EXPECT_EQ(TryStrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(TryStrToInt("2147483648"), std::nullopt);
  EXPECT_EQ(StrToInt(" 12 "), 12);
  EXPECT_EQ(StrToInt64("-$FF"), -255);
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_EQ(StrToInt64Def("99", 7), 99);
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt64(""), EConvertError);
}

TEST(Strings, FloatParsing) {
  // Only decimal forms are accepted: a dot at either end is fine, but a comma, a hex float or an
  // exponent without digits is rejected.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"3.14", 3.14},
      {" -2.5 ", -2.5},
      {"+1e3", 1000.0},
      {"1.5E-2", 0.015},
      {".5", 0.5},
      {"5.", 5.0},
      {"42", 42.0},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1,5", std::nullopt},
      {"1e", std::nullopt},
      {"1.2.3", std::nullopt},
      {"+-1", std::nullopt},
      {"++1", std::nullopt},
      {"0x1p3", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TryStrToFloat(text), value) << text;
  EXPECT_EQ(StrToFloat("0.25"), 0.25);
  EXPECT_EQ(StrToFloatDef("x", 1.5), 1.5);
  try {
    StrToFloat("1,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1,5' is not a valid floating point value");
  }
}

TEST(Strings, BooleansAndNumbersToText) {
  EXPECT_EQ(TryStrToBool("true"), true);
  EXPECT_EQ(TryStrToBool(" FALSE "), false);
  // Besides the words, -1 and 0 are accepted, but "yes" is not.
  EXPECT_EQ(TryStrToBool("-1"), true);
  EXPECT_EQ(TryStrToBool("0"), false);
  EXPECT_EQ(TryStrToBool("yes"), std::nullopt);
  EXPECT_EQ(BoolToStr(true), "True");
  EXPECT_EQ(BoolToStr(false), "False");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(UIntToStr(UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(IntToHex(255), "FF");
  // The digits are uppercase with no prefix; the width pads with zeros but never cuts digits, and
  // it is capped, so 1000 gives 32 characters.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0), "0");
  EXPECT_EQ(IntToHex(uint64_t(-1), 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(1, 1000).size(), 32u);  // the digit count is capped
}

}  // namespace
