// The host's report procedure on its own: a batch sets the current values,
// adds the increments to the running totals, and a malformed batch changes
// nothing.
#include <gtest/gtest.h>

#include "peers/host/reportproc/ReportProc.h"
#include "tests/e2e/TaskFixture.h"

namespace e2e {
namespace {

// The 19 fields in the task's order, with this cycle's increments 5, 0, 5,
// 0.5 and 2.5 and the running values 0 (unquoted), 1/0 (flags), 2000/400.
std::string Line(const std::string& interCode, const std::string& unentrust = "0") {
  // No separator follows the last field, so callers append ";" themselves. That also lets a case
  // leave the separator out, or cut at the last '|' to drop the 2.5 and get 18 fields.
  return unentrust + "|5|0|1|0|10|1000|10.1|1000|0.009901|0.5|2000|400|" + interCode + "|1|10000|10100|5|2.5";
}

class ReportProcTest : public ::testing::Test {
 protected:
  // A and B start with a row for the business date holding zeros, so what a test reads back comes
  // from its own batches. C has a row too, but for the day before, which makes it known to the
  // table and still not a valid target.
  ReportProcTest() : Task(5) {
    Task.AddSecurity({"A", "830001"});
    Task.AddSecurity({"B", "830002"});
    for (const char* code : {"A", "B"})
      Task.Db().Execute(
          "insert into tcl_pelqvobreportdetail values (?, ?, '0', 0, 0, 0, 0, 0, 0, 0, 0, '0', '0', 0, 0, 0, 0, 0,"
          " 0, 0)",
          {TDbParam(Variant(kBusinessDate)), TDbParam(Variant(std::string(code)))});
    // A row of the day before only.
    Task.Db().Execute(
        "insert into tcl_pelqvobreportdetail (l_date, vc_inter_code) values (?, 'C')",
        {TDbParam(Variant(kBusinessDate - 1))});
  }
  TTaskFixture Task;
};

// The same batch is sent twice to separate set fields from added ones: the increments 5, 0.5 and
// 2.5 end as 10, 1.0 and 5.0, while the amounts 2000 and 400 stay as sent.
TEST_F(ReportProcTest, BatchSetsCurrentValuesAndAddsIncrements) {
  const std::string batch = Line("A") + ";" + Line("B", "15") + ";";
  ASSERT_EQ(UpdateReportDetail(Task.Db(), batch, 2), kReportProcOk);
  ASSERT_EQ(UpdateReportDetail(Task.Db(), batch, 2), kReportProcOk);
  auto a = Task.ReportRow("A");
  EXPECT_EQ(a["c_quote_now"].AsString(), "1");
  EXPECT_EQ(a["c_open_quoted_flag"].AsString(), "1");
  EXPECT_EQ(a["l_best_prebuy_amount"].AsInteger(), 1000);
  EXPECT_DOUBLE_EQ(a["en_best_sale_price"].AsFloat(), 10.1);
  EXPECT_EQ(a["l_entrust_amount"].AsInteger(), 2000);
  EXPECT_EQ(a["l_busin_amount"].AsInteger(), 400);
  EXPECT_EQ(a["l_total_quoted_time"].AsInteger(), 10);
  EXPECT_EQ(a["l_totaltrade_time"].AsInteger(), 10);
  EXPECT_DOUBLE_EQ(a["en_sum_time_net_price"].AsFloat(), 1.0);
  EXPECT_DOUBLE_EQ(a["en_sum_time_net_rate"].AsFloat(), 5.0);
  // The unquoted time is a current value, so two batches with 15 leave 15 and not 30.
  EXPECT_EQ(Task.ReportRow("B")["l_unentrust_time"].AsInteger(), 15);
}

TEST_F(ReportProcTest, MalformedBatchChangesNothing) {
  const struct {
    const char* why;
    std::string batch;
    int count;
    int result;
  } cases[] = {
      {"count too high", Line("A") + ";", 2, kReportProcMalformed},
      {"count too low", Line("A") + ";" + Line("B") + ";", 1, kReportProcMalformed},
      {"no final separator", Line("A"), 1, kReportProcMalformed},
      {"18 fields", Line("A").substr(0, Line("A").rfind('|')) + ";", 1, kReportProcMalformed},
      {"no number", Line("A", "x") + ";", 1, kReportProcMalformed},
      {"second line bad", Line("A") + ";" + Line("B", "1.5") + ";", 2, kReportProcMalformed},
      {"unknown security", Line("A") + ";" + Line("Z") + ";", 2, kReportProcUnknownRow},
      {"a row of another day only", Line("C") + ";" + Line("A") + ";", 2, kReportProcUnknownRow},
      {"empty", "", 0, kReportProcMalformed},
  };
  // The cases share one database, so the zeros expected here also depend on the earlier cases
  // having written nothing. Where A's good line stands before a bad one, a partly applied batch
  // would show up as a quoted time of 5.
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateReportDetail(Task.Db(), c.batch, c.count), c.result) << c.why;
    EXPECT_EQ(Task.ReportRow("A")["l_total_quoted_time"].AsInteger(), 0) << c.why;
    EXPECT_EQ(Task.ReportRow("A")["c_quote_now"].AsString(), "0") << c.why;
  }
}

}  // namespace
}  // namespace e2e
