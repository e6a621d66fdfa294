/*
 * Checks the text of the SQL statements and of the report record without running anything against
 * a database. Statements are split at their line ends and compared by line number and line count,
 * so an added or moved line fails here even if the SQL means the same. Builders that carry the
 * business date take it from the global InitDate, which a scope object sets for the length of a
 * test.
 */
#include "report_task/uSQL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "report_task/uRecordDeclare.h"

namespace {

// Empty parts are kept, so n separators give n + 1 parts. Line counts and empty record fields
// depend on this.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

class InitDateScope {
 public:
  explicit InitDateScope(int32_t date) { InitDate = date; }
  ~InitDateScope() { InitDate = 0; }
};

TEST(GetInitReportDetailSQL, CarriesTheDateTwiceAndQuotesTheInterCode) {
  InitDateScope date(20260105);
  const auto lines = Split(GetInitReportDetailSQL(""), "\r\n");
  ASSERT_EQ(22u, lines.size());
  EXPECT_EQ("insert into tcl_pelqvobreportdetail", lines[0]);
  EXPECT_EQ("select 20260105, ta.vc_inter_code, '0', 0,0, 0, 0, 0, 0, 0,0,'0','0', 0,0,0,0,0,0,0", lines[17]);
  EXPECT_EQ("                     and tb.l_date(+) = 20260105)", lines[21]);

  // A code adds one line at the end, 23 in place of 22, and a quote inside it is doubled.
  const auto withCode = Split(GetInitReportDetailSQL("O'K"), "\r\n");
  ASSERT_EQ(23u, withCode.size());
  EXPECT_EQ("and ta.vc_inter_code = 'O''K'", withCode[22]);
}

TEST(GetBaseInfoSQL, JoinsTheReportRowOfTheInitialDateOnly) {
  InitDateScope date(20260105);
  const auto lines = Split(GetBaseInfoSQL(), "\r\n");
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ("  left join tcl_pelqvobreportdetail c  on a.vc_inter_code = c.vc_inter_code ", lines[5]);
  // The date belongs to the join and not to a where clause, which would drop securities without a
  // row of that day.
  EXPECT_EQ("   and c.l_date = 20260105", lines[6]);
}

TEST(Statements, HaveTheirLineStructure) {
  EXPECT_EQ("select to_char(sysdate,'hh24miss') time_now from dual", GetNowTimeSQL());
  EXPECT_EQ(" where ta.c_market_no = 'j' ", Split(GetMarketTimeSQL(), "\r\n").back());
  const auto total = Split(GetEntrustTotalSQL(), "\r\n");
  ASSERT_EQ(17u, total.size());
  EXPECT_EQ(" where a.vc_inter_code = b.vc_inter_code(+)", total.back());
}

TEST(FormatReportRecord, WritesFieldsInProcedureOrder) {
  TAddReportRecord zero;
  // The two empty fields after thirteen zeros are the texts for the security code and c_quote_now.
  EXPECT_EQ("0|0|0|0|0|0|0|0|0|0|0|0|0|||0|0|0|0", FormatReportRecord(zero));

  TAddReportRecord r;
  r.vc_inter_code = "X";
  r.l_unentrust_time = -3;
  r.l_quoted_time = 1;
  r.l_exempt_time = 2;
  r.c_open_quoted_flag = 1;
  r.c_close_quoted_flag = 0;
  r.en_best_buy_price = 10.5;
  r.l_best_prebuy_amount = 300;
  r.en_best_sale_price = 10.6;
  r.l_best_presale_amount = 400;
  // Small numbers switch to exponent form, here 1E-6, and a third is cut at 15 digits.
  r.en_best_price_ratio = 0.000001;
  r.en_time_net_price = 0.3;
  r.l_ent_amount = 5000;
  r.l_deal_amount = 700;
  r.c_quote_now = "1";
  r.en_best_buy_balance = 3150;
  r.en_best_sale_balance = 4240;
  r.l_zared_time = 3;
  r.en_time_net_rate = 1.0 / 3;
  const auto fields = Split(FormatReportRecord(r), "|");
  ASSERT_EQ(19u, fields.size());
  EXPECT_EQ((std::vector<std::string>{"-3", "1", "2", "1", "0", "10.5", "300", "10.6", "400", "1E-6", "0.3",
                                      "5000", "700", "X", "1", "3150", "4240", "3", "0.333333333333333"}),
            fields);
}

}  // namespace
