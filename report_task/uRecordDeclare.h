// Per-security records of the engine. Both are heap objects owned by the
// string list that holds them; a new record has every field zero or empty.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Classes.h"

// Fixed data and the latest quote of one security.
struct TBaseInfoRecord : public TObject {
  std::string vc_inter_code;
  std::string vc_report_code;
  std::string c_market_no;
  std::string c_stop_flag;  // "1" and "3": suspended
  int32_t L_MARKETCOMBI_ID = 0;
  int32_t l_min_quantity = 0;
  double en_max_spread = 0;
  double en_uplimited_price = 0;
  double en_downlimited_price = 0;
  double en_last_price = 0;
  double en_buyprice1 = 0;
  double en_saleprice1 = 0;
  int32_t l_unentrust_time = 0;
  int32_t c_open_quoted_flag = 0;
  double en_continuous_ratio = 0;
  double en_auction_ratio = 0;
};

// This cycle's report of one security, in declaration order.
struct TAddReportRecord : public TObject {
  std::string vc_inter_code;
  int32_t l_unentrust_time = 0;
  int32_t l_quoted_time = 0;
  int32_t l_exempt_time = 0;
  double en_best_buy_price = 0;
  int32_t l_best_prebuy_amount = 0;
  double en_best_sale_price = 0;
  int32_t l_best_presale_amount = 0;
  double en_best_price_ratio = 0;
  int32_t c_open_quoted_flag = 0;
  int32_t c_close_quoted_flag = 0;
  int32_t l_ent_amount = 0;
  int32_t l_deal_amount = 0;
  double en_time_net_price = 0;
  std::string c_quote_now;
  double en_best_buy_balance = 0;
  double en_best_sale_balance = 0;
  int32_t l_zared_time = 0;
  double en_time_net_rate = 0;
};
