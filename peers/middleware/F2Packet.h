// The middleware's own packet: typed columns and rows of cells. Bytes:
// column count, then per column its name, type letter ('S', 'I', 'F' or
// 'R'), width and scale; row count, then every cell row by row. Integers are
// 32-bit big-endian; a name or cell is its 32-bit length and its bytes
// (numbers as decimal text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace f2 {

struct TColumn {
  std::string Name;
  char Type = 'S';
  int32_t Width = 255;
  int32_t Scale = 0;
};

struct TTable {
  std::vector<TColumn> Columns;
  std::vector<std::vector<std::string>> Rows;  // one cell per column

  // Appends a row; a row of the wrong width raises Exception.
  TTable& Row(std::vector<std::string> Cells);
};

std::string Pack(const TTable& Table);
// False (Table unchanged) for bytes that are no complete packet.
bool Unpack(const void* Data, size_t Length, TTable& Table);

// The keyword packet of a push: columns "keyword1" to "keyword10", one row;
// an empty keyword travels as the single byte 0x01.
std::string KeywordPacket(const std::vector<std::string>& Keywords);

}  // namespace f2
