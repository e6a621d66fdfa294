/*
 * Turns CSV text into a list of timed quotes and picks from that list the rows that hold at a
 * given moment. LoadQuoteFile reads the whole file, lets ParseQuoteText check it line by line, and
 * only then has CheckQuotedSecurities compare each row with the known securities, so a caller gets
 * the complete list or an exception, and a format error is reported before an unknown security.
 * QuotesAt runs later on the finished list, as often as the clock moves on, and does no checking
 * of its own.
 */
#include "peers/host/vobhost/QuoteFile.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/rtl/SysUtils.h"

namespace {

std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells = SplitText(line, ',');
  for (std::string& cell : cells) cell = Trim(cell);
  return cells;
}

// The order must match the array in TextField: the parser uses one index for both the column name
// and the field it fills.
const char* const kTextColumns[] = {"vc_report_code", "c_market_no", "c_stop_flag"};
// Paired by index with the array in PriceField, so a new price needs an entry in both and a higher
// loop bound in ParseQuoteText.
const char* const kPriceColumns[] = {"en_uplimited_price", "en_downlimited_price", "en_last_price",
                                     "en_buyprice1", "en_saleprice1"};

// The index is not checked and must be 0 to 4. The pointer leads into the caller's row and lives
// only as long as that row.
double* PriceField(tuxdomain::TQuoteRow& row, int index) {
  double* fields[] = {&row.en_uplimited_price, &row.en_downlimited_price, &row.en_last_price, &row.en_buyprice1,
                      &row.en_saleprice1};
  return fields[index];
}

std::string* TextField(tuxdomain::TQuoteRow& row, int index) {
  std::string* fields[] = {&row.vc_report_code, &row.c_market_no, &row.c_stop_flag};
  return fields[index];
}

std::string SecurityKey(const tuxdomain::TQuoteRow& row) {
  return QuoteSecurityKey(row.vc_report_code, row.c_market_no);
}

std::string SecurityName(const tuxdomain::TQuoteRow& row) {
  return tuxdomain::ValueExcerpt(row.vc_report_code) + " in market " + tuxdomain::ValueExcerpt(row.c_market_no);
}

}  // namespace

std::string QuoteSecurityKey(const std::string& Code, const std::string& Market) { return Code + "|" + Market; }

std::vector<TTimedQuote> ParseQuoteText(const std::string& Text, const std::string& Source) {
  std::istringstream in(Text);
  std::string line;
  int lineNo = 0;
  std::map<std::string, size_t> columns;
  std::map<std::pair<std::string, int>, int> firstLines;  // security and time: the line
  std::vector<TTimedQuote> quotes;
  // Takes lineNo by reference, so the message names the line being read at the moment of the call,
  // as in "quotes.csv:3: empty vc_report_code".
  auto fail = [&](const std::string& why) {
    throw Exception(Source + ":" + IntToStr(lineNo) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // getline strips only the line feed, and LoadQuoteFile reads in binary mode, so the carriage
    // return of a CRLF file is still here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    const std::vector<std::string> cells = SplitCsvLine(line);
    // An empty column map means the header is still to come: the first line that is not blank
    // becomes the header. Names are matched in lower case, and unknown columns are accepted and
    // ignored.
    if (columns.empty()) {
      for (size_t i = 0; i < cells.size(); ++i) columns[LowerCase(cells[i])] = i;
      for (const char* name : kTextColumns)
        if (!columns.count(name)) fail(std::string("missing column ") + name);
      for (const char* name : kPriceColumns)
        if (!columns.count(name)) fail(std::string("missing column ") + name);
      continue;
    }
    if (cells.size() != columns.size()) fail("expected " + IntToStr(columns.size()) + " values");
    TTimedQuote quote;
    quote.Line = lineNo;
    for (int i = 0; i < 3; ++i) *TextField(quote.Quote, i) = cells[columns[kTextColumns[i]]];
    // The flags the task tells apart: "1" and "3" are both suspended.
    const std::string& stopFlag = quote.Quote.c_stop_flag;
    if (stopFlag != "0" && stopFlag != "1" && stopFlag != "3")
      fail("c_stop_flag is 0 (trading), 1 or 3 (suspended), not " + tuxdomain::ValueExcerpt(stopFlag));
    for (int i = 0; i < 5; ++i) {
      const std::string& cell = cells[columns[kPriceColumns[i]]];
      double& price = *PriceField(quote.Quote, i);
      if (!TryStrToFloat(cell, price)) fail("not a price: " + tuxdomain::ValueExcerpt(cell));
      if (price < 0) fail(std::string("a price below 0 in ") + kPriceColumns[i] + ": " + tuxdomain::ValueExcerpt(cell));
    }
    // Without a time column Time stays 0, so each row holds from midnight on.
    if (columns.count("time")) {
      const std::string& cell = cells[columns["time"]];
      if (!TryStrToInt(cell, quote.Time) || quote.Time < 0 || quote.Time > 235959) fail("not a time hhmmss: " + tuxdomain::ValueExcerpt(cell));
    }
    if (quote.Quote.vc_report_code.empty()) fail("empty vc_report_code");
    // emplace leaves an existing entry alone, so on a duplicate first->second is still the earlier
    // line. The same security may return at another time, but in a file without times it can
    // appear only once.
    const auto [first, isNew] = firstLines.emplace(std::make_pair(SecurityKey(quote.Quote), quote.Time), lineNo);
    if (!isNew)
      fail(SecurityName(quote.Quote) + " is quoted twice" +
           (columns.count("time") ? " at time " + IntToStr(quote.Time) : std::string()) + ", first on line " +
           IntToStr(first->second));
    quotes.push_back(std::move(quote));
  }
  if (columns.empty()) throw Exception(Source + ": no header line");
  return quotes;
}

void CheckQuotedSecurities(const std::vector<TTimedQuote>& Quotes, const std::set<std::string>& Known,
                           const std::string& Source) {
  for (const TTimedQuote& quote : Quotes)
    if (!Known.count(SecurityKey(quote.Quote)))
      throw Exception(Source + ":" + IntToStr(quote.Line) + ": no security " + SecurityName(quote.Quote) +
                      " in the database");
}

std::vector<TTimedQuote> LoadQuoteFile(const std::string& FileName, const std::set<std::string>& Known) {
  std::ifstream file(FileName, std::ios::binary);
  if (!file) throw Exception("cannot read quote file " + FileName);
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<TTimedQuote> quotes = ParseQuoteText(text.str(), FileName);
  CheckQuotedSecurities(quotes, Known, FileName);
  return quotes;
}

// Rows may come in any order. With rows of one security at 93000 and 100000, Now 95959 gives the
// first and Now 100000 the second; at 92959 the security is left out altogether. The result is
// sorted by the key, not by the order of the file.
std::vector<tuxdomain::TQuoteRow> QuotesAt(const std::vector<TTimedQuote>& Quotes, int Now) {
  // Points into Quotes rather than copying, which holds because the list does not change during
  // the call.
  std::map<std::string, const TTimedQuote*> latest;
  for (const TTimedQuote& quote : Quotes) {
    if (quote.Time > Now) continue;
    const std::string key = quote.Quote.vc_report_code + "|" + quote.Quote.c_market_no;
    auto found = latest.find(key);
    if (found == latest.end() || found->second->Time <= quote.Time) latest[key] = &quote;
  }
  std::vector<tuxdomain::TQuoteRow> rows;
  for (const auto& entry : latest) rows.push_back(entry.second->Quote);
  return rows;
}
