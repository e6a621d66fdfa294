// The task's link to the host's Tuxedo domain: the workstation client's entry
// points, session start for the calling thread, the local address and the two
// service-call wrappers of the host's function library.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/Windows.h"

// Entry points of the workstation client the task calls; each is null when
// the client or the export is missing. Resolved once by LoadTuxedoClient.
struct TTuxedoEntryPoints {
  int (*tpinit)(char* tpinitBuffer) = nullptr;
  int (*tpterm)() = nullptr;
  char* (*tpalloc)(const char* type, const char* subtype, long size) = nullptr;
  void (*tpfree)(char* buffer) = nullptr;
  int (*gettperrno)() = nullptr;
  const char* (*tpstrerror)(int err) = nullptr;
  int (*tpgetctxt)(intptr_t* context, long flags) = nullptr;
};
const TTuxedoEntryPoints& TuxedoEntryPoints();

// Loads the workstation client and resolves its entry points; the library's
// start-up calls it once. On the three main trading hosts a missing client
// raises Exception ("找不到文件wtuxws32.dll, ..."), which stops the library
// load; elsewhere the entry points stay null and a later call fails.
void LoadTuxedoClient();
// Library unload: frees the call log and clears the cached names.
void UnloadTuxedoClient();

// Starts a Tuxedo session for the calling thread, ending its previous one.
// 0 on success; -1 with ErrorText "服务初始化失败(TPInit)!\r\n错误号:..." after
// Tries attempts 50 ms apart.
int TuxedoInit(int Tries, std::string& ErrorText);

// The local network address from "hobrantil.dll" (IPv6 when q57_ip6=1);
// "0.0.0.0" when it cannot be had. Never raises.
std::string GetComputerLocalIP();

// Tells the host executable's optional "running_log" export of a service
// call. Never raises.
void TraceServiceCall(const std::string& ServiceName);

// Service calls through the host's function library "q5pubfunc.dll".
// CallServiceE: 0 means success. CallService2C: 0 or more means success.
int CallServiceE(const std::string& ServiceName, const std::string& Input, std::string& Output);
int CallService2C(const std::string& ServiceName, const std::string& Input, std::string& Output,
                  BYTE Flags);
