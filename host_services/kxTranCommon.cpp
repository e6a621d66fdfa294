#include "host_services/kxTranCommon.h"

#include "host_services/U_ResourceManager.h"
#include "platform/rtl/SysUtils.h"

TStoredPocParameters::TStoredPocParameters(TComponent* AOwner) : TComponent(AOwner) {}
TStoredPocParameters::~TStoredPocParameters() = default;

void TStoredPocParameters::Add(const std::string& Name, TFieldType DataType, TParameterDirection Direction,
                               const Variant& Value) {
  auto item = std::make_unique<kxTranCommon::TParameter>();
  item->Name = Name;
  item->DataType = DataType;
  item->Direction = Direction;
  item->Value = Value;
  FItems.push_back(std::move(item));
}

kxTranCommon::TParameter* TStoredPocParameters::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw Exception("下标越界！取值行超过最大行数！");
  return FItems[static_cast<size_t>(Index)].get();
}

namespace {

// A 64-bit integer unless the text read as a real is another number.
Variant Int64OrFloat(const std::string& text) {
  const double real = StrToFloat(text);
  int64_t integer = 0;
  if (TryStrToInt64(text, integer) && static_cast<double>(integer) == real) return Variant(integer);
  return Variant(real);
}

Variant Int32OrFloat(const std::string& text) {
  int integer = 0;
  if (TryStrToInt(text, integer)) return Variant(static_cast<int32_t>(integer));
  return Variant(StrToFloat(text));
}

}  // namespace

Variant GetSysParameter(int Serial, const Variant& Default) {
  const Variant value =
      QueryFirstValue("select VC_VALUE from tsysparameter a where a.l_serial_no = " + IntToStr(Serial));
  if (value.IsNull() || value.IsEmpty()) return Default;
  const std::string text = value.AsString();
  switch (Default.VarType()) {
    case TVarType::varSmallint: case TVarType::varInteger: case TVarType::varShortInt:
    case TVarType::varByte: case TVarType::varWord: case TVarType::varLongWord:
      return Int32OrFloat(text);
    case TVarType::varSingle: case TVarType::varDouble: case TVarType::varCurrency:
      return Variant(StrToFloat(text));
    case TVarType::varBoolean:
      return Variant(text == "1");
    case TVarType::varInt64:
      return Int64OrFloat(text);
    case TVarType::varString:
      return Variant(text);
    default:
      return Default;
  }
}

void ExecStoredProc(TADOStoredProc* Proc, const std::string& ProcName, TStoredPocParameters* Params) {
  Proc->Close();
  Proc->Parameters().Clear();
  Proc->SetProcedureName(ProcName);
  for (int i = 0; i < Params->Count(); ++i) {
    const kxTranCommon::TParameter* item = Params->Items(i);
    TParameter& parameter = Proc->Parameters().AddParameter();
    parameter.Name = item->Name;
    parameter.DataType = item->DataType;
    parameter.Direction = item->Direction;
    parameter.Value = item->Value;
  }
  Proc->ExecProc();
}
