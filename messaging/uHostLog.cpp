#include "messaging/uHostLog.h"

#include <mutex>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

using TKxWriteLogProc = int (*)(const char* Line, const char* Reserved, int32_t Flags);

struct THostLogLibrary {
  std::mutex Lock;
  HMODULE Module = nullptr;
  TKxWriteLogProc Write = nullptr;
};

THostLogLibrary& Library() {
  static THostLogLibrary library;
  return library;
}

TKxWriteLogProc HostLogProc() {
  THostLogLibrary& library = Library();
  std::lock_guard<std::mutex> guard(library.Lock);
  if (library.Module && library.Write) return library.Write;
  if (!library.Module) library.Module = LoadLibrary("dolmirant.dll");
  if (!library.Module) throw Exception("dolmirant.dll不存在");
  library.Write = reinterpret_cast<TKxWriteLogProc>(GetProcAddress(library.Module, "kxwritelog"));
  if (!library.Write) throw Exception("kxwritelog函数不存在");
  return library.Write;
}

}  // namespace

std::string HostIniFileNameFor(const std::string& exe) {
  const std::string upper = UpperCase(exe);
  if (upper.find("VOSKADER.EXE") != std::string::npos || upper.find("PROC") != std::string::npos)
    return ExtractFilePath(exe) + "RuVorazeVuri.ini";
  return ChangeFileExt(exe, ".ini");
}

std::string GetHostIniFileName() {
  static const std::string name = HostIniFileNameFor(GetHostExePath());
  return name;
}

int32_t GetHostLogLevel() { return TIniFile(GetHostIniFileName()).ReadInteger("common", "LogLevel", 0); }

void WriteHostLog(const std::string& Text) { HostLogProc()(Text.c_str(), "", 0); }

void WriteHostLogLevel(int32_t Level, const std::string& Text) {
  if (Level <= GetHostLogLevel()) WriteHostLog(Text);
}
