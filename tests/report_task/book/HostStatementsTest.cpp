// The engine's and the book's statements, as the task builds them, run on the
// SQLite provider against a small host database and give the rows the host's
// Oracle database gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peers/host/hostdb/HostDatabase.h"
#include "platform/data/ADODB.h"
#include "platform/data/DatabaseServices.h"
#include "platform/rtl/DateTime.h"
#include "report_task/uETFTranEntMainPush.h"
#include "report_task/uSQL.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/report_task/book/BookFixture.h"

namespace {

// The business date the statements carry while a test runs.
class TInitDateScope {
 public:
  // Sets the global InitDate, which the statement builders read while they put a text together.
  // The scope must therefore exist before a builder is called, not just before the query opens.
  explicit TInitDateScope(int32_t date) { InitDate = date; }
  // Goes back to 0 and not to an earlier value, so scopes must not be nested.
  ~TInitDateScope() { InitDate = 0; }
};

class HostStatementsTest : public ::testing::Test {
 protected:
  // Three account securities cover the three states of a report row: S1 has one for 20270104, S2
  // only one for the day before, S3 none. X9 is a known stock without an account row, so
  // statements about account securities must leave it out.
  void SetUp() override {
    CreateHostDatabase(Db.Path());
    Db.Run(
        "insert into tsysteminfo values (20270104);"
        "insert into tcl_pelqvobaccount values ('S1', 11);"
        "insert into tcl_pelqvobaccount values ('S2', 11);"
        "insert into tcl_pelqvobaccount values ('S3', 12);"
        "insert into tstockinfo values ('S1', '830001', 'one', 'j', '0');"
        "insert into tstockinfo values ('S2', '830002', 'two', 'j', '0');"
        "insert into tstockinfo values ('S3', '830003', 'three', 'j', '1');"
        "insert into tstockinfo values ('X9', '600000', 'other', '1', '0');"
        "insert into tcl_pelqvobreportdetail (l_date, vc_inter_code, c_open_quoted_flag, l_unentrust_time, "
        "l_total_quoted_time) values (20270104, 'S1', '1', 55, 900);"
        "insert into tcl_pelqvobreportdetail (l_date, vc_inter_code, c_open_quoted_flag, l_unentrust_time) "
        "values (20270103, 'S2', '0', 7);"
        "insert into tmarketinfo values ('j', 93000, 113000, 130000, 150000);"
        "insert into tmarketinfo values ('1', 91500, 113000, 130000, 150000);"
        "insert into tfundinfo values (1, 'fund');"
        "insert into tasset values (21, 1, 'asset');"
        "insert into tcombi values (11, 21, 1, 'combi 11');"
        "insert into tcombi values (12, 21, 1, 'combi 12')");
    Query.SetConnectionString(Db.ConnectionString());
  }
  // The report serial is the order's serial plus 1000, so a mix-up of the two columns shows in a
  // result. A batch other than 0 makes the order part of the combination order with that serial.
  void AddOrder(int serial, const char* code, const char* status, int amount, int combi = 11, int batch = 0) {
    Db.Run(Format(
        "insert into tentrusts (l_entrust_serial_no, l_report_serial_no, l_date, vc_inter_code, vc_report_code, "
        "c_market_no, c_entrust_direction, c_price_type, en_entrust_price, l_entrust_amount, l_basecombi_id, "
        "l_fund_id, l_asset_id, c_entrust_status, c_cancel_flag, l_batch_serial_no, vc_entrust_flag) values "
        "(%d, %d, 20270104, '%s', '8300', 'j', '1', '0', 10.5, %d, %d, 1, 21, '%s', '0', %d, 'q')",
        serial, serial + 1000, code, amount, combi, status, batch));
  }
  // The deal number is "D" and the serial, as in D103 for deal 103. The order number is not
  // checked here, so a deal may name an order that was never added.
  void AddDeal(int serial, int order, const char* code, int amount, int combi = 11) {
    Db.Run(Format(
        "insert into trealdeal (l_realdeal_serial_no, l_date, vc_deal_no, l_entrust_serial_no, vc_inter_code, "
        "vc_report_code, c_market_no, l_basecombi_id, l_fund_id, l_deal_amount, en_deal_price) values "
        "(%d, 20270104, 'D%d', %d, '%s', '8300', 'j', %d, 1, %d, 10.5)",
        serial, serial, order, code, combi, amount));
  }
  void Open(const std::string& sql) { Open(TBoundSQL{sql, {}}); }
  // Binds the values as the book does.
  void Open(const TBoundSQL& statement) {
    // One query object serves every statement of a test, so the previous result is closed before
    // the text changes. Parameters are looked up by name afterwards, because they belong to the
    // new text.
    Query.Close();
    Query.SQL().SetText(statement.SQL);
    for (const auto& value : statement.Values) {
      TParameter& parameter = Query.Parameters().ParamByName(value.Name);
      // Each value arrives as text, also for an integer; the data type set here is what marks it
      // as a number.
      parameter.DataType = value.IsInteger ? ftInteger : ftString;
      parameter.Value = Variant(value.Text);
    }
    Query.Open();
  }
  // "code:v1,v2;..." of the named columns, in the result's order.
  std::string Rows(const std::vector<std::string>& columns) {
    // A null or empty field leaves nothing between its separators, so a row may end in ",,;". A
    // single column gives just "S1;" without a colon.
    std::string out;
    for (Query.First(); !Query.Eof(); Query.Next()) {
      for (size_t i = 0; i < columns.size(); ++i) {
        out += (i == 0 ? "" : i == 1 ? ":" : ",") + Query.FieldByName(columns[i]).AsString();
      }
      out += ";";
    }
    return out;
  }
  // The book's load with the engine's filters: market "j", combinations 11
  // and 12, at most 2 orders and 1 deal.
  TBoundSQL BookLoadStatement() {
    // The book lives only for this call; the statement is returned by value with its bound values,
    // so it can be run after the book is gone.
    TEntrustMainPush book(nullptr, MsgFilterRecord{"j", ""}, Db.ConnectionString());
    book_test::ConfigureFilters(book, {"11", "12"}, 2, 1);
    return book.SQLEntAndDealRecord();
  }
  book_test::THostFolder Host;  // the book's log goes there
  TInitDateScope Date{20270104};
  TScratchDatabase Db;
  // Declared after Db, so the query is destroyed before the database it reads from.
  TADOQuery Query{nullptr};
};

// The first run adds rows for S2 and S3, the second finds all three present and adds none. The row
// of S2 from the day before does not count as present.
TEST_F(HostStatementsTest, EmptyRowsInsertAddsOnlyTheMissingRowsOfTheDay) {
  for (int run = 0; run < 2; ++run) {
    Query.SQL().SetText(GetInitReportDetailSQL(""));
    EXPECT_EQ(Query.ExecSQL(), run == 0 ? 2 : 0);
  }
  Open("select vc_inter_code, l_date, c_open_quoted_flag, l_unentrust_time, l_total_quoted_time, c_quote_now "
       "from tcl_pelqvobreportdetail order by vc_inter_code, l_date");
  // S1 keeps its 55 and 900, which shows that an existing row is not overwritten. Its c_quote_now
  // was never filled and reads as empty, while the added rows carry 0.
  EXPECT_EQ(Rows({"vc_inter_code", "l_date", "c_open_quoted_flag", "l_unentrust_time", "l_total_quoted_time",
                  "c_quote_now"}),
            "S1:20270104,1,55,900,;S2:20270103,0,7,,;S2:20270104,0,0,0,0;S3:20270104,0,0,0,0;");
}

// S2 lacks a row of the day as well, but the security code limits the insert to S3.
TEST_F(HostStatementsTest, EmptyRowsInsertForOneSecurity) {
  Query.SQL().SetText(GetInitReportDetailSQL("S3"));
  EXPECT_EQ(Query.ExecSQL(), 1);
  Open("select vc_inter_code from tcl_pelqvobreportdetail where l_date = 20270104 order by 1");
  EXPECT_EQ(Rows({"vc_inter_code"}), "S1;S3;");
}

// Statuses 4, 6, 7 and 9 count, 1 and 8 do not. S1 gives 100 + 50 = 150 ordered and 20 + 10 = 30
// dealt; S2 gives 30 + 5 = 35 and must appear with 0 dealt instead of dropping out.
TEST_F(HostStatementsTest, DayTotalsKeepASecurityWithoutDeals) {
  AddOrder(1, "S1", "4", 100);
  AddOrder(2, "S1", "6", 50);
  AddOrder(3, "S1", "1", 1000);  // not counted
  AddOrder(4, "S2", "7", 30);
  AddOrder(5, "S2", "9", 5);
  AddOrder(6, "S2", "8", 2000);  // not counted
  AddDeal(101, 1, "S1", 20);
  AddDeal(102, 2, "S1", 10);
  AddDeal(103, 9, "X9", 99);  // not an account security
  Open(GetEntrustTotalSQL());
  Query.First();
  std::string rows;
  for (; !Query.Eof(); Query.Next()) {
    rows += Query.FieldByName("VC_INTER_CODE").AsString() + ":" + IntToStr(Query.FieldByName("l_ent_amount").AsInteger()) +
            "," + IntToStr(Query.FieldByName("l_deal_amount").AsInteger()) + ";";
  }
  // The rows may come in either order. Equal length together with both finds below rules out a
  // further row without relying on that order.
  EXPECT_EQ(rows.size(), std::string("S1:150,30;S2:35,0;").size());
  EXPECT_NE(rows.find("S1:150,30;"), std::string::npos) << rows;
  EXPECT_NE(rows.find("S2:35,0;"), std::string::npos) << rows;
}

TEST_F(HostStatementsTest, BaseInformationKeepsSecuritiesWithoutAReportRow) {
  // S2 has a report row of the day before only, S3 none.
  Open(GetBaseInfoSQL() + " order by a.vc_inter_code");
  // S2 shows 0 and not the 7 of the day before, since only the row of the initial date is joined.
  // A security without such a row gets 0 for the flag and the time.
  EXPECT_EQ(Rows({"vc_inter_code", "L_MARKETCOMBI_ID", "vc_report_code", "c_market_no", "c_stop_flag",
                  "c_open_quoted_flag", "l_unentrust_time"}),
            "S1:11,830001,j,0,1,55;S2:11,830002,j,0,0,0;S3:12,830003,j,1,0,0;");
}

// The load asks for the combination orders of every order and deal it
// reads: a look-up, never a scan of the table.
TEST_F(HostStatementsTest, OrderAndDealLoadLooksCombinationOrdersUp) {
  TBoundSQL statement = BookLoadStatement();
  // The prefix makes SQLite return its plan in place of the rows; the parameters of the load are
  // still bound as usual.
  statement.SQL = "explain query plan " + statement.SQL;
  Open(statement);
  std::string plan;
  for (; !Query.Eof(); Query.Next()) plan += Query.FieldByName("detail").AsString() + ";";
  EXPECT_NE(plan.find("tentrustscombi_serial"), std::string::npos) << plan;
  // The loop puts ";" after each detail, which ends the alias: "SCAN t;" cannot match a line about
  // tb.
  EXPECT_EQ(plan.find("SCAN t;"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("SCAN tb;"), std::string::npos) << plan;
}

// Orders 1, 2 and 3 pass the filters and the limit of 2 keeps the highest serials, 2 and 3. Deals
// 101 to 103 pass and the limit of 1 keeps 103. The excluded rows have high serials too, so a
// filter applied after the limit would give fewer rows.
TEST_F(HostStatementsTest, OrderAndDealLoadHonoursBothRowLimits) {
  AddOrder(1, "S1", "2", 100);
  AddOrder(2, "S1", "4", 100);
  AddOrder(3, "S2", "a", 100);
  // Status 9 counts in the day totals but is not loaded here.
  AddOrder(4, "S2", "9", 100);           // status outside the list
  AddOrder(5, "S3", "2", 100, 13);       // combination outside the filter
  AddOrder(6, "S1", "2", 100, 11, 77);   // part of a combination order
  Db.Run("insert into tentrustscombi values (77)");
  AddDeal(101, 1, "S1", 10);
  AddDeal(102, 2, "S1", 10);
  AddDeal(103, 3, "S2", 10);
  AddDeal(104, 6, "S1", 10);             // of the combination order
  const TBoundSQL statement = BookLoadStatement();
  ASSERT_EQ(statement.Values.size(), 6u);
  Open(statement);
  // Fields are read by position below, so a changed column count stops the test before a wrong
  // column is compared.
  ASSERT_EQ(Query.FieldCount(), 46);
  std::string orders, deals;
  for (; !Query.Eof(); Query.Next()) {
    // Orders and deals come back in one result; the first column tells them apart, with "1" for an
    // order.
    if (Query.Fields(0).AsString() == "1") {
      orders += IntToStr(Query.Fields(2).AsInteger()) + "," + Query.Fields(40).AsString() + ";";
    } else {
      deals += IntToStr(Query.Fields(42).AsInteger()) + "," + Query.Fields(43).AsString() + "," +
               Query.Fields(18).AsString() + "," + Query.Fields(24).AsString() + ";";
    }
  }
  EXPECT_EQ(orders, "2,q;3,q;");
  EXPECT_EQ(deals, "103,D103,21,;");
}

TEST_F(HostStatementsTest, SmallStatementsOfTheEngine) {
  // A fixed clock of 13:05:09 makes the expected text 130509 independent of when the test runs.
  SetDatabaseClock([] { return EncodeDate(2027, 1, 4) + EncodeTime(13, 5, 9, 0); });
  Open(GetNowTimeSQL());
  EXPECT_EQ(Query.FieldByName("time_now").AsString(), "130509");
  // The clock is set outside the fixture, so it has to be put back here. A failed EXPECT above
  // does not skip this line.
  SetDatabaseClock(nullptr);
  Open(GetCombiSQL());
  EXPECT_EQ(Query.RecordCount(), 2);
  Open(GetMarketTimeSQL());
  // The table also holds hours for market 1; only the row of market j may come back.
  EXPECT_EQ(Rows({"l_morning_open_time", "l_morning_close_time", "l_afternoon_open_time", "l_afternoon_close_time"}),
            "93000:113000,130000,150000;");
  Open(GetInitDateSQL());
  EXPECT_EQ(Query.FieldByName("l_init_date").AsInteger(), 20270104);
  Db.Run("insert into tsysparameter (l_serial_no, vc_value) values (60252, '127.0.0.1:9100')");
  // Table and column names differ in case from the insert, and the look-up must still find the
  // row.
  Open("select * from tSysParameter  aaa where aaa.l_serial_no = 60252");
  EXPECT_EQ(Query.FieldByName("VC_VALUE").AsString(), "127.0.0.1:9100");
}

}  // namespace
