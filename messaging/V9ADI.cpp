#include "messaging/V9ADI.h"

#include <string>

#include "platform/rtl/SysUtils.h"

namespace {

const char* const kLibraryName = "V9ADI.dll";

template <typename T>
T Export(const char* name) {
  return reinterpret_cast<T>(GetV9AdiProc(name));
}

}  // namespace

HMODULE LoadV9Adi() {
  HMODULE module = GetModuleHandle(kLibraryName);
  if (!module) module = LoadLibrary(kLibraryName);
  if (!module) throw Exception("V9ADI.dll找不到");
  return module;
}

FARPROC GetV9AdiProc(const char* Name) {
  FARPROC proc = GetProcAddress(LoadV9Adi(), Name);
  if (!proc) throw Exception(std::string("V9ADI.dll中找不到函数") + Name);
  return proc;
}

IConfigInterface* NewConfig() { return Export<TNewConfig>("NewConfig")(); }

IConnectionInterface* NewConnection(IConfigInterface* Config) {
  return Export<TNewConnection>("NewConnection")(Config);
}

IF2UnPacker* NewUnPacker(const void* Data, int32_t Length) {
  return Export<TNewUnPacker>("NewUnPacker")(Data, Length);
}

ISubscribeParam* NewSubscribeParam() { return Export<TNewSubscribeParam>("NewSubscribeParam")(); }
