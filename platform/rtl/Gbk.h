// GBK (code page 936) character rule: a lead byte 0x81..0xFE followed by a
// trail byte 0x40..0xFE other than 0x7F is one double-byte character; every
// other byte stands alone. Positions are classified by scanning from the
// start of the text, since a trail byte can look like a lead byte or ASCII.
#pragma once

#include <cstddef>
#include <string>

bool IsDBCSLeadByte(unsigned char b);
bool IsDBCSTrailByte(unsigned char b);
// Index of the character after the one at i (i + 1 or i + 2, clipped to size).
size_t NextCharIndex(const std::string& s, size_t i);
// Index of the first byte of the character that ends at i (0 for i = 0).
size_t PreviousCharIndex(const std::string& s, size_t i);
// The first position where part occurs starting at a character's first
// byte; npos when there is none. Bytes that straddle two characters never
// match.
size_t FindWholeChars(const std::string& s, const std::string& part);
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
