// One whole sampling cycle at full size (500 securities, a book of 100000
// orders and 100000 deals) through the task's entry points, with the time of
// each step as the cycle logs it; and the analysis feed beside a literal
// version that compares every order with every deal.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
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
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "report_task/uEntrustAnalysisInfo.h"
#include "report_task/uETFTranEntMainPush.h"
#include "report_task/uRecordDeclare.h"
#include "report_task/uTaskMain.h"
#include "report_task/uValueDefine.h"

namespace {

constexpr int kSecurities = 500;
constexpr int kBookSize = 100000;
constexpr int kStartTime = 100000;  // 10:00:00, continuous trading
constexpr int kLevels = 10;         // price levels per side and security

std::string ReportCode(int security) { return IntToStr(830000 + security); }
std::string InterCode(int security) { return "J" + ReportCode(security); }
double Price(int security, int level, bool buy) {
  const double mid = 5.0 + security % 50;
  return mid + (buy ? -0.01 : 0.01) * (1 + level);
}

// --- The host database at full size ------------------------------------------

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error ? error : "?";
    sqlite3_free(error);
    throw Exception(text + ": " + sql);
  }
}

// Order k (1-based) belongs to security k mod 500 and rests 1000 at one of
// ten levels per side; deal k deals 100 of order k a few seconds before the
// start, so every deal is recent enough to be added back.
std::string CreateFullSizeDatabase(const std::string& path, int interval) {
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
           " insert into tcombi values (7, 2, 1, 'c')");
  for (int s = 0; s < kSecurities; ++s) {
    Exec(db, "insert into tstockinfo values ('" + InterCode(s) + "', '" + ReportCode(s) + "', 'x', 'j', '0')");
    Exec(db, "insert into tcl_pelqvobaccount values ('" + InterCode(s) + "', 7)");
  }
  sqlite3_stmt* order = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into tentrusts (l_entrust_serial_no, l_report_serial_no, l_date, vc_inter_code,"
                     " vc_report_code, c_market_no, c_entrust_direction, c_price_type, en_entrust_price,"
                     " l_entrust_amount, c_busin_class, l_basecombi_id, l_fund_id, l_asset_id, l_operator_no,"
                     " c_entrust_status, c_cancel_flag, l_batch_serial_no, l_cancel_amount, l_busin_amount)"
                     " values (?1, ?1, 20270104, ?2, ?3, 'j', ?4, '0', ?5, 1100, '1', 7, 1, 2, 1000, '6', '0', 0, 0,"
                     " 100)",
                     -1, &order, nullptr);
  sqlite3_stmt* deal = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into trealdeal (l_realdeal_serial_no, l_date, vc_deal_no, l_entrust_serial_no,"
                     " vc_inter_code, vc_report_code, c_market_no, c_entrust_direction, c_busin_class,"
                     " l_basecombi_id, l_fund_id, l_business_time, l_deal_amount, en_deal_price)"
                     " values (?1, 20270104, 'D', ?1, ?2, ?3, 'j', ?4, '1', 7, 1, ?5, 100, ?6)",
                     -1, &deal, nullptr);
  for (int k = 1; k <= kBookSize; ++k) {
    const int s = k % kSecurities;
    const bool buy = k % 2 == 0;
    const double price = Price(s, k / kSecurities % kLevels, buy);
    const std::string inter = InterCode(s), report = ReportCode(s), direction = buy ? "1" : "2";
    sqlite3_bind_int(order, 1, k);
    sqlite3_bind_text(order, 2, inter.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(order, 3, report.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(order, 4, direction.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(order, 5, price);
    sqlite3_step(order);
    sqlite3_reset(order);
    sqlite3_bind_int(deal, 1, k);
    sqlite3_bind_text(deal, 2, inter.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(deal, 3, report.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(deal, 4, direction.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(deal, 5, kStartTime - 3);
    sqlite3_bind_double(deal, 6, price);
    sqlite3_step(deal);
    sqlite3_reset(deal);
  }
  sqlite3_finalize(order);
  sqlite3_finalize(deal);
  Exec(db, "commit");
  sqlite3_close(db);
  return connection;
}

std::vector<tuxdomain::TQuoteRow> FullSizeQuotes() {
  std::vector<tuxdomain::TQuoteRow> quotes;
  for (int s = 0; s < kSecurities; ++s) {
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

// --- Step times from the task log ---------------------------------------------

const char* const kStepLabels[] = {
    "NEEQ SetHq cost = ",           "NEEQ init report list cost = ",    "NEEQ SetEntrustList cost = ",
    "NEEQ SetAnalysisList cost = ", "NEEQ SetReportInfoList cost = ",   "NEEQ SetTodayQuotedAmount cost = ",
    "NEEQ UpdateWhenContinueTime cost = ", "NEEQ DoProcess time cost = "};
const char* const kStepNames[] = {"GetHq",          "InitReportList",       "SetEntrustList",
                                  "SetAnalysisList", "SetReportInfoList",    "SetTodayQuotedAmount",
                                  "UpdateWhenContinueTime", "DoProcess"};

std::string TaskLogFile() {
  return GetHostExeFolder() + "Logs/PelqvobReportLog_" + FormatDateTime("yyyy-mm-dd", Date()) + ".log";
}

int64_t FileSizeOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<int64_t>(file.tellg()) : 0;
}

struct TStepTime {
  double Mean = 0;
  double Largest = 0;
  double Steady = 0;  // the mean without the largest (the cycle with the book's reload)
};

// Milliseconds per step over the log lines written from offset on.
std::map<std::string, TStepTime> StepTimes(const std::string& path, int64_t offset) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(offset);
  std::map<std::string, std::vector<double>> samples;
  std::string line;
  while (std::getline(file, line)) {
    for (size_t i = 0; i < std::size(kStepLabels); ++i) {
      const auto at = line.find(kStepLabels[i]);
      if (at != std::string::npos)
        samples[kStepNames[i]].push_back(StrToFloatDef(Trim(line.substr(at + strlen(kStepLabels[i]))), 0));
    }
  }
  std::map<std::string, TStepTime> times;
  for (const auto& [name, values] : samples) {
    double sum = 0, largest = 0;
    for (double v : values) {
      sum += v;
      largest = std::max(largest, v);
    }
    const double n = static_cast<double>(values.size());
    times[name] = {sum / n, largest, n > 1 ? (sum - largest) / (n - 1) : sum};
  }
  return times;
}

// Whole cycles back to back (interval 0) on the real clock, timed from the
// end of the first; the 11th includes the book's reload from the database.
void BM_WholeCycle(benchmark::State& state) {
  SetModuleFolder(KX_MODULE_FOLDER);
  char folder[] = "/tmp/kx-bench-XXXXXX";
  if (!mkdtemp(folder)) throw Exception("cannot create a bench folder");
  const std::string databasePath = std::string(folder) + "/host.db";
  const std::string connection = CreateFullSizeDatabase(databasePath, 0);
  RegisterReportProcedure();
  const TDateTime start = Date() + (kStartTime / 10000 * 3600 + kStartTime / 100 % 100 * 60) / 86400.0;
  const TDateTime processStart = Now();
  SetDatabaseClock([=] { return start + (Now() - processStart); });
  const std::string log = TaskLogFile();
  const int64_t logStart = FileSizeOf(log);
  {
    TTaskHost host(connection);
    host.QuoteServer().SetQuotes(FullSizeQuotes());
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
        std::this_thread::sleep_for(std::chrono::microseconds(100));  // leaves the cores to the task
      }
    };
    waitForCycles(1);  // the start-up with the book's first load, and the first cycle
    for (auto _ : state) waitForCycles(cycles + 1);
    host.Stop();
    host.WaitForRunEnd();
  }
  for (const auto& [name, time] : StepTimes(log, logStart)) {
    state.counters[name + "_ms"] = time.Mean;
    state.counters[name + "_max_ms"] = time.Largest;
    state.counters[name + "_steady_ms"] = time.Steady;
  }
  SetDatabaseClock({});
  std::system(("rm -rf " + std::string(folder)).c_str());
}
BENCHMARK(BM_WholeCycle)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The analysis feed --------------------------------------------------------

// A cycle's snapshot of n orders and n deals over the securities, with the
// engine's lookups, every security reported and quoting.
class TFeedRig {
 public:
  explicit TFeedRig(int n) : FOrders(true), FDeals(true) {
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
      auto order = std::make_unique<TEntrustRecord>();
      order->entrust_serial_no = k;
      order->entrust_direction = buy ? "1" : "2";
      order->entrust_price = Price(s, k / kSecurities % kLevels, buy);
      order->entrust_amount = 1100;
      order->deal_amount = 100;
      order->report_code = ReportCode(s);
      order->market_no = "j";
      order->EntrustStatus = "6";
      FOrders.AddObject(IntToStr(k), order.release());
      auto deal = std::make_unique<TDealRecord>();
      deal->realdeal_serial_no = k;
      deal->entrust_serial_no = k;
      deal->entrust_direction = buy ? "1" : "2";
      deal->deal_time = kStartTime - 3;
      deal->deal_amount = 100;
      FDeals.AddObject(IntToStr(k), deal.release());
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
    for (int i = 0; i < FOrders.Count(); ++i) {
      const auto& order = *static_cast<const TEntrustRecord*>(FOrders.Objects(i));
      if (!FFeed.FindInterCode(order.report_code + order.market_no, interCode)) continue;
      TEntrustAnalysisInfo& analysis = FFeed.AnalysisFor(interCode);
      TTaskMain::AddRestingQuantity(analysis, order);
      const TAddReportRecord* report = FFeed.FindReport(interCode);
      for (int j = 0; j < FDeals.Count(); ++j) {
        const auto& deal = *static_cast<const TDealRecord*>(FDeals.Objects(j));
        if (deal.entrust_serial_no == order.entrust_serial_no)
          TAnalysisFeed::AddRecentDeal(analysis, order, deal, now, report->l_unentrust_time);
      }
    }
  }

 private:
  TStringList FOrders;
  TStringList FDeals;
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
