/*
 * Checks how a Variant converts between integers, reals, decimal amounts, booleans and text, how
 * NULL reads, and where a conversion raises instead of losing the value.
 */
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

TEST(Variant, ConversionsBetweenKinds) {
  EXPECT_EQ(Variant(int32_t{42}).AsString(), "42");
  EXPECT_EQ(Variant(10.5).AsString(), "10.5");
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_DOUBLE_EQ(Variant("1.25").AsFloat(), 1.25);
  // Currency keeps four decimals, so 1.23456 becomes 1.2346.
  EXPECT_EQ(Variant(Currency::FromDouble(1.23456)).AsString(), "1.2346");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(int64_t{1} << 40).AsInt64(), int64_t{1} << 40);
  EXPECT_THROW(Variant("abc").AsInteger(), EConvertError);
}

TEST(Variant, NullReadsAsZeroOrEmpty) {
  const Variant n = Variant::Null();
  EXPECT_TRUE(n.IsNull());
  EXPECT_EQ(n.AsString(), "");
  EXPECT_EQ(n.AsInteger(), 0);
  EXPECT_DOUBLE_EQ(n.AsFloat(), 0.0);
}

// A real (or a decimal text) read as an integer goes to the nearest, halves
// to the even neighbour; what does not fit the reading raises, never wraps.
TEST(Variant, IntegerReadingsRoundHalvesToEvenAndRefuseWhatDoesNotFit) {
  const struct {
    Variant Value;
    int32_t Expected;
  } rounded[] = {{Variant(2.5), 2},     {Variant(3.5), 4},   {Variant(-2.5), -2},     {Variant(1000.6), 1001},
                 {Variant("1001.4"), 1001}, {Variant("0.5"), 0}, {Variant(Currency::FromDouble(1.5)), 2}};
  for (const auto& c : rounded) EXPECT_EQ(c.Value.AsInteger(), c.Expected) << c.Value.AsString();
  // 4294968297 is 2^32 + 1001, so cutting it to 32 bits would give a believable 1001. The last
  // value lies one below INT32_MIN.
  for (const Variant& tooLarge : {Variant(int64_t{4294968297}), Variant(4294968297.0), Variant("4294968297"),
                                  Variant(-2147483649.0)}) {
    EXPECT_THROW(tooLarge.AsInteger(), EConvertError) << tooLarge.AsString();
  }
  EXPECT_EQ(Variant("4294968297").AsInt64(), int64_t{4294968297});
  // 1e19 is beyond the largest 64-bit integer, about 9.22e18.
  EXPECT_THROW(Variant(1e19).AsInt64(), EConvertError);
  // The lower limit itself still fits, so the range check must include it.
  EXPECT_EQ(Variant(int32_t{INT32_MIN}).AsInteger(), INT32_MIN);
}
