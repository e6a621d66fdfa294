// Modules: "x.dll" is libx.so in the module folder and nowhere else; exports
// by name or by ordinal; the host executable's path and folder.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win/WinInternal.h"

namespace {

struct ModuleState {
  std::mutex m;
  std::string hostExePath;  // empty: the real executable
  std::string moduleFolder;  // empty: the host executable's folder
  // One dlopen per entry, however many LoadLibrary calls are counted in references.
  struct Loaded {
    void* handle = nullptr;
    int references = 0;
  };
  std::map<std::string, Loaded> byName;  // lower-case module base name
};

ModuleState& State() {
  static ModuleState* state = new ModuleState;  // never freed: used up to exit
  return *state;
}

std::string RealExePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the length returned sets the end of the string.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Keeps the slash: "/opt/app/host" gives "/opt/app/", and a bare "host" gives "./".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// tail must be given in lower case: only s is folded.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

// The module's base name ("x" of "x.dll" or "X.DLL"), or "" for a name that
// carries a folder: modules come from the module folder only.
std::string BaseName(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return std::string();
  std::string base = EndsWithNoCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
  if (base.empty() || base == "." || base == "..") return std::string();
  return base;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Module names compare without regard to case, as on Windows: the exact name
// first, else the first entry of the folder that matches it without case.
std::string FileInFolder(const std::string& folder, const std::string& file) {
  if (access((folder + file).c_str(), F_OK) == 0) return folder + file;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::string();
  const std::string wanted = Lower(file);
  while (dirent* entry = readdir(dir.get()))
    if (Lower(entry->d_name) == wanted) return folder + entry->d_name;
  return std::string();
}

void* MainProgram() {
  static void* main = dlopen(nullptr, RTLD_NOW);
  return main;
}

// Identifies a loaded object: two addresses belong to one module when their link maps are the same
// pointer.
link_map* LinkMapOf(void* handle) {
  link_map* map = nullptr;
  return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

}  // namespace

std::string GetHostExePath() {
  ModuleState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.m);
    if (!state.hostExePath.empty()) return state.hostExePath;
  }
  return RealExePath();
}

std::string GetHostExeFolder() { return FolderOf(GetHostExePath()); }

void SetHostExePath(const std::string& path) {
  ModuleState& state = State();
  std::lock_guard<std::mutex> lock(state.m);
  state.hostExePath = path;
}

// Without a folder of its own it follows the host path, so SetHostExePath moves it too. The lock
// is dropped before GetHostExePath takes the same, non-recursive mutex.
std::string GetModuleFolder() {
  ModuleState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.m);
    if (!state.moduleFolder.empty()) return state.moduleFolder;
  }
  return GetHostExeFolder();
}

void SetModuleFolder(const std::string& folder) {
  ModuleState& state = State();
  std::lock_guard<std::mutex> lock(state.m);
  // Empty is kept empty, since WithSlash would turn it into the root folder "/".
  state.moduleFolder = folder.empty() ? std::string() : WithSlash(folder);
}

// Returns the handle of a module already loaded, with one reference more, or opens its file.
// "X.DLL" has the key "x" and looks for "libX.so", which FileInFolder also matches to "libx.so".
// Each success needs one FreeLibrary.
HMODULE LoadLibrary(const char* name) {
  const std::string base = BaseName(name ? name : "");
  if (base.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const std::string key = Lower(base);
  ModuleState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.m);
    auto it = state.byName.find(key);
    if (it != state.byName.end()) {
      ++it->second.references;
      return it->second.handle;
    }
  }
  // Opened without the lock: the module's initialisers may load modules too.
  const std::string path = FileInFolder(GetModuleFolder(), "lib" + base + ".so");
  // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
  // keeps the module's symbols from resolving those of modules loaded later.
  void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(state.m);
  ModuleState::Loaded& loaded = state.byName[key];
  // Closing drops only the extra count from the second dlopen; the stored handle stays valid.
  if (loaded.handle) dlclose(handle);  // loaded meanwhile by another thread
  else loaded.handle = handle;
  ++loaded.references;
  return loaded.handle;
}

// The entry is found by handle. The module is closed only when its last reference goes; the main
// program's handle is not in the table and is refused.
BOOL FreeLibrary(HMODULE module) {
  ModuleState& state = State();
  std::lock_guard<std::mutex> lock(state.m);
  for (auto it = state.byName.begin(); it != state.byName.end(); ++it) {
    if (it->second.handle != module) continue;
    if (--it->second.references == 0) {
      dlclose(module);
      state.byName.erase(it);
    }
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// Adds no reference, so the handle lasts only as long as somebody's LoadLibrary reference does.
// Null asks for the main program.
HMODULE GetModuleHandle(const char* name) {
  if (!name) return MainProgram();
  const std::string base = BaseName(name);
  ModuleState& state = State();
  std::lock_guard<std::mutex> lock(state.m);
  auto it = state.byName.find(Lower(base));
  if (base.empty() || it == state.byName.end()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return it->second.handle;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  const auto raw = reinterpret_cast<uintptr_t>(name);
  if (!module || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A pointer value below 0x10000 is an ordinal, not text, and must not be read as a string: 7
  // looks up "kx_ordinal_7".
  const std::string symbol = raw < 0x10000 ? "kx_ordinal_" + std::to_string(raw) : std::string(name);
  void* address = dlsym(module, symbol.c_str());
  // The main program's handle searches the whole process: keep to its own exports.
  if (address && module == MainProgram()) {
    Dl_info info;
    link_map* owner = nullptr;
    // The owner's link map is compared with the module's; a symbol found in a shared library the
    // program uses is reported as not found.
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) ||
        owner != LinkMapOf(module))
      address = nullptr;
  }
  if (!address) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

// Path of the module that contains the address. For the main program it is the host path, which
// SetHostExePath may have replaced; for others it is the resolved path, or the loader's name when
// realpath fails.
std::string GetModuleFileNameOf(const void* addressInModule) {
  Dl_info info;
  link_map* owner = nullptr;
  if (!dladdr1(addressInModule, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP)) return std::string();
  if (owner == LinkMapOf(MainProgram()) || !info.dli_fname || !*info.dli_fname) return GetHostExePath();
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

// The name as the loader recorded it, not passed through realpath; empty when the handle has no
// link map.
std::string GetModuleFileName(HMODULE module) {
  if (!module || module == MainProgram()) return GetHostExePath();
  link_map* map = LinkMapOf(module);
  return map && map->l_name ? std::string(map->l_name) : std::string();
}
