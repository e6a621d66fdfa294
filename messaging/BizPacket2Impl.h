// Writer and reader of the binary business packet, version 0x21.
//
// Packet: version byte, dataset count byte, head length byte (3), then the
// datasets back to back. Dataset: name and NUL; field count, row count, body
// length and return code as 32-bit big-endian integers; per field its name and
// NUL, type letter, 32-bit width and scale byte; then the cells row after row.
// Cells: "I", "F" and "S" a text and NUL, "R" a 32-bit length, the bytes and a
// NUL, "C" one character and NUL (read only).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messaging/BizPacket.h"

class TBiz2FieldImpl : public TBizField {
 public:
  TBiz2FieldImpl() = default;
  // Sets the description at once and empties the value.
  void Init(std::string Name, int32_t Index, char Type, int32_t Width, uint8_t Scale);

  std::string GetName() const override { return FName; }
  int32_t GetIndex() const override { return FIndex; }
  char GetType() const override { return FType; }
  int32_t GetWidth() const override { return FWidth; }
  uint8_t GetScale() const override { return FScale; }
  TBizVariant GetValue() const override { return FValue; }
  void SetValue(const TBizVariant& Value) override { FValue = Value; }

  const std::string& Name() const { return FName; }
  const TBizVariant& Value() const { return FValue; }
  void Assign(TBizVariant&& Value) { FValue = std::move(Value); }

 private:
  std::string FName;
  int32_t FIndex = 0;
  char FType = 'S';
  int32_t FWidth = 0;
  uint8_t FScale = 0;
  TBizVariant FValue;
};

// Usage: BeginPack; per dataset AddField for every field, then per row the
// values through FieldByName(...)->SetValue with NewRow between rows;
// NewDataset goes on with the next dataset; EndPack once. Closing a dataset
// writes the row being filled, so a dataset with fields holds at least one
// row. GetPackBuf is valid until the next write.
class TBiz2Packer : public TBizPacker {
 public:
  TBiz2Packer();
  ~TBiz2Packer() override;

  const uint8_t* GetPackBuf() const override;
  int32_t GetPackLen() const override;
  // The open dataset's field by whole name or by index; nullptr when absent.
  TBizField* FieldByName(const TBizKey& Key) override;
  void BeginPack() override;
  // A 33rd dataset is refused silently: the 32nd stays open.
  void NewDataset(const std::string& Name, int32_t ReturnCode) override;
  void SetReturnCode(int32_t Code) override;
  // Type "I", "S", "F" or "R"; any other raises "Not support field type "x"."
  // and writes nothing.
  void AddField(const std::string& Name, char Type, int32_t Width, uint8_t Scale) override;
  void AddIntField(const std::string& Name) override;
  void AddFloatField(const std::string& Name, uint8_t Scale) override;
  void AddStringField(const std::string& Name, int32_t Width) override;
  void AddRawField(const std::string& Name, int32_t Width) override;
  void EndPack() override;
  void NewRow() override;

 private:
  struct THeader {
    int32_t FieldCount = 0;
    int32_t RowCount = 0;
    int32_t BodyLength = 0;
    int32_t ReturnCode = 0;
  };

  void Reserve(size_t Bytes);
  void Append(const void* Bytes, size_t Count);
  void AppendByte(uint8_t Byte);
  void AppendInt32(int32_t Value);
  void OpenDataset(const std::string& Name, int32_t ReturnCode);
  void CloseDataset();
  void WriteCell(const TBiz2FieldImpl& Field);

  std::vector<uint8_t> FBuffer;  // its size is the capacity
  size_t FLength = 0;
  THeader FHeader;  // the open dataset's, written out when it closes
  std::vector<std::unique_ptr<TBiz2FieldImpl>> FFields;
  int FDatasetCount = 0;
  size_t FHeaderOffset = 0;
};

class TBiz2DatasetImpl : public TBizDataset {
 public:
  TBiz2DatasetImpl();
  ~TBiz2DatasetImpl() override;

  std::string GetName() const override { return FName; }
  int32_t GetIndex() const override { return FIndex; }
  int32_t GetFieldCount() const override { return FFieldCount; }
  int32_t GetRowCount() const override { return FRowCount; }
  int32_t GetReturnCode() const override { return FReturnCode; }
  // Never nullptr: a missing name or index gives the null field (empty name,
  // index -1, type "S", value the empty text).
  TBizField* FieldByName(const TBizKey& Key) override;
  bool Bof() const override { return FBof; }
  bool Eof() const override { return FEof; }
  int32_t RecNo() const override { return FRecNo; }
  bool FindField(const std::string& Name) const override;
  void MoveBy(int32_t Offset) override;
  void MoveTo(int32_t Row) override;
  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;

 private:
  friend class TBiz2Unpacker;
  // Reads the dataset that starts at Pos and moves Pos behind it; false on any
  // inconsistency, nothing read past End.
  bool Read(const uint8_t* Data, size_t& Pos, size_t End);
  void LoadRow();

  std::string FName;
  int32_t FIndex = 0;
  int32_t FFieldCount = 0;
  int32_t FRowCount = 0;
  int32_t FReturnCode = 0;
  TBiz2FieldImpl FNullField;
  std::vector<std::unique_ptr<TBiz2FieldImpl>> FFields;
  std::map<std::string, int32_t> FNameIndex;
  bool FBof = true;
  bool FEof = true;
  int32_t FRecNo = 0;
  const uint8_t* FData = nullptr;  // the reader's copy
  std::vector<size_t> FCells;      // row r, field f at r * field count + f
};

// Reads a packet into datasets without ever reading outside its own copy. A
// damaged packet ends the parse: the datasets read before the damage stay.
class TBiz2Unpacker : public TBizUnpacker {
 public:
  TBiz2Unpacker();
  ~TBiz2Unpacker() override;

  uint8_t GetVersion() const override { return 0x21; }
  int32_t GetDatasetCount() const override { return FDatasetCount; }
  TBizDataset* GetDataset(const TBizKey& Key) override;
  std::string GetDatasetName() const override;
  int32_t GetFieldCount() const override;
  int32_t GetRowCount() const override;
  int32_t GetReturnCode() const override;  // -1 without a current dataset
  TBizField* FieldByName(const TBizKey& Key) override;
  bool Bof() const override;
  bool Eof() const override;
  int32_t RecNo() const override;
  bool FindField(const std::string& Name) const override;
  // Copies Length bytes of Buffer; the caller may free it afterwards.
  void Open(const void* Buffer, int32_t Length) override;
  void SelectDataset(const TBizKey& Key) override;
  void MoveBy(int32_t Offset) override;
  void MoveTo(int32_t Row) override;
  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;

 private:
  TBiz2DatasetImpl* Find(const TBizKey& Key) const;

  std::vector<uint8_t> FCopy;  // grown to the largest packet, never shrunk
  std::vector<std::unique_ptr<TBiz2DatasetImpl>> FDatasets;
  int32_t FDatasetCount = 0;
  TBiz2DatasetImpl* FCurrent = nullptr;
};
