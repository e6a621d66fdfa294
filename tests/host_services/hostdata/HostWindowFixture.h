// A stand-in for the host's main window: the application window of this
// process, subclassed to answer the hand-over messages and to record the
// notifications it is sent.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host_services/uConnectionString.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"

class THostWindow {
 public:
  THostWindow() {
    FWindow = Application->Handle();
    Current() = this;
    FOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&THostWindow::Proc)));
  }
  ~THostWindow() {
    SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<intptr_t>(FOldProc));
    Current() = nullptr;
  }
  HWND Window() const { return FWindow; }

  LRESULT BlockNumber = 0;   // answer to WM_HOST_GET_SHAREMEM_ID
  std::string BufferText;    // written for WM_HOST_GET_CONNSTR
  int ConnStrRequests = 0;
  UINT FailOn = 0;           // a message whose handling raises "host refused"
  std::function<void()> OnShareMemIdRequest;  // runs before the answer
  std::vector<std::pair<int, std::string>> Notices;  // WM_TASK_NOTIFY

 private:
  static THostWindow*& Current() {
    static THostWindow* current = nullptr;
    return current;
  }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    THostWindow* host = Current();
    if (host->FailOn != 0 && msg == host->FailOn) throw Exception("host refused");
    switch (msg) {
      case WM_HOST_GET_SHAREMEM_ID:
        if (host->OnShareMemIdRequest) host->OnShareMemIdRequest();
        return host->BlockNumber;
      case WM_HOST_GET_CONNSTR: {
        ++host->ConnStrRequests;
        auto* request = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        std::memcpy(request->lpData, host->BufferText.c_str(), host->BufferText.size() + 1);
        return 0;
      }
      case WM_TASK_NOTIFY: {
        const auto* notice = reinterpret_cast<const TTaskHostMsg*>(wParam);
        host->Notices.emplace_back(notice->Level, notice->Text);
        return 0;
      }
      default:
        return CallWindowProc(host->FOldProc, hwnd, msg, wParam, lParam);
    }
  }
  HWND FWindow;
  WNDPROC FOldProc;
};
