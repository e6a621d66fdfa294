// Per-thread message queues: sent and posted messages, the message loop
// calls, timers and the waits that keep serving sent messages.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <unordered_map>

#include "platform/win/WinInternal.h"

namespace kxwin {

namespace {

// Finds a thread's queue by thread id; the thread itself reaches it through the pthread key, whose
// destructor is EndOfThread.
struct QueueRegistry {
  std::mutex m;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> byThread;
  pthread_key_t key;
};

// Hands the outcome to the blocked sender. Result, flag and state change under the sender's own
// queue mutex, the one it holds while it tests the state, so the wake-up cannot fall between its
// test and its wait. It is called with no other queue mutex held.
void Complete(SentMessage& s, LRESULT result, bool released) {
  std::lock_guard<std::mutex> lock(s.sender->m);
  s.result = result;
  s.released = released;
  s.state.store(SentMessage::Done);
  s.sender->cv.notify_all();
}

// Releases everything waiting on a thread that ends. The main thread's queue
// is never torn down (pthread keys are not destroyed by exit), so windows and
// queues stay usable up to the end of the process.
void EndOfThread(void* value);

QueueRegistry& Registry() {
  static QueueRegistry* registry = [] {
    auto* r = new QueueRegistry;  // never freed: used up to exit
    pthread_key_create(&r->key, EndOfThread);
    return r;
  }();
  return *registry;
}

void EndOfThread(void* value) {
  auto* holder = static_cast<std::shared_ptr<ThreadQueue>*>(value);
  std::shared_ptr<ThreadQueue> queue = std::move(*holder);
  delete holder;
  {
    QueueRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.m);
    registry.byThread.erase(queue->threadId);
  }
  ForgetWindowsOf(queue->threadId);
  std::deque<std::shared_ptr<SentMessage>> sent;
  {
    std::lock_guard<std::mutex> lock(queue->m);
    // Cleared under the queue mutex, which SendToThread and Post hold when they test it: a message
    // is either in the list swapped out here or refused.
    queue->alive = false;
    sent.swap(queue->sent);
    queue->posted.clear();
    queue->timers.clear();
    queue->toPaint.clear();
  }
  for (auto& s : sent) {
    int expected = SentMessage::Pending;
    if (s->state.compare_exchange_strong(expected, SentMessage::Running)) Complete(*s, 0, true);
  }
}

// Runs one message sent to this thread; lock is released while it runs.
bool ServeOneSent(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  if (queue.sent.empty()) return false;
  std::shared_ptr<SentMessage> s = std::move(queue.sent.front());
  queue.sent.pop_front();
  lock.unlock();
  // Claims the message against a sender that timed out: whoever moves the state away from Pending
  // first wins, and an abandoned call is dropped without running.
  int expected = SentMessage::Pending;
  if (s->state.compare_exchange_strong(expected, SentMessage::Running)) {
    LRESULT result = 0;
    try {
      result = s->call();
    } catch (...) {
      Complete(*s, 0, false);  // the sender must not stay blocked
      // Taken back before the exception leaves, so the caller finds the lock in the same state on
      // every way out.
      lock.lock();
      throw;
    }
    Complete(*s, result, false);
  }
  lock.lock();
  // True even when the message had been abandoned: the lock was dropped meanwhile, so the caller
  // must look at its queue again.
  return true;
}

// Zero for both bounds means no filter; otherwise both ends count as inside.
bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

bool ForWindow(HWND target, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
  return target == filter;
}

std::optional<uint64_t> NextTimerDue(const ThreadQueue& queue) {
  std::optional<uint64_t> due;
  for (const Timer& t : queue.timers)
    if (!due || t.dueTick < *due) due = t.dueTick;
  return due;
}

// Takes (or peeks at) the next posted message, WM_QUIT, due timer or window
// to paint.
// REQUIRES: lock holds queue.m.
bool TakeMessage(ThreadQueue& queue, [[maybe_unused]] const std::unique_lock<std::mutex>& lock, MSG* msg, HWND hwnd,
                 UINT filterMin, UINT filterMax, bool remove) {
  assert(lock.owns_lock() && lock.mutex() == &queue.m);
  // Sources are tried in a fixed order: posted messages in arrival order, then quit, then timers,
  // then paint. A quit request therefore waits until no posted message passes the filter, and the
  // window filter does not apply to it.
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (ForWindow(it->hwnd, hwnd) && InRange(it->message, filterMin, filterMax)) {
      *msg = *it;
      if (remove) queue.posted.erase(it);
      return true;
    }
  }
  if (queue.quitPosted && InRange(WM_QUIT, filterMin, filterMax)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount()};
    if (remove) queue.quitPosted = false;
    return true;
  }
  if (InRange(WM_TIMER, filterMin, filterMax) && !queue.timers.empty()) {
    const uint64_t now = ProcessClock().TickMillis();
    Timer* due = nullptr;
    for (Timer& t : queue.timers)
      if (t.dueTick <= now && ForWindow(t.hwnd, hwnd) && (!due || t.dueTick < due->dueTick)) due = &t;
    if (due) {
      *msg = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now)};
      // The next period counts from now, so missed periods merge into one message: a 100 ms timer
      // due at 100 and taken at 350 is next due at 450.
      if (remove) due->dueTick = now + due->elapseMs;
      return true;
    }
  }
  if (InRange(WM_PAINT, filterMin, filterMax)) {
    for (auto it = queue.toPaint.begin(); it != queue.toPaint.end(); ++it) {
      if (ForWindow(*it, hwnd)) {
        *msg = MSG{*it, WM_PAINT, 0, 0, GetTickCount()};
        // Taken off here: without a paint structure nothing else validates.
        if (remove) queue.toPaint.erase(it);
        return true;
      }
    }
  }
  return false;
}

bool IsTimerProc(HWND hwnd, uintptr_t id, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue->m);
  for (const Timer& t : queue->timers)
    if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
  return false;
}

BOOL Post(const std::shared_ptr<ThreadQueue>& queue, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(queue->m);
  if (!queue->alive) return FALSE;
  queue->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount()});
  queue->cv.notify_all();
  return TRUE;
}

DWORD WaitOn(HANDLE handle, DWORD timeoutMs, bool serveSent) {
  auto object = LookupHandleAs<Waitable>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (object->TryAcquire()) return WAIT_OBJECT_0;
  if (timeoutMs == 0) return WAIT_TIMEOUT;
  std::optional<uint64_t> deadline;
  if (timeoutMs != INFINITE) deadline = ProcessClock().TickMillis() + timeoutMs;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  // Registered before the loop tests the object again, so a Set that comes after the first test is
  // not missed.
  object->AddWaiter(queue.get());
  // Declared ahead of the lock and so destroyed after it: the queue mutex is free by the time the
  // waiter list's mutex is taken, also when a served call throws.
  struct Unregister {
    Waitable& object;
    Waiter* waiter;
    ~Unregister() { object.RemoveWaiter(waiter); }
  } unregister{*object, queue.get()};
  std::unique_lock<std::mutex> lock(queue->m);
  for (;;) {
    if (object->TryAcquire()) return WAIT_OBJECT_0;
    if (serveSent && ServeOneSent(*queue, lock)) continue;
    if (deadline && ProcessClock().TickMillis() >= *deadline) return WAIT_TIMEOUT;
    // The wait is cut into slices because a manual clock's progress does not signal this condition
    // variable.
    queue->cv.wait_for(lock, WaitSlice(deadline));
  }
}

}  // namespace

// The calling thread's queue, made and registered on first use. The thread-specific slot owns a
// heap-allocated shared_ptr, which EndOfThread deletes.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  QueueRegistry& registry = Registry();
  if (auto* holder = static_cast<std::shared_ptr<ThreadQueue>*>(pthread_getspecific(registry.key)))
    return *holder;
  auto queue = std::make_shared<ThreadQueue>();
  queue->threadId = GetCurrentThreadId();
  pthread_setspecific(registry.key, new std::shared_ptr<ThreadQueue>(queue));
  std::lock_guard<std::mutex> lock(registry.m);
  registry.byThread[queue->threadId] = queue;
  return queue;
}

// Another thread is found only once it has made its own queue and until it ends; for the calling
// thread a queue is made on demand.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
  if (threadId == GetCurrentThreadId()) return CurrentQueue();
  QueueRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.m);
  auto it = registry.byThread.find(threadId);
  return it == registry.byThread.end() ? nullptr : it->second;
}

// Runs call on the owner's thread and waits for its result. An empty return means the owner ended,
// the window's sends were released, or the time ran out; only the last sets timedOut. Without a
// timeout it waits until the message is done.
std::optional<LRESULT> SendToThread(const std::shared_ptr<ThreadQueue>& owner, HWND hwnd,
                                    std::function<LRESULT()> call, std::optional<DWORD> timeoutMs,
                                    bool* timedOut) {
  if (timedOut) *timedOut = false;
  std::shared_ptr<ThreadQueue> me = CurrentQueue();
  if (owner == me) return call();
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->call = std::move(call);
  s->sender = me;
  {
    std::lock_guard<std::mutex> lock(owner->m);
    if (!owner->alive) return std::nullopt;
    owner->sent.push_back(s);
    owner->cv.notify_all();
  }
  std::optional<uint64_t> deadline;
  if (timeoutMs) deadline = ProcessClock().TickMillis() + *timeoutMs;
  std::unique_lock<std::mutex> lock(me->m);
  for (;;) {
    if (s->state.load() == SentMessage::Done) {
      if (s->released) return std::nullopt;
      return s->result;
    }
    // Serving its own sent messages while it waits keeps two threads that send to each other from
    // blocking forever: each runs the other's call.
    if (ServeOneSent(*me, lock)) continue;
    if (deadline && ProcessClock().TickMillis() >= *deadline) {
      // A call already running finishes on its own; its result is dropped.
      int expected = SentMessage::Pending;
      s->state.compare_exchange_strong(expected, SentMessage::Abandoned);
      if (timedOut) *timedOut = true;
      return std::nullopt;
    }
    me->cv.wait_for(lock, WaitSlice(deadline));
  }
}

// Answers the sends still queued for one window as released, so their senders return without a
// result. They are unlinked under the queue mutex and completed after it is dropped, because
// Complete locks each sender's queue.
void ReleaseSendsTo(ThreadQueue& queue, HWND hwnd) {
  std::vector<std::shared_ptr<SentMessage>> released;
  {
    std::lock_guard<std::mutex> lock(queue.m);
    for (auto it = queue.sent.begin(); it != queue.sent.end();) {
      if ((*it)->hwnd == hwnd) {
        released.push_back(std::move(*it));
        it = queue.sent.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : released) {
    int expected = SentMessage::Pending;
    if (s->state.compare_exchange_strong(expected, SentMessage::Running)) Complete(*s, 0, true);
  }
}

}  // namespace kxwin

using namespace kxwin;

DWORD GetCurrentThreadId() {
  static thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const DWORD owner = WindowOwner(hwnd);
  if (!owner) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (owner == GetCurrentThreadId()) return CallWindowProcOf(hwnd, msg, wParam, lParam);
  std::shared_ptr<ThreadQueue> queue = QueueOf(owner);
  if (!queue) return 0;
  auto result = SendToThread(
      queue, hwnd, [=] { return CallWindowProcOf(hwnd, msg, wParam, lParam); }, std::nullopt, nullptr);
  // A released send and a procedure that returned 0 look the same here; SendMessageTimeout tells
  // them apart.
  return result.value_or(0);
}

BOOL SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                        LRESULT* result) {
  if (result) *result = 0;
  const DWORD owner = WindowOwner(hwnd);
  std::shared_ptr<ThreadQueue> queue = owner ? QueueOf(owner) : nullptr;
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool timedOut = false;
  auto answer = SendToThread(
      queue, hwnd, [=] { return CallWindowProcOf(hwnd, msg, wParam, lParam); }, timeoutMs, &timedOut);
  if (!answer) {
    SetLastError(timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (result) *result = *answer;
  return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return Post(CurrentQueue(), nullptr, msg, wParam, lParam);
  const DWORD owner = WindowOwner(hwnd);
  std::shared_ptr<ThreadQueue> queue = owner ? QueueOf(owner) : nullptr;
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Post(queue, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> queue = QueueOf(threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Post(queue, nullptr, msg, wParam, lParam);
}

// Sent messages are served before each look at the queue. The wait is bounded by the next timer
// because a timer signals nothing when it falls due. Returns FALSE for WM_QUIT, which ends the
// usual loop.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::unique_lock<std::mutex> lock(queue->m);
  for (;;) {
    if (ServeOneSent(*queue, lock)) continue;
    if (TakeMessage(*queue, lock, msg, hwnd, filterMin, filterMax, true)) return msg->message != WM_QUIT;
    queue->cv.wait_for(lock, WaitSlice(NextTimerDue(*queue)));
  }
}

// Does not wait for a message to arrive, but runs the calls already sent to this thread first.
// Without PM_REMOVE the message stays and can be found again.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::unique_lock<std::mutex> lock(queue->m);
  while (ServeOneSent(*queue, lock)) {
  }
  return TakeMessage(*queue, lock, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

// Turns a key press into a WM_CHAR posted behind the messages already waiting. Key 'A' (65) gives
// 'a' (97), or 65 with Shift held; arrows and function keys give no character yet still return
// TRUE.
BOOL TranslateMessage(const MSG* msg) {
  if (msg->message != WM_KEYDOWN) return msg->message == WM_KEYUP;
  const int key = static_cast<int>(msg->wParam);
  int ch = 0;
  if (key >= 'A' && key <= 'Z')
    ch = (GetKeyState(VK_SHIFT) & 0x8000) ? key : key - 'A' + 'a';
  else if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_BACK || key == VK_TAB ||
           key == VK_RETURN || key == VK_ESCAPE)
    ch = key;
  if (ch) PostMessage(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // Only a proc this thread registered is called: lParam may come from anywhere.
    if (IsTimerProc(msg->hwnd, msg->wParam, proc)) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  return CallWindowProcOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Kept as a flag rather than a queued message, so TakeMessage can hold it back behind posted
// messages; a second call before it is taken replaces the code.
void PostQuitMessage(int exitCode) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue->m);
  queue->quitPosted = true;
  queue->quitCode = exitCode;
}

// Creates a timer or, when the window and id are already known, restarts it with the new period
// and procedure. A thread timer with an unknown id gets one from the counter, starting at 0x7F01,
// so the caller must keep the returned value.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd && WindowOwner(hwnd) != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  static std::atomic<uintptr_t> nextThreadTimer{0x7F00};
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue->m);
  // A zero period would make the timer due again at once and keep it ahead of painting.
  const UINT elapse = elapseMs ? elapseMs : 1;
  const uint64_t due = ProcessClock().TickMillis() + elapse;
  for (Timer& t : queue->timers) {
    if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
      t.elapseMs = elapse;
      t.proc = proc;
      t.dueTick = due;
      // Zero would mean failure, so a window timer with id 0 reports 1; KillTimer still needs the
      // 0.
      return id ? id : 1;
    }
  }
  if (!hwnd) id = ++nextThreadTimer;
  queue->timers.push_back(Timer{hwnd, id, elapse, proc, due});
  return id ? id : 1;
}

// Matches window and id exactly. A WM_TIMER fetched before the removal no longer reaches the
// timer's procedure, since DispatchMessage looks the timer up again.
BOOL KillTimer(HWND hwnd, uintptr_t id) {
  std::shared_ptr<ThreadQueue> queue = hwnd ? QueueOf(WindowOwner(hwnd)) : CurrentQueue();
  if (!queue) return FALSE;
  std::lock_guard<std::mutex> lock(queue->m);
  for (auto it = queue->timers.begin(); it != queue->timers.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      queue->timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) { return WaitOn(handle, timeoutMs, false); }

// Also runs messages sent to this thread while it waits; posted messages stay queued and do not
// end the wait.
DWORD MsgWaitForSingleObject(HANDLE handle, DWORD timeoutMs) { return WaitOn(handle, timeoutMs, true); }
