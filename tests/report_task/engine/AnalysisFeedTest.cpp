// The cycle's analysis feed: which orders rest at which quantity, and which
// deals are added back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "report_task/uEntrustAnalysisInfo.h"
#include "report_task/uETFTranEntMainPush.h"
#include "report_task/uRecordDeclare.h"
#include "report_task/uTaskMain.h"
#include "report_task/uValueDefine.h"

namespace {

// Times are whole numbers in hhmmss form, so their plain difference is not seconds: 95955 lies 5
// seconds before this, not 4045.
constexpr int kNow = 100000;  // 10:00:00

// One security "A" (report code 830001 in market j) with its analysis object;
// the report record exists when Reported.
class FeedTest : public ::testing::Test {
 protected:
  // The feed reaches its surroundings only through these callbacks, so a test needs neither
  // database nor window. They capture the fixture and read Reported at the time of the call.
  FeedTest() {
    TBaseInfoRecord base;
    base.vc_inter_code = "A";
    base.vc_report_code = "830001";
    base.c_market_no = "j";
    base.l_min_quantity = 1;
    Analysis.SetBaseInfo(base, kPhaseContinuous);
    Report.vc_inter_code = "A";
    Feed.FindInterCode = [](const std::string& key, std::string& interCode) {
      // The look-up key is the report code followed directly by the market.
      if (key != "830001j") return false;
      interCode = "A";
      return true;
    };
    Feed.AnalysisFor = [this](const std::string&) -> TEntrustAnalysisInfo& { return Analysis; };
    Feed.FindReport = [this](const std::string&) { return Reported ? &Report : nullptr; };
    Feed.Log = [this](const std::string& text) { Logged.push_back(text); };
  }

  // All orders share the price 10.00, so their quantities add up on a single level. The defaults
  // describe a buy order in a status that rests.
  void Order(int serial, double amount, double dealt, const std::string& status = "4",
             const std::string& direction = "1", const std::string& reportCode = "830001") {
    TEntrustCopy order;
    order.entrust_serial_no = serial;
    order.entrust_direction = direction;
    order.entrust_price = 10.0;
    order.entrust_amount = amount;
    order.deal_amount = dealt;
    order.report_code = reportCode;
    order.market_no = "j";
    order.EntrustStatus = status;
    Orders.push_back(order);
  }

  // No price is set on a deal; it is tied to a level through the serial of its order.
  void Deal(int serial, int order, double amount, int time) {
    TDealCopy deal;
    deal.realdeal_serial_no = serial;
    deal.entrust_serial_no = order;
    deal.entrust_direction = "1";
    deal.deal_amount = amount;
    deal.deal_time = time;
    Deals.push_back(deal);
  }

  // The buy quantity at 10.00: resting only, and with the recent deals.
  std::pair<int, int> BuyLevel() {
    // The quote must be analysed before the best buy is asked for. The last argument of GetBestBuy
    // selects the figure: 0 for the resting quantity, 1 for the one with recent deals.
    TBestInfoRecord best;
    Analysis.AnalyseBestQuote(best, Report, 0);
    int resting = 0, withDeals = 0, meet = 0;
    double price = 0, balance = 0;
    Analysis.GetBestBuy(resting, price, balance, meet, 0);
    Analysis.GetBestBuy(withDeals, price, balance, meet, 1);
    return {resting, withDeals};
  }

  TEntrustAnalysisInfo Analysis;
  TAddReportRecord Report;
  bool Reported = true;
  std::vector<TEntrustCopy> Orders;
  std::vector<TDealCopy> Deals;
  TAnalysisFeed Feed;
  std::vector<std::string> Logged;
};

// The order rests with 1000 - 400 = 600. Its deal is added back if it is no older than the
// unquoted time plus 5 seconds: at 60 unquoted seconds the limit is 65, which 09:58:55 just meets.
TEST_F(FeedTest, DealsCountWithinTheUnquotedTimeAndFiveSeconds) {
  const struct {
    int unquoted;
    int deal_time;
    bool reported;
    int with_deals;
  } cases[] = {
      {0, 95955, true, 600 + 400},   // 5 seconds old
      {0, 95954, true, 600},         // 6 seconds old
      {60, 95855, true, 600 + 400},  // 65 seconds old at 60 unquoted
      {65, 100000, true, 600},       // more than 60 unquoted: none
      {0, 100000, false, 600},       // first cycle: no report record yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deal_time);
    // The cases share one fixture and the helpers only append, so orders, deals and analysis lists
    // are emptied before each case.
    Analysis.ClearLists();
    Orders.clear();
    Deals.clear();
    Report.l_unentrust_time = c.unquoted;
    Reported = c.reported;
    Order(1, 1000, 400);
    Deal(1, 1, 400, c.deal_time);
    Deal(2, 2, 300, c.deal_time);  // another order's deal never counts here
    Feed.Feed(Orders, Deals, kNow);
    EXPECT_EQ(BuyLevel(), std::make_pair(600, c.with_deals));
  }
}

TEST_F(FeedTest, RestingQuantityOfEachKindOfOrder) {
  // Each order has a recent deal of 400; it shows only where the order's
  // price level exists.
  const struct {
    const char* why;
    double amount, dealt;
    const char* status;
    const char* direction;
    // Resting quantity first, then the quantity with recent deals: 1000 - 300 gives 700, and the
    // deal of 400 makes it 1100.
    std::pair<int, int> level;
  } cases[] = {
      {"dealt in full: a level of 0 carries the deal", 1000, 1000, "4", "1", {0, 400}},
      {"fractional rest without deals: no level", 1000.5, 0, "4", "1", {0, 0}},
      {"failed order", 1000, 0, "5", "1", {0, 0}},
      {"waiting for cancellation", 1000, 0, "3", "1", {0, 0}},
      {"direction 23", 1000, 0, "4", "23", {0, 0}},
      {"partly dealt", 1000, 300, "6", "1", {700, 1100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Analysis.ClearLists();
    Orders.clear();
    Deals.clear();
    Order(1, c.amount, c.dealt, c.status, c.direction);
    Deal(1, 1, 400, kNow);
    Feed.Feed(Orders, Deals, kNow);
    EXPECT_EQ(BuyLevel(), c.level);
  }
}

// The rest is 800.5. A fractional rest without deals merely gives no level, as in the cases above,
// but with deals the whole feed throws.
TEST_F(FeedTest, FractionalRestOfAnOrderWithDealsFailsTheFeed) {
  Order(1, 1000.5, 200);
  EXPECT_THROW(Feed.Feed(Orders, Deals, kNow), Exception);
}

// The message comes once per order, not once per security, so two orders of 839999 log it twice.
// The known orders around them still count, 300 + 200 = 500, and without deals both figures are
// equal.
TEST_F(FeedTest, EveryOrderOfAnUnknownSecurityIsLoggedAndSkipped) {
  Order(1, 1000, 0, "4", "1", "839999");
  Order(2, 300, 0, "4", "1");
  Order(3, 500, 0, "4", "1", "839999");
  Order(4, 200, 0, "4", "1");
  Feed.Feed(Orders, Deals, kNow);
  const std::string unknown = "NEEQ基础信息列表(FBaseInfoList)中获取证券【839999】【j】失败！";
  EXPECT_EQ(Logged, std::vector<std::string>({unknown, unknown}));
  EXPECT_EQ(BuyLevel(), std::make_pair(500, 500));
}

}  // namespace
