/*
 * Builds packets with TPackEx, reads them with TUnPackEx, and checks the layout, the refusals of
 * malformed bytes, the row cursor and the number readings of TField. A section is a column count
 * padded to 5, a row count padded to 10, the column names and then the values row by row, each
 * item closed by \x01. FilterPacket supplies a valid packet, Header starts the handmade ones, and
 * UnpackError turns a refusal into text to compare. Writing follows the layout: BeginSection, then
 * the names, then the values.
 */
#include "messaging/Packetx.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace {

using namespace std::string_literals;

// Two columns and one row whose second value is empty. The 42 bytes are 17 of header, 10 and 12
// for the names, 2 for "j" and 1 for the empty value, separators included.
std::string FilterPacket() {
  TPackEx pack(true);
  pack.BeginSection(2, 1);
  pack.AddField("market_no");
  pack.AddField("operator_no");
  pack.AddValue("j");
  pack.AddValue("");
  return std::string(pack.Buffer(), pack.Length());
}

// The message of the exception that Unpack raises, or "" when it succeeds.
std::string UnpackError(const std::string& bytes) {
  TUnPackEx reader(true);
  try {
    reader.Unpack(bytes);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// Takes 17 bytes as long as the counts fit their widths. A longer count is not cut: 2000000000
// fills 10 places where 5 are the minimum.
std::string Header(int cols, int rows) { return Format("%5d\x01%10d\x01", cols, rows); }

TEST(TPackEx, WritesTheFilterPacketByteForByte) {
  const std::string expected = "    2\x01         1\x01market_no\x01operator_no\x01j\x01\x01"s;
  ASSERT_EQ(42u, expected.size());
  EXPECT_EQ(expected, FilterPacket());
}

TEST(TPackEx, GrowsByItemLengthPlus1024AndStaysACString) {
  TPackEx pack(true);
  EXPECT_EQ(1024, pack.Capacity());
  EXPECT_STREQ("", pack.Buffer());
  pack.BeginSection(1, 0);
  EXPECT_EQ(17, pack.Length());
  pack.AddField(std::string(2000, 'n'));
  // The 2000 characters and their separator do not fit in 1024, so the buffer grows by 2001 +
  // 1024: 1024 + 3025 = 4049.
  EXPECT_EQ(4049, pack.Capacity());
  EXPECT_EQ(17 + 2001, pack.Length());
  EXPECT_EQ(static_cast<size_t>(pack.Length()), std::strlen(pack.Buffer()));
  // HeadSize covers the counts and the column names, here 17 + 2001. With no rows, Size is the
  // same 2018.
  EXPECT_EQ(17, pack.Sections(0).HeadSize - 2001);
  EXPECT_EQ(2018, pack.Sections(0).Size);
}

TEST(TPackEx, SectionsFollowEachOtherAndReadBack) {
  TPackEx pack(true);
  pack.BeginSection(1, 1);
  pack.AddField("a");
  pack.AddValue("1");
  // Moves on to the next section before BeginSection, which would otherwise still address section
  // 0.
  pack.SetSectionIndex(1);
  pack.BeginSection(2, 2);
  pack.AddField("x");
  pack.AddField("y");
  // Values go in row by row: 10 and 11 form the first row, 20 and 21 the second.
  for (const char* v : {"10", "11", "20", "21"}) pack.AddValue(v);
  EXPECT_EQ(2, pack.SectionCount());
  EXPECT_EQ(pack.Sections(0).Size, pack.Sections(1).Start);
  EXPECT_THROW(pack.SetSectionIndex(4), Exception);

  TUnPackEx reader(true);
  reader.Unpack(pack.Buffer(), pack.Length());
  ASSERT_EQ(2, reader.SectionCount());
  // Unpack leaves the reader on section 0 at its first row, so no SetSectionIndex or First is
  // needed here.
  EXPECT_EQ("1", reader.FieldByName("a").AsString());
  reader.SetSectionIndex(1);
  std::string rows;
  for (reader.First(); !reader.Eof(); reader.Next())
    rows += reader.FieldByName("x").AsString() + reader.FieldByIndex(1).AsString() + ";";
  EXPECT_EQ("1011;2021;", rows);
}

TEST(TUnPackEx, ReadsTheFilterPacket) {
  TUnPackEx reader(true);
  reader.Unpack(FilterPacket());
  EXPECT_EQ(1, reader.SectionCount());
  EXPECT_EQ(2, reader.ColCount());
  EXPECT_EQ(1, reader.RowCount());
  EXPECT_FALSE(reader.Eof());
  EXPECT_EQ("j", reader.FieldByName("market_no").AsString());
  EXPECT_EQ("", reader.FieldByName("operator_no").AsString());
  reader.Next();
  EXPECT_TRUE(reader.Eof());
  // The cursor stays on the last row.
  EXPECT_EQ("j", reader.FieldByIndex(0).AsString());
  EXPECT_EQ("operator_no", reader.FieldName(1));
}

TEST(TUnPackEx, SectionWithoutRowsIsAtEofAtOnce) {
  TPackEx pack(true);
  pack.BeginSection(3, 0);
  for (const char* n : {"a", "b", "c"}) pack.AddField(n);
  TUnPackEx reader(true);
  reader.Unpack(pack.Buffer(), pack.Length());
  EXPECT_EQ(0, reader.RowCount());
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ("a", reader.FieldName(0));
}

// The column count is judged first, then the row count, then the number of items. Two columns and
// two rows need 2 + 4 = 6 items, and 4 are given. The huge counts multiply to 4e18, which
// overflows 32 bits but not 64. In the last case the section is complete after "a", so "b" is read
// as the column count of a new section.
TEST(TUnPackEx, RefusesMalformedPackets) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"zero columns", "    0\x01         1\x01"s, "解包列个数错误"},
      {"header without separator", "    2", "解包列个数错误"},
      {"column count beyond 32 bits", "99999999999\x01         0\x01"s, "解包列个数错误"},
      {"negative rows", Header(1, -1) + "a\x01"s, "解包记录数错误"},
      {"row count beyond 32 bits", "    1\x01""99999999999\x01"s, "解包记录数错误"},
      {"two rows declared, one given", Header(2, 2) + "a\x01""b\x01""1\x01""2\x01"s, "行、列数与实际不符"},
      {"unclosed last value", Header(1, 1) + "a\x01""1"s, "行、列数与实际不符"},
      {"huge counts, few bytes", Header(2000000000, 2000000000) + "a\x01"s, "行、列数与实际不符"},
      {"row count cut off", "    1\x01   "s, "行、列数与实际不符"},
      {"extra item starts a section", Header(1, 0) + "a\x01""b\x01"s, "解包列个数错误"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, UnpackError(c.bytes)) << c.what;
}

TEST(TUnPackEx, RowCountThatIsNoNumberMeansNoRows) {
  TUnPackEx reader(true);
  // The literal is split after \x01 because a hex escape takes in all hex digits that follow, and
  // "abc" would become part of it. A row count that is no number reads as 0, while a negative or
  // too large one is refused.
  reader.Unpack("    1\x01""abc\x01""name\x01"s);
  EXPECT_EQ(0, reader.RowCount());
  EXPECT_TRUE(reader.Eof());
}

TEST(TUnPackEx, MalformedSecondSectionKeepsTheFirst) {
  TUnPackEx reader(true);
  // The second section declares one name and three values but holds a single item. The exception
  // must not discard the section read before it.
  EXPECT_THROW(reader.Unpack(FilterPacket() + Header(1, 3) + "a\x01"s), Exception);
  EXPECT_EQ("j", reader.Sections(0).FieldByName("market_no").AsString());
}

TEST(TUnPackEx, FieldLookupErrors) {
  TUnPackEx reader(true);
  reader.Unpack(FilterPacket());
  try {
    // Differs from the real name only in case, so this also shows that the lookup is
    // case-sensitive.
    reader.FieldByName("Market_No");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ("找不到列 Market_No", e.Message());
  }
  // The indexes just outside the valid range of 0 to 1.
  for (int index : {-1, 2}) {
    try {
      reader.FieldByIndex(index);
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(Format("列号超出范围: %d", index), e.Message());
    }
    EXPECT_THROW(reader.FieldName(index), Exception);
  }
}

TEST(TUnPackEx, PartialSectionOfAFailedUnpackIsReadWithinItsItems) {
  struct Case {
    std::string bytes;
    int32_t names;  // column names that arrived
  } cases[] = {
      {Header(3, 1) + "a\x01"s, 0},  // counts refused before any item
      {Header(3, 0) + "a\x01""b\x01""c"s, 2},  // the last name unclosed
  };
  for (const auto& c : cases) {
    TUnPackEx reader(true);
    EXPECT_THROW(reader.Unpack(c.bytes), Exception);
    // ColCount holds the declared 3 although fewer names arrived, so the lookups must check
    // against the items present and not against ColCount.
    ASSERT_EQ(3, reader.ColCount());
    for (int32_t index = 0; index < reader.ColCount(); ++index) {
      if (index < c.names) {
        EXPECT_EQ(std::string(1, static_cast<char>('a' + index)), reader.FieldName(index));
        continue;
      }
      const std::string message = Format("列号超出范围: %d", index);
      try {
        reader.FieldName(index);
        ADD_FAILURE() << index;
      } catch (const Exception& e) {
        EXPECT_EQ(message, e.Message());
      }
      EXPECT_THROW(reader.FieldByIndex(index), Exception);
    }
  }
}

TEST(TUnPackEx, GrowsItsSectionsAndClearsOnEmptyInput) {
  std::string bytes;
  // Six complete sections in a row, with the section's own number as its only value, so that a
  // mix-up of sections would show.
  for (int i = 0; i < 6; ++i) bytes += Header(1, 1) + "c\x01"s + std::to_string(i) + "\x01";
  TUnPackEx reader(true);
  reader.Unpack(bytes);
  EXPECT_EQ(6, reader.SectionCount());
  EXPECT_EQ(6, reader.SectionCapacity());
  reader.SetSectionIndex(5);
  EXPECT_EQ("5", reader.FieldByName("c").AsString());

  reader.Unpack(bytes.data(), 0);
  // Runs over the capacity and not the count, so that slots left from the earlier packet are
  // checked too.
  for (int i = 0; i < reader.SectionCapacity(); ++i) {
    EXPECT_TRUE(reader.Sections(i).Eof());
    EXPECT_EQ(0, reader.Sections(i).ColCount);
  }
}

TEST(TUnPackEx, InPlaceReadingOverwritesTheCallersSeparators) {
  std::string bytes = FilterPacket();
  // With false the reader works in the caller's buffer, which must therefore be writable and
  // outlive the fields that point into it.
  TUnPackEx reader(false);
  reader.Unpack(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ("j", reader.FieldByName("market_no").AsString());
  // Offset 39 is 17 of header plus 10 and 12 for the names. The separator at 40 becomes the zero
  // that ends the text "j".
  EXPECT_EQ(bytes.data() + 39, reader.FieldByName("market_no").Text);
  EXPECT_EQ('\0', bytes[40]);
}

// Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14. Text that is not wholly a
// decimal number reads as 0, as do "inf" and "nan". A value beyond 32 bits stops at the largest
// integer, as 1e20 does.
TEST(TField, NumberReadings) {
  struct Case {
    const char* text;
    int32_t asInteger;
    double asFloat;
  } cases[] = {
      {"12", 12, 12},       {"12.5", 12, 12.5}, {"13.5", 14, 13.5},  {"2.5", 2, 2.5},
      {"-2.5", -2, -2.5},   {"", 0, 0},          {"abc", 0, 0},       {"1.25", 1, 1.25},
      {"1e3", 1000, 1000},  {"inf", 0, 0},       {"nan", 0, 0},       {"0x10", 0, 0},
      {"1,5", 0, 0},        {"1e20", 2147483647, 1e20},
  };
  for (const auto& c : cases) {
    Packetx::TField field(c.text);
    EXPECT_EQ(c.asInteger, field.AsInteger()) << c.text;
    EXPECT_DOUBLE_EQ(c.asFloat, field.AsFloat()) << c.text;
  }
}

TEST(TField, DecimalPointIgnoresTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // A copy is needed because the next setlocale call may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  // A German locale expects a comma, so a locale-bound conversion would stop at the point and give
  // 1. EXPECT lets the test go on to restore the locale, which is shared by the whole process.
  EXPECT_DOUBLE_EQ(1.25, Packetx::TField("1.25").AsFloat());
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
