#include "tests/host_services/quote/QuoteTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "host_services/Tuxedo.h"
#include "platform/vcl/TestFolder.h"

namespace {

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    for (const std::string& name : Entries(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

int CountLines(const std::string& logs, const std::string& needle) {
  int count = 0;
  for (const std::string& name : Entries(logs)) {
    if (name.rfind("CallService", 0) != 0) continue;
    std::ifstream in(logs + name);
    for (std::string line; std::getline(in, line);)
      if (line.find(needle) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace

TScratchHost::TScratchHost(const std::string& exeName, bool keepModuleFolder)
    : FOldExe(GetHostExePath()), FOldModules(GetModuleFolder()) {
  FFolder = NewTestSubfolder("kxquote");
  SetHostExePath(FFolder + exeName);
  SetModuleFolder(keepModuleFolder ? FOldModules : FFolder);
}

TScratchHost::~TScratchHost() {
  UnloadTuxedoClient();  // the call log lives in the folder
  SetHostExePath(FOldExe);
  SetModuleFolder(FOldModules);
  RemoveTree(FFolder);
}

int CallLogLinesWith(const std::string& folder, const std::string& needle, int expected) {
  UnloadTuxedoClient();
  int count = 0;
  for (int i = 0; i < 200 && (count = CountLines(folder + "Logs/", needle)) < expected; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return count;
}

TBoxRecorder::TBoxRecorder() {
  SetMessageBoxService([this](HWND, const std::string& text, const std::string& caption, UINT flags) {
    Boxes.push_back({text, caption, flags});
    return IDOK;
  });
}

TBoxRecorder::~TBoxRecorder() { SetMessageBoxService(nullptr); }
