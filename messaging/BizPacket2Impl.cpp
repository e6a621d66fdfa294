#include "messaging/BizPacket2Impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/rtl/SysUtils.h"

namespace {

constexpr uint8_t kVersion = 0x21;
constexpr uint8_t kLastVersion = 0x2F;
constexpr uint8_t kHeadLength = 3;
constexpr int kMaxDatasets = 32;
constexpr size_t kMaxDatasetNameBytes = 32;
constexpr size_t kMaxFieldNameBytes = 64;
constexpr size_t kHeaderBytes = 16;
constexpr size_t kDescriptorFixedBytes = 7;  // NUL, type, width, scale
constexpr size_t kHeadroom = 512;
constexpr size_t kFieldObjectStep = 32;

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

void WriteInt32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The text of an "F" cell as a currency value; false when it is no number
// or lies beyond the currency's range.
bool TryCurrencyOf(const std::string& text, Currency& value) {
  double v = 0;
  if (!TryStrToFloat(text, v) || !(std::fabs(v * 10000.0) < 0x1p63)) return false;
  value = Currency::FromDouble(v);
  return true;
}

// A text as the packet holds it: up to its first NUL, at most Limit bytes.
std::string CutText(const std::string& text, size_t limit) {
  return text.substr(0, std::min(limit, std::min(text.find('\0'), text.size())));
}

// The first NUL of [from, end), or end.
size_t FindNul(const uint8_t* data, size_t from, size_t end) {
  const void* nul = std::memchr(data + from, 0, end - from);
  return nul == nullptr ? end : static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
}

std::string IntegerCell(const TBizVariant& value) {
  int64_t v = 0;
  if (!value.TryAsInt64(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    v = 0;
  return IntToStr(v);
}

std::string FloatCell(const TBizVariant& value, uint8_t scale) {
  double v = 0;
  if (!value.TryAsDouble(v) || !std::isfinite(v)) v = 0;
  return Format("%.*f", static_cast<int>(scale), v);
}

}  // namespace

// --- TBiz2FieldImpl -----------------------------------------------------------

void TBiz2FieldImpl::Init(std::string Name, int32_t Index, char Type, int32_t Width, uint8_t Scale) {
  FName = std::move(Name);
  FIndex = Index;
  FType = Type;
  FWidth = Width;
  FScale = Scale;
  FValue = TBizVariant();
}

// --- TBiz2Packer ---------------------------------------------------------------

TBiz2Packer::TBiz2Packer() = default;
TBiz2Packer::~TBiz2Packer() = default;

const uint8_t* TBiz2Packer::GetPackBuf() const { return FBuffer.empty() ? nullptr : FBuffer.data(); }

int32_t TBiz2Packer::GetPackLen() const { return static_cast<int32_t>(FLength); }

// Grows by 1 KiB steps while small, by a quarter above 8 KiB, or straight to
// the size asked when that is further.
void TBiz2Packer::Reserve(size_t Bytes) {
  const size_t capacity = FBuffer.size();
  if (capacity - FLength >= Bytes) return;
  const size_t required = FLength + Bytes;
  size_t grown;
  if (required >= capacity + 1024) grown = required;
  else if (capacity <= 8192) grown = capacity + 1024;
  else grown = capacity + capacity / 4;
  FBuffer.resize(grown);
}

void TBiz2Packer::Append(const void* Bytes, size_t Count) {
  Reserve(Count);
  if (Count > 0) std::memcpy(FBuffer.data() + FLength, Bytes, Count);
  FLength += Count;
}

void TBiz2Packer::AppendByte(uint8_t Byte) { Append(&Byte, 1); }

void TBiz2Packer::AppendInt32(int32_t Value) {
  uint8_t bytes[4];
  WriteInt32(bytes, Value);
  Append(bytes, 4);
}

void TBiz2Packer::BeginPack() {
  FLength = 0;
  if (FBuffer.size() < kHeadroom) Reserve(kHeadroom);
  const uint8_t head[kHeadLength] = {kVersion, 0, kHeadLength};
  Append(head, sizeof head);
  FDatasetCount = 0;
  OpenDataset(std::string(), 0);
}

void TBiz2Packer::OpenDataset(const std::string& Name, int32_t ReturnCode) {
  const std::string name = CutText(Name, kMaxDatasetNameBytes);
  Reserve(name.size() + 1 + kHeaderBytes);
  Append(name.data(), name.size());
  AppendByte(0);
  FHeaderOffset = FLength;
  const uint8_t zeros[kHeaderBytes] = {};
  Append(zeros, sizeof zeros);
  FHeader = THeader{0, 0, 0, ReturnCode};
  ++FDatasetCount;
}

void TBiz2Packer::CloseDataset() {
  NewRow();
  uint8_t* header = FBuffer.data() + FHeaderOffset;
  WriteInt32(header, FHeader.FieldCount);
  WriteInt32(header + 4, FHeader.RowCount);
  WriteInt32(header + 8, FHeader.BodyLength);
  WriteInt32(header + 12, FHeader.ReturnCode);
}

void TBiz2Packer::NewDataset(const std::string& Name, int32_t ReturnCode) {
  if (FDatasetCount == 0 || FDatasetCount >= kMaxDatasets) return;
  Reserve(kHeadroom);
  CloseDataset();
  OpenDataset(Name, ReturnCode);
}

void TBiz2Packer::SetReturnCode(int32_t Code) {
  if (FDatasetCount > 0) FHeader.ReturnCode = Code;
}

void TBiz2Packer::AddField(const std::string& Name, char Type, int32_t Width, uint8_t Scale) {
  if (Type != 'I' && Type != 'S' && Type != 'F' && Type != 'R')
    throw Exception(Format("Not support field type \"%c\".", Type));
  if (FDatasetCount == 0) return;
  const auto index = static_cast<size_t>(FHeader.FieldCount);
  if (index == FFields.size())
    for (size_t i = 0; i < kFieldObjectStep; ++i) FFields.push_back(std::make_unique<TBiz2FieldImpl>());
  const std::string name = CutText(Name, kMaxFieldNameBytes);
  Reserve(name.size() + kDescriptorFixedBytes);
  Append(name.data(), name.size());
  AppendByte(0);
  AppendByte(static_cast<uint8_t>(Type));
  AppendInt32(Width);
  AppendByte(Scale);
  FFields[index]->Init(Name, static_cast<int32_t>(index), Type, Width, Scale);
  ++FHeader.FieldCount;
  FHeader.BodyLength += static_cast<int32_t>(name.size() + kDescriptorFixedBytes);
}

void TBiz2Packer::AddIntField(const std::string& Name) { AddField(Name, 'I', 20, 0); }
void TBiz2Packer::AddFloatField(const std::string& Name, uint8_t Scale) { AddField(Name, 'F', 24, Scale); }
void TBiz2Packer::AddStringField(const std::string& Name, int32_t Width) { AddField(Name, 'S', Width, 0); }
void TBiz2Packer::AddRawField(const std::string& Name, int32_t Width) { AddField(Name, 'R', Width, 0); }

TBizField* TBiz2Packer::FieldByName(const TBizKey& Key) {
  const int32_t count = FDatasetCount == 0 ? 0 : FHeader.FieldCount;
  if (!Key.IsName()) return Key.Index() >= 0 && Key.Index() < count ? FFields[Key.Index()].get() : nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (FFields[i]->Name() == Key.Name()) return FFields[i].get();
  return nullptr;
}

void TBiz2Packer::WriteCell(const TBiz2FieldImpl& Field) {
  const size_t before = FLength;
  const TBizVariant& value = Field.Value();
  if (Field.GetType() == 'R') {
    const std::vector<uint8_t>* bytes = value.Bytes();
    const size_t n = bytes != nullptr ? bytes->size() : 0;
    Reserve(n + 5);
    AppendInt32(static_cast<int32_t>(n));
    if (n > 0) Append(bytes->data(), n);
  } else {
    std::string text;
    switch (Field.GetType()) {
      case 'I': text = IntegerCell(value); break;
      case 'F': text = FloatCell(value, Field.GetScale()); break;
      default: text = CutText(value.AsString(), std::string::npos); break;
    }
    Reserve(text.size() + 1);
    Append(text.data(), text.size());
  }
  AppendByte(0);
  FHeader.BodyLength += static_cast<int32_t>(FLength - before);
}

void TBiz2Packer::NewRow() {
  if (FDatasetCount == 0 || FHeader.FieldCount == 0) return;
  for (int32_t i = 0; i < FHeader.FieldCount; ++i) {
    WriteCell(*FFields[i]);
    FFields[i]->Assign(TBizVariant());
  }
  ++FHeader.RowCount;
}

void TBiz2Packer::EndPack() {
  if (FDatasetCount == 0) return;
  CloseDataset();
  FBuffer[1] = static_cast<uint8_t>(FDatasetCount);
  // Complete: a further EndPack or row must not write into the closed packet.
  FDatasetCount = 0;
}

// --- TBiz2DatasetImpl ------------------------------------------------------------

TBiz2DatasetImpl::TBiz2DatasetImpl() {
  FNullField.Init(std::string(), -1, 'S', 1, 0);
  FNullField.Assign(TBizVariant(std::string()));
}

TBiz2DatasetImpl::~TBiz2DatasetImpl() = default;

bool TBiz2DatasetImpl::Read(const uint8_t* Data, size_t& Pos, size_t End) {
  const size_t nameEnd = FindNul(Data, Pos, End);
  if (nameEnd == End) return false;
  size_t p = nameEnd + 1;
  if (End - p < kHeaderBytes) return false;
  const int32_t fieldCount = ReadInt32(Data + p);
  const int32_t rowCount = ReadInt32(Data + p + 4);
  const int32_t bodyLength = ReadInt32(Data + p + 8);
  const int32_t returnCode = ReadInt32(Data + p + 12);
  p += kHeaderBytes;
  if (fieldCount < 0 || rowCount < 0 || bodyLength < 0) return false;
  const size_t datasetEnd = p + static_cast<size_t>(bodyLength);
  if (datasetEnd > End) return false;
  // Every descriptor takes 7 bytes and every cell at least one, so counts
  // that do not fit the body are refused before anything is sized from them.
  // Rows without fields take no bytes and need no cells.
  const size_t body = static_cast<size_t>(bodyLength);
  const size_t cellCount = static_cast<size_t>(fieldCount) * static_cast<size_t>(rowCount);
  if (static_cast<size_t>(fieldCount) > body / kDescriptorFixedBytes || cellCount > body) return false;

  FName.assign(reinterpret_cast<const char*>(Data + Pos), nameEnd - Pos);
  FFieldCount = fieldCount;
  FRowCount = rowCount;
  FReturnCode = returnCode;
  FBof = FEof = true;
  FRecNo = 0;
  FData = Data;
  while (FFields.size() < static_cast<size_t>(fieldCount)) FFields.push_back(std::make_unique<TBiz2FieldImpl>());
  FNameIndex.clear();
  if (FCells.size() < cellCount) FCells.resize(cellCount);

  for (int32_t i = 0; i < fieldCount; ++i) {
    const size_t fieldNameEnd = FindNul(Data, p, datasetEnd);
    if (datasetEnd - fieldNameEnd < kDescriptorFixedBytes) return false;
    std::string name(reinterpret_cast<const char*>(Data + p), fieldNameEnd - p);
    const char type = static_cast<char>(Data[fieldNameEnd + 1]);
    const int32_t width = ReadInt32(Data + fieldNameEnd + 2);
    const uint8_t scale = Data[fieldNameEnd + 6];
    FNameIndex.emplace(name, i);
    FFields[i]->Init(std::move(name), i, type, width, scale);
    p = fieldNameEnd + kDescriptorFixedBytes;
  }

  for (size_t cell = 0; cell < cellCount; ++cell) {
    FCells[cell] = p;
    const TBiz2FieldImpl& field = *FFields[cell % static_cast<size_t>(fieldCount)];
    const size_t left = datasetEnd - p;
    if (field.GetType() == 'R') {
      if (left < 5) return false;
      const int32_t n = ReadInt32(Data + p);
      if (n < 0 || n > field.GetWidth() || static_cast<size_t>(n) > left - 5) return false;
      p += static_cast<size_t>(n) + 5;
    } else if (field.GetType() == 'C') {
      if (left < 2) return false;
      p += 2;
    } else {
      const size_t nul = FindNul(Data, p, datasetEnd);
      if (nul == datasetEnd) return false;
      p = nul + 1;
    }
  }
  if (p != datasetEnd) return false;
  Pos = datasetEnd;
  return true;
}

void TBiz2DatasetImpl::LoadRow() {
  for (int32_t f = 0; f < FFieldCount; ++f) {
    TBiz2FieldImpl& field = *FFields[f];
    const uint8_t* cell = FData + FCells[static_cast<size_t>(FRecNo) * FFieldCount + f];
    // Text cells end with the NUL the parse found; raw and one-character
    // cells need not hold one.
    auto text = [cell] { return std::string(reinterpret_cast<const char*>(cell)); };
    switch (field.GetType()) {
      case 'I': {
        int64_t v = 0;
        if (!TryStrToInt64(text(), v)) v = 0;
        if (v > std::numeric_limits<int32_t>::max()) v -= 4294967296LL;
        field.Assign(TBizVariant(v));
        break;
      }
      case 'F': {
        Currency v;
        if (!TryCurrencyOf(text(), v)) v = Currency{};
        field.Assign(TBizVariant(v));
        break;
      }
      case 'C': field.Assign(TBizVariant(std::string(1, static_cast<char>(cell[0])))); break;
      case 'R': {
        const int32_t n = ReadInt32(cell);
        if (n == 0) {
          field.Assign(TBizVariant::Null());
        } else {
          field.Assign(TBizVariant(std::vector<uint8_t>(cell + 4, cell + 4 + n)));
        }
        break;
      }
      default: field.Assign(TBizVariant(text())); break;
    }
  }
}

TBizField* TBiz2DatasetImpl::FieldByName(const TBizKey& Key) {
  int32_t index = -1;
  if (Key.IsName()) {
    const auto found = FNameIndex.find(Key.Name());
    if (found != FNameIndex.end()) index = found->second;
  } else {
    index = Key.Index();
  }
  if (index < 0 || index >= FFieldCount) return &FNullField;
  return FFields[index].get();
}

bool TBiz2DatasetImpl::FindField(const std::string& Name) const { return FNameIndex.count(Name) != 0; }

void TBiz2DatasetImpl::First() {
  if (FRowCount > 0) {
    FRecNo = 0;
    LoadRow();
    FBof = FEof = false;
  } else {
    FBof = FEof = true;
  }
}

void TBiz2DatasetImpl::Last() {
  if (FRowCount > 0) {
    FRecNo = FRowCount - 1;
    LoadRow();
    FBof = FEof = false;
  } else {
    FBof = FEof = true;
  }
}

void TBiz2DatasetImpl::Next() {
  if (FRecNo + 1 < FRowCount) {
    ++FRecNo;
    LoadRow();
    FBof = FEof = false;
  } else {
    FEof = true;
  }
}

void TBiz2DatasetImpl::Prior() {
  if (FRecNo > 0) {
    --FRecNo;
    LoadRow();
    FBof = FEof = false;
  } else {
    FBof = true;
  }
}

void TBiz2DatasetImpl::MoveBy(int32_t Offset) {
  if (Offset == 0) return;
  const int64_t target = static_cast<int64_t>(FRecNo) + Offset;
  if (Offset > 0 && target >= FRowCount) {
    Last();
    FEof = true;
  } else if (Offset < 0 && target < 0) {
    First();
    FBof = true;
  } else {
    FRecNo = static_cast<int32_t>(target);
    LoadRow();
    FBof = FEof = false;
  }
}

void TBiz2DatasetImpl::MoveTo(int32_t Row) {
  const int64_t offset = static_cast<int64_t>(Row) - FRecNo;
  MoveBy(static_cast<int32_t>(std::clamp<int64_t>(offset, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max())));
}

// --- TBiz2Unpacker -----------------------------------------------------------------

TBiz2Unpacker::TBiz2Unpacker() = default;
TBiz2Unpacker::~TBiz2Unpacker() = default;

void TBiz2Unpacker::Open(const void* Buffer, int32_t Length) {
  FDatasetCount = 0;
  FCurrent = nullptr;
  if (Buffer == nullptr || Length < 3) return;
  const auto length = static_cast<size_t>(Length);
  if (length > FCopy.size()) FCopy.resize(length);
  std::memcpy(FCopy.data(), Buffer, length);
  const uint8_t* data = FCopy.data();
  if (data[0] < kVersion || data[0] > kLastVersion) return;
  const int declared = data[1];
  while (FDatasets.size() < static_cast<size_t>(declared)) FDatasets.push_back(std::make_unique<TBiz2DatasetImpl>());
  size_t pos = data[2];
  while (pos < length && FDatasetCount < declared) {
    TBiz2DatasetImpl& dataset = *FDatasets[FDatasetCount];
    if (!dataset.Read(data, pos, length)) break;
    dataset.FIndex = FDatasetCount;
    ++FDatasetCount;
  }
  if (FDatasetCount > 0) {
    FCurrent = FDatasets[0].get();
    FCurrent->First();
  }
}

TBiz2DatasetImpl* TBiz2Unpacker::Find(const TBizKey& Key) const {
  if (!Key.IsName())
    return Key.Index() >= 0 && Key.Index() < FDatasetCount ? FDatasets[Key.Index()].get() : nullptr;
  for (int32_t i = 0; i < FDatasetCount; ++i)
    if (FDatasets[i]->FName == Key.Name()) return FDatasets[i].get();
  return nullptr;
}

TBizDataset* TBiz2Unpacker::GetDataset(const TBizKey& Key) { return Find(Key); }

void TBiz2Unpacker::SelectDataset(const TBizKey& Key) {
  TBiz2DatasetImpl* found = Find(Key);
  if (found == nullptr) return;
  FCurrent = found;
  FCurrent->First();
}

std::string TBiz2Unpacker::GetDatasetName() const { return FCurrent ? FCurrent->GetName() : std::string(); }
int32_t TBiz2Unpacker::GetFieldCount() const { return FCurrent ? FCurrent->GetFieldCount() : 0; }
int32_t TBiz2Unpacker::GetRowCount() const { return FCurrent ? FCurrent->GetRowCount() : 0; }
int32_t TBiz2Unpacker::GetReturnCode() const { return FCurrent ? FCurrent->GetReturnCode() : -1; }
TBizField* TBiz2Unpacker::FieldByName(const TBizKey& Key) { return FCurrent ? FCurrent->FieldByName(Key) : nullptr; }
bool TBiz2Unpacker::Bof() const { return FCurrent ? FCurrent->Bof() : true; }
bool TBiz2Unpacker::Eof() const { return FCurrent ? FCurrent->Eof() : true; }
int32_t TBiz2Unpacker::RecNo() const { return FCurrent ? FCurrent->RecNo() : 0; }
bool TBiz2Unpacker::FindField(const std::string& Name) const { return FCurrent ? FCurrent->FindField(Name) : false; }

void TBiz2Unpacker::MoveBy(int32_t Offset) {
  if (FCurrent) FCurrent->MoveBy(Offset);
}
void TBiz2Unpacker::MoveTo(int32_t Row) {
  if (FCurrent) FCurrent->MoveTo(Row);
}
void TBiz2Unpacker::First() {
  if (FCurrent) FCurrent->First();
}
void TBiz2Unpacker::Last() {
  if (FCurrent) FCurrent->Last();
}
void TBiz2Unpacker::Next() {
  if (FCurrent) FCurrent->Next();
}
void TBiz2Unpacker::Prior() {
  if (FCurrent) FCurrent->Prior();
}
