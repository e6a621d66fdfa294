// Ini files with the lookup rules of GetPrivateProfileString: sections and keys
// match without regard to ASCII case, values are trimmed, the first of two equal
// keys wins, and an absent file, section or key gives the default.
#pragma once

#include <string>
#include <vector>

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  const std::string& FileName() const { return FFileName; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // A value that is not an integer gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names
  // Writes through to the file at once, creating it, the section or the key as needed.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);

 private:
  std::string FFileName;
};

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& fileName);
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& fileName);
