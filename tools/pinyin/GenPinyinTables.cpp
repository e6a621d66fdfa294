// Writes the five pinyin-initial tables of the GBK code page as a C++ include
// file. Readings come from ICU's Han-Latin transliterator (one reading per
// character); the characters listed in kExtraReadings get their further
// readings from
// here. Build and run with generate.sh.
#include <iconv.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// Characters with readings of different initials, which the transliterator
// gives only one of: the initials in order, the most common reading first.
const std::map<std::string, std::string> kExtraReadings = {
    {"阿", "ae"}, {"长", "cz"}, {"单", "dcs"}, {"行", "xh"}, {"重", "zc"}, {"参", "cs"},
    {"藏", "cz"}, {"调", "dt"}, {"降", "jx"}, {"乐", "ly"}, {"说", "sy"}, {"曾", "zc"},
    {"折", "zs"}, {"卡", "kq"}, {"便", "bp"}, {"奇", "qj"}, {"尉", "wy"}, {"厦", "sx"},
    {"传", "cz"}, {"解", "jx"}, {"会", "hk"}, {"沈", "sc"}, {"弹", "td"}, {"校", "xj"},
    {"合", "hg"}, {"系", "xj"}, {"区", "qo"}, {"车", "cj"}, {"属", "sz"}, {"率", "ls"},
    {"期", "qj"}, {"省", "sx"}, {"识", "sz"}, {"提", "td"}, {"石", "sd"}, {"盛", "sc"},
    {"给", "gj"}, {"仇", "cq"}, {"查", "cz"}, {"宿", "sx"}, {"券", "qx"},
};

class GbkDecoder {
 public:
  GbkDecoder() : FHandle(iconv_open("UTF-8", "GBK")) {
    if (FHandle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv GBK");
  }
  ~GbkDecoder() { iconv_close(FHandle); }
  GbkDecoder(const GbkDecoder&) = delete;
  GbkDecoder& operator=(const GbkDecoder&) = delete;

  // UTF-8 of one double-byte character, empty when the code has none.
  std::string Decode(int first, int second) const {
    char in[2] = {static_cast<char>(first), static_cast<char>(second)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    if (iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft)
      return std::string();
    return std::string(out, sizeof out - outLeft);
  }

 private:
  iconv_t FHandle;
};

bool IsUnifiedIdeograph(UChar32 c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

class InitialFinder {
 public:
  InitialFinder() {
    UErrorCode status = U_ZERO_ERROR;
    FLatin.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU Han-Latin");
  }

  // The initial of the character's reading, or a blank when it has none.
  char Initial(const std::string& utf8) const {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    if (text.countChar32() != 1 || !IsUnifiedIdeograph(text.char32At(0))) return ' ';
    FLatin->transliterate(text);
    if (text.length() == 0) return ' ';
    UChar c = text.charAt(0);
    if (c >= 'A' && c <= 'Z') c = static_cast<UChar>(c - 'A' + 'a');
    if (c < 'a' || c > 'z' || c == 'i' || c == 'u' || c == 'v') return ' ';
    return static_cast<char>(c);
  }

 private:
  std::unique_ptr<icu::Transliterator> FLatin;
};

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

std::string Cell(const GbkDecoder& gbk, const InitialFinder& finder, int first, int second) {
  std::string cell(3, ' ');
  const std::string utf8 = gbk.Decode(first, second);
  if (utf8.empty()) return cell;
  auto extra = kExtraReadings.find(utf8);
  if (extra != kExtraReadings.end()) cell.replace(0, extra->second.size(), extra->second);
  else cell[0] = finder.Initial(utf8);
  return cell;
}

void WriteTable(std::FILE* out, const TableLayout& table, const GbkDecoder& gbk,
                const InitialFinder& finder) {
  const std::vector<int> seconds = SecondBytes(table.lowSecondBytes);
  std::fprintf(out, "// Table %c: first bytes %02X-%02X, second bytes %s; one row per first byte.\n",
               table.name, table.firstLow, table.firstHigh,
               table.lowSecondBytes ? "40-7E and 80-A0" : "A1-FE");
  std::fprintf(out, "constexpr char kTable%c[] =\n", table.name);
  for (int first = table.firstLow; first <= table.firstHigh; ++first) {
    std::string row;
    for (int second : seconds) row += Cell(gbk, finder, first, second);
    std::fprintf(out, "    \"%s\"%s\n", row.c_str(), first == table.firstHigh ? ";" : "");
  }
  std::fprintf(out, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  GbkDecoder gbk;
  InitialFinder finder;
  std::fprintf(out,
               "// Generated by tools/pinyin/generate.sh: pinyin initials of the GBK\n"
               "// double-byte characters, three bytes per character in code order.\n\n");
  for (const TableLayout& table : kTables) WriteTable(out, table, gbk, finder);
  std::fclose(out);
  return 0;
}
