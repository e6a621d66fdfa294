// The header line of a quote replay file that names every column the quote
// service answers, without its line end.
#pragma once

#include <string>

inline const std::string kQuoteHeader =
    "vc_report_code,c_market_no,c_stop_flag,en_uplimited_price,en_downlimited_price,en_last_price,"
    "en_buyprice1,en_saleprice1";
