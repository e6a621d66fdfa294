#include "host_services/uHostExe.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

std::string HostExeName() {
  std::string name = LowerCase(ExtractFileName(GetHostExePath()));
  const std::string extension = ".exe";
  if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
    name.resize(name.size() - extension.size());
  return name;
}

bool HostExeIs(std::initializer_list<const char*> Names) {
  const std::string name = HostExeName();
  for (const char* candidate : Names)
    if (name == candidate) return true;
  return false;
}
