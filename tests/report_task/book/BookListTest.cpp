/*
 * Exercises the book's in-memory order and deal lists without any loaded rows: records are added
 * directly, then found, trimmed, deleted or read back as snapshots. Insertion order decides what a
 * trim removes, while snapshots are sorted by serial number. The list lock ties these together:
 * adding and reading take it themselves, whereas deleting, clearing and trimming need a caller who
 * already holds it. Further tests cover the rules applied to pushed rows, namely which status may
 * follow which, what the order filter admits and which fields unpacking fills.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "tests/report_task/book/BookFixture.h"

namespace book_test {
namespace {

// The default price type "0" is one that snapshots copy; with an empty one the order would be in
// the book but missing from the snapshots.
std::unique_ptr<TEntrustRecord> Order(int serial, const std::string& priceType = "0") {
  auto r = std::make_unique<TEntrustRecord>();
  r->entrust_serial_no = serial;
  r->entrust_price_type = priceType;
  return r;
}

std::unique_ptr<TDealRecord> Deal(int serial) {
  auto r = std::make_unique<TDealRecord>();
  r->realdeal_serial_no = serial;
  return r;
}

std::vector<int32_t> EntrustKeys(TEntrustMainPush& book) {
  TSnapshot snapshot;
  book.GetEntrustList(&snapshot.List);
  return snapshot.Keys();
}

using BookLists = BookTest;

TEST_F(BookLists, FirstRecordOfASerialNumberWins) {
  auto book = NewBook();
  auto first = Order(7);
  first->report_code = "first";
  book->AddEntrust(std::move(first));
  auto second = Order(7);
  second->report_code = "second";
  // The number 7 is taken, so this record is discarded and the held one is not updated: the count
  // stays 1 and the text stays "first".
  book->AddEntrust(std::move(second));
  EXPECT_EQ(1, book->EntrustCount());
  EXPECT_EQ("first", book->FindEntrust(7)->report_code);

  book->AddDeal(Deal(3));
  auto again = Deal(3);
  again->deal_amount = 99;
  book->AddDeal(std::move(again));
  EXPECT_EQ(1, book->DealCount());
  // 0 is the first deal's amount; 99 here would mean that the duplicate had replaced or changed
  // it.
  EXPECT_EQ(0, book->FindDeal(3)->deal_amount);
}

// A released list hands its records out again, oldest first, and what is
// added to it after is found, removed and trimmed as in a new list.
TEST(SerialList, AReleasedListRefillsFromItsOwnRecords) {
  TSerialList<TEntrustRecord> list;
  for (int serial = 1; serial <= 4; ++serial) list.Add(serial, Order(serial));
  // Raw addresses are noted before the release, so that the loop below can tell a reused record
  // from a newly allocated one.
  std::vector<const TEntrustRecord*> released;
  list.ForEach([&](const TEntrustRecord& r) { released.push_back(&r); });
  list.Release();
  EXPECT_EQ(0, list.Count());
  EXPECT_EQ(nullptr, list.Find(1));

  size_t next = 0;
  // Four requests use up the four released records: 30 gets the record of 1, 10 that of 2, 20 that
  // of 3, and the refused second 10 takes that of 4.
  for (int serial : {30, 10, 20, 10}) {  // the second 10 is refused
    std::unique_ptr<TEntrustRecord> r = list.Reuse();
    EXPECT_EQ(released[next++], r.get());
    // Add takes the key separately from the record, so the record's own number must be set to
    // match it.
    r->entrust_serial_no = serial;
    list.Add(serial, std::move(r));
  }
  EXPECT_EQ(3, list.Count());
  std::vector<int32_t> kept;
  list.ForEach([&](const TEntrustRecord& r) { kept.push_back(r.entrust_serial_no); });
  EXPECT_EQ((std::vector<int32_t>{30, 10, 20}), kept);
  ASSERT_NE(nullptr, list.Find(20));
  EXPECT_EQ(20, list.Find(20)->entrust_serial_no);
  // From 30, 10, 20 the delete leaves 30, 20. The oldest is then 30, the first one added and not
  // the smallest number, so only 20 remains.
  list.Delete(10);
  EXPECT_EQ(nullptr, list.Find(10));
  list.DeleteOldest(1);
  EXPECT_EQ(nullptr, list.Find(30));
  EXPECT_EQ(1, list.Count());

  list.DropReleased();
  EXPECT_EQ(0, list.Reuse()->entrust_serial_no);  // a new record once nothing is kept
  list.Add(40, Order(40));
  EXPECT_EQ(2, list.Count());
  EXPECT_NE(nullptr, list.Find(40));
}

TEST_F(BookLists, TheListLockLetsItsHolderAddWhileOtherThreadsWait) {
  auto book = NewBook();
  std::vector<int32_t> seen;
  std::thread reader;
  {
    // The inner block gives the lock up before the join; joining while holding it would wait for a
    // reader that itself waits for the lock.
    TEntrustMainPush::TListLock lock(*book);
    book->AddEntrust(Order(1));  // the lock is re-entrant
    reader = std::thread([&] { seen = EntrustKeys(*book); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the reader waits meanwhile
    book->AddEntrust(Order(2));
  }
  reader.join();
  // Both orders are seen although the reader started between the two adds. A snapshot that did not
  // wait for the lock could have returned 1 alone.
  EXPECT_EQ((std::vector<int32_t>{1, 2}), seen);
}

// The list operations that require FLock stop a debug build when the calling
// thread does not hold it, another thread's hold included; under the lock
// they go through.
using BookListsDeathTest = BookTest;

TEST_F(BookListsDeathTest, OperationsRequiringTheLockRefuseACallerWithoutIt) {
#ifdef NDEBUG
  GTEST_SKIP() << "the lock's owner check is an assertion of debug builds";
#else
  auto book = NewBook();
  book->AddEntrust(Order(1));
  // Lambdas without captures convert to plain function pointers, so each gets the book as an
  // argument and can run both without and with the lock.
  const std::pair<const char*, void (*)(TEntrustMainPush&)> operations[] = {
      {"DeleteEntrust", [](TEntrustMainPush& b) { b.DeleteEntrust(1); }},
      {"ClearEntrustList", [](TEntrustMainPush& b) { b.ClearEntrustList(); }},
      {"ClearDealList", [](TEntrustMainPush& b) { b.ClearDealList(); }},
      {"TrimEntrustList", [](TEntrustMainPush& b) { b.TrimEntrustList(); }},
      {"TrimDealList", [](TEntrustMainPush& b) { b.TrimDealList(); }},
      {"Unlock", [](TEntrustMainPush& b) { b.Unlock(); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    // The statement runs in a child process, so its abort and any change it makes leave this
    // process's book as it was. The text must match the assertion's message.
    EXPECT_DEATH(operation(*book), "HeldByCurrentThread");
  }

  // held reports that the other thread has the lock, release lets it go. Both waits are limited to
  // 10 seconds, so a failure cannot hang the run.
  std::promise<void> held, release;
  std::thread holder([&] {
    TEntrustMainPush::TListLock lock(*book);
    held.set_value();
    release.get_future().wait_for(std::chrono::seconds(10));
  });
  const bool holding = held.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (holding) {
    // The lock is taken at this point, but by another thread: a check that merely asked whether it
    // is locked would let the call through.
    EXPECT_DEATH(book->DeleteEntrust(1), "HeldByCurrentThread");
  }
  // The thread is released and joined before the assertion below, because a fatal assertion
  // returns at once and destroying a thread that is still joinable ends the process.
  release.set_value();
  holder.join();
  ASSERT_TRUE(holding) << "the holding thread never took the lock";

  for (const auto& [name, operation] : operations) {
    // TListLock unlocks when it goes out of scope, so an extra Unlock here would leave that one
    // without a matching hold.
    if (std::string(name) == "Unlock") continue;
    TEntrustMainPush::TListLock lock(*book);
    operation(*book);
  }
  EXPECT_EQ(0, book->EntrustCount());
#endif
}

TEST_F(BookLists, AFullListLosesItsOldestTenthBeforeTheAdd) {
  auto book = NewBook();
  book->SetMaxCount(1000, 1000);
  // Insertion order, not serial order, decides what goes.
  for (int i = 0; i < 1000; ++i) book->AddEntrust(Order(5000 - i));
  // The list holds 1000 orders, 5000 down to 4001 by age. A tenth, the 100 oldest from 5000 to
  // 4901, goes first, and 900 + 1 = 901 remain.
  book->AddEntrust(Order(1));
  EXPECT_EQ(901, book->EntrustCount());
  EXPECT_EQ(nullptr, book->FindEntrust(5000));
  EXPECT_EQ(nullptr, book->FindEntrust(4901));
  EXPECT_NE(nullptr, book->FindEntrust(4900));
  EXPECT_NE(nullptr, book->FindEntrust(1));

  for (int i = 0; i < 99; ++i) book->AddEntrust(Order(10000 + i));
  ASSERT_EQ(1000, book->EntrustCount());
  // A duplicate still trims first, then adds nothing.
  book->AddEntrust(Order(1));
  // Another 100 orders, 4900 to 4801, are gone although nothing was added. Order 1 came later and
  // is kept, which also makes the add a duplicate still.
  EXPECT_EQ(900, book->EntrustCount());
  EXPECT_EQ(nullptr, book->FindEntrust(4801));
  EXPECT_NE(nullptr, book->FindEntrust(1));

  for (int i = 0; i < 1000; ++i) book->AddDeal(Deal(i));
  book->AddDeal(Deal(5000));
  // Deals follow the same rule: 0 to 99 go, 900 stay and the new one makes 901.
  EXPECT_EQ(901, book->DealCount());
  EXPECT_EQ(nullptr, book->FindDeal(99));
  EXPECT_NE(nullptr, book->FindDeal(100));
}

TEST_F(BookLists, SmallCapacitiesNeverTrim) {
  auto book = NewBook();
  // A tenth of 5 or of 9 rounds down to 0, so a trim removes nothing and the lists grow past their
  // maximum.
  book->SetMaxCount(5, 9);
  for (int i = 0; i < 20; ++i) {
    book->AddEntrust(Order(i));
    book->AddDeal(Deal(i));
  }
  EXPECT_EQ(20, book->EntrustCount());
  EXPECT_EQ(20, book->DealCount());
}

TEST_F(BookLists, SnapshotsAreSortedByNumberAndSkipIgnoredPriceTypes) {
  auto book = NewBook();
  TSnapshot empty;
  // The list starts with an entry of its own: an empty book must still clear what the receiver
  // held.
  empty.List.AddObject("1", new TEntrustRecord);
  book->GetEntrustList(&empty.List);
  EXPECT_EQ(0, empty.List.Count());

  // The price type is compared as a whole and with its case: "0A" is left out but "0a" and "0AA"
  // are copied, and "4" is left out but "04" and "45" are copied.
  const struct {
    const char* priceType;
    bool copied;
  } cases[] = {{"0A", false}, {"0b", false}, {"", false}, {"4", false}, {"5", false}, {"a", false},
               {"b", false},  {"0D", false}, {"D", false}, {"0E", false}, {"E", false}, {"0a", true},
               {"A", true},   {"0B", true},  {"B", true},  {"0", true},   {"1", true},  {"04", true},
               {"45", true},  {"0AA", true}};
  std::vector<int32_t> expected;
  int serial = 100;
  for (const auto& c : cases) {
    book->AddEntrust(Order(serial, c.priceType));
    if (c.copied) expected.push_back(serial);
    // Numbers fall from 100 to 43 as orders are added, so insertion order is the reverse of the
    // order expected.
    serial -= 3;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, EntrustKeys(*book));

  // As text these keys would sort 10, 100, 9; the expected 9, 10, 100 needs a numeric comparison.
  for (int key : {10, 9, 100}) book->AddDeal(Deal(key));
  TSnapshot deals;
  book->GetDealList(&deals.List);
  EXPECT_EQ((std::vector<int32_t>{9, 10, 100}), deals.Keys());
  TStringList keys;
  for (const char* key : {"10", "9", "100", "-1"}) keys.Add(key);
  keys.CustomSort(TEntrustMainPush::CompareSerialNo);
  EXPECT_EQ("-1,9,10,100", keys.CommaText());
  // The copies are the receiver's: changing one leaves the book alone.
  static_cast<TDealRecord*>(deals.List.Objects(0))->deal_amount = 5;
  EXPECT_EQ(0, book->FindDeal(9)->deal_amount);

  // The compact forms hold the same records in the same order, and replace
  // what Dest held.
  std::vector<TEntrustCopy> orderCopies(3);
  book->GetEntrustCopies(orderCopies);
  std::vector<int32_t> copied;
  for (const TEntrustCopy& copy : orderCopies) copied.push_back(copy.entrust_serial_no);
  EXPECT_EQ(expected, copied);
  std::vector<TDealCopy> dealCopies(1);
  book->GetDealCopies(dealCopies);
  std::vector<int32_t> dealKeys;
  for (const TDealCopy& copy : dealCopies) dealKeys.push_back(copy.realdeal_serial_no);
  EXPECT_EQ((std::vector<int32_t>{9, 10, 100}), dealKeys);
}

// Each field a cycle reads reaches the compact copy from its own field.
TEST_F(BookLists, CompactCopiesCarryEveryFieldACycleReads) {
  auto book = NewBook();
  auto order = Order(5);
  order->entrust_direction = "2";
  order->entrust_price = 10.25;
  // The three quantities differ (1000, 300 and 200), so a copy that took one from another's field
  // would show.
  order->entrust_amount = 1000;
  order->report_code = "830001";
  order->market_no = "j";
  order->EntrustStatus = "6";
  order->cancel_amount = 300;
  order->deal_amount = 200;
  book->AddEntrust(std::move(order));
  auto deal = Deal(8);
  deal->entrust_serial_no = 5;
  // Written with a leading zero, unlike the order's "2": the copy carries the text as it stands.
  deal->entrust_direction = "02";
  deal->deal_time = 93015;
  deal->deal_amount = 200;
  book->AddDeal(std::move(deal));

  std::vector<TEntrustCopy> orders;
  book->GetEntrustCopies(orders);
  ASSERT_EQ(1u, orders.size());
  const TEntrustCopy& o = orders[0];
  EXPECT_EQ(5, o.entrust_serial_no);
  EXPECT_EQ("2", o.entrust_direction);
  EXPECT_EQ(10.25, o.entrust_price);
  EXPECT_EQ(1000, o.entrust_amount);
  EXPECT_EQ("830001", o.report_code);
  EXPECT_EQ("j", o.market_no);
  EXPECT_EQ("6", o.EntrustStatus);
  EXPECT_EQ(300, o.cancel_amount);
  EXPECT_EQ(200, o.deal_amount);

  std::vector<TDealCopy> deals;
  book->GetDealCopies(deals);
  ASSERT_EQ(1u, deals.size());
  EXPECT_EQ(8, deals[0].realdeal_serial_no);
  EXPECT_EQ(5, deals[0].entrust_serial_no);
  EXPECT_EQ("02", deals[0].entrust_direction);
  EXPECT_EQ(93015, deals[0].deal_time);
  EXPECT_EQ(200, deals[0].deal_amount);
}

// Rows 1 to 4 allow the status itself and everything listed after it, and 7, 8 and 9 allow only
// themselves. Row 6, "000001110100", allows 6, 7, 8 and a but neither 5 nor 9.
TEST(StatusRules, FollowTheTransitionTable) {
  const std::vector<std::string> codes = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "A", ""};
  // Rows: held status; columns: pushed status, the last two "other".
  const char* const table[] = {
      "111111111111",  // 1
      "011111111111",  // 2
      "001111111111",  // 3
      "000111111111",  // 4
      "000010000000",  // 5
      "000001110100",  // 6
      "000000100000",  // 7
      "000000010000",  // 8
      "000000001000",  // 9
      "111101111000",  // a
      "000000000000",  // A (other)
      "000000000000",  // empty (other)
  };
  for (size_t from = 0; from < codes.size(); ++from)
    for (size_t to = 0; to < codes.size(); ++to)
      EXPECT_EQ(table[from][to] == '1', IsStatusCanChangeRule(codes[from], codes[to]))
          << "'" << codes[from] << "' -> '" << codes[to] << "'";
  // As the held status a longer code is "other" too, and from there no change is allowed.
  EXPECT_FALSE(IsStatusCanChangeRule("12", "1"));
  EXPECT_TRUE(IsStatusCanChangeRule("1", "12"));  // a longer code is "other"

  // Being stuck does not make a status final: 5 can only stay 5, yet it does not count as final.
  for (const auto& code : codes) EXPECT_EQ(code == "7" || code == "8" || code == "9", IsFinalStatus(code)) << code;
}

// A reader on one order row built from the defaults and the changes.
class TOrderRow {
 public:
  explicit TOrderRow(const TRow& changes, std::vector<std::string> columns = EntrustColumns()) {
    TRow row = {{"report_code", "830001"}, {"zared_seat", "S01"}, {"stockholder_id", "A001"},
                {"combi_id", "1001"},      {"entrust_price_type", "0"}, {"entrust_launch_type", "1"},
                {"fund_id", "1"},          {"asset_id", "11"},    {"operator_no", "7"},
                {"busin_class", "1"},      {"invest_type", "1"},  {"entrust_flag", "03"}};
    // Changes override the defaults, but a field counts only if its column is in columns, since
    // Packet drops the rest. Columns without a value arrive as empty text.
    for (const auto& [column, value] : changes) row[column] = value;
    Reader.Unpack(Packet(columns, {row}));
  }
  TUnPackEx Reader{true};
};

TEST_F(BookLists, OrderFilterAdmitsListedValuesOnly) {
  auto book = NewBook();
  // With no filter set, the row passes.
  EXPECT_TRUE(book->CheckEntrustFilter(TOrderRow({}).Reader));

  // Each list holds just the value that the default row carries, so one changed field is enough to
  // fail a case.
  TStringList codes, seats, combis, flags;
  codes.Add("830001");
  seats.Add("S01");
  combis.Add("1001");
  flags.Add("03");
  TEntrustFilterRecord filter;
  filter.report_code = &codes;
  filter.zared_seat = &seats;
  filter.combi_id = &combis;
  filter.entrust_flag = &flags;
  book->SetEntrustFilter(filter);
  const struct {
    TRow row;
    bool passes;
  } cases[] = {
      {{}, true},
      {{{"combi_id", "1001.0"}}, true},  // read as the integer 1001
      {{{"report_code", "830002"}}, false},
      {{{"entrust_flag", "01"}}, false},
      {{{"combi_id", "1002"}}, false},
      {{{"combi_id", "x"}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.passes, book->CheckEntrustFilter(TOrderRow(c.row).Reader));

  // Every column is read before any test.
  std::vector<std::string> lacking = EntrustColumns();
  lacking.erase(std::find(lacking.begin(), lacking.end(), "invest_type"));
  // With the filter cleared no test needs invest_type, so the exception comes from reading the row
  // and not from comparing it.
  book->ClearEntrustFilter();
  EXPECT_THROW(book->CheckEntrustFilter(TOrderRow({}, lacking).Reader), Exception);

  // Failing two filters logs the first only.
  book->SetEntrustFilter(filter);
  // Both the security code and the seat are outside their lists. The code is tested first, so it
  // alone is logged.
  book->CheckEntrustFilter(TOrderRow(TRow{{"report_code", "830009"}, {"zared_seat", "S09"}}).Reader);
  // The book is destroyed before its log is read, so nothing can still be writing to the files.
  book.reset();
  const auto log = FHost.BookLog();
  EXPECT_EQ(1, std::count(log.begin(), log.end(), "[TEntrustMainPush.OnEntrustDirect]证券代码过滤830009"));
  // The count covers the whole log; the earlier cases changed only fields other than the seat, so
  // they add no seat line.
  EXPECT_EQ(0, std::count_if(log.begin(), log.end(),
                             [](const std::string& l) { return l.find("交易席位过滤") != std::string::npos; }));
}

TEST_F(BookLists, UnpackedOrdersStartWithoutDealsOrCancellation) {
  // Columns the unpacking never takes.
  TRow extra = {{"cancel_amount", "5"}, {"revoke_cause", "x"}, {"deal_amount", "7"}, {"deal_time", "93000"}};
  std::vector<std::string> columns = EntrustColumns();
  // The extra columns really are in the packet with non-zero values, so the zeros checked below
  // show that they were ignored, not that they were missing.
  for (const auto& [column, value] : extra) columns.push_back(column);
  TRow values = {{"entrust_serial_no", "42"}, {"entrust_price", "10.25"}, {"entrust_status", "2"},
                 {"entrust_flag", "03"}};
  values.insert(extra.begin(), extra.end());
  TUnPackEx reader(true);
  reader.Unpack(Packet(columns, {values}));
  TEntrustRecord record;
  TEntrustMainPush::UnpackEntrustRecord(record, reader);
  EXPECT_EQ(42, record.entrust_serial_no);
  // 10.25 has an exact binary form, so plain equality holds after the trip through text.
  EXPECT_EQ(10.25, record.entrust_price);
  EXPECT_EQ("2", record.EntrustStatus);
  EXPECT_EQ("03", record.entrust_flag);
  EXPECT_EQ(0, record.cancel_amount);
  EXPECT_EQ("", record.revoke_cause);
  EXPECT_EQ(0, record.deal_amount);
  EXPECT_EQ(0, record.deal_time);
}

}  // namespace
}  // namespace book_test
