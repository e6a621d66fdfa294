// The message model: sends across threads, posted order, waits that keep
// serving sent messages, the loop calls and window destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <vector>

#include "tests/platform/win/WinTestSupport.h"

// Runs message handlers, written as lambdas, on windows owned by a TWindowThread or by the test's
// own thread, and checks where they run and what comes back to the caller. WM_PROBE usually
// carries the value under test, while WM_TRIGGER starts or ends a step. Results that cross threads
// travel in atomics, or are read after a join, a WaitFor or an atomic flag. Locals that a handler
// refers to are declared before its window or thread, so that they outlive it.
constexpr UINT WM_PROBE = WM_USER + 1;
constexpr UINT WM_TRIGGER = WM_USER + 2;

// The handler runs on the thread that owns the window while the caller blocks for its result: 14 *
// 3 + 1 = 43. Comparing thread ids both ways shows that the call really crossed over.
TEST(SendMessage, CrossThreadRunsOnOwnerAndReturnsHandlerResult) {
  std::atomic<DWORD> ranOn{0};
  TWindowThread owner([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_PROBE) return DefWindowProc(hwnd, msg, wParam, lParam);
    ranOn = GetCurrentThreadId();
    return static_cast<LRESULT>(wParam) * 3 + lParam;
  });
  EXPECT_EQ(SendMessage(owner.Window(), WM_PROBE, 14, 1), 43);
  EXPECT_EQ(ranOn.load(), owner.ThreadId());
  EXPECT_NE(ranOn.load(), GetCurrentThreadId());
}

// No message loop runs here, so the send has to call the handler directly. A plain int is enough
// for the count, since only one thread touches it.
TEST(SendMessage, SameThreadCallsAtOnce) {
  int calls = 0;
  THandler handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_PROBE) return DefWindowProc(hwnd, msg, wParam, lParam);
    ++calls;
    return 5;
  };
  HWND hwnd = CreateTestWindow(&handler);
  EXPECT_EQ(SendMessage(hwnd, WM_PROBE, 0, 0), 5);
  EXPECT_EQ(calls, 1);
  DestroyWindow(hwnd);
}

// Each thread, when triggered, sends to the other's window while the other
// does the same; the handler of the probe sends back into the waiting sender.
TEST(SendMessage, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  std::latch bothSending(2);
  std::atomic<HWND> windows[2] = {nullptr, nullptr};
  // 0 means "no answer yet" to the polling loop below, which works because the expected answer is
  // not 0.
  std::atomic<LRESULT> results[2] = {0, 0};
  auto handlerFor = [&](int self) {
    // self is captured by value because it is a parameter of handlerFor and is gone once that call
    // returns. The rest is shared by reference.
    return [&, self](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      const HWND other = windows[1 - self].load();
      if (msg == WM_TRIGGER) {
        // Neither thread sends before both are inside their trigger handler, so neither is back in
        // its message loop and each probe must be served by a thread that is itself waiting in
        // SendMessage.
        bothSending.arrive_and_wait();
        results[self] = SendMessage(other, WM_PROBE, 1, 0);
        return 0;
      }
      // Probe 1 reaches the other thread, which sends probe 2 back to the first sender, still
      // blocked in its own send. That one answers 100, so the outer send gets 10 + 100 = 110.
      if (msg == WM_PROBE && wParam == 1) return 10 + SendMessage(other, WM_PROBE, 2, 0);
      if (msg == WM_PROBE && wParam == 2) return 100;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    };
  };
  {
    TWindowThread a(handlerFor(0));
    TWindowThread b(handlerFor(1));
    // Both handles must be stored before either trigger is posted, since the handlers look up
    // their partner here.
    windows[0] = a.Window();
    windows[1] = b.Window();
    PostMessage(a.Window(), WM_TRIGGER, 0, 0);
    PostMessage(b.Window(), WM_TRIGGER, 0, 0);
    while (results[0].load() == 0 || results[1].load() == 0) Sleep(1);
  }
  EXPECT_EQ(results[0].load(), 110);
  EXPECT_EQ(results[1].load(), 110);
}

// The owner is kept busy while the send to its second window is queued, then
// destroys that window: the waiting sender is released with 0.
TEST(SendMessage, PendingSendToWindowDestroyedMeanwhileGivesZero) {
  // Differs from WM_PROBE and WM_TRIGGER, which take WM_USER + 1 and + 2.
  constexpr UINT WM_MAKE_SECOND = WM_USER + 3;
  THandler secondHandler = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return msg == WM_PROBE ? 9 : DefWindowProc(hwnd, msg, wParam, lParam);
  };
  std::latch busy(1);
  std::atomic<HWND> second{nullptr};
  TWindowThread owner([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // A window belongs to the thread that creates it and must be destroyed there, so the second
    // window is made inside the owner's handler. Its handle travels back as the send's result.
    if (msg == WM_MAKE_SECOND) return reinterpret_cast<LRESULT>(CreateTestWindow(&secondHandler));
    if (msg == WM_TRIGGER) {
      // Lets the test thread go on only when the owner is already inside this handler and so
      // cannot serve the coming send. The sleep leaves time for that send to be queued before the
      // window goes.
      busy.count_down();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      DestroyWindow(second.load());
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  });
  second = reinterpret_cast<HWND>(SendMessage(owner.Window(), WM_MAKE_SECOND, 0, 0));
  ASSERT_TRUE(IsWindow(second.load()));
  // While the window lives its handler answers 9, so the later 0 cannot have come from the
  // handler.
  EXPECT_EQ(SendMessage(second.load(), WM_PROBE, 0, 0), 9);
  PostMessage(owner.Window(), WM_TRIGGER, 0, 0);
  busy.wait();
  EXPECT_EQ(SendMessage(second.load(), WM_PROBE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(second.load()));
}

// The trigger is posted last, so done turns true only after the 200 probes have been handled. That
// flag also makes it valid to read seen, a plain vector filled on the owner's thread, from here.
TEST(PostMessage, MessagesKeepTheirOrder) {
  std::vector<WPARAM> seen;
  std::atomic<bool> done{false};
  TWindowThread owner([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_PROBE) seen.push_back(wParam);
    if (msg == WM_TRIGGER) done = true;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  });
  for (WPARAM i = 0; i < 200; ++i) ASSERT_TRUE(PostMessage(owner.Window(), WM_PROBE, i, 0));
  PostMessage(owner.Window(), WM_TRIGGER, 0, 0);
  while (!done.load()) Sleep(1);
  ASSERT_EQ(seen.size(), 200u);
  for (WPARAM i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

// Window and thread messages are posted alternately to the test's own thread and come out as 1, 2,
// 3. A thread message is recognised by its null hwnd. Nothing is dispatched, so the handler plays
// no part.
TEST(PostMessage, ThreadMessagesAndWindowMessagesShareOneOrder) {
  THandler handler;
  HWND hwnd = CreateTestWindow(&handler);
  PostMessage(hwnd, WM_PROBE, 1, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_PROBE, 2, 0);
  PostMessage(hwnd, WM_PROBE, 3, 0);
  MSG msg;
  std::vector<std::pair<HWND, WPARAM>> seen;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) seen.emplace_back(msg.hwnd, msg.wParam);
  const std::vector<std::pair<HWND, WPARAM>> expected = {{hwnd, 1}, {nullptr, 2}, {hwnd, 3}};
  EXPECT_EQ(seen, expected);
  DestroyWindow(hwnd);
}

// The first peek sees 7 and leaves it queued. The filter, with the same message as lower and upper
// bound, then takes 8 from behind it, and an unfiltered peek still finds 7. The last peek shows
// the queue is empty, so nothing leaks into later tests on this thread.
TEST(PeekMessage, NoRemoveLeavesTheMessageAndFiltersSelect) {
  PostThreadMessage(GetCurrentThreadId(), WM_PROBE, 7, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_TRIGGER, 8, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TRIGGER, WM_TRIGGER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 8u);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The probe posted earlier is delivered before the quit. GetMessage returns false only for
// WM_QUIT, whose wParam holds the exit code 3.
TEST(GetMessage, QuitEndsTheLoopWithTheExitCode) {
  PostThreadMessage(GetCurrentThreadId(), WM_PROBE, 1, 0);
  PostQuitMessage(3);
  MSG msg;
  EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_PROBE);
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

// Sends one probe from its own thread and keeps the answer in Result, to be read after WaitFor.
// The base is created suspended and started from the constructor body, when FTarget and Result are
// already set; the destructor waits, so Execute cannot outlive them.
class TSendingThread : public TThread {
 public:
  explicit TSendingThread(HWND target) : TThread(true), FTarget(target) { Start(); }
  ~TSendingThread() override { WaitFor(); }
  LRESULT Result = 0;

 protected:
  void Execute() override { Result = SendMessage(FTarget, WM_PROBE, 20, 0); }

 private:
  HWND FTarget;
};

// The window belongs to the thread that calls WaitFor, so the sender can finish only if the
// handler runs inside that wait. It answers 20 + 1 = 21, and ranOn confirms the thread.
TEST(Wait, ThreadWaitingForAnotherKeepsServingSentMessages) {
  DWORD ranOn = 0;
  THandler handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_PROBE) return DefWindowProc(hwnd, msg, wParam, lParam);
    ranOn = GetCurrentThreadId();
    return static_cast<LRESULT>(wParam) + 1;
  };
  HWND hwnd = CreateTestWindow(&handler);
  TSendingThread sender(hwnd);
  sender.WaitFor();  // would never return if the send were not served here
  EXPECT_EQ(sender.Result, 21);
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  DestroyWindow(hwnd);
}

TEST(Wait, MsgWaitOnEventServesSendsUntilSignalled) {
  TEvent ready;
  THandler handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return msg == WM_PROBE ? 4 : DefWindowProc(hwnd, msg, wParam, lParam);
  };
  HWND hwnd = CreateTestWindow(&handler);
  std::atomic<LRESULT> got{0};
  // Signals the event only after its send has been answered. The wait below therefore has to serve
  // the send first, or it would never end.
  std::thread other([&] {
    got = SendMessage(hwnd, WM_PROBE, 0, 0);
    ready.SetEvent();
  });
  EXPECT_EQ(MsgWaitForSingleObject(ready.Handle(), INFINITE), WAIT_OBJECT_0);
  other.join();
  EXPECT_EQ(got.load(), 4);
  DestroyWindow(hwnd);
}

// WM_DESTROY goes from the parent down to the child, WM_NCDESTROY from the child back up to the
// parent. Afterwards both handles are dead: a send to the child gives 0 and a post is refused.
TEST(Windows, DestroyNotifiesParentAndChildrenAndInvalidatesHandles) {
  std::vector<std::pair<HWND, UINT>> log;
  THandler handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_DESTROY || msg == WM_NCDESTROY) log.emplace_back(hwnd, msg);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  };
  HWND parent = CreateWindowEx(0, TestClassName(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, &handler);
  HWND child = CreateTestWindow(&handler, parent);
  ASSERT_EQ(GetParent(child), parent);
  EXPECT_TRUE(DestroyWindow(parent));
  const std::vector<std::pair<HWND, UINT>> expected = {
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(SendMessage(child, WM_PROBE, 0, 0), 0);
  EXPECT_FALSE(PostMessage(child, WM_PROBE, 0, 0));
}

// A handler that answers WM_CREATE with -1 stops the creation, and the caller gets null instead of
// a handle. An unregistered class name also gives null, with the reason in GetLastError.
TEST(Windows, CreateRefusedByWmCreateGivesNull) {
  THandler handler = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return msg == WM_CREATE ? -1 : DefWindowProc(hwnd, msg, wParam, lParam);
  };
  EXPECT_EQ(CreateTestWindow(&handler), nullptr);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// The title given at creation is the first text and SetWindowText replaces it. The reading thread
// is joined within the same statement, so fromOther is complete and the window still exists while
// it is read.
TEST(Windows, TextIsKeptByTheDefaultProcedureAndReadFromAnyThread) {
  THandler handler;
  HWND hwnd = CreateWindowEx(0, TestClassName(), "first", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, &handler);
  EXPECT_EQ(GetWindowText(hwnd), "first");
  SetWindowText(hwnd, "second");
  std::string fromOther;
  std::thread([&] { fromOther = GetWindowText(hwnd); }).join();
  EXPECT_EQ(fromOther, "second");
  DestroyWindow(hwnd);
}

// A send that times out is dropped: the owner, once free, does not run it.
TEST(SendMessage, TimeoutGivesUpAndTheDroppedCallNeverRuns) {
  // Time stands still unless the test advances it, so the timeout does not depend on the machine's
  // speed. The clock is declared outside the block, so the owner thread is gone before the clock
  // is taken out.
  TManualClock clock(0);
  SetProcessClock(&clock);
  std::latch busy(1);
  std::atomic<bool> release{false};
  std::atomic<int> probes{0};
  {
    TWindowThread owner([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == WM_TRIGGER) {
        busy.count_down();
        while (!release.load()) std::this_thread::yield();
        return 0;
      }
      if (msg == WM_PROBE) return ++probes;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    });
    PostMessage(owner.Window(), WM_TRIGGER, 0, 0);
    busy.wait();
    // -1 while the send is pending, then 1 if it was answered or 0 if it timed out.
    std::atomic<int> outcome{-1};
    std::thread sender([&] {
      // Starts at 5 to show that a timed-out send overwrites the result with 0. The last error is
      // checked in this thread because each thread has its own.
      LRESULT result = 5;
      outcome = SendMessageTimeout(owner.Window(), WM_PROBE, 0, 0, 100, &result) ? 1 : 0;
      EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
      EXPECT_EQ(result, 0);
    });
    // The sender may begin its wait at any moment, so the clock is moved on in steps of 50 until
    // the limit of 100 has passed, rather than once by a fixed amount.
    while (outcome.load() < 0) {
      clock.Advance(50);
      std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(outcome.load(), 0);
    // Only now can the owner leave the trigger handler. Had the dropped probe stayed queued, it
    // would run first and the next send would return 2 instead of 1.
    release = true;
    EXPECT_EQ(SendMessage(owner.Window(), WM_PROBE, 0, 0), 1);  // the first probe to run
  }
  SetProcessClock(nullptr);
}

// The thread ends without destroying its window, yet the handle is no longer valid. The handler
// would have answered 1, so 0 shows it was not called. Posting to the ended thread's id fails as
// well.
TEST(Windows, WindowsOfAnEndedThreadAreGoneAndSendsToThemGiveZero) {
  THandler handler = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return msg == WM_PROBE ? 1 : DefWindowProc(hwnd, msg, wParam, lParam);
  };
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  std::thread([&] {
    hwnd = CreateTestWindow(&handler);
    threadId = GetCurrentThreadId();
  }).join();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(SendMessage(hwnd, WM_PROBE, 0, 0), 0);
  EXPECT_FALSE(PostThreadMessage(threadId, WM_PROBE, 0, 0));
}
