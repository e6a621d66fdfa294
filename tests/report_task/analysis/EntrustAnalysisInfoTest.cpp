/*
 * Checks how order levels become a quote verdict: quantities go in by price, the analysis sorts
 * them and cumulates each side from its best price until the minimum is reached, and the spread
 * between the two prices found is held against the allowed one. If a side falls short or the
 * spread is too wide, the result carries the best resting levels instead. Levels stay in the
 * analysis object between calls, so a test can analyse them again with or without recent deals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "report_task/uEntrustAnalysisInfo.h"
#include "report_task/uRecordDeclare.h"
#include "report_task/uValueDefine.h"

namespace {

// One security in continuous trading, minimum 1000 per side, fixed spread 0.01
// and a continuous ratio of 5%: the allowed spread is 0.05 x best offer.
class AnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override { Configure(kPhaseContinuous); }

  void Configure(int phase) {
    TBaseInfoRecord base;
    base.vc_inter_code = "X1";
    base.vc_report_code = "830001";
    base.c_market_no = "j";
    base.l_min_quantity = 1000;
    base.en_max_spread = 0.01;
    base.en_continuous_ratio = 0.05;
    base.en_auction_ratio = 0.10;
    Info.SetBaseInfo(base, phase);
  }

  bool Analyse(int addReal) { return Info.AnalyseBestQuote(Best, Report, addReal); }

  TEntrustAnalysisInfo Info;
  TBestInfoRecord Best;
  TAddReportRecord Report;
};

TEST_F(AnalysisTest, BuySideMeetsWhereCumulatedQuantityReachesMinimum) {
  // The worse price goes in first: sorted, the walk takes 600 at 10.00 and then 500 at 9.99 to
  // pass 1000, while unsorted it would end at 10.00.
  Info.AddBuyEntrust(500, 9.99);
  Info.AddBuyEntrust(600, 10.00);
  Info.AnalyseBestQuote(Best, Report, 0);  // sorts the levels
  int quantity, meet;
  double price, balance;
  Info.GetBestBuy(quantity, price, balance, meet, 0);
  EXPECT_EQ(meet, 1);
  EXPECT_EQ(quantity, 1100);
  EXPECT_DOUBLE_EQ(price, 9.99);
  EXPECT_DOUBLE_EQ(balance, 600 * 10.0 + 500 * 9.99);
}

TEST_F(AnalysisTest, RecentDealsCountAsRestingOnlyWhenAsked) {
  Info.AddBuyEntrust(600, 10.00);
  Info.AddBuyEntrust(500, 9.99);
  // With the 400 dealt counted, the level at 10.00 alone reaches 600 + 400 = 1000; without them
  // the walk needs 9.99 as well, 600 + 500 = 1100.
  Info.AddBuyDeal(400, 10.00);
  Info.AnalyseBestQuote(Best, Report, 1);  // sorts the levels
  int quantity, meet;
  double price, balance;
  Info.GetBestBuy(quantity, price, balance, meet, 1);
  EXPECT_EQ(meet, 1);
  EXPECT_EQ(quantity, 1000);
  EXPECT_DOUBLE_EQ(price, 10.00);
  EXPECT_DOUBLE_EQ(balance, 1000 * 10.0);

  Info.GetBestBuy(quantity, price, balance, meet, 0);
  EXPECT_EQ(quantity, 1100);
  EXPECT_DOUBLE_EQ(price, 9.99);

  // Without a sell side the quote is not met: the best resting level is
  // reported, without the deals.
  EXPECT_EQ(Best.iBuyMeetFlag, 1);
  EXPECT_EQ(Best.iBestBuyAmount, 600);
  EXPECT_DOUBLE_EQ(Best.dBestBuyPrice, 10.00);
}

TEST_F(AnalysisTest, SpreadWithinRatioSpreadMeetsWithRoundedRates) {
  Info.AddBuyEntrust(1000, 9.99);
  Info.AddSaleEntrust(1000, 10.10);
  EXPECT_TRUE(Analyse(0));
  EXPECT_EQ(Info.Quote(), "1");
  // The spread 10.10 - 9.99 = 0.11 exceeds the fixed 0.01 but not 0.05 x 10.10 = 0.505. The rates
  // are 0.11 / 10.10 and 0.11 / 0.505 to six decimals; the second comes from unrounded values, as
  // 0.010891 / 0.05 would give 0.21782.
  EXPECT_NEAR(Best.dBestInterval, 0.11, 1e-12);
  EXPECT_DOUBLE_EQ(Best.dBestIntervalRate, 0.010891);
  EXPECT_DOUBLE_EQ(Best.dBestIntervalCalRate, 0.217822);
  EXPECT_DOUBLE_EQ(Best.dBestSaleBalance, 10100);
}

TEST_F(AnalysisTest, AuctionPhaseUsesAuctionRatio) {
  EXPECT_DOUBLE_EQ(Info.GetMaxRatio(), 0.05);
  Configure(kPhaseOpenAuction);
  EXPECT_DOUBLE_EQ(Info.GetMaxRatio(), 0.10);
  // Outside continuous trading the auction ratio applies, also when no phase is running.
  Configure(kPhaseNone);
  EXPECT_DOUBLE_EQ(Info.GetMaxRatio(), 0.10);
}

TEST_F(AnalysisTest, TooWideReportsBestRestingLevelsWithTheirSpread) {
  Info.AddBuyEntrust(300, 9.00);
  Info.AddBuyEntrust(800, 8.90);
  Info.AddSaleEntrust(1200, 10.00);
  // The buy side reaches 1000 only at 8.90 (300 + 800), and 10.00 - 8.90 = 1.10 is over the
  // allowed 0.50. The result falls back to the best single levels, 9.00 and 10.00, while both meet
  // flags stay 1.
  EXPECT_FALSE(Analyse(0));
  EXPECT_EQ(Info.Quote(), "0");
  EXPECT_EQ(Best.iBuyMeetFlag, 1);
  EXPECT_EQ(Best.iSaleMeetFlag, 1);
  EXPECT_EQ(Best.iBestBuyAmount, 300);
  EXPECT_DOUBLE_EQ(Best.dBestBuyPrice, 9.00);
  EXPECT_DOUBLE_EQ(Best.dBestBuyBalance, 2700);
  EXPECT_EQ(Best.iBestSaleAmount, 1200);
  EXPECT_DOUBLE_EQ(Best.dBestInterval, 1.0);
  EXPECT_DOUBLE_EQ(Best.dBestIntervalRate, 0.1);
  EXPECT_DOUBLE_EQ(Best.dBestIntervalCalRate, 0);
}

TEST_F(AnalysisTest, EmptySellSideGivesNoSpread) {
  Info.AddBuyEntrust(2000, 10.00);
  EXPECT_FALSE(Analyse(0));
  EXPECT_EQ(Best.iSaleMeetFlag, 0);
  EXPECT_DOUBLE_EQ(Best.dBestSalePrice, 0);
  EXPECT_DOUBLE_EQ(Best.dBestBuyPrice, 10.00);
  EXPECT_DOUBLE_EQ(Best.dBestInterval, 0);
  EXPECT_DOUBLE_EQ(Best.dBestIntervalRate, 0);
}

TEST_F(AnalysisTest, EmptyLevelIsNeverBestButCarriesItsDeals) {
  Info.AddBuyEntrust(0, 10.00);  // fully dealt order keeps its price level
  Info.AddBuyEntrust(200, 9.98);
  Info.AddBuyDeal(900, 10.00);
  Info.AddSaleEntrust(1000, 10.05);
  // The 900 dealt at 10.00 and the 200 resting at 9.98 make 1100, so the minimum is met at 9.98.
  EXPECT_TRUE(Analyse(1));
  EXPECT_EQ(Best.iBestBuyAmount, 1100);
  EXPECT_DOUBLE_EQ(Best.dBestBuyPrice, 9.98);

  // Without the deals just 200 rest, and the fallback skips the empty level at 10.00.
  EXPECT_FALSE(Analyse(0));
  EXPECT_EQ(Best.iBestBuyAmount, 200);
  EXPECT_DOUBLE_EQ(Best.dBestBuyPrice, 9.98);
  EXPECT_EQ(Info.Quote(), "0");  // the cycle ends on the resting-only result
}

TEST_F(AnalysisTest, QuantitiesAtOnePriceAccumulate) {
  Info.AddSaleEntrust(400, 10.5);
  Info.AddSaleEntrust(700, 10.50);
  Info.AddSaleEntrust(100, std::nextafter(10.5, 11.0));  // other bits, the same key text "10.5"
  Info.AddBuyEntrust(1000, 10.45);
  EXPECT_TRUE(Analyse(0));
  EXPECT_EQ(Best.iBestSaleAmount, 1200);
  EXPECT_DOUBLE_EQ(Best.dBestSalePrice, 10.5);
  Info.ClearLists();
  // Best still holds the former result, so the 0 below shows that a new analysis overwrites it.
  EXPECT_FALSE(Analyse(0));
  EXPECT_EQ(Best.iBestSaleAmount, 0);
}

TEST_F(AnalysisTest, LevelBeyondThirtyTwoBitsStaysInTheWalk) {
  constexpr int kMost = 2147483647;  // a level of kMost + 1 at 10.00, fed in two parts
  const struct {
    const char* What;
    bool Dealt;  // the level's quantity dealt rather than resting
    bool Offer;
    bool Met;
  } cases[] = {
      {"resting, met", false, true, true},
      {"resting, best resting level", false, false, false},
      {"dealt, counted as resting", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Info.ClearLists();
    if (c.Dealt) {
      Info.AddBuyEntrust(0, 10.00);
      Info.AddBuyDeal(kMost, 10.00);
      Info.AddBuyDeal(1, 10.00);
    } else {
      Info.AddBuyEntrust(kMost, 10.00);
      Info.AddBuyEntrust(1, 10.00);
    }
    // If the level at 10.00 were lost to a sum that wrapped to a negative int, this one would be
    // found instead.
    Info.AddBuyEntrust(1000, 9.99);
    if (c.Offer) Info.AddSaleEntrust(1000, 10.05);
    EXPECT_EQ(c.Met, Analyse(c.Dealt ? 1 : 0));
    EXPECT_DOUBLE_EQ(Best.dBestBuyPrice, 10.00);
    EXPECT_EQ(Best.iBestBuyAmount, kMost);  // the most the result holds
    // The amount is capped, but the balance is taken from the full 2147483648.
    EXPECT_DOUBLE_EQ(Best.dBestBuyBalance, 2147483648.0 * 10.00);
  }
}

TEST_F(AnalysisTest, PriceLimits) {
  const struct {
    double last, up, down, bid, offer;
    bool upLimit, downLimit;
  } cases[] = {
      {11.00, 11.00, 9.00, 10.99, 11.00, true, false},
      {9.00, 11.00, 9.00, 9.00, 9.01, false, true},
      {0, 11.00, 9.00, 11.00, 0, true, false},    // no trade yet, bid at the up limit
      {0, 11.00, 9.00, 0, 9.00, false, true},     // no trade yet, offer at the down limit
      {0, 0, 0, 0, 0, false, false},              // no quote at all
      {10.00, 11.00, 9.00, 11.00, 9.00, false, false},
  };
  // Once there was a trade the last price decides, so bid 11.00 and offer 9.00 in the final row do
  // not count at a last price of 10.00. A row of zeros must not pass as a price equal to its
  // limit.
  for (const auto& c : cases) {
    TBaseInfoRecord base;
    base.en_last_price = c.last;
    base.en_uplimited_price = c.up;
    base.en_downlimited_price = c.down;
    base.en_buyprice1 = c.bid;
    base.en_saleprice1 = c.offer;
    Info.SetBaseInfo(base, kPhaseContinuous);
    EXPECT_EQ(Info.IsUpLimit(), c.upLimit) << c.last << " " << c.bid;
    EXPECT_EQ(Info.IsDownLimit(), c.downLimit) << c.last << " " << c.offer;
  }
}

TEST(AnalysisSort, PriceThatIsNoNumberRaises) {
  TStringList list;
  // The comparer converts the key before the equals sign, and its error passes out through
  // CustomSort.
  list.Add("10=1");
  list.Add("x=2");
  EXPECT_THROW(list.CustomSort(&TEntrustAnalysisInfo::CompareBuyPrice), EConvertError);
}

}  // namespace
