// A host database crafted for the end-to-end tests, a manual process clock the
// database clock follows, and a host that runs the task cycle by cycle.
// During a run every sleep on the process clock, whoever sleeps, is woken
// by moving the clock to its end, so the task's time depends on its sleeps
// only, never on the machine's pace. A run that makes no progress for 30 s
// ends the test process, naming the step and what the engine waits for.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peers/host/vobhost/TaskHost.h"
#include "platform/data/DbSession.h"
#include "platform/rtl/Variant.h"
#include "platform/win/Windows.h"

namespace e2e {

constexpr int32_t kBusinessDate = 20270104;

// One security of the fixture: its account row, stock row and quote.
struct TSecurity {
  std::string InterCode;
  std::string ReportCode;
  std::string StopFlag = "0";
  double Last = 0, Bid = 0, Ask = 0, UpLimit = 0, DownLimit = 0;
};

class TTaskFixture {
 public:
  // A fresh host database: market "j" trading 09:15-11:30 and 13:00-15:00,
  // spread 0.01, quantity 1000, ratios 2% and 3%, the given interval stored.
  explicit TTaskFixture(int IntervalSeconds);
  ~TTaskFixture();

  TDbSession& Db() { return *FSession; }
  void AddSecurity(const TSecurity& Security);
  // A resting order of the maker: direction "1" buy or "2" sell.
  void AddOrder(int32_t SerialNo, const std::string& InterCode, const std::string& Direction, double Price,
                int32_t Amount, int32_t Dealt = 0, const std::string& Status = "4");
  void AddDeal(int32_t DealNo, int32_t EntrustSerialNo, int32_t Amount, int Time);

  // Runs the task from the given database time of day (hhmmss): start-up,
  // then Cycles cycles; StopInSleepAfter > 0 stops it while it sleeps after
  // that cycle instead. Returns the number of cycles run.
  int Run(int StartTime, int Cycles, int StopInSleepAfter = 0);
  // Called on the host's thread after each cycle of Run with its number
  // (from 1), while the engine waits for the host: a test may change the
  // database between cycles.
  std::function<void(int Cycle)> AfterCycle;
  // The quote service refuses the first Count logins of each run, as when
  // a tpinit fails and the engine tries again.
  void RefuseQuoteLogins(int Count) { FRefusedLogins = Count; }
  // As Run, but the host stops the task before runvobreporttask.
  int RunStoppedBeforeStart(int StartTime);
  // Runs Cycles cycles that each last CostSeconds on the process clock (it
  // moves while the host handles the monitor update). For each cycle after
  // the first: the length of every sleep asked for before it, in
  // milliseconds, or -1 when none was.
  std::vector<int64_t> RunCostlyCycles(int StartTime, int Cycles, int CostSeconds);

  // The host sends WM_TASK_CONFIG after creating the task; the dialog is
  // answered with the interval and OK or Cancel.
  struct TConfigResult {
    LRESULT Answer = 0;
    int EngineInterval = 0;
    std::string Stored;  // the settings table's value afterwards
  };
  TConfigResult ConfigureInterval(int Interval, bool Ok);

  // The day's report row of a security, by column name.
  std::map<std::string, Variant> ReportRow(const std::string& InterCode);
  const std::vector<THostNotice>& Notices() const { return FNotices; }
  bool HasNotice(int Level, const std::string& Text) const;
  // The monitor's four captions after the last cycle.
  std::vector<std::string> MonitorCaptions() const { return FMonitorCaptions; }
  // After the last run's thread ended: was the process's application object
  // the one it was before the host's was adopted?
  bool ApplicationRestored() const { return FApplicationRestored; }
  // Did the host record's reserved field keep what the host put there?
  bool ReservedKept() const { return FReservedKept; }

 private:
  class TStallGuard;
  int Drive(int StartTime, int Cycles, int StopInSleepAfter, bool StopFirst);
  // Handles the host's messages and wakes every sleeper of the process
  // clock until the run has ended; BeforeWake runs before each wake.
  void PumpUntilRunEnds(TTaskHost& Host, TStallGuard& Guard, const std::function<void()>& BeforeWake);
  // RefuseQuoteLogins: set up as a run starts, lifted once the logins asked
  // for have been refused.
  void RefuseLoginsAtFirst(TTaskHost& Host);
  void AdmitLoginsOnceRefused(TTaskHost& Host);
  void InstallClocks(int StartTime);
  // The message server of the host, as the book finds it.
  void PublishMessageServer(TTaskHost& Host);
  std::vector<tuxdomain::TQuoteRow> Quotes() const;

  std::string FFolder;
  std::string FConnection;
  std::unique_ptr<TDbSession> FSession;
  std::vector<TSecurity> FSecurities;
  std::unique_ptr<TManualClock> FClock;
  std::vector<THostNotice> FNotices;
  std::vector<std::string> FMonitorCaptions;
  bool FApplicationRestored = false;
  bool FReservedKept = false;
  int FRefusedLogins = 0;
  std::string FQuotePassword;  // of the current run's host
};

}  // namespace e2e
