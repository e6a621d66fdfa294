#include "platform/data/DB.h"

#include "platform/rtl/SysUtils.h"

TField::TField(TDataSet& dataSet, int index, std::string name, TFieldType type)
    : FDataSet(dataSet), FIndex(index), FName(std::move(name)), FType(type) {}

// The readers convert the row's value in place rather than a copy of it.
Variant TField::Value() const { return FDataSet.CurrentValueRef(FIndex); }
bool TField::IsNull() const {
  const Variant& v = FDataSet.CurrentValueRef(FIndex);
  return v.IsNull() || v.IsEmpty();
}
std::string TField::AsString() const { return FDataSet.CurrentValueRef(FIndex).AsString(); }
int32_t TField::AsInteger() const { return FDataSet.CurrentValueRef(FIndex).AsInteger(); }
int64_t TField::AsLargeInt() const { return FDataSet.CurrentValueRef(FIndex).AsInt64(); }
double TField::AsFloat() const { return FDataSet.CurrentValueRef(FIndex).AsFloat(); }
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
  TDbRows data = OpenRows();
  FData = std::move(data);
  FFields.Clear();
  for (size_t i = 0; i < FData.Columns.size(); ++i) {
    const TFieldType type = i < FData.Types.size() ? FData.Types[i] : ftString;
    FFields.Add(std::make_unique<TField>(*this, static_cast<int>(i), FData.Columns[i], type));
  }
  FRow = 0;
  FBof = true;
  FActive = true;
}

void TDataSet::Close() {
  FActive = false;
  FFields.Clear();
  FData = TDbRows{};
  FRow = 0;
  FBof = true;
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

void TDataSet::First() {
  CheckActive();
  FRow = 0;
  FBof = true;
}

void TDataSet::Next() {
  CheckActive();
  if (FRow < static_cast<int>(FData.Rows.size())) ++FRow;
  FBof = false;
}

void TDataSet::Prior() {
  CheckActive();
  if (FRow > 0) {
    --FRow;
  } else {
    FBof = true;
  }
}

void TDataSet::Last() {
  CheckActive();
  FRow = FData.Rows.empty() ? 0 : static_cast<int>(FData.Rows.size()) - 1;
  FBof = FData.Rows.empty();
}

bool TDataSet::Eof() const { return !FActive || FRow >= static_cast<int>(FData.Rows.size()); }
bool TDataSet::Bof() const { return !FActive || FBof; }

bool TDataSet::IsEmpty() const {
  CheckActive();
  return FData.Rows.empty();
}

int TDataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(FData.Rows.size());
}

int TDataSet::RecNo() const {
  CheckActive();
  return Eof() ? 0 : FRow + 1;
}

Variant TDataSet::CurrentValue(int column) const { return CurrentValueRef(column); }

const Variant& TDataSet::CurrentValueRef(int column) const {
  static const Variant null = Variant::Null();
  if (!FActive || FRow >= static_cast<int>(FData.Rows.size())) return null;
  const std::vector<Variant>& row = FData.Rows[static_cast<size_t>(FRow)];
  if (column < 0 || column >= static_cast<int>(row.size())) return null;
  return row[static_cast<size_t>(column)];
}
