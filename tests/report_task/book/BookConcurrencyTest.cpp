// Pushes on several threads while the engine's thread reloads the book and
// takes its snapshots: every snapshot sees each row whole or not at all.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/report_task/book/BookFixture.h"

namespace book_test {
namespace {

constexpr int kOrders = 40;
constexpr int kPushThreads = 4;
constexpr int kPacketsPerThread = 30;
constexpr int kRowsPerPacket = 4;
constexpr double kPrice = 10.5;
// Far more snapshots than the pushes take; a bound should they never end.
constexpr int kMaxCycles = 100000;

// A deal row of order: 10 shares at the price; the order moves to status 6.
TRow DealRow(int serial, int order) {
  return {{"realdeal_serial_no", IntToStr(serial)}, {"entrust_serial_no", IntToStr(order)}, {"entrust_status", "6"},
          {"report_code", "830001"}, {"zared_seat", "S01"}, {"stockholder_id", "A001"}, {"busin_class", "1"},
          {"asset_id", "11"}, {"combi_id", "1001"}, {"fund_id", "1"}, {"deal_time", "93500"},
          {"deal_amount", "10"}, {"deal_balance", "105"}};
}

// A confirmation: status 4 always comes with confirm time 4.
TRow ConfirmRow(int order) {
  return {{"entrust_serial_no", IntToStr(order)}, {"entrust_status", "4"}, {"confirm_time", "4"},
          {"entrust_amount", "0"}};
}

using BookConcurrency = BookTest;

TEST_F(BookConcurrency, SnapshotsSeeWholeRowsWhileReloadsAndPushesRun) {
  for (int i = 1; i <= kOrders; ++i) FDatabase.AddOrder(i, {{"c_entrust_status", "'2'"}, {"vc_entrust_flag", "'01'"}});
  auto book = NewBook();
  ConfigureAsEngine(*book);

  std::atomic<int> running{kPushThreads};
  std::vector<std::thread> pushers;
  for (int t = 0; t < kPushThreads; ++t)
    pushers.emplace_back([&, t] {
      for (int p = 0; p < kPacketsPerThread; ++p) {
        std::vector<TRow> deals, confirms;
        for (int r = 0; r < kRowsPerPacket; ++r) {
          const int order = 1 + (t * 7 + p * kRowsPerPacket + r) % kOrders;
          deals.push_back(DealRow(100000 * (t + 1) + p * kRowsPerPacket + r, order));
          confirms.push_back(ConfirmRow(order));
        }
        book->OnSub(Packet({"entrust_serial_no", "entrust_status", "confirm_time", "entrust_amount"}, confirms),
                    "fund.jy.entrustconfirm");
        book->OnSub(Packet(DealColumns(), deals), "fund.jy.realdeal");
      }
      --running;
    });

  std::vector<TEntrustCopy> orderCopies;
  std::vector<TDealCopy> dealCopies;
  for (int cycle = 0; (running > 0 || cycle < 3) && cycle < kMaxCycles; ++cycle) {
    if (cycle % 4 == 0) book->RefreshEntAndDeal();
    TSnapshot orders, deals;
    book->GetEntrustList(&orders.List);
    book->GetDealList(&deals.List);
    for (int i = 0; i < orders.List.Count(); ++i) {
      const auto& order = *static_cast<TEntrustRecord*>(orders.List.Objects(i));
      ASSERT_EQ(order.deal_amount * kPrice, order.deal_balance) << order.entrust_serial_no;
      if (order.EntrustStatus == "4") {
        ASSERT_EQ(4, order.confirm_time) << order.entrust_serial_no;
      }
      if (order.deal_amount > 0) {
        ASSERT_EQ("6", order.EntrustStatus) << order.entrust_serial_no;
      }
    }
    for (int i = 0; i < deals.List.Count(); ++i) {
      const auto& deal = *static_cast<TDealRecord*>(deals.List.Objects(i));
      ASSERT_EQ(deal.deal_amount * kPrice, deal.deal_balance);
      ASSERT_EQ(93500, deal.deal_time);
    }
    // The engine's compact snapshot.
    book->GetEntrustCopies(orderCopies);
    book->GetDealCopies(dealCopies);
    for (const TEntrustCopy& order : orderCopies) {
      if (order.deal_amount > 0) {
        ASSERT_EQ("6", order.EntrustStatus) << order.entrust_serial_no;
      }
    }
    for (const TDealCopy& deal : dealCopies) ASSERT_EQ(93500, deal.deal_time);
  }
  const bool finished = running == 0;
  for (auto& pusher : pushers) finished ? pusher.join() : pusher.detach();
  if (!finished) {
    (void)book.release();  // the pushers still use it
    FAIL() << "the pushes did not end";
  }
  EXPECT_EQ(0, book->PushesInProgress());

  // A reload after the pushes gives the database's rows and nothing else.
  book->RefreshEntAndDeal();
  TSnapshot orders, deals;
  book->GetEntrustList(&orders.List);
  book->GetDealList(&deals.List);
  ASSERT_EQ(kOrders, orders.List.Count());
  for (int i = 0; i < orders.List.Count(); ++i) {
    const auto& order = *static_cast<TEntrustRecord*>(orders.List.Objects(i));
    EXPECT_EQ("2", order.EntrustStatus) << order.entrust_serial_no;
    EXPECT_EQ(0, order.deal_amount) << order.entrust_serial_no;
  }
  EXPECT_EQ(0, deals.List.Count());
}

}  // namespace
}  // namespace book_test
