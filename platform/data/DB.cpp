#include "platform/data/DB.h"

#include "platform/rtl/SysUtils.h"

TField::TField(TDataSet& dataSet, int index, std::string name, TFieldType type)
    : FDataSet(dataSet), FIndex(index), FName(std::move(name)), FType(type) {}

// The readers convert the row's value in place rather than a copy of it; a
// cursor's row is read without building its variants.
Variant TField::Value() const { return FDataSet.CurrentValueRef(FIndex); }
bool TField::IsNull() const {
  if (const TDbCursor* row = FDataSet.CursorRow()) return row->IsNull(FIndex);
  const Variant& v = FDataSet.CurrentValueRef(FIndex);
  return v.IsNull() || v.IsEmpty();
}
std::string TField::AsString() const {
  if (const TDbCursor* row = FDataSet.CursorRow()) return row->AsString(FIndex);
  return FDataSet.CurrentValueRef(FIndex).AsString();
}
int32_t TField::AsInteger() const {
  if (const TDbCursor* row = FDataSet.CursorRow()) return row->AsInteger(FIndex);
  return FDataSet.CurrentValueRef(FIndex).AsInteger();
}
int64_t TField::AsLargeInt() const { return FDataSet.CurrentValueRef(FIndex).AsInt64(); }
double TField::AsFloat() const {
  if (const TDbCursor* row = FDataSet.CursorRow()) return row->AsFloat(FIndex);
  return FDataSet.CurrentValueRef(FIndex).AsFloat();
}
bool TField::AsBoolean() const { return FDataSet.CurrentValueRef(FIndex).AsBoolean(); }
TDateTime TField::AsDateTime() const { return FDataSet.CurrentValueRef(FIndex).AsDateTime(); }

TField& TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) throw Exception(Format("Field index out of range (%d)", index));
  return *FItems[static_cast<size_t>(index)];
}

TField* TFields::FindField(const std::string& name) const {
  for (const auto& field : FItems) {
    if (SameText(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TFields::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (!field) throw Exception("Field '" + name + "' not found");
  return *field;
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}
TDataSet::~TDataSet() = default;

void TDataSet::Open() {
  if (FActive && !CommandChanged()) return;
  Close();
  const std::vector<std::string>* columns = nullptr;
  const std::vector<TFieldType>* types = nullptr;
  if (FUniDirectional) {
    FCursor = OpenCursor();
    FCursorEof = !FCursor->Next();
    columns = &FCursor->Columns();
    types = &FCursor->Types();
  } else {
    TDbRows data = OpenRows();
    FData = std::move(data);
    columns = &FData.Columns;
    types = &FData.Types;
  }
  FFields.Clear();
  for (size_t i = 0; i < columns->size(); ++i) {
    const TFieldType type = i < types->size() ? (*types)[i] : ftString;
    FFields.Add(std::make_unique<TField>(*this, static_cast<int>(i), (*columns)[i], type));
  }
  FRow = 0;
  FBof = true;
  FActive = true;
}

void TDataSet::Close() {
  FActive = false;
  FFields.Clear();
  FCursor.reset();
  FCursorEof = true;
  FData = TDbRows{};
  FRow = 0;
  FBof = true;
}

std::unique_ptr<TDbCursor> TDataSet::OpenCursor() {
  throw Exception("The dataset cannot read its rows one at a time");
}

void TDataSet::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close();
  }
}

void TDataSet::CheckActive() const {
  if (!FActive) throw Exception("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBidirectional() const {
  if (FCursor) throw Exception("Operation not allowed on a unidirectional dataset");
}

void TDataSet::First() {
  CheckActive();
  if (FCursor && FRow > 0) CheckBidirectional();
  FRow = 0;
  FBof = true;
}

void TDataSet::Next() {
  CheckActive();
  if (FCursor) {
    if (!FCursorEof) {
      FCursorEof = !FCursor->Next();
      ++FRow;
    }
  } else if (FRow < static_cast<int>(FData.Rows.size())) {
    ++FRow;
  }
  FBof = false;
}

void TDataSet::Prior() {
  CheckActive();
  CheckBidirectional();
  if (FRow > 0) {
    --FRow;
  } else {
    FBof = true;
  }
}

void TDataSet::Last() {
  CheckActive();
  CheckBidirectional();
  FRow = FData.Rows.empty() ? 0 : static_cast<int>(FData.Rows.size()) - 1;
  FBof = FData.Rows.empty();
}

bool TDataSet::Eof() const {
  if (!FActive) return true;
  return FCursor ? FCursorEof : FRow >= static_cast<int>(FData.Rows.size());
}
bool TDataSet::Bof() const { return !FActive || FBof; }

bool TDataSet::IsEmpty() const {
  CheckActive();
  return FCursor ? FRow == 0 && FCursorEof : FData.Rows.empty();
}

int TDataSet::RecordCount() const {
  CheckActive();
  CheckBidirectional();
  return static_cast<int>(FData.Rows.size());
}

int TDataSet::RecNo() const {
  CheckActive();
  return Eof() ? 0 : FRow + 1;
}

Variant TDataSet::CurrentValue(int column) const { return CurrentValueRef(column); }

const Variant& TDataSet::CurrentValueRef(int column) const {
  static const Variant null = Variant::Null();
  if (Eof()) return null;
  const std::vector<Variant>& row = FCursor ? FCursor->Row() : FData.Rows[static_cast<size_t>(FRow)];
  if (column < 0 || column >= static_cast<int>(row.size())) return null;
  return row[static_cast<size_t>(column)];
}
