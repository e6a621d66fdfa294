/*
 * Builds a small host database and drives the report task through whole runs on a clock that the
 * test moves by hand. Securities, orders and deals are stored first; a run then installs the
 * clocks, starts a host with its servers, and pumps messages while waking each sleep of the engine
 * at its end. The host's cycle callback counts cycles and asks for the stop. A guard thread
 * watches in real time and ends the process if a run gets stuck. Notices, captions and flags are
 * copied before the host goes, so tests can read them after the run.
 */
#include "tests/e2e/TaskFixture.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "peers/host/hostdb/HostDatabase.h"
#include "peers/host/reportproc/ReportProc.h"
#include "platform/data/DatabaseServices.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestFolder.h"
#include "controls/KxButtons.h"
#include "report_task/uFrmConfig.h"
#include "report_task/uTaskMain.h"

namespace e2e {

namespace {

// Links the rows: the constructor stores it in tcombi, AddSecurity ties each security to it, and
// AddOrder books the orders under it.
constexpr int32_t kCombiId = 7;

TDbParams Bound(std::initializer_list<Variant> values) { return TDbParams(values.begin(), values.end()); }

// Splits the digits of a time written as HHMMSS: 93005 gives 9 * 3600 + 30 * 60 + 5 = 34205. A
// plain difference of two such numbers would be wrong across a minute.
int SecondsOf(int hhmmss) { return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100; }

// The market 'j' has to match the tmarketinfo row and the orders. Bid and Ask fill the first price
// level, and a price of 0 is passed on as it stands.
tuxdomain::TQuoteRow QuoteOf(const TSecurity& s) {
  tuxdomain::TQuoteRow row;
  row.vc_report_code = s.ReportCode;
  row.c_market_no = "j";
  row.c_stop_flag = s.StopFlag;
  row.en_uplimited_price = s.UpLimit;
  row.en_downlimited_price = s.DownLimit;
  row.en_last_price = s.Last;
  row.en_buyprice1 = s.Bid;
  row.en_saleprice1 = s.Ask;
  return row;
}

constexpr auto kStallLimit = std::chrono::seconds(30);
// Far more clock wakes than any step of a passing run takes: past it the
// engine is taken to be stuck in a sleep-and-retry loop.
constexpr int kWakesPerStepLimit = 2000;

std::string SleepsText(const std::vector<uint64_t>& left) {
  std::string text;
  for (uint64_t ms : left) text += (text.empty() ? "" : ", ") + IntToStr(static_cast<int64_t>(ms)) + " ms";
  return text;
}

}  // namespace

// Ends the test process with the reason when the run it watches has made no
// progress for kStallLimit of real time, or has been woken kWakesPerStepLimit
// times without finishing its step, so that a test that cannot reach its end
// fails within seconds instead of at the suite's time-out.
class TTaskFixture::TStallGuard {
 public:
  explicit TStallGuard(TManualClock& Clock) : FClock(Clock), FThread([this] { Watch(); }) {}
  // The flag is set under the lock, so the watcher either sees it before it waits or gets the
  // notification. The join comes before the fields are destroyed, since the thread still uses
  // them.
  ~TStallGuard() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FDone = true;
    }
    FChanged.notify_all();
    FThread.join();
  }
  // The run is now in Step.
  void Enter(const std::string& Step) {
    // A new step restarts both limits, so a long run passes as long as each of its steps makes
    // progress.
    std::lock_guard<std::mutex> guard(FLock);
    FStep = Step;
    FLastMove = std::chrono::steady_clock::now();
    FWakes = 0;
  }
  // A sleeper in the run was woken: it moved on within its step.
  void Woke() {
    std::lock_guard<std::mutex> guard(FLock);
    FLastMove = std::chrono::steady_clock::now();
    // The count catches a loop that the time limit would miss, because every wake also renews
    // FLastMove. The 2001st wake within one step ends the process.
    if (++FWakes > kWakesPerStepLimit) FailLooping();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(FLock);
    while (!FDone) {
      // Wakes early when the destructor notifies; otherwise the stall test is repeated every 200
      // ms of real time. A spurious wake does no harm, since both conditions are checked again.
      FChanged.wait_for(lock, std::chrono::milliseconds(200));
      if (!FDone && std::chrono::steady_clock::now() - FLastMove >= kStallLimit) Fail();
    }
  }
  [[noreturn]] void FailLooping() {
    const std::vector<DWORD> asked = FClock.Sleeps();
    const std::string sleeper =
        asked.empty() ? "" : ", its last sleep " + IntToStr(static_cast<int64_t>(asked.back())) + " ms";
    Stalled("woken " + IntToStr(FWakes) + " times in " + FStep +
            " without finishing it; the engine sleeps and retries without end" + sleeper);
  }
  [[noreturn]] void Fail() {
    // What still sleeps on the manual clock tells the two kinds of stall apart: with no sleeper
    // the run is blocked on something else, with sleepers the pump has stopped moving the clock.
    const std::vector<uint64_t> left = FClock.SleepsLeft();
    const std::string waits =
        left.empty() ? "is not asleep on the process clock: it waits for a server, a lock or the host"
                     : "sleeps on the process clock with " + SleepsText(left) + " left, which nothing wakes";
    Stalled("no progress for " + IntToStr(static_cast<int64_t>(kStallLimit.count())) + " s in " + FStep +
            "; the engine " + waits);
  }
  [[noreturn]] static void Stalled(const std::string& Reason) {
    std::fprintf(stderr, "e2e run stalled: %s\n", Reason.c_str());
    std::fflush(stderr);
    // Leaves without running destructors, which could wait for the very thread that is stuck. The
    // message is flushed by hand first.
    std::_Exit(1);
  }

  TManualClock& FClock;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::string FStep = "setting up the host";
  std::chrono::steady_clock::time_point FLastMove = std::chrono::steady_clock::now();
  int FWakes = 0;  // since the run last entered a step
  bool FDone = false;
  std::thread FThread;  // last: starts once the fields above are set
};

TTaskFixture::TTaskFixture(int IntervalSeconds) {
  FFolder = NewTestSubfolder("kx-e2e");
  FConnection = CreateHostDatabase(FFolder + "host.db");
  FSession = OpenDbSession(FConnection);
  TDbSession& db = *FSession;
  db.Execute("insert into tmarketinfo values ('j', 91500, 113000, 130000, 150000)", {});
  db.Execute("insert into tsysteminfo values (?)", Bound({kBusinessDate}));
  db.Execute("insert into tsysparameter values (70114, 'spread', '0.01')", {});
  db.Execute("insert into tsysparameter values (70115, 'quantity', '1000')", {});
  db.Execute("insert into tsysparameter values (70117, 'continuous', '20000')", {});
  db.Execute("insert into tsysparameter values (70118, 'auction', '30000')", {});
  // The interval is stored as text and unchecked, so a test can pass 0 or -5 to see how the engine
  // treats it.
  db.Execute("insert into topconfigure values (-1, 1000, 'pelqvobreporttask', 'collectinterval', ?, '1')",
             Bound({IntToStr(IntervalSeconds)}));
  db.Execute("insert into tfundinfo values (1, 'f')", {});
  db.Execute("insert into tasset values (2, 1, 'a')", {});
  db.Execute("insert into tcombi values (?, 2, 1, 'c')", Bound({kCombiId}));
  // Registered anew for each fixture, so the run starts with the real procedure even if an earlier
  // test put its own under that name.
  RegisterReportProcedure();
}

TTaskFixture::~TTaskFixture() {
  // The database clock reads FClock by reference and stays installed after a run, so it is cleared
  // before the fields go. The session is closed before the folder with its database file is
  // removed, and a failed removal is ignored rather than thrown from a destructor.
  SetDatabaseClock({});
  FSession.reset();
  std::error_code ignored;
  std::filesystem::remove_all(FFolder, ignored);
}

void TTaskFixture::AddSecurity(const TSecurity& Security) {
  // Kept for the quotes and for AddOrder, which looks up the report code here. Add a security
  // before its orders, or they are stored with an empty report code, and before the run, which
  // takes its quotes at the start.
  FSecurities.push_back(Security);
  FSession->Execute("insert into tstockinfo values (?, ?, ?, 'j', ?)",
                    Bound({Security.InterCode, Security.ReportCode, Security.InterCode, Security.StopFlag}));
  FSession->Execute("insert into tcl_pelqvobaccount values (?, ?)", Bound({Security.InterCode, kCombiId}));
}

void TTaskFixture::AddOrder(int32_t SerialNo, const std::string& InterCode, const std::string& Direction,
                            double Price, int32_t Amount, int32_t Dealt, const std::string& Status) {
  std::string reportCode;
  for (const TSecurity& s : FSecurities)
    if (s.InterCode == InterCode) reportCode = s.ReportCode;
  FSession->Execute(
      "insert into tentrusts (l_entrust_serial_no, l_report_serial_no, l_date, vc_inter_code, vc_report_code,"
      " c_market_no, c_entrust_direction, c_price_type, en_entrust_price, l_entrust_amount, c_busin_class,"
      " l_basecombi_id, l_fund_id, l_asset_id, l_operator_no, c_entrust_status, c_cancel_flag,"
      " l_batch_serial_no, l_cancel_amount, l_busin_amount)"
      " values (?, ?, ?, ?, ?, 'j', ?, '0', ?, ?, '1', ?, 1, 2, 1000, ?, '0', 0, 0, ?)",
      Bound({SerialNo, SerialNo, kBusinessDate, InterCode, reportCode, Direction, Price, Amount, kCombiId, Status,
             Dealt}));
}

// Copies the order's keys, direction and price, so the order must exist already: with an unknown
// serial number the select yields no row and nothing is inserted. The order's own dealt amount is
// not updated; the caller passes it to AddOrder as well, as with the 400 of order 9.
void TTaskFixture::AddDeal(int32_t DealNo, int32_t EntrustSerialNo, int32_t Amount, int Time) {
  FSession->Execute(
      "insert into trealdeal (l_realdeal_serial_no, l_date, vc_deal_no, l_entrust_serial_no, vc_inter_code,"
      " vc_report_code, c_market_no, c_entrust_direction, c_busin_class, l_basecombi_id, l_fund_id,"
      " l_business_time, l_deal_amount, en_deal_price)"
      " select ?, l_date, ?, l_entrust_serial_no, vc_inter_code, vc_report_code, c_market_no,"
      " c_entrust_direction, '1', l_basecombi_id, l_fund_id, ?, ?, en_entrust_price"
      " from tentrusts where l_entrust_serial_no = ?",
      Bound({DealNo, "D" + IntToStr(DealNo), Time, Amount, EntrustSerialNo}));
}

// With StopInSleepAfter at 0 the run is stopped at the end of cycle Cycles. Otherwise Cycles does
// not decide the end: the stop falls in the sleep after the given cycle, and Run(93000, 0, 2)
// returns 3 because one more cycle follows.
int TTaskFixture::Run(int StartTime, int Cycles, int StopInSleepAfter) {
  return Drive(StartTime, Cycles, StopInSleepAfter, false);
}

int TTaskFixture::RunStoppedBeforeStart(int StartTime) { return Drive(StartTime, 0, 0, true); }

void TTaskFixture::InstallClocks(int StartTime) {
  // The process clock stands still unless moved; the database clock reads
  // the time of day from it.
  FClock = std::make_unique<TManualClock>(ProcessClock().LocalMillis());
  TManualClock& clock = *FClock;
  const int64_t startMillis = clock.LocalMillis();
  // A TDateTime counts days, so 93000 becomes 34200 / 86400 = 0.3958 of today. The database clock
  // adds the milliseconds the process clock has moved since, which keeps the two in step.
  const TDateTime start = Date() + SecondsOf(StartTime) / 86400.0;
  SetProcessClock(&clock);
  SetDatabaseClock([&clock, startMillis, start] {
    return start + static_cast<double>(clock.LocalMillis() - startMillis) / 86400000.0;
  });
}

void TTaskFixture::PublishMessageServer(TTaskHost& Host) {
  // Each host has its own message server, so the address left by an earlier host is replaced
  // before Init can read it.
  FSession->Execute("delete from tsysparameter where l_serial_no = 60252", {});
  FSession->Execute("insert into tsysparameter values (60252, 'message server', ?)",
                    Bound({Host.MessageServer().Address()}));
}

TTaskFixture::TConfigResult TTaskFixture::ConfigureInterval(int Interval, bool Ok) {
  TConfigResult result;
  TTaskHost host(FConnection);
  PublishMessageServer(host);
  if (host.Init() != 1) return result;
  // The hook must be set before the message is sent, because SendMessage does not return until the
  // modal dialog has closed. It fills in the interval and clicks the button, and is removed
  // afterwards because Application outlives this call.
  Application->OnModalBegin = [Interval, Ok](TCustomForm* form) {
    auto* dialog = static_cast<TfrmConfig*>(form);
    dialog->sampleInterval->SetdValue(Interval);
    (Ok ? dialog->btnOK : dialog->btnCancel)->Click();
  };
  result.Answer = SendMessage(host.Info().TaskWnd, WM_TASK_CONFIG, 0, 0);
  Application->OnModalBegin = nullptr;
  result.EngineInterval = static_cast<TTaskMain*>(host.Info().TaskObject)->Interval();
  const TDbRows rows = FSession->Query("select vc_key_value from topconfigure", {});
  if (!rows.Rows.empty()) result.Stored = rows.Rows.front().front().AsString();
  return result;
}

std::vector<tuxdomain::TQuoteRow> TTaskFixture::Quotes() const {
  std::vector<tuxdomain::TQuoteRow> quotes;
  for (const TSecurity& s : FSecurities) quotes.push_back(QuoteOf(s));
  return quotes;
}

void TTaskFixture::RefuseLoginsAtFirst(TTaskHost& Host) {
  FQuotePassword = GetEnvironmentVariable("TUXEDO_PASS");
  // The server is given a password that differs from TUXEDO_PASS, so logins are refused until
  // AdmitLoginsOnceRefused restores the right one.
  if (FRefusedLogins > 0) Host.QuoteServer().SetAppPassword(FQuotePassword + "-refused");
}

void TTaskFixture::AdmitLoginsOnceRefused(TTaskHost& Host) {
  // Runs while a sleeper waits and before the clock moves. With one refusal wanted, the right
  // password is therefore in place before the pause after the first refused login ends.
  if (FRefusedLogins > 0 && Host.QuoteServer().RefusedCount() >= FRefusedLogins)
    Host.QuoteServer().SetAppPassword(FQuotePassword);
}

void TTaskFixture::PumpUntilRunEnds(TTaskHost& Host, TStallGuard& Guard, const std::function<void()>& BeforeWake) {
  TManualClock& clock = *FClock;
  while (Host.Running()) {
    Host.PumpMessages();
    // Time moves only while something sleeps on the clock, and then just to the next wake.
    // BeforeWake runs ahead of that move, so a stop requested there arrives during the sleep.
    if (clock.Sleepers() > 0) {
      AdmitLoginsOnceRefused(Host);
      if (BeforeWake) BeforeWake();
      if (clock.AdvanceToNextWake()) Guard.Woke();
    }
    // A short real pause, independent of the manual clock, that keeps this loop from spinning
    // while the engine works.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Host.WaitForRunEnd();
}

std::vector<int64_t> TTaskFixture::RunCostlyCycles(int StartTime, int Cycles, int CostSeconds) {
  InstallClocks(StartTime);
  TManualClock& clock = *FClock;
  std::vector<int64_t> sleeps;
  {
    TStallGuard guard(clock);
    TTaskHost host(FConnection);
    host.QuoteServer().SetQuotes(Quotes());
    PublishMessageServer(host);
    RefuseLoginsAtFirst(host);
    int cycles = 0;
    std::vector<size_t> asked;  // sleeps asked for before each cycle ended
    host.OnCycle = [&] {
      ++cycles;
      guard.Enter("cycle " + IntToStr(cycles + 1) + " of " + IntToStr(Cycles));
      // Moving the clock inside the callback makes the cycle itself appear to take CostSeconds.
      clock.Advance(static_cast<int64_t>(CostSeconds) * 1000);
      asked.push_back(clock.Sleeps().size());
      if (cycles >= Cycles) host.Stop();
    };
    guard.Enter("initvobreporttask");
    if (host.Init() == 1) {
      guard.Enter("the start-up and cycle 1 of " + IntToStr(Cycles));
      host.StartRun();
      // Every sleep is woken at its end, so the loop's time moves only by
      // the cycles' cost and its own sleeps.
      PumpUntilRunEnds(host, guard, nullptr);
      const std::vector<DWORD> all = clock.Sleeps();
      // Starts at 1 to leave out the sleeps of the start-up and the first cycle. Counts of 4, 5, 6
      // give the one sleep in each gap; counts of 4, 4, 4 mean no sleep between cycles and give -1
      // twice.
      for (size_t c = 1; c < asked.size(); ++c) {
        const size_t from = asked[c - 1], to = asked[c];
        if (to == from) sleeps.push_back(-1);
        for (size_t s = from; s < to; ++s) sleeps.push_back(all[s]);
      }
    }
    guard.Enter("the end of the run");
  }
  // Reset after the block, when the host is gone. The guard was declared before the host and so
  // outlives it, still watching while the host shuts down.
  SetProcessClock(nullptr);
  return sleeps;
}

int TTaskFixture::Drive(int StartTime, int Cycles, int StopInSleepAfter, bool StopFirst) {
  InstallClocks(StartTime);
  TManualClock& clock = *FClock;
  int cycles = 0;
  TApplication* const libraryApplication = Application;
  {
    TStallGuard guard(clock);
    TTaskHost host(FConnection);
    host.QuoteServer().SetQuotes(Quotes());
    PublishMessageServer(host);
    RefuseLoginsAtFirst(host);
    host.OnCycle = [&] {
      ++cycles;
      guard.Enter("cycle " + IntToStr(cycles + 1) + " of " + IntToStr(std::max(Cycles, StopInSleepAfter + 1)));
      // Runs before the stop is requested, so the last cycle is seen by the hook too.
      if (AfterCycle) AfterCycle(cycles);
      if (cycles >= Cycles && StopInSleepAfter == 0) host.Stop();
    };
    static int reserved;
    host.Info().Reserved = &reserved;
    guard.Enter("initvobreporttask");
    const int created = host.Init();
    // Init has to leave the host's Reserved pointer as it was; the address of a static gives it a
    // value that is not null and can be recognised.
    FReservedKept = host.Info().Reserved == &reserved;
    if (created == 1) {
      if (StopFirst) host.Stop();
      guard.Enter("the start-up and cycle 1");
      host.StartRun();
      // After cycle StopInSleepAfter the next sleeper is the loop's sleep.
      bool stopped = false;
      PumpUntilRunEnds(host, guard, [&] {
        // The flag limits this to one stop request, as the cycle count can stay the same over
        // several wakes.
        if (StopInSleepAfter > 0 && cycles == StopInSleepAfter && !stopped) {
          host.Stop();
          stopped = true;
        }
      });
      FApplicationRestored = Application == libraryApplication;
      const TMonitorCaptions m = host.MonitorCaptions();
      FMonitorCaptions = {m.Sample, m.Stop, m.Unuse, m.Effective};
    }
    // Copied outside the branch, so the notices of a failed Init reach the test too, and inside
    // the block, while the host still exists.
    FNotices = host.Notices();
    guard.Enter("the end of the run");
  }
  SetProcessClock(nullptr);
  return cycles;
}

std::map<std::string, Variant> TTaskFixture::ReportRow(const std::string& InterCode) {
  const TDbRows rows = FSession->Query("select * from tcl_pelqvobreportdetail where l_date = ? and vc_inter_code = ?",
                                       Bound({kBusinessDate, InterCode}));
  std::map<std::string, Variant> row;
  if (rows.Rows.empty()) return row;
  // Column names are lower-cased so that tests can use one spelling. An empty map means that the
  // security has no row for the business date.
  for (size_t i = 0; i < rows.Columns.size(); ++i) row[LowerCase(rows.Columns[i])] = rows.Rows.front()[i];
  return row;
}

// Level and text must match exactly, and the notices are those of the latest run.
bool TTaskFixture::HasNotice(int Level, const std::string& Text) const {
  for (const THostNotice& n : FNotices)
    if (n.Level == Level && n.Text == Text) return true;
  return false;
}

}  // namespace e2e
