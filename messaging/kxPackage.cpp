#include "messaging/kxPackage.h"

TkxPackage::TkxPackage() { Clear(); }

TkxPackage::~TkxPackage() = default;

void TkxPackage::Clear() { FEntries.clear(); }

void TkxPackage::SetValue(const std::string& Name, const std::string& Value) {
  for (TEntry& entry : FEntries) {
    if (entry.Name == Name) {
      entry.Value = Value;
      return;
    }
  }
  FEntries.push_back({Name, Value});
}

bool TkxPackage::GetValue(const std::string& Name, std::string& Value) const {
  for (const TEntry& entry : FEntries) {
    if (entry.Name == Name) {
      Value = entry.Value;
      return true;
    }
  }
  return false;
}

// Each pass drops at least the "<" and ">" of one item (or two characters of
// a text without a closing tag), so the loop always ends.
void TkxPackage::SetText(const std::string& Text) {
  std::string s = Text;
  while (!s.empty()) {
    const size_t open = s.find('<');
    if (open != std::string::npos) s.erase(0, open + 1);
    const size_t nameEnd = s.find('>');
    const std::string name = nameEnd == std::string::npos ? std::string() : s.substr(0, nameEnd);
    const std::string close = "</" + name + ">";
    const size_t valueStart = name.size() + 1;
    const size_t k = s.find(close);
    std::string value;
    std::string rest;
    if (k != std::string::npos) {
      if (k >= valueStart) value = s.substr(valueStart, k - valueStart);
      rest = s.substr(k + close.size());
    } else if (s.size() > name.size() + 2) {
      rest = s.substr(name.size() + 2);
    }
    SetValue(name, value);
    s = std::move(rest);
  }
}
