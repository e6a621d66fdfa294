#include "messaging/Packetx.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "platform/rtl/SysUtils.h"

namespace Packetx {

namespace {

constexpr int32_t kFirstBuffer = 1024;
constexpr int32_t kGrowStep = 1024;

const char* const kColCountError = "解包列个数错误";
const char* const kRowCountError = "解包记录数错误";
const char* const kCountMismatch = "行、列数与实际不符";
const char* const kColumnRange = "列号超出范围: %d";
const char* const kNoColumn = "找不到列 ";

// A header count: blanks, an optional sign and digits, nothing else. Other
// text reads as 0; magnitudes beyond 64 bits saturate so that the caller's
// range test refuses them.
int64_t ReadCount(const char* p, size_t n) {
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
  if (i == n) return 0;
  int64_t value = 0;
  for (; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return 0;
    if (value > (std::numeric_limits<int64_t>::max() - 9) / 10)
      value = std::numeric_limits<int64_t>::max();
    else
      value = value * 10 + (p[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// --- Writer -----------------------------------------------------------------

TPackSection::TPackSection(TPack* APack) : Pack(APack), Start(APack->FLength) {}

void TPackSection::BeginSection(int32_t AColCount, int32_t ARowCount) {
  ColCount = AColCount;
  RowCount = ARowCount;
  FieldCount = ValueCount = 0;
  const std::string header = Format("%5d", AColCount) + kSeparator + Format("%10d", ARowCount) + kSeparator;
  Start = Pack->FLength;
  HeadSize = Size = Append(header);
  ++Pack->FSectionCount;
}

void TPackSection::AddField(const std::string& Name) {
  const int32_t n = Append(Name + kSeparator);
  Size += n;
  HeadSize += n;
  ++FieldCount;
}

void TPackSection::AddValue(const std::string& Value) {
  Size += Append(Value + kSeparator);
  ++ValueCount;
}

// Keeps at least one byte free behind the item for the terminating NUL.
int32_t TPackSection::Append(const std::string& item) {
  if (item.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - kGrowStep)) throw std::bad_alloc();
  const auto n = static_cast<int32_t>(item.size());
  if (n >= Pack->FCapacity - Pack->FLength) Pack->Grow(n + kGrowStep);
  std::memcpy(Pack->FBuffer.get() + Pack->FLength, item.data(), item.size());
  Pack->FLength += n;
  Pack->FBuffer[Pack->FLength] = '\0';
  return n;
}

TPack::TPack(bool OwnsBuffer) : FOwnsBuffer(OwnsBuffer) {
  if (OwnsBuffer) Grow(kFirstBuffer);
  for (int32_t i = 0; i < SectionCapacity; ++i) FSections.push_back(std::make_unique<TPackSection>(this));
}

TPack::~TPack() = default;

void TPack::Grow(int32_t N) {
  if (N <= 0) return;
  if (FCapacity > std::numeric_limits<int32_t>::max() - N) throw std::bad_alloc();
  const int32_t capacity = FCapacity + N;
  auto buffer = std::make_unique<char[]>(capacity);
  if (FBuffer) std::memcpy(buffer.get(), FBuffer.get(), FLength + 1);
  else buffer[0] = '\0';
  FBuffer = std::move(buffer);
  FCapacity = capacity;
}

TPackSection& TPack::Sections(int32_t Index) {
  if (Index < 0 || Index >= SectionCapacity) throw Exception(Format("section index out of range: %d", Index));
  return *FSections[Index];
}

const char* TPack::Buffer() const { return FBuffer ? FBuffer.get() : ""; }

TPackEx::TPackEx(bool OwnsBuffer) : TPack(OwnsBuffer) {}

void TPackEx::SetSectionIndex(int32_t Index) {
  Sections(Index);  // range test
  FSectionIndex = Index;
}

void TPackEx::BeginSection(int32_t ColCount, int32_t RowCount) { Sections(FSectionIndex).BeginSection(ColCount, RowCount); }
void TPackEx::AddField(const std::string& Name) { Sections(FSectionIndex).AddField(Name); }
void TPackEx::AddValue(const std::string& Value) { Sections(FSectionIndex).AddValue(Value); }

// --- Field item -----------------------------------------------------------------

double TField::AsFloat() const {
  double value = 0;
  return TryStrToFloat(Text, value) ? value : 0;
}

int32_t TField::AsInteger() const {
  double value = 0;
  // Every integer text is also a decimal number, so the integer reading adds
  // nothing here.
  if (!TryStrToFloat(Text, value)) return 0;
  value = std::nearbyint(value);  // the default rounding mode sends halves to the even neighbour
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// --- Reader -----------------------------------------------------------------

void TUnpackSection::Clear() {
  FEof = FBof = true;
  ColCount = RowCount = 0;
  Items.clear();
  RowStart = 0;
}

void TUnpackSection::First() {
  if (RowCount != 0) {
    RowStart = ColCount;
    FEof = FBof = false;
  } else {
    FEof = FBof = true;
  }
}

void TUnpackSection::Next() {
  if (static_cast<size_t>(RowStart) + ColCount < Items.size()) {
    RowStart += ColCount;
    FEof = FBof = false;
  } else {
    FEof = true;
  }
}

void TUnpackSection::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= ColCount) throw Exception(Format(kColumnRange, Index));
}

const TField& TUnpackSection::FieldByIndex(int32_t Index) const {
  CheckIndex(Index);
  const size_t at = static_cast<size_t>(RowStart) + Index;
  if (at >= Items.size()) throw Exception(Format(kColumnRange, Index));  // a section without rows
  return Items[at];
}

const TField& TUnpackSection::FieldByName(const std::string& Name) const {
  for (int32_t i = 0; i < ColCount && static_cast<size_t>(i) < Items.size(); ++i)
    if (std::strcmp(Items[i].Text, Name.c_str()) == 0) {
      const size_t at = static_cast<size_t>(RowStart) + i;
      if (at < Items.size()) return Items[at];
      break;
    }
  throw Exception(kNoColumn + Name);
}

void TUnpackSection::FieldName(int32_t Index, std::string& Name) const {
  CheckIndex(Index);
  if (static_cast<size_t>(Index) >= Items.size()) throw Exception(Format(kColumnRange, Index));  // a partial section
  Name = Items[Index].Text;
}

std::string TUnpackSection::FieldName(int32_t Index) const {
  std::string name;
  FieldName(Index, name);
  return name;
}

TUnpack::TUnpack(bool CopyData) : FCopyData(CopyData) {
  for (int i = 0; i < 4; ++i) FSections.push_back(std::make_unique<TUnpackSection>(this));
}

TUnpack::~TUnpack() = default;

TUnpackSection& TUnpack::Sections(int32_t Index) {
  if (Index < 0 || static_cast<size_t>(Index) >= FSections.size())
    throw Exception(Format("section index out of range: %d", Index));
  return *FSections[Index];
}

const TUnpackSection& TUnpack::Sections(int32_t Index) const { return const_cast<TUnpack*>(this)->Sections(Index); }

void TUnpack::ClearAll() {
  for (auto& section : FSections) section->Clear();
}

void TUnpack::Unpack(void* Data, int32_t Len) {
  if (Len <= 0) {
    ClearAll();
    return;
  }
  if (!FCopyData) {
    Parse(static_cast<char*>(Data), Len);
    return;
  }
  Unpack(static_cast<const void*>(Data), Len);
}

void TUnpack::Unpack(const void* Data, int32_t Len) {
  if (Len <= 0) {
    ClearAll();
    return;
  }
  // Items of an earlier packet must not point into the copy being replaced.
  ClearAll();
  FCopy.assign(static_cast<const char*>(Data), static_cast<const char*>(Data) + Len);
  Parse(FCopy.data(), Len);
}

// Every scan stops at len; a count is checked against the bytes left before
// any item is stored, so a lying header cannot make the reader allocate or
// read beyond the packet.
void TUnpack::Parse(char* data, int32_t len) {
  ClearAll();
  FSectionCount = 0;
  const char* const end = data + len;
  char* pos = data;
  // The text from pos to the next separator, which becomes a NUL; nullptr
  // when the bytes end first.
  auto nextItem = [&](size_t& n) -> char* {
    char* sep = static_cast<char*>(std::memchr(pos, kSeparator, end - pos));
    if (!sep) {
      n = end - pos;
      return nullptr;
    }
    char* item = pos;
    n = sep - pos;
    *sep = '\0';
    pos = sep + 1;
    return item;
  };
  while (pos < end) {
    ++FSectionCount;
    if (static_cast<size_t>(FSectionCount) > FSections.size()) FSections.push_back(std::make_unique<TUnpackSection>(this));
    TUnpackSection& section = *FSections[FSectionCount - 1];
    section.Items.clear();

    size_t n = 0;
    const char* text = nextItem(n);
    const int64_t cols = text ? ReadCount(text, n) : 0;
    if (cols <= 0 || cols > std::numeric_limits<int32_t>::max()) throw Exception(kColCountError);
    section.ColCount = static_cast<int32_t>(cols);
    section.RowStart = section.ColCount;

    text = nextItem(n);
    const int64_t rows = ReadCount(text ? text : pos, n);
    if (rows < 0 || rows > std::numeric_limits<int32_t>::max()) throw Exception(kRowCountError);
    section.RowCount = static_cast<int32_t>(rows);
    if (!text) throw Exception(kCountMismatch);

    // Every item takes at least its separator byte.
    const int64_t items = cols * (rows + 1);
    if (items > end - pos) throw Exception(kCountMismatch);
    section.Items.reserve(static_cast<size_t>(items));
    while (static_cast<int64_t>(section.Items.size()) < items) {
      text = nextItem(n);
      if (!text) throw Exception(kCountMismatch);
      section.Items.emplace_back(text);
    }
    section.First();
  }
}

TUnPackEx::TUnPackEx(bool CopyData) : TUnpack(CopyData) {}

void TUnPackEx::SetSectionIndex(int32_t Index) {
  Sections(Index);  // range test
  FSectionIndex = Index;
}

}  // namespace Packetx
