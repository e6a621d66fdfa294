// A host of its own for each test: a fresh folder that holds the host
// executable's name, its ini file, the installation's settings and the host
// log; modules still come from the build's bin folder. The message server
// runs in the test process.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "messaging/Subscribe.h"
#include "peers/middleware/F2Packet.h"
#include "peers/middleware/MsgServer.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"

namespace subscribe_test {

constexpr const char* kPassword = "subscribe-test-password";

// A folder of the build's bin folder (the current one), ending in "/".
inline std::string BinSubfolder(const std::string& name) {
  return std::filesystem::current_path().string() + "/" + name + "/";
}

class THostFolder {
 public:
  THostFolder() {
    FFolder = NewTestSubfolder("kxsubscribe");
    const std::string bin = std::filesystem::current_path().string() + "/";
    SetModuleFolder(bin);
    SetHostExePath(FFolder + "testhost");
    for (const char* file : {"kxcipher.ini", "kxsubscribe.ini"})
      std::filesystem::copy_file(bin + file, FFolder + file);
    setenv("KX_REGISTRY_FILE", (FFolder + "registry.ini").c_str(), 1);
    setenv("KX_MC_PASS", kPassword, 1);
  }
  ~THostFolder() {
    SetHostExePath("");
    SetModuleFolder("");
    std::filesystem::remove_all(FFolder);
  }
  const std::string& Folder() const { return FFolder; }
  std::string ConfigFile() const { return FFolder + "testhost.ini"; }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(FFolder + name) << text; }
  std::string Read(const std::string& name) const {
    std::ifstream in(FFolder + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The host log's lines, without their CR LF.
  std::vector<std::string> HostLog() const {
    std::vector<std::string> lines;
    std::istringstream in(Read("Logs/HostLog.log"));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

 private:
  std::string FFolder;
};

// Waits for events raised on the library's threads.
template <typename T>
class TInbox {
 public:
  void Put(T item) {
    std::lock_guard<std::mutex> guard(FLock);
    FItems.push_back(std::move(item));
    FChanged.notify_all();
  }
  // The items once there are count of them, or what came within a generous wait.
  std::vector<T> Wait(size_t count) {
    std::unique_lock<std::mutex> guard(FLock);
    FChanged.wait_for(guard, std::chrono::seconds(20), [&] { return FItems.size() >= count; });
    return FItems;
  }
  std::vector<T> Items() {
    std::lock_guard<std::mutex> guard(FLock);
    return FItems;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<T> FItems;
};

}  // namespace subscribe_test
