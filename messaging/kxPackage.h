// A reply text of tagged items ("<Name>Value</Name>...") as an ordered list
// of name/value entries. Names are unique and compared byte for byte; values
// are the raw text between the opening and the first matching closing tag.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

class TkxPackage : public TObject {
 public:
  struct TEntry {
    std::string Name;
    std::string Value;
  };

  TkxPackage();
  ~TkxPackage() override;

  // Stores every item of Text with SetValue; entries already present stay.
  // Malformed text never fails: it gives entries with empty names or values.
  void SetText(const std::string& Text);
  // True and Value set when Name is present; otherwise Value is left as it was.
  bool GetValue(const std::string& Name, std::string& Value) const;
  // Replaces the value of an existing name, or appends a new entry.
  void SetValue(const std::string& Name, const std::string& Value);
  virtual void Clear();

  int Count() const { return static_cast<int>(FEntries.size()); }
  const TEntry& Items(int Index) const { return FEntries.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TEntry> FEntries;
};
