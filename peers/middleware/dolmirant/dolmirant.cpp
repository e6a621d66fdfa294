// The host log library (libdolmirant.so, "dolmirant.dll"): "kxwritelog"
// appends one line to the host's log file "Logs/HostLog.log" beside the host
// executable, CR LF ended.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

extern "C" __attribute__((visibility("default"))) int kxwritelog(const char* line, const char*, int32_t) {
  static std::mutex lock;
  const std::string folder = GetHostExeFolder() + "Logs/";
  std::lock_guard<std::mutex> guard(lock);
  if (!ForceDirectories(folder)) return -1;
  FILE* file = std::fopen((folder + "HostLog.log").c_str(), "ab");
  if (!file) return -1;
  std::fprintf(file, "%s\r\n", line ? line : "");
  std::fclose(file);
  return 0;
}
