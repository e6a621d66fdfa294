// The task's link to the host's Tuxedo domain: the workstation client's entry
// points, session start for the calling thread, the local address and the two
// service-call wrappers of the host's function library. Problems of this
// layer go to the service-call log "CallService" beside the host executable.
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
  int (*tpgetctxt)(int32_t* context, long flags) = nullptr;  // context functions' module
};
const TTuxedoEntryPoints& TuxedoEntryPoints();
// Any entry point the loader resolves, by name (null when unresolved), the
// ones the task only resolves included.
FARPROC TuxedoEntryPoint(const std::string& name);

// Loads the workstation client and resolves its entry points; the library's
// start-up calls it once, and it clears the cached names. On the three main
// trading hosts a missing client raises Exception ("找不到文件wtuxws32.dll,
// ..."), which stops the library load; elsewhere the entry points stay null
// and a later call raises.
void LoadTuxedoClient();
// Library unload: frees the call log (its queued lines are written) and
// clears the cached names.
void UnloadTuxedoClient();

// Starts a Tuxedo session for the calling thread, ending its previous one.
// 0 on success; -1 with ErrorText "服务初始化失败(TPInit)!\r\n错误号:<n><text>"
// after Tries attempts 50 ms apart. Raises when an entry point is missing.
// The password comes from TUXEDO_PASS and appears in no text or log.
int TuxedoInit(int Tries, std::string& ErrorText);

// The local network address from "hobrantil.dll" (IPv6 when q57_ip6=1);
// "0.0.0.0" and a call-log line when it cannot be had. Never raises.
std::string GetComputerLocalIP();

// Tells the host executable's optional "running_log" export of a service
// call; the export is searched at most three times. Never raises.
void TraceServiceCall(const std::string& ServiceName);

// Service calls through the host's function library (uHostFunctions.h),
// traced first. CallServiceE: 0 means success. CallService2C: 0 or more
// means success. Raise when the function library or its function is missing.
int CallServiceE(const std::string& ServiceName, const std::string& Input, std::string& Output);
int CallService2C(const std::string& ServiceName, const std::string& Input, std::string& Output,
                  BYTE Flags);
