// Kernel handles, events, critical sections and the last error.
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/win/WinInternal.h"

namespace kxwin {

namespace {

// Handles are numbers that are never reused, so a stale handle stays invalid.
struct HandleTable {
  std::mutex m;
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;  // never freed: used up to exit
  return *table;
}

}  // namespace

// The flag is stored before the waiters are woken, so a woken thread finds it set. All are woken,
// and each has to try to acquire the object again.
void Waitable::Set() {
  FSignaled.store(true);
  std::lock_guard<std::mutex> lock(FWaitersMutex);
  for (Waiter* w : FWaiters) w->Wake();
}

// Stores a bare pointer: the waiter must be removed before it is destroyed.
void Waitable::AddWaiter(Waiter* w) {
  std::lock_guard<std::mutex> lock(FWaitersMutex);
  FWaiters.push_back(w);
}

void Waitable::RemoveWaiter(Waiter* w) {
  std::lock_guard<std::mutex> lock(FWaitersMutex);
  for (auto it = FWaiters.begin(); it != FWaiters.end(); ++it) {
    if (*it == w) {
      // One entry only: the same queue is listed twice when a call served during
      // MsgWaitForSingleObject waits on the same object.
      FWaiters.erase(it);
      return;
    }
  }
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.m);
  // The first handle is 0x1004 and each later one is 4 higher.
  table.next += 4;
  HANDLE handle = reinterpret_cast<HANDLE>(table.next);
  table.objects.emplace(handle, std::move(object));
  return handle;
}

// The caller shares ownership, so the object outlives a CloseHandle made by another thread
// meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.m);
  auto it = table.objects.find(handle);
  return it == table.objects.end() ? nullptr : it->second;
}

}  // namespace kxwin

using namespace kxwin;

namespace {

// Each thread has its own last error, so a failure in one does not show in another.
thread_local DWORD tLastError = ERROR_SUCCESS;

class EventObject : public Waitable {
 public:
  using Waitable::Waitable;
};

// Named events are shared within the process while a handle to them is open.
struct EventNames {
  std::mutex m;
  // Weak, so the name does not keep its event alive; CreateEvent replaces an expired entry.
  std::unordered_map<std::string, std::weak_ptr<EventObject>> byName;
};

EventNames& Names() {
  static EventNames* names = new EventNames;
  return *names;
}

std::recursive_mutex* SectionOf(CRITICAL_SECTION* cs) { return static_cast<std::recursive_mutex*>(cs->impl); }

}  // namespace

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD error) { tLastError = error; }

// The entry is taken out under the table lock, but OnClose and the release of this reference come
// after it, so they may use the handle table themselves.
BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.m);
    auto it = table.objects.find(handle);
    if (it == table.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    table.objects.erase(it);
  }
  object->OnClose();
  return TRUE;
}

// A name in use yields a new handle to the same event, ignoring both flags, and sets
// ERROR_ALREADY_EXISTS although the call succeeds. The names lock spans lookup and creation, so
// two threads asking for one name get one event.
HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char* name) {
  if (!name || !*name) return AddHandle(std::make_shared<EventObject>(manualReset, initialState));
  EventNames& names = Names();
  std::lock_guard<std::mutex> lock(names.m);
  std::shared_ptr<EventObject> event = names.byName[name].lock();
  if (event) {
    SetLastError(ERROR_ALREADY_EXISTS);
  } else {
    event = std::make_shared<EventObject>(manualReset, initialState);
    names.byName[name] = event;
    // Cleared so that the caller can tell a new named event from an existing one.
    SetLastError(ERROR_SUCCESS);
  }
  return AddHandle(event);
}

BOOL SetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Reset();
  return TRUE;
}

TEvent::TEvent(bool manualReset, bool initialState)
    : FHandle(CreateEvent(nullptr, manualReset, initialState, nullptr)) {}
TEvent::~TEvent() { CloseHandle(FHandle); }
void TEvent::SetEvent() { ::SetEvent(FHandle); }
void TEvent::ResetEvent() { ::ResetEvent(FHandle); }
DWORD TEvent::WaitFor(DWORD timeoutMs) { return WaitForSingleObject(FHandle, timeoutMs); }

// Recursive: the owning thread may enter again and must leave as many times.
void InitializeCriticalSection(CRITICAL_SECTION* cs) { cs->impl = new std::recursive_mutex; }

// No thread may hold the section or wait for it at this point, since the mutex is destroyed.
void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  delete SectionOf(cs);
  cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { SectionOf(cs)->lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return SectionOf(cs)->try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { SectionOf(cs)->unlock(); }

TCriticalSection::TCriticalSection() { InitializeCriticalSection(&FSection); }
TCriticalSection::~TCriticalSection() { DeleteCriticalSection(&FSection); }
void TCriticalSection::Enter() { EnterCriticalSection(&FSection); }
bool TCriticalSection::TryEnter() { return TryEnterCriticalSection(&FSection) != FALSE; }
void TCriticalSection::Leave() { LeaveCriticalSection(&FSection); }
