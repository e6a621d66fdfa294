// Threads, events, critical sections, owner-checked locks, the replaceable
// clock and timers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/win/OwnedLock.h"
#include "platform/win/Windows.h"

namespace {

// Spins until told to stop and counts as it goes, so a test can see from outside whether Execute
// has begun. The counters are atomic because two threads use them.
class TCountingThread : public TThread {
 public:
  explicit TCountingThread(bool suspended) : TThread(suspended) {}
  // Must join here and not leave it to the base class: Execute uses the counters, which are gone
  // by the time the base destructor runs.
  ~TCountingThread() override {
    Terminate();
    WaitFor();
  }
  std::atomic<int> Runs{0};
  std::atomic<int> Loops{0};

 protected:
  void Execute() override {
    ++Runs;
    while (!Terminated()) {
      ++Loops;
      std::this_thread::yield();
    }
    // WaitFor hands this value to the caller.
    ReturnValue = 42;
  }
};

class TThrowingThread : public TThread {
 public:
  // Created suspended and started in the body, when the object is already a TThrowingThread and
  // its own Execute is in place.
  TThrowingThread() : TThread(true) { Start(); }
  ~TThrowingThread() override { WaitFor(); }

 protected:
  void Execute() override { throw std::runtime_error("boom"); }
};

// Restores the real clock whatever the test does.
class ManualClockTest : public ::testing::Test {
 protected:
  // The clock member is built before the body installs its address.
  ManualClockTest() : FClock(1000000) { SetProcessClock(&FClock); }
  // The body runs before the members are destroyed, so the process is not left with a pointer to a
  // dead clock.
  ~ManualClockTest() override { SetProcessClock(nullptr); }
  TManualClock FClock;
};

}  // namespace

TEST(Thread, SuspendedRunsOnlyAfterStartAndJoinGivesReturnValue) {
  TCountingThread thread(true);
  EXPECT_NE(thread.ThreadID(), 0u);
  EXPECT_EQ(thread.Runs.load(), 0);
  EXPECT_FALSE(thread.Finished());
  thread.Start();
  while (thread.Loops.load() == 0) std::this_thread::yield();
  // Stopped only after the loop counter has moved, which proves that Execute was running and did
  // not find the flag set on entry.
  thread.Terminate();
  EXPECT_EQ(thread.WaitFor(), 42u);
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.Runs.load(), 1);
  EXPECT_EQ(WaitForSingleObject(thread.Handle(), 0), WAIT_OBJECT_0);
}

// Created suspended and has no destructor of its own, so the base class alone must deal with a
// thread that was not started. The flag must outlive the object.
class TFlagThread : public TThread {
 public:
  explicit TFlagThread(std::atomic<bool>& ran) : TThread(true), FRan(ran) {}

 protected:
  void Execute() override { FRan = true; }

 private:
  std::atomic<bool>& FRan;
};

// The inner braces destroy the thread before the flag is read, so a run caused by the destructor
// would be seen.
TEST(Thread, NeverStartedThreadIsNotRunByTheDestructor) {
  std::atomic<bool> ran{false};
  { TFlagThread thread(ran); }
  EXPECT_FALSE(ran.load());
}

TEST(Thread, EscapedExceptionIsKept) {
  TThrowingThread thread;
  // Joining first makes sure that the exception has been stored before it is read.
  thread.WaitFor();
  ASSERT_TRUE(thread.FatalException());
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::runtime_error);
}

// Frees itself when done; its destructor joins as derived classes do.
class TSelfFreeingThread : public TThread {
 public:
  // FreeOnTerminate is set before Start because Execute is empty and the thread may finish at
  // once.
  explicit TSelfFreeingThread(TEvent& gone) : TThread(true), FGone(gone) {
    FreeOnTerminate = true;
    Start();
  }
  // WaitFor is called here on the very thread being joined and must return instead of waiting for
  // itself. The event is set after it, so a hang would keep the test from going on.
  ~TSelfFreeingThread() override {
    Terminate();
    WaitFor();
    FGone.SetEvent();
  }

 protected:
  void Execute() override {}

 private:
  TEvent& FGone;
};

TEST(Thread, FreeOnTerminateDeletesTheObjectOnItsOwnThread) {
  TEvent gone;
  // No pointer is kept: the object deletes itself and may be gone by the next line.
  new TSelfFreeingThread(gone);
  EXPECT_EQ(gone.WaitFor(INFINITE), WAIT_OBJECT_0);
}

// Reads its input through the pointer, so the variable must live until the thread has ended.
DWORD Triple(void* param) { return *static_cast<DWORD*>(param) * 3; }

TEST(Thread, CreateThreadSuspendedResumeAndExitCode) {
  DWORD input = 5;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Triple, &input, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  // A thread that has not finished reports STILL_ACTIVE in place of an exit code.
  EXPECT_EQ(code, STILL_ACTIVE);
  // ResumeThread returns the suspend count from before the call, so 1 means that the thread was
  // suspended once and now runs.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 15u);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_FALSE(CloseHandle(thread));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Event, ManualStaysSignalledAutoResetIsTakenByOneWait) {
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(0), WAIT_TIMEOUT);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), WAIT_OBJECT_0);
  EXPECT_EQ(manual.WaitFor(0), WAIT_OBJECT_0);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), WAIT_TIMEOUT);

  // The arguments are manual reset and initial state. This event starts signalled, and the first
  // wait uses the signal up.
  TEvent automatic(false, true);
  EXPECT_EQ(automatic.WaitFor(0), WAIT_OBJECT_0);
  EXPECT_EQ(automatic.WaitFor(0), WAIT_TIMEOUT);
}

TEST(Event, WaitWakesWhenAnotherThreadSets) {
  TEvent event(false, false);
  std::thread setter([&] { event.SetEvent(); });
  // Passes in either order: a signal set before the wait begins is kept until a wait takes it.
  EXPECT_EQ(event.WaitFor(INFINITE), WAIT_OBJECT_0);
  setter.join();
}

TEST(Event, NamedEventsAreSharedWhileOpen) {
  HANDLE a = CreateEvent(nullptr, TRUE, FALSE, "kx-test-event");
  // Creation succeeds both times, so only the error code tells a new event from an existing one.
  // It must be read before another call can change it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateEvent(nullptr, TRUE, FALSE, "kx-test-event");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
  TCriticalSection section;
  section.Enter();
  EXPECT_TRUE(section.TryEnter());  // the owner enters again
  bool otherGotIt = true;
  // The attempt needs another thread, since the owner would get in again. Joining at once makes
  // the flag ready to read.
  std::thread([&] { otherGotIt = section.TryEnter(); }).join();
  EXPECT_FALSE(otherGotIt);
  // Two entries need two leaves before another thread can get in.
  section.Leave();
  section.Leave();
  std::thread([&] {
    otherGotIt = section.TryEnter();
    // The thread that entered has to leave, and it ends right after this.
    if (otherGotIt) section.Leave();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

// The holder check answers for the calling thread only, and a re-entrant
// holder keeps the lock until its last unlock.
TEST(OwnedLock, KnowsItsHolderThroughNestingAndOnlyOnItsThread) {
  TOwnedLock lock;
  // Asks from a fresh thread while this one may hold the lock. The flag starts as true, so a false
  // result must come from the lock.
  auto heldElsewhere = [&] {
    bool held = true;
    std::thread([&] { held = lock.HeldByCurrentThread(); }).join();
    return held;
  };
  EXPECT_FALSE(lock.HeldByCurrentThread());
  lock.lock();
  lock.lock();
  EXPECT_FALSE(heldElsewhere());
  lock.unlock();
  EXPECT_TRUE(lock.HeldByCurrentThread());
  lock.unlock();
  EXPECT_FALSE(lock.HeldByCurrentThread());

  TOwnedMutex mutex;
  mutex.lock();
  EXPECT_TRUE(mutex.HeldByCurrentThread());
  mutex.unlock();
  EXPECT_FALSE(mutex.HeldByCurrentThread());
}

// Each EXPECT_DEATH statement runs in a child process, which must die with the given text in its
// error output. The text is the asserted expression, so the test depends on that name.
TEST(OwnedLockDeathTest, DebugBuildRefusesAReleaseByANonHolderAndARelockOfTheMutex) {
#ifdef NDEBUG
  GTEST_SKIP() << "the owner check is an assertion of debug builds";
#else
  TOwnedLock lock;
  EXPECT_DEATH(lock.unlock(), "HeldByCurrentThread");
  TOwnedMutex mutex;
  EXPECT_DEATH(mutex.unlock(), "HeldByCurrentThread");
  EXPECT_DEATH(
      {
        alarm(5);  // without the check the second lock never returns
        mutex.lock();
        mutex.lock();
      },
      "HeldByCurrentThread");
#endif
}

TEST_F(ManualClockTest, TickCountAndLocalTimeFollowTheInstalledClock) {
  const DWORD start = GetTickCount();
  FClock.Advance(1500);
  EXPECT_EQ(GetTickCount() - start, 1500u);
  // 2024-02-29 13:45:06.789 local
  FClock.SetLocalMillis(1709214306789LL);
  // The value set above is already local time, counted in milliseconds from 1970, and is split
  // into fields with no time zone applied. Days of the week count from Sunday as 0, so Thursday is
  // 4.
  SYSTEMTIME st;
  GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wDayOfWeek, 4);
  EXPECT_EQ(st.wHour, 13);
  EXPECT_EQ(st.wMinute, 45);
  EXPECT_EQ(st.wSecond, 6);
  EXPECT_EQ(st.wMilliseconds, 789);
}

TEST_F(ManualClockTest, TickCountWrapsAt32Bits) {
  // Moves to the next multiple of 2^32 and 5 ms beyond, whatever the count is now. With low bits
  // of 1000000 the step is 2^32 - 1000000 + 5.
  FClock.Advance(0x100000000LL - static_cast<int64_t>(GetTickCount64() & 0xFFFFFFFF) + 5);
  EXPECT_EQ(GetTickCount(), 5u);
}

TEST_F(ManualClockTest, SleepReturnsOnlyOnceTimeIsAdvancedPastIt) {
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    Sleep(100);
    woke = true;
  });
  while (FClock.Sleepers() == 0) std::this_thread::yield();
  // Time moves only after the sleeper has registered. Advancing earlier would let its 100 ms start
  // late, and the join below would not return.
  FClock.Advance(99);
  EXPECT_FALSE(woke.load());
  EXPECT_EQ(FClock.Sleepers(), 1);
  FClock.Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke.load());
  Sleep(0);  // asked for, though it never blocks
  // Sleeps lists the requested times in the order of the calls, including the zero.
  EXPECT_EQ(FClock.Sleeps(), (std::vector<DWORD>{100, 0}));
}

TEST_F(ManualClockTest, AdvanceToNextWakeWakesTheSoonestSleeperOnly) {
  EXPECT_FALSE(FClock.AdvanceToNextWake());
  std::atomic<int> woke{0};
  std::thread later([&] {
    Sleep(100);
    woke += 100;
  });
  std::thread sooner([&] {
    Sleep(30);
    woke += 30;
  });
  while (FClock.Sleepers() < 2) std::this_thread::yield();
  // Sorted by time left and not by which thread started first. Both must be asleep before this is
  // read.
  EXPECT_EQ(FClock.SleepsLeft(), (std::vector<uint64_t>{30, 100}));
  const uint64_t start = GetTickCount64();
  ASSERT_TRUE(FClock.AdvanceToNextWake());
  sooner.join();
  // Each thread adds its own amount, so the sum tells who woke: 30 for the sooner alone, 130 for
  // both.
  EXPECT_EQ(woke.load(), 30);
  EXPECT_EQ(GetTickCount64() - start, 30u);
  // The 30 ms that passed also count for the other sleeper: 100 - 30 = 70.
  EXPECT_EQ(FClock.SleepsLeft(), (std::vector<uint64_t>{70}));
  ASSERT_TRUE(FClock.AdvanceToNextWake());
  later.join();
  EXPECT_EQ(woke.load(), 130);
  EXPECT_EQ(GetTickCount64() - start, 100u);
  EXPECT_FALSE(FClock.AdvanceToNextWake());
}

TEST_F(ManualClockTest, TimerPostsAtMostOnePendingWmTimerPerPeriod) {
  // With no window the system chooses the timer id, which WM_TIMER carries in wParam.
  const uintptr_t id = SetTimer(nullptr, 0, 100, nullptr);
  ASSERT_NE(id, 0u);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  // Three periods of 100 end within 350 ms, yet one message is waiting, because a pending WM_TIMER
  // is not doubled.
  FClock.Advance(350);  // several periods pass without pumping
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, id);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  // Goes from 350 to 450 and so passes the period that ends at 400.
  FClock.Advance(100);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(nullptr, id));
  FClock.Advance(100);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(nullptr, id));
}

TEST_F(ManualClockTest, WaitTimesOutOnTheInstalledClock) {
  TEvent never;
  // Starts at a value that is not a wait result, so the loop can tell when the waiter has
  // finished.
  std::atomic<DWORD> result{0xFFFF};
  std::thread waiter([&] { result = never.WaitFor(500); });
  while (result.load() == 0xFFFF) {
    // Advances in small steps until the waiter is done. A single step of 500 could pass before the
    // wait begins, and the wait would then have no end.
    FClock.Advance(100);
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}
