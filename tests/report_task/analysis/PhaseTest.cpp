/*
 * Pins the edges of trading phases and sessions, with times as integers such as 93000 for 9:30:00;
 * the tables put times on both sides of a bound, where one second changes the answer.
 */
#include <gtest/gtest.h>

#include "report_task/uValueDefine.h"

TEST(ZaredPhase, BoundsOfEachPhase) {
  const struct {
    int time;
    int phase;
  } cases[] = {
      {0, kPhaseOpenAuction},         {91500, kPhaseOpenAuction},  {92000, kPhaseOpenAuction},
      {92001, kPhaseNone},            {92500, kPhaseNone},         {92959, kPhaseNone},
      {93000, kPhaseContinuous},      {145659, kPhaseContinuous},  {145700, kPhaseCloseAuction},
      {145800, kPhaseCloseAuction},   {145801, kPhaseNone},        {150000, kPhaseNone},
  };
  for (const auto& c : cases) EXPECT_EQ(ZaredPhaseOf(c.time), c.phase) << c.time;
}

TEST(TradingHours, BothEndsOfBothSessionsIncluded) {
  const TMarketTime market{93000, 113000, 130000, 150000};
  const struct {
    int time;
    bool trading;
  } cases[] = {{92959, false}, {93000, true},  {113000, true}, {113001, false},
               {125959, false}, {130000, true}, {150000, true}, {150001, false}};
  for (const auto& c : cases) EXPECT_EQ(IsWithinTradingHours(market, c.time), c.trading) << c.time;
}

TEST(TradingHours, UnreadHoursOnlyAdmitMidnight) {
  // All four bounds are 0 here, so both sessions shrink to the single time 0.
  const TMarketTime none{};
  EXPECT_FALSE(IsWithinTradingHours(none, 93000));
  EXPECT_TRUE(IsWithinTradingHours(none, 0));
}
