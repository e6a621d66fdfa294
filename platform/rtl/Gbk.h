// GBK (code page 936) byte rules. A lead byte is 0x81..0xFE; the byte after it
// is its trail byte, whatever its value.
#pragma once

#include <cstddef>
#include <string>

bool IsDBCSLeadByte(unsigned char b);
// Index of the character after the one at i (i + 1 or i + 2, clipped to size).
size_t NextCharIndex(const std::string& s, size_t i);
// True when byte i is the trail byte of a double-byte character.
bool IsTrailByte(const std::string& s, size_t i);
// Number of characters (a double-byte pair counts once).
size_t CharCount(const std::string& s);
// ASCII-only case mapping that never touches trail bytes.
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);
// Conversions for display on this machine (iconv). Bytes that do not convert
// become "?".
std::string GbkToUtf8(const std::string& gbk);
std::string Utf8ToGbk(const std::string& utf8);
