// What the demo host refuses in a quote replay file, each with file:line:
// a stop flag the file does not know, a price below 0, a security quoted
// twice at one time, a security the database does not hold.
#include <gtest/gtest.h>

#include "peers/host/vobhost/QuoteFile.h"
#include "platform/rtl/SysUtils.h"
#include "tests/peers/host/vobhost/QuoteHeader.h"

namespace {

const std::string kRow = "830001,j,0,13,7,10.05,10,10.1\n";

std::string RefusalOf(const std::string& text, const std::set<std::string>& known = {"830001|j", "830002|j"}) {
  try {
    CheckQuotedSecurities(ParseQuoteText(text, "q.csv"), known, "q.csv");
  } catch (const Exception& e) {
    return e.Message();
  }
  return "accepted";
}

TEST(QuoteFileRefusal, EachProblemNamesItsLine) {
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      {kQuoteHeader + "\n830001,j,2,13,7,10,10,10.1\n", "q.csv:2: c_stop_flag is 0 (trading), 1 or 3 (suspended), not 2"},
      {kQuoteHeader + "\n830001,j,,13,7,10,10,10.1\n", "q.csv:2: c_stop_flag is 0 (trading), 1 or 3 (suspended), not "},
      {kQuoteHeader + "\n" + kRow + "830002,j,0,13,7,-0.01,10,10.1\n", "q.csv:3: a price below 0 in en_last_price: -0.01"},
      {kQuoteHeader + "\n830001,j,0,13,-7,10,10,10.1\n", "q.csv:2: a price below 0 in en_downlimited_price: -7"},
      {kQuoteHeader + "\n" + kRow + "830002,j,0,26,14,20,20,20.1\n" + kRow,
       "q.csv:4: 830001 in market j is quoted twice, first on line 2"},
      {kQuoteHeader + ",time\n830001,j,0,13,7,10,10,10.1,93000\n830001,j,0,13,7,10,10,10.1,93010\n"
                 "830001,j,1,13,7,10,10,10.1,93000\n",
       "q.csv:4: 830001 in market j is quoted twice at time 93000, first on line 2"},
      {kQuoteHeader + "\n" + kRow + "839999,j,0,13,7,10,10,10.1\n", "q.csv:3: no security 839999 in market j in the database"},
      {kQuoteHeader + "\n830001,1,0,13,7,10,10,10.1\n", "q.csv:2: no security 830001 in market 1 in the database"},
  };
  for (const auto& c : cases) EXPECT_EQ(RefusalOf(c.text), c.refusal) << c.text;
}

TEST(QuoteFileRefusal, WhatTheFileKnowsIsAccepted) {
  // Every stop flag, prices of 0 (no quote), one security at three times
  // and in two markets.
  EXPECT_EQ(RefusalOf(kQuoteHeader + ",time\n830001,j,0,13,7,10,10,10.1,93000\n830001,j,1,0,0,0,0,0,93010\n"
                                "830001,j,3,0,0,0,0,0,93020\n830001,1,0,13,7,10,10,10.1,93000\n",
                      {"830001|j", "830001|1"}),
            "accepted");
}

}  // namespace
