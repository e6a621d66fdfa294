/*
 * Feeds push packets to a book and checks the orders, deals and log lines that result. BookPush
 * puts four orders in the database, LoadedBook loads them, and a test passes packets with a topic
 * to OnSub, which picks the handler by topic and mode. OrderRow and DealRow supply complete rows
 * of which a test changes single columns. State is read with Status, FindEntrust and FindDeal
 * before Log, because Log destroys the book. The last two tests run OnSub on a second thread,
 * since a push blocks until the first load or the book's destruction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/report_task/book/BookFixture.h"

namespace book_test {
namespace {

// The topic decides which columns a packet needs: placed orders, confirmations, rejections and
// deals name the order in entrust_serial_no, the three cancel topics in cancel_serial_no.
const std::string kEntrust = "fund.jy.entrust";
const std::string kConfirm = "fund.jy.entrustconfirm";
const std::string kFail = "fund.jy.entrustfail";
const std::string kCancel = "fund.jy.wthdrw";
const std::string kCancelOk = "fund.jy.wthdrwok";
const std::string kCancelRefused = "fund.jy.wthdrwrev";
const std::string kDeal = "fund.jy.realdeal";

// A full order-placed row; changes replace values.
TRow OrderRow(int serial, const TRow& changes = {}) {
  TRow row = {{"entrust_serial_no", IntToStr(serial)}, {"report_code", "830001"}, {"zared_seat", "S01"},
              {"stockholder_id", "A001"}, {"combi_id", "1001"}, {"entrust_price_type", "0"},
              {"entrust_launch_type", "1"}, {"fund_id", "1"}, {"asset_id", "11"}, {"operator_no", "7"},
              {"busin_class", "1"}, {"invest_type", "1"}, {"entrust_flag", "01"}, {"entrust_status", "1"},
              {"entrust_amount", "500"}, {"market_no", "j"}};
  // Assigning by key also adds columns the defaults lack, such as entrust_price in the first test
  // below.
  for (const auto& [column, value] : changes) row[column] = value;
  return row;
}

// The status is the one the order is to take through this deal, not a state of the deal itself.
// Values are independent: changing deal_amount leaves deal_balance at 1050 unless that is changed
// too.
TRow DealRow(int serial, int order, const std::string& status, const TRow& changes = {}) {
  TRow row = {{"realdeal_serial_no", IntToStr(serial)}, {"entrust_serial_no", IntToStr(order)},
              {"entrust_status", status}, {"report_code", "830001"}, {"zared_seat", "S01"},
              {"stockholder_id", "A001"}, {"busin_class", "1"}, {"asset_id", "11"}, {"combi_id", "1001"},
              {"fund_id", "1"}, {"deal_time", "93500"}, {"deal_amount", "100"}, {"deal_balance", "1050"},
              {"deal_price", "10.5"}, {"market_no", "j"}};
  for (const auto& [column, value] : changes) row[column] = value;
  return row;
}

std::string Deals(const std::vector<TRow>& rows) { return Packet(DealColumns(), rows); }

// Orders of the database: 101 (status 2, quote flag 03), 102 (status 2, flag
// 01), 103 (status 6, 300 dealt), 104 (status 5).
class BookPush : public BookTest {
 protected:
  // Runs before each test body, so rows a test adds itself, such as 105 and 106, still come before
  // the load in LoadedBook.
  BookPush() {
    FDatabase.AddOrder(101, {{"c_entrust_status", "'2'"}});
    FDatabase.AddOrder(102, {{"c_entrust_status", "'2'"}, {"vc_entrust_flag", "'01'"}});
    FDatabase.AddOrder(103, {{"c_entrust_status", "'6'"}, {"l_busin_amount", "300"}, {"l_first_busin_time", "93100"}});
    FDatabase.AddOrder(104, {{"c_entrust_status", "'5'"}});
  }

  // A loaded book; simple mode unless allMode.
  std::unique_ptr<TEntrustMainPush> LoadedBook(bool allMode = false) {
    auto book = NewBook();
    ConfigureAsEngine(*book);
    if (allMode) {
      // The filter has to be set before the load, which already depends on it, and the mode also
      // selects the handlers for later pushes.
      TEntrustFilterRecord all;
      all.AllMode = true;
      book->SetEntrustFilter(all);
    }
    book->InitEntAndDealBySQL();
    return book;
  }

  // Looks the order up anew on each call, so it shows the state after the latest push. A removed
  // order gives "(gone)" instead of a null dereference, and a failed comparison prints that text.
  std::string Status(TEntrustMainPush& book, int serial) {
    const auto order = book.FindEntrust(serial);
    return order ? order->EntrustStatus : "(gone)";
  }

  // Takes the caller's pointer by reference and leaves it null, so every check on the book has to
  // come before this call.
  std::vector<std::string> Log(std::unique_ptr<TEntrustMainPush>& book) {
    book.reset();
    return FHost.BookLog();
  }
};

// Compares whole lines, punctuation and letter case included. Where a line ends in variable text,
// the tests compare its start with rfind(prefix, 0) == 0 instead.
bool Has(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Waits up to 10 s for the condition.
template <typename TCondition>
bool WaitFor(TCondition condition) {
  // The sleep lasts at least 1 ms, so the 10 s are approximate and may run longer on a busy
  // machine.
  for (int i = 0; i < 10000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Asks once more, so a condition that comes true during the last sleep still counts. The
  // condition must therefore bear being called repeatedly.
  return condition();
}

// One packet with three fates: 201 is new and joins, 202 fails the filter by its combi, and 101 is
// already known.
TEST_F(BookPush, PlacedOrdersJoinTheBookOnceAndOnlyWhenTheyPassTheFilter) {
  auto book = LoadedBook();
  book->OnSub(Packet(EntrustColumns(), {OrderRow(201, {{"entrust_price", "10.2"}}), OrderRow(202, {{"combi_id", "1003"}}),
                                        OrderRow(101, {{"entrust_status", "1"}})}),
              kEntrust);
  const auto placed = book->FindEntrust(201);
  ASSERT_NE(nullptr, placed);
  EXPECT_EQ(10.2, placed->entrust_price);
  EXPECT_EQ(nullptr, book->FindEntrust(202));
  // Taking the row would have set the status back from 2 to 1.
  EXPECT_EQ("2", Status(*book, 101));  // the book's record of 101 stays
  // Four loaded orders plus 201.
  EXPECT_EQ(5, book->EntrustCount());
}

TEST_F(BookPush, ConfirmationsSkipUnknownOrdersAndFollowTheStatusRules) {
  auto book = LoadedBook();
  const std::vector<std::string> columns = {"entrust_serial_no", "entrust_status", "confirm_time", "entrust_amount"};
  // The unknown order comes first on purpose: the rows after it show that it does not end the
  // packet.
  book->OnSub(Packet(columns, {{{"entrust_serial_no", "999"}, {"entrust_status", "4"}},
                               {{"entrust_serial_no", "101"}, {"entrust_status", "4"}, {"confirm_time", "93210"},
                                {"entrust_amount", "800"}},
                               {{"entrust_serial_no", "102"}, {"entrust_status", "4"}, {"confirm_time", "93211"},
                                {"entrust_amount", "800"}},
                               {{"entrust_serial_no", "104"}, {"entrust_status", "4"}, {"confirm_time", "93212"}}}),
              kConfirm);
  const auto quote = book->FindEntrust(101);
  EXPECT_EQ("4", quote->EntrustStatus);
  EXPECT_EQ(93210, quote->confirm_time);
  EXPECT_EQ(800, quote->entrust_amount);  // quote flag 03 takes the confirmed amount
  const auto plain = book->FindEntrust(102);
  EXPECT_EQ("4", plain->EntrustStatus);
  EXPECT_EQ(93211, plain->confirm_time);
  // Flag 01 keeps the loaded amount of 1000 although the packet says 800.
  EXPECT_EQ(1000, plain->entrust_amount);
  const auto refused = book->FindEntrust(104);  // 5 -> 4 is refused
  EXPECT_EQ("5", refused->EntrustStatus);
  // A refused status change rejects the whole row, so the time stays at the loaded 93001 and does
  // not become 93212.
  EXPECT_EQ(93001, refused->confirm_time);
  EXPECT_TRUE(Has(Log(book), "[TEntrustMainPush.OnEntrustConfirm]序号999的委托未在委托列表中找到！"));
}

TEST_F(BookPush, AnUnknownOrderIsLoggedAndTheNextRowStillApplies) {
  // The all-mode cancel-succeeded handler always went on: the control.
  const struct {
    // The last two cases share a topic and differ only in mode, which leads them to different
    // handlers with different log prefixes.
    std::string topic;
    bool allMode;
    const char* keyColumn;
    const char* prefix;
    const char* revokeCause;  // of 102 afterwards
    double cancelAmount;
  } cases[] = {{kFail, false, "entrust_serial_no", "[TentrustMainPush.OnEntrustWasted]", "bad", 0},
               {kCancel, false, "cancel_serial_no", "[TentrustMainPush.OnEntrustCancel]", "rc", 0},
               {kCancelRefused, false, "cancel_serial_no", "[TEntrustMainPush.OnEntrustCancelWaste]", "rc", 0},
               {kCancelOk, false, "cancel_serial_no", "[TEntrustMainPush.OnEntrustCancelSuccSmpl]", "rc", 40},
               {kCancelOk, true, "cancel_serial_no", "[TEntrustMainPush.OnEntrustCancelSucc]", "rc", 40}};
  // Each case loads a new book from the same database, so 102 starts again at status 2 with revoke
  // cause rc.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    auto book = LoadedBook(c.allMode);
    // Each packet carries both the cause and the cancelled amount, so the expected values show
    // which handler uses which: only the rejection takes "bad", and only the two cancel-succeeded
    // handlers take 40.
    book->OnSub(Packet({c.keyColumn, "entrust_status", "revoke_cause", "cancel_amount"},
                       {{{c.keyColumn, "999"}, {"entrust_status", "6"}},
                        {{c.keyColumn, "102"}, {"entrust_status", "6"}, {"revoke_cause", "bad"}, {"cancel_amount", "40"}}}),
                c.topic);
    const auto order = book->FindEntrust(102);
    ASSERT_NE(nullptr, order);
    EXPECT_EQ("6", order->EntrustStatus);
    EXPECT_EQ(c.revokeCause, order->revoke_cause);
    EXPECT_EQ(c.cancelAmount, order->cancel_amount);
    // The full line has a different prefix in each case, so a line logged by an earlier book
    // cannot satisfy a later one.
    EXPECT_TRUE(Has(Log(book), std::string(c.prefix) + "序号999的委托未在委托列表中找到！"));
  }
}

// Takes 101 from 2 to 5, and 102 from 2 to a and back to 4 when its cancel is refused. Order 104
// is at 5 and does not accept a.
TEST_F(BookPush, RejectionsAndCancelRequestsUpdateTheStatus) {
  auto book = LoadedBook();
  book->OnSub(Packet({"entrust_serial_no", "entrust_status", "revoke_cause"},
                     {{{"entrust_serial_no", "101"}, {"entrust_status", "5"}, {"revoke_cause", "资金不足"}}}),
              kFail);
  EXPECT_EQ("5", Status(*book, 101));
  EXPECT_EQ("资金不足", book->FindEntrust(101)->revoke_cause);

  book->OnSub(Packet({"cancel_serial_no", "entrust_status"},
                     {{{"cancel_serial_no", "102"}, {"entrust_status", "a"}}, {{"cancel_serial_no", "104"}, {"entrust_status", "a"}}}),
              kCancel);
  EXPECT_EQ("a", Status(*book, 102));
  EXPECT_EQ("5", Status(*book, 104));
  book->OnSub(Packet({"cancel_serial_no", "entrust_status"}, {{{"cancel_serial_no", "102"}, {"entrust_status", "4"}}}),
              kCancelRefused);
  EXPECT_EQ("4", Status(*book, 102));

  const auto log = Log(book);
  // The status line is written whether or not the change was allowed.
  EXPECT_TRUE(Has(log, "[TentrustMainPush.OnEntrustCancel]序号102 aEntrustInfo.EntrustStatus=a"));
  // Shows the status the order kept, 5, and not the pushed a.
  EXPECT_TRUE(Has(log, "[TentrustMainPush.OnEntrustCancel]序号104 aEntrustInfo.EntrustStatus=5"));
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.OnEntrustCancelWaste]序号102 aEntrustInfo.EntrustStatus=4"));
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.IsStatusCanChange]原委托状态 : 5, 新委托状态 : a"));
}

TEST_F(BookPush, SimpleModeCancellationsEndOrdersWithoutDeals) {
  // Dealt quantities at and just above the bound below which an order counts as without deals.
  FDatabase.AddOrder(105, {{"c_entrust_status", "'6'"}, {"l_busin_amount", "0.000001"}});
  FDatabase.AddOrder(106, {{"c_entrust_status", "'6'"}, {"l_busin_amount", "0.000002"}});
  auto book = LoadedBook();
  const std::vector<std::string> columns = {"cancel_serial_no", "entrust_status", "cancel_amount"};
  // The outcome depends on the pushed status and the dealt quantity together: 101 ends without
  // deals and leaves, 102 is only partly cancelled and stays open, 103 has 300 dealt and stays,
  // and 104 may not change at all.
  book->OnSub(Packet(columns, {{{"cancel_serial_no", "101"}, {"entrust_status", "8"}, {"cancel_amount", "1000"}},
                               {{"cancel_serial_no", "102"}, {"entrust_status", "6"}, {"cancel_amount", "300"}},
                               {{"cancel_serial_no", "103"}, {"entrust_status", "7"}, {"cancel_amount", "700"}},
                               {{"cancel_serial_no", "104"}, {"entrust_status", "8"}, {"cancel_amount", "1"}},
                               {{"cancel_serial_no", "105"}, {"entrust_status", "8"}, {"cancel_amount", "1000"}},
                               {{"cancel_serial_no", "106"}, {"entrust_status", "8"}, {"cancel_amount", "1000"}}}),
              kCancelOk);
  EXPECT_EQ("(gone)", Status(*book, 101));
  // A dealt quantity of exactly 0.000001 still counts as none, while 0.000002 on order 106 already
  // keeps the order.
  EXPECT_EQ("(gone)", Status(*book, 105));
  EXPECT_EQ("8", Status(*book, 106));
  EXPECT_EQ("6", Status(*book, 102));
  EXPECT_EQ(300, book->FindEntrust(102)->cancel_amount);
  // An order with deals stays for them, cancelled.
  EXPECT_EQ("7", Status(*book, 103));
  EXPECT_EQ(700, book->FindEntrust(103)->cancel_amount);
  EXPECT_EQ("5", Status(*book, 104));  // refused: 5 -> 8
  // The amount of 1 in the refused row is not taken either.
  EXPECT_EQ(0, book->FindEntrust(104)->cancel_amount);

  // Only an update writes the status line; a removal or a refusal writes none.
  const auto log = Log(book);
  const std::string p = "[TEntrustMainPush.OnEntrustCancelSuccSmpl]";
  EXPECT_TRUE(Has(log, p + "序号102 aEntrustInfo.EntrustStatus=6"));
  for (const char* serial : {"101", "104", "105"})
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      // The blank after the serial ends the number, so 101 cannot match a longer serial beginning
      // with the same digits, nor the line for an order that was not found.
      return line.rfind(p + "序号" + serial + " ", 0) == 0;
    })) << serial;
}

// Runs the same packets in both modes, since adding up is meant to agree and only the treatment of
// a finished order differs.
TEST_F(BookPush, DealsAddUpOnTheirOrderAndCountOnce) {
  for (bool allMode : {false, true}) {
    auto book = LoadedBook(allMode);
    // Serial 1 comes first with unknown order 999 and then with 102, where it counts: a deal
    // without its order does not use up its serial. The second row with serial 2 is a repeat, and
    // serial 3 fails the filter by its combi.
    book->OnSub(Deals({DealRow(1, 999, "6"), DealRow(1, 102, "6", {{"deal_time", "93500"}}),
                       DealRow(2, 102, "6", {{"deal_time", "93600"}, {"deal_amount", "50"}, {"deal_balance", "525"}}),
                       DealRow(2, 102, "6"), DealRow(3, 102, "6", {{"combi_id", "1003"}})}),
                kDeal);
    const auto order = book->FindEntrust(102);
    EXPECT_EQ("6", order->EntrustStatus);
    // The time of the first deal stays; the later 93600 does not replace it.
    EXPECT_EQ(93500, order->deal_time);
    // 100 + 50, and 1050 + 525 for the balance. Counting the repeated serial 2 would give 250.
    EXPECT_EQ(150, order->deal_amount);
    EXPECT_EQ(1575, order->deal_balance);
    EXPECT_EQ(2, book->DealCount()) << allMode;
    EXPECT_EQ(nullptr, book->FindDeal(3));

    // A final deal: simple mode drops the order, all mode keeps it.
    book->OnSub(Deals({DealRow(4, 103, "8", {{"deal_amount", "700"}})}), kDeal);
    // The deal stays in the book even where its order is dropped.
    EXPECT_NE(nullptr, book->FindDeal(4));
    if (allMode) {
      EXPECT_EQ("8", Status(*book, 103));
      // The 300 already loaded plus 700 from this deal; the time likewise remains that of the
      // loaded first deal.
      EXPECT_EQ(1000, book->FindEntrust(103)->deal_amount);
      EXPECT_EQ(93100, book->FindEntrust(103)->deal_time);
    } else {
      // Unlike a cancellation, which keeps an order that has deals, a final deal removes it in
      // simple mode.
      EXPECT_EQ("(gone)", Status(*book, 103));
    }
  }
}

// Separates two kinds of fault: a row that cannot be processed spares the rows before it, while a
// packet whose declared size is wrong is rejected as a whole.
TEST_F(BookPush, AFaultyRowDropsTheRestButKeepsTheRowsBefore) {
  auto book = LoadedBook();
  // 102 (flag 01) needs no amount; 101 (flag 03) does and the packet has none.
  book->OnSub(Packet({"entrust_serial_no", "entrust_status", "confirm_time"},
                     {{{"entrust_serial_no", "102"}, {"entrust_status", "4"}, {"confirm_time", "1"}},
                      {{"entrust_serial_no", "101"}, {"entrust_status", "4"}, {"confirm_time", "2"}},
                      {{"entrust_serial_no", "104"}, {"entrust_status", "5"}, {"confirm_time", "3"}}}),
              kConfirm);
  EXPECT_EQ("4", Status(*book, 102));
  // The missing amount has to be noticed before the status is written, or the order would be left
  // half updated.
  EXPECT_EQ("2", Status(*book, 101));  // the faulty row changed nothing
  EXPECT_EQ(93001, book->FindEntrust(101)->confirm_time);
  // This row has no fault of its own, but it follows the faulty one, so its time 3 never arrives.
  EXPECT_EQ(93001, book->FindEntrust(104)->confirm_time);

  std::string cut = Packet({"entrust_serial_no", "entrust_status"}, {{{"entrust_serial_no", "102"}, {"entrust_status", "6"}}});
  // Overwrites the row count, ten characters padded on the left, and the \x01 that ends it. The
  // replacement is 11 characters long as well, so nothing after it shifts.
  cut.replace(6, 11, Format("%10d\x01", 2));  // declares a second row it lacks
  book->OnSub(cut, kConfirm);
  // The one row present is intact, yet its status 6 is not applied.
  EXPECT_EQ("4", Status(*book, 102));

  book->OnSub(Packet({"entrust_serial_no"}, {}), kConfirm);
  book->OnSub(Packet({"entrust_serial_no"}, {{{"entrust_serial_no", "102"}}}), "fund.jy.other");
  // Calls two handlers directly with the other's topic, which OnSub would not do; each checks the
  // topic itself and logs the mismatch.
  book->OnEntrustDealed(Deals({}), kConfirm);
  book->OnEntrustConfirm(Deals({}), kDeal);
  book->OnError(-3, "订阅被拒绝");
  const auto log = Log(book);
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.OnEntrustConfirm]找不到列 entrust_amount"));
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.OnEntrustConfirm]行、列数与实际不符"));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("[TEntrustMainPush.OnEntrustConfirm]推送无数据！data=", 0) == 0;
  }));
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.SimpleMod]无法识别的消息类型 MsgType=fund.jy.other"));
  // The two mismatch lines differ in their first comma, full-width here and plain in the next, and
  // Has needs each exactly.
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.OnEntrustDealed]消息接收错误，理论消息类型=g,实际消息类型=" + kConfirm));
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.OnEntrustConfirm]消息接收错误,理论消息类型=b,实际消息类型=" + kDeal));
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.OnError]订阅出错：(-3)订阅被拒绝"));
}

TEST_F(BookPush, PushesBeforeTheFirstLoadWaitForIt) {
  auto book = NewBook();
  ConfigureAsEngine(*book);
  // OnSub needs a thread of its own because it does not return before the load; called here, it
  // would block the test for good.
  std::thread push([&] {
    book->OnSub(Packet({"entrust_serial_no", "entrust_status", "confirm_time"},
                       {{{"entrust_serial_no", "102"}, {"entrust_status", "4"}, {"confirm_time", "1"}}}),
                kConfirm);
  });
  // Makes sure the push has entered the book before the load starts. Otherwise the load could
  // finish first and the test would pass without any waiting. The result is kept and asserted
  // later.
  const bool waiting = WaitFor([&] { return book->PushesInProgress() > 0; });
  book->InitEntAndDealBySQL();
  // The join has to come before the ASSERT: a failing ASSERT leaves the function, and destroying a
  // thread that is still joinable terminates the program.
  push.join();
  ASSERT_TRUE(waiting);
  EXPECT_EQ("4", Status(*book, 102));
}

TEST_F(BookPush, DestroyingTheBookReleasesWaitingPushes) {
  auto book = NewBook();
  // Written by the push thread and read by this one, hence atomic.
  std::atomic<bool> returned{false};
  std::thread push([&] {
    book->OnSub(Packet({"entrust_serial_no"}, {{{"entrust_serial_no", "1"}}}), kConfirm);
    returned = true;
  });
  // Once the push is counted, the thread has already read the book pointer, so the reset below
  // does not change it under the thread's hands.
  const bool waiting = WaitFor([&] { return book->PushesInProgress() > 0; });
  book.reset();
  // A limited wait instead of a plain join: if the destructor failed to release the push, join
  // would hang the whole run.
  const bool released = WaitFor([&] { return returned.load(); });
  if (released)
    push.join();
  else
    push.detach();  // the failure below is the finding
  // Asserted only now that the thread is joined or detached, so leaving early cannot destroy a
  // joinable thread.
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(released);
  // The released push was dropped: it never reached the handlers.
  const auto log = FHost.BookLog();
  // The log is read directly here, as the book has already been destroyed above.
  EXPECT_TRUE(Has(log, "[TEntrustMainPush.Destroy]释放资源！"));
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("[TEntrustMainPush.OnSub]", 0) == 0;
  }));
}

}  // namespace
}  // namespace book_test
