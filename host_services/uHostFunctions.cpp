#include "host_services/uHostFunctions.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

using PCallServiceE = int (*)(const char*, const char*, std::string*);
using PCallService2C = int (*)(const char*, const char*, std::string*, uint8_t);
using PCompare = bool (*)(double, double);
using PGetCol = void (*)(const char*, int, const char*, std::string*);
using PBox = void (*)(const char*);

const char* const kLibrary = "q5pubfunc.dll";

// An export with its name, null when the library lacks it.
template <typename F>
struct TExport {
  const char* Name;
  F Function = nullptr;
};

class THostFunctionLibrary {
 public:
  THostFunctionLibrary() : FModule(LoadLibrary(kLibrary)) {
    if (!FModule) return;
    Resolve(CallServiceE);
    Resolve(CallService2C);
    Resolve(FEqual);
    Resolve(FMoreThan);
    Resolve(FLessEqual);
    Resolve(FMoreEqual);
    Resolve(kxGetCol);
    Resolve(AppMsgWarn);
    Resolve(AppMsgBox);
  }
  THostFunctionLibrary(const THostFunctionLibrary&) = delete;
  THostFunctionLibrary& operator=(const THostFunctionLibrary&) = delete;

  void CheckLoaded() const {
    if (!FModule) throw Exception(std::string("DLL [ ") + kLibrary + " ] 加载失败！");
  }
  template <typename F>
  F Need(const TExport<F>& entry) const {
    CheckLoaded();
    if (!entry.Function) throw Exception(std::string("DLL [ ") + kLibrary + " ] 函数 [ " + entry.Name + " ] 加载失败！");
    return entry.Function;
  }

  TExport<PCallServiceE> CallServiceE{"_CallServiceE"};
  TExport<PCallService2C> CallService2C{"_CallService2C"};
  TExport<PCompare> FEqual{"_FEqual"};
  TExport<PCompare> FMoreThan{"_FMoreThan"};
  TExport<PCompare> FLessEqual{"_FLessEqual"};
  TExport<PCompare> FMoreEqual{"_FMoreEqual"};
  TExport<PGetCol> kxGetCol{"_kxGetCol"};
  TExport<PBox> AppMsgWarn{"_AppMsgWarn"};
  TExport<PBox> AppMsgBox{"_AppMsgBox"};

 private:
  template <typename F>
  void Resolve(TExport<F>& entry) {
    entry.Function = reinterpret_cast<F>(GetProcAddress(FModule, entry.Name));
  }

  HMODULE FModule;
};

// Loaded once and read-only afterwards, so any thread may call through it.
// Never freed: the host's own library stays loaded as long as the host runs,
// and unloading it with the task library leaves the process's exit running
// into unmapped code.
const THostFunctionLibrary& Library() {
  static const THostFunctionLibrary* library = new THostFunctionLibrary;
  return *library;
}

}  // namespace

void LoadHostFunctions() { Library().CheckLoaded(); }

namespace HostFunctions {

int CallServiceE(const std::string& ServiceName, const std::string& Input, std::string& Output) {
  return Library().Need(Library().CallServiceE)(ServiceName.c_str(), Input.c_str(), &Output);
}

int CallService2C(const std::string& ServiceName, const std::string& Input, std::string& Output, uint8_t Flags) {
  return Library().Need(Library().CallService2C)(ServiceName.c_str(), Input.c_str(), &Output, Flags);
}

bool FEqual(double A, double B) { return Library().Need(Library().FEqual)(A, B); }
bool FMoreThan(double A, double B) { return Library().Need(Library().FMoreThan)(A, B); }
bool FLessEqual(double A, double B) { return Library().Need(Library().FLessEqual)(A, B); }
bool FMoreEqual(double A, double B) { return Library().Need(Library().FMoreEqual)(A, B); }

std::string kxGetCol(const std::string& Text, int Index, const std::string& Separator) {
  std::string part;
  Library().Need(Library().kxGetCol)(Text.c_str(), Index, Separator.c_str(), &part);
  return part;
}

void AppMsgWarn(const std::string& Text) { Library().Need(Library().AppMsgWarn)(Text.c_str()); }
void AppMsgBox(const std::string& Text) { Library().Need(Library().AppMsgBox)(Text.c_str()); }

}  // namespace HostFunctions
