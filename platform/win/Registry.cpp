// The current user's registry as an ini-style file: one section per key path
// ("[Software\Dudavi\Login]"), one "name=value" line per value. Key paths and
// value names compare without regard to ASCII case.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/win/WinInternal.h"

namespace {

struct Value {
  std::string name, data;
};
struct Key {
  std::string path;  // normalised: no leading or trailing "\"
  std::vector<Value> values;
};
using Hive = std::vector<Key>;

// Load-modify-save runs under this lock, so threads of the process do not
// lose each other's writes.
std::mutex& HiveMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::string Normalise(const std::string& path) {
  size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) return std::string();
  size_t last = path.find_last_not_of('\\');
  return path.substr(first, last - first + 1);
}

// A key below (or equal to) parent.
bool Within(const std::string& path, const std::string& parent) {
  if (path.size() < parent.size() || !SameText(path.substr(0, parent.size()), parent)) return false;
  return path.size() == parent.size() || path[parent.size()] == '\\';
}

Hive Load() {
  Hive hive;
  std::ifstream in(GetRegistryFileName(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      hive.push_back(Key{Normalise(line.substr(1, line.size() - 2)), {}});
    } else if (!hive.empty()) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) hive.back().values.push_back(Value{line.substr(0, eq), line.substr(eq + 1)});
    }
  }
  return hive;
}

void MakeFolders(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    mkdir(file.substr(0, slash).c_str(), 0700);
}

void Save(const Hive& hive) {
  const std::string file = GetRegistryFileName();
  MakeFolders(file);
  const std::string temp = file + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const Key& key : hive) {
      out << '[' << key.path << "]\n";
      for (const Value& v : key.values) out << v.name << '=' << v.data << '\n';
    }
    if (!out.flush()) throw Exception("Failed to write the registry file " + file);
  }
  chmod(temp.c_str(), 0600);
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    std::remove(temp.c_str());
    throw Exception("Failed to write the registry file " + file);
  }
}

Key* FindKey(Hive& hive, const std::string& path) {
  for (Key& key : hive)
    if (SameText(key.path, path)) return &key;
  return nullptr;
}

bool AnyKeyWithin(const Hive& hive, const std::string& path) {
  for (const Key& key : hive)
    if (Within(key.path, path)) return true;
  return false;
}

const Value* FindValue(const Key& key, const std::string& name) {
  for (const Value& v : key.values)
    if (SameText(v.name, name)) return &v;
  return nullptr;
}

bool Storable(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::string GetRegistryFileName() {
  const std::string explicitFile = GetEnvironmentVariable("KX_REGISTRY_FILE");
  if (!explicitFile.empty()) return explicitFile;
  std::string config = GetEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.empty()) config = GetEnvironmentVariable("HOME") + "/.config";
  return config + "/kx/registry.ini";
}

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

namespace {

std::string Resolve(const std::string& current, bool open, const std::string& key) {
  if (!key.empty() && key.front() == '\\') return Normalise(key);
  if (!open || current.empty()) return Normalise(key);
  const std::string relative = Normalise(key);
  return relative.empty() ? current : current + "\\" + relative;
}

}  // namespace

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = Resolve(FCurrentKey, FOpen, key);
  std::lock_guard<std::mutex> lock(HiveMutex());
  Hive hive = Load();
  if (!AnyKeyWithin(hive, path)) {
    if (!canCreate) return false;
    hive.push_back(Key{path, {}});
    Save(hive);
  }
  FCurrentKey = path;
  FOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  const std::string path = Resolve(FCurrentKey, FOpen, key);
  std::lock_guard<std::mutex> lock(HiveMutex());
  if (!AnyKeyWithin(Load(), path)) return false;
  FCurrentKey = path;
  FOpen = true;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentKey.clear();
  FOpen = false;
  FReadOnly = false;
}

bool TRegistry::KeyExists(const std::string& key) const {
  std::lock_guard<std::mutex> lock(HiveMutex());
  return AnyKeyWithin(Load(), Resolve(FCurrentKey, FOpen, key));
}

bool TRegistry::ValueExists(const std::string& name) const {
  if (!FOpen) return false;
  std::lock_guard<std::mutex> lock(HiveMutex());
  Hive hive = Load();
  const Key* key = FindKey(hive, FCurrentKey);
  return key && FindValue(*key, name);
}

std::string TRegistry::ReadString(const std::string& name) const {
  if (!FOpen) return std::string();
  std::lock_guard<std::mutex> lock(HiveMutex());
  Hive hive = Load();
  const Key* key = FindKey(hive, FCurrentKey);
  const Value* value = key ? FindValue(*key, name) : nullptr;
  return value ? value->data : std::string();
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (!FOpen || FReadOnly || name.empty() || name.find('=') != std::string::npos || !Storable(name) ||
      !Storable(value))
    throw Exception("Failed to set data for '" + name + "'");
  std::lock_guard<std::mutex> lock(HiveMutex());
  Hive hive = Load();
  Key* key = FindKey(hive, FCurrentKey);
  if (!key) {
    hive.push_back(Key{FCurrentKey, {}});
    key = &hive.back();
  }
  bool replaced = false;
  for (Value& v : key->values) {
    if (SameText(v.name, name)) {
      v.data = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) key->values.push_back(Value{name, value});
  Save(hive);
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!FOpen || FReadOnly) return false;
  std::lock_guard<std::mutex> lock(HiveMutex());
  Hive hive = Load();
  Key* key = FindKey(hive, FCurrentKey);
  if (!key) return false;
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (SameText(it->name, name)) {
      key->values.erase(it);
      Save(hive);
      return true;
    }
  }
  return false;
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::string path = Resolve(FCurrentKey, FOpen, key);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> lock(HiveMutex());
  Hive hive = Load();
  const size_t before = hive.size();
  std::erase_if(hive, [&](const Key& k) { return Within(k.path, path); });
  if (hive.size() == before) return false;
  Save(hive);
  return true;
}
