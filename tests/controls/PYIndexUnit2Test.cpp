#include "controls/PYIndexUnit2.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/KxComboBox.h"

namespace {

#include "tests/controls/PYIndexReadings.inc"

std::string Pair(unsigned code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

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
                    CellCase{"\xB2\xE2", "c"}, CellCase{"\xCA\xD4", "s"},
                    // further readings in use: 朝 zhāo, 翟 zhái, 乘 shèng, 强 jiàng
                    CellCase{"\xB3\xAF", "cz"}, CellCase{"\xB5\xD4", "dz"},
                    CellCase{"\xB3\xCB", "cs"}, CellCase{"\xC7\xBF", "qj"},
                    // the reading of the block first: 咳 ké, 茄 qié, 傀 kuǐ
                    CellCase{"\xBF\xC8", "kh"}, CellCase{"\xC7\xD1", "qj"},
                    CellCase{"\xBF\xFE", "kg"}));

TEST(CharPinyin, PairsOutsideTheTablesComeBackUnchanged) {
  for (const char* pair : {"\xA3\xAC", "\xA1\xA1", "\xAA\xA1", "\x81\x7F", "\xFE\x40", "a", "\xB0"})
    EXPECT_EQ(GetCharPinyin(pair, false), pair) << pair;
}

TEST(CharPinyin, BlankCellsGiveABlank) {
  for (const char* pair : {"\xD7\xFA", "\xD7\xFE", "\xFD\x9C", "\xFD\xA0"})
    EXPECT_EQ(GetCharPinyin(pair, false), " ");
}

// GB2312 files its level-1 characters by reading, so each one's first
// initial is the letter of its block: the reading it is sought by.
TEST(CharPinyin, Gb2312LevelOneLeadsWithTheLetterOfItsBlock) {
  for (unsigned first = 0xB0; first <= 0xD7; ++first)
    for (unsigned second = 0xA1; second <= (first == 0xD7 ? 0xF9u : 0xFEu); ++second) {
      const std::string pair = Pair(first << 8 | second);
      const char block = GbFirstLetter(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
      EXPECT_EQ(GetCharPinyin(pair, true), std::string(1, static_cast<char>(block - 'A' + 'a')))
          << std::hex << first << second;
    }
}

TEST(CharPinyin, EveryInitialComesFromAReadingOfTheCharacter) {
  for (const auto& character : kReadingInitials) {
    const std::string initials = GetCharPinyin(Pair(character.code), false);
    const std::string readings = character.initials;
    if (readings.empty()) {
      EXPECT_EQ(initials, " ") << std::hex << character.code;
      continue;
    }
    for (char initial : initials)
      EXPECT_NE(readings.find(initial), std::string::npos) << std::hex << character.code << " " << initials;
  }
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
