/*
 * Walks GBK text by whole characters and builds searching, counting, case mapping and conversion
 * on that walk. NextCharIndex is the single step the scans share; starting at index 0 keeps them
 * aligned with character boundaries.
 */
#include "platform/rtl/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

bool IsDBCSLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

bool IsDBCSTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

size_t NextCharIndex(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  // A lead byte at the end, or before an invalid trail byte, counts as one character, so the index
  // still advances and scans end.
  const bool pair = i + 1 < s.size() && IsDBCSLeadByte(static_cast<unsigned char>(s[i])) &&
                    IsDBCSTrailByte(static_cast<unsigned char>(s[i + 1]));
  return i + (pair ? 2 : 1);
}

size_t PreviousCharIndex(const std::string& s, size_t i) {
  size_t start = 0;
  // Scans forward, because a byte's role depends on those before it. For 41 81 41 and i = 3, start
  // moves from 0 to 1, the pair's lead byte.
  for (size_t p = 0; p < i && p < s.size(); p = NextCharIndex(s, p)) start = p;
  return start;
}

size_t FindWholeChars(const std::string& s, const std::string& part) {
  for (size_t p = 0; p <= s.size(); p = NextCharIndex(s, p)) {
    if (s.compare(p, part.size(), part) == 0) return p;
    // NextCharIndex stays at the size once there, so without this break the loop would not end.
    if (p == s.size()) break;
  }
  return std::string::npos;
}

bool IsTrailByte(const std::string& s, size_t i) {
  size_t p = 0;
  while (p < s.size()) {
    const size_t next = NextCharIndex(s, p);
    if (i < next) return i != p;
    p = next;
  }
  return false;
}

size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i = NextCharIndex(s, i)) ++n;
  return n;
}

namespace {

std::string MapAscii(const std::string& s, char from, char to, int delta) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); i = NextCharIndex(out, i)) {
    // Changing out during the scan is harmless: a letter becomes another letter, so no character
    // boundary moves.
    if (out[i] >= from && out[i] <= to) out[i] = static_cast<char>(out[i] + delta);
  }
  return out;
}

// Converts with iconv; an unconvertible byte becomes "?" and conversion goes on.
std::string Convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // Without a converter the input comes back unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    if (r == static_cast<size_t>(-1)) {
      // The full buffer has already been appended to out; src has moved on, so the next round
      // continues there.
      if (errno == E2BIG) continue;
      // Skips one byte per "?", so a three-byte UTF-8 character that GBK lacks gives three of
      // them.
      out += '?';
      ++src;
      --srcLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string AnsiUpperCase(const std::string& s) { return MapAscii(s, 'a', 'z', 'A' - 'a'); }
std::string AnsiLowerCase(const std::string& s) { return MapAscii(s, 'A', 'Z', 'a' - 'A'); }

std::string GbkToUtf8(const std::string& gbk) { return Convert(gbk, "UTF-8", "GBK"); }
std::string Utf8ToGbk(const std::string& utf8) { return Convert(utf8, "GBK", "UTF-8"); }
