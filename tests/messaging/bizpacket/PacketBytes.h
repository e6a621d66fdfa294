// Hex dumps of packet bytes for the packet tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace packet_test {

// "21 01 03" -> bytes; blanks are ignored; 'text' between quotes is copied.
inline std::vector<uint8_t> Bytes(const std::string& layout) {
  // Hex digits are taken in pairs, so blanks may stand only between whole bytes: "0000000A" gives
  // four bytes.
  std::vector<uint8_t> out;
  for (size_t i = 0; i < layout.size();) {
    const char c = layout[i];
    if (c == ' ') {
      ++i;
    } else if (c == '\'') {
      // A quoted run needs its closing quote and cannot contain a quote itself. Blanks inside it
      // are kept.
      const size_t close = layout.find('\'', i + 1);
      out.insert(out.end(), layout.begin() + static_cast<long>(i) + 1, layout.begin() + static_cast<long>(close));
      i = close + 1;
    } else {
      out.push_back(static_cast<uint8_t>(std::stoi(layout.substr(i, 2), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

inline std::string Dump(const uint8_t* p, size_t n) {
  std::string s;
  char digits[4];
  for (size_t i = 0; i < n; ++i) {
    // The blank goes before each byte but the first, so 21 and 01 give "21 01". A blank, two
    // digits and the NUL fill the four characters exactly.
    std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", p[i]);
    s += digits;
  }
  return s;
}

inline std::string Dump(const std::vector<uint8_t>& bytes) { return Dump(bytes.data(), bytes.size()); }

}  // namespace packet_test
