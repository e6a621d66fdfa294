#include "peers/host/reportproc/ReportProc.h"

#include <set>
#include <vector>

#include "platform/data/DatabaseServices.h"
#include "platform/data/DbSession.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kFieldsPerLine = 19;

// One batch line, fields in the order the task writes them.
struct TReportLine {
  int32_t UnentrustTime = 0;
  int32_t QuotedTime = 0;
  int32_t ExemptTime = 0;
  int32_t OpenQuotedFlag = 0;
  int32_t CloseQuotedFlag = 0;
  double BestBuyPrice = 0;
  int32_t BestBuyAmount = 0;
  double BestSalePrice = 0;
  int32_t BestSaleAmount = 0;
  double BestPriceRatio = 0;
  double TimeNetPrice = 0;
  int32_t EntAmount = 0;
  int32_t DealAmount = 0;
  std::string InterCode;
  std::string QuoteNow;
  double BestBuyBalance = 0;
  double BestSaleBalance = 0;
  int32_t ZaredTime = 0;
  double TimeNetRate = 0;
};

bool ParseInt(const std::string& text, int32_t& value) {
  int parsed = 0;
  if (!TryStrToInt(text, parsed)) return false;
  value = parsed;
  return true;
}

bool ParseLine(const std::string& text, TReportLine& line) {
  const std::vector<std::string> f = SplitText(text, '|');
  if (f.size() != kFieldsPerLine) return false;
  line.InterCode = f[13];
  line.QuoteNow = f[14];
  return !line.InterCode.empty() && ParseInt(f[0], line.UnentrustTime) && ParseInt(f[1], line.QuotedTime) &&
         ParseInt(f[2], line.ExemptTime) && ParseInt(f[3], line.OpenQuotedFlag) &&
         ParseInt(f[4], line.CloseQuotedFlag) && TryStrToFloat(f[5], line.BestBuyPrice) &&
         ParseInt(f[6], line.BestBuyAmount) && TryStrToFloat(f[7], line.BestSalePrice) &&
         ParseInt(f[8], line.BestSaleAmount) && TryStrToFloat(f[9], line.BestPriceRatio) &&
         TryStrToFloat(f[10], line.TimeNetPrice) && ParseInt(f[11], line.EntAmount) &&
         ParseInt(f[12], line.DealAmount) && TryStrToFloat(f[15], line.BestBuyBalance) &&
         TryStrToFloat(f[16], line.BestSaleBalance) && ParseInt(f[17], line.ZaredTime) &&
         TryStrToFloat(f[18], line.TimeNetRate);
}

// The batch's lines, or false when the text does not hold exactly Count
// well-formed lines each ended by ";".
bool ParseBatch(const std::string& batch, int count, std::vector<TReportLine>& lines) {
  if (count <= 0 || batch.empty() || batch.back() != ';') return false;
  std::vector<std::string> texts = SplitText(batch.substr(0, batch.size() - 1), ';');
  if (static_cast<int>(texts.size()) != count) return false;
  lines.resize(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    if (!ParseLine(texts[i], lines[i])) return false;
  return true;
}

int32_t BusinessDate(TDbSession& session) {
  const TDbRows rows = session.Query("select l_init_date from tsysteminfo", {});
  if (rows.Rows.empty()) throw Exception("tsysteminfo has no business date");
  return rows.Rows.front().front().AsInteger();
}

// The batch's securities that have a row of the day, looked up by key: a
// batch reads its own rows, not the whole day.
std::set<std::string> DayRowsOf(TDbSession& session, int32_t day, const std::vector<TReportLine>& lines) {
  std::string sql = "select vc_inter_code from tcl_pelqvobreportdetail where l_date = ? and vc_inter_code in (";
  TDbParams params{TDbParam(Variant(day))};
  params.reserve(lines.size() + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    sql += i ? ",?" : "?";
    params.emplace_back(Variant(lines[i].InterCode));
  }
  const TDbRows rows = session.Query(sql + ")", params);
  std::set<std::string> codes;
  for (const auto& row : rows.Rows) codes.insert(row.front().AsString());
  return codes;
}

// The day's rows of a batch in one statement: every row exists (checked
// before), so each line updates its row, the increments added to the totals.
const char* const kRowColumns =
    "(l_date, vc_inter_code, l_unentrust_time, l_total_quoted_time, l_total_unused_time, c_open_quoted_flag,"
    " c_close_quoted_flag, en_best_buy_price, l_best_prebuy_amount, en_best_sale_price, l_best_presale_amount,"
    " en_best_price_ratio, en_sum_time_net_price, l_entrust_amount, l_busin_amount, c_quote_now,"
    " en_best_buy_balance, en_best_sale_balance, l_totaltrade_time, en_sum_time_net_rate)";
constexpr int kRowValues = 20;
const char* const kUpdateRows =
    " on conflict (l_date, vc_inter_code) do update set"
    " l_unentrust_time = excluded.l_unentrust_time,"
    " l_total_quoted_time = nvl(tcl_pelqvobreportdetail.l_total_quoted_time, 0) + excluded.l_total_quoted_time,"
    " l_total_unused_time = nvl(tcl_pelqvobreportdetail.l_total_unused_time, 0) + excluded.l_total_unused_time,"
    " c_open_quoted_flag = excluded.c_open_quoted_flag,"
    " c_close_quoted_flag = excluded.c_close_quoted_flag,"
    " en_best_buy_price = excluded.en_best_buy_price,"
    " l_best_prebuy_amount = excluded.l_best_prebuy_amount,"
    " en_best_sale_price = excluded.en_best_sale_price,"
    " l_best_presale_amount = excluded.l_best_presale_amount,"
    " en_best_price_ratio = excluded.en_best_price_ratio,"
    " en_sum_time_net_price = nvl(tcl_pelqvobreportdetail.en_sum_time_net_price, 0) + excluded.en_sum_time_net_price,"
    " l_entrust_amount = excluded.l_entrust_amount,"
    " l_busin_amount = excluded.l_busin_amount,"
    " c_quote_now = excluded.c_quote_now,"
    " en_best_buy_balance = excluded.en_best_buy_balance,"
    " en_best_sale_balance = excluded.en_best_sale_balance,"
    " l_totaltrade_time = nvl(tcl_pelqvobreportdetail.l_totaltrade_time, 0) + excluded.l_totaltrade_time,"
    " en_sum_time_net_rate = nvl(tcl_pelqvobreportdetail.en_sum_time_net_rate, 0) + excluded.en_sum_time_net_rate";

void UpdateRows(TDbSession& session, int32_t day, const std::vector<TReportLine>& lines) {
  std::string sql = std::string("insert into tcl_pelqvobreportdetail ") + kRowColumns + " values ";
  TDbParams params;
  params.reserve(lines.size() * kRowValues);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TReportLine& l = lines[i];
    sql += i ? ", (" : "(";
    for (int v = 0; v < kRowValues; ++v) sql += v ? ", ?" : "?";
    sql += ")";
    for (Variant value : {Variant(day), Variant(l.InterCode), Variant(l.UnentrustTime), Variant(l.QuotedTime),
                          Variant(l.ExemptTime), Variant(IntToStr(l.OpenQuotedFlag)),
                          Variant(IntToStr(l.CloseQuotedFlag)), Variant(l.BestBuyPrice), Variant(l.BestBuyAmount),
                          Variant(l.BestSalePrice), Variant(l.BestSaleAmount), Variant(l.BestPriceRatio),
                          Variant(l.TimeNetPrice), Variant(l.EntAmount), Variant(l.DealAmount), Variant(l.QuoteNow),
                          Variant(l.BestBuyBalance), Variant(l.BestSaleBalance), Variant(l.ZaredTime),
                          Variant(l.TimeNetRate)})
      params.emplace_back(std::move(value));
  }
  session.Execute(sql + kUpdateRows, params);
}

}  // namespace

int UpdateReportDetail(TDbSession& Session, const std::string& Batch, int Count) {
  std::vector<TReportLine> lines;
  if (!ParseBatch(Batch, Count, lines)) return kReportProcMalformed;
  const int32_t day = BusinessDate(Session);
  const std::set<std::string> dayRows = DayRowsOf(Session, day, lines);
  for (const TReportLine& line : lines)
    if (!dayRows.count(line.InterCode)) return kReportProcUnknownRow;
  UpdateRows(Session, day, lines);
  return kReportProcOk;
}

void RegisterReportProcedure() {
  RegisterStoredProcedure("sp_update_pelqvobreportdetail",
                          [](TDbSession& session, const std::vector<Variant>& inputs) -> Variant {
                            if (inputs.size() != 2) return Variant(int32_t{kReportProcMalformed});
                            int count = 0;
                            if (!TryStrToInt(inputs[1].AsString(), count))
                              return Variant(int32_t{kReportProcMalformed});
                            return Variant(int32_t{UpdateReportDetail(session, inputs[0].AsString(), count)});
                          });
}
