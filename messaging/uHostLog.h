// The host log: one line at a time through "kxwritelog" of the host library
// "dolmirant.dll", at a level the host configures.
#pragma once

#include <cstdint>
#include <string>

// "RuVorazeVuri.ini" beside the host when the host's path holds
// "VOSKADER.EXE" or "PROC" (in any case), else the host's own ini file.
// Computed once, from the host's path at the first call.
std::string GetHostIniFileName();
// The same rule for a given executable path.
std::string HostIniFileNameFor(const std::string& ExePath);
// Section "common" key "LogLevel" of GetHostIniFileName (default 0), read
// at every call.
int32_t GetHostLogLevel();
// Raises "dolmirant.dll不存在" or "kxwritelog函数不存在"; what was found
// stays for the life of the process.
void WriteHostLog(const std::string& Text);
// WriteHostLog when Level <= GetHostLogLevel().
void WriteHostLogLevel(int32_t Level, const std::string& Text);
