/*
 * Builds the SQL texts the task runs and the text form of one report record. The functions only
 * return strings; running them is left to the caller. Two statements embed the shared InitDate at
 * the moment they are built, so the date has to be loaded before them.
 */
#include "report_task/uSQL.h"

#include <initializer_list>
#include <iterator>

#include "platform/rtl/SysUtils.h"
#include "report_task/uRecordDeclare.h"

// Set by TTaskMain::LoadInitDate and put back to 0 by ClearRunState at the start of a run.
int32_t InitDate = 0;

std::string JoinSqlLines(const std::vector<std::string>& Lines) {
  std::string text;
  for (const auto& line : Lines) {
    // The break goes before a line and only once there is text, so the result has none at its end:
    // "a" and "b" give "a", CR LF, "b".
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string GetInitReportDetailSQL(const std::string& InterCode) {
  // The insert names 20 columns and the select gives 20 values in the same order; add or remove
  // them in pairs. The subquery finds the securities that already have a row for the date, so a
  // second run on the same day adds none for them.
  const std::string d = IntToStr(InitDate);
  std::string sql = JoinSqlLines({
      "insert into tcl_pelqvobreportdetail",
      "(l_date,",
      "  vc_inter_code,",
      "  c_quote_now,",
      "  l_best_prebuy_amount,",
      "  l_best_presale_amount,",
      "  en_best_buy_price,",
      "  en_best_sale_price,",
      "  en_best_price_ratio,",
      "  l_unentrust_time,",
      "  l_total_quoted_time,",
      "  l_total_unused_time,",
      "  c_open_quoted_flag,",
      "  c_close_quoted_flag,",
      "  en_sum_time_net_price,",
      "  l_entrust_amount,",
      "  l_busin_amount,en_best_buy_balance,en_best_sale_balance,en_sum_time_net_rate,l_totaltrade_time)",
      "select " + d + ", ta.vc_inter_code, '0', 0,0, 0, 0, 0, 0, 0,0,'0','0', 0,0,0,0,0,0,0",
      "              from tcl_pelqvobaccount ta",
      "             where ta.vc_inter_code not in (select ta.vc_inter_code from tcl_pelqvobaccount ta, "
      "tcl_pelqvobreportdetail tb",
      "                   where ta.vc_inter_code = tb.vc_inter_code",
      "                     and tb.l_date(+) = " + d + ")",
  });
  // The subquery is closed by now, so this condition joins the outer where clause.
  if (!InterCode.empty()) sql += "\r\nand ta.vc_inter_code = " + QuotedStr(InterCode);
  return sql;
}

std::string GetNowTimeSQL() { return "select to_char(sysdate,'hh24miss') time_now from dual"; }

std::string GetCombiSQL() { return "select unique ta.l_marketcombi_id from tcl_pelqvobaccount ta"; }

std::string GetBaseInfoSQL() {
  // The inner join drops account securities unknown to tstockinfo. The date test sits in the on
  // clause, not in a where clause, so a security without a row for the day is kept and nvl turns
  // its missing values into 0.
  return JoinSqlLines({
      "select a.*, b.vc_report_code, b.c_market_no, b.c_stop_flag,",
      " nvl(c.c_open_quoted_flag, '0') c_open_quoted_flag,",
      " nvl(c.l_unentrust_time, 0) l_unentrust_time ",
      "  from tcl_pelqvobaccount a ",
      "  inner join tstockinfo b  on a.vc_inter_code = b.vc_inter_code  ",
      "  left join tcl_pelqvobreportdetail c  on a.vc_inter_code = c.vc_inter_code ",
      "   and c.l_date = " + IntToStr(InitDate),
  });
}

std::string GetMarketTimeSQL() {
  return JoinSqlLines({
      "select ta.l_morning_open_time,",
      "       ta.l_morning_close_time,",
      "       ta.l_afternoon_open_time,",
      "       ta.l_afternoon_close_time",
      "  from tmarketinfo ta",
      " where ta.c_market_no = 'j' ",
  });
}

std::string GetInitDateSQL() { return "select a.l_init_date from tsysteminfo a "; }

// Each table's day totals are summed first and only then joined with the
// account table, so the join meets one row per security instead of every
// order and deal of the day. Summing the joined totals again keeps the
// result of the join on the raw rows, an account row counting once per match.
std::string GetEntrustTotalSQL() {
  // The outer join starts from the orders: a security with counted orders but no deals gets a deal
  // total of 0, while one with deals but no counted orders gives no row at all.
  return JoinSqlLines({
      "select a.vc_inter_code, nvl(a.l_ent_amount,0) l_ent_amount, nvl(b.l_deal_amount,0) l_deal_amount",
      "  from (select ta.vc_inter_code,",
      "               sum(ta.l_ent_amount) l_ent_amount",
      "          from (select vc_inter_code, sum(l_entrust_amount) l_ent_amount",
      "                  from tentrusts",
      "                 where c_entrust_status in ('4', '6', '7', '9')",
      "                 group by vc_inter_code) ta, tcl_pelqvobaccount tb",
      "         where ta.vc_inter_code = tb.vc_inter_code",
      "         group by ta.vc_inter_code) a,",
      "       (select ta.vc_inter_code,",
      "               sum(ta.l_deal_amount) l_deal_amount",
      "          from (select vc_inter_code, sum(l_deal_amount) l_deal_amount",
      "                  from trealdeal",
      "                 group by vc_inter_code) ta, tcl_pelqvobaccount tb",
      "         where ta.vc_inter_code = tb.vc_inter_code",
      "         group by ta.vc_inter_code) b",
      " where a.vc_inter_code = b.vc_inter_code(+)",
  });
}

std::string FormatReportRecord(const TAddReportRecord& r) {
  // The position is the only thing that identifies a field, and it differs from the declaration
  // order of the record: the security code comes 14th. An empty text still keeps its place between
  // two bars.
  const std::string fields[] = {
      IntToStr(r.l_unentrust_time),      IntToStr(r.l_quoted_time),         IntToStr(r.l_exempt_time),
      IntToStr(r.c_open_quoted_flag),    IntToStr(r.c_close_quoted_flag),   FloatToStr(r.en_best_buy_price),
      IntToStr(r.l_best_prebuy_amount),  FloatToStr(r.en_best_sale_price),  IntToStr(r.l_best_presale_amount),
      FloatToStr(r.en_best_price_ratio), FloatToStr(r.en_time_net_price),   IntToStr(r.l_ent_amount),
      IntToStr(r.l_deal_amount),         r.vc_inter_code,                   r.c_quote_now,
      FloatToStr(r.en_best_buy_balance), FloatToStr(r.en_best_sale_balance), IntToStr(r.l_zared_time),
      FloatToStr(r.en_time_net_rate),
  };
  std::string line;
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) line += "|";
    line += fields[i];
  }
  return line;
}
