// System parameters and stored-procedure calls of the host's database.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/ADODB.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"

namespace kxTranCommon {

// One parameter of a stored-procedure call.
class TParameter : public TObject {
 public:
  std::string Name;  // as the procedure knows it, e.g. "@astr"
  TFieldType DataType = ftUnknown;
  TParameterDirection Direction = pdInput;
  Variant Value;
};

}  // namespace kxTranCommon

// The parameters of one call, in the order added; owns them.
class TStoredPocParameters : public TComponent {
 public:
  explicit TStoredPocParameters(TComponent* AOwner);
  ~TStoredPocParameters() override;
  void Add(const std::string& Name, TFieldType DataType, TParameterDirection Direction, const Variant& Value);
  // Raises "下标越界！取值行超过最大行数！" for an index outside 0..Count-1.
  kxTranCommon::TParameter* Items(int Index) const;
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<std::unique_ptr<kxTranCommon::TParameter>> FItems;
};

// VC_VALUE of the tsysparameter row Serial (through QueryFirstValue), typed
// after Default: integer types give a 32-bit integer (a real for a text with
// a fraction), reals a real, Boolean true exactly for "1", a 64-bit integer
// that integer (a real when the text is one), text the text; any other type,
// and a missing row or NULL, give Default. A text that is no number raises
// EConvertError.
Variant GetSysParameter(int Serial, const Variant& Default);

// Runs ProcName on Proc with the parameters of Params; output parameters are
// read back from Proc's parameter list. Failures reach the caller.
void ExecStoredProc(TADOStoredProc* Proc, const std::string& ProcName, TStoredPocParameters* Params);
