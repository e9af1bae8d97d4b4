/*
 * Checks the three float-to-text routines: FloatToStr with its general fifteen-digit form,
 * FloatToStrF with an explicit form, precision and digit count, and FormatFloat driven by picture
 * patterns. The picture cases run from two tables through one TEST_P body. The first table puts
 * four fixed values through each pattern; the second covers rounding and pattern corners.
 */
#include "platform/rtl/FloatFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rtl;

namespace {

struct FloatCase {
  double Value;
  const char* Expected;
};

TEST(FloatToStr, FifteenSignificantDigitsThenTheExponentForm) {
  const FloatCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1023.0, "1023"},
      {1234.5, "1234.5"},
      {-1234.5, "-1234.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {18446744073709551615.0, "1.84467440737096E19"},
      {double(0.1f), "0.100000001490116"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const FloatCase& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Expected) << c.Value;
}

TEST(FloatToStrF, EachFormWithItsPrecisionAndDigits) {
  // For ffExponent, precision counts significant digits and digits sets the least number of
  // exponent digits: precision 4 and digits 2 give 1.235E+03. When the integer part has more
  // digits than the precision, ffGeneral and ffFixed both fall back to the exponent form.
  // ffGeneral pads that exponent to two digits and ffFixed does not.
  EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffFixed, 15, 2), "1234.57");
  EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffNumber, 15, 1), "1,234.6");
  EXPECT_EQ(FloatToStrF(1234567.0, TFloatFormat::ffNumber, 15, 0), "1,234,567");
  EXPECT_EQ(FloatToStrF(-0.5, TFloatFormat::ffCurrency, 15, 2), "-$0.50");
  EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffExponent, 4, 2), "1.235E+03");
  EXPECT_EQ(FloatToStrF(0.5, TFloatFormat::ffExponent, 1, 0), "5E-1");
  EXPECT_EQ(FloatToStrF(12345.0, TFloatFormat::ffGeneral, 3, 2), "1.23E04");
  EXPECT_EQ(FloatToStrF(12345.0, TFloatFormat::ffFixed, 3, 2), "1.23E4");  // too many integer digits
}

struct PatternCase {
  const char* Pattern;
  double Value;
  const char* Expected;
};

// In the picture table, '0' always prints a digit and '#' only a significant one, so 0 through
// '#.##' is empty text and 0.5 gives '.5'. A second section formats negatives without a sign and a
// third formats zero. An empty second section falls back to the first with a minus. 'E+' always
// shows the exponent's sign, while 'E-' shows only a minus.
class FormatFloatTable : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FormatFloatTable, GivesTheExpectedText) {
  const PatternCase& c = GetParam();
  // Rounding takes halves away from zero on the digits shown, so 2.675 and 1.005 round up even
  // though their doubles lie just below. -0.001 under '0.00' prints with no minus. -0.01 under
  // '0.0' picks the zero section when one exists, and without one prints 0.0.
  EXPECT_EQ(FormatFloat(c.Pattern, c.Value), c.Expected) << c.Pattern << " with " << c.Value;
}

// The classic picture table: 1234, -1234, 0.5 and 0 through each pattern.
INSTANTIATE_TEST_SUITE_P(Pictures, FormatFloatTable, ::testing::Values(
    PatternCase{"", 1234, "1234"}, PatternCase{"", -1234, "-1234"},
    PatternCase{"", 0.5, "0.5"}, PatternCase{"", 0, "0"},
    PatternCase{"0", 1234, "1234"}, PatternCase{"0", -1234, "-1234"},
    PatternCase{"0", 0.5, "1"}, PatternCase{"0", 0, "0"},
    PatternCase{"0.00", 1234, "1234.00"}, PatternCase{"0.00", -1234, "-1234.00"},
    PatternCase{"0.00", 0.5, "0.50"}, PatternCase{"0.00", 0, "0.00"},
    PatternCase{"#.##", 1234, "1234"}, PatternCase{"#.##", -1234, "-1234"},
    PatternCase{"#.##", 0.5, ".5"}, PatternCase{"#.##", 0, ""},
    PatternCase{"#,##0.00", 1234, "1,234.00"}, PatternCase{"#,##0.00", -1234, "-1,234.00"},
    PatternCase{"#,##0.00", 0.5, "0.50"}, PatternCase{"#,##0.00", 0, "0.00"},
    PatternCase{"#,##0.00;(#,##0.00)", 1234, "1,234.00"},
    PatternCase{"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
    PatternCase{"#,##0.00;(#,##0.00)", 0.5, "0.50"},
    PatternCase{"#,##0.00;(#,##0.00)", 0, "0.00"},
    PatternCase{"#,##0.00;;Zero", 1234, "1,234.00"},
    PatternCase{"#,##0.00;;Zero", -1234, "-1,234.00"},
    PatternCase{"#,##0.00;;Zero", 0.5, "0.50"},
    PatternCase{"#,##0.00;;Zero", 0, "Zero"},
    PatternCase{"0.000E+00", 1234, "1.234E+03"}, PatternCase{"0.000E+00", -1234, "-1.234E+03"},
    PatternCase{"0.000E+00", 0.5, "5.000E-01"}, PatternCase{"0.000E+00", 0, "0.000E+00"},
    PatternCase{"#.###E-0", 1234, "1.234E3"}, PatternCase{"#.###E-0", -1234, "-1.234E3"},
    PatternCase{"#.###E-0", 0.5, "5E-1"}, PatternCase{"#.###E-0", 0, "0E0"}));

// Sizes as the memory column shows them, rounding and other corners.
INSTANTIATE_TEST_SUITE_P(Corners, FormatFloatTable, ::testing::Values(
    PatternCase{"0.00", 5000000.0 / 1048576.0, "4.77"},
    PatternCase{"0.00", 1.0, "1.00"},
    PatternCase{"0.0", 1.0, "1.0"},
    PatternCase{"0.00", 2.675, "2.68"},
    PatternCase{"0.00", 1.005, "1.01"},
    PatternCase{"0.00", -2.675, "-2.68"},
    PatternCase{"0", 2.5, "3"},
    PatternCase{"0", -2.5, "-3"},
    PatternCase{"0.0", 0.05, "0.1"},
    PatternCase{"0.00", 9.999, "10.00"},
    PatternCase{"0.00", -0.001, "0.00"},
    PatternCase{"0.0;(0.0);nil", -0.01, "nil"},
    PatternCase{"0.0;(0.0)", -0.01, "0.0"},
    PatternCase{"00000", 42, "00042"},
    PatternCase{"0##", 5, "005"},
    PatternCase{"#,##0", 1234567890, "1,234,567,890"},
    PatternCase{"0", 123456789012.0, "123456789012"},
    PatternCase{"0.##", 1.5, "1.5"},
    PatternCase{"0.0#", 1.0, "1.0"},
    PatternCase{"0.0#", 1.239, "1.24"},
    PatternCase{"'$'#,##0.00", 1234.5, "$1,234.50"},
    PatternCase{"$0.00", -5, "-$5.00"},
    PatternCase{"0.00 \"MB\"", 1.5, "1.50 MB"},
    PatternCase{"'a;b' 0", 7, "a;b 7"},
    PatternCase{"000-000", 123456, "123-456"},
    PatternCase{"00.0E+0", 1234, "12.3E+2"},
    PatternCase{"0.00e-00", 0.000123, "1.23e-04"},
    PatternCase{"0E+0000000", 5, "5E+0000"},
    PatternCase{"0.00", std::numeric_limits<double>::infinity(), "INF"},
    PatternCase{"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"}));

}  // namespace
