/*
 * Checks that a database can serve as the host database and formats the day's report rows as a
 * text table. CheckHostSchema probes each needed table with a select that yields no row, then
 * probes for write access, and translates database errors into messages a user can act on.
 * FormatReportTable joins the report rows with the securities' names and puts the monitor's counts
 * above them. The time helpers share the hhmmss integer form, in which 93005 stands for 09:30:05.
 */
#include "peers/host/vobhost/ReportTable.h"

#include "peers/host/vobhost/TaskHost.h"
#include "platform/data/DatabaseServices.h"
#include "platform/data/DbSession.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The tables and columns the task's statements and the report procedure use.
const struct {
  const char* Table;
  // Goes unchanged between "select" and "from", so it must stay a valid comma-separated column
  // list.
  const char* Columns;
} kNeeded[] = {
    {"tcl_pelqvobaccount", "vc_inter_code, l_marketcombi_id"},
    {"tcl_pelqvobreportdetail",
     "l_date, vc_inter_code, c_quote_now, l_best_prebuy_amount, l_best_presale_amount, en_best_buy_price,"
     " en_best_sale_price, en_best_price_ratio, l_unentrust_time, l_total_quoted_time, l_total_unused_time,"
     " c_open_quoted_flag, c_close_quoted_flag, en_sum_time_net_price, l_entrust_amount, l_busin_amount,"
     " en_best_buy_balance, en_best_sale_balance, en_sum_time_net_rate, l_totaltrade_time"},
    {"tstockinfo", "vc_inter_code, vc_report_code, c_market_no, c_stop_flag"},
    {"tmarketinfo",
     "c_market_no, l_morning_open_time, l_morning_close_time, l_afternoon_open_time, l_afternoon_close_time"},
    {"tsysteminfo", "l_init_date"},
    {"tentrusts",
     "l_entrust_serial_no, vc_inter_code, vc_report_code, c_market_no, c_entrust_direction, c_price_type,"
     " en_entrust_price, l_entrust_amount, c_entrust_status, c_cancel_flag, l_basecombi_id, l_fund_id, l_asset_id,"
     " l_batch_serial_no, l_cancel_amount, l_busin_amount"},
    {"trealdeal",
     "l_realdeal_serial_no, l_entrust_serial_no, vc_inter_code, vc_report_code, c_market_no, c_entrust_direction,"
     " l_basecombi_id, l_fund_id, l_business_time, l_deal_amount"},
    {"tentrustscombi", "l_entrust_serial_no"},
    {"tfundinfo", "l_fund_id"},
    {"tasset", "l_asset_id"},
    {"tcombi", "l_combi_id, l_asset_id"},
    {"tsysparameter", "l_serial_no, vc_value"},
    {"topconfigure", "vc_key_no1, vc_key_no2, vc_key_value"},
};

// Widths count bytes, not characters. Text that is already wide enough is returned whole, so a
// long value shifts its line instead of losing its end.
std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string LeftPad(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Zero and negative values show as "-", the mark for no price on that side.
std::string Price(double value) { return value > 0 ? Format("%.2f", value) : "-"; }

std::string ClockText(int hhmmss) { return Format("%02d:%02d:%02d", hhmmss / 10000, hhmmss / 100 % 100, hhmmss % 100); }

// A database the task cannot use, in the database's words after the cause.
Exception Unusable(const EDatabaseError& e) {
  switch (e.Fault()) {
    case TDbFault::dfReadOnly: return Exception(std::string("the database is read-only: ") + e.what());
    case TDbFault::dfLocked: return Exception(std::string("the database is locked by another connection: ") + e.what());
    case TDbFault::dfCorrupt: return Exception(std::string("the database file is damaged or no database: ") + e.what());
    // dfOther gets here only from the write probe, because the table loop of CheckHostSchema words
    // that fault itself.
    default: return Exception(std::string("the database cannot be written: ") + e.what());
  }
}

}  // namespace

void CheckHostSchema(TDbSession& Session) {
  for (const auto& needed : kNeeded) {
    try {
      // The condition is false for every row, so no data is read, yet the database must still
      // resolve the table and each column name.
      Session.Query(std::string("select ") + needed.Columns + " from " + needed.Table + " where 1 = 0", {});
    } catch (const EDatabaseError& e) {
      // Only dfOther is taken for a missing table or column. A locked or damaged file would fail
      // on the first table too and must not be reported as a wrong schema.
      if (e.Fault() != TDbFault::dfOther) throw Unusable(e);
      throw Exception(std::string("the database is no host database: table ") + needed.Table + ": " + e.what());
    }
  }
  // The task writes its report rows: a file that cannot be written fails
  // here rather than in every cycle. A delete of no row still asks for the
  // write lock.
  try {
    Session.Execute("delete from tsysparameter where 1 = 0", {});
  } catch (const EDatabaseError& e) {
    throw Unusable(e);
  }
}

// In this format "nn" is the minutes, as "mm" can mean the month. The conversion drops a leading
// zero: "091500" becomes 91500.
int DatabaseHhmmss() { return StrToInt(FormatDateTime("hhnnss", DatabaseNow())); }

// Differences must be taken in seconds, not on the hhmmss values: from 95959 to 100000 is one
// second (35999 to 36000), while plain subtraction gives 4041.
int HhmmssSeconds(int Hhmmss) { return Hhmmss / 10000 * 3600 + Hhmmss / 100 % 100 * 60 + Hhmmss % 100; }

std::string FormatReportTable(TDbSession& Session, int Cycle, int Now, const TMonitorCaptions& Monitor) {
  // The cells below are read by position, so the order of this select list and the row indexes
  // must change together. The inner join leaves out a report row whose vc_inter_code has no match
  // in tstockinfo.
  const TDbRows rows = Session.Query(
      "select s.vc_report_code, r.c_quote_now, r.en_best_buy_price, r.en_best_sale_price, r.l_unentrust_time,"
      " r.l_total_quoted_time, r.l_entrust_amount, r.l_busin_amount, s.vc_stock_name"
      " from tcl_pelqvobreportdetail r, tstockinfo s"
      " where r.vc_inter_code = s.vc_inter_code and r.l_date = (select l_init_date from tsysteminfo)"
      " order by s.vc_report_code",
      {});
  std::string out = "\n周期 " + IntToStr(Cycle) + "  数据库时间 " + ClockText(Now) + "  采样个数 " +
                    Monitor.Sample + "  停牌个数 " + Monitor.Stop + "  无效挂单个数 " + Monitor.Unuse +
                    "  有效挂单个数 " + Monitor.Effective + "\n";
  out += "证券代码  报价  买价      卖价      价差    未报价秒  已报价秒  委托量  成交量  名称\n";
  for (const auto& row : rows.Rows) {
    const double bid = row[2].AsFloat(), ask = row[3].AsFloat();
    // A spread needs both sides: bid 10.00 and ask 10.02 give "0.02", while a missing bid or ask
    // gives "-" rather than a difference from zero.
    const std::string spread = bid > 0 && ask > 0 ? Format("%.2f", ask - bid) : "-";
    // The widths follow the captions of the heading line above, so a changed width needs a changed
    // heading. The name comes last because it is not padded.
    out += Pad(row[0].AsString(), 10) + Pad(row[1].AsString() == "1" ? "是" : "否", 6) + Pad(Price(bid), 10) +
           Pad(Price(ask), 10) + Pad(spread, 8) + LeftPad(IntToStr(row[4].AsInteger()), 8) + "  " +
           LeftPad(IntToStr(row[5].AsInteger()), 8) + "  " + LeftPad(IntToStr(row[6].AsInteger()), 6) + "  " +
           LeftPad(IntToStr(row[7].AsInteger()), 6) + "  " + row[8].AsString() + "\n";
  }
  return out;
}
