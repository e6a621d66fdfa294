/*
 * Pins down the conversions between numbers and text: the shortest float text, strict parsing that
 * does not depend on the locale, integer range limits and rounding under format masks.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/rtl/SysUtils.h"

TEST(FloatToStr, ShortestTextWithFifteenDigits) {
  // 0.1 + 0.2 is 0.30000000000000004 as a double, and fifteen digits bring it back to 0.3. Plain
  // notation holds down to 0.00001, while 1e-6 and the 18-digit value switch to an exponent.
  const struct { double value; const char* text; } cases[] = {
      {0.0, "0"},
      {10.5, "10.5"},
      {1e-6, "1E-6"},
      {1e-5, "0.00001"},
      {123456789012345678.0, "1.23456789012346E17"},
      {999999999999999.0, "999999999999999"},
      {0.1 + 0.2, "0.3"},
      {-2.5, "-2.5"},
      {100.0, "100"},
      {0.010891, "0.010891"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(StrToFloat, DecimalPointIsAlwaysADot) {
  // A locale with "," as its decimal point must not change the reading.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale call may overwrite the text the pointer refers to.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_DOUBLE_EQ(StrToFloat("10.25"), 10.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StrToFloat, RefusesWhatIsNoPlainNumber) {
  // The C library's strtod would accept inf, nan and 0x10, so the parser has to be stricter than
  // that.
  for (const char* bad : {"", " ", "inf", "nan", "INF", "0x10", "1e", "1,5", "--1", ".", "1.2.3"}) {
    double v = 0;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
  }
  EXPECT_THROW(StrToFloat("abc"), EConvertError);
  EXPECT_DOUBLE_EQ(StrToFloat(" -1.5e3 "), -1500.0);
  EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.0), 7.0);
}

TEST(StrToInt, RangeAndForm) {
  int v = 0;
  EXPECT_TRUE(TryStrToInt("2147483647", v));
  EXPECT_EQ(v, 2147483647);
  EXPECT_TRUE(TryStrToInt("-2147483648", v));
  EXPECT_EQ(v, INT32_MIN);
  // One above the largest 32-bit value is refused, not wrapped to a negative number.
  EXPECT_FALSE(TryStrToInt("2147483648", v));
  EXPECT_FALSE(TryStrToInt("12a", v));
  EXPECT_FALSE(TryStrToInt("1.0", v));
  EXPECT_EQ(StrToIntDef(" 42 ", 0), 42);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", -1), -1);
  EXPECT_THROW(StrToInt("x"), EConvertError);
}

TEST(FormatFloat, Masks) {
  // The double nearest 1.005 lies slightly below it, yet 1.01 is expected, so rounding must work
  // on the decimal digits. A value that rounds to zero loses its minus sign.
  const struct { const char* mask; double value; const char* text; } cases[] = {
      {"0.00", 10.5, "10.50"},
      {"0.00", -0.001, "0.00"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"0", 2.5, "3"},
      {"0.00", 1.005, "1.01"},
      {"0.00", 0.004, "0.00"},
      {"#,##0", 999.5, "1,000"},
      {"0.###", 1.5, "1.5"},
      {"0.000000", 0.0108911, "0.010891"},
      {"0.00E+00", 12345.0, "1.23E+04"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.text) << c.mask;
}
