#include "peers/host/reportproc/ReportProc.h"

#include <initializer_list>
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

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool ParseInt(const std::string& text, int32_t& value) {
  int parsed = 0;
  if (!TryStrToInt(text, parsed)) return false;
  value = parsed;
  return true;
}

bool ParseLine(const std::string& text, TReportLine& line) {
  const std::vector<std::string> f = Split(text, '|');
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
  std::vector<std::string> texts = Split(batch.substr(0, batch.size() - 1), ';');
  if (static_cast<int>(texts.size()) != count) return false;
  lines.resize(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    if (!ParseLine(texts[i], lines[i])) return false;
  return true;
}

TDbParams Bound(std::initializer_list<Variant> values) { return TDbParams(values.begin(), values.end()); }

int32_t BusinessDate(TDbSession& session) {
  const TDbRows rows = session.Query("select l_init_date from tsysteminfo", {});
  if (rows.Rows.empty()) throw Exception("tsysteminfo has no business date");
  return rows.Rows.front().front().AsInteger();
}

bool HasDayRow(TDbSession& session, int32_t day, const std::string& interCode) {
  const TDbRows rows = session.Query(
      "select count(*) from tcl_pelqvobreportdetail where l_date = ? and vc_inter_code = ?",
      Bound({day, interCode}));
  return !rows.Rows.empty() && rows.Rows.front().front().AsInteger() > 0;
}

const char* const kUpdateRow =
    "update tcl_pelqvobreportdetail set"
    " l_unentrust_time = ?,"
    " l_total_quoted_time = nvl(l_total_quoted_time, 0) + ?,"
    " l_total_unused_time = nvl(l_total_unused_time, 0) + ?,"
    " c_open_quoted_flag = ?,"
    " c_close_quoted_flag = ?,"
    " en_best_buy_price = ?,"
    " l_best_prebuy_amount = ?,"
    " en_best_sale_price = ?,"
    " l_best_presale_amount = ?,"
    " en_best_price_ratio = ?,"
    " en_sum_time_net_price = nvl(en_sum_time_net_price, 0) + ?,"
    " l_entrust_amount = ?,"
    " l_busin_amount = ?,"
    " c_quote_now = ?,"
    " en_best_buy_balance = ?,"
    " en_best_sale_balance = ?,"
    " l_totaltrade_time = nvl(l_totaltrade_time, 0) + ?,"
    " en_sum_time_net_rate = nvl(en_sum_time_net_rate, 0) + ?"
    " where l_date = ? and vc_inter_code = ?";

void UpdateRow(TDbSession& session, int32_t day, const TReportLine& l) {
  session.Execute(kUpdateRow,
                  Bound({l.UnentrustTime, l.QuotedTime, l.ExemptTime, IntToStr(l.OpenQuotedFlag),
                   IntToStr(l.CloseQuotedFlag), l.BestBuyPrice, l.BestBuyAmount, l.BestSalePrice,
                   l.BestSaleAmount, l.BestPriceRatio, l.TimeNetPrice, l.EntAmount, l.DealAmount, l.QuoteNow,
                   l.BestBuyBalance, l.BestSaleBalance, l.ZaredTime, l.TimeNetRate, day, l.InterCode}));
}

}  // namespace

int UpdateReportDetail(TDbSession& Session, const std::string& Batch, int Count) {
  std::vector<TReportLine> lines;
  if (!ParseBatch(Batch, Count, lines)) return kReportProcMalformed;
  const int32_t day = BusinessDate(Session);
  for (const TReportLine& line : lines)
    if (!HasDayRow(Session, day, line.InterCode)) return kReportProcUnknownRow;
  for (const TReportLine& line : lines) UpdateRow(Session, day, line);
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
