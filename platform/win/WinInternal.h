// Shared internals of the Windows stand-in: the kernel handle table, the
// per-thread message queues and the waits that serve sent messages.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/win/Windows.h"

namespace kxwin {

// --- Kernel objects ---------------------------------------------------------

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called by CloseHandle once the handle is gone from the table.
  virtual void OnClose() {}
};

// A thread blocked in a wait: the condition variable is notified whenever
// something it may wait for changes.
struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  // Wakes the waiter. REQUIRES: m is not held by the calling thread (any
  // other lock may be).
  void Wake() {
    std::lock_guard<std::mutex> lock(m);
    cv.notify_all();
  }
};

// An object a thread can wait for: manual-reset (stays signalled) or
// auto-reset (one successful wait takes the signal).
class Waitable : public KernelObject {
 public:
  Waitable(bool manualReset, bool initialState) : FManualReset(manualReset), FSignaled(initialState) {}
  bool TryAcquire() {
    if (FManualReset) return FSignaled.load();
    bool expected = true;
    return FSignaled.compare_exchange_strong(expected, false);
  }
  void Set();
  void Reset() { FSignaled.store(false); }
  void AddWaiter(Waiter* w);
  void RemoveWaiter(Waiter* w);

 private:
  const bool FManualReset;
  std::atomic<bool> FSignaled;
  std::mutex FWaitersMutex;
  std::vector<Waiter*> FWaiters;
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// --- Thread queues ----------------------------------------------------------

struct ThreadQueue;

// A SendMessage across threads, waiting in the owner's queue.
struct SentMessage {
  enum State { Pending, Running, Done, Abandoned };
  HWND hwnd = nullptr;  // target window; released with 0 when it goes
  std::function<LRESULT()> call;
  std::shared_ptr<ThreadQueue> sender;
  std::atomic<int> state{Pending};
  LRESULT result = 0;     // written before state becomes Done
  bool released = false;  // the target went before the call ran
};

struct Timer {
  HWND hwnd = nullptr;
  uintptr_t id = 0;
  UINT elapseMs = 0;
  TIMERPROC proc = nullptr;
  uint64_t dueTick = 0;
};

// Everything of one thread that others reach: its queues (guarded by m) and
// its focus, active window and capture.
struct ThreadQueue : Waiter {
  DWORD threadId = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quitPosted = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  std::vector<HWND> toPaint;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};

// The calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a live thread, or null.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);

// Runs call on the owner thread through its queue, blocking meanwhile and
// serving messages sent to the calling thread. nullopt when the owner is gone
// or the timeout passed (timedOut tells which).
std::optional<LRESULT> SendToThread(const std::shared_ptr<ThreadQueue>& owner, HWND hwnd,
                                    std::function<LRESULT()> call,
                                    std::optional<DWORD> timeoutMs, bool* timedOut);
// Completes with 0 every send waiting in the queue for hwnd.
void ReleaseSendsTo(ThreadQueue& queue, HWND hwnd);

// --- Windows (defined in Window.cpp) ---------------------------------------

// Called when a thread ends: its windows go without messages.
void ForgetWindowsOf(DWORD threadId);
// The owner thread of a live window, or 0.
DWORD WindowOwner(HWND hwnd);
// Calls the window procedure on the calling thread (0 for a dead window).
LRESULT CallWindowProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- Time -------------------------------------------------------------------

// How long a wait for deadlineTick (of the process clock) may block before it
// looks again; short slices when the clock is not the real one, as a test
// clock moves without waking anybody.
std::chrono::milliseconds WaitSlice(std::optional<uint64_t> deadlineTick);

}  // namespace kxwin
