/*
 * Checks how a book fills its order and deal lists from the database, and the SQL text and bound
 * values it builds for that. A test writes rows through FDatabase, makes a book with NewBook, sets
 * filters and capacities, then calls InitEntAndDealBySQL and reads the result back with Keys,
 * FindEntrust and FindDeal. Settings go in before the load, because they decide which rows it
 * takes. SQLEntAndDealRecord lets a test examine the statement without a load, with Lines cutting
 * it up for comparison. Failing loads are judged by the exception, the counts, ListReady and the
 * log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/report_task/book/BookFixture.h"

namespace book_test {
namespace {

// Splits at CRLF only; a lone line feed stays inside its line. The result has at least one
// element: text without CRLF comes back whole, and text ending in CRLF gives a last empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  // Steps over both characters of the separator: in "a\r\nb" the match is at 1, so the next line
  // starts at 3.
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

// Goes through the list getters rather than the Find methods, so a test sees which rows are
// present and in what order.
std::vector<int32_t> Keys(TEntrustMainPush& book, bool deals) {
  TSnapshot snapshot;
  if (deals)
    book.GetDealList(&snapshot.List);
  else
    book.GetEntrustList(&snapshot.List);
  return snapshot.Keys();
}

using BookLoad = BookTest;

// With capacities of 3 orders and 2 deals, orders 1 to 5 shrink to 3, 4, 5 and deals 101 to 104 to
// 103, 104. The highest serials win, yet the lists come out ascending although the statement sorts
// deals descending to cut them.
TEST_F(BookLoad, TakesTheNewestRowsUpToTheCapacities) {
  for (int i = 1; i <= 5; ++i) FDatabase.AddOrder(i);
  for (int i = 1; i <= 4; ++i) FDatabase.AddDeal(100 + i, i);
  auto book = NewBook();
  ConfigureAsEngine(*book, 3);
  book->SetMaxCount(3, 2);
  book->InitEntAndDealBySQL();
  EXPECT_TRUE(book->ListReady());
  EXPECT_EQ((std::vector<int32_t>{3, 4, 5}), Keys(*book, false));
  EXPECT_EQ((std::vector<int32_t>{103, 104}), Keys(*book, true));
}

// Only five columns are set here; the other expected values are those AddOrder and AddDeal write
// for these serials. Adding a column to the load means extending the fixture's row and this list
// together.
TEST_F(BookLoad, MapsEveryColumnToItsField) {
  FDatabase.AddOrder(7, {{"l_cancel_amount", "20"}, {"l_first_busin_time", "93100"}, {"l_busin_amount", "300"},
                         {"en_busin_balance", "3150.5"}, {"c_entrust_status", "6"}});
  FDatabase.AddDeal(70, 7);
  auto book = NewBook();
  ConfigureAsEngine(*book);
  book->InitEntAndDealBySQL();

  const auto o = book->FindEntrust(7);
  // Has to be an ASSERT: the lines below dereference the pointer, so a missing order must end the
  // test here.
  ASSERT_NE(nullptr, o);
  EXPECT_EQ(5007, o->report_serial_no);
  EXPECT_EQ("1", o->entrust_direction);
  EXPECT_EQ("0", o->close_direction);
  EXPECT_EQ("0", o->entrust_price_type);
  // Comparing doubles exactly works because 10.5 and 3150.5 have exact binary forms; a value such
  // as 10.1 would need more care.
  EXPECT_EQ(10.5, o->entrust_price);
  EXPECT_EQ(1000, o->entrust_amount);
  EXPECT_EQ("830001", o->report_code);
  EXPECT_EQ("S01", o->zared_seat);
  EXPECT_EQ("A001", o->stockholder_id);
  EXPECT_EQ(10500, o->entrust_balance);
  EXPECT_EQ("j", o->market_no);
  EXPECT_EQ("1", o->entrust_launch_type);
  EXPECT_EQ("1", o->busin_class);
  EXPECT_EQ(1001, o->combi_id);
  EXPECT_EQ(1, o->fund_id);
  EXPECT_EQ(93000, o->entrust_time);
  EXPECT_EQ(11, o->asset_id);
  EXPECT_EQ(7, o->operator_no);
  EXPECT_EQ("1", o->invest_type);
  EXPECT_EQ(20260105, o->business_date);
  EXPECT_EQ("x", o->entrust_origin);
  EXPECT_EQ("r", o->third_remark);
  EXPECT_EQ("6", o->EntrustStatus);
  EXPECT_EQ(0, o->batch_serial_no);
  EXPECT_EQ(3, o->instance_id);
  EXPECT_EQ("0", o->option_covered_flag);
  EXPECT_EQ(4, o->autotrade_no);
  EXPECT_EQ(5, o->comp_id);
  EXPECT_EQ("al", o->algo_ordid);
  EXPECT_EQ("tr", o->tran_reff);
  EXPECT_EQ("mac", o->entrust_station);
  EXPECT_EQ("ip", o->entrust_ip);
  EXPECT_EQ("dk", o->entrust_dkid);
  EXPECT_EQ("rc", o->revoke_cause);
  EXPECT_EQ(20, o->cancel_amount);
  // The order's three times differ (93000 entrusted, 93001 confirmed, 93100 first dealt), so
  // reading one column into another's field shows up.
  EXPECT_EQ(93100, o->deal_time);
  EXPECT_EQ(300, o->deal_amount);
  // 300 at 10.5 would make 3150, so 3150.5 shows that the balance is read from its column and not
  // calculated.
  EXPECT_EQ(3150.5, o->deal_balance);
  EXPECT_EQ("03", o->entrust_flag);
  EXPECT_EQ(93001, o->confirm_time);

  const auto d = book->FindDeal(70);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(20260105, d->business_date);
  EXPECT_EQ("D70", d->deal_no);
  EXPECT_EQ("1", d->busin_class);
  EXPECT_EQ(7, d->entrust_serial_no);
  EXPECT_EQ(5007, d->report_serial_no);
  EXPECT_EQ("830001", d->report_code);
  EXPECT_EQ("j", d->market_no);
  EXPECT_EQ("A001", d->stockholder_id);
  EXPECT_EQ("S01", d->zared_seat);
  EXPECT_EQ("1", d->entrust_direction);
  EXPECT_EQ("c", d->close_type);
  EXPECT_EQ(93100, d->deal_time);
  EXPECT_EQ(100, d->deal_amount);
  EXPECT_EQ(10.5, d->deal_price);
  EXPECT_EQ(1050, d->deal_balance);
  EXPECT_EQ(1, d->fund_id);
  EXPECT_EQ(11, d->asset_id);
  EXPECT_EQ(1001, d->combi_id);
  EXPECT_EQ("0", d->option_covered_flag);
}

// A reload reads its rows into the records of the load before: each comes
// out as a new book's first load of the same rows gives it, whatever the
// record held.
TEST_F(BookLoad, AReloadGivesWhatAFirstLoadGives) {
  for (int i = 1; i <= 3; ++i) {
    FDatabase.AddOrder(i);
    FDatabase.AddDeal(10 + i, i);
  }
  auto book = NewBook();
  ConfigureAsEngine(*book);
  book->InitEntAndDealBySQL();

  // Both tables are emptied so that the second load meets four new rows while the book still holds
  // the records of the first.
  FDatabase.Exec("delete from tentrusts");
  FDatabase.Exec("delete from trealdeal");
  std::map<std::string, std::string> blankOrder, blankDeal;
  // These values go into the insert as SQL text, so null is the SQL null, while a string needs its
  // own quotes, as in 'changed' below.
  for (const char* column : {"l_report_serial_no", "c_entrust_direction", "c_close_direction", "en_entrust_price",
                             "l_entrust_amount", "vc_report_seat", "vc_stockholder_id", "en_balance",
                             "c_launch_flag", "l_entrust_time", "c_invest_type", "l_date", "c_entrust_origin",
                             "vc_third_reff", "l_batch_serial_no", "l_instance_id", "c_zared_option",
                             "l_autotrade_no", "l_comp_id", "vc_algo_ordid", "vc_tran_reff", "vc_mac",
                             "vc_ip_address", "vc_volserial_no", "vc_revoke_cause", "l_cancel_amount",
                             "l_first_busin_time", "l_busin_amount", "en_busin_balance", "vc_entrust_flag",
                             "l_confirm_time"})
    blankOrder[column] = "null";
  for (const char* column : {"l_report_serial_no", "c_entrust_direction", "vc_report_seat", "vc_stockholder_id",
                             "en_balance", "l_date", "c_zared_option", "l_business_time", "l_deal_amount",
                             "vc_deal_no", "en_deal_price", "c_close_type"})
    blankDeal[column] = "null";
  // Row 4 is nearly all null and row 2 is partly changed: anything a reload fails to overwrite in
  // a reused record remains visible as an old value.
  FDatabase.AddOrder(4, blankOrder);
  FDatabase.AddOrder(2, {{"l_entrust_amount", "700"}, {"vc_third_reff", "'changed'"}});
  FDatabase.AddDeal(14, 4, blankDeal);
  FDatabase.AddDeal(12, 2, {{"l_deal_amount", "70"}});
  book->InitEntAndDealBySQL();

  // The second book has no earlier load, so its records serve as the expected result for the
  // reloaded ones.
  auto fresh = NewBook();
  ConfigureAsEngine(*fresh);
  fresh->InitEntAndDealBySQL();
  ASSERT_EQ((std::vector<int32_t>{2, 4}), Keys(*fresh, false));
  ASSERT_EQ((std::vector<int32_t>{12, 14}), Keys(*fresh, true));
  EXPECT_EQ(Keys(*fresh, false), Keys(*book, false));
  EXPECT_EQ(Keys(*fresh, true), Keys(*book, true));
  for (int serial : {2, 4}) {
    const std::unique_ptr<TEntrustRecord> reloaded = book->FindEntrust(serial);
    // The cast limits the comparison to the fields of the base type; whatever TEntrustRecord adds
    // to them is not compared.
    EXPECT_TRUE(static_cast<const TEntrustFields&>(*reloaded) == *fresh->FindEntrust(serial)) << "order " << serial;
  }
  for (int serial : {12, 14}) {
    const std::unique_ptr<TDealRecord> reloaded = book->FindDeal(serial);
    EXPECT_TRUE(static_cast<const TDealFields&>(*reloaded) == *fresh->FindDeal(serial)) << "deal " << serial;
  }
  // What the rows leave empty is empty, not a value of an earlier row.
  EXPECT_EQ("", book->FindEntrust(4)->third_remark);
  EXPECT_EQ(0, book->FindEntrust(4)->entrust_amount);
  EXPECT_EQ("changed", book->FindEntrust(2)->third_remark);
  EXPECT_EQ(700, book->FindEntrust(2)->entrust_amount);
  EXPECT_EQ("", book->FindDeal(14)->deal_no);
  EXPECT_EQ(0, book->FindDeal(14)->deal_amount);
  EXPECT_EQ(70, book->FindDeal(12)->deal_amount);
}

// Each rejected row differs from an accepted one in a single respect, so a filter that stops
// working adds exactly one serial to the result. Order 8 is the counterpart: status a and combi
// 1002 both pass.
TEST_F(BookLoad, EngineFiltersLeaveOutWhatTheReportIgnores) {
  FDatabase.AddOrder(1);
  FDatabase.AddOrder(2, {{"c_entrust_status", "'9'"}});       // final: simple mode loads none
  FDatabase.AddOrder(3, {{"c_market_no", "'k'"}});
  FDatabase.AddOrder(4, {{"l_basecombi_id", "1003"}});
  FDatabase.AddOrder(5, {{"c_cancel_flag", "'1'"}});
  FDatabase.AddOrder(6, {{"c_price_type", "'a'"}});
  FDatabase.AddOrder(7, {{"l_batch_serial_no", "77"}});
  // The batch number is what ties order 7 to the combination table; without this row order 7 would
  // be an ordinary order.
  FDatabase.Exec("insert into tentrustscombi values (77)");   // a combination order
  FDatabase.AddOrder(8, {{"c_entrust_status", "'a'"}, {"l_basecombi_id", "1002"}});
  FDatabase.AddDeal(11, 1);
  FDatabase.AddDeal(12, 1, {{"c_market_no", "'k'"}});
  FDatabase.AddDeal(13, 1, {{"l_basecombi_id", "1003"}});
  // Nothing in the deal's own columns is unusual; it is left out because of its order.
  FDatabase.AddDeal(14, 7);                                   // of the combination order
  auto book = NewBook();
  ConfigureAsEngine(*book);
  book->InitEntAndDealBySQL();
  EXPECT_EQ((std::vector<int32_t>{1, 8}), Keys(*book, false));
  EXPECT_EQ((std::vector<int32_t>{11}), Keys(*book, true));
}

// Bound as one value, "j,k" would match no market at all, so the list has to become one
// placeholder per market.
TEST_F(BookLoad, MarketListsSplitIntoOneBoundItemEach) {
  FDatabase.AddOrder(1);
  FDatabase.AddOrder(2, {{"c_market_no", "'k'"}});
  FDatabase.AddOrder(3, {{"c_market_no", "'m'"}});
  auto book = NewBook("j,k");
  ConfigureAsEngine(*book);
  const TBoundSQL statement = book->SQLEntAndDealRecord();
  const auto lines = Lines(statement.SQL);
  // Placeholder numbers run on through the whole statement. The market condition occurs twice,
  // once with p0 and p1 and once with p4 and p5, two other values being bound in between.
  EXPECT_EQ(2, std::count(lines.begin(), lines.end(), " and a.c_market_no in (:p0,:p1)") +
                   std::count(lines.begin(), lines.end(), " and a.c_market_no in (:p4,:p5)"));
  book->InitEntAndDealBySQL();
  EXPECT_EQ((std::vector<int32_t>{1, 2}), Keys(*book, false));
}

TEST_F(BookLoad, StatementBindsEveryFilterValue) {
  auto book = NewBook("");
  // Without markets or a filter no list condition may remain, as an empty "in ()" is not valid
  // SQL. The fixed "not in (" conditions are exempt from the count.
  const auto bare = Lines(book->SQLEntAndDealRecord().SQL);
  EXPECT_EQ(0, std::count_if(bare.begin(), bare.end(), [](const std::string& line) {
              return line.find(" in (") != std::string::npos && line.find("not in (") == std::string::npos;
            }));
  EXPECT_EQ("select * from (select '1' c_type,", bare.front());
  EXPECT_EQ("  order by realdeal_serial_no desc ) where rownum <= 1000", bare.back());
  // These lines hold SQL comments, which run to the end of the line. Joining the statement's lines
  // without breaks would comment out the columns that follow.
  EXPECT_EQ(2, std::count(bare.begin(), bare.end(), "               --以下是trealdeal表字段的补充"));
  EXPECT_EQ(1, std::count(bare.begin(), bare.end(), "               '' revoke_cause, --对于成交，没有撤单的概念,下同"));

  TStringList codes;
  // Spliced into the text, this code would close the quote and the bracket and change the
  // condition. As a bound value it has to arrive character for character.
  codes.Add("x') or ('1'='1");
  codes.Add("830001");
  TEntrustFilterRecord filter;
  // The filter holds a pointer to the list, which stays in scope until the statement has been
  // built.
  filter.report_code = &codes;
  filter.AllMode = true;
  book->SetEntrustFilter(filter);
  const TBoundSQL statement = book->SQLEntAndDealRecord();
  EXPECT_EQ(std::string::npos, statement.SQL.find("830001"));
  EXPECT_EQ(std::string::npos, statement.SQL.find("'1'='1"));
  // The code list is bound once although the market list above was bound twice; the size is
  // asserted before Values is indexed.
  ASSERT_EQ(2u, statement.Values.size());
  EXPECT_EQ("x') or ('1'='1", statement.Values[0].Text);
  EXPECT_FALSE(statement.Values[0].IsInteger);
  const auto lines = Lines(statement.SQL);
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), " and a.vc_report_code in (:p0,:p1)"));
}

// Fails a load twice, before and after a good one: the ready flag stays false the first time and
// true the second, so it tells that a load once succeeded, not that the lists are current.
TEST_F(BookLoad, AFailingQueryLeavesTheListsEmptyAndTheReadyFlagAsItWas) {
  FDatabase.AddOrder(1);
  FDatabase.AddDeal(11, 1);
  auto book = NewBook();
  TStringList badCombis;
  badCombis.Add("not a number");
  TEntrustFilterRecord bad;
  bad.combi_id = &badCombis;
  book->SetEntrustFilter(bad);
  EXPECT_THROW(book->InitEntAndDealBySQL(), Exception);
  EXPECT_FALSE(book->ListReady());

  ConfigureAsEngine(*book);
  book->InitEntAndDealBySQL();
  book->InitEntAndDealBySQL();  // a reload of an unchanged database gives the same lists
  EXPECT_TRUE(book->ListReady());
  EXPECT_EQ(1, book->EntrustCount());
  EXPECT_EQ(1, book->DealCount());

  FDatabase.Exec("drop table tcombi");
  EXPECT_THROW(book->InitEntAndDealBySQL(), Exception);
  EXPECT_TRUE(book->ListReady());
  // The rows of the previous load are gone as well: a failed reload leaves nothing stale behind.
  EXPECT_EQ(0, book->EntrustCount());
  EXPECT_EQ(0, book->DealCount());

  book.reset();
  const auto log = FHost.BookLog();
  // One line for the combi id that is no number and one for the dropped table. Only the start is
  // compared, as the SQL text follows it.
  EXPECT_EQ(2, std::count_if(log.begin(), log.end(), [](const std::string& line) {
              return line.rfind("[TEntrustMainPush.InitEntAndDealBySQL]获取委托成交流水SQL,SQL查询失败：select", 0) == 0;
            }));
}

TEST_F(BookLoad, ARowThatCannotBeReadFailsTheLoadBeforeTheReadyFlag) {
  FDatabase.AddOrder(1);
  FDatabase.AddOrder(2, {{"l_operator_no", "'seven'"}});
  auto book = NewBook();
  ConfigureAsEngine(*book);
  EXPECT_THROW(book->InitEntAndDealBySQL(), Exception);
  EXPECT_FALSE(book->ListReady());
  // Either count is right: it depends on whether order 1 was read before the faulty row.
  EXPECT_LE(book->EntrustCount(), 1);
  book.reset();
  const auto log = FHost.BookLog();
  // The timing line is written even when the processing ends with an exception.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("[TEntrustMainPush.InitEntAndDealBySQL]数据处理耗时 : ", 0) == 0;
  }));
}

}  // namespace
}  // namespace book_test
