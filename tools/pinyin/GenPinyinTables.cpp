// Writes the five pinyin-initial tables of the GBK code page as a C++ include
// file, and the initials of every reading of each character as a second one
// that the tests check the tables against. Reads the Unicode Han database's
// Unihan_Readings.txt on standard input. Run it through generate.sh.
//
// A cell holds at most three initials, in this order: for a GB2312 level-1
// character the letter of the block GB2312 files it under (that block is
// ordered by reading, so it names the reading the character is sought by);
// then the customary reading (kMandarin); then the further readings in use:
// those of the frequency count kHanyuPinlu, most frequent first, and those
// of the modern dictionary kXHC1983 in its order. The historical dictionary
// kHanyuPinyin gives a reading only to a character none of the others reads:
// its further readings are mostly archaic ones that no user types.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/Gb2312Blocks.h"

namespace {

struct TableLayout {
  char name;
  int firstLow, firstHigh;
  bool lowSecondBytes;  // 40-7E and 80-A0, else A1-FE
};

const TableLayout kTables[] = {
    {'A', 0xB0, 0xD7, false}, {'B', 0xD8, 0xF7, false}, {'C', 0x81, 0xA0, false},
    {'D', 0x81, 0xA0, true},  {'E', 0xB0, 0xFD, true},
};

constexpr size_t kCellSize = 3;

class GbkDecoder {
 public:
  GbkDecoder() : FHandle(iconv_open("UTF-32LE", "GBK")) {
    if (FHandle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv GBK");
  }
  ~GbkDecoder() { iconv_close(FHandle); }
  GbkDecoder(const GbkDecoder&) = delete;
  GbkDecoder& operator=(const GbkDecoder&) = delete;

  // The code point of one double-byte character, 0 when the code has none.
  char32_t Decode(int first, int second) const {
    char in[2] = {static_cast<char>(first), static_cast<char>(second)};
    char32_t out[2] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    if (iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft ||
        outLeft != sizeof out - sizeof(char32_t))
      return 0;
    return out[0];
  }

 private:
  iconv_t FHandle;
};

// Compatibility ideographs and other code points stay blank cells.
bool IsUnifiedIdeograph(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }

// The initial of a syllable in tone-marked pinyin: its first letter without
// the tone mark. A letter that starts no syllable stops the run.
char InitialOf(const std::string& syllable) {
  static const std::map<std::string, char> kMarked = {
      {"ā", 'a'}, {"á", 'a'}, {"ǎ", 'a'}, {"à", 'a'}, {"ē", 'e'}, {"é", 'e'}, {"ě", 'e'},
      {"è", 'e'}, {"ê", 'e'}, {"ế", 'e'}, {"ề", 'e'}, {"ō", 'o'}, {"ó", 'o'}, {"ǒ", 'o'},
      {"ò", 'o'}, {"ń", 'n'}, {"ň", 'n'}, {"ǹ", 'n'}, {"ḿ", 'm'}, {"m̀", 'm'},
  };
  if (syllable.empty()) throw std::runtime_error("empty reading");
  const unsigned char first = static_cast<unsigned char>(syllable[0]);
  char letter = 0;
  if (first < 0x80) {
    letter = static_cast<char>(first >= 'A' && first <= 'Z' ? first - 'A' + 'a' : first);
  } else {
    for (const auto& [marked, plain] : kMarked)
      if (syllable.compare(0, marked.size(), marked) == 0) letter = plain;
  }
  if (letter < 'a' || letter > 'z' || letter == 'i' || letter == 'u' || letter == 'v')
    throw std::runtime_error("no initial in the reading " + syllable);
  return letter;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The readings of one character, by source.
struct Readings {
  std::vector<std::string> mandarin;           // kMandarin: "zhǎng"
  std::vector<std::pair<int, std::string>> pinlu;  // kHanyuPinlu: "zhǎng(1879)"
  std::vector<std::string> xhc;                // kXHC1983: "0121.040:cháng"
  std::vector<std::string> hanyu;              // kHanyuPinyin: "10004.010:kǎo,qiǎo"

  // Every reading in the order of the cell (see the top of the file).
  std::vector<std::string> InOrderOfUse() const {
    std::vector<std::string> result = mandarin;
    std::vector<std::pair<int, std::string>> counted = pinlu;
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : counted) result.push_back(entry.second);
    result.insert(result.end(), xhc.begin(), xhc.end());
    if (result.empty()) result = hanyu;
    return result;
  }

  // Every reading of every source.
  std::vector<std::string> All() const {
    std::vector<std::string> result = InOrderOfUse();
    result.insert(result.end(), hanyu.begin(), hanyu.end());
    return result;
  }
};

std::map<char32_t, Readings> ReadUnihan(std::istream& in) {
  std::map<char32_t, Readings> readings;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab1 = line.find('\t');
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos || line.compare(0, 2, "U+") != 0)
      throw std::runtime_error("unexpected line: " + line);
    const auto code = static_cast<char32_t>(std::stoul(line.substr(2, tab1 - 2), nullptr, 16));
    const std::string field = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::vector<std::string> values = Words(line.substr(tab2 + 1));
    Readings& r = readings[code];
    if (field == "kMandarin") {
      r.mandarin = values;
    } else if (field == "kHanyuPinlu") {
      for (const std::string& v : values) {
        const size_t open = v.find('(');
        r.pinlu.emplace_back(std::stoi(v.substr(open + 1)), v.substr(0, open));
      }
    } else if (field == "kXHC1983" || field == "kHanyuPinyin") {
      // location(s) ":" reading(s) separated by ","
      for (const std::string& v : values) {
        std::istringstream list(v.substr(v.find(':') + 1));
        for (std::string reading; std::getline(list, reading, ',');)
          (field == "kXHC1983" ? r.xhc : r.hanyu).push_back(reading);
      }
    }
  }
  return readings;
}

std::string DistinctInitials(const std::vector<std::string>& syllables, std::string initials = std::string()) {
  for (const std::string& s : syllables) {
    const char c = InitialOf(s);
    if (initials.find(c) == std::string::npos) initials += c;
  }
  return initials;
}

bool IsGb2312Level1(int first, int second) { return first >= 0xB0 && first <= 0xD7 && second >= 0xA1 && second <= 0xFE; }

std::vector<int> SecondBytes(bool low) {
  std::vector<int> bytes;
  if (low) {
    for (int b = 0x40; b <= 0xA0; ++b)
      if (b != 0x7F) bytes.push_back(b);
  } else {
    for (int b = 0xA1; b <= 0xFE; ++b) bytes.push_back(b);
  }
  return bytes;
}

struct Generator {
  const GbkDecoder& gbk;
  const std::map<char32_t, Readings>& readings;
  std::FILE* tables;
  std::FILE* check;
  int blockLetterNotARealReading = 0;

  // The readings of the pair's character, empty for a code point without one.
  const Readings* Find(int first, int second) const {
    const char32_t code = gbk.Decode(first, second);
    if (!IsUnifiedIdeograph(code)) return nullptr;
    const auto found = readings.find(code);
    return found == readings.end() ? nullptr : &found->second;
  }

  std::string Cell(int first, int second) {
    std::string cell(kCellSize, ' ');
    const Readings* r = Find(first, second);
    if (!r) return cell;
    std::string initials;
    if (IsGb2312Level1(first, second)) {
      const char block = static_cast<char>(
          Gb2312Level1Letter(static_cast<unsigned char>(first), static_cast<unsigned char>(second)) - 'A' + 'a');
      initials = std::string(1, block);
      if (DistinctInitials(r->All()).find(block) == std::string::npos) ++blockLetterNotARealReading;
    }
    initials = DistinctInitials(r->InOrderOfUse(), initials);
    cell.replace(0, std::min(initials.size(), kCellSize), initials.substr(0, kCellSize));
    std::string all = DistinctInitials(r->All());
    std::sort(all.begin(), all.end());
    std::fprintf(check, "    {0x%02X%02X, \"%s\"},\n", first, second, all.c_str());
    return cell;
  }

  void WriteTable(const TableLayout& table) {
    const std::vector<int> seconds = SecondBytes(table.lowSecondBytes);
    std::fprintf(tables, "// Table %c: first bytes %02X-%02X, second bytes %s; one row per first byte.\n",
                 table.name, table.firstLow, table.firstHigh, table.lowSecondBytes ? "40-7E and 80-A0" : "A1-FE");
    std::fprintf(tables, "constexpr char kTable%c[] =\n", table.name);
    for (int first = table.firstLow; first <= table.firstHigh; ++first) {
      std::string row;
      for (int second : seconds) row += Cell(first, second);
      std::fprintf(tables, "    \"%s\"%s\n", row.c_str(), first == table.firstHigh ? ";" : "");
    }
    std::fprintf(tables, "\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <source version> <tables file> <readings file> < Unihan_Readings.txt\n", argv[0]);
    return 2;
  }
  try {
    const std::map<char32_t, Readings> readings = ReadUnihan(std::cin);
    std::FILE* tables = std::fopen(argv[2], "w");
    std::FILE* check = std::fopen(argv[3], "w");
    if (!tables || !check) throw std::runtime_error("cannot write the output files");
    const char* header =
        "// Generated by tools/pinyin/generate.sh from Unihan_Readings.txt of\n"
        "// Debian's unicode-data %s; do not edit.\n";
    std::fprintf(tables, header, argv[1]);
    std::fprintf(tables, "// Pinyin initials of the GBK double-byte characters, three bytes per\n"
                         "// character in code order.\n\n");
    std::fprintf(check, header, argv[1]);
    std::fprintf(check, "// The initials of every reading of each GBK character, in letter order.\n"
                        "constexpr struct {\n  unsigned code;\n  const char* initials;\n} kReadingInitials[] = {\n");
    GbkDecoder gbk;
    Generator generator{gbk, readings, tables, check};
    for (const TableLayout& table : kTables) generator.WriteTable(table);
    std::fprintf(check, "};\n");
    std::fclose(tables);
    std::fclose(check);
    std::fprintf(stderr, "level-1 characters filed under a letter none of their readings has: %d\n",
                 generator.blockLetterNotARealReading);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
