/*
 * Hosts the report task library inside this process: it starts the quote and message servers,
 * offers the connection string, and runs the task on a thread of its own. The constructor prepares
 * all that the library looks up, Init loads it and hooks its monitor window, StartRun starts the
 * run, and WaitForRunEnd pumps messages until the run is over. Notifications come back through the
 * hidden traffic of window messages, either to the host's form or through the hooked monitor
 * procedure, and end in the OnNotice and OnCycle callbacks. The destructor undoes the steps in an
 * order that matters.
 */
#include "peers/host/vobhost/TaskHost.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace {

// A password nobody can derive from what the process shows: 12 bytes of
// the system's random source in hex after Prefix (within the 31
// characters a tpinit password holds).
std::string RandomPassword(const std::string& Prefix) {
  unsigned char bytes[12];
  RandomBytes(bytes, sizeof bytes, "no random bytes for the servers' passwords");
  static const char kHex[] = "0123456789abcdef";
  std::string password = Prefix;
  for (unsigned char byte : bytes) {
    // Each byte gives two digits, high half first (0xA7 becomes "a7"), so 12 bytes make 24
    // characters and "kxdemo-" brings the total to exactly 31.
    password += kHex[byte >> 4];
    password += kHex[byte & 15];
  }
  return password;
}

// Joins the process id and a counter so that hosts in one process get different names: process
// 123456 gets 2345601 first, then 2345602. The result lies between 1 and 10000000 and so is never
// 0, the form's value before publishing.
int NextSharedMemoryNumber() {
  static std::atomic<int> counter{0};
  return static_cast<int>(GetCurrentProcessId() % 100000) * 100 + (counter++ % 100) + 1;
}

// The host watching each monitor window: a window procedure has no other
// way to its host.
std::mutex WatchersLock;
std::map<HWND, TTaskHost*> Watchers;

// The lock is released before the caller uses the host. MonitorProc relies on that, since it may
// go on to UnwatchMonitor, which takes the same mutex, and that mutex is not recursive.
TTaskHost* WatcherOf(HWND Window) {
  std::lock_guard<std::mutex> hold(WatchersLock);
  auto it = Watchers.find(Window);
  return it == Watchers.end() ? nullptr : it->second;
}

std::string CaptionOf(const TForm& Form, const char* Name) {
  // The cast gives null both for a missing component and for one that is no control, so either
  // case ends as an empty caption.
  const auto* control = dynamic_cast<const TControl*>(Form.FindComponent(Name));
  return control ? control->Caption() : std::string();
}

}  // namespace

// The host's main window: answers the hand-over and takes the notifications.
class THostForm : public TForm {
 public:
  THostForm(TComponent* Owner, TTaskHost& Host) : TForm(Owner), FHost(Host) {}

  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_HOST_GET_SHAREMEM_ID:
        Message.Result = FSharedMemoryNumber;
        return;
      case WM_HOST_GET_CONNSTR: {
        auto* request = reinterpret_cast<COPYDATASTRUCT*>(Message.LParam);
        // The caller supplies the buffer and its size in cbData. A size of 0 is skipped because
        // cbData - 1 would wrap around; a size of 5 takes four characters and the terminator.
        if (request && request->lpData && request->cbData > 0) {
          const size_t n = std::min<size_t>(FConnectionString.size(), request->cbData - 1);
          std::memcpy(request->lpData, FConnectionString.data(), n);
          static_cast<char*>(request->lpData)[n] = '\0';
        }
        Message.Result = 0;
        return;
      }
      case WM_TASK_NOTIFY: {
        const auto* notice = reinterpret_cast<const TTaskHostMsg*>(Message.WParam);
        if (notice) FHost.Notice(notice->Level, notice->Text ? notice->Text : "");
        Message.Result = 0;
        return;
      }
      default:
        TForm::Dispatch(Message);
    }
  }

  int FSharedMemoryNumber = 0;
  std::string FConnectionString;

 private:
  TTaskHost& FHost;
};

// The servers of this process accept the passwords drawn here; the task's
// clients find them in TUXEDO_PASS and KX_MC_PASS like on a trading host.
TTaskHost::TTaskHost(const std::string& ConnectionString, const msgserver::TMsgServerSettings& MessageServerSettings)
    : FPreviousApplication(Application), FApplication(std::make_unique<TApplication>(nullptr)) {
  // Both passwords are drawn first because each is needed twice, by the server that checks it and
  // in the environment for the task's clients. The variables must be set before Init loads the
  // library.
  const std::string quotePassword = RandomPassword("kxdemo-"), messagePassword = RandomPassword("kxmc-");
  FQuoteServer = std::make_unique<tuxdomain::TDomainServer>(quotePassword);
  FMessageServer = std::make_unique<msgserver::TMsgServer>(messagePassword, MessageServerSettings);
  FQuoteServer->Start();
  SetEnvironmentVariable("WSNADDR", FQuoteServer->Address());
  SetEnvironmentVariable("TUXEDO_PASS", quotePassword);
  FMessageServer->Start();
  SetEnvironmentVariable("KX_MC_PASS", messagePassword);
  FMainForm = FApplication->CreateForm<THostForm>(*this);
  FMainForm->FConnectionString = ConnectionString;
  // Needs the main form to exist, since the number of the shared block is stored there.
  PublishConnectionString(ConnectionString);
  FInfo.HostWnd = FMainForm->Handle();
  FInfo.Application = FApplication.get();
}

TTaskHost::~TTaskHost() {
  // The thread must be joined before anything it uses goes away, and destroying a joinable
  // std::thread would end the process. A run that has already finished still needs the join.
  if (FRunThread.joinable()) {
    if (FRunning) Stop();
    WaitForRunEnd();
  }
  // Puts the original window procedure back while the window and the library holding the task's
  // code still exist.
  UnwatchMonitor();
  // The task's objects belong to the application object and go with it,
  // while the task library is still loaded.
  if (Application == FApplication.get()) Application = FPreviousApplication;
  FApplication.reset();
  if (FLibrary) FreeLibrary(FLibrary);
  if (FSharedMemory) CloseHandle(FSharedMemory);
  // The servers outlive the task's objects and library, so clients closed during that teardown
  // still have their servers.
  FMessageServer->Stop();
  FQuoteServer->Stop();
}

void TTaskHost::PublishConnectionString(const std::string& ConnectionString) {
  // Room for 2048 characters and the terminator; a longer connection string is cut to fit.
  constexpr DWORD kBlockSize = 2049;
  const int number = NextSharedMemoryNumber();
  const std::string name = "OraConnectionStringShareMem" + IntToStr(number);
  FSharedMemory = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, name.c_str());
  if (!FSharedMemory) throw Exception("cannot create the shared memory " + name);
  void* view = MapViewOfFile(FSharedMemory, FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize);
  if (!view) throw Exception("cannot map the shared memory " + name);
  const size_t n = std::min<size_t>(ConnectionString.size(), kBlockSize - 1);
  std::memcpy(view, ConnectionString.data(), n);
  static_cast<char*>(view)[n] = '\0';
  // Only the view is released. The open handle in FSharedMemory keeps the block and its contents
  // alive until the destructor closes it.
  UnmapViewOfFile(view);
  FMainForm->FSharedMemoryNumber = number;
}

int TTaskHost::Init() {
  FLibrary = LoadLibrary("vobreporttask.dll");
  if (!FLibrary) throw Exception("libvobreporttask.so not found in " + GetModuleFolder());
  FInit = reinterpret_cast<int32_t (*)(TTaskHostInfo*)>(GetProcAddress(FLibrary, "initvobreporttask"));
  FRun = reinterpret_cast<int32_t (*)(void*, int32_t)>(GetProcAddress(FLibrary, "runvobreporttask"));
  if (!FInit || !FRun) throw Exception("the task library lacks its entry points");
  const int result = FInit(&FInfo);
  // Only a result of 1 counts as success; otherwise the monitor is left unhooked and the caller
  // has to judge the returned value.
  if (result == 1) WatchMonitor();
  return result;
}

void TTaskHost::WatchMonitor() {
  auto* monitor = static_cast<TForm*>(FInfo.MonitorForm);
  if (!monitor) return;
  FMonitorWnd = monitor->Handle();
  {
    // The entry must be in place before the procedure is swapped, because MonitorProc finds its
    // host through this map and would otherwise pass messages to DefWindowProc.
    std::lock_guard<std::mutex> hold(WatchersLock);
    Watchers[FMonitorWnd] = this;
  }
  FMonitorProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(FMonitorWnd, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&TTaskHost::MonitorProc)));
}

void TTaskHost::UnwatchMonitor() {
  // May be called twice, on the window's destruction and again from the destructor; the cleared
  // handle turns the second call into nothing.
  if (!FMonitorWnd) return;
  if (IsWindow(FMonitorWnd)) SetWindowLongPtr(FMonitorWnd, GWLP_WNDPROC, reinterpret_cast<intptr_t>(FMonitorProc));
  std::lock_guard<std::mutex> hold(WatchersLock);
  Watchers.erase(FMonitorWnd);
  FMonitorWnd = nullptr;
}

LRESULT TTaskHost::MonitorProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TTaskHost* host = WatcherOf(Window);
  if (!host) return DefWindowProc(Window, Msg, WParam, LParam);
  // WM_NCDESTROY is the last message a window gets, so the hook is removed there. The original
  // procedure is fetched first, as the message must still reach it.
  const WNDPROC original = host->FMonitorProc;
  if (Msg == WM_NCDESTROY) host->UnwatchMonitor();
  const LRESULT result = CallWindowProc(original, Window, Msg, WParam, LParam);
  // Called after the original procedure has handled the message, so a callback that reads
  // MonitorCaptions sees the form as the message left it.
  if (Msg == WM_TASK_MONITOR_COUNTS && host->OnCycle) host->OnCycle();
  return result;
}

TMonitorCaptions TTaskHost::MonitorCaptions() const {
  const auto* monitor = static_cast<const TForm*>(FInfo.MonitorForm);
  if (!monitor) return {};
  // The order must follow the fields of TMonitorCaptions, as the values are assigned by position.
  return {CaptionOf(*monitor, "lblSampleCount"), CaptionOf(*monitor, "lblStopCount"),
          CaptionOf(*monitor, "lblUnuseCount"), CaptionOf(*monitor, "lblEffectiveCount")};
}

void TTaskHost::StartRun() {
  if (!FInfo.TaskObject) throw Exception("the task was not created");
  // Set before the thread starts; set inside it, a WaitForRunEnd called at once could see false
  // and block in the join without pumping messages. A previous run must have been joined, since
  // assigning to a joinable std::thread ends the process.
  FRunning = true;
  FRunThread = std::thread([this] {
    FRun(FInfo.TaskObject, 0);
    FRunning = false;
  });
}

LRESULT TTaskHost::Stop() { return SendMessage(FInfo.TaskWnd, WM_TASK_STOP, 0, 0); }

void TTaskHost::PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// StopWanted may be empty. It is asked once per round until it first returns true, and the stop
// request is sent only that once, while the loop goes on until the run itself ends.
void TTaskHost::WaitForRunEnd(const std::function<bool()>& StopWanted) {
  bool stopAsked = false;
  while (FRunning) {
    if (!stopAsked && StopWanted && StopWanted()) {
      stopAsked = true;
      Stop();
    }
    // A message sent from another thread blocks its sender until this thread handles it, so a
    // plain join here could wait forever on a run that is itself waiting.
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (FRunThread.joinable()) FRunThread.join();
  // Handles messages posted between the last round of the loop and the end of the thread.
  PumpMessages();
}

void TTaskHost::Notice(int Level, const std::string& Text) {
  // Stored before the callback runs, so OnNotice finds the new entry already in FNotices, and
  // notices are kept even when no callback is set.
  FNotices.push_back({Level, Text});
  if (OnNotice) OnNotice(FNotices.back());
}
