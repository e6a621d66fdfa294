// The plug-in's boundary with its host: the library load, the detach handler
// and the two exported entry points. Nothing else is exported
// (vobreporttask.map), and no exception crosses the C boundary.
#include <string>

#include "host_services/Tuxedo.h"
#include "host_services/uConnectionString.h"
#include "host_services/uHostFunctions.h"
#include "host_services/uHostProtocol.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "report_task/uFrmMonitor.h"
#include "report_task/uTaskMain.h"

#define KX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kProcessDetach = 0;
constexpr int kThreadDetach = 3;

// The library's own application object, saved when the library loads.
TApplication* OldApplication = nullptr;
// Why the library load failed; the host hears it from initvobreporttask.
// Made on first use: the load step may run before this unit's variables are
// initialised.
std::string& LoadFailure() {
  static std::string failure;
  return failure;
}

void DLLEntryPoint(int Reason) {
  if (Reason == kProcessDetach || Reason == kThreadDetach) Application = OldApplication;
}

// Threads that entered the library restore the application object when they
// end, as the thread-detach notification does.
struct TThreadDetach {
  ~TThreadDetach() { DLLEntryPoint(kThreadDetach); }
};

void NoteThread() { thread_local TThreadDetach detach; }

// The host function library is an import: it is there before the Tuxedo
// client is looked for.
__attribute__((constructor)) void LibraryLoad() {
  try {
    LoadHostFunctions();
    LoadTuxedoClient();
  } catch (const std::exception& e) {
    LoadFailure() = e.what();
  }
  OldApplication = Application;
}

// The Tuxedo unit's call log goes with the unit's own static state, which
// may already be gone when this runs.
__attribute__((destructor)) void LibraryUnload() { DLLEntryPoint(kProcessDetach); }

}  // namespace

KX_EXPORT int32_t initvobreporttask(TTaskHostInfo* Info) {
  if (!Info) return 0;
  NoteThread();
  try {
    if (!LoadFailure().empty()) throw Exception(LoadFailure());
    // The windows made here need that owner; nothing is made without it.
    if (!Info->Application) throw Exception("宿主信息中没有应用程序对象");
    // First: the connection-string hand-over talks to this application's
    // main window.
    Application = static_cast<TApplication*>(Info->Application);
    auto* monitor = new TFrmMonitor(Application);
    monitor->Handle();  // the monitor's window belongs to this thread
    auto* task = new TTaskMain(Application);
    Info->TaskWnd = task->Handle();
    Info->MonitorForm = static_cast<TForm*>(monitor);
    Info->TaskObject = task;
    task->SetHostWnd(Info->HostWnd);
    task->SetHostInfo(Info);
    task->SetMonitor(monitor);
    return 1;
  } catch (const std::exception& e) {
    SendHostWindowText(Info, kNotifyError, e.what());
    return 0;
  }
}

KX_EXPORT int32_t runvobreporttask(void* Task, int32_t /*Unused*/) {
  if (!Task) return 0;
  NoteThread();
  auto* task = static_cast<TTaskMain*>(Task);
  try {
    task->Run();
    return 1;
  } catch (const std::exception& e) {
    task->ReportToHost(kNotifyError, e.what());
    return 0;
  }
}
