#include "controls/PYIndexUnit2.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CellCase {
  const char* pair;
  const char* all;
};

class CharPinyinCells : public testing::TestWithParam<CellCase> {};

TEST_P(CharPinyinCells, AllReadingsAndFirstOnly) {
  const CellCase& c = GetParam();
  EXPECT_EQ(GetCharPinyin(c.pair, false), c.all);
  EXPECT_EQ(GetCharPinyin(c.pair, true), std::string(1, c.all[0]));
}

// One cell at each table's edges and the characters of several readings.
INSTANTIATE_TEST_SUITE_P(
    Tables, CharPinyinCells,
    testing::Values(CellCase{"\xB0\xA1", "a"}, CellCase{"\xB0\xA2", "ae"},
                    CellCase{"\xB3\xA4", "cz"}, CellCase{"\xB5\xA5", "dcs"},
                    CellCase{"\xD0\xD0", "xh"}, CellCase{"\xD6\xD8", "zc"},
                    CellCase{"\x81\x40", "k"}, CellCase{"\xE5\x58", "q"},
                    CellCase{"\xB0\x40", "l"}, CellCase{"\x81\xA1", "r"},
                    CellCase{"\xD7\xF9", "z"},  // 座, the last character of table A
                    CellCase{"\xD8\xA1", "c"},  // 亍, the first of table B
                    CellCase{"\x81\x7E", "s"},  // 亊, the last cell before the skipped 7F
                    CellCase{"\x81\x80", "y"},  // 亐, the cell right after it
                    CellCase{"\xB2\xE2", "c"}, CellCase{"\xCA\xD4", "s"}));

TEST(CharPinyin, PairsOutsideTheTablesComeBackUnchanged) {
  for (const char* pair : {"\xA3\xAC", "\xA1\xA1", "\xAA\xA1", "\x81\x7F", "\xFE\x40", "a", "\xB0"})
    EXPECT_EQ(GetCharPinyin(pair, false), pair) << pair;
}

TEST(CharPinyin, BlankCellsGiveABlank) {
  for (const char* pair : {"\xD7\xFA", "\xD7\xFE", "\xFD\x9C", "\xFD\xA0"})
    EXPECT_EQ(GetCharPinyin(pair, false), " ");
}

TEST(PinyinInitials, Texts) {
  const struct {
    const char* text;
    const char* initials;
  } cases[] = {
      {"测试数据", "cssj"},
      {"浦发 Bank 2", "pfBank2"},
      {"重庆，长沙", "zq\xA3\xAC" "cs"},
      {"\xD7\xFA" "A", "A"},      // a blank cell disappears
      {"ab\xB0", "ab\xB0"},        // a lead byte at the end is kept
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToPinyinInitials(c.text), c.initials) << c.text;
}

}  // namespace
