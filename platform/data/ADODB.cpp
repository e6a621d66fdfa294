#include "platform/data/ADODB.h"

#include <algorithm>

#include "platform/data/DbSession.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsInput(TParameterDirection d) { return d == pdInput || d == pdInputOutput || d == pdUnknown; }
bool IsOutput(TParameterDirection d) { return d == pdOutput || d == pdInputOutput || d == pdReturnValue; }

// Digits after an optional sign, nothing else: no blank, point or exponent.
bool IsIntegerText(const std::string& text) {
  const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The value of an integer parameter, within [min, max]: a text must be an
// integer as it stands, a real is rounded as Variant rounds it. Anything
// else fails the statement rather than binding another number.
int64_t WholeNumber(const TParameter& p, int64_t min, int64_t max) {
  const Variant& v = p.Value;
  int64_t value = 0;
  bool valid = true;
  if (v.VarType() == TVarType::varString) {
    valid = IsIntegerText(v.AsString()) && TryStrToInt64(v.AsString(), value);
  } else {
    try {
      value = v.AsInt64();
    } catch (const EConvertError&) {
      valid = false;
    }
  }
  if (!valid || value < min || value > max) {
    throw EConvertError("'" + v.AsString() + "' is not a valid integer value for parameter " + p.Name);
  }
  return value;
}

// The parameter's value as its declared type.
Variant Converted(const TParameter& p) {
  const Variant& v = p.Value;
  if (v.IsNull() || v.IsEmpty()) return Variant::Null();
  switch (p.DataType) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo:
      return Variant(v.AsString());
    case ftSmallint:
      return Variant(static_cast<int32_t>(WholeNumber(p, INT16_MIN, INT16_MAX)));
    case ftWord:
      return Variant(static_cast<int32_t>(WholeNumber(p, 0, UINT16_MAX)));
    case ftInteger: case ftAutoInc:
      return Variant(static_cast<int32_t>(WholeNumber(p, INT32_MIN, INT32_MAX)));
    case ftLargeint:
      return Variant(WholeNumber(p, INT64_MIN, INT64_MAX));
    case ftFloat: case ftCurrency: case ftBCD:
      return Variant(v.AsFloat());
    case ftBoolean:
      return Variant(v.AsBoolean());
    case ftDate: case ftTime: case ftDateTime:
      return Variant::FromDate(v.AsDateTime());
    default:
      return v;
  }
}

}  // namespace

// --- TParameters ---------------------------------------------------------

TParameter& TParameters::Items(int index) {
  if (index < 0 || index >= Count()) throw Exception(Format("Parameter index out of range (%d)", index));
  return *FItems[static_cast<size_t>(index)];
}

TParameter* TParameters::FindParam(const std::string& name) {
  for (const auto& p : FItems) {
    if (SameText(p->Name, name)) return p.get();
  }
  return nullptr;
}

TParameter& TParameters::ParamByName(const std::string& name) {
  TParameter* p = FindParam(name);
  if (!p) throw Exception("Parameter '" + name + "' not found");
  return *p;
}

TParameter& TParameters::AddParameter() {
  FItems.push_back(std::make_unique<TParameter>());
  return *FItems.back();
}

TParameter& TParameters::CreateParameter(const std::string& name, TFieldType dataType,
                                         TParameterDirection direction, int size,
                                         const Variant& value) {
  TParameter& p = AddParameter();
  p.Name = name;
  p.DataType = dataType;
  p.Direction = direction;
  p.Size = size;
  p.Value = value;
  return p;
}

void TParameters::Rebuild(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<TParameter>> old = std::move(FItems);
  FItems.clear();
  int position = 0;
  for (const std::string& n : names) {
    ++position;
    const std::string name = n.empty() ? "Param" + IntToStr(position) : n;
    auto kept = std::find_if(old.begin(), old.end(),
                             [&](const auto& p) { return p && SameText(p->Name, name); });
    if (kept != old.end()) {
      FItems.push_back(std::move(*kept));
    } else {
      FItems.push_back(std::make_unique<TParameter>());
      FItems.back()->Name = name;
    }
  }
}

// --- TADOConnection ------------------------------------------------------

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner) {}

TADOConnection::~TADOConnection() {
  for (TCustomADODataSet* ds : std::vector<TCustomADODataSet*>(FDataSets)) ds->ConnectionGone();
}

void TADOConnection::SetConnectionString(const std::string& connectionString) {
  Close();
  FConnectionString = connectionString;
}

void TADOConnection::SetConnected(bool connected) {
  if (connected) {
    Open();
  } else {
    Close();
  }
}

void TADOConnection::Open() {
  if (!FSession) FSession = OpenDbSession(FConnectionString);
}

void TADOConnection::Close() {
  for (TCustomADODataSet* ds : FDataSets) ds->Close();
  FSession.reset();
}

TDbSession& TADOConnection::Session() {
  Open();
  return *FSession;
}

void TADOConnection::Attach(TCustomADODataSet* dataSet) { FDataSets.push_back(dataSet); }

void TADOConnection::Detach(TCustomADODataSet* dataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), dataSet), FDataSets.end());
}

// --- TCustomADODataSet ---------------------------------------------------

TCustomADODataSet::TCustomADODataSet(TComponent* owner) : TDataSet(owner) {}

TCustomADODataSet::~TCustomADODataSet() {
  Close();
  if (FConnection) FConnection->Detach(this);
}

void TCustomADODataSet::SetConnection(TADOConnection* connection) {
  Close();
  if (FConnection) FConnection->Detach(this);
  FConnection = connection;
  if (FConnection) {
    FConnection->Attach(this);
    FOwnSession.reset();
    FOwnConnectionString.clear();
  }
}

void TCustomADODataSet::SetConnectionString(const std::string& connectionString) {
  SetConnection(nullptr);
  FOwnSession.reset();
  FOwnConnectionString = connectionString;
}

const std::string& TCustomADODataSet::ConnectionString() const {
  return FConnection ? FConnection->ConnectionString() : FOwnConnectionString;
}

void TCustomADODataSet::ConnectionGone() {
  Close();
  FConnection = nullptr;
}

TDbSession& TCustomADODataSet::Session() {
  if (FConnection) return FConnection->Session();
  if (FOwnConnectionString.empty()) throw Exception("Missing Connection or ConnectionString");
  if (!FOwnSession) FOwnSession = OpenDbSession(FOwnConnectionString);
  return *FOwnSession;
}

std::vector<TDbParam> TCustomADODataSet::BoundValues() {
  std::vector<TDbParam> values;
  TParameters& params = Parameters();
  for (int i = 0; i < params.Count(); ++i) {
    const TParameter& p = params.Items(i);
    values.emplace_back(p.Name, Converted(p));
  }
  return values;
}

// --- TADOQuery -----------------------------------------------------------

TADOQuery::TADOQuery(TComponent* owner) : TCustomADODataSet(owner) {}
TADOQuery::~TADOQuery() = default;

std::string TADOQuery::StatementText() const { return FSQL.Text(); }

bool TADOQuery::CommandChanged() const { return StatementText() != FOpenedSql; }

TParameters& TADOQuery::Parameters() {
  TParameters& params = TCustomADODataSet::Parameters();
  const std::string sql = StatementText();
  if (sql != FParsedSql) {
    params.Rebuild(SqlParameterNames(sql));
    FParsedSql = sql;
  }
  return params;
}

TDbRows TADOQuery::OpenRows() {
  std::vector<TDbParam> values = BoundValues();
  FOpenedSql = StatementText();
  return Session().Query(FOpenedSql, values);
}

std::unique_ptr<TDbCursor> TADOQuery::OpenCursor() {
  std::vector<TDbParam> values = BoundValues();
  FOpenedSql = StatementText();
  return Session().OpenCursor(FOpenedSql, values);
}

int TADOQuery::ExecSQL() {
  Close();
  std::vector<TDbParam> values = BoundValues();
  return Session().Execute(StatementText(), values);
}

// --- TADOStoredProc ------------------------------------------------------

TADOStoredProc::TADOStoredProc(TComponent* owner) : TCustomADODataSet(owner) {}
TADOStoredProc::~TADOStoredProc() = default;

void TADOStoredProc::SetProcedureName(const std::string& name) {
  Close();
  FProcedureName = name;
}

void TADOStoredProc::ExecProc() {
  TParameters& params = Parameters();
  std::vector<Variant> inputs;
  TParameter* output = nullptr;
  for (int i = 0; i < params.Count(); ++i) {
    TParameter& p = params.Items(i);
    if (IsInput(p.Direction)) inputs.push_back(Converted(p));
    if (!output && IsOutput(p.Direction)) output = &p;
  }
  Variant result = Session().CallProcedure(FProcedureName, inputs);
  if (output) output->Value = std::move(result);
}

TDbRows TADOStoredProc::OpenRows() {
  throw Exception("Stored procedure " + FProcedureName + " returns no rows; use ExecProc");
}
