/*
 * Finds the pinyin initials of GBK characters in packed tables of three-byte cells. FindCell turns
 * a byte pair into a row and column of the table that covers it, GetCharPinyin reads the initials
 * from that cell, and StringToPinyinInitials walks a whole text with it. The ranges in kTables
 * must match the layout of the included data.
 */
#include "controls/PYIndexUnit2.h"

#include <cstddef>

namespace {

#include "controls/PYIndexTables.inc"

constexpr size_t kCellSize = 3;

struct TTableRange {
  const char* cells;
  size_t size;
  unsigned char firstLow, firstHigh;
  bool lowSecondBytes;  // 40-7E and 80-A0 (96 a row), else A1-FE (94 a row)
};

constexpr TTableRange kTables[] = {
    {kTableA, sizeof kTableA - 1, 0xB0, 0xD7, false},
    {kTableB, sizeof kTableB - 1, 0xD8, 0xF7, false},
    {kTableC, sizeof kTableC - 1, 0x81, 0xA0, false},
    {kTableD, sizeof kTableD - 1, 0x81, 0xA0, true},
    {kTableE, sizeof kTableE - 1, 0xB0, 0xFD, true},
};

// Rows times columns times cell size, without the closing zero byte: B0 to D7 are 40 rows, and 40
// * 94 * 3 = 11280.
static_assert(sizeof kTableA - 1 == 11280 && sizeof kTableB - 1 == 9024 &&
              sizeof kTableC - 1 == 9024 && sizeof kTableD - 1 == 9216 &&
              sizeof kTableE - 1 == 22464);

// The cell of the pair in the first table that holds it, or nullptr.
const char* FindCell(unsigned char first, unsigned char second) {
  for (const TTableRange& table : kTables) {
    if (first < table.firstLow || first > table.firstHigh) continue;
    size_t column;
    if (table.lowSecondBytes) {
      // Goes on to the next table, since one first byte can be in two, one per kind of second
      // byte. 0x7F is no second byte, so 0x80 follows 0x7E directly: columns 63 and 62.
      if (second < 0x40 || second > 0xA0 || second == 0x7F) continue;
      column = second - 0x40 - (second > 0x7F ? 1 : 0);
    } else {
      if (second < 0xA1 || second > 0xFE) continue;
      column = second - 0xA1;
    }
    const size_t perRow = table.lowSecondBytes ? 96 : 94;
    const size_t offset = ((first - table.firstLow) * perRow + column) * kCellSize;
    return offset + kCellSize <= table.size ? table.cells + offset : nullptr;
  }
  return nullptr;
}

}  // namespace

std::string GetCharPinyin(const std::string& character, bool firstOnly) {
  if (character.size() != 2) return character;
  const char* cell = FindCell(static_cast<unsigned char>(character[0]),
                              static_cast<unsigned char>(character[1]));
  if (!cell) return character;
  std::string result(1, cell[0]);
  if (!firstOnly)
    for (size_t i = 1; i < kCellSize && cell[i] != ' '; ++i) result += cell[i];
  return result;
}

std::string StringToPinyinInitials(const std::string& text) {
  std::string initials;
  initials.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // A last byte without a partner is kept as it is.
    if (byte < 0x80 || i + 1 == text.size()) {
      initials += text[i];
      continue;
    }
    initials += GetCharPinyin(text.substr(i, 2), true);
    ++i;
  }
  std::erase(initials, ' ');
  return initials;
}
