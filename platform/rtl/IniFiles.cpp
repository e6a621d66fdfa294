/*
 * Reads and edits ini files as lists of lines. No content is cached: each query reads the file
 * again through ReadLines and classifies its lines with ParseLine, so changes made elsewhere are
 * seen at the next call. WriteString changes one line in that list and rewrites the whole file,
 * which keeps comments and unrelated entries in place.
 */
#include "platform/rtl/IniFiles.h"

#include <fstream>
#include <sstream>

#include "platform/rtl/SysUtils.h"

namespace {

struct IniLine {
  enum Kind { Other, Section, Entry } kind = Other;
  std::string name;   // section name or key, trimmed
  std::string value;  // entry value, trimmed
};

// Classifies one line. Blank lines, lines starting with ";", an unclosed "[" and text without "="
// stay Other, which readers skip and WriteString preserves.
IniLine ParseLine(const std::string& raw) {
  IniLine line;
  const std::string t = Trim(raw);
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    if (close != std::string::npos) {
      line.kind = IniLine::Section;
      // Text after the first "]" is ignored.
      line.name = Trim(t.substr(1, close - 1));
    }
    return line;
  }
  // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return line;
  line.kind = IniLine::Entry;
  line.name = Trim(t.substr(0, eq));
  line.value = Trim(t.substr(eq + 1));
  return line;
}

std::vector<std::string> ReadLines(const std::string& fileName) {
  std::vector<std::string> lines;
  // A file that cannot be opened yields no lines, which is how absent files lead to defaults.
  std::ifstream in(fileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode leaves the "\r" of a CRLF ending in place, so it is removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Finds key in section; returns false when absent. The first match wins.
bool Lookup(const std::vector<std::string>& lines, const std::string& section,
            const std::string& key, std::string& value) {
  bool inSection = false;
  for (const std::string& raw : lines) {
    const IniLine line = ParseLine(raw);
    if (line.kind == IniLine::Section) {
      // Set anew at each header, so a later section with the same name is searched too.
      inSection = SameText(line.name, section);
    } else if (inSection && line.kind == IniLine::Entry && SameText(line.name, key)) {
      value = line.value;
      // A value in matching quotes loses them.
      if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
      return true;
    }
  }
  return false;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  std::string value;
  // A key that is present but empty gives an empty string, not def.
  return Lookup(ReadLines(FFileName), section, key, value) ? value : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  // The empty default fails to parse, so an absent key and a malformed value both end in def.
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any nonzero integer is true. Words such as "true" are not integers and give def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
  for (const std::string& raw : ReadLines(FFileName)) {
    const IniLine line = ParseLine(raw);
    if (line.kind == IniLine::Section && SameText(line.name, section)) return true;
  }
  return false;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  std::string value;
  return Lookup(ReadLines(FFileName), section, key, value);
}

// Names come in file order with their spelling kept; a repeated key appears each time.
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  bool inSection = false;
  for (const std::string& raw : ReadLines(FFileName)) {
    const IniLine line = ParseLine(raw);
    if (line.kind == IniLine::Section) inSection = SameText(line.name, section);
    else if (inSection && line.kind == IniLine::Entry) keys.push_back(line.name);
  }
  return keys;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  std::vector<std::string> lines = ReadLines(FFileName);
  const std::string entry = key + "=" + value;
  bool inSection = false;
  // Where a new entry would go: the end of the file until the next header is found, or npos once
  // an existing entry has been replaced.
  size_t sectionEnd = lines.size();
  bool sectionFound = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const IniLine line = ParseLine(lines[i]);
    if (line.kind == IniLine::Section) {
      if (inSection) {
        sectionEnd = i;
        // The search ends with the first section of that name. A key added there is found by
        // Lookup before one in a later section of the same name.
        break;
      }
      inSection = SameText(line.name, section);
      sectionFound = sectionFound || inSection;
    } else if (inSection && line.kind == IniLine::Entry && SameText(line.name, key)) {
      // The whole line is replaced, so the key takes the caller's spelling. Matching outer quotes
      // in value are written as given but removed again on reading.
      lines[i] = entry;
      sectionEnd = std::string::npos;
      break;
    }
  }
  if (sectionEnd != std::string::npos) {
    if (!sectionFound) {
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    } else {
      // Before the blank lines that end the section.
      size_t at = sectionEnd;
      while (at > 0 && Trim(lines[at - 1]).empty()) --at;
      // For "[A]", "x=1", "", "[B]", a new key in A has sectionEnd 3; the blank line moves at back
      // to 2, right after "x=1". The header itself is not blank, so at cannot pass it.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
  }
  // Opening truncates the file, so all lines must have been read before this point. Each line is
  // written back with CRLF, whatever ending it had.
  std::ofstream out(FFileName, std::ios::binary | std::ios::trunc);
  if (!out) throw Exception("Unable to write to " + FFileName);
  for (const std::string& l : lines) out << l << "\r\n";
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, IntToStr(value));
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& fileName) {
  return TIniFile(fileName).ReadString(section, key, def);
}

// More lenient than ReadInteger: "12abc" gives 12 here, but the default there.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& fileName) {
  // Leading digits count, as the system call reads them; none gives the default.
  const std::string s = Trim(TIniFile(fileName).ReadString(section, key, ""));
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  const size_t start = i;
  int64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 0x7FFFFFFF) v = v * 10 + (s[i++] - '0');
  if (i == start) return def;
  return static_cast<int>(negative ? -v : v);
}
