// Process-wide services: message box, beep, clipboard, key state, screen
// metrics and the environment. Tests and the demo host replace or set them.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/rtl/Gbk.h"
#include "platform/win/WinInternal.h"

namespace {

// Shows the box to the person at the terminal, who cannot answer: OK.
int DefaultMessageBox(HWND, const std::string& text, const std::string& caption, UINT) {
  std::fprintf(stderr, "[%s] %s\n", GbkToUtf8(caption).c_str(), GbkToUtf8(text).c_str());
  return IDOK;
}

struct Services {
  std::mutex m;
  TMessageBoxService messageBox;
  std::string clipboard;
  std::map<int, int> metrics{{SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 16},
                             {SM_CYHSCROLL, 16},  {SM_CYCAPTION, 19}, {SM_CXBORDER, 1},
                             {SM_CYBORDER, 1},    {SM_CXEDGE, 2},     {SM_CYEDGE, 2}};
  std::array<std::atomic<bool>, 256> keysDown{};
  std::atomic<int> beeps{0};
};

Services& Process() {
  static Services* services = new Services;  // never freed: used up to exit
  return *services;
}

std::mutex& EnvironmentMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

}  // namespace

void SetMessageBoxService(TMessageBoxService service) {
  Services& s = Process();
  std::lock_guard<std::mutex> lock(s.m);
  s.messageBox = std::move(service);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  TMessageBoxService service;
  {
    Services& s = Process();
    std::lock_guard<std::mutex> lock(s.m);
    service = s.messageBox;
  }
  const std::string body = text ? text : "";
  const std::string title = caption ? caption : "";
  return service ? service(owner, body, title, flags) : DefaultMessageBox(owner, body, title, flags);
}

BOOL MessageBeep(UINT) {
  ++Process().beeps;
  return TRUE;
}

int BeepCount() { return Process().beeps.load(); }

std::string GetClipboardText() {
  Services& s = Process();
  std::lock_guard<std::mutex> lock(s.m);
  return s.clipboard;
}

void SetClipboardText(const std::string& text) {
  Services& s = Process();
  std::lock_guard<std::mutex> lock(s.m);
  s.clipboard = text;
}

short GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return Process().keysDown[static_cast<size_t>(virtualKey)].load() ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  Process().keysDown[static_cast<size_t>(virtualKey)].store(down);
}

int GetSystemMetrics(int index) {
  Services& s = Process();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.metrics.find(index);
  return it == s.metrics.end() ? 0 : it->second;
}

void SetSystemMetric(int index, int value) {
  Services& s = Process();
  std::lock_guard<std::mutex> lock(s.m);
  s.metrics[index] = value;
}

std::string GetEnvironmentVariable(const std::string& name) {
  std::lock_guard<std::mutex> lock(EnvironmentMutex());
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  std::lock_guard<std::mutex> lock(EnvironmentMutex());
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}
