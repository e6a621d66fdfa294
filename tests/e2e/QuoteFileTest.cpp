// The demo host's quote replay file.
#include <gtest/gtest.h>

#include "peers/host/vobhost/QuoteFile.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Has no line end, so a test can add a time column or close the line itself.
const char* const kHeader =
    "vc_report_code,c_market_no,c_stop_flag,en_uplimited_price,en_downlimited_price,en_last_price,"
    "en_buyprice1,en_saleprice1";

TEST(QuoteFile, RowsByTimeOfDayLatestAtOrBeforeNow) {
  const std::string text = std::string(kHeader) + ",time\r\n" +
                           "830001,j,0,13,7,10.05,10,10.1,93000\n"
                           "830001,j,0,13,7,10.07,10.05,10.1,93010\n"
                           "830002,j,1,26,14,20,0,0,0\n";
  // Times are whole numbers hhmmss, and the row of 830002 with time 0 counts from midnight.
  const auto quotes = ParseQuoteText(text, "q.csv");
  ASSERT_EQ(quotes.size(), 3u);
  const struct {
    int now;
    size_t rows;
    double last_830001;  // 0: no row
  } cases[] = {{85959, 1, 0}, {93000, 2, 10.05}, {93009, 2, 10.05}, {93010, 2, 10.07}, {150000, 2, 10.07}};
  for (const auto& c : cases) {
    // Gives one row for each code, the latest not after now: at 93009 830001 still shows 10.05,
    // from 93010 on 10.07, and at 85959 it has no row yet.
    const auto rows = QuotesAt(quotes, c.now);
    EXPECT_EQ(rows.size(), c.rows) << c.now;
    double last = 0;
    for (const auto& row : rows)
      if (row.vc_report_code == "830001") last = row.en_last_price;
    EXPECT_DOUBLE_EQ(last, c.last_830001) << c.now;
  }
}

TEST(QuoteFile, ProblemsNameTheLine) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "q.csv: no header line"},
      {"vc_report_code,c_market_no\n", "q.csv:1: missing column c_stop_flag"},
      {std::string(kHeader) + "\n830001,j,0,13,7,10.05,10\n", "q.csv:2: expected 8 values"},
      {std::string(kHeader) + "\n830001,j,0,13,7,abc,10,10.1\n", "q.csv:2: not a price: abc"},
      {std::string(kHeader) + ",time\n\n830001,j,0,13,7,10,10,10.1,250000\n", "q.csv:3: not a time hhmmss: 250000"},
      {std::string(kHeader) + "\n830001,j,0,13,7," + std::string(100000, 'x') + ",10,10.1\n",
       "q.csv:2: not a price: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (100000 bytes)"},
  };
  for (const auto& c : cases) {
    try {
      ParseQuoteText(c.text, "q.csv");
      // Without this, a text accepted by mistake would throw nothing and the case would pass
      // unnoticed.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace
