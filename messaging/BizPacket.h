// The binary business packet: named datasets of typed fields and rows in one
// big-endian byte buffer. This unit holds the value type the fields carry, the
// key type of look-ups and the four abstract interfaces; BizPacket2Impl.h holds
// the writer and reader of the format.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/Variant.h"

// A field value: empty, null, an integer, a floating-point number, a currency
// amount, a text, or an array of bytes.
class TBizVariant {
 public:
  enum class TKind : uint8_t { Empty, Null, Integer, Float, Currency, Text, Bytes };

  TBizVariant() = default;
  static TBizVariant Null();
  TBizVariant(int32_t v) : FValue(int64_t{v}) {}
  TBizVariant(int64_t v) : FValue(v) {}
  TBizVariant(double v) : FValue(v) {}
  TBizVariant(Currency v) : FValue(v) {}
  TBizVariant(std::string v) : FValue(std::move(v)) {}
  TBizVariant(const char* v) : FValue(std::string(v != nullptr ? v : "")) {}
  TBizVariant(std::vector<uint8_t> v) : FValue(std::move(v)) {}

  TKind Kind() const { return static_cast<TKind>(FValue.index()); }
  bool IsEmpty() const { return Kind() == TKind::Empty; }
  bool IsNull() const { return Kind() == TKind::Null; }

  // Text form: empty and null give "", numbers their shortest decimal text,
  // bytes their bytes.
  std::string AsString() const;
  // False when the value is empty, null, bytes, or a text that is no number.
  bool TryAsInt64(int64_t& Value) const;  // fractions round to nearest
  bool TryAsDouble(double& Value) const;
  // The bytes of a byte array; nullptr for any other kind.
  const std::vector<uint8_t>* Bytes() const { return std::get_if<std::vector<uint8_t>>(&FValue); }

  bool operator==(const TBizVariant&) const = default;

 private:
  struct TNull {
    bool operator==(const TNull&) const = default;
  };
  std::variant<std::monostate, TNull, int64_t, double, Currency, std::string, std::vector<uint8_t>> FValue;
};

// A look-up key: a name (compared exactly) or an index counted from 0.
class TBizKey {
 public:
  TBizKey(const char* Name) : FIsName(true), FName(Name != nullptr ? Name : "") {}
  TBizKey(std::string Name) : FIsName(true), FName(std::move(Name)) {}
  TBizKey(int32_t Index) : FIsName(false), FIndex(Index) {}

  bool IsName() const { return FIsName; }
  const std::string& Name() const { return FName; }
  int32_t Index() const { return FIndex; }

 private:
  bool FIsName;
  std::string FName;
  int32_t FIndex = 0;
};

class TBizField {
 public:
  virtual ~TBizField() = default;
  virtual std::string GetName() const = 0;
  virtual int32_t GetIndex() const = 0;
  virtual char GetType() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual uint8_t GetScale() const = 0;
  virtual TBizVariant GetValue() const = 0;
  virtual void SetValue(const TBizVariant& Value) = 0;
};

class TBizDataset {
 public:
  virtual ~TBizDataset() = default;
  virtual std::string GetName() const = 0;
  virtual int32_t GetIndex() const = 0;
  virtual int32_t GetFieldCount() const = 0;
  virtual int32_t GetRowCount() const = 0;
  virtual int32_t GetReturnCode() const = 0;
  virtual TBizField* FieldByName(const TBizKey& Key) = 0;
  virtual bool Bof() const = 0;
  virtual bool Eof() const = 0;
  virtual int32_t RecNo() const = 0;
  virtual bool FindField(const std::string& Name) const = 0;
  virtual void MoveBy(int32_t Offset) = 0;
  virtual void MoveTo(int32_t Row) = 0;
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
};

class TBizPacker {
 public:
  virtual ~TBizPacker() = default;
  virtual const uint8_t* GetPackBuf() const = 0;
  virtual int32_t GetPackLen() const = 0;
  virtual TBizField* FieldByName(const TBizKey& Key) = 0;
  virtual void BeginPack() = 0;
  virtual void NewDataset(const std::string& Name, int32_t ReturnCode) = 0;
  virtual void SetReturnCode(int32_t Code) = 0;
  virtual void AddField(const std::string& Name, char Type, int32_t Width, uint8_t Scale) = 0;
  virtual void AddIntField(const std::string& Name) = 0;
  virtual void AddFloatField(const std::string& Name, uint8_t Scale) = 0;
  virtual void AddStringField(const std::string& Name, int32_t Width) = 0;
  virtual void AddRawField(const std::string& Name, int32_t Width) = 0;
  virtual void EndPack() = 0;
  virtual void NewRow() = 0;
};

// Operations from GetDatasetName on (except Open and SelectDataset) act on
// the current dataset.
class TBizUnpacker {
 public:
  virtual ~TBizUnpacker() = default;
  virtual uint8_t GetVersion() const = 0;
  virtual int32_t GetDatasetCount() const = 0;
  virtual TBizDataset* GetDataset(const TBizKey& Key) = 0;
  virtual std::string GetDatasetName() const = 0;
  virtual int32_t GetFieldCount() const = 0;
  virtual int32_t GetRowCount() const = 0;
  virtual int32_t GetReturnCode() const = 0;
  virtual TBizField* FieldByName(const TBizKey& Key) = 0;
  virtual bool Bof() const = 0;
  virtual bool Eof() const = 0;
  virtual int32_t RecNo() const = 0;
  virtual bool FindField(const std::string& Name) const = 0;
  virtual void Open(const void* Buffer, int32_t Length) = 0;
  virtual void SelectDataset(const TBizKey& Key) = 0;
  virtual void MoveBy(int32_t Offset) = 0;
  virtual void MoveTo(int32_t Row) = 0;
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
};
