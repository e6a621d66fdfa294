#include "host_services/uConnectionString.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"

namespace {

constexpr DWORD kBufferSize = 256;
constexpr size_t kBlockSize = 2049;

struct THandleCloser {
  void operator()(void* h) const { CloseHandle(h); }
};
struct TViewUnmapper {
  void operator()(void* v) const { UnmapViewOfFile(v); }
};

std::string TextUpToNul(const char* bytes, size_t size) { return std::string(bytes, strnlen(bytes, size)); }

HWND HostMainWindow() {
  if (!Application) throw Exception("no application object");
  if (TCustomForm* main = Application->MainForm()) return main->Handle();
  return Application->Handle();
}

}  // namespace

std::string GetConnectionString() {
  int step = 0;
  int block = -1;
  try {
    const HWND host = HostMainWindow();
    block = static_cast<int>(SendMessage(host, WM_HOST_GET_SHAREMEM_ID, 0, 0));
    step = 1;
    std::string result;
    if (block == 0) {
      step = 4;
      const DWORD size = kBufferSize;
      std::vector<char> buffer(size, '\0');  // holds the empty text
      step = 6;
      COPYDATASTRUCT request;
      request.dwData = 0;
      request.cbData = size;
      request.lpData = buffer.data();
      SendMessage(host, WM_HOST_GET_CONNSTR, 0, reinterpret_cast<LPARAM>(&request));
      step = 7;
      result = TextUpToNul(buffer.data(), size);
    } else {
      step = 6;
      // Read-only: the task never writes the host's block.
      const std::string name = "OraConnectionStringShareMem" + IntToStr(block);
      std::unique_ptr<void, THandleCloser> mapping(OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str()));
      step = 7;
      if (!mapping) return "";
      step = 8;
      std::unique_ptr<void, TViewUnmapper> view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, kBlockSize));
      mapping.reset();
      step = 9;
      if (!view) throw Exception("ConnectionString is null");
      result = TextUpToNul(static_cast<const char*>(view.get()), kBlockSize);
    }
    step = 10;
    return result;
  } catch (const std::exception& e) {
    throw Exception("GetConnectionString异常[errno=" + IntToStr(step) + "][mtmainhandle=" + IntToStr(block) +
                    "]:" + e.what());
  }
}

void SendHostWindowText(TTaskHostInfo* HostInfo, int32_t Level, const std::string& Text) {
  if (!HostInfo) return;
  auto message = std::make_unique<TTaskHostMsg>();
  message->HostInfo = HostInfo;
  message->Level = Level;
  message->Text = Text.c_str();
  SendMessage(HostInfo->HostWnd, WM_TASK_NOTIFY, reinterpret_cast<WPARAM>(message.get()), 1);
}
