// The process clock: the real one, a manual one for tests, and the calls that
// read and sleep through whichever is installed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "platform/rtl/SysUtils.h"
#include "platform/win/WinInternal.h"

namespace {

class TRealClock : public TClock {
 public:
  int64_t LocalMillis() override {
    using namespace std::chrono;
    const int64_t utcMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const time_t secs = static_cast<time_t>(utcMs / 1000);
    // Every log line reads the clock: the offset from UTC is looked up once a
    // second per thread, not per call.
    thread_local time_t offsetSecond = -1;
    thread_local int64_t offsetMs = 0;
    if (secs != offsetSecond) {
      tm local{};
      localtime_r(&secs, &local);
      // Seconds east of UTC: at UTC+2 tm_gmtoff is 7200, which gives 7,200,000 ms to add.
      offsetMs = static_cast<int64_t>(local.tm_gmtoff) * 1000;
      offsetSecond = secs;
    }
    return utcMs + offsetMs;
  }
  uint64_t TickMillis() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void SleepMillis(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::atomic<TClock*> gProcessClock{nullptr};

}  // namespace

TClock& RealClock() {
  static TRealClock* clock = new TRealClock;  // never freed: used up to exit
  return *clock;
}

// Keeps the pointer only: the clock must stay alive as long as it is installed. Null brings back
// the real clock.
void SetProcessClock(TClock* clock) { gProcessClock.store(clock); }

TClock& ProcessClock() {
  TClock* clock = gProcessClock.load();
  return clock ? *clock : RealClock();
}

// State shared by the sleepers and the thread that moves time, all under m. tick decides when
// sleepers wake; local is the wall time and can be set apart from it.
struct TManualClock::Impl {
  mutable std::mutex m;
  std::condition_variable cv;
  int64_t local = 0;
  uint64_t tick = 0;
  bool closing = false;
  std::vector<DWORD> asked;
  std::multiset<uint64_t> wakes;  // of the blocked sleepers
};

TManualClock::TManualClock(int64_t localMillis) : FImpl(std::make_unique<Impl>()) {
  FImpl->local = localMillis;
}

TManualClock::~TManualClock() {
  // Sleepers must not outlive the clock: wake them and wait until they left.
  std::unique_lock<std::mutex> lock(FImpl->m);
  FImpl->closing = true;
  FImpl->cv.notify_all();
  // The last sleeper removes its entry and notifies, which ends this wait; a sleeper that arrives
  // while closing is set returns at once.
  FImpl->cv.wait(lock, [&] { return FImpl->wakes.empty(); });
}

int64_t TManualClock::LocalMillis() {
  std::lock_guard<std::mutex> lock(FImpl->m);
  return FImpl->local;
}

uint64_t TManualClock::TickMillis() {
  std::lock_guard<std::mutex> lock(FImpl->m);
  return FImpl->tick;
}

// Records the request, then blocks until another thread moves tick to the wake time or the clock
// closes. A sleep of 0 is recorded but does not block.
void TManualClock::SleepMillis(DWORD ms) {
  std::unique_lock<std::mutex> lock(FImpl->m);
  FImpl->asked.push_back(ms);
  const uint64_t wake = FImpl->tick + ms;
  if (FImpl->tick >= wake || FImpl->closing) return;
  const auto at = FImpl->wakes.insert(wake);
  FImpl->cv.notify_all();  // Sleepers() changed
  FImpl->cv.wait(lock, [&] { return FImpl->tick >= wake || FImpl->closing; });
  // Erased by iterator, because other sleepers may have the same wake tick.
  FImpl->wakes.erase(at);
  FImpl->cv.notify_all();
}

void TManualClock::Advance(int64_t ms) {
  if (ms < 0) throw Exception("TManualClock.Advance: time cannot go back");
  std::lock_guard<std::mutex> lock(FImpl->m);
  FImpl->tick += static_cast<uint64_t>(ms);
  FImpl->local += ms;
  FImpl->cv.notify_all();
}

void TManualClock::SetLocalMillis(int64_t localMillis) {
  std::lock_guard<std::mutex> lock(FImpl->m);
  FImpl->local = localMillis;
}

int TManualClock::Sleepers() const {
  std::lock_guard<std::mutex> lock(FImpl->m);
  return static_cast<int>(FImpl->wakes.size());
}

// Jumps to the earliest wake time that lies ahead: with tick 100 and wakes at 100, 250 and 400,
// tick becomes 250 and local gains 150. Returns false when no sleeper waits beyond the current
// tick.
bool TManualClock::AdvanceToNextWake() {
  std::lock_guard<std::mutex> lock(FImpl->m);
  // A sleeper already due has not left yet: it needs no move.
  auto due = FImpl->wakes.upper_bound(FImpl->tick);
  if (due == FImpl->wakes.end()) return false;
  FImpl->local += static_cast<int64_t>(*due - FImpl->tick);
  FImpl->tick = *due;
  FImpl->cv.notify_all();
  return true;
}

// Ascending, since the set is ordered by wake time; a sleeper that is due but has not left yet
// counts as 0.
std::vector<uint64_t> TManualClock::SleepsLeft() const {
  std::lock_guard<std::mutex> lock(FImpl->m);
  std::vector<uint64_t> left;
  for (uint64_t wake : FImpl->wakes) left.push_back(wake > FImpl->tick ? wake - FImpl->tick : 0);
  return left;
}

std::vector<DWORD> TManualClock::Sleeps() const {
  std::lock_guard<std::mutex> lock(FImpl->m);
  return FImpl->asked;
}

void Sleep(DWORD ms) { ProcessClock().SleepMillis(ms); }

// The low 32 bits only: the value wraps to 0 after 2^32 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(ProcessClock().TickMillis()); }

uint64_t GetTickCount64() { return ProcessClock().TickMillis(); }

void GetLocalTime(SYSTEMTIME* st) {
  const int64_t ms = ProcessClock().LocalMillis();
  int64_t secs = ms / 1000;
  int64_t rest = ms % 1000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives second 0 and
  // rest -1, corrected to second -1 and 999 ms.
  if (rest < 0) {
    rest += 1000;
    --secs;
  }
  const time_t t = static_cast<time_t>(secs);
  tm parts{};
  gmtime_r(&t, &parts);  // the millis are local already
  st->wYear = static_cast<WORD>(parts.tm_year + 1900);
  st->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  st->wDay = static_cast<WORD>(parts.tm_mday);
  st->wHour = static_cast<WORD>(parts.tm_hour);
  st->wMinute = static_cast<WORD>(parts.tm_min);
  st->wSecond = static_cast<WORD>(parts.tm_sec);
  st->wMilliseconds = static_cast<WORD>(rest);
}

namespace kxwin {

// How long a blocked thread may wait before it looks at the clock again. Real clock: the time
// left, at most a second, so 300 left gives 300 and 2500 gives 1000. A manual clock moves
// independently of real time, so its deadline is polled every 5 ms of real time.
std::chrono::milliseconds WaitSlice(std::optional<uint64_t> deadlineTick) {
  using std::chrono::milliseconds;
  const bool real = &ProcessClock() == &RealClock();
  if (!deadlineTick) return real ? milliseconds(1000) : milliseconds(5);
  const uint64_t now = ProcessClock().TickMillis();
  if (now >= *deadlineTick) return milliseconds(0);
  const uint64_t left = *deadlineTick - now;
  if (!real) return milliseconds(5);
  return milliseconds(left < 1000 ? left : 1000);
}

}  // namespace kxwin
