#include "host_services/Tuxedo.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "host_services/U_WriteLogEx.h"
#include "host_services/uHostExe.h"
#include "host_services/uHostFunctions.h"
#include "platform/rtl/SysUtils.h"

namespace {

const char* const kClientModule = "wtuxws32.dll";
const char* const kContextModule = "libwsc.dll";

// Of the primary module, resolved in every case.
const char* const kPrimaryNames[] = {
    "tpinit", "tpterm",     "tpchkauth",   "tpfree",     "tpalloc",   "tpcall",  "Fget",      "Fchg",
    "Fadd",   "gettperrno", "gettpurcode", "tpstrerror", "tpgetrply", "tpacall", "tuxgetenv", "tuxputenv"};
// Of the context module, when there is one.
const char* const kContextNames[] = {"tpgetctxt", "tpsetctxt", "tpconnect", "tpclose", "tpcallconnid"};
// Of the primary module, only when the client sits in the host's folder.
const char* const kFullClientNames[] = {
    "tpinitex",        "tpsetcontxt",   "tpcallex",       "setsafecfg",      "setproxy",     "regpushclient",
    "unregpushclient", "subscribe",     "unsubscribe",    "pushmsg",         "getconnectstate", "tpconnectex",
    "tpcallfundno",    "tpcallfundnoex", "tpcallfundnoex2", "tpacallfundno", "tpallterm"};

// TPINIT layout: usrname, cltname and passwd of 32 bytes each, flags.
constexpr size_t kInitSize = 256;
constexpr size_t kUsrnameOffset = 0, kCltnameOffset = 32, kPasswdOffset = 64, kFlagsOffset = 128;
constexpr size_t kNameField = 32;
constexpr int32_t kMultiContexts = 32;

using PRunningLog = int (*)(const char* module, const char* reserved, const char* service);
using PGetIp = int (*)(int family, char* address, char* reserved);

struct TTuxedoUnit {
  std::mutex Lock;  // guards what the service-call path may touch from several threads
  TTuxedoEntryPoints Entry;
  std::map<std::string, FARPROC> Resolved;
  std::string OwnFileName;
  std::string UserName, ClientName;
  PRunningLog RunningLog = nullptr;
  int TraceAttemptsLeft = 2;
  std::unique_ptr<TkxWriteLogEx> CallLog;
};

TTuxedoUnit& Unit() {
  static TTuxedoUnit unit;
  return unit;
}

void CallLogLine(const std::string& text) {
  try {
    TTuxedoUnit& unit = Unit();
    std::lock_guard<std::mutex> guard(unit.Lock);
    if (!unit.CallLog) unit.CallLog = std::make_unique<TkxWriteLogEx>("CallService", "", 200.0, "");
    unit.CallLog->AddLog(text, "", 0);
  } catch (...) {
    // The call log is the last place problems can go.
  }
}

// "x.dll" is the file libx.so.
std::string ModuleFile(const std::string& moduleName) {
  std::string stem = moduleName;
  if (stem.size() > 4 && LowerCase(stem.substr(stem.size() - 4)) == ".dll") stem.resize(stem.size() - 4);
  return "lib" + stem + ".so";
}

HMODULE LoadedOrLoad(const char* name) {
  HMODULE module = GetModuleHandle(name);
  return module ? module : LoadLibrary(name);
}

bool IsMainTradingHost() { return HostExeIs({"dudavi", "zuvk", "jorvtrader"}); }

template <typename F>
F As(FARPROC proc) {
  return reinterpret_cast<F>(proc);
}

template <typename F>
F Need(F entry, const char* name) {
  if (!entry) throw Exception(std::string("Tuxedo 客户端函数 [ ") + name + " ] 未加载");
  return entry;
}

void ResolveInto(TTuxedoUnit& unit, HMODULE module, const char* const* names, size_t count) {
  for (size_t i = 0; i < count; ++i) unit.Resolved[names[i]] = module ? GetProcAddress(module, names[i]) : nullptr;
}

// Writes text, cut to maxLength bytes, NUL-terminated into a field.
void PutField(char* buffer, size_t offset, const std::string& text, size_t maxLength) {
  const size_t n = std::min(text.size(), maxLength);
  std::memcpy(buffer + offset, text.data(), n);
  buffer[offset + n] = '\0';
}

class TTpBuffer {
 public:
  TTpBuffer(char* buffer, void (*free)(char*)) : FBuffer(buffer), FFree(free) {}
  ~TTpBuffer() {
    std::memset(FBuffer + kPasswdOffset, 0, kNameField);  // no password left behind in freed memory
    FFree(FBuffer);
  }
  TTpBuffer(const TTpBuffer&) = delete;
  TTpBuffer& operator=(const TTpBuffer&) = delete;
  char* Get() const { return FBuffer; }

 private:
  char* FBuffer;
  void (*FFree)(char*);
};

// The cached user and client names; computed again while the client name is empty.
void SessionNames(std::string& userName, std::string& clientName) {
  TTuxedoUnit& unit = Unit();
  {
    std::lock_guard<std::mutex> guard(unit.Lock);
    if (!unit.ClientName.empty()) {
      userName = unit.UserName;
      clientName = unit.ClientName;
      return;
    }
  }
  try {
    userName = (IntToStr(GetCurrentProcessId()) + ":" + ExtractFileName(GetHostExePath())).substr(0, 30);
    clientName = GetComputerLocalIP().substr(0, 30);
  } catch (...) {
    clientName.clear();
  }
  std::lock_guard<std::mutex> guard(unit.Lock);
  unit.UserName = userName;
  unit.ClientName = clientName;
}

}  // namespace

const TTuxedoEntryPoints& TuxedoEntryPoints() { return Unit().Entry; }

FARPROC TuxedoEntryPoint(const std::string& name) {
  const auto& resolved = Unit().Resolved;
  auto it = resolved.find(name);
  return it == resolved.end() ? nullptr : it->second;
}

void LoadTuxedoClient() {
  TTuxedoUnit& unit = Unit();
  {
    std::lock_guard<std::mutex> guard(unit.Lock);
    unit.Entry = {};
    unit.Resolved.clear();
    unit.UserName.clear();
    unit.ClientName.clear();
    unit.RunningLog = nullptr;
    unit.TraceAttemptsLeft = 2;
    unit.OwnFileName = ExtractFileName(GetModuleFileNameOf(reinterpret_cast<const void*>(&LoadTuxedoClient)));
  }

  HMODULE primary = LoadedOrLoad(kClientModule);
  if (!primary) {
    if (IsMainTradingHost()) throw Exception("找不到文件wtuxws32.dll, 请确认是否已经安装Tuxedo客户端!");
    return;
  }
  const bool inHostFolder = FileExists(GetHostExeFolder() + ModuleFile(kClientModule));
  HMODULE secondary = nullptr;
  if (inHostFolder) {
    secondary = LoadedOrLoad(kClientModule);
    if (!secondary) throw Exception("请安装Tuxedo客户端程序！");
  } else {
    secondary = LoadedOrLoad(kContextModule);
  }

  std::lock_guard<std::mutex> guard(unit.Lock);
  ResolveInto(unit, primary, kPrimaryNames, std::size(kPrimaryNames));
  ResolveInto(unit, secondary, kContextNames, std::size(kContextNames));
  ResolveInto(unit, inHostFolder ? primary : nullptr, kFullClientNames, std::size(kFullClientNames));
  TTuxedoEntryPoints& e = unit.Entry;
  e.tpinit = As<decltype(e.tpinit)>(unit.Resolved["tpinit"]);
  e.tpterm = As<decltype(e.tpterm)>(unit.Resolved["tpterm"]);
  e.tpalloc = As<decltype(e.tpalloc)>(unit.Resolved["tpalloc"]);
  e.tpfree = As<decltype(e.tpfree)>(unit.Resolved["tpfree"]);
  e.gettperrno = As<decltype(e.gettperrno)>(unit.Resolved["gettperrno"]);
  e.tpstrerror = As<decltype(e.tpstrerror)>(unit.Resolved["tpstrerror"]);
  e.tpgetctxt = As<decltype(e.tpgetctxt)>(unit.Resolved["tpgetctxt"]);
}

void UnloadTuxedoClient() {
  TTuxedoUnit& unit = Unit();
  std::unique_ptr<TkxWriteLogEx> log;
  {
    std::lock_guard<std::mutex> guard(unit.Lock);
    log = std::move(unit.CallLog);
    unit.UserName.clear();
    unit.ClientName.clear();
  }
  // Destroyed outside the lock: its writer threads may take a while.
}

int TuxedoInit(int Tries, std::string& ErrorText) {
  const TTuxedoEntryPoints& tp = TuxedoEntryPoints();
  auto tpinit = Need(tp.tpinit, "tpinit");
  auto tpfree = Need(tp.tpfree, "tpfree");
  Need(tp.tpterm, "tpterm")();
  char* allocated = Need(tp.tpalloc, "tpalloc")("TPINIT", nullptr, kInitSize);
  if (!allocated) throw Exception("tpalloc(TPINIT) 失败");
  TTpBuffer buffer(allocated, tpfree);

  std::string userName, clientName;
  SessionNames(userName, clientName);
  PutField(buffer.Get(), kUsrnameOffset, userName, kNameField - 1);
  PutField(buffer.Get(), kCltnameOffset, clientName, kNameField - 1);
  PutField(buffer.Get(), kPasswdOffset, GetEnvironmentVariable("TUXEDO_PASS"), kNameField - 1);
  std::memcpy(buffer.Get() + kFlagsOffset, &kMultiContexts, sizeof kMultiContexts);

  int code;
  try {
    code = tpinit(buffer.Get());
  } catch (...) {
    code = -99;
  }
  for (int calls = 1; code < 0 && calls < Tries; ++calls) {
    code = tpinit(buffer.Get());
    Sleep(50);
  }
  if (code >= 0) return 0;
  const int err = Need(tp.gettperrno, "gettperrno")();
  const char* text = Need(tp.tpstrerror, "tpstrerror")(err);
  ErrorText = "服务初始化失败(TPInit)!\r\n错误号:" + IntToStr(err) + (text ? text : "");
  return -1;
}

std::string GetComputerLocalIP() {
  std::string result = "0.0.0.0";
  try {
    const int family = GetEnvironmentVariable("q57_ip6") == "1" ? 6 : 4;
    std::unique_ptr<void, BOOL (*)(HMODULE)> library(LoadLibrary("hobrantil.dll"), FreeLibrary);
    if (!library) throw Exception("DLL [ hobrantil.dll ] 加载失败！");
    auto get_ip = As<PGetIp>(GetProcAddress(library.get(), "get_ip"));
    if (!get_ip) throw Exception("DLL [ hobrantil.dll ] 函数 [ get_ip ] 加载失败！");
    char address[257] = {}, reserved[257] = {};
    get_ip(family, address, reserved);
    result.assign(address, strnlen(address, sizeof address));
  } catch (const std::exception& e) {
    CallLogLine(std::string("[GetComputerLocalIP] 函数调用异常：") + e.what());
  }
  return result;
}

void TraceServiceCall(const std::string& ServiceName) {
  try {
    TTuxedoUnit& unit = Unit();
    PRunningLog runningLog;
    std::string ownFileName;
    {
      std::lock_guard<std::mutex> guard(unit.Lock);
      if (!unit.RunningLog) {
        if (unit.TraceAttemptsLeft < 0) return;
        --unit.TraceAttemptsLeft;
      }
      runningLog = unit.RunningLog;
      ownFileName = unit.OwnFileName;
    }
    if (!runningLog) {
      // The host executable's own exports are those of the main program.
      HMODULE host = GetModuleHandle(nullptr);
      if (!host) {
        CallLogLine("[E] 框架加载失败");
        return;
      }
      runningLog = As<PRunningLog>(GetProcAddress(host, "running_log"));
      if (!runningLog) {
        CallLogLine("[E] 框架链路跟踪库函数加载失败, 如未配置，请忽略该提示");
        return;
      }
      std::lock_guard<std::mutex> guard(unit.Lock);
      unit.RunningLog = runningLog;
    }
    runningLog(ownFileName.c_str(), nullptr, ServiceName.c_str());
  } catch (...) {
    // Tracing is optional: nothing of it reaches the service call.
  }
}

int CallServiceE(const std::string& ServiceName, const std::string& Input, std::string& Output) {
  TraceServiceCall(ServiceName);
  return HostFunctions::CallServiceE(ServiceName, Input, Output);
}

int CallService2C(const std::string& ServiceName, const std::string& Input, std::string& Output,
                  BYTE Flags) {
  TraceServiceCall(ServiceName);
  return HostFunctions::CallService2C(ServiceName, Input, Output, Flags);
}
