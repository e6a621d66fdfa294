#include "messaging/uHostUtils.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

std::string GetHostOwnIniFileName() { return ChangeFileExt(GetHostExePath(), ".ini"); }

std::string ReadHostIniString(const std::string& Section, const std::string& Key, const std::string& Default) {
  return TIniFile(GetHostOwnIniFileName()).ReadString(Section, Key, Default);
}
