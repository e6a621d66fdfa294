#include "report_task/uValueDefine.h"

int ZaredPhaseOf(int hhmmss) {
  const double now = hhmmss;
  if (FLessEqual(now, 92000)) return kPhaseOpenAuction;
  if (FMoreEqual(now, 145700) && FLessEqual(now, 145800)) return kPhaseCloseAuction;
  if (FMoreEqual(now, 93000) && FLessEqual(now, 145700)) return kPhaseContinuous;
  return kPhaseNone;
}

bool IsWithinTradingHours(const TMarketTime& market, int hhmmss) {
  return (market.l_morning_open_time <= hhmmss && hhmmss <= market.l_morning_close_time) ||
         (market.l_afternoon_open_time <= hhmmss && hhmmss <= market.l_afternoon_close_time);
}
