/*
 * Runs a timed loop that judges the resting orders of each security and sends the outcome to a
 * stored procedure. Run clears the previous state, starts up and calls DoProcess once per interval
 * until a stop message sets FStopFlag. A cycle refreshes quotes, copies orders and deals, feeds
 * them to one analysis object per security, turns the analysis into report records and writes
 * these in batches. String lists own the heap records while index maps hold plain pointers to the
 * same objects, so each pair is filled and cleared together. Analysis objects and report records
 * live on between cycles, because unquoted time builds up in them.
 */
#include "report_task/uTaskMain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host_services/TuxedoService.h"
#include "host_services/U_TranConfig.h"
#include "host_services/U_WriteLog.h"
#include "host_services/kxTranCommon.h"
#include "host_services/uConnectionString.h"
#include "host_services/uKxPack.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "report_task/uEntrustAnalysisInfo.h"
#include "report_task/uFrmConfig.h"
#include "report_task/uFrmMonitor.h"
#include "report_task/uRecordDeclare.h"
#include "report_task/uSQL.h"

namespace {

constexpr int kMaxBookCopies = 100000;
// Counted in cycles that reach SetEntrustList, not in seconds.
constexpr int kReloadEveryCycles = 10;
// The limit for accumulated unquoted time is inclusive: 60 still gets the grace, 61 does not. Feed
// and UpdateContinuous both rely on it.
constexpr int kGraceSeconds = 60;
constexpr int kDealAgeMargin = 5;
constexpr const char* kReportProc = "sp_update_pelqvobreportdetail";
// The settings dialog's range of the sampling interval, in seconds.
constexpr int kMinInterval = 1;
constexpr int kMaxInterval = 100;

// Leaves a critical section on every path.
using TLockScope = std::lock_guard<TCriticalSection>;

// Both the one- and the two-character form are accepted. A text that matches neither this helper
// nor the next adds to neither side.
bool IsBuyDirection(const std::string& direction) { return direction == "1" || direction == "01"; }
bool IsSaleDirection(const std::string& direction) { return direction == "2" || direction == "02"; }

// Statuses whose orders do not rest in the book: not yet reported, being
// reported, waiting for cancellation, and failed.
bool IsNotResting(const std::string& status) {
  return status == "1" || status == "2" || status == "3" || status == "5";
}

// A quantity as a whole number through its shortest decimal text; integral
// values within range read the same without the text.
bool WholeNumberOf(double value, int& number) {
  // The bound comes before the cast because converting a double outside the int range is undefined
  // in C++. 300.0 gives 300 here; 12.5 goes on to its text, which is no whole number, and the
  // result is false.
  if (value == std::floor(value) && std::fabs(value) < 2147483648.0) {
    number = static_cast<int>(value);
    return true;
  }
  return TryStrToInt(FloatToStr(value), number);
}

// Frees the objects of a list, first entry first, and empties it.
template <class T>
void FreeObjects(TStringList& list) {
  // T must be the real type of the objects, as nothing checks the cast. The slot is set to null
  // after each delete, so the list holds no dangling pointer before Clear. Index maps are not
  // touched; the caller clears them.
  for (int i = 0; i < list.Count(); ++i) {
    delete static_cast<T*>(list.Objects(i));
    list.PutObject(i, nullptr);
  }
  list.Clear();
}

std::unique_ptr<TStringList> NewCaseSensitiveList() {
  auto list = std::make_unique<TStringList>();
  // Keys that differ only in case count as different entries.
  list->CaseSensitive = true;
  return list;
}

}  // namespace

// --- Construction -------------------------------------------------------------

TTaskMain::TTaskMain(TComponent* AOwner) : TWinControl(AOwner) {
  // InitTask comes first because LoadCollectInterval uses the log and the query it creates.
  InitTask();
  LoadCollectInterval();
}

void TTaskMain::InitTask() {
  // The control has no parent control, so it needs a parent window before it can have a handle of
  // its own.
  SetParentWindow(Application->Handle());
  FTaskLog = std::make_unique<TKxWriteLog>("PelqvobReportLog", "", 100);
  FTaskConnection = std::make_unique<TADOConnection>(nullptr);
  FTaskConnection->LoginPrompt = false;
  FTaskConnection->SetConnectionString(GetConnectionString());
  FTaskConnection->KeepConnection = true;
  FTaskQuery = std::make_unique<TADOQuery>(nullptr);
  // The query and the stored procedure share this one connection.
  FTaskQuery->SetConnection(FTaskConnection.get());
  FStoredProc = std::make_unique<TADOStoredProc>(nullptr);
  FStoredProc->SetConnection(FTaskConnection.get());
  FCombiList = NewCaseSensitiveList();
  FBaseInfoList = NewCaseSensitiveList();
  FReportList = NewCaseSensitiveList();
  FAnalysisList = NewCaseSensitiveList();
  for (auto& list : FEntrustFilterLists) list = std::make_unique<TStringList>();
  for (auto& list : FDealFilterLists) list = std::make_unique<TStringList>();
  // The filter records get raw pointers to the lists just made. Later runs therefore empty these
  // lists and do not replace them.
  BindFilterLists();
  InitDate = 0;
  FCycleCount = 0;
  FStopFlag = 0;
}

void TTaskMain::BindFilterLists() {
  // Position i here belongs to list i, and the loops run to the size of the list arrays. The 12
  // entries here and the 7 below must match those sizes, or the loop would read past the table or
  // leave pointers unset.
  TStrings** entrust[] = {&FEntrustFilterRec.report_code,       &FEntrustFilterRec.zared_seat,
                          &FEntrustFilterRec.stockholder_id,    &FEntrustFilterRec.combi_id,
                          &FEntrustFilterRec.entrust_price_type, &FEntrustFilterRec.entrust_launch_type,
                          &FEntrustFilterRec.asset_id,          &FEntrustFilterRec.operator_no,
                          &FEntrustFilterRec.busin_class,       &FEntrustFilterRec.invest_type,
                          &FEntrustFilterRec.fund_id,           &FEntrustFilterRec.entrust_flag};
  for (size_t i = 0; i < FEntrustFilterLists.size(); ++i) *entrust[i] = FEntrustFilterLists[i].get();
  TStrings** deal[] = {&FDealFilterRec.report_code, &FDealFilterRec.zared_seat, &FDealFilterRec.stockholder_id,
                       &FDealFilterRec.combi_id,    &FDealFilterRec.asset_id,   &FDealFilterRec.fund_id,
                       &FDealFilterRec.busin_class};
  for (size_t i = 0; i < FDealFilterLists.size(); ++i) *deal[i] = FDealFilterLists[i].get();
  FEntrustFilterRec.AllMode = false;
}

// A stored value the settings dialog could not have saved is taken as the
// dialog shows it: 1 for a text that is no whole number, else the nearest
// value within 1 to 100.
void TTaskMain::LoadCollectInterval() {
  const std::string value = Tran_GetConfig("pelqvobreporttask", "collectinterval", "1", FTaskLog.get(), FTaskQuery.get());
  int stored = 0;
  const bool whole = TryStrToInt(value, stored);
  // "250" gives 100, "0" gives 1 and "abc" gives 1. The log line below is written whenever the
  // value used differs from the one stored.
  FInterval = whole ? std::clamp(stored, kMinInterval, kMaxInterval) : kMinInterval;
  if (!whole || FInterval != stored)
    Log("[TTaskMain.LoadCollectInterval]采集时间间隔设置错误:" + value + ",按" + IntToStr(FInterval) + "秒采集");
}

TTaskMain::~TTaskMain() {
  FTaskQuery.reset();
  FTaskConnection.reset();
  if (FStoredProc) FStoredProc->Close();
  FStoredProc.reset();
  delete FConfigForm;
  FConfigForm = nullptr;
  // The Clear methods delete the records, which freeing the list alone would not do; hence each
  // one runs before its list is reset.
  ClearReportList();
  FReportList.reset();
  ClearBaseInfoList();
  FBaseInfoList.reset();
  ClearEntrustInfoList();
  ClearRealDealInfoList();
  ClearAnalysisList();
  FAnalysisList.reset();
  FTaskLog.reset();
  FEntrustMainPush.reset();
  FCombiList.reset();
}

// --- Host messages --------------------------------------------------------------

void TTaskMain::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_TASK_STOP) {
    WMTaskStop(Message);
    return;
  }
  if (Message.Msg == WM_TASK_CONFIG) {
    WMTaskConfig(Message);
    return;
  }
  // Messages other than the two above are left to the base class.
  TWinControl::Dispatch(Message);
}

void TTaskMain::WMTaskStop(TMessage& Message) {
  // Only a flag is set. Run tests it at the head of its loop, so a cycle under way is finished,
  // and a stop that arrives during the wait still lets the cycle after that wait run.
  FStopFlag = 1;
  Message.Result = TASK_STOP_ANSWER;
}

void TTaskMain::WMTaskConfig(TMessage& Message) {
  // Set before the dialog opens, so the answer stands even if the code below throws.
  Message.Result = TASK_CONFIG_ANSWER;
  // A failed read of the settings table leaves no dialog; a failed save
  // leaves it open. Either only ends the handling of this message.
  try {
    // The form is made once and kept, so the stored interval is read at the first opening only. If
    // creation throws, the pointer stays null and the next message tries again.
    if (!FConfigForm) FConfigForm = CreateForm<TfrmConfig>(this);
    // A cancelled dialog leaves FInterval as it was. A new value takes effect when Run next works
    // out its wait.
    if (FConfigForm->ShowModal() == mrOk) FInterval = FConfigForm->GetInterval();
  } catch (const std::exception& e) {
    Log(std::string("[TTaskMain.WMTaskConfig]") + e.what());
  }
}

void TTaskMain::ReportToHost(int Level, const std::string& Text) {
  Log(Text);
  SendHostWindowText(FHostInfo, Level, Text);
}

void TTaskMain::Log(const std::string& Text) { FTaskLog->AddLog(Text); }

// --- Statements -------------------------------------------------------------------

bool TTaskMain::ExecuteSQL(const std::string& SQL, bool LogSuccess, const std::string& Caption) {
  TLockScope lock(FQueryLock);
  const std::string ok = Caption + ",SQL执行成功：" + SQL;
  const std::string failed = Caption + ",SQL执行失败：" + SQL;
  try {
    // One query object serves all these statements, so the previous result is closed before new
    // text is set. A caller must be done with its rows before it runs another statement.
    FTaskQuery->Close();
    FTaskQuery->SQL().Clear();
    FTaskQuery->SQL().SetText(SQL);
    FTaskQuery->ExecSQL();
  } catch (const std::exception&) {
    Log(failed);
    SendHostWindowText(FHostInfo, kNotifyError, "sql执行出错，请查看日志");
    return false;
  }
  if (LogSuccess) Log(ok);
  return true;
}

// On success the rows stay open in FTaskQuery, where the caller reads them. On failure the error
// has already been logged and sent to the host, and a message from the caller comes on top of it.
bool TTaskMain::OpenSQL(const std::string& SQL, bool LogSuccess, const std::string& Caption) {
  TLockScope lock(FQueryLock);
  const std::string ok = Caption + ",SQL查询成功：" + SQL;
  const std::string failed = Caption + ",SQL查询失败：" + SQL;
  try {
    FTaskQuery->Close();
    FTaskQuery->SQL().Clear();
    FTaskQuery->SQL().SetText(SQL);
    FTaskQuery->Open();
  } catch (const std::exception& e) {
    Log(failed);
    ReportToHost(kNotifyError, std::string("sql查询出错，错误信息：") + e.what());
    return false;
  }
  if (LogSuccess) Log(ok);
  return true;
}

// --- Start-up -------------------------------------------------------------------------

bool TTaskMain::LoadInitDate() {
  if (!OpenSQL(GetInitDateSQL(), false, "")) {
    ReportToHost(kNotifyError, "获取系统初始化日期失败，任务停止");
    return false;
  }
  // Only a failed query stops the start-up; an empty table gives the date 0.
  InitDate = FTaskQuery->IsEmpty() ? 0 : FTaskQuery->FieldByName("l_init_date").AsInteger();
  return true;
}

bool TTaskMain::LoadSysParameters() {
  FMaxSpread = GetSysParameter(70114, Variant(Currency::FromDouble(200.0))).AsFloat();
  FMinQuantity = GetSysParameter(70115, Variant(int32_t{1000})).AsInteger();
  // The two ratios are stored in millionths: a value of 2 becomes 0.000002. The spread and the
  // quantity are used as they are.
  FContinuousRatio = GetSysParameter(70117, Variant(int32_t{2})).AsFloat() / 1000000;
  FAuctionRatio = GetSysParameter(70118, Variant(int32_t{3})).AsFloat() / 1000000;
  Log("系统参数：最大买卖价差=" + FloatToStr(FMaxSpread) + ",最小挂单数量=" + IntToStr(FMinQuantity) +
      ",连续竞价最大比例=" + FloatToStr(FContinuousRatio) + ",集合竞价最大比例=" + FloatToStr(FAuctionRatio));
  return true;
}

bool TTaskMain::InitReportDetailTable() {
  return ExecuteSQL(GetInitReportDetailSQL(""), true, "初始化数据库表");
}

bool TTaskMain::LoadCombiList() {
  if (!OpenSQL(GetCombiSQL(), true, "获取组合信息")) return false;
  try {
    for (FTaskQuery->First(); !FTaskQuery->Eof(); FTaskQuery->Next()) {
      const std::string id = FTaskQuery->FieldByName("l_marketcombi_id").AsString();
      // The test keeps ids unique in the list that InitMsgPush copies into both filters.
      if (FCombiList->IndexOf(id) < 0) FCombiList->Add(id);
    }
  } catch (const std::exception&) {
    ReportToHost(kNotifyError, "初始化组合列表失败");
    return false;
  }
  return true;
}

bool TTaskMain::LoadBaseInfoList() {
  // OpenSQL takes FQueryLock while this lock is held. Code that needs both must take them in the
  // same order, or two threads could block each other.
  TLockScope lock(FBaseInfoLock);
  if (!OpenSQL(GetBaseInfoSQL(), true, "获取股转精选层基础信息")) return false;
  // The old records go only after the query has succeeded, so a failed query leaves the list as it
  // was.
  ClearBaseInfoList();
  try {
    for (FTaskQuery->First(); !FTaskQuery->Eof(); FTaskQuery->Next()) {
      // Report code followed by market number, for example "830001" and "j" as "830001j". GetHq,
      // Feed and SetReportInfoList build the same key, so the order of the parts must agree in all
      // four places.
      const std::string key =
          FTaskQuery->FieldByName("vc_report_code").AsString() + FTaskQuery->FieldByName("c_market_no").AsString();
      // When several account rows share a key, the first one wins.
      if (FBaseInfoIndex.count(key)) continue;
      auto record = std::make_unique<TBaseInfoRecord>();
      record->vc_inter_code = FTaskQuery->FieldByName("vc_inter_code").AsString();
      record->vc_report_code = FTaskQuery->FieldByName("vc_report_code").AsString();
      record->c_market_no = FTaskQuery->FieldByName("c_market_no").AsString();
      record->c_stop_flag = FTaskQuery->FieldByName("c_stop_flag").AsString();
      record->L_MARKETCOMBI_ID = FTaskQuery->FieldByName("L_MARKETCOMBI_ID").AsInteger();
      record->c_open_quoted_flag = FTaskQuery->FieldByName("c_open_quoted_flag").AsInteger();
      record->l_unentrust_time = FTaskQuery->FieldByName("l_unentrust_time").AsInteger();
      // The thresholds are the same for each security and come from the system parameters, which
      // must have been loaded before this step.
      record->l_min_quantity = FMinQuantity;
      record->en_max_spread = FMaxSpread;
      record->en_continuous_ratio = FContinuousRatio;
      record->en_auction_ratio = FAuctionRatio;
      // The index entry is made while the smart pointer still owns the record; the next line
      // passes ownership to the list.
      FBaseInfoIndex[key] = record.get();
      FBaseInfoList->AddObject(key, record.release());
    }
  } catch (const std::exception&) {
    ReportToHost(kNotifyError, "初始化股转精选层信息列表失败");
    return false;
  }
  return true;
}

bool TTaskMain::InitMsgPush() {
  for (int i = 0; i < FCombiList->Count(); ++i) {
    // Orders and deals are filtered by the same ids, so that the deals copied later belong to the
    // orders copied with them.
    FEntrustFilterRec.combi_id->Add(FCombiList->Strings(i));
    FDealFilterRec.combi_id->Add(FCombiList->Strings(i));
  }
  FEntrustFilterRec.AllMode = false;
  FEntrustMainPush = std::make_unique<TEntrustMainPush>(nullptr, MsgFilterRecord{"j", ""});
  // Filters and limits have to be in place before InitSubscribes below, which loads the book.
  FEntrustMainPush->SetEntrustFilter(FEntrustFilterRec);
  FEntrustMainPush->SetDealFilter(FDealFilterRec);
  FEntrustMainPush->SetMaxCount(kMaxBookCopies, kMaxBookCopies);
  if (!FEntrustMainPush->InitMsgServer()) {
    ReportToHost(kNotifyError, "初始化连接消息服务器失败，任务停止");
    return false;
  }
  // Connects, subscribes and loads the book; a failure there leaves the book
  // to the engine's reloads.
  FEntrustMainPush->InitSubscribes("pelqvobreporttask");
  return true;
}

void TTaskMain::LoadMarketTime() {
  // A failure here does not stop the start-up. FMarketTime then keeps the default state that
  // ClearRunState gave it, and IsTradingTime decides by that.
  if (!OpenSQL(GetMarketTimeSQL(), true, "查询交易时间")) return;
  if (FTaskQuery->IsEmpty()) {
    Log("查询交易时间结果集数据为0，请查看日志");
    return;
  }
  FTaskQuery->First();
  FMarketTime.l_morning_open_time = FTaskQuery->FieldByName("l_morning_open_time").AsInteger();
  FMarketTime.l_morning_close_time = FTaskQuery->FieldByName("l_morning_close_time").AsInteger();
  FMarketTime.l_afternoon_open_time = FTaskQuery->FieldByName("l_afternoon_open_time").AsInteger();
  FMarketTime.l_afternoon_close_time = FTaskQuery->FieldByName("l_afternoon_close_time").AsInteger();
  Log("quarnel FMarketTime.l_morning_open_time = " + IntToStr(FMarketTime.l_morning_open_time));
  Log("quarnel FMarketTime.l_morning_close_time = " + IntToStr(FMarketTime.l_morning_close_time));
  Log("quarnel FMarketTime.l_afternoon_open_time = " + IntToStr(FMarketTime.l_afternoon_open_time));
  Log("quarnel FMarketTime.l_afternoon_close_time = " + IntToStr(FMarketTime.l_afternoon_close_time));
}

void TTaskMain::ClearRunState() {
  // The push object goes first, because its filters were set from the lists emptied below.
  FEntrustMainPush.reset();
  FCombiList->Clear();
  for (auto& list : FEntrustFilterLists) list->Clear();
  for (auto& list : FDealFilterLists) list->Clear();
  {
    // The braces hold the lock just for this list, the only one here that other methods reach
    // under FBaseInfoLock.
    TLockScope lock(FBaseInfoLock);
    ClearBaseInfoList();
  }
  ClearReportList();
  ClearEntrustInfoList();
  ClearRealDealInfoList();
  ClearAnalysisList();
  FMarketTime = TMarketTime{};
  FNowTime = 0;
  FCycleCount = 0;
  InitDate = 0;
}

bool TTaskMain::StartUp() {
  Log("---------股转精选层做市报表统计任务启动，开始执行------");
  // The chain stops at the first failure, and its order is needed: the date goes into the SQL of
  // later steps, the system parameters are copied into the base records, the day's rows are
  // inserted before the base query joins them, and the ids feed the message filters.
  if (!LoadInitDate() || !LoadSysParameters() || !InitReportDetailTable() || !LoadCombiList() ||
      !LoadBaseInfoList() || !InitMsgPush())
    return false;
  Log("---------股转精选层做市报表统计任务启动，开始执行------11");
  LoadMarketTime();
  return true;
}

// --- Loop -------------------------------------------------------------------------------

void TTaskMain::Run() {
  // The lists and the book are the run's, unlocked: one run at a time.
  if (FRunActive.exchange(true)) throw Exception("任务已在运行，不能同时再次运行");
  // A stop ends the run it reaches; the next run starts without it.
  struct TRunEnd {
    // This guard is created after the check for an active run, so a refused second call throws
    // without touching the flags of the run in progress. From here on it also covers a failed
    // start-up and exceptions.
    TTaskMain& Task;
    ~TRunEnd() {
      // The stop flag is cleared before the run is marked as ended. In the other order a new run
      // could start in between and lose a stop meant for it.
      Task.FStopFlag = 0;
      Task.FRunActive = false;
    }
  } runEnd{*this};
  ClearRunState();
  if (!StartUp()) return;
  // Taken after the start-up, so the first cycle waits a full interval.
  int64_t cycleStart = ProcessClock().LocalMillis();
  while (FStopFlag == 0) {
    // With an interval of 3 seconds and 1200 ms spent, the wait is 1800 ms; after 3500 ms it is
    // negative and the next cycle starts at once. The absolute value matters when the clock is set
    // back: a step of -2000 ms would otherwise stretch the wait to 5000 ms.
    const int64_t elapsed = std::llabs(ProcessClock().LocalMillis() - cycleStart);
    const int64_t wait = static_cast<int64_t>(FInterval) * 1000 - elapsed;
    if (wait > 0) Sleep(static_cast<DWORD>(wait));
    // Taken before the work, so the time DoProcess needs counts towards the interval.
    cycleStart = ProcessClock().LocalMillis();
    const DWORD tick = GetTickCount();
    // An exception ends this cycle only. The loop goes on, and the next cycle begins with a fresh
    // time and fresh copies of orders and deals.
    try {
      DoProcess();
    } catch (const std::exception& e) {
      Log(std::string("[DoProcess]e.message = ") + e.what());
      SendHostWindowText(FHostInfo, kNotifyError, std::string("采集运行报错:") + e.what());
    }
    // Runs after a failed cycle too and then counts the records as that cycle left them. The call
    // returns only when the window's thread has set the captions.
    if (FMonitor) FMonitor->UpdateCounts(*FReportList);
    Log("NEEQ DoProcess time cost = " + IntToStr(static_cast<int64_t>(GetTickCount() - tick)));
  }
}

bool TTaskMain::DoProcess() {
  // Outside trading hours nothing is done and the cycle counts as complete; Run asks again after
  // the next interval.
  if (!IsTradingTime()) return true;
  using TStep = bool (TTaskMain::*)();
  // Each step uses what earlier ones left behind: prices go into the analysis objects, the copied
  // orders and deals are fed to them, the reports are drawn from them, and the day totals are
  // added before the write. Moving a step would make it work on data of the previous cycle.
  const struct {
    TStep Step;
    const char* Label;
  } steps[] = {
      {&TTaskMain::GetHq, "NEEQ SetHq cost = "},
      {&TTaskMain::InitReportList, "NEEQ init report list cost = "},
      {&TTaskMain::SetEntrustList, "NEEQ SetEntrustList cost = "},
      {&TTaskMain::FeedAnalysisList, "NEEQ SetAnalysisList cost = "},
      {&TTaskMain::SetReportInfoList, "NEEQ SetReportInfoList cost = "},
      {&TTaskMain::SetTodayQuotedAmount, "NEEQ SetTodayQuotedAmount cost = "},
      {&TTaskMain::UpdateWhenContinueTime, "NEEQ UpdateWhenContinueTime cost = "},
  };
  for (const auto& step : steps) {
    const DWORD tick = GetTickCount();
    // A false result skips all later steps, so after a failure in between nothing is written to
    // the database in this cycle.
    if (!(this->*step.Step)()) return false;
    Log(step.Label + IntToStr(static_cast<int64_t>(GetTickCount() - tick)));
  }
  return true;
}

// --- Trading time -------------------------------------------------------------------------

bool TTaskMain::IsTradingTime() {
  // The time is read once here and kept in FNowTime, so the phase and the age of deals are judged
  // by the same moment throughout the cycle.
  RefreshNowTime();
  if (IsWithinTradingHours(FMarketTime, FNowTime)) return true;
  ReportToHost(kNotifyInfo, "当前时间为非交易时间，任务结束");
  return false;
}

void TTaskMain::RefreshNowTime() { FNowTime = QueryDbTime(); }

int TTaskMain::QueryDbTime() {
  // The time comes from the database, not from this machine. The text "093005" reads as 93005; a
  // failed or empty query gives 0, the same number as midnight.
  if (!OpenSQL(GetNowTimeSQL(), false, "查询当前时间")) return 0;
  if (FTaskQuery->IsEmpty()) return 0;
  return FTaskQuery->FieldByName("time_now").AsInteger();
}

int TTaskMain::GetZaredPhase() const { return ZaredPhaseOf(FNowTime); }

// --- Quotes -------------------------------------------------------------------------------

bool TTaskMain::GetHq() {
  // Held over the service call as well, so the records found through the index cannot be freed
  // while the answer is written into them. Other users of the base list wait that long.
  TLockScope lock(FBaseInfoLock);
  auto service = std::make_unique<TTuxedoService>(nullptr);
  try {
    service->Connect();
  } catch (const std::exception& e) {
    ReportToHost(kNotifyError, std::string("tuxedo 初始化失败！失败原因：") + e.what());
    return false;
  }
  auto pack = std::make_unique<TKxPack>(nullptr);
  // SetValue below addresses the fields by position, so the market number must be added first and
  // the report code second.
  pack->AddField("c_market_no");
  pack->AddField("vc_report_code");
  for (int i = 0; i < FBaseInfoList->Count(); ++i) {
    const auto* base = static_cast<const TBaseInfoRecord*>(FBaseInfoList->Objects(i));
    pack->AddRow();
    pack->SetValue(0, base->c_market_no);
    pack->SetValue(1, base->vc_report_code);
  }
  const std::string input = pack->GetPackStr();
  std::string output;
  // A negative return value is the failure sign. The step then ends before any base record has
  // been changed.
  if (service->CallService("HQTRAN_BATCH", input, output, 0) < 0) {
    ReportToHost(kNotifyError, "调用批量行情服务【HQTRAN_BATCH】失败！in=" + input + ",out=" + output);
    return false;
  }
  // The same pack object is used for the answer, so it is reset for reading first.
  pack->ResetUnpack();
  pack->SetUnpackStr(output);
  pack->First();
  while (!pack->IsEof()) {
    std::string reportCode, marketNo, stopFlag;
    pack->GetValue(pack->FindField("vc_report_code"), reportCode);
    pack->GetValue(pack->FindField("c_market_no"), marketNo);
    auto found = FBaseInfoIndex.find(reportCode + marketNo);
    if (found == FBaseInfoIndex.end()) {
      ReportToHost(kNotifyError, "[TLarvoMain.GetHq] 获取行情错误！");
      // The step forward is needed before continue, or the loop would stay on this row for good.
      pack->Next();
      continue;
    }
    TBaseInfoRecord& base = *found->second;
    // This replaces the flag loaded from tstockinfo, so a suspension during the day reaches
    // SetReportInfoList in the same cycle. A security missing from the answer keeps its earlier
    // values.
    pack->GetValue(pack->FindField("c_stop_flag"), stopFlag);
    base.c_stop_flag = stopFlag;
    pack->GetValueTo(pack->FindField("en_uplimited_price"), &base.en_uplimited_price);
    pack->GetValueTo(pack->FindField("en_downlimited_price"), &base.en_downlimited_price);
    pack->GetValueTo(pack->FindField("en_last_price"), &base.en_last_price);
    pack->GetValueTo(pack->FindField("en_buyprice1"), &base.en_buyprice1);
    pack->GetValueTo(pack->FindField("en_saleprice1"), &base.en_saleprice1);
    pack->Next();
  }
  return true;
}

// --- Analysis objects and the book snapshot ---------------------------------------------------

TEntrustAnalysisInfo& TTaskMain::AnalysisFor(const std::string& InterCode) {
  // Finds the object or makes it on first use. The returned reference stays valid until
  // ClearAnalysisList, since the objects lie on the heap and growth of the list or the index does
  // not move them.
  auto found = FAnalysisIndex.find(InterCode);
  if (found != FAnalysisIndex.end()) return *found->second;
  auto analysis = std::make_unique<TEntrustAnalysisInfo>();
  TEntrustAnalysisInfo* result = analysis.get();
  FAnalysisList->AddObject(InterCode, analysis.release());
  FAnalysisIndex[InterCode] = result;
  return *result;
}

bool TTaskMain::InitReportList() {
  try {
    TLockScope lock(FBaseInfoLock);
    // One phase is used for all securities of the cycle.
    const int phase = GetZaredPhase();
    for (int i = 0; i < FBaseInfoList->Count(); ++i) {
      const auto& base = *static_cast<const TBaseInfoRecord*>(FBaseInfoList->Objects(i));
      // Contrary to the method's name, no report record is made here. The analysis objects are
      // created when missing and given the latest quote data and phase; SetReportInfoList makes
      // the records.
      AnalysisFor(base.vc_inter_code).SetBaseInfo(base, phase);
    }
    Log("init count = " + IntToStr(FBaseInfoList->Count()));
  } catch (const std::exception&) {
    ReportToHost(kNotifyError, "初始化报表信息列表失败");
    return false;
  }
  return true;
}

bool TTaskMain::SetEntrustList() {
  ClearEntrustInfoList();
  ClearRealDealInfoList();
  // The counter starts at 0 and grows after each copy, so the 11th pass finds 10, reloads and
  // begins again at 0. The next reloads come at passes 21 and 31.
  if (FCycleCount == kReloadEveryCycles) {
    FCycleCount = 0;
    FEntrustMainPush->RefreshEntAndDeal();
  }
  // The later steps work on these copies, so orders and deals pushed in meanwhile do not change
  // the figures halfway through a cycle.
  FEntrustMainPush->GetEntrustCopies(FEntrustInfoList);
  FEntrustMainPush->GetDealCopies(FRealDealInfoList);
  ++FCycleCount;
  return true;
}

// Empties the per-cycle lists but keeps the objects. Without it, the quantities of the previous
// cycle would be added to the new ones.
void TTaskMain::PrepareAnalysisList() {
  for (int i = 0; i < FAnalysisList->Count(); ++i)
    static_cast<TEntrustAnalysisInfo*>(FAnalysisList->Objects(i))->ClearLists();
}

bool TTaskMain::FeedAnalysisList() {
  PrepareAnalysisList();
  return SetAnalysisList();
}

bool TTaskMain::SetAnalysisList() {
  try {
    const DWORD tick = GetTickCount();
    Log("NEEQ FEntrustInfoList.Count = " + IntToStr(static_cast<int64_t>(FEntrustInfoList.size())));
    Log("NEEQ FRealDealInfoList.Count = " + IntToStr(static_cast<int64_t>(FRealDealInfoList.size())));
    // Feed gets its lookups as functions, so it can work without knowing the lists and locks of
    // the task.
    TAnalysisFeed feed;
    feed.FindInterCode = [this](const std::string& key, std::string& interCode) {
      // The lock covers one lookup, and the code is copied out before it is released.
      TLockScope lock(FBaseInfoLock);
      auto base = FBaseInfoIndex.find(key);
      if (base == FBaseInfoIndex.end()) return false;
      interCode = base->second->vc_inter_code;
      return true;
    };
    feed.AnalysisFor = [this](const std::string& interCode) -> TEntrustAnalysisInfo& {
      return AnalysisFor(interCode);
    };
    feed.FindReport = [this](const std::string& interCode) -> const TAddReportRecord* {
      auto report = FReportIndex.find(interCode);
      return report == FReportIndex.end() ? nullptr : report->second;
    };
    feed.Log = [this](const std::string& text) { Log(text); };
    feed.Feed(FEntrustInfoList, FRealDealInfoList, FNowTime);
    Log("NEEQ SetAnalysisList cost = " + IntToStr(static_cast<int64_t>(GetTickCount() - tick)));
  } catch (const std::exception&) {
    ReportToHost(kNotifyError, "设置委托分析列表出错");
    return false;
  }
  return true;
}

void TAnalysisFeed::Feed(const std::vector<TEntrustCopy>& Orders, const std::vector<TDealCopy>& Deals,
                         int NowTime) const {
  // The deal copies by order serial number, each order's in list order, so
  // that every order meets only its own deals.
  std::vector<std::pair<int32_t, const TDealCopy*>> dealsByOrder;
  dealsByOrder.reserve(Deals.size());
  for (const TDealCopy& deal : Deals) dealsByOrder.emplace_back(deal.entrust_serial_no, &deal);
  // Sorting allows the binary search below; a stable sort is what keeps the deals of one order in
  // list order.
  std::stable_sort(dealsByOrder.begin(), dealsByOrder.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Raw hhmmss numbers cannot be subtracted: 100000 less 95959 is 4041, though only one second has
  // passed.
  const int nowSeconds = HhmmssToSeconds(NowTime);
  // Neither the base list, the analysis objects nor the report records change
  // during the feed, so each security is looked up once, by the key of its
  // first order; a run of orders of one security reuses the last one.
  struct TSecurity {
    TEntrustAnalysisInfo* Analysis = nullptr;  // none: no base record
    const TAddReportRecord* Report = nullptr;
  };
  std::unordered_map<std::string, TSecurity> securities;
  std::string key, interCode;
  const std::string* lastKey = nullptr;
  const TSecurity* security = nullptr;
  for (const TEntrustCopy& order : Orders) {
    if (IsNotResting(order.EntrustStatus) || order.entrust_direction == "23") continue;
    key.assign(order.report_code).append(order.market_no);
    // lastKey and security point into the map. That holds while entries are added, because an
    // unordered_map does not move its elements when it grows.
    if (!lastKey || key != *lastKey) {
      auto [entry, added] = securities.try_emplace(key);
      // The entry is made even if the lookup fails, so an unknown security is searched for once,
      // while the log line below is written for each of its orders.
      if (added && FindInterCode(key, interCode)) {
        entry->second.Analysis = &AnalysisFor(interCode);
        entry->second.Report = FindReport(entry->second.Analysis->InterCode());
      }
      lastKey = &entry->first;
      security = &entry->second;
    }
    if (!security->Analysis) {
      Log("NEEQ基础信息列表(FBaseInfoList)中获取证券【" + order.report_code + "】【" + order.market_no + "】失败！");
      continue;
    }
    TEntrustAnalysisInfo& analysis = *security->Analysis;
    // Done before the report is looked at, so the resting quantity counts whatever the unquoted
    // time is.
    TTaskMain::AddRestingQuantity(analysis, order);

    const TAddReportRecord* report = security->Report;
    // In the first cycle there are no report records yet, as SetReportInfoList makes them after
    // this step. Recent deals are then left out.
    if (!report) continue;
    // This is the value of the previous cycle, because this cycle's update comes later. Above 60
    // the grace is used up already, so the deals could no longer change the outcome.
    const int unquoted = report->l_unentrust_time;
    if (unquoted > kGraceSeconds) continue;
    // Finds the first deal with this serial number; the loop then takes its neighbours until the
    // number changes. An order without deals ends at once.
    auto deal = std::lower_bound(dealsByOrder.begin(), dealsByOrder.end(), order.entrust_serial_no,
                                 [](const auto& entry, int32_t serial) { return entry.first < serial; });
    for (; deal != dealsByOrder.end() && deal->first == order.entrust_serial_no; ++deal)
      AddRecentDeal(analysis, order, *deal->second, nowSeconds, unquoted);
  }
}

void TAnalysisFeed::AddRecentDeal(TEntrustAnalysisInfo& Analysis, const TEntrustCopy& Order, const TDealCopy& Deal,
                                  int NowSeconds, int Unquoted) {
  // With 12 unquoted seconds and the margin of 5, deals up to 17 seconds old count. A deal stamped
  // after the cycle's time has a negative age and counts too.
  const int age = NowSeconds - HhmmssToSeconds(Deal.deal_time);
  if (age > Unquoted + kDealAgeMargin) return;
  int quantity = 0;
  if (!WholeNumberOf(Deal.deal_amount, quantity)) quantity = 0;
  // The side comes from the deal, but the price is that of the order it filled.
  if (IsBuyDirection(Deal.entrust_direction))
    Analysis.AddBuyDeal(quantity, Order.entrust_price);
  else if (IsSaleDirection(Deal.entrust_direction))
    Analysis.AddSaleDeal(quantity, Order.entrust_price);
}

void TTaskMain::AddRestingQuantity(TEntrustAnalysisInfo& Analysis, const TEntrustCopy& Order) {
  // An order of 1000 with 300 dealt and 200 cancelled leaves 500.
  const double restValue = Order.entrust_amount - Order.deal_amount - Order.cancel_amount;
  int rest = 0;
  const bool whole = WholeNumberOf(restValue, rest);
  if (!whole) rest = 0;
  // An order that is dealt in full leaves 0 but is still passed on, with quantity 0. One that was
  // cancelled in full without a deal is dropped here.
  if (rest <= 0 && !(Order.deal_amount > 0)) return;
  // A fractional rest cannot be added; with deals it fails the step, as the
  // conversion of the rest does.
  if (!whole) rest = StrToInt(FloatToStr(restValue));
  if (IsBuyDirection(Order.entrust_direction))
    Analysis.AddBuyEntrust(rest, Order.entrust_price);
  else if (IsSaleDirection(Order.entrust_direction))
    Analysis.AddSaleEntrust(rest, Order.entrust_price);
}

// --- Report records ---------------------------------------------------------------------------

void TTaskMain::InitReportRecord(TAddReportRecord& Record, const std::string& InterCode) {
  Record.vc_inter_code = InterCode;
  Record.l_unentrust_time = 0;
  Record.l_quoted_time = 0;
  Record.l_exempt_time = 0;
  Record.en_best_buy_price = 0;
  Record.l_best_prebuy_amount = 0;
  Record.en_best_sale_price = 0;
  Record.l_best_presale_amount = 0;
  Record.en_best_price_ratio = 0;
  Record.c_open_quoted_flag = 0;
  Record.c_close_quoted_flag = 0;
  Record.l_ent_amount = 0;
  Record.l_deal_amount = 0;
  Record.en_time_net_price = 0;
  Record.c_quote_now.clear();
  Record.en_best_buy_balance = 0;
  Record.en_best_sale_balance = 0;
  Record.l_zared_time = 0;
  Record.en_time_net_rate = 0;
}

void TTaskMain::CopyQuoteResult(TAddReportRecord& Record, const TBestInfoRecord& Best) {
  Record.l_best_prebuy_amount = Best.iBestBuyAmount;
  Record.l_best_presale_amount = Best.iBestSaleAmount;
  Record.en_best_buy_price = Best.dBestBuyPrice;
  Record.en_best_sale_price = Best.dBestSalePrice;
  Record.en_best_buy_balance = Best.dBestBuyBalance;
  Record.en_best_sale_balance = Best.dBestSaleBalance;
  Record.en_best_price_ratio = Best.dBestIntervalRate;
}

namespace {

// Touches the times and the time-weighted values only; flags, quote figures and day totals stay.
void ClearTimes(TAddReportRecord& Record) {
  Record.l_unentrust_time = 0;
  Record.l_quoted_time = 0;
  Record.l_exempt_time = 0;
  Record.l_zared_time = 0;
  Record.en_time_net_price = 0;
  Record.en_time_net_rate = 0;
}

}  // namespace

void TTaskMain::UpdateOpenAuction(TAddReportRecord& Record, int Interval, bool Met) {
  // Saved first because ClearTimes sets it to 0. With 6 seconds so far and an interval of 3, a
  // missed check gives 9, and a met one gives 0.
  const int unquoted = Record.l_unentrust_time;
  ClearTimes(Record);
  Record.c_open_quoted_flag = Met ? 1 : 0;
  Record.l_unentrust_time = Met ? 0 : unquoted + Interval;
}

void TTaskMain::UpdateContinuous(TAddReportRecord& Record, int Interval, bool Met, bool GraceFlag,
                                 double GraceSpread, double GraceRate, const TBestInfoRecord& Best) {
  if (Met) {
    Record.l_unentrust_time = 0;
    // The quoted time is this cycle's share and is set, not added up; only the unquoted time
    // accumulates. The spread is weighted with the seconds: 3 seconds at a spread of 0.05 give
    // 0.15.
    Record.l_quoted_time = Interval;
    Record.en_time_net_price = Interval * Best.dBestInterval;
    Record.en_time_net_rate = Interval * Best.dBestIntervalCalRate;
  } else {
    Record.l_unentrust_time += Interval;
    // The interval is added before the test. With an interval of 3, an unquoted time of 57 becomes
    // 60 and can still count as quoted, while 60 becomes 63 and cannot. Even with the grace the
    // unquoted time keeps growing; only a met check resets it.
    if (Record.l_unentrust_time <= kGraceSeconds && GraceFlag) {
      Record.l_quoted_time = Interval;
      Record.en_time_net_price = Interval * GraceSpread;
      Record.en_time_net_rate = Interval * GraceRate;
    } else {
      Record.l_quoted_time = 0;
      Record.en_time_net_price = 0;
      Record.en_time_net_rate = 0;
    }
  }
  Record.l_exempt_time = 0;
  Record.l_zared_time = Interval;
}

void TTaskMain::UpdateCloseAuction(TAddReportRecord& Record, int /*Interval*/, bool Met) {
  // Unlike the opening auction, a missed check here adds no unquoted time; just the flag shows it.
  ClearTimes(Record);
  Record.c_close_quoted_flag = Met ? 1 : 0;
}

void TTaskMain::UpdateSuspended(TAddReportRecord& Record, int Interval) {
  // The unquoted time starts again at 0, so a security that resumes trading has its full grace.
  // The interval counts as trading time and as exempt time, but not as quoted time.
  Record.l_unentrust_time = 0;
  Record.l_quoted_time = 0;
  Record.en_time_net_price = 0;
  Record.en_time_net_rate = 0;
  Record.l_zared_time = Interval;
  Record.l_exempt_time = Interval;
}

void TTaskMain::UpdateRecordForPhase(TAddReportRecord& Record, int Phase, bool Exempt, int Interval,
                                     bool Met, const TBestInfoRecord& BestWithDeals, bool MetWithDeals,
                                     const TBestInfoRecord& BestResting) {
  // The grace applies only where recent deals make the difference: the resting orders alone fall
  // short, but with the deals added they would do.
  const bool grace = MetWithDeals && !Met;
  switch (Phase) {
    case kPhaseOpenAuction:
      if (Exempt) {
        ClearTimes(Record);
        Record.c_quote_now = "1";
        // An exempt security is recorded as having met its duty in the auction, without a look at
        // its orders. The closing auction below does the same with its own flag.
        Record.c_open_quoted_flag = 1;
      } else {
        UpdateOpenAuction(Record, Interval, Met);
      }
      break;
    case kPhaseContinuous:
      if (Exempt) {
        UpdateSuspended(Record, Interval);
        Record.c_quote_now = "1";
      } else {
        UpdateContinuous(Record, Interval, Met, grace, grace ? BestWithDeals.dBestInterval : 0,
                         grace ? BestWithDeals.dBestIntervalCalRate : 0, BestResting);
      }
      break;
    case kPhaseCloseAuction:
      if (Exempt) {
        ClearTimes(Record);
        Record.c_quote_now = "1";
        Record.c_close_quoted_flag = 1;
      } else {
        UpdateCloseAuction(Record, Interval, Met);
      }
      break;
    default:
      break;
  }
}

bool TTaskMain::SetReportInfoList() {
  bool result = true;
  try {
    for (int i = 0; i < FAnalysisList->Count(); ++i) {
      auto& analysis = *static_cast<TEntrustAnalysisInfo*>(FAnalysisList->Objects(i));
      TAddReportRecord* record = nullptr;
      auto found = FReportIndex.find(analysis.InterCode());
      if (found != FReportIndex.end()) {
        record = found->second;
      } else {
        auto created = std::make_unique<TAddReportRecord>();
        InitReportRecord(*created, analysis.InterCode());
        // Overrides the 0 from InitReportRecord, so the flag the analysis object holds goes into
        // the new record. Existing records keep theirs from cycle to cycle.
        created->c_open_quoted_flag = analysis.OpenQuotedFlag();
        record = created.get();
        FReportList->AddObject(analysis.InterCode(), created.release());
        FReportIndex[analysis.InterCode()] = record;
      }
      const TBaseInfoRecord* base = nullptr;
      {
        TLockScope lock(FBaseInfoLock);
        auto baseFound = FBaseInfoIndex.find(analysis.ReportCode() + analysis.MarketNo());
        if (baseFound != FBaseInfoIndex.end()) base = baseFound->second;
      }
      if (!base) {
        Log("[TTaskMain.SetReportInfoList]添加回报信息时，未找到基础信息 " + analysis.ReportCode() + analysis.MarketNo());
        // The remaining securities are still updated, but the false result makes DoProcess leave
        // out the totals and the write for this cycle.
        result = false;
        continue;
      }
      TBestInfoRecord withDeals, resting;
      // The same orders are judged twice, first with the recent deals added and then without them;
      // the difference between the two answers decides on the grace.
      const bool metWithDeals = analysis.AnalyseBestQuote(withDeals, *record, 1);
      const bool met = analysis.AnalyseBestQuote(resting, *record, 0);
      // The reported prices and amounts are those of the resting orders, even when the grace is
      // given because of deals.
      CopyQuoteResult(*record, resting);
      // Must come before UpdateRecordForPhase, which overwrites it with "1" for an exempt
      // security.
      record->c_quote_now = analysis.Quote();
      const bool exempt =
          base->c_stop_flag == "1" || base->c_stop_flag == "3" || analysis.IsUpLimit() || analysis.IsDownLimit();
      UpdateRecordForPhase(*record, analysis.ZaredPhase(), exempt, FInterval, met, withDeals, metWithDeals,
                           resting);
    }
  } catch (const std::exception& e) {
    Log(std::string("[TTaskMain.SetReportInfoList]添加回报信息时  ") + e.what());
    ReportToHost(kNotifyError, "设置报表列表出错");
    return false;
  }
  return result;
}

bool TTaskMain::SetTodayQuotedAmount() {
  if (!OpenSQL(GetEntrustTotalSQL(), false, "获取NEEQ委托总量信息")) return false;
  try {
    for (FTaskQuery->First(); !FTaskQuery->Eof(); FTaskQuery->Next()) {
      auto found = FReportIndex.find(FTaskQuery->FieldByName("vc_inter_code").AsString());
      // A row without a report record is passed over, and a record without a row keeps its totals.
      // The values cover the day so far and replace the old ones.
      if (found == FReportIndex.end()) continue;
      found->second->l_ent_amount = FTaskQuery->FieldByName("l_ent_amount").AsInteger();
      found->second->l_deal_amount = FTaskQuery->FieldByName("l_deal_amount").AsInteger();
    }
  } catch (const std::exception&) {
    ReportToHost(kNotifyError, "初始化NEEQ信息列表失败");
    return false;
  }
  return true;
}

std::vector<TReportBatch> TTaskMain::BuildReportBatches(const TStringList& ReportList) {
  std::vector<TReportBatch> batches;
  for (int i = 0; i < ReportList.Count(); ++i) {
    // True for the first record, so back() below has a batch to return. With a batch size of N, N
    // + 1 records make one batch of N and one of 1; an empty list makes none.
    if (i % kReportBatchSize == 0) batches.emplace_back();
    TReportBatch& batch = batches.back();
    batch.Text += FormatReportRecord(*static_cast<const TAddReportRecord*>(ReportList.Objects(i)));
    // Each record ends with a semicolon, the last one included.
    batch.Text += ";";
    ++batch.Count;
  }
  return batches;
}

bool TTaskMain::UpdateWhenContinueTime() {
  if (FReportList->Count() == 0) {
    Log("连续竞价期间，当前所需更新的数据量为0");
    return true;
  }
  const std::vector<TReportBatch> batches = BuildReportBatches(*FReportList);
  // front() needs at least one batch, which the empty check above ensures. With fewer records than
  // one batch holds, the first text contains them all.
  if (FReportList->Count() < kReportBatchSize) Log("UpdateWhenContinueTime " + batches.front().Text);
  // The first batch that fails ends the write; those before it have been sent by then.
  for (const TReportBatch& batch : batches)
    if (!CallUpdateReportProc(batch.Text, batch.Count)) return false;
  return true;
}

bool TTaskMain::CallUpdateReportProc(const std::string& Text, int Count) {
  auto params = std::make_unique<TStoredPocParameters>(this);
  params->Add("@astr", ftString, pdInput, Variant(Text));
  params->Add("@l_record_count", ftInteger, pdInput, Variant(int32_t{Count}));
  // The output starts at 2, and only 0 counts as success, so a procedure that leaves it unset is
  // taken as failed.
  params->Add("@l_result", ftInteger, pdOutput, Variant(int32_t{2}));
  ExecStoredProc(FStoredProc.get(), kReportProc, params.get());
  if (FStoredProc->Parameters().ParamByName("@l_result").Value.AsInteger() != 0) {
    Log(std::string("执行存储过程[") + kReportProc + "]异常！" + Text + "|" + IntToStr(Count));
    return false;
  }
  return true;
}

// --- Clearing -----------------------------------------------------------------------------------

void TTaskMain::ClearBaseInfoList() {
  if (!FBaseInfoList) return;
  FreeObjects<TBaseInfoRecord>(*FBaseInfoList);
  // The index points to the objects just deleted, so it has to be emptied in the same call.
  // Callers that share the base list with other threads hold FBaseInfoLock.
  FBaseInfoIndex.clear();
}

// Deletes the records along with the unquoted time gathered in them, so it runs at the start of a
// run and at destruction, not between cycles.
void TTaskMain::ClearReportList() {
  if (!FReportList) return;
  FreeObjects<TAddReportRecord>(*FReportList);
  FReportIndex.clear();
}

void TTaskMain::ClearEntrustInfoList() { FEntrustInfoList.clear(); }

void TTaskMain::ClearRealDealInfoList() { FRealDealInfoList.clear(); }

// Deletes the objects themselves, whereas PrepareAnalysisList only empties them between cycles.
void TTaskMain::ClearAnalysisList() {
  if (!FAnalysisList) return;
  FreeObjects<TEntrustAnalysisInfo>(*FAnalysisList);
  FAnalysisIndex.clear();
}
