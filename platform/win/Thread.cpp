// Threads: kernel thread objects (CreateThread) and the TThread class.
// A thread starts at once and holds at a gate until it is resumed, so its id
// is known from creation on, suspended or not.
#include <thread>

#include "platform/win/WinInternal.h"

namespace {

// Signalled when the thread's body has returned.
class ThreadObject : public kxwin::Waitable {
 public:
  ThreadObject() : Waitable(true, false) {}

  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  std::atomic<DWORD> threadId{0};

  void Resume() {
    std::lock_guard<std::mutex> lock(FGateMutex);
    FResumed = true;
    FGate.notify_all();
  }
  // Lets a thread that was never resumed leave without running its body.
  void Cancel() {
    std::lock_guard<std::mutex> lock(FGateMutex);
    FCancelled = true;
    FGate.notify_all();
  }
  bool Resumed() {
    std::lock_guard<std::mutex> lock(FGateMutex);
    return FResumed;
  }
  // Blocks until resumed (true) or cancelled (false).
  bool PassGate() {
    std::unique_lock<std::mutex> lock(FGateMutex);
    FGate.wait(lock, [&] { return FResumed || FCancelled; });
    return FResumed;
  }
  void PublishId() {
    std::lock_guard<std::mutex> lock(FGateMutex);
    threadId.store(GetCurrentThreadId());
    FGate.notify_all();
  }
  DWORD AwaitId() {
    std::unique_lock<std::mutex> lock(FGateMutex);
    FGate.wait(lock, [&] { return threadId.load() != 0; });
    return threadId.load();
  }

 private:
  std::mutex FGateMutex;
  std::condition_variable FGate;
  bool FResumed = false;
  bool FCancelled = false;
};

// Starts the OS thread of a thread object; body runs once the gate opens.
std::thread Launch(const std::shared_ptr<ThreadObject>& object, std::function<DWORD()> body, bool suspended) {
  if (!suspended) object->Resume();
  std::thread thread([object, body = std::move(body)] {
    object->PublishId();
    DWORD code = 0;
    if (object->PassGate()) code = body();
    object->exitCode.store(code);
    object->Set();
  });
  object->AwaitId();
  return thread;
}

}  // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD flags, DWORD* threadId) {
  auto object = std::make_shared<ThreadObject>();
  std::thread thread = Launch(object, [start, param] { return start(param); }, (flags & CREATE_SUSPENDED) != 0);
  thread.detach();  // the thread keeps its object alive; waits go through the handle
  if (threadId) *threadId = object->threadId.load();
  return kxwin::AddHandle(object);
}

DWORD ResumeThread(HANDLE thread) {
  auto object = kxwin::LookupHandleAs<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  const bool wasSuspended = !object->Resumed();
  object->Resume();
  return wasSuspended ? 1 : 0;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto object = kxwin::LookupHandleAs<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (exitCode) *exitCode = object->exitCode.load();
  return TRUE;
}

struct TThread::Impl {
  std::shared_ptr<ThreadObject> object = std::make_shared<ThreadObject>();
  HANDLE handle = nullptr;
  std::thread thread;
  std::atomic<bool> terminated{false};
  std::mutex joinMutex;
  std::exception_ptr fatal;  // written by the thread before it signals
};

TThread::TThread(bool createSuspended) : FImpl(std::make_unique<Impl>()) {
  FImpl->handle = kxwin::AddHandle(FImpl->object);
  Impl* impl = FImpl.get();
  FImpl->thread = Launch(
      FImpl->object,
      [this, impl]() -> DWORD {
        try {
          Execute();
        } catch (...) {
          impl->fatal = std::current_exception();
        }
        const DWORD code = ReturnValue;
        if (FreeOnTerminate) {
          impl->thread.detach();  // the object goes with this thread
          delete this;
        }
        return code;
      },
      true);
  // Resumed only now: a thread that frees itself detaches FImpl->thread.
  if (!createSuspended) FImpl->object->Resume();
}

TThread::~TThread() {
  Terminate();
  if (FImpl->thread.joinable()) {
    if (!FImpl->object->Resumed()) FImpl->object->Cancel();
    WaitFor();
  }
  CloseHandle(FImpl->handle);
}

void TThread::Start() { FImpl->object->Resume(); }

void TThread::Terminate() { FImpl->terminated.store(true); }

bool TThread::Terminated() const { return FImpl->terminated.load(); }

DWORD TThread::WaitFor() {
  // From the thread itself (a destructor run by FreeOnTerminate) there is
  // nothing to wait for but the caller.
  if (FImpl->object->threadId.load() == GetCurrentThreadId()) return ReturnValue;
  MsgWaitForSingleObject(FImpl->handle, INFINITE);
  std::lock_guard<std::mutex> lock(FImpl->joinMutex);
  if (FImpl->thread.joinable()) FImpl->thread.join();
  return FImpl->object->exitCode.load();
}

DWORD TThread::ThreadID() const { return FImpl->object->threadId.load(); }

HANDLE TThread::Handle() const { return FImpl->handle; }

bool TThread::Finished() const { return FImpl->object->TryAcquire(); }

std::exception_ptr TThread::FatalException() const { return Finished() ? FImpl->fatal : nullptr; }
