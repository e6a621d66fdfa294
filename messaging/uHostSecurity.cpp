#include "messaging/uHostSecurity.h"

#include "platform/rtl/SysUtils.h"

namespace {

using TSecurityText = void (*)(std::string* Value);

std::string SecurityText(const char* name) {
  std::string value;
  reinterpret_cast<TSecurityText>(GetSecurityProc(name))(&value);
  return value;
}

}  // namespace

FARPROC GetSecurityProc(const char* Name) {
  const std::string module = ExtractFileName(GetHostExePath());
  // The host executable is the main program, always loaded.
  HMODULE handle = GetModuleHandle(nullptr);
  if (!handle) throw Exception("未找到文件" + module);
  FARPROC proc = GetProcAddress(handle, Name);
  if (!proc) throw Exception(module + "文件中未找到函数" + Name);
  return proc;
}

std::string GetSecurityLevel() { return SecurityText("GetSecurityLevel"); }
std::string GetCertFile() { return SecurityText("GetCertFile"); }
std::string GetCertPass() { return SecurityText("GetCertPass"); }
