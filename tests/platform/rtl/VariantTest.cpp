#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

TEST(Variant, ConversionsBetweenKinds) {
  EXPECT_EQ(Variant(int32_t{42}).AsString(), "42");
  EXPECT_EQ(Variant(10.5).AsString(), "10.5");
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_DOUBLE_EQ(Variant("1.25").AsFloat(), 1.25);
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
