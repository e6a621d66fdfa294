// Batch quotes replayed from a CSV file: a header naming the columns the
// quote service answers (vc_report_code, c_market_no, c_stop_flag,
// en_uplimited_price, en_downlimited_price, en_last_price, en_buyprice1,
// en_saleprice1; any order) and optionally "time" (hhmmss, the time of day
// from which the row holds), then one row per security and time: c_stop_flag
// "0" (trading) or "1" or "3" (suspended), no price below 0.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "peers/tuxedo/TuxDomainServer.h"

struct TTimedQuote {
  int Time = 0;  // hhmmss; 0 when the file has no time column
  tuxdomain::TQuoteRow Quote;
  int Line = 0;  // of the file, from 1
};

// How a security is named in Known below: "code|market".
std::string QuoteSecurityKey(const std::string& Code, const std::string& Market);

// Raises Exception naming the file and line of the first problem: besides
// the file's own, a security not among Known (QuoteSecurityKey).
std::vector<TTimedQuote> LoadQuoteFile(const std::string& FileName, const std::set<std::string>& Known);
std::vector<TTimedQuote> ParseQuoteText(const std::string& Text, const std::string& Source);
void CheckQuotedSecurities(const std::vector<TTimedQuote>& Quotes, const std::set<std::string>& Known,
                           const std::string& Source);

// Per security, the latest row whose time is at or before Now (hhmmss).
std::vector<tuxdomain::TQuoteRow> QuotesAt(const std::vector<TTimedQuote>& Quotes, int Now);
