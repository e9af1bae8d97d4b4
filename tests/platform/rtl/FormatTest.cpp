/*
 * Checks Format, which fills %-specifiers in a format string from a list of TVarRec arguments. The
 * table cases cover integer, float, text and pointer specifiers, argument indexes, and widths from
 * '*'. The plain tests check that a wrong argument type or a missing argument raises EConvertError
 * with the format in its message, and that huge widths are capped.
 */
#include "platform/rtl/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

struct FormatCase {
  const char* Format;
  // Each literal becomes a TVarRec by implicit conversion, so its C++ type chooses the argument
  // kind the specifier sees.
  std::vector<TVarRec> Args;
  const char* Expected;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, GivesTheExpectedText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(Format(c.Format, c.Args), c.Expected) << c.Format;
}

// %u and %x read a negative argument at its own width: -1 as an int gives 32 bits of ones, as
// int64_t 64 bits. %.4d pads the digits after the sign, and %x and %X both print upper case.
INSTANTIATE_TEST_SUITE_P(Integers, FormatTable, ::testing::Values(
    FormatCase{"%d", {42}, "42"},
    FormatCase{"%d", {-42}, "-42"},
    FormatCase{"[%5d]", {42}, "[   42]"},
    FormatCase{"[%-5d]", {42}, "[42   ]"},
    FormatCase{"%.4d", {-12}, "-0012"},
    FormatCase{"%d", {int64_t(INT64_MIN)}, "-9223372036854775808"},
    FormatCase{"%d", {uint64_t(UINT64_MAX)}, "18446744073709551615"},
    FormatCase{"%u", {-1}, "4294967295"},
    FormatCase{"%u", {int64_t(-1)}, "18446744073709551615"},
    FormatCase{"%x", {255}, "FF"},
    FormatCase{"%X", {255}, "FF"},
    FormatCase{"%.4x", {255}, "00FF"},
    FormatCase{"%x", {-1}, "FFFFFFFF"},
    FormatCase{"%x", {int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
    FormatCase{"%x", {uint8_t(200)}, "C8"},
    FormatCase{"%d%%", {50}, "50%"}));

// Without a precision, %f gives two decimals and %e gives 15 significant digits with a three-digit
// exponent. %.0f rounds halves away from zero. %n adds thousands separators, and %m puts the
// currency sign after the minus. %g drops trailing zeros and switches to the exponent form when
// its precision cannot hold the integer digits: 1234.5 at 3 gives 1.23E003.
INSTANTIATE_TEST_SUITE_P(Floats, FormatTable, ::testing::Values(
    FormatCase{"%.2f", {3.14159}, "3.14"},
    FormatCase{"%f", {2.5}, "2.50"},
    FormatCase{"%.0f", {2.5}, "3"},
    FormatCase{"%.0f", {-2.5}, "-3"},
    FormatCase{"%.2f", {2.675}, "2.68"},
    FormatCase{"%.2f", {-0.001}, "0.00"},
    FormatCase{"%.1f", {1e17}, "100000000000000000.0"},
    FormatCase{"%.2n", {1234.5}, "1,234.50"},
    FormatCase{"%n", {-1234567.891}, "-1,234,567.89"},
    FormatCase{"%.0n", {999.5}, "1,000"},
    FormatCase{"%m", {1234.5}, "$1,234.50"},
    FormatCase{"%m", {-5.0}, "-$5.00"},
    FormatCase{"%e", {1234.5}, "1.23450000000000E+003"},
    FormatCase{"%.3e", {-0.000123456}, "-1.23E-004"},
    FormatCase{"%e", {0.0}, "0.00000000000000E+000"},
    FormatCase{"%g", {3.0}, "3"},
    FormatCase{"%g", {0.1}, "0.1"},
    FormatCase{"%g", {1234.5}, "1234.5"},
    FormatCase{"%.3g", {1234.5}, "1.23E003"},
    FormatCase{"%g", {0.00001}, "1E-005"},
    FormatCase{"%g", {0.5f}, "0.5"},
    FormatCase{"%8.3f|%-8.1f|", {3.14159, 2.0}, "   3.142|2.0     |"}));

// %s also accepts a char and a std::string_view, and a null const char* prints as nothing. %p
// prints 16 upper-case hex digits.
INSTANTIATE_TEST_SUITE_P(TextsAndPointers, FormatTable, ::testing::Values(
    FormatCase{"%s", {"abc"}, "abc"},
    FormatCase{"%s", {std::string("abc")}, "abc"},
    FormatCase{"%s", {std::string_view("abc")}, "abc"},
    FormatCase{"%s", {'x'}, "x"},
    FormatCase{"[%5s]", {"ab"}, "[   ab]"},
    FormatCase{"[%-5s]", {"ab"}, "[ab   ]"},
    FormatCase{"%.2s", {"abcdef"}, "ab"},
    FormatCase{"[%4s]", {"\xc3\xa9t\xc3\xa9"}, "[ \xc3\xa9t\xc3\xa9]"},
    FormatCase{"%.1s", {"\xc3\xa9t\xc3\xa9"}, "\xc3\xa9"},
    FormatCase{"%s", {static_cast<const char*>(nullptr)}, ""},
    FormatCase{"%p", {nullptr}, "0000000000000000"},
    FormatCase{"%p", {reinterpret_cast<void*>(0xABCDEF)}, "0000000000ABCDEF"}));

// An 'n:' index picks the argument, and later plain specifiers go on after it, so '%1:s %s' takes
// b and then c. '*' takes the width or precision from the next argument, before the value itself.
INSTANTIATE_TEST_SUITE_P(IndexesAndStars, FormatTable, ::testing::Values(
    FormatCase{"%1:s %0:s", {"a", "b"}, "b a"},
    FormatCase{"%1:s %s", {"a", "b", "c"}, "b c"},
    FormatCase{"%0:s-%0:s", {"a"}, "a-a"},
    FormatCase{"[%*d]", {4, 7}, "[   7]"},
    FormatCase{"[%-*d]", {4, 7}, "[7   ]"},
    FormatCase{"%.*f", {3, 1.0}, "1.000"},
    FormatCase{"%*.*f", {6, 1, 2.25}, "   2.3"},
    FormatCase{"no specifiers", {}, "no specifiers"},
    FormatCase{"100%%", {}, "100%"}));

TEST(Format, TypeMismatchRaisesTheConversionError) {
  struct Case {
    const char* Format;
    TVarRec Arg;
  };
  // Each pair gives a specifier the wrong kind of argument: a float, text or bool for %d, an int
  // for %f, %s or %p, a bool for %s, a char for %x. The last two are an unknown letter and a lone
  // percent sign.
  const Case cases[] = {{"%d", 1.5}, {"%d", "1"}, {"%d", true}, {"%f", 1}, {"%s", 1},
                        {"%s", true}, {"%x", 'a'}, {"%p", 5},    {"%k", 1}, {"%", 1}};
  for (const Case& c : cases) {
    try {
      Format(c.Format, {c.Arg});
      ADD_FAILURE() << c.Format << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Format '" + std::string(c.Format) + "' invalid or incompatible with argument");
    }
  }
}

TEST(Format, MissingArgumentRaisesTheConversionError) {
  EXPECT_THROW(Format("%d and %s", {1}), EConvertError);
  try {
    Format("%2:d", {1, 2});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "No argument for format '%2:d'");
  }
  // The 5 is taken as the width, which leaves no value for d.
  EXPECT_THROW(Format("%*d", {5}), EConvertError);
}

// A width or precision written into a format must not make a huge text.
TEST(Format, WidthsAndPrecisionsAreCapped) {
  // Whether written in the format or taken through '*', each oversized width or precision yields
  // exactly 4096 characters.
  EXPECT_EQ(Format("%999999999999d", {1}).size(), 4096u);
  EXPECT_EQ(Format("%.999999999d", {1}).size(), 4096u);
  EXPECT_EQ(Format("%*d", {int64_t(1) << 40, 1}).size(), 4096u);
  // Float precision has its own cap: asking for 100 decimals gives 18.
  EXPECT_EQ(Format("%.100f", {1.0}), "1.000000000000000000");  // 18 decimals at most
}

TEST(Format, VectorAndListOverloadsAgree) {
  const std::vector<TVarRec> args{std::string("x"), 3};
  // The braced list converts each literal to a TVarRec, so it must give the same text as the
  // explicit vector.
  EXPECT_EQ(Format("%s=%d", args), Format("%s=%d", {"x", 3}));
}

}  // namespace
