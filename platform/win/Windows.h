// Operating-system stand-in: handles, windows and messages, threads and
// synchronisation, the process clock, named shared memory, modules, the
// current user's registry, the message box and a few process-wide services.
// Shapes follow the Windows API so the system's code reads as it was written.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// --- Basic types ------------------------------------------------------------

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using FARPROC = void (*)();

struct HWND__;
using HWND = HWND__*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

struct POINT { LONG x = 0, y = 0; };
struct RECT { LONG left = 0, top = 0, right = 0, bottom = 0; };
struct SIZE { LONG cx = 0, cy = 0; };

// Last error of the calling thread, set by the calls that fail.
DWORD GetLastError();
void SetLastError(DWORD error);
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_TIMEOUT = 1460;

// --- Messages ---------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};

// WM_COPYDATA block.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

// Head of every WM_NOTIFY block (lParam); codes of the controls are negative
// numbers seen as UINT.
struct NMHDR {
  HWND hwndFrom = nullptr;
  uintptr_t idFrom = 0;
  UINT code = 0;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// lParam of WM_CREATE points to this block; the strings live during the call.
struct CREATESTRUCT {
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HANDLE hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  LPCSTR lpszName = nullptr;
  LPCSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  HINSTANCE hInstance = nullptr;
  std::string lpszClassName;
};

// Window styles used by the framework.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(-3);

constexpr int GWLP_WNDPROC = -4;  // SetWindowLongPtr gives the old procedure
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

ATOM RegisterClass(const WNDCLASS& wc);
BOOL UnregisterClass(const std::string& className, HINSTANCE instance);  // FALSE while windows use it
BOOL GetClassInfo(HINSTANCE instance, const std::string& className, WNDCLASS* wc);
// parent HWND_MESSAGE makes a message-only window. The window belongs to the
// calling thread; WM_CREATE (lParam: CREATESTRUCT*) is sent before this
// returns, and a result of -1 destroys the window again and gives nullptr.
// Class names compare without regard to case.
HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName,
                    DWORD style, int x, int y, int width, int height, HWND parent,
                    HANDLE menu, HINSTANCE instance, LPVOID param);
// Children first; WM_DESTROY then WM_NCDESTROY. From another thread the call is
// carried out by the owner thread. Pending sends to the window give 0.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
intptr_t GetWindowLongPtr(HWND hwnd, int index);
intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value);
// Sent as WM_SETTEXT / WM_GETTEXT on the owner thread (DefWindowProc keeps the
// text); another thread reads the kept text directly.
BOOL SetWindowText(HWND hwnd, const std::string& text);
std::string GetWindowText(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);  // SW_HIDE / SW_SHOW / SW_SHOWNOACTIVATE
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// Focus, active window and capture belong to the calling thread. SetFocus
// sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new window,
// SetActiveWindow WM_ACTIVATE (wParam WA_INACTIVE / WA_ACTIVE).
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;

// Same thread: calls the window procedure at once. Other thread: queues the
// call, blocks until the owner has handled it and meanwhile handles messages
// sent to the calling thread. A destroyed window gives 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, giving up after timeoutMs; FALSE on timeout or a dead window.
BOOL SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                        LRESULT* result);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Handles sent messages while it waits; FALSE for WM_QUIT. Order: sent
// messages, posted messages, WM_QUIT, due timers, windows to paint. hwnd
// nullptr takes every message of the thread, (HWND)-1 only thread messages;
// filterMin = filterMax = 0 takes every number.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts WM_CHAR for a WM_KEYDOWN of a letter, digit, space, Back, Tab,
// Return or Escape (letters lower case unless Shift is down).
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- Timers -----------------------------------------------------------------

using TIMERPROC = void (*)(HWND, UINT, uintptr_t, DWORD);
// Posts WM_TIMER (wParam = id, lParam = proc) to the window every elapseMs of
// the process clock, while the owner thread pumps messages; a timer never has
// more than one WM_TIMER pending. hwnd nullptr makes a thread timer whose id
// is chosen here. The window must belong to the calling thread.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, uintptr_t id);

// --- Kernel objects ---------------------------------------------------------

BOOL CloseHandle(HANDLE handle);
// Waits for a thread or event handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
// As WaitForSingleObject, handling messages sent to the calling thread meanwhile.
DWORD MsgWaitForSingleObject(HANDLE handle, DWORD timeoutMs);

HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

constexpr DWORD CREATE_SUSPENDED = 0x4;
using LPTHREAD_START_ROUTINE = DWORD (*)(void*);
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* param,
                    DWORD flags, DWORD* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
constexpr DWORD STILL_ACTIVE = 259;

// Re-entrant critical sections.
struct CRITICAL_SECTION {
  void* impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

// RAII re-entrant lock, for new code.
class TCriticalSection {
 public:
  TCriticalSection();
  ~TCriticalSection();
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;
  void Enter();
  bool TryEnter();
  void Leave();
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  CRITICAL_SECTION FSection;
};

// An event object with RAII ownership of its handle.
class TEvent {
 public:
  explicit TEvent(bool manualReset = true, bool initialState = false);
  ~TEvent();
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;
  void SetEvent();
  void ResetEvent();
  // WAIT_OBJECT_0 or WAIT_TIMEOUT.
  DWORD WaitFor(DWORD timeoutMs);
  HANDLE Handle() const { return FHandle; }

 private:
  HANDLE FHandle;
};

// A thread object: created suspended or running, asked to stop with
// Terminate, joined with WaitFor; the destructor terminates and joins.
// Derived classes that own state used by Execute call Terminate and WaitFor in
// their own destructor. A thread created running may enter Execute before the
// derived constructor is done, so derived classes create it suspended and call
// Start at the end of their constructor. A thread never started is not run by
// the destructor. WaitFor handles messages sent to the waiting thread.
class TThread {
 public:
  explicit TThread(bool createSuspended);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  void Start();  // starts a suspended thread; no effect on a started one
  void Terminate();
  bool Terminated() const;
  DWORD WaitFor();  // joins; gives the exit code
  DWORD ThreadID() const;
  HANDLE Handle() const;
  bool Finished() const;
  // An exception that escaped Execute; null when none did.
  std::exception_ptr FatalException() const;
  bool FreeOnTerminate = false;

 protected:
  virtual void Execute() = 0;
  DWORD ReturnValue = 0;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// --- Time -------------------------------------------------------------------

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// All time of the process goes through one clock. The real clock reads the
// system; tests and the demo install their own.
class TClock {
 public:
  virtual ~TClock() = default;
  // Local wall-clock time, milliseconds since 1970-01-01 00:00 local time.
  virtual int64_t LocalMillis() = 0;
  // Monotonic milliseconds since an arbitrary start.
  virtual uint64_t TickMillis() = 0;
  virtual void SleepMillis(DWORD ms) = 0;
};
TClock& RealClock();
// Installs a clock for the whole process (nullptr: the real clock again).
// The caller keeps ownership and uninstalls it before it goes.
void SetProcessClock(TClock* clock);
TClock& ProcessClock();

// A clock that only moves when told to: Sleep blocks until Advance has moved
// time past the sleeper's wake-up time.
class TManualClock : public TClock {
 public:
  explicit TManualClock(int64_t localMillis);
  ~TManualClock() override;
  int64_t LocalMillis() override;
  uint64_t TickMillis() override;
  void SleepMillis(DWORD ms) override;
  void Advance(int64_t ms);
  void SetLocalMillis(int64_t localMillis);  // wall clock only; ticks keep going
  int Sleepers() const;  // threads blocked in SleepMillis
  // Moves the clock on to the soonest wake-up time of the threads blocked
  // in SleepMillis, which wakes them; false, the clock unmoved, when none is.
  bool AdvanceToNextWake();
  // The milliseconds each blocked sleeper has left, soonest first.
  std::vector<uint64_t> SleepsLeft() const;
  // The length of every sleep asked for, in the order asked, whether or not
  // it blocked.
  std::vector<DWORD> Sleeps() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

void Sleep(DWORD ms);
DWORD GetTickCount();  // 32-bit, wraps
uint64_t GetTickCount64();
void GetLocalTime(SYSTEMTIME* st);

// --- Named shared memory ----------------------------------------------------

constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;
// Creates (mode 0600) or opens the named mapping of at least size bytes.
HANDLE CreateFileMapping(HANDLE file, void* security, DWORD protect, DWORD sizeHigh,
                         DWORD sizeLow, const char* name);
// Opens an existing mapping read-only. A mapping that does not belong to the
// calling user or grants anything to group or others counts as absent
// (nullptr, last error ERROR_FILE_NOT_FOUND). Names become the POSIX objects
// "/kx_<name>" with characters other than letters, digits, "_", "-" and "."
// replaced by "_". The creator's CloseHandle removes the name.
HANDLE OpenFileMapping(DWORD access, BOOL inherit, const char* name);
// bytes 0: to the end. Views of a mapping opened read-only are read-only
// whatever the access asked; a view past the end of the mapping fails.
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
BOOL UnmapViewOfFile(const void* view);

// --- Modules ----------------------------------------------------------------

// "x.dll" is the file libx.so in the module folder; no other place is searched
// and a name with a folder is refused. Names compare without regard to case
// (the exact file name is tried first).
HMODULE LoadLibrary(const char* name);
BOOL FreeLibrary(HMODULE module);
// nullptr: the main program. Otherwise a module already loaded with LoadLibrary.
HMODULE GetModuleHandle(const char* name);
// A name, or an ordinal N given as MAKEINTRESOURCE(N), found as kx_ordinal_N.
FARPROC GetProcAddress(HMODULE module, const char* name);
inline const char* MAKEINTRESOURCE(uintptr_t ordinal) { return reinterpret_cast<const char*>(ordinal); }
// The module folder: the host executable's folder unless the host set another.
std::string GetModuleFolder();
void SetModuleFolder(const std::string& folder);
// Path of the shared object (or program) that holds the given address.
std::string GetModuleFileNameOf(const void* addressInModule);
// Path of the module, or of the host executable for nullptr.
std::string GetModuleFileName(HMODULE module);

// The host executable: its full path and folder (with a trailing "/"). Tests
// may pretend to be another executable.
std::string GetHostExePath();
std::string GetHostExeFolder();
void SetHostExePath(const std::string& path);

// --- Registry of the current user -------------------------------------------
// An ini-style file: $KX_REGISTRY_FILE, else kx/registry.ini under the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config). Key paths like
// "\Software\Dudavi\Login" name its sections; a key path that starts with
// "\" is absolute, another one is relative to the open key. Writing to a key
// that is not open for writing, or a name or value that holds a line break
// (or a name that holds "="), throws Exception.

class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key) const;
  bool ValueExists(const std::string& name) const;
  std::string ReadString(const std::string& name) const;  // absent: ""
  void WriteString(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);
  bool DeleteKey(const std::string& key);

 private:
  std::string FCurrentKey;
  bool FOpen = false;
  bool FReadOnly = false;
};
std::string GetRegistryFileName();

// --- Message box ------------------------------------------------------------

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The process-wide message box service: the default writes the box to
// standard error and answers IDOK; the demo host and tests install their own.
using TMessageBoxService = std::function<int(HWND owner, const std::string& text,
                                             const std::string& caption, UINT flags)>;
void SetMessageBoxService(TMessageBoxService service);  // empty: the default again
int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);
BOOL MessageBeep(UINT type);
int BeepCount();  // beeps since start, for tests

// --- Process-wide services tests can set -------------------------------------

std::string GetClipboardText();
void SetClipboardText(const std::string& text);

constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
              VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
              VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
              VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
              VK_F4 = 0x73;
// High bit set while the key is down.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);
void SetKeyDown(int virtualKey, bool down);

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
              SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXEDGE = 45,
              SM_CYEDGE = 46;
int GetSystemMetrics(int index);
void SetSystemMetric(int index, int value);

// Environment of the process; absent gives "".
std::string GetEnvironmentVariable(const std::string& name);
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
