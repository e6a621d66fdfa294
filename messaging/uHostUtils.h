// The host executable's own ini file: its path with the extension replaced by
// ".ini" (appended when the executable has none).
#pragma once

#include <string>

std::string GetHostOwnIniFileName();
// The value, or Default when the file, the section or the key is missing.
std::string ReadHostIniString(const std::string& Section, const std::string& Key, const std::string& Default);
