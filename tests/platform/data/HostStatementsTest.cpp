// The engine's and the book's statements, written out here line by line as
// the task sends them, run on the SQLite provider against a small host
// database and give the rows the host's Oracle database gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peers/host/hostdb/HostDatabase.h"
#include "platform/data/ADODB.h"
#include "platform/data/DatabaseServices.h"
#include "platform/rtl/DateTime.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

// Joins the lines with CR LF and adds none at the end, so more text can be appended. The breaks
// matter: a line may hold a -- comment, which would swallow the rest of the statement if the lines
// were joined with spaces.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

const char* const kDay = "20270104";

// Builds the insert that adds a row of zeros for account securities without a report row of kDay.
// The select list fills the twenty columns by position, so both lists must change together. The
// (+) stands on the date alone while the codes are joined plainly, so a row of another day does
// not count as the day's row.
std::string InitReportDetailSql(const std::string& interCode = "") {
  std::string sql = Lines({
      "insert into tcl_pelqvobreportdetail",
      "(l_date,",
      "  vc_inter_code,",
      "  c_quote_now,",
      "  l_best_prebuy_amount,",
      "  l_best_presale_amount,",
      "  en_best_buy_price,",
      "  en_best_sale_price,",
      "  en_best_price_ratio,",
      "  l_unentrust_time,",
      "  l_total_quoted_time,",
      "  l_total_unused_time,",
      "  c_open_quoted_flag,",
      "  c_close_quoted_flag,",
      "  en_sum_time_net_price,",
      "  l_entrust_amount,",
      "  l_busin_amount,en_best_buy_balance,en_best_sale_balance,en_sum_time_net_rate,l_totaltrade_time)",
      std::string("select ") + kDay + ", ta.vc_inter_code, '0', 0,0, 0, 0, 0, 0, 0,0,'0','0', 0,0,0,0,0,0,0",
      "              from tcl_pelqvobaccount ta",
      "             where ta.vc_inter_code not in (select ta.vc_inter_code from tcl_pelqvobaccount ta, "
      "tcl_pelqvobreportdetail tb",
      "                   where ta.vc_inter_code = tb.vc_inter_code",
      std::string("                     and tb.l_date(+) = ") + kDay + ")",
  });
  // Can simply be appended because the text ends right after the subquery's closing parenthesis:
  // the condition belongs to the outer where and narrows the securities to be added.
  if (!interCode.empty()) sql += "\r\nand ta.vc_inter_code = " + QuotedStr(interCode);
  return sql;
}

// The inner join drops an account security that tstockinfo does not know. The left join keeps one
// without a report row, and nvl turns its missing flag and time into '0' and 0. The report row is
// joined by code with no day in the condition, so values of an earlier day show up as well.
std::string BaseInfoSql() {
  return Lines({
      "select a.*, b.vc_report_code, b.c_market_no, b.c_stop_flag,",
      " nvl(c.c_open_quoted_flag, '0') c_open_quoted_flag,",
      " nvl(c.l_unentrust_time, 0) l_unentrust_time ",
      "  from tcl_pelqvobaccount a ",
      "  inner join tstockinfo b  on a.vc_inter_code = b.vc_inter_code  ",
      "  left join tcl_pelqvobreportdetail c  on a.vc_inter_code = c.vc_inter_code ",
  });
}

// Totals orders and deals per account security in two subqueries and joins them. The (+) on b
// makes the deal side optional: orders without deals give a deal amount of 0 through nvl, while a
// security with deals but no counted orders does not appear.
std::string EntrustTotalSql() {
  return Lines({
      "select a.vc_inter_code, nvl(a.l_ent_amount,0) l_ent_amount, nvl(b.l_deal_amount,0) l_deal_amount",
      "  from (select ta.vc_inter_code,",
      "               sum(ta.l_ent_amount) l_ent_amount",
      "          from (select vc_inter_code, sum(l_entrust_amount) l_ent_amount",
      "                  from tentrusts",
      "                 where c_entrust_status in ('4', '6', '7', '9')",
      "                 group by vc_inter_code) ta, tcl_pelqvobaccount tb",
      "         where ta.vc_inter_code = tb.vc_inter_code",
      "         group by ta.vc_inter_code) a,",
      "       (select ta.vc_inter_code,",
      "               sum(ta.l_deal_amount) l_deal_amount",
      "          from (select vc_inter_code, sum(l_deal_amount) l_deal_amount",
      "                  from trealdeal",
      "                 group by vc_inter_code) ta, tcl_pelqvobaccount tb",
      "         where ta.vc_inter_code = tb.vc_inter_code",
      "         group by ta.vc_inter_code) b",
      " where a.vc_inter_code = b.vc_inter_code(+)",
  });
}

// One output column with its expression for each half of the union. A union pairs columns by
// position, so both halves are built from the same entries; where a half has no such value, a
// constant 0 or '' holds the place.
struct TColumn {
  const char* Order;
  const char* Deal;
  const char* Alias;  // nullptr: written without alias
};

// Columns 1 to 45 of the order and deal load.
const TColumn kColumns[] = {
    {"a.l_report_serial_no", "a.l_report_serial_no", "report_serial_no"},
    {"a.l_entrust_serial_no", "a.l_entrust_serial_no", "entrust_serial_no"},
    {"a.c_entrust_direction", "a.c_entrust_direction", "entrust_direction"},
    {"a.c_close_direction", "''", "close_direction"},
    {"a.c_price_type", "''", "entrust_price_type"},
    {"a.en_entrust_price", "0", "entrust_price"},
    {"a.l_entrust_amount", "0", "entrust_amount"},
    {"a.vc_report_code", "a.vc_report_code", "report_code"},
    {"a.vc_seat_id", "a.vc_report_seat", "zared_seat"},
    {"a.vc_stockholder_id", "a.vc_stockholder_id", "stockholder_id"},
    {"a.en_balance", "a.en_balance", "entrust_balance"},
    {"a.c_market_no", "a.c_market_no", "market_no"},
    {"a.c_launch_flag", "''", "entrust_launch_type"},
    {"a.c_busin_class", "a.c_busin_class", "busin_class"},
    {"a.l_basecombi_id", "a.l_basecombi_id", "combi_id"},
    {"a.l_fund_id", "a.l_fund_id", "fund_id"},
    {"a.l_entrust_time", "0", "entrust_time"},
    {"a.l_asset_id", "c.l_asset_id", "asset_id"},
    {"a.l_operator_no", "a.l_operator_no", "operator_no"},
    {"a.c_invest_type", "''", "invest_type"},
    {"a.l_date", "a.l_date", "business_date"},
    {"a.c_entrust_origin", "''", "entrust_origin"},
    {"a.vc_third_reff", "''", "third_remark"},
    {"a.c_entrust_status", "''", "entrust_status"},
    {"a.l_batch_serial_no", "0", "batch_serial_no"},
    {"a.l_instance_id", "0", "instance_id"},
    {"a.c_zared_option", "a.c_zared_option", "option_covered_flag"},
    {"a.l_autotrade_no", "0", "autotrade_no"},
    {"a.l_comp_id", "0", "comp_id"},
    {"a.vc_algo_ordid", "''", "algo_ordid"},
    {"a.vc_tran_reff", "''", "tran_reff"},
    {"a.vc_mac", "''", "entrust_station"},
    {"a.vc_ip_address", "''", "entrust_ip"},
    {"a.vc_volserial_no", "''", "entrust_dkid"},
    {"a.vc_revoke_cause", "''", "revoke_cause"},
    {"a.l_cancel_amount", "0", "cancel_amount"},
    {"a.l_first_busin_time", "a.l_business_time", "deal_time"},
    {"a.l_busin_amount", "a.l_deal_amount", "deal_amount"},
    {"a.en_busin_balance", "a.en_balance", "deal_balance"},
    {"a.vc_entrust_flag", "''", nullptr},
    {"a.l_confirm_time", "0", nullptr},
    {"0", "a.l_realdeal_serial_no", "realdeal_serial_no"},
    {"''", "a.vc_deal_no", "deal_no"},
    {"0", "a.en_deal_price", "deal_price"},
    {"''", "a.c_close_type", "close_type"},
};

// Appends the column list of one half. The index counts from zero and c_type comes before the
// list, so entry i is field i + 1 of the result: entry 41 is field 42.
void AddColumns(std::vector<std::string>& lines, bool orderHalf) {
  const std::string indent(15, ' ');
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const TColumn& c = kColumns[i];
    // A -- comment runs to the end of its line, so this one needs a line of its own before the
    // column.
    if (orderHalf && i == 41) lines.push_back(indent + "--以下是trealdeal表字段的补充");
    if (!orderHalf && i == 34) {
      // The comma has to stand before the comment, since one added behind it would be part of the
      // comment. So this entry is written whole and skips the common path below.
      lines.push_back(indent + "'' revoke_cause, --对于成交，没有撤单的概念,下同");
      continue;
    }
    std::string line = indent + (orderHalf ? c.Order : c.Deal);
    if (c.Alias) line += std::string(" ") + c.Alias;
    if (i + 1 < std::size(kColumns)) line += ",";
    lines.push_back(line);
  }
}

// The load with the engine's filters: market "j" and two combinations.
std::string EntAndDealSql(int maxEntrusts, int maxDeals) {
  // The order by sits in the inner select and rownum in the outer one, so the limit applies after
  // sorting and keeps the highest serial numbers. The constant c_type, '1' for orders and '2' for
  // deals, tells the halves apart after the union.
  std::vector<std::string> l{"select * from (select '1' c_type,"};
  AddColumns(l, true);
  l.insert(l.end(), {
      "          from tentrusts a, tfundinfo b, tasset c, tcombi d, tstockinfo e",
      "         where b.l_fund_id = a.l_fund_id",
      "           and c.l_asset_id = a.l_asset_id",
      "           and d.l_combi_id = a.l_basecombi_id",
      "           and e.vc_inter_code = a.vc_inter_code",
      "           and a.c_cancel_flag = '0'",
      "           and a.c_price_type not in ('a', 'b','D','E') ",
      "           and (select count(*) from tentrustscombi t where t.l_entrust_serial_no = a.l_batch_serial_no) <= 0",
      " and a.c_entrust_status in ('1','2','3','4','5','6','7','8','a')",
      " and a.c_market_no in (?)",
      " and a.l_basecombi_id in (?,?)",
      "         order by entrust_serial_no desc) where rownum <= " + std::to_string(maxEntrusts),
      "union",
      "select * from (select '2' c_type,",
  });
  AddColumns(l, false);
  // This half repeats the three markers, which makes six in all. It takes the asset by way of the
  // combination, and it has to go from the deal to its order to reach the batch number that marks
  // a combination order.
  l.insert(l.end(), {
      "          from trealdeal a, tfundinfo b, tasset c, tcombi d, tstockinfo e",
      "         where b.l_fund_id = a.l_fund_id",
      "           and c.l_asset_id = d.l_asset_id",
      "           and d.l_combi_id = a.l_basecombi_id",
      "           and e.vc_inter_code = a.vc_inter_code",
      "           and (select count(*) from tentrusts ta, tentrustscombi tb where ta.l_entrust_serial_no = "
      "a.l_entrust_serial_no and tb.l_entrust_serial_no = ta.l_batch_serial_no) <= 0",
      " and a.c_market_no in (?)",
      "and a.l_basecombi_id in (?,?)",
      "  order by realdeal_serial_no desc ) where rownum <= " + std::to_string(maxDeals),
  });
  return Lines(l);
}

class HostStatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateHostDatabase(Db.Path());
    // The account securities differ in their report rows: S1 has one for the day, S2 one for the
    // day before, S3 none. X9 is a known stock outside the account table. The tables must exist by
    // now, so CreateHostDatabase runs first.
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
  // The fixed values pass the load's filters on market, price type and cancel flag, so status,
  // combination and batch number decide whether an order of S1 to S3 is read.
  void AddOrder(int serial, const char* code, const char* status, int amount, int combi = 11, int batch = 0) {
    Db.Run(Format(
        "insert into tentrusts (l_entrust_serial_no, l_report_serial_no, l_date, vc_inter_code, vc_report_code, "
        "c_market_no, c_entrust_direction, c_price_type, en_entrust_price, l_entrust_amount, l_basecombi_id, "
        "l_fund_id, l_asset_id, c_entrust_status, c_cancel_flag, l_batch_serial_no, vc_entrust_flag) values "
        "(%d, %d, 20270104, '%s', '8300', 'j', '1', '0', 10.5, %d, %d, 1, 21, '%s', '0', %d, 'q')",
        serial, serial + 1000, code, amount, combi, status, batch));
  }
  // The order may be one that was never added, as in the day totals test. The deal number is the
  // serial with a D in front, so 103 gives D103.
  void AddDeal(int serial, int order, const char* code, int amount, int combi = 11) {
    Db.Run(Format(
        "insert into trealdeal (l_realdeal_serial_no, l_date, vc_deal_no, l_entrust_serial_no, vc_inter_code, "
        "vc_report_code, c_market_no, l_basecombi_id, l_fund_id, l_deal_amount, en_deal_price) values "
        "(%d, 20270104, 'D%d', %d, '%s', '8300', 'j', %d, 1, %d, 10.5)",
        serial, serial, order, code, combi, amount));
  }
  void Open(const std::string& sql) {
    Query.Close();
    Query.SQL().SetText(sql);
    Query.Open();
  }
  // "code:v1,v2;..." of the named columns, in the result's order.
  std::string Rows(const std::vector<std::string>& columns) {
    std::string out;
    for (Query.First(); !Query.Eof(); Query.Next()) {
      for (size_t i = 0; i < columns.size(); ++i) {
        out += (i == 0 ? "" : i == 1 ? ":" : ",") + Query.FieldByName(columns[i]).AsString();
      }
      out += ";";
    }
    return out;
  }
  TScratchDatabase Db;
  TADOQuery Query{nullptr};
};

TEST_F(HostStatementsTest, EmptyRowsInsertAddsOnlyTheMissingRowsOfTheDay) {
  for (int run = 0; run < 2; ++run) {
    // The first run adds rows for S2 and S3. The second finds a row of the day for all three
    // securities and adds none, so the statement can be repeated.
    Query.SQL().SetText(InitReportDetailSql());
    EXPECT_EQ(Query.ExecSQL(), run == 0 ? 2 : 0);
  }
  Open("select vc_inter_code, l_date, c_open_quoted_flag, l_unentrust_time, l_total_quoted_time, c_quote_now "
       "from tcl_pelqvobreportdetail order by vc_inter_code, l_date");
  // S1 keeps its 55 and 900, so the existing row was not overwritten. S2 has both its old row and
  // the new one.
  EXPECT_EQ(Rows({"vc_inter_code", "l_date", "c_open_quoted_flag", "l_unentrust_time", "l_total_quoted_time",
                  "c_quote_now"}),
            "S1:20270104,1,55,900,;S2:20270103,0,7,,;S2:20270104,0,0,0,0;S3:20270104,0,0,0,0;");
}

TEST_F(HostStatementsTest, EmptyRowsInsertForOneSecurity) {
  Query.SQL().SetText(InitReportDetailSql("S3"));
  EXPECT_EQ(Query.ExecSQL(), 1);
  Open("select vc_inter_code from tcl_pelqvobreportdetail where l_date = 20270104 order by 1");
  EXPECT_EQ(Rows({"vc_inter_code"}), "S1;S3;");
}

TEST_F(HostStatementsTest, DayTotalsKeepASecurityWithoutDeals) {
  AddOrder(1, "S1", "4", 100);
  AddOrder(2, "S1", "6", 50);
  AddOrder(3, "S1", "1", 1000);  // not counted
  AddOrder(4, "S2", "7", 30);
  AddDeal(101, 1, "S1", 20);
  AddDeal(102, 2, "S1", 10);
  AddDeal(103, 9, "X9", 99);  // not an account security
  // Orders of S1 in states 4 and 6 give 100 + 50 = 150, and its deals 20 + 10 = 30. S2 has 30
  // ordered and no deal, hence 0.
  Open(EntrustTotalSql());
  Query.First();
  std::string rows;
  for (; !Query.Eof(); Query.Next()) {
    rows += Query.FieldByName("VC_INTER_CODE").AsString() + ":" + IntToStr(Query.FieldByName("l_ent_amount").AsInteger()) +
            "," + IntToStr(Query.FieldByName("l_deal_amount").AsInteger()) + ";";
  }
  // The statement has no order by, so each row is looked for by itself. The equal length makes
  // sure that nothing else came along, such as X9.
  EXPECT_EQ(rows.size(), std::string("S1:150,30;S2:30,0;").size());
  EXPECT_NE(rows.find("S1:150,30;"), std::string::npos) << rows;
  EXPECT_NE(rows.find("S2:30,0;"), std::string::npos) << rows;
}

TEST_F(HostStatementsTest, BaseInformationKeepsSecuritiesWithoutAReportRow) {
  Open(BaseInfoSql() + " order by a.vc_inter_code");
  // S2 shows the time 7 from the day before, because the join ignores the day.
  EXPECT_EQ(Rows({"vc_inter_code", "L_MARKETCOMBI_ID", "vc_report_code", "c_market_no", "c_stop_flag",
                  "c_open_quoted_flag", "l_unentrust_time"}),
            "S1:11,830001,j,0,1,55;S2:11,830002,j,0,0,7;S3:12,830003,j,1,0,0;");
}

// The load asks for the combination orders of every order and deal it
// reads: a look-up, never a scan of the table.
TEST_F(HostStatementsTest, OrderAndDealLoadLooksCombinationOrdersUp) {
  // With this prefix SQLite returns its plan, one step per row, instead of running the load. The
  // six parameters are bound as in a real run.
  Query.SQL().SetText("explain query plan " + EntAndDealSql(2, 1));
  const Variant values[] = {"j", 11, 12, "j", 11, 12};
  for (int i = 0; i < 6; ++i) {
    Query.Parameters().Items(i).DataType = i % 3 == 0 ? ftString : ftInteger;
    Query.Parameters().Items(i).Value = values[i];
  }
  Query.Open();
  std::string plan;
  for (; !Query.Eof(); Query.Next()) plan += Query.FieldByName("detail").AsString() + ";";
  // The semicolon added after each step ends the alias, so the search for a scan of t does not
  // match a scan of tb or another alias that begins with t.
  EXPECT_NE(plan.find("tentrustscombi_serial"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("SCAN t;"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("SCAN tb;"), std::string::npos) << plan;
}

TEST_F(HostStatementsTest, OrderAndDealLoadHonoursBothRowLimits) {
  // Orders 4, 5 and 6 have the highest serials and are each shut out by a different condition. If
  // the limit came before the filters, they would use up both places; as it is, 3 and 2 are taken
  // and 1 is cut off.
  AddOrder(1, "S1", "2", 100);
  AddOrder(2, "S1", "4", 100);
  AddOrder(3, "S2", "a", 100);
  AddOrder(4, "S2", "9", 100);           // status outside the list
  AddOrder(5, "S3", "2", 100, 13);       // combination outside the filter
  AddOrder(6, "S1", "2", 100, 11, 77);   // part of a combination order
  // Makes batch 77 a combination order, which shuts out order 6 and, through it, deal 104.
  Db.Run("insert into tentrustscombi values (77)");
  AddDeal(101, 1, "S1", 10);
  AddDeal(102, 2, "S1", 10);
  AddDeal(103, 3, "S2", 10);
  AddDeal(104, 6, "S1", 10);             // of the combination order
  Query.SQL().SetText(EntAndDealSql(2, 1));
  ASSERT_EQ(Query.Parameters().Count(), 6);
  const Variant values[] = {"j", 11, 12, "j", 11, 12};
  for (int i = 0; i < 6; ++i) {
    Query.Parameters().Items(i).DataType = i % 3 == 0 ? ftString : ftInteger;
    Query.Parameters().Items(i).Value = values[i];
  }
  Query.Open();
  ASSERT_EQ(Query.FieldCount(), 46);
  std::string orders, deals;
  for (; !Query.Eof(); Query.Next()) {
    if (Query.Fields(0).AsString() == "1") {
      // Field 2 is the order's serial number and field 40 is vc_entrust_flag, which has no alias
      // and is read by index.
      orders += IntToStr(Query.Fields(2).AsInteger()) + "," + Query.Fields(40).AsString() + ";";
    } else {
      // Fields 42 and 43 are the deal's serial and number, 18 is the asset and 24 the order
      // status, for which the deal half has only a constant.
      deals += IntToStr(Query.Fields(42).AsInteger()) + "," + Query.Fields(43).AsString() + "," +
               Query.Fields(18).AsString() + "," + Query.Fields(24).AsString() + ";";
    }
  }
  EXPECT_EQ(orders, "2,q;3,q;");
  // With deal 104 out, 103 is the highest serial left and takes the single place. Its asset 21
  // comes from combination 11, as AddDeal sets none.
  EXPECT_EQ(deals, "103,D103,21,;");
}

TEST_F(HostStatementsTest, SmallStatementsOfTheEngine) {
  // The statement's sysdate reads this replaced clock, here 13:05:09. The replacement is not tied
  // to the query, so it is taken back right after the check.
  SetDatabaseClock([] { return EncodeDate(2027, 1, 4) + EncodeTime(13, 5, 9, 0); });
  Open("select to_char(sysdate,'hh24miss') time_now from dual");
  EXPECT_EQ(Query.FieldByName("time_now").AsString(), "130509");
  SetDatabaseClock(nullptr);
  // In Oracle unique means distinct: the combinations 11, 11 and 12 give two rows.
  Open("select unique ta.l_marketcombi_id from tcl_pelqvobaccount ta");
  EXPECT_EQ(Query.RecordCount(), 2);
  Open(Lines({"select ta.l_morning_open_time,", "       ta.l_morning_close_time,", "       ta.l_afternoon_open_time,",
              "       ta.l_afternoon_close_time", "  from tmarketinfo ta", " where ta.c_market_no = 'j' "}));
  EXPECT_EQ(Rows({"l_morning_open_time", "l_morning_close_time", "l_afternoon_open_time", "l_afternoon_close_time"}),
            "93000:113000,130000,150000;");
  Open("select a.l_init_date from tsysteminfo a ");
  EXPECT_EQ(Query.FieldByName("l_init_date").AsInteger(), 20270104);
  // The stored text has a colon between its quotes. Run sends it through a query that knows named
  // markers, so quoted text must not be taken for a parameter.
  Db.Run("insert into tsysparameter (l_serial_no, vc_value) values (60252, '127.0.0.1:9100')");
  Open("select * from tSysParameter  aaa where aaa.l_serial_no = 60252");
  EXPECT_EQ(Query.FieldByName("VC_VALUE").AsString(), "127.0.0.1:9100");
}

}  // namespace
