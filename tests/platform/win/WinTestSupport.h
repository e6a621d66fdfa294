// Windows whose procedure is a std::function, and a thread that owns one and
// pumps its messages until WM_QUIT.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/win/Windows.h"

using THandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

inline LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The handler comes from the last argument of CreateWindowEx and is kept in the window's user
  // data; a message that arrives before WM_CREATE finds null there and goes to DefWindowProc.
  if (msg == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(cs->lpCreateParams));
  }
  auto* handler = reinterpret_cast<THandler*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (handler && *handler) return (*handler)(hwnd, msg, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const std::string& TestClassName() {
  // The static's initializer registers the class on the first call only, also when several threads
  // create windows at once.
  static const std::string name = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = "KxTestWindow";
    RegisterClass(wc);
    return wc.lpszClassName;
  }();
  return name;
}

// handler must outlive the window.
inline HWND CreateTestWindow(THandler* handler, HWND parent = HWND_MESSAGE) {
  return CreateWindowEx(0, TestClassName(), "", parent == HWND_MESSAGE ? 0 : WS_CHILD, 0, 0, 10, 10,
                        parent, nullptr, nullptr, handler);
}

// Pumps until WM_QUIT; the window lives as long as the thread.
class TWindowThread {
 public:
  explicit TWindowThread(THandler handler) : FHandler(std::move(handler)) {
    std::promise<HWND> created;
    auto future = created.get_future();
    FThread = std::thread([this, &created] {
      FThreadId = GetCurrentThreadId();
      const HWND window = CreateTestWindow(&FHandler);
      created.set_value(window);
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
      DestroyWindow(window);
    });
    // Blocks until the thread has stored its id and created its window, so Window() and ThreadId()
    // are set once the constructor returns.
    FWindow = future.get();
  }
  ~TWindowThread() {
    // WM_QUIT ends the GetMessage loop, and the window is then destroyed by the thread that
    // created it, as Windows requires. The join keeps FHandler alive until then.
    PostThreadMessage(FThreadId, WM_QUIT, 0, 0);
    FThread.join();
  }
  HWND Window() const { return FWindow; }
  DWORD ThreadId() const { return FThreadId; }

 private:
  THandler FHandler;
  DWORD FThreadId = 0;
  HWND FWindow = nullptr;
  std::thread FThread;
};
