// The report task's engine. The host creates it with initvobreporttask on its
// user-interface thread and runs it with runvobreporttask on a thread of its
// choice; the engine then loads the day's fixed data and samples the maker's
// quotes at a fixed rate, writing one report row per security through the
// host's stored procedure, until WM_TASK_STOP.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/win/Windows.h"
#include "report_task/uETFTranEntMainPush.h"
#include "host_services/uHostProtocol.h"
#include "report_task/uValueDefine.h"

class TADOConnection;
class TADOQuery;
class TADOStoredProc;
class TKxWriteLog;
class TFrmMonitor;
class TfrmConfig;
class TEntrustAnalysisInfo;
struct TAddReportRecord;
struct TBaseInfoRecord;
struct TBestInfoRecord;

// Report records travel to the stored procedure in batches of this many.
constexpr int kReportBatchSize = 50;

// One stored-procedure call: the batch lines, each ended by ";", and their
// number.
struct TReportBatch {
  std::string Text;
  int Count = 0;
};

// The analysis feed of one cycle: each resting order's remaining quantity at
// its price into the analysis object of its security, and, for securities
// with a report record at most 60 seconds without a quote, the order's deals
// of the last unquoted seconds + 5 as recent deals. Deals are looked up by
// order serial number, so the feed grows with orders + deals. Raises for a
// fractional rest of an order with deals.
class TAnalysisFeed {
 public:
  void Feed(const std::vector<TEntrustCopy>& Orders, const std::vector<TDealCopy>& Deals, int NowTime) const;
  // One deal of the order, counted when recent enough.
  static void AddRecentDeal(TEntrustAnalysisInfo& Analysis, const TEntrustCopy& Order, const TDealCopy& Deal,
                            int NowSeconds, int Unquoted);

  // The security's inter code by report code + market code; false when unknown.
  std::function<bool(const std::string& Key, std::string& InterCode)> FindInterCode;
  // The analysis object of an inter code, created when missing.
  std::function<TEntrustAnalysisInfo&(const std::string& InterCode)> AnalysisFor;
  // The security's report record, none before its first report.
  std::function<const TAddReportRecord*(const std::string& InterCode)> FindReport;
  std::function<void(const std::string& Text)> Log;
};

class TTaskMain : public TWinControl {
 public:
  // Creates the log, the database objects and the lists and reads the
  // sampling interval, kept within 1 to 100 seconds as the settings dialog
  // keeps it; raises when the connection string cannot be had.
  explicit TTaskMain(TComponent* AOwner);
  ~TTaskMain() override;

  void SetHostWnd(HWND Wnd) { FHostWnd = Wnd; }
  void SetHostInfo(TTaskHostInfo* Info) { FHostInfo = Info; }
  void SetMonitor(TFrmMonitor* Monitor) { FMonitor = Monitor; }
  int Interval() const { return FInterval; }
  bool StopRequested() const { return FStopFlag != 0; }

  // Start-up loads, then one DoProcess per interval until the stop flag.
  // Every run starts from the state of the engine's first, and the stop flag
  // is cleared when the run ends. Raises "任务已在运行，不能同时再次运行"
  // while another run is active.
  void Run();
  // One sampling cycle; false when a step failed.
  bool DoProcess();

  // Appends the text to the task log and sends it to the host.
  void ReportToHost(int Level, const std::string& Text);

  // One statement on the engine's query, serialised; false after logging and
  // notifying the host of a failure. OpenSQL leaves the result set open.
  bool ExecuteSQL(const std::string& SQL, bool LogSuccess, const std::string& Caption);
  bool OpenSQL(const std::string& SQL, bool LogSuccess, const std::string& Caption);

  // This run's report records by inter code (TAddReportRecord objects).
  const TStringList& ReportList() const { return *FReportList; }
  // This cycle's database time as hhmmss.
  int NowTime() const { return FNowTime; }

  // Report record updates of one cycle; Interval is the sampling interval in
  // seconds.
  static void InitReportRecord(TAddReportRecord& Record, const std::string& InterCode);
  static void CopyQuoteResult(TAddReportRecord& Record, const TBestInfoRecord& Best);
  static void UpdateOpenAuction(TAddReportRecord& Record, int Interval, bool Met);
  static void UpdateContinuous(TAddReportRecord& Record, int Interval, bool Met, bool GraceFlag,
                               double GraceSpread, double GraceRate, const TBestInfoRecord& Best);
  static void UpdateCloseAuction(TAddReportRecord& Record, int Interval, bool Met);
  static void UpdateSuspended(TAddReportRecord& Record, int Interval);
  // The update a record gets in its trading phase: exempt securities (suspended
  // or bound at a price limit) count as quoting, the others by Met; in
  // continuous trading a miss still counts as quoted during the grace time
  // when the orders together with the recent deals meet the rules.
  static void UpdateRecordForPhase(TAddReportRecord& Record, int Phase, bool Exempt, int Interval, bool Met,
                                   const TBestInfoRecord& BestWithDeals, bool MetWithDeals,
                                   const TBestInfoRecord& BestResting);
  // The order's remaining quantity at its price; raises for a fractional
  // rest of an order with deals.
  static void AddRestingQuantity(TEntrustAnalysisInfo& Analysis, const TEntrustCopy& Order);
  // The records in list order, kReportBatchSize to a batch.
  static std::vector<TReportBatch> BuildReportBatches(const TStringList& ReportList);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void InitTask();
  void BindFilterLists();
  void LoadCollectInterval();
  void WMTaskStop(TMessage& Message);
  // Shows the settings dialog (created on first use) and takes its interval
  // on OK; answers 1 whatever happens.
  void WMTaskConfig(TMessage& Message);

  // Start-up loads; each false stops the run.
  bool LoadInitDate();
  bool LoadSysParameters();
  bool InitReportDetailTable();
  bool LoadCombiList();
  bool LoadBaseInfoList();
  bool InitMsgPush();
  void LoadMarketTime();
  bool StartUp();
  // Empties what an earlier run loaded: the book, the lists and the times.
  void ClearRunState();

  // Cycle steps.
  bool IsTradingTime();
  void RefreshNowTime();
  int QueryDbTime();
  int GetZaredPhase() const;
  bool GetHq();
  bool InitReportList();
  bool SetEntrustList();
  void PrepareAnalysisList();
  bool SetAnalysisList();
  bool FeedAnalysisList();  // PrepareAnalysisList, then SetAnalysisList
  bool SetReportInfoList();
  bool SetTodayQuotedAmount();
  bool UpdateWhenContinueTime();
  bool CallUpdateReportProc(const std::string& Text, int Count);

  TEntrustAnalysisInfo& AnalysisFor(const std::string& InterCode);

  void ClearBaseInfoList();
  void ClearReportList();
  void ClearEntrustInfoList();
  void ClearRealDealInfoList();
  void ClearAnalysisList();

  void Log(const std::string& Text);

  HWND FHostWnd = nullptr;
  // Written by the user-interface thread, read by the loop between cycles.
  std::atomic<uint8_t> FStopFlag{0};
  std::atomic<bool> FRunActive{false};
  TFrmMonitor* FMonitor = nullptr;
  TfrmConfig* FConfigForm = nullptr;  // owned as a component
  std::unique_ptr<TADOQuery> FTaskQuery;
  std::unique_ptr<TADOConnection> FTaskConnection;
  std::unique_ptr<TADOStoredProc> FStoredProc;
  std::atomic<int> FInterval{1};
  TMarketTime FMarketTime;
  int FNowTime = 0;
  std::unique_ptr<TStringList> FCombiList;
  std::unique_ptr<TStringList> FBaseInfoList;
  std::unique_ptr<TStringList> FReportList;
  std::vector<TEntrustCopy> FEntrustInfoList;  // this cycle's snapshot of the book's orders
  std::unique_ptr<TStringList> FAnalysisList;
  std::unique_ptr<TEntrustMainPush> FEntrustMainPush;
  std::vector<TDealCopy> FRealDealInfoList;  // this cycle's snapshot of the book's deals
  TEntrustFilterRecord FEntrustFilterRec;
  TDealFilterRecord FDealFilterRec;
  // The lists the two filter records point at.
  std::array<std::unique_ptr<TStringList>, 12> FEntrustFilterLists;
  std::array<std::unique_ptr<TStringList>, 7> FDealFilterLists;
  TCriticalSection FBaseInfoLock;
  TCriticalSection FQueryLock;
  int FCycleCount = 0;
  double FMaxSpread = 0;
  int FMinQuantity = 0;
  double FContinuousRatio = 0;
  double FAuctionRatio = 0;
  TTaskHostInfo* FHostInfo = nullptr;
  std::unique_ptr<TKxWriteLog> FTaskLog;
  // Exact-key indexes beside the case-sensitive lists, so that a cycle's
  // lookups do not scan them.
  std::unordered_map<std::string, TBaseInfoRecord*> FBaseInfoIndex;
  std::unordered_map<std::string, TEntrustAnalysisInfo*> FAnalysisIndex;
  std::unordered_map<std::string, TAddReportRecord*> FReportIndex;
};
