// Window classes and windows: creation, destruction, window procedures,
// geometry, text, visibility, focus, activation and capture.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/win/OwnedLock.h"
#include "platform/win/WinInternal.h"

namespace {

struct WindowData {
  HWND handle = nullptr;
  DWORD owner = 0;
  WNDPROC proc = nullptr;
  std::string className;  // lower case
  HINSTANCE instance = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // nullptr for top-level and message-only windows
  bool messageOnly = false;
  std::vector<HWND> children;
  intptr_t userData = 0;
  RECT rect;  // relative to the parent's client area
  bool destroying = false;
};

struct ClassData {
  WNDCLASS wc;
  ATOM atom = 0;
  int windows = 0;
};

// Every window and class of the process. Window procedures are never called
// with the lock held.
struct WindowTable {
  TOwnedMutex m;
  std::unordered_map<HWND, WindowData> windows;
  std::map<std::string, ClassData> classes;
  uintptr_t nextHandle = 0x10000;
  ATOM nextAtom = 0xC000;
};

WindowTable& Table() {
  static WindowTable* table = new WindowTable;  // never freed: used up to exit
  return *table;
}

std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Looks up a live window.
// REQUIRES: table.m is held by the calling thread.
WindowData* Find(WindowTable& table, HWND hwnd) {
  assert(table.m.HeldByCurrentThread());
  auto it = table.windows.find(hwnd);
  return it == table.windows.end() ? nullptr : &it->second;
}

template <class F>
auto WithWindow(HWND hwnd, F f, decltype(f(std::declval<WindowData&>())) absent) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  WindowData* w = Find(table, hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return absent;
  }
  return f(*w);
}

bool OwnedByCaller(HWND hwnd) { return hwnd && kxwin::WindowOwner(hwnd) == GetCurrentThreadId(); }

// The entry of the class registered under className, keyed by its lower case
// name; table.classes.end(), with ERROR_CLASS_DOES_NOT_EXIST as the last
// error, when there is none.
// REQUIRES: table.m is held by the calling thread.
std::map<std::string, ClassData>::iterator FindClass(WindowTable& table, const std::string& className) {
  assert(table.m.HeldByCurrentThread());
  auto it = table.classes.find(Lower(className));
  if (it == table.classes.end()) SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return it;
}

// Removes a window from the table and from its parent's children.
// REQUIRES: table.m is held by the calling thread.
void Unlink(WindowTable& table, HWND hwnd) {
  assert(table.m.HeldByCurrentThread());
  WindowData* w = Find(table, hwnd);
  if (!w) return;
  if (WindowData* parent = Find(table, w->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  auto cls = table.classes.find(w->className);
  if (cls != table.classes.end()) --cls->second.windows;
  table.windows.erase(hwnd);
}

// Forgets everything the owner thread keeps about a window that went.
void ForgetInQueue(DWORD owner, HWND hwnd) {
  std::shared_ptr<kxwin::ThreadQueue> queue = kxwin::QueueOf(owner);
  if (!queue) return;
  {
    std::lock_guard<std::mutex> lock(queue->m);
    auto& timers = queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const kxwin::Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
    auto& paint = queue->toPaint;
    paint.erase(std::remove(paint.begin(), paint.end(), hwnd), paint.end());
    auto& posted = queue->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
    if (queue->focus == hwnd) queue->focus = nullptr;
    if (queue->active == hwnd) queue->active = nullptr;
    if (queue->capture == hwnd) queue->capture = nullptr;
  }
  kxwin::ReleaseSendsTo(*queue, hwnd);
}

// Destroys a window of the calling thread and its children.
void DestroyOwned(HWND hwnd) {
  const bool first = WithWindow(
      hwnd,
      [](WindowData& w) {
        if (w.destroying) return false;
        w.destroying = true;
        return true;
      },
      false);
  if (!first) return;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children = WithWindow(hwnd, [](WindowData& w) { return w.children; }, std::vector<HWND>{});
  for (HWND child : children) DestroyOwned(child);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  {
    WindowTable& table = Table();
    std::lock_guard<TOwnedMutex> lock(table.m);
    Unlink(table, hwnd);
  }
  ForgetInQueue(GetCurrentThreadId(), hwnd);
}

// Screen position of a window's client origin.
// REQUIRES: table.m is held by the calling thread.
POINT ScreenOrigin(WindowTable& table, HWND hwnd) {
  POINT p;
  for (WindowData* w = Find(table, hwnd); w; w = Find(table, w->parent)) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

LPARAM MakeLParam(int low, int high) {
  return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

}  // namespace

namespace kxwin {

void ForgetWindowsOf(DWORD threadId) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  std::vector<HWND> gone;
  for (auto& [hwnd, w] : table.windows)
    if (w.owner == threadId) gone.push_back(hwnd);
  for (HWND hwnd : gone) Unlink(table, hwnd);
}

DWORD WindowOwner(HWND hwnd) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  WindowData* w = Find(table, hwnd);
  return w ? w->owner : 0;
}

LRESULT CallWindowProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    WindowTable& table = Table();
    std::lock_guard<TOwnedMutex> lock(table.m);
    WindowData* w = Find(table, hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return CallWindowProc(proc, hwnd, msg, wParam, lParam);
}

}  // namespace kxwin

using namespace kxwin;

ATOM RegisterClass(const WNDCLASS& wc) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  const std::string key = Lower(wc.lpszClassName);
  if (key.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (table.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassData& cls = table.classes[key];
  cls.wc = wc;
  cls.atom = table.nextAtom++;
  return cls.atom;
}

BOOL UnregisterClass(const std::string& className, HINSTANCE) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  const auto cls = FindClass(table, className);
  if (cls == table.classes.end()) return FALSE;
  if (cls->second.windows > 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  table.classes.erase(cls);
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const std::string& className, WNDCLASS* wc) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  const auto cls = FindClass(table, className);
  if (cls == table.classes.end()) return FALSE;
  if (wc) *wc = cls->second.wc;
  return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName,
                    DWORD style, int x, int y, int width, int height, HWND parent, HANDLE menu,
                    HINSTANCE instance, LPVOID param) {
  CurrentQueue();  // other threads can send to this thread from now on
  HWND hwnd = nullptr;
  {
    WindowTable& table = Table();
    std::lock_guard<TOwnedMutex> lock(table.m);
    const auto cls = FindClass(table, className);
    if (cls == table.classes.end()) return nullptr;
    const bool messageOnly = parent == HWND_MESSAGE;
    WindowData* parentData = messageOnly ? nullptr : Find(table, parent);
    if (parent && !messageOnly && !parentData) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    table.nextHandle += 2;
    hwnd = reinterpret_cast<HWND>(table.nextHandle);
    if (parentData) parentData->children.push_back(hwnd);
    WindowData& w = table.windows[hwnd];
    w.handle = hwnd;
    w.owner = GetCurrentThreadId();
    w.proc = cls->second.wc.lpfnWndProc;
    w.className = cls->first;
    w.instance = instance;
    w.text = windowName;
    w.style = style;
    w.exStyle = exStyle;
    w.parent = parentData ? parent : nullptr;
    w.messageOnly = messageOnly;
    w.rect = RECT{x, y, x + width, y + height};
    ++cls->second.windows;
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = style;
  cs.lpszName = windowName.c_str();
  cs.lpszClass = className.c_str();
  cs.dwExStyle = exStyle;
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyOwned(hwnd);
    return nullptr;
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  const DWORD owner = WindowOwner(hwnd);
  if (!owner) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (owner == GetCurrentThreadId()) {
    DestroyOwned(hwnd);
    return TRUE;
  }
  std::shared_ptr<ThreadQueue> queue = QueueOf(owner);
  if (!queue) return FALSE;
  auto done = SendToThread(
      queue, hwnd, [hwnd] { return static_cast<LRESULT>(DestroyWindow(hwnd)); }, std::nullopt, nullptr);
  return done.value_or(FALSE) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) { return WindowOwner(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  return WithWindow(hwnd, [](WindowData& w) { return w.parent; }, static_cast<HWND>(nullptr));
}

HWND SetParent(HWND hwnd, HWND newParent) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  WindowData* w = Find(table, hwnd);
  WindowData* target = newParent == HWND_MESSAGE ? nullptr : Find(table, newParent);
  if (!w || (newParent && newParent != HWND_MESSAGE && !target)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (WindowData* p = target; p; p = Find(table, p->parent)) {
    if (p->handle == hwnd) {  // a window cannot become its own descendant
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  const HWND old = w->parent;
  if (WindowData* oldParent = Find(table, old)) {
    auto& siblings = oldParent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  w->parent = target ? newParent : nullptr;
  w->messageOnly = newParent == HWND_MESSAGE;
  if (target) target->children.push_back(hwnd);
  return old;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  const DWORD owner = WindowOwner(hwnd);
  if (processId) *processId = owner ? GetCurrentProcessId() : 0;
  return owner;
}

intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  return WithWindow(
      hwnd,
      [index](WindowData& w) -> intptr_t {
        switch (index) {
          case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w.proc);
          case GWLP_USERDATA: return w.userData;
          case GWL_STYLE: return static_cast<intptr_t>(w.style);
          case GWL_EXSTYLE: return static_cast<intptr_t>(w.exStyle);
          default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        }
      },
      intptr_t{0});
}

intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value) {
  return WithWindow(
      hwnd,
      [index, value](WindowData& w) -> intptr_t {
        intptr_t old = 0;
        switch (index) {
          case GWLP_WNDPROC:
            old = reinterpret_cast<intptr_t>(w.proc);
            w.proc = reinterpret_cast<WNDPROC>(value);
            return old;
          case GWLP_USERDATA:
            old = w.userData;
            w.userData = value;
            return old;
          case GWL_STYLE:
            old = static_cast<intptr_t>(w.style);
            w.style = static_cast<DWORD>(value);
            return old;
          case GWL_EXSTYLE:
            old = static_cast<intptr_t>(w.exStyle);
            w.exStyle = static_cast<DWORD>(value);
            return old;
          default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        }
      },
      intptr_t{0});
}

BOOL SetWindowText(HWND hwnd, const std::string& text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) ? TRUE : FALSE;
}

std::string GetWindowText(HWND hwnd) {
  if (!OwnedByCaller(hwnd)) return WithWindow(hwnd, [](WindowData& w) { return w.text; }, std::string());
  const LRESULT length = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return std::string();
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessage(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return buffer;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  const bool show = cmd != SW_HIDE;
  bool wasVisible = false;
  const bool found = WithWindow(
      hwnd,
      [&](WindowData& w) {
        wasVisible = (w.style & WS_VISIBLE) != 0;
        w.style = show ? (w.style | WS_VISIBLE) : (w.style & ~WS_VISIBLE);
        return true;
      },
      false);
  if (!found) return FALSE;
  if (wasVisible != show) SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  WindowTable& table = Table();
  std::lock_guard<TOwnedMutex> lock(table.m);
  WindowData* w = Find(table, hwnd);
  if (!w) return FALSE;
  for (; w; w = Find(table, w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  const bool found = WithWindow(
      hwnd,
      [&](WindowData& w) {
        wasDisabled = (w.style & WS_DISABLED) != 0;
        w.style = enable ? (w.style & ~WS_DISABLED) : (w.style | WS_DISABLED);
        return true;
      },
      false);
  if (!found) return FALSE;
  if (wasDisabled == static_cast<bool>(enable)) SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  return WithWindow(hwnd, [](WindowData& w) { return (w.style & WS_DISABLED) ? FALSE : TRUE; }, FALSE);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  RECT old;
  const bool found = WithWindow(
      hwnd,
      [&](WindowData& w) {
        old = w.rect;
        w.rect = RECT{x, y, x + width, y + height};
        return true;
      },
      false);
  if (!found) return FALSE;
  const bool moved = old.left != x || old.top != y;
  const bool sized = old.right - old.left != width || old.bottom - old.top != height;
  if (moved || sized) SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, 0);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MakeLParam(x, y));
  if (sized) SendMessage(hwnd, WM_SIZE, 0, MakeLParam(width, height));
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  return WithWindow(
      hwnd,
      [rect](WindowData& w) {
        const POINT origin = ScreenOrigin(Table(), w.parent);
        *rect = RECT{w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x, w.rect.bottom + origin.y};
        return TRUE;
      },
      FALSE);
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return WithWindow(
      hwnd,
      [rect](WindowData& w) {
        *rect = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        return TRUE;
      },
      FALSE);
}

namespace {

// Replaces one of the calling thread's window slots (focus, active window,
// capture) and gives the old value; hwnd must be the caller's or nullptr.
HWND SwapSlot(HWND ThreadQueue::*slot, HWND hwnd, bool* changed) {
  *changed = false;
  if (hwnd && !OwnedByCaller(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue->m);
  const HWND old = (*queue).*slot;
  *changed = old != hwnd;
  (*queue).*slot = hwnd;
  return old;
}

HWND ReadSlot(HWND ThreadQueue::*slot) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue->m);
  return (*queue).*slot;
}

}  // namespace

HWND SetFocus(HWND hwnd) {
  bool changed = false;
  const HWND old = SwapSlot(&ThreadQueue::focus, hwnd, &changed);
  if (!changed) return old;
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return ReadSlot(&ThreadQueue::focus); }

HWND GetActiveWindow() { return ReadSlot(&ThreadQueue::active); }

HWND SetActiveWindow(HWND hwnd) {
  bool changed = false;
  const HWND old = SwapSlot(&ThreadQueue::active, hwnd, &changed);
  if (!changed) return old;
  if (old && IsWindow(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

HWND SetCapture(HWND hwnd) {
  bool changed = false;
  return SwapSlot(&ThreadQueue::capture, hwnd, &changed);
}

BOOL ReleaseCapture() {
  bool changed = false;
  SwapSlot(&ThreadQueue::capture, nullptr, &changed);
  return TRUE;
}

HWND GetCapture() { return ReadSlot(&ThreadQueue::capture); }

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  const DWORD owner = WindowOwner(hwnd);
  std::shared_ptr<ThreadQueue> queue = owner ? QueueOf(owner) : nullptr;
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(queue->m);
  if (std::find(queue->toPaint.begin(), queue->toPaint.end(), hwnd) == queue->toPaint.end()) {
    queue->toPaint.push_back(hwnd);
    queue->cv.notify_all();
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!OwnedByCaller(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool pending = false;
  {
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    std::lock_guard<std::mutex> lock(queue->m);
    auto it = std::find(queue->toPaint.begin(), queue->toPaint.end(), hwnd);
    if (it != queue->toPaint.end()) {
      queue->toPaint.erase(it);
      pending = true;
    }
  }
  if (pending) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A procedure calls back into the table; with its lock held it would hang.
  assert(!Table().m.HeldByCurrentThread());
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      return WithWindow(
          hwnd,
          [text](WindowData& w) {
            w.text = text ? text : "";
            return LRESULT{TRUE};
          },
          LRESULT{FALSE});
    }
    case WM_GETTEXTLENGTH:
      return WithWindow(hwnd, [](WindowData& w) { return static_cast<LRESULT>(w.text.size()); }, LRESULT{0});
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      return WithWindow(
          hwnd,
          [&](WindowData& w) {
            const size_t n = std::min<size_t>(w.text.size(), wParam - 1);
            std::memcpy(buffer, w.text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
          },
          LRESULT{0});
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}
