// The task through its exported entry points against the SQLite host
// database, the quote service and the book loaded from the database.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "peers/host/reportproc/ReportProc.h"
#include "platform/data/DatabaseServices.h"
#include "platform/rtl/SysUtils.h"
#include "tests/e2e/TaskFixture.h"

namespace e2e {
namespace {

constexpr int kInterval = 5;

// Securities of every kind the report tells apart. Allowed spread: the
// larger of 0.01 and 2% of the best offer in continuous trading.
class ReportTaskTest : public ::testing::Test {
 protected:
  ReportTaskTest() : Task(kInterval) {
    Task.AddSecurity({"A", "830001", "0", 10.05, 10.00, 10.10, 13.00, 7.00});  // compliant
    Task.AddOrder(1, "A", "1", 10.00, 1000);
    Task.AddOrder(2, "A", "2", 10.10, 1000);
    Task.AddSecurity({"W", "830002", "0", 10.00, 9.50, 10.50, 13.00, 7.00});  // too wide
    Task.AddOrder(3, "W", "1", 9.50, 2000);
    Task.AddOrder(4, "W", "2", 10.50, 2000);
    Task.AddSecurity({"T", "830003", "0", 5.02, 5.00, 5.05, 6.50, 3.50});  // too thin
    Task.AddOrder(5, "T", "1", 5.00, 500);
    Task.AddOrder(6, "T", "2", 5.05, 500);
    Task.AddSecurity({"S", "830004", "1", 12.00, 0, 0, 15.60, 8.40});  // suspended
    Task.AddOrder(7, "S", "1", 11.90, 1000);
    Task.AddSecurity({"U", "830005", "0", 13.20, 13.20, 0, 13.20, 7.10});  // at its up limit
    Task.AddOrder(8, "U", "1", 13.20, 3000);
    // Grace: 400 of the 1000 bought at 8.00 dealt at 09:30:03; 600 rest.
    Task.AddSecurity({"G", "830006", "0", 8.02, 8.00, 8.05, 10.40, 5.60});
    Task.AddOrder(9, "G", "1", 8.00, 1000, 400, "6");
    Task.AddOrder(10, "G", "2", 8.05, 1000);
    Task.AddDeal(1, 9, 400, 93003);
  }

  TTaskFixture Task;
};

TEST_F(ReportTaskTest, ContinuousTradingReportsEachKindOfSecurity) {
  ASSERT_EQ(Task.Run(93000, 3), 3);  // cycles at 09:30:05, :10, :15
  const struct {
    const char* inter_code;
    const char* quote_now;
    int unentrust;
    int total_quoted;
    int total_exempt;
    double buy_price;
    double sale_price;
    int prebuy;
    int presale;
  } cases[] = {
      {"A", "1", 0, 15, 0, 10.00, 10.10, 1000, 1000},
      {"W", "0", 15, 0, 0, 9.50, 10.50, 2000, 2000},
      {"T", "0", 15, 0, 0, 5.00, 5.05, 500, 500},
      {"S", "1", 0, 0, 15, 11.90, 0, 1000, 0},
      {"U", "1", 0, 0, 15, 13.20, 0, 3000, 0},
      // No deal is added back in the first cycle; then the 400 dealt count
      // within the grace time: quoted in cycles 2 and 3.
      {"G", "0", 15, 10, 0, 8.00, 8.05, 600, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inter_code);
    auto row = Task.ReportRow(c.inter_code);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row["c_quote_now"].AsString(), c.quote_now);
    EXPECT_EQ(row["l_unentrust_time"].AsInteger(), c.unentrust);
    EXPECT_EQ(row["l_total_quoted_time"].AsInteger(), c.total_quoted);
    EXPECT_EQ(row["l_total_unused_time"].AsInteger(), c.total_exempt);
    EXPECT_EQ(row["l_totaltrade_time"].AsInteger(), 15);
    EXPECT_DOUBLE_EQ(row["en_best_buy_price"].AsFloat(), c.buy_price);
    EXPECT_DOUBLE_EQ(row["en_best_sale_price"].AsFloat(), c.sale_price);
    EXPECT_EQ(row["l_best_prebuy_amount"].AsInteger(), c.prebuy);
    EXPECT_EQ(row["l_best_presale_amount"].AsInteger(), c.presale);
  }
  auto a = Task.ReportRow("A");
  EXPECT_DOUBLE_EQ(a["en_best_price_ratio"].AsFloat(), 0.009901);
  EXPECT_NEAR(a["en_sum_time_net_price"].AsFloat(), 15 * 0.10, 1e-9);
  EXPECT_NEAR(a["en_sum_time_net_rate"].AsFloat(), 15 * 0.49505, 1e-6);
  EXPECT_EQ(a["l_entrust_amount"].AsInteger(), 2000);
  EXPECT_EQ(a["l_busin_amount"].AsInteger(), 0);
  auto g = Task.ReportRow("G");
  EXPECT_EQ(g["l_entrust_amount"].AsInteger(), 2000);
  EXPECT_EQ(g["l_busin_amount"].AsInteger(), 400);
  // Sampled 6; stopped (suspended, up limit) 2; unquoted 3; effective 1.
  EXPECT_EQ(Task.MonitorCaptions(), (std::vector<std::string>{"6", "2", "3", "1"}));
}

TEST_F(ReportTaskTest, GraceEndsWhenSixtySecondsWithoutAQuoteHavePassed) {
  ASSERT_EQ(Task.Run(93000, 14), 14);
  auto g = Task.ReportRow("G");
  // Cycles 2 to 12 count as quoted (unquoted time 10 .. 60 at the end of
  // each); from 65 seconds on the deal no longer helps.
  EXPECT_EQ(g["l_unentrust_time"].AsInteger(), 70);
  EXPECT_EQ(g["l_total_quoted_time"].AsInteger(), 11 * kInterval);
}

// The first login of a cycle is refused: the engine logs in again after its
// pause, and the cycle gets its quotes like any other.
TEST_F(ReportTaskTest, ARefusedQuoteLoginIsTriedAgainWithinTheCycle) {
  Task.RefuseQuoteLogins(1);
  ASSERT_EQ(Task.Run(93000, 3), 3);
  auto a = Task.ReportRow("A");
  EXPECT_EQ(a["l_total_quoted_time"].AsInteger(), 15);
  EXPECT_DOUBLE_EQ(a["en_best_price_ratio"].AsFloat(), 0.009901);
  for (const THostNotice& notice : Task.Notices()) EXPECT_NE(notice.Level, 6) << notice.Text;
}

// The book reloads its orders from the database in the 11th cycle that
// reaches the snapshot, then in every 10th; a cycle outside trading time
// does not count. Order 1's amount changes in the database after every
// cycle, and the best bid quantity shows the amount the book last loaded.
TEST_F(ReportTaskTest, BookReloadsInTheEleventhSampledCycleThenEveryTenth) {
  Task.Db().Execute("update tmarketinfo set l_morning_open_time = 93010", {});  // 09:30:05 is outside
  std::vector<int> seen;  // A's best bid quantity after each cycle from the first sampled one
  Task.AfterCycle = [&](int cycle) {
    if (cycle > 1) seen.push_back(Task.ReportRow("A")["l_best_prebuy_amount"].AsInteger());
    Task.Db().Execute("update tentrusts set l_entrust_amount = ? where l_entrust_serial_no = 1",
                      TDbParams{Variant(int32_t{1000 + cycle})});
  };
  ASSERT_EQ(Task.Run(93000, 24), 24);
  // Sampled cycle n is cycle n + 1: the reloads in sampled cycles 11 and 21
  // load what was written after cycles 11 and 21.
  std::vector<int> expected;
  for (int sampled = 1; sampled <= 23; ++sampled) expected.push_back(sampled < 11 ? 1000 : sampled < 21 ? 1011 : 1021);
  EXPECT_EQ(seen, expected);
}

TEST_F(ReportTaskTest, CallAuctionFlagsFollowTheLastSampledCycle) {
  // 09:19:55 and 09:20:00 are the opening auction, then no phase.
  ASSERT_EQ(Task.Run(91950, 3), 3);
  const struct {
    const char* inter_code;
    int open_flag;
  } opening[] = {{"A", 1}, {"W", 0}, {"T", 0}, {"S", 1}, {"U", 1}, {"G", 0}};
  for (const auto& c : opening) {
    auto row = Task.ReportRow(c.inter_code);
    EXPECT_EQ(row["c_open_quoted_flag"].AsString(), IntToStr(c.open_flag)) << c.inter_code;
    EXPECT_EQ(row["l_total_quoted_time"].AsInteger(), 0) << c.inter_code;
    EXPECT_EQ(row["l_totaltrade_time"].AsInteger(), 0) << c.inter_code;
  }
}

TEST_F(ReportTaskTest, ClosingAuctionSetsTheCloseFlag) {
  // 14:56:55 continuous, 14:57:00 and 14:57:05 the closing auction.
  ASSERT_EQ(Task.Run(145650, 3), 3);
  const struct {
    const char* inter_code;
    int close_flag;
  } closing[] = {{"A", 1}, {"W", 0}, {"T", 0}, {"S", 1}, {"U", 1}};
  for (const auto& c : closing) {
    auto row = Task.ReportRow(c.inter_code);
    EXPECT_EQ(row["c_close_quoted_flag"].AsString(), IntToStr(c.close_flag)) << c.inter_code;
    EXPECT_EQ(row["l_totaltrade_time"].AsInteger(), kInterval) << c.inter_code;
  }
}

TEST_F(ReportTaskTest, OutsideTradingTimeTheHostIsTold) {
  ASSERT_EQ(Task.Run(120000, 2), 2);
  EXPECT_TRUE(Task.HasNotice(5, "当前时间为非交易时间，任务结束"));
  auto a = Task.ReportRow("A");
  ASSERT_FALSE(a.empty());  // the start-up inserted the day's empty rows
  EXPECT_EQ(a["c_quote_now"].AsString(), "0");
  EXPECT_EQ(Task.MonitorCaptions(), (std::vector<std::string>{"0", "0", "0", "0"}));
}

TEST_F(ReportTaskTest, StopDuringASleepEndsTheRunAfterOneMoreCycle) {
  EXPECT_EQ(Task.Run(93000, 0, 2), 3);
  // The run's thread has ended: the library's own application object is the
  // process's again.
  EXPECT_TRUE(Task.ApplicationRestored());
  EXPECT_TRUE(Task.ReservedKept());
}

TEST_F(ReportTaskTest, StopBeforeTheRunEndsItAfterTheStartUp) {
  EXPECT_EQ(Task.RunStoppedBeforeStart(93000), 0);
  EXPECT_FALSE(Task.ReportRow("A").empty());
  EXPECT_EQ(Task.ReportRow("A")["l_unentrust_time"].AsInteger(), 0);
}

TEST_F(ReportTaskTest, FailedStartUpStepEndsTheRunAndTellsTheHost) {
  Task.Db().Execute("drop table tcl_pelqvobreportdetail", {});
  EXPECT_EQ(Task.Run(93000, 1), 0);
  EXPECT_TRUE(Task.HasNotice(6, "sql执行出错，请查看日志"));
}

TEST_F(ReportTaskTest, NoMessageServerAddressStopsTheTask) {
  Task.Db().Execute("drop table tsysparameter", {});
  Task.Db().Execute("create table tsysparameter (l_serial_no number(10), vc_name varchar2(64), vc_value varchar2(256))",
                    {});
  Task.Db().Execute("create trigger no_address after insert on tsysparameter when new.l_serial_no = 60252"
                    " begin delete from tsysparameter where l_serial_no = 60252; end",
                    {});
  EXPECT_EQ(Task.Run(93000, 1), 0);
  EXPECT_TRUE(Task.HasNotice(6, "初始化连接消息服务器失败，任务停止"));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(FixedRate, NextCycleStartsOneIntervalAfterTheLastOneStarted) {
  const struct {
    int interval;
    int cost;
    std::vector<int64_t> sleeps;
  } cases[] = {
      {5, 3, {2000, 2000}},  // sleeps the rest of the interval
      {5, 7, {-1, -1}},      // a long cycle is followed at once
      {0, 0, {1000, 1000}},  // a stored 0 is taken as 1 second
  };
  for (const auto& c : cases) {
    TTaskFixture task(c.interval);
    task.AddSecurity({"A", "830001", "0", 10.05, 10.00, 10.10, 13.00, 7.00});
    EXPECT_EQ(task.RunCostlyCycles(93000, 3, c.cost), c.sleeps) << c.interval << "/" << c.cost;
  }
}

TEST(SettingsDialog, OkStoresAndTakesTheIntervalCancelChangesNothing) {
  TTaskFixture task(5);
  const auto ok = task.ConfigureInterval(30, true);
  EXPECT_EQ(ok.Answer, 1);
  EXPECT_EQ(ok.EngineInterval, 30);
  EXPECT_EQ(ok.Stored, "30");
  const auto cancel = task.ConfigureInterval(12, false);
  EXPECT_EQ(cancel.Answer, 1);
  EXPECT_EQ(cancel.EngineInterval, 30);  // read from the table at creation
  EXPECT_EQ(cancel.Stored, "30");
}

TEST(ReportBatches, AFailingBatchEndsTheStepAfterTheBatchesBeforeIt) {
  TTaskFixture task(5);
  for (int i = 0; i < 120; ++i)
    task.AddSecurity({"I" + IntToStr(100 + i), IntToStr(830100 + i), "0", 10.05, 10.00, 10.10, 13.00, 7.00});
  // The host's procedure, refusing the second batch of the cycle.
  auto counts = std::make_shared<std::vector<int>>();
  RegisterStoredProcedure("sp_update_pelqvobreportdetail",
                          [counts](TDbSession& session, const std::vector<Variant>& inputs) -> Variant {
                            const int count = inputs[1].AsInteger();
                            counts->push_back(count);
                            if (counts->size() == 2) return Variant(int32_t{kReportProcUnknownRow});
                            return Variant(int32_t{UpdateReportDetail(session, inputs[0].AsString(), count)});
                          });
  EXPECT_EQ(task.Run(93000, 1), 1);
  RegisterReportProcedure();
  EXPECT_EQ(*counts, (std::vector<int>{50, 50}));  // the third batch is not sent
  const TDbRows written =
      task.Db().Query("select count(*) from tcl_pelqvobreportdetail where l_totaltrade_time = 5", {});
  EXPECT_EQ(written.Rows.front().front().AsInteger(), 50);
}

// The opening-auction flag a run starts from is that of the report row of the
// initial date: rows of another day, flagged or not, are not looked at. A
// join without the date meets a security's rows in no set order; on SQLite
// the day before's rows, with the lower l_unentrust_time, come first.
TEST(Restart, TheOpeningFlagComesFromTheReportRowOfTheInitialDate) {
  TTaskFixture task(5);
  const struct {
    const char* inter_code;
    const char* day_before;
    const char* today;  // nullptr: no row yet
    const char* flag;
  } cases[] = {
      {"A", "1", "0", "0"},      // restarted today before the auction was quoted
      {"B", "1", nullptr, "0"},  // first start of the day
      {"C", "0", "1", "1"},      // restarted today after the auction was quoted
  };
  int code = 830001;
  for (const auto& c : cases) {
    task.AddSecurity({c.inter_code, IntToStr(code++), "0", 10.05, 10.00, 10.10, 13.00, 7.00});
    task.Db().Execute("insert into tcl_pelqvobreportdetail (l_date, vc_inter_code, c_open_quoted_flag, l_unentrust_time)"
                      " values (?, ?, ?, 0)",
                      TDbParams{Variant(int32_t{kBusinessDate - 1}), Variant(std::string(c.inter_code)), Variant(std::string(c.day_before))});
  }
  for (const auto& c : cases)
    if (c.today)
      task.Db().Execute("insert into tcl_pelqvobreportdetail (l_date, vc_inter_code, c_open_quoted_flag, l_unentrust_time)"
                        " values (?, ?, ?, 40)",
                        TDbParams{Variant(int32_t{kBusinessDate}), Variant(std::string(c.inter_code)), Variant(std::string(c.today))});
  ASSERT_EQ(task.Run(100500, 1), 1);  // continuous trading: the opening auction is not sampled
  for (const auto& c : cases)
    EXPECT_EQ(task.ReportRow(c.inter_code)["c_open_quoted_flag"].AsString(), c.flag) << c.inter_code;
}

// A stored interval below 1 second is taken as 1: no cycle counts a negative
// or zero interval.
TEST(CollectInterval, ANegativeStoredIntervalCountsOneSecondACycle) {
  TTaskFixture task(-5);
  task.AddSecurity({"A", "830001", "0", 10.05, 10.00, 10.10, 13.00, 7.00});
  ASSERT_EQ(task.Run(93000, 3), 3);
  auto a = task.ReportRow("A");
  EXPECT_EQ(a["l_totaltrade_time"].AsInteger(), 3);
  EXPECT_EQ(a["l_unentrust_time"].AsInteger(), 3);
}

TEST(TaskCreation, ErrorInsideInitReachesTheHostAsALevelSixNotice) {
  TTaskFixture task(5);
  task.Db().Execute("drop table topconfigure", {});
  EXPECT_EQ(task.Run(93000, 1), 0);
  EXPECT_TRUE(task.HasNotice(6, "Cannot perform this operation on a closed dataset"));
}

}  // namespace
}  // namespace e2e
