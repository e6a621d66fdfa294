// Shared values of the report task: the trading phases and the tolerant real
// comparisons of the host's function library.
#pragma once

#include "host_services/uHostFunctions.h"

// Trading phases, from the database time as hhmmss.
constexpr int kPhaseNone = 0;
constexpr int kPhaseOpenAuction = 1;
constexpr int kPhaseCloseAuction = 2;
constexpr int kPhaseContinuous = 3;

// Phase of a time of day: opening auction up to 09:20:00, closing auction
// 14:57:00..14:58:00, continuous trading 09:30:00..14:57:00 (14:57:00 itself
// already closing), none otherwise.
int ZaredPhaseOf(int hhmmss);

// The four hhmmss bounds of the market's trading hours.
struct TMarketTime {
  int l_morning_open_time = 0;
  int l_morning_close_time = 0;
  int l_afternoon_open_time = 0;
  int l_afternoon_close_time = 0;
};

// Within the morning or afternoon session, both ends included.
bool IsWithinTradingHours(const TMarketTime& market, int hhmmss);

// Tolerant comparisons of the host's function library.
using HostFunctions::FEqual;
using HostFunctions::FLessEqual;
using HostFunctions::FMoreEqual;
using HostFunctions::FMoreThan;
