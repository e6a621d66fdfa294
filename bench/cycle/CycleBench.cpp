// Whole sampling cycles through the task's entry points at the engine's
// capacity (a book of 100000 orders and 100000 deals), sized by parameters:
// the steady cycle, the cycle with the book's reload beside SQLite alone
// stepping the load statement on the same database, and peak resident memory
// beside what the book alone holds. Then the analysis feed beside a literal
// version that compares every order with every deal.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host_services/U_TranConfig.h"
#include "peers/host/hostdb/HostDatabase.h"
#include "peers/host/reportproc/ReportProc.h"
#include "peers/host/vobhost/TaskHost.h"
#include "platform/data/DatabaseServices.h"
#include "platform/data/OracleDialect.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "report_task/uEntrustAnalysisInfo.h"
#include "report_task/uETFTranEntMainPush.h"
#include "report_task/uRecordDeclare.h"
#include "report_task/uTaskMain.h"
#include "report_task/uValueDefine.h"

namespace {

constexpr int kSecurities = 500;
constexpr int kBookSize = 100000;   // the engine's capacity of each list
constexpr int kStartTime = 100000;  // 10:00:00, continuous trading
constexpr int kLevels = 10;         // price levels per side and security
constexpr int kCombi = 7;           // the account's combination

std::string ReportCode(int security) { return IntToStr(830000 + security); }
std::string InterCode(int security) { return "J" + ReportCode(security); }
double Price(int security, int level, bool buy) {
  const double mid = 5.0 + security % 50;
  return mid + (buy ? -0.01 : 0.01) * (1 + level);
}

// What the host database holds.
struct TDaySize {
  int Securities;
  int Orders;      // the day's orders; the book loads the newest 100000
  int Deals;       // the day's deals, of the newest orders
  int CombiRows;   // rows of tentrustscombi (none of them the book's orders)
};

TDaySize SizeOf(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
          static_cast<int>(state.range(3))};
}

// --- The host database ---------------------------------------------------------

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error ? error : "?";
    sqlite3_free(error);
    throw Exception(text + ": " + sql);
  }
}

class TStatementRig {
 public:
  TStatementRig(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &FStmt, nullptr) != SQLITE_OK)
      throw Exception(std::string(sqlite3_errmsg(db)) + ": " + sql);
  }
  ~TStatementRig() { sqlite3_finalize(FStmt); }
  TStatementRig(const TStatementRig&) = delete;
  TStatementRig& operator=(const TStatementRig&) = delete;
  sqlite3_stmt* Handle() const { return FStmt; }
  void Run() {
    sqlite3_step(FStmt);
    sqlite3_reset(FStmt);
  }

 private:
  sqlite3_stmt* FStmt = nullptr;
};

// Order k (1-based) belongs to security k mod the securities and rests 1000
// at one of ten levels per side; deal j deals 100 of one of the newest orders
// a few seconds before the start, so every deal is recent enough to be added
// back.
std::string CreateDatabase(const std::string& path, const TDaySize& size, int interval) {
  const std::string connection = CreateHostDatabase(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw Exception("cannot open " + path);
  Exec(db, "begin");
  Exec(db, "insert into tmarketinfo values ('j', 91500, 113000, 130000, 150000)");
  Exec(db, "insert into tsysteminfo values (20270104)");
  Exec(db, "insert into tsysparameter values (70114, 's', '0.01'), (70115, 'q', '1000'),"
           " (70117, 'c', '20000'), (70118, 'a', '30000')");
  Exec(db, "insert into topconfigure values (-1, 1000, 'pelqvobreporttask', 'collectinterval', '" +
               IntToStr(interval) + "', '1')");
  Exec(db, "insert into tfundinfo values (1, 'f'); insert into tasset values (2, 1, 'a');"
           " insert into tcombi values (" + IntToStr(kCombi) + ", 2, 1, 'c')");
  for (int s = 0; s < size.Securities; ++s) {
    Exec(db, "insert into tstockinfo values ('" + InterCode(s) + "', '" + ReportCode(s) + "', 'x', 'j', '0')");
    Exec(db, "insert into tcl_pelqvobaccount values ('" + InterCode(s) + "', " + IntToStr(kCombi) + ")");
  }
  {
    TStatementRig order(db,
                        "insert into tentrusts (l_entrust_serial_no, l_report_serial_no, l_date, vc_inter_code,"
                        " vc_report_code, c_market_no, c_entrust_direction, c_price_type, en_entrust_price,"
                        " l_entrust_amount, c_busin_class, l_basecombi_id, l_fund_id, l_asset_id, l_operator_no,"
                        " c_entrust_status, c_cancel_flag, l_batch_serial_no, l_cancel_amount, l_busin_amount)"
                        " values (?1, ?1, 20270104, ?2, ?3, 'j', ?4, '0', ?5, 1100, '1', 7, 1, 2, 1000, '6', '0',"
                        " 0, 0, 100)");
    TStatementRig deal(db,
                       "insert into trealdeal (l_realdeal_serial_no, l_date, vc_deal_no, l_entrust_serial_no,"
                       " vc_inter_code, vc_report_code, c_market_no, c_entrust_direction, c_busin_class,"
                       " l_basecombi_id, l_fund_id, l_business_time, l_deal_amount, en_deal_price)"
                       " values (?1, 20270104, 'D', ?2, ?3, ?4, 'j', ?5, '1', 7, 1, ?6, 100, ?7)");
    const int firstDealt = size.Orders - std::min(size.Orders, size.Deals);
    for (int k = 1; k <= size.Orders; ++k) {
      const int s = k % size.Securities;
      const bool buy = k % 2 == 0;
      const double price = Price(s, k / size.Securities % kLevels, buy);
      const std::string inter = InterCode(s), report = ReportCode(s), direction = buy ? "1" : "2";
      sqlite3_stmt* o = order.Handle();
      sqlite3_bind_int(o, 1, k);
      sqlite3_bind_text(o, 2, inter.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(o, 3, report.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(o, 4, direction.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(o, 5, price);
      order.Run();
      if (k <= firstDealt) continue;
      sqlite3_stmt* d = deal.Handle();
      sqlite3_bind_int(d, 1, k - firstDealt);
      sqlite3_bind_int(d, 2, k);
      sqlite3_bind_text(d, 3, inter.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(d, 4, report.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(d, 5, direction.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(d, 6, kStartTime - 3);
      sqlite3_bind_double(d, 7, price);
      deal.Run();
    }
    // Combination orders of other batches than the book's (its orders have
    // batch 0).
    TStatementRig combi(db, "insert into tentrustscombi (l_entrust_serial_no) values (?1)");
    for (int c = 1; c <= size.CombiRows; ++c) {
      sqlite3_bind_int(combi.Handle(), 1, 10000000 + c);
      combi.Run();
    }
  }
  Exec(db, "commit");
  sqlite3_close(db);
  return connection;
}

std::vector<tuxdomain::TQuoteRow> Quotes(int securities) {
  std::vector<tuxdomain::TQuoteRow> quotes;
  for (int s = 0; s < securities; ++s) {
    tuxdomain::TQuoteRow q;
    q.vc_report_code = ReportCode(s);
    q.c_market_no = "j";
    q.c_stop_flag = "0";
    q.en_last_price = 5.0 + s % 50;
    q.en_uplimited_price = q.en_last_price * 1.3;
    q.en_downlimited_price = q.en_last_price * 0.7;
    q.en_buyprice1 = Price(s, 0, true);
    q.en_saleprice1 = Price(s, 0, false);
    quotes.push_back(q);
  }
  return quotes;
}

// --- SQLite alone on the load statement ----------------------------------------------

// The book with the engine's filters (market "j", the order statuses, the
// account's combination) and capacities.
void ConfigureLikeTheEngine(TEntrustMainPush& book) {
  TStringList combis;
  combis.Add(IntToStr(kCombi));
  TEntrustFilterRecord orders;
  orders.combi_id = &combis;
  orders.AllMode = false;
  TDealFilterRecord deals;
  deals.combi_id = &combis;
  book.SetEntrustFilter(orders);
  book.SetDealFilter(deals);
  book.SetMaxCount(kBookSize, kBookSize);
}

// The book's load statement as the engine's book builds it.
TBoundSQL EngineLoadStatement(const std::string& connection) {
  TEntrustMainPush book(nullptr, MsgFilterRecord{"j", ""}, connection);
  ConfigureLikeTheEngine(book);
  return book.SQLEntAndDealRecord();
}

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Milliseconds SQLite needs to prepare the statement and step through all
// its rows.
double SqliteLoadMs(const std::string& path, const TBoundSQL& statement) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw Exception("cannot open " + path);
  const double start = MonotonicMs();
  int rows = 0;
  {
    TStatementRig load(db, RewriteOracleSql(statement.SQL));
    for (const TBoundSQL::TValue& value : statement.Values) {
      const int index = sqlite3_bind_parameter_index(load.Handle(), (":" + value.Name).c_str());
      if (value.IsInteger) {
        sqlite3_bind_int64(load.Handle(), index, StrToInt64(value.Text));
      } else {
        sqlite3_bind_text(load.Handle(), index, value.Text.c_str(), -1, SQLITE_TRANSIENT);
      }
    }
    while (sqlite3_step(load.Handle()) == SQLITE_ROW) ++rows;
  }
  const double elapsed = MonotonicMs() - start;
  sqlite3_close(db);
  if (rows == 0) throw Exception("the load statement gives no rows");
  return elapsed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Three runs, added to runs.
void AddSqliteLoadRuns(const std::string& path, const TBoundSQL& statement, std::vector<double>& runs) {
  for (int run = 0; run < 3; ++run) runs.push_back(SqliteLoadMs(path, statement));
}

// --- Peak resident memory ------------------------------------------------------------

// Starts a new peak of the process's resident memory, from what the process
// holds once the heap has given its free memory back (earlier cases leave
// free memory in the heap).
void ResetPeakMemory() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A figure of /proc/self/status ("VmHWM:", "VmRSS:") in MB.
double StatusMb(const std::string& label) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(label, 0) == 0)
      return StrToFloatDef(Trim(line.substr(label.size(), line.find("kB") - label.size())), 0) / 1024;
  return 0;
}

// The peak since the last reset.
double PeakMemoryMb() { return StatusMb("VmHWM:"); }

// What a book loaded alone from the database holds resident: its records,
// lists and connection.
double BookAloneMb(const std::string& connection) {
  malloc_trim(0);
  const double before = StatusMb("VmRSS:");
  TEntrustMainPush book(nullptr, MsgFilterRecord{"j", ""}, connection);
  ConfigureLikeTheEngine(book);
  book.RefreshEntAndDeal();
  malloc_trim(0);
  return StatusMb("VmRSS:") - before;
}

// --- Cycle times from the task log ---------------------------------------------------

const char* const kStepLabels[] = {
    "NEEQ SetHq cost = ",           "NEEQ init report list cost = ",    "NEEQ SetEntrustList cost = ",
    "NEEQ SetAnalysisList cost = ", "NEEQ SetReportInfoList cost = ",   "NEEQ SetTodayQuotedAmount cost = ",
    "NEEQ UpdateWhenContinueTime cost = ", "NEEQ DoProcess time cost = "};
const char* const kStepNames[] = {"GetHq",          "InitReportList",       "SetEntrustList",
                                  "SetAnalysisList", "SetReportInfoList",    "SetTodayQuotedAmount",
                                  "UpdateWhenContinueTime", "cycle"};

std::string TaskLogFile() {
  return GetHostExeFolder() + "Logs/PelqvobReportLog_" + FormatDateTime("yyyy-mm-dd", Date()) + ".log";
}

int64_t FileSizeOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<int64_t>(file.tellg()) : 0;
}

// Milliseconds per step and cycle over the log lines written from offset
// on, split into the steady cycles and those with the book's reload (the
// 11th, 21st, ...).
struct TCycleTimes {
  std::map<std::string, std::vector<double>> Steady;
  std::map<std::string, std::vector<double>> Reload;
};

TCycleTimes CycleTimes(const std::string& path, int64_t offset) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(offset);
  TCycleTimes times;
  int cycle = 1;  // the cycle the next lines belong to
  std::string line;
  while (std::getline(file, line)) {
    for (size_t i = 0; i < std::size(kStepLabels); ++i) {
      const auto at = line.find(kStepLabels[i]);
      if (at == std::string::npos) continue;
      auto& samples = cycle > 1 && cycle % 10 == 1 ? times.Reload : times.Steady;
      samples[kStepNames[i]].push_back(StrToFloatDef(Trim(line.substr(at + strlen(kStepLabels[i]))), 0));
      if (i + 1 == std::size(kStepLabels)) ++cycle;
    }
  }
  return times;
}

// A fresh host database of the day's size in a folder of its own, removed
// with the folder when the case ends.
struct TBenchDay {
  explicit TBenchDay(const TDaySize& size) : Folder(MakeFolder()), DatabasePath(Folder + "/host.db"),
                                             Connection(CreateDatabase(DatabasePath, size, 1)) {}
  ~TBenchDay() { std::system(("rm -rf " + Folder).c_str()); }
  TBenchDay(const TBenchDay&) = delete;
  TBenchDay& operator=(const TBenchDay&) = delete;

  static std::string MakeFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "kx-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) throw Exception("cannot create a bench folder");
    return folder;
  }
  const std::string Folder, DatabasePath, Connection;
};

// 31 cycles at the shortest interval (1 s) on the real clock after the first,
// three of them with the book's reload from the database.
void BM_Cycle(benchmark::State& state) {
  const TDaySize size = SizeOf(state);
  SetModuleFolder(KX_MODULE_FOLDER);
  const TBenchDay day(size);
  const std::string& databasePath = day.DatabasePath;
  const std::string& connection = day.Connection;
  RegisterReportProcedure();
  const TDateTime start = Date() + (kStartTime / 10000 * 3600 + kStartTime / 100 % 100 * 60) / 86400.0;
  const TDateTime processStart = Now();
  SetDatabaseClock([=] { return start + (Now() - processStart); });
  const double bookAlone = BookAloneMb(connection);
  // SQLite alone runs before the task and after it, so that a change of the
  // machine's pace during the case weighs on both sides of the ratio.
  const TBoundSQL loadStatement = EngineLoadStatement(connection);
  std::vector<double> sqliteRuns;
  AddSqliteLoadRuns(databasePath, loadStatement, sqliteRuns);
  const std::string log = TaskLogFile();
  const int64_t logStart = FileSizeOf(log);
  ResetPeakMemory();
  {
    TTaskHost host(connection);
    host.QuoteServer().SetQuotes(Quotes(size.Securities));
    {
      sqlite3* db = nullptr;
      sqlite3_open(databasePath.c_str(), &db);
      Exec(db, "insert into tsysparameter values (60252, 'message server', '" + host.MessageServer().Address() + "')");
      sqlite3_close(db);
    }
    int cycles = 0;
    host.OnCycle = [&] { ++cycles; };
    if (host.Init() != 1) {
      state.SkipWithError("the task could not be created");
      return;
    }
    host.StartRun();
    auto waitForCycles = [&](int target) {
      while (cycles < target && host.Running()) {
        host.PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // as the host waits: leaves the cores to the task
      }
    };
    waitForCycles(1);  // the start-up with the book's first load, and the first cycle
    for (auto _ : state) waitForCycles(cycles + 1);
    host.Stop();
    host.WaitForRunEnd();
  }
  const double peak = PeakMemoryMb();
  const TCycleTimes times = CycleTimes(log, logStart);
  for (const auto& [name, samples] : times.Steady) state.counters[name + "_ms"] = Median(samples);
  const double reload = Median(times.Reload.count("cycle") ? times.Reload.at("cycle") : std::vector<double>{});
  AddSqliteLoadRuns(databasePath, loadStatement, sqliteRuns);
  const double sqlite = Median(sqliteRuns);
  state.counters["reload_cycle_ms"] = reload;
  state.counters["reload_SetEntrustList_ms"] =
      Median(times.Reload.count("SetEntrustList") ? times.Reload.at("SetEntrustList") : std::vector<double>{});
  state.counters["sqlite_load_ms"] = sqlite;
  state.counters["reload_per_sqlite"] = sqlite > 0 ? reload / sqlite : 0;
  state.counters["peak_rss_MB"] = peak;
  state.counters["book_MB"] = bookAlone;
  state.counters["peak_rss_per_book"] = peak / bookAlone;
  SetDatabaseClock({});
}
BENCHMARK(BM_Cycle)
    ->ArgNames({"securities", "orders", "deals", "combi"})
    ->Args({500, 100000, 100000, 0})
    ->Args({2000, 100000, 100000, 0})
    ->Args({500, 1000000, 100000, 0})
    ->Args({500, 100000, 100000, 10000})
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The book's reload alone, each beside SQLite alone stepping its statement.
void BM_BookReload(benchmark::State& state) {
  const TDaySize size = SizeOf(state);
  SetModuleFolder(KX_MODULE_FOLDER);
  const TBenchDay day(size);
  const std::string& databasePath = day.DatabasePath;
  const std::string& connection = day.Connection;
  {
    TEntrustMainPush book(nullptr, MsgFilterRecord{"j", ""}, connection);
    ConfigureLikeTheEngine(book);
    const TBoundSQL statement = book.SQLEntAndDealRecord();
    std::vector<double> reloads, sqlite;
    for (auto _ : state) {
      const double start = MonotonicMs();
      book.RefreshEntAndDeal();
      reloads.push_back(MonotonicMs() - start);
      state.PauseTiming();
      sqlite.push_back(SqliteLoadMs(databasePath, statement));
      state.ResumeTiming();
    }
    state.counters["reload_ms"] = Median(reloads);
    state.counters["sqlite_load_ms"] = Median(sqlite);
    state.counters["reload_per_sqlite"] = Median(reloads) / Median(sqlite);
  }
}
BENCHMARK(BM_BookReload)
    ->ArgNames({"securities", "orders", "deals", "combi"})
    ->Args({500, 100000, 100000, 0})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- The analysis feed --------------------------------------------------------

// A cycle's snapshot of n orders and n deals over the securities, with the
// engine's lookups, every security reported and quoting.
class TFeedRig {
 public:
  explicit TFeedRig(int n) {
    for (int s = 0; s < kSecurities; ++s) {
      FInterCodes[ReportCode(s) + "j"] = InterCode(s);
      auto report = std::make_unique<TAddReportRecord>();
      report->vc_inter_code = InterCode(s);
      FReports[InterCode(s)] = std::move(report);
      TBaseInfoRecord base;
      base.vc_inter_code = InterCode(s);
      base.vc_report_code = ReportCode(s);
      base.c_market_no = "j";
      base.l_min_quantity = 1000;
      FAnalysis[InterCode(s)] = std::make_unique<TEntrustAnalysisInfo>();
      FAnalysis[InterCode(s)]->SetBaseInfo(base, kPhaseContinuous);
    }
    for (int k = 1; k <= n; ++k) {
      const int s = k % kSecurities;
      const bool buy = k % 2 == 0;
      TEntrustCopy order;
      order.entrust_serial_no = k;
      order.entrust_direction = buy ? "1" : "2";
      order.entrust_price = Price(s, k / kSecurities % kLevels, buy);
      order.entrust_amount = 1100;
      order.deal_amount = 100;
      order.report_code = ReportCode(s);
      order.market_no = "j";
      order.EntrustStatus = "6";
      FOrders.push_back(order);
      TDealCopy deal;
      deal.realdeal_serial_no = k;
      deal.entrust_serial_no = k;
      deal.entrust_direction = buy ? "1" : "2";
      deal.deal_time = kStartTime - 3;
      deal.deal_amount = 100;
      FDeals.push_back(deal);
    }
    FFeed.FindInterCode = [this](const std::string& key, std::string& interCode) {
      auto found = FInterCodes.find(key);
      if (found == FInterCodes.end()) return false;
      interCode = found->second;
      return true;
    };
    FFeed.AnalysisFor = [this](const std::string& interCode) -> TEntrustAnalysisInfo& {
      return *FAnalysis.at(interCode);
    };
    FFeed.FindReport = [this](const std::string& interCode) -> const TAddReportRecord* {
      return FReports.at(interCode).get();
    };
    FFeed.Log = [](const std::string&) {};
  }

  void Clear() {
    for (auto& entry : FAnalysis) entry.second->ClearLists();
  }

  void Indexed() { FFeed.Feed(FOrders, FDeals, kStartTime); }

  // The same feed comparing each order with every deal copy.
  void Literal() {
    const int now = HhmmssToSeconds(kStartTime);
    std::string interCode;
    for (const TEntrustCopy& order : FOrders) {
      if (!FFeed.FindInterCode(order.report_code + order.market_no, interCode)) continue;
      TEntrustAnalysisInfo& analysis = FFeed.AnalysisFor(interCode);
      TTaskMain::AddRestingQuantity(analysis, order);
      const TAddReportRecord* report = FFeed.FindReport(interCode);
      for (const TDealCopy& deal : FDeals) {
        if (deal.entrust_serial_no == order.entrust_serial_no)
          TAnalysisFeed::AddRecentDeal(analysis, order, deal, now, report->l_unentrust_time);
      }
    }
  }

 private:
  std::vector<TEntrustCopy> FOrders;
  std::vector<TDealCopy> FDeals;
  std::unordered_map<std::string, std::string> FInterCodes;
  std::unordered_map<std::string, std::unique_ptr<TAddReportRecord>> FReports;
  std::unordered_map<std::string, std::unique_ptr<TEntrustAnalysisInfo>> FAnalysis;
  TAnalysisFeed FFeed;
};

void BM_FeedIndexed(benchmark::State& state) {
  SetModuleFolder(KX_MODULE_FOLDER);
  TFeedRig rig(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rig.Clear();
    rig.Indexed();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FeedIndexed)->RangeMultiplier(10)->Range(1000, kBookSize)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_FeedLiteral(benchmark::State& state) {
  SetModuleFolder(KX_MODULE_FOLDER);
  TFeedRig rig(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rig.Clear();
    rig.Literal();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FeedLiteral)->RangeMultiplier(10)->Range(1000, kBookSize)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
