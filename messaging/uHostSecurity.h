// The host's security settings, exported by the host executable itself as
// "GetSecurityLevel", "GetCertFile" and "GetCertPass": each assigns a text
// through the address it is given,
//   extern "C" void GetSecurityLevel(std::string* Value);
#pragma once

#include <string>

#include "platform/win/Windows.h"

// Raises "未找到文件<module>" or "<module>文件中未找到函数<name>", module
// being the host executable's file name.
FARPROC GetSecurityProc(const char* Name);
std::string GetSecurityLevel();
std::string GetCertFile();
std::string GetCertPass();
