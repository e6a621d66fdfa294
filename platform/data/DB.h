// Dataset framework: a dataset holds the rows of one result, a cursor over
// them and one field object per column. The whole result is read when the
// dataset opens, so RecordCount is exact from then on; a unidirectional
// dataset instead reads one row at a time as its cursor moves forward.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"

// Field and parameter data types, in the framework's order (one byte).
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint
};

// The material of a dataset: column names and types, and the rows of values
// (a database NULL is a Null variant).
struct TDbRows {
  std::vector<std::string> Columns;
  std::vector<TFieldType> Types;
  std::vector<std::vector<Variant>> Rows;
};

// A result read one row at a time, forward only. Columns and Types are known
// once the statement runs; a column without a declared type takes the type
// of its first value that is not NULL among the rows read so far.
class TDbCursor {
 public:
  virtual ~TDbCursor() = default;
  virtual const std::vector<std::string>& Columns() const = 0;
  virtual const std::vector<TFieldType>& Types() const = 0;
  // Moves to the next row (the first on the first call); false past the
  // last, and from then on.
  virtual bool Next() = 0;
  // The current row's values; valid until the next call of Next.
  virtual const std::vector<Variant>& Row() const = 0;
  // One value of the current row, read as the reader of the same name
  // reads its variant in Row() but without building it; a column out of
  // range reads as NULL.
  virtual bool IsNull(int column) const = 0;
  virtual std::string AsString(int column) const = 0;
  virtual int32_t AsInteger(int column) const = 0;
  virtual double AsFloat(int column) const = 0;
};

class TDataSet;

// One column of an open dataset; it reads the dataset's current row. A NULL
// (or a dataset without a current row) reads as 0, false or the empty text.
class TField {
 public:
  TField(TDataSet& dataSet, int index, std::string name, TFieldType type);
  const std::string& FieldName() const { return FName; }
  TFieldType DataType() const { return FType; }
  int Index() const { return FIndex; }
  Variant Value() const;
  Variant AsVariant() const { return Value(); }
  bool IsNull() const;
  std::string AsString() const;
  // AsInteger, AsLargeInt, AsFloat and AsDateTime raise EConvertError for a
  // text that is no number ("'x' is not a valid floating point value");
  // AsInteger also for a value beyond 32 bits; AsBoolean for a text other
  // than a number, "True" or "False".
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

 private:
  TDataSet& FDataSet;
  int FIndex;
  std::string FName;
  TFieldType FType;
};

// The fields of an open dataset, in column order.
class TFields {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TField& Fields(int index) const;  // raises Exception when out of range
  TField& operator[](int index) const { return Fields(index); }
  TField* FindField(const std::string& name) const;  // without regard to case
  TField& FieldByName(const std::string& name) const;  // "Field 'x' not found"
  void Clear() { FItems.clear(); }
  void Add(std::unique_ptr<TField> field) { FItems.push_back(std::move(field)); }

 private:
  std::vector<std::unique_ptr<TField>> FItems;
};

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;

  // Opening an open dataset does nothing unless its command has changed
  // since; then it runs again. A failure leaves it closed.
  void Open();
  void Close();
  bool Active() const { return FActive; }
  void SetActive(bool active);
  // Takes effect at the next Open. A unidirectional dataset holds only its
  // current row: First is allowed before the first Next, Prior, Last and
  // RecordCount raise "Operation not allowed on a unidirectional dataset";
  // fields take their types from the first row. Until past the last row (or
  // Close) it keeps its statement running on the connection.
  bool UniDirectional() const { return FUniDirectional; }
  void SetUniDirectional(bool value) { FUniDirectional = value; }

  // The cursor; each raises "Cannot perform this operation on a closed dataset"
  // when the dataset is closed. Eof is true past the last row (and for an
  // empty result); Next at Eof stays there.
  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  int RecordCount() const;
  int RecNo() const;  // 1-based; 0 without a current row

  int FieldCount() const { return FFields.Count(); }
  TFields& Fields() { return FFields; }
  TField& Fields(int index) { return FFields.Fields(index); }
  TField& FieldByName(const std::string& name) { return FFields.FieldByName(name); }
  TField* FindField(const std::string& name) { return FFields.FindField(name); }

  // Value of column `column` of the current row; Null without a current row.
  Variant CurrentValue(int column) const;

 protected:
  // Runs the dataset's command and returns all of its rows.
  virtual TDbRows OpenRows() = 0;
  // Runs the dataset's command for reading one row at a time.
  virtual std::unique_ptr<TDbCursor> OpenCursor();
  // True when the command differs from the one the open rows came from.
  virtual bool CommandChanged() const { return false; }
  void CheckActive() const;

 private:
  friend class TField;
  // The current row's value in place; a shared Null without a current row.
  const Variant& CurrentValueRef(int column) const;
  // A unidirectional dataset's cursor while it has a current row.
  const TDbCursor* CursorRow() const { return FCursor && !FCursorEof ? FCursor.get() : nullptr; }
  void CheckBidirectional() const;

  bool FActive = false;
  bool FUniDirectional = false;
  std::unique_ptr<TDbCursor> FCursor;  // a unidirectional dataset's rows
  bool FCursorEof = true;
  TDbRows FData;
  TFields FFields;
  int FRow = 0;
  bool FBof = true;
};
