// A trading host for the report task inside this process: the host's
// application object with its main window (which answers the connection-
// string hand-over and receives the task's notifications), the connection
// string in named shared memory, the quote service, the message server, and
// the task library's two entry points with the thread that runs the task. Used by the demo host
// and the end-to-end tests. Everything here runs on the thread that created
// the host (the host's user-interface thread) except the task's run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_services/uHostProtocol.h"
#include "peers/middleware/MsgServer.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "platform/win/Windows.h"

class TApplication;
class THostForm;

struct THostNotice {
  int Level = 0;
  std::string Text;
};

// The captions of the monitor window's four count labels.
struct TMonitorCaptions {
  std::string Sample, Stop, Unuse, Effective;
};

class TTaskHost {
 public:
  // The connection string of the host database. The quote service and the
  // message server start here, and the task's clients get their passwords;
  // the message server's address is for the host database or the host's
  // ini file to hold (MessageServer().Address()). MessageServerSettings:
  // the message server's, TLS among them.
  explicit TTaskHost(const std::string& ConnectionString,
                     const msgserver::TMsgServerSettings& MessageServerSettings = {});
  // Stops a task still running and waits for it.
  ~TTaskHost();
  TTaskHost(const TTaskHost&) = delete;
  TTaskHost& operator=(const TTaskHost&) = delete;

  tuxdomain::TDomainServer& QuoteServer() { return *FQuoteServer; }
  msgserver::TMsgServer& MessageServer() { return *FMessageServer; }

  // Loads the task library from the module folder and calls
  // initvobreporttask; its answer (1 = created).
  int Init();
  // runvobreporttask on a thread of its own.
  void StartRun();
  bool Running() const { return FRunning; }
  // WM_TASK_STOP to the task's window; the task's answer.
  LRESULT Stop();
  // Handles this thread's messages until the run has ended; stops the task
  // (as Stop does) once StopWanted answers true.
  void WaitForRunEnd(const std::function<bool()>& StopWanted = nullptr);
  // Handles the messages waiting for this thread.
  void PumpMessages();

  TTaskHostInfo& Info() { return FInfo; }
  // Read from the monitor window's labels; empty before Init.
  TMonitorCaptions MonitorCaptions() const;
  const std::vector<THostNotice>& Notices() const { return FNotices; }

  // Called on this thread for every WM_TASK_NOTIFY, and after every cycle
  // once the monitor shows its new counts (WM_TASK_MONITOR_COUNTS).
  std::function<void(const THostNotice&)> OnNotice;
  std::function<void()> OnCycle;

 private:
  void Notice(int Level, const std::string& Text);
  // Watches the monitor window's messages through its window procedure.
  void WatchMonitor();
  void UnwatchMonitor();
  static LRESULT MonitorProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
  void PublishConnectionString(const std::string& ConnectionString);

  std::unique_ptr<tuxdomain::TDomainServer> FQuoteServer;
  std::unique_ptr<msgserver::TMsgServer> FMessageServer;
  TApplication* FPreviousApplication = nullptr;
  std::unique_ptr<TApplication> FApplication;
  THostForm* FMainForm = nullptr;
  HANDLE FSharedMemory = nullptr;
  HMODULE FLibrary = nullptr;
  int32_t (*FInit)(TTaskHostInfo*) = nullptr;
  int32_t (*FRun)(void*, int32_t) = nullptr;
  TTaskHostInfo FInfo;
  HWND FMonitorWnd = nullptr;
  WNDPROC FMonitorProc = nullptr;
  std::vector<THostNotice> FNotices;
  std::thread FRunThread;
  std::atomic<bool> FRunning{false};

  friend class THostForm;
};
