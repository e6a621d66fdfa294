/*
 * Turns a typed table into bytes and back. The layout is the column count, each column's name,
 * type, width and scale, the row count, then the cells row by row. Rows carry no length of their
 * own, so both directions rely on every row being as wide as the column list.
 */
#include "peers/middleware/F2Packet.h"

#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"

namespace f2 {

namespace {
constexpr uint32_t kMaxItems = 1u << 20;
}

TTable& TTable::Row(std::vector<std::string> Cells) {
  // Checked before the push, so a refused row leaves the table as it was.
  if (Cells.size() != Columns.size()) throw Exception("f2: a row needs one cell per column");
  Rows.push_back(std::move(Cells));
  return *this;
}

std::string Pack(const TTable& Table) {
  tuxwire::TWriter writer;
  writer.U32(static_cast<uint32_t>(Table.Columns.size()));
  for (const TColumn& column : Table.Columns)
    writer.Str(column.Name).U8(static_cast<uint8_t>(column.Type)).I32(column.Width).I32(column.Scale);
  writer.U32(static_cast<uint32_t>(Table.Rows.size()));
  for (const auto& row : Table.Rows)
    for (const std::string& cell : row) writer.Str(cell);
  return writer.Frame().substr(4);  // the payload without its length prefix
}

bool Unpack(const void* Data, size_t Length, TTable& Table) {
  if (!Data) return false;
  const std::string bytes(static_cast<const char*>(Data), Length);
  tuxwire::TReader reader(bytes);
  TTable table;
  const uint32_t columns = reader.U32();
  // Every column takes at least one byte, so a count above the input's length is refused before
  // the loop.
  if (reader.Failed() || columns > kMaxItems || columns > bytes.size()) return false;
  for (uint32_t i = 0; i < columns && !reader.Failed(); ++i) {
    TColumn column;
    column.Name = reader.Str();
    column.Type = static_cast<char>(reader.U8());
    column.Width = reader.I32();
    column.Scale = reader.I32();
    table.Columns.push_back(std::move(column));
  }
  const uint32_t rows = reader.U32();
  // Rows without columns take no bytes, so only kMaxItems bounds them.
  if (reader.Failed() || rows > kMaxItems || (columns > 0 && rows > bytes.size())) return false;
  for (uint32_t r = 0; r < rows && !reader.Failed(); ++r) {
    std::vector<std::string> row;
    for (uint32_t c = 0; c < columns && !reader.Failed(); ++c) row.push_back(reader.Str());
    table.Rows.push_back(std::move(row));
  }
  if (!reader.Complete()) return false;
  // Assigned last, so the caller's table is untouched on failure.
  Table = std::move(table);
  return true;
}

std::string KeywordPacket(const std::vector<std::string>& Keywords) {
  TTable table;
  std::vector<std::string> row;
  for (int i = 0; i < 10; ++i) {
    table.Columns.push_back({"keyword" + std::to_string(i + 1), 'S', 255, 0});
    const std::string value = i < static_cast<int>(Keywords.size()) ? Keywords[i] : std::string();
    // An empty or absent keyword travels as the single byte 1: {"a"} gives "a" and nine such
    // cells. Keywords past the tenth are dropped.
    row.push_back(value.empty() ? std::string("\x01") : value);
  }
  table.Rows.push_back(std::move(row));
  return Pack(table);
}

}  // namespace f2
