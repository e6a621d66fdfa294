/*
 * Checks encoding, decoding and mask formatting of dates held as days since 30 December 1899, with
 * the time of day as the fraction.
 */
#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

TEST(DateTime, EncodeDecodeRoundTrip) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526.0);
  for (int y : {1900, 1999, 2000, 2024, 2027, 9999}) {
    for (int m : {1, 2, 12}) {
      int yy = 0, mm = 0, dd = 0;
      DecodeDate(EncodeDate(y, m, 28), yy, mm, dd);
      // Packs the parts into one number, so 2027-02-28 compares as 20270228.
      EXPECT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + 28);
    }
  }
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  int h = 0, n = 0, s = 0, z = 0;
  DecodeTime(EncodeDate(2027, 1, 1) + EncodeTime(13, 5, 9, 250), h, n, s, z);
  // 13:05:09.250 packs to 130509250, with three digits for the milliseconds.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 130509250);
}

TEST(DateTime, FormatMasks) {
  const TDateTime t = EncodeDate(2027, 1, 1) + EncodeTime(9, 29, 50, 7);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", t), "2027-01-01");
  EXPECT_EQ(FormatDateTime("hhnnss.zzz", t), "092950.007");
  EXPECT_EQ(FormatDateTime("yyyymmdd", t), "20270101");
  EXPECT_EQ(FormatDateTime("hh:nn:ss", t), "09:29:50");
  EXPECT_EQ(DayOfWeek(t), 6);  // a Friday
}
