/*
 * Keeps text tables behind integer handles and moves them to and from the packet text format.
 * Callers build a table by adding columns, then rows, then values, and take its text by asking for
 * the length before the copy. Loading a text replaces the table and leaves the cursor on its first
 * row. Each call looks its handle up in one map under a lock, then works on the packet outside
 * that lock.
 */
#include "peers/kxpack/kxPack.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/Packetx.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Writing appends to the last row; reading walks Cursor over the rows.
struct TPacket {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;
  size_t Cursor = 0;
  std::string Packed;

  void Clear() {
    Columns.clear();
    Rows.clear();
    Cursor = 0;
    Packed.clear();
  }
  // Null when the cursor is past the last row or the column is out of range, so the value readers
  // need no bounds checks of their own.
  const std::string* Value(int column) const {
    if (Cursor >= Rows.size() || column < 0 || static_cast<size_t>(column) >= Rows[Cursor].size())
      return nullptr;
    return &Rows[Cursor][static_cast<size_t>(column)];
  }
};

std::mutex gLock;
std::map<TKxPacketHandle, std::unique_ptr<TPacket>> gPackets;
// Handles count up from 1 and a freed one is not reissued, so a stale handle finds nothing instead
// of a newer packet.
TKxPacketHandle gNextHandle = 1;

// The lock covers the lookup only. The pointer stays good while other packets come and go, because
// the map owns each packet through its own allocation, but not once this handle is freed.
TPacket* Find(TKxPacketHandle h) {
  std::lock_guard<std::mutex> guard(gLock);
  auto it = gPackets.find(h);
  return it == gPackets.end() ? nullptr : it->second.get();
}

bool Storable(const std::string& text) { return text.find(Packetx::kSeparator) == std::string::npos; }

std::string Pack(const TPacket& p) {
  TPackEx pack(true);
  // The counts go first, so each row must hold exactly one value per column; the column and row
  // appenders keep that.
  pack.BeginSection(static_cast<int32_t>(p.Columns.size()), static_cast<int32_t>(p.Rows.size()));
  for (const std::string& column : p.Columns) pack.AddField(column);
  for (const auto& row : p.Rows)
    for (const std::string& value : row) pack.AddValue(value);
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Length()));
}

}  // namespace

extern "C" {

TKxPacketHandle kx_ordinal_1() {
  std::lock_guard<std::mutex> guard(gLock);
  TKxPacketHandle h = gNextHandle++;
  gPackets[h] = std::make_unique<TPacket>();
  return h;
}

void kx_ordinal_2(TKxPacketHandle h) {
  // Declared before the guard, so the packet is destroyed after the lock is released.
  std::unique_ptr<TPacket> gone;
  std::lock_guard<std::mutex> guard(gLock);
  auto it = gPackets.find(h);
  if (it == gPackets.end()) return;
  gone = std::move(it->second);
  gPackets.erase(it);
}

int kx_ordinal_4(TKxPacketHandle h, const char* text) {
  TPacket* p = Find(h);
  if (!p || !text) return -1;
  p->Clear();
  try {
    TUnPackEx in(true);
    in.Unpack(std::string(text));
    if (in.SectionCount() < 1) return -1;
    for (int32_t i = 0; i < in.ColCount(); ++i) p->Columns.push_back(in.FieldName(i));
    for (in.First(); !in.Eof(); in.Next()) {
      std::vector<std::string> row;
      for (int32_t i = 0; i < in.ColCount(); ++i) row.push_back(in.FieldByIndex(i).AsString());
      p->Rows.push_back(std::move(row));
    }
  } catch (const Exception&) {
    // Drops the rows read before the failure, so a failed load leaves an empty table.
    p->Clear();
    return -1;
  }
  return 0;
}

int kx_ordinal_5(TKxPacketHandle h) {
  TPacket* p = Find(h);
  if (!p || p->Columns.empty()) return 0;
  // The text is cached for kx_ordinal_6; a 40-byte text answers 41, for the closing NUL.
  p->Packed = Pack(*p);
  return static_cast<int>(p->Packed.size()) + 1;
}

void kx_ordinal_6(TKxPacketHandle h, char* buffer) {
  TPacket* p = Find(h);
  if (!p || !buffer) return;
  // The buffer was sized by the last PackedLength, so copy that text.
  std::memcpy(buffer, p->Packed.c_str(), p->Packed.size() + 1);
}

int kx_ordinal_7(TKxPacketHandle h) {
  TPacket* p = Find(h);
  if (!p) return 0;
  p->Cursor = 0;
  return p->Rows.empty() ? 0 : 1;
}

int kx_ordinal_9(TKxPacketHandle h) {
  TPacket* p = Find(h);
  if (!p || p->Cursor >= p->Rows.size()) return 0;
  // With two rows the cursor goes 0, 1 (answer 1), 2 (answer 0) and then stays, which is what
  // kx_ordinal_11 reports as the end.
  ++p->Cursor;
  return p->Cursor < p->Rows.size() ? 1 : 0;
}

int kx_ordinal_11(TKxPacketHandle h) {
  TPacket* p = Find(h);
  return !p || p->Cursor >= p->Rows.size() ? 1 : 0;
}

int kx_ordinal_13(TKxPacketHandle h, const char* name) {
  TPacket* p = Find(h);
  if (!p || !name) return -1;
  // Names are not checked for duplicates when added; the first match wins.
  for (size_t i = 0; i < p->Columns.size(); ++i)
    if (p->Columns[i] == name) return static_cast<int>(i);
  return -1;
}

void kx_ordinal_16(TKxPacketHandle h, const char* name) {
  TPacket* p = Find(h);
  if (!p || !name || !Storable(name)) return;
  p->Columns.push_back(name);
  // Rows already present get an empty cell for the new column.
  for (auto& row : p->Rows) row.resize(p->Columns.size());
}

int kx_ordinal_18(TKxPacketHandle h) {
  TPacket* p = Find(h);
  if (!p) return 0;
  p->Rows.emplace_back(p->Columns.size());
  return 1;
}

int kx_ordinal_22(TKxPacketHandle h, int column, const char* text, int length) {
  TPacket* p = Find(h);
  // The target is the last row wherever the cursor stands. A negative length means NUL-terminated
  // text, and null text stores an empty value.
  if (!p || p->Rows.empty() || column < 0 || static_cast<size_t>(column) >= p->Columns.size()) return 0;
  std::string value = text ? std::string(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length))
                           : std::string();
  // A NUL or separator byte would break the packet text.
  if (!Storable(value) || value.find('\0') != std::string::npos) return 0;
  p->Rows.back()[static_cast<size_t>(column)] = std::move(value);
  return 1;
}

int kx_ordinal_30(TKxPacketHandle h, int column, double* value) {
  TPacket* p = Find(h);
  const std::string* text = p ? p->Value(column) : nullptr;
  double number = 0;
  if (!text || !value || !TryStrToFloat(*text, number)) return 0;
  *value = number;
  return 1;
}

int kx_ordinal_33(TKxPacketHandle h, int column, const char** text) {
  TPacket* p = Find(h);
  const std::string* value = p ? p->Value(column) : nullptr;
  // The caller gets a pointer into the packet's own cell, valid only until that cell changes or
  // the packet is reset, reloaded or freed.
  if (!value || !text) return -1;
  *text = value->c_str();
  return 0;
}

void kx_ordinal_35(TKxPacketHandle h) {
  if (TPacket* p = Find(h)) p->Clear();
}

}  // extern "C"
