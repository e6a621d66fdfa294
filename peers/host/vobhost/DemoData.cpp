#include "peers/host/vobhost/DemoData.h"

#include <cmath>
#include <map>

#include "platform/data/DbSession.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int32_t kCombiId = 101;
constexpr int32_t kAssetId = 11;
constexpr int32_t kFundId = 1;

struct TDemoOrder {
  int32_t SerialNo;
  const char* Direction;  // "1" buy, "2" sell
  double Price;
  int32_t Amount;
};

struct TDemoSecurity {
  const char* InterCode;
  const char* ReportCode;
  const char* Name;
  const char* StopFlag;
  double Last, Bid, Ask;
  std::vector<TDemoOrder> Orders;
};

// What each security shows: compliant ones quote 1000 or more on both sides
// within the allowed spread (the larger of 0.01 and 2% of the best offer).
const std::vector<TDemoSecurity>& Securities() {
  static const std::vector<TDemoSecurity> securities = {
      {"J830001", "830001", "合规报价一", "0", 10.05, 10.00, 10.10, {{1, "1", 10.00, 1000}, {2, "2", 10.10, 1000}}},
      {"J830002", "830002", "合规两档", "0", 20.10, 20.00, 20.20,
       {{3, "1", 20.00, 600}, {4, "1", 19.98, 600}, {5, "2", 20.20, 1200}}},
      {"J830003", "830003", "成交宽限", "0", 8.02, 8.00, 8.05, {{6, "1", 8.00, 1000}, {7, "2", 8.05, 1500}}},
      {"J830004", "830004", "价差过宽", "0", 10.00, 9.50, 10.50, {{8, "1", 9.50, 2000}, {9, "2", 10.50, 2000}}},
      {"J830005", "830005", "数量不足", "0", 5.02, 5.00, 5.05, {{10, "1", 5.00, 500}, {11, "2", 5.05, 500}}},
      {"J830006", "830006", "停牌证券", "1", 12.00, 0, 0, {{12, "1", 11.90, 1000}, {13, "2", 12.10, 1000}}},
      {"J830007", "830007", "涨停证券", "0", 13.20, 13.20, 0, {{14, "1", 13.20, 3000}}},
      {"J830008", "830008", "单边报价", "0", 6.60, 6.58, 6.62, {{15, "1", 6.58, 2000}}},
      {"J830009", "830009", "低价合规", "0", 3.02, 3.00, 3.05, {{16, "1", 3.00, 5000}, {17, "2", 3.05, 5000}}},
      {"J830010", "830010", "无挂单", "0", 15.00, 14.98, 15.02, {}},
      {"J830011", "830011", "跌停证券", "0", 7.20, 0, 7.20, {{18, "2", 7.20, 3000}}},
      {"J830012", "830012", "撤单失效", "0", 9.00, 8.98, 9.02, {{19, "1", 8.98, 1000}, {20, "2", 9.02, 1000}}},
  };
  return securities;
}

double Round2(double value) { return std::round(value * 100) / 100; }

tuxdomain::TQuoteRow QuoteOf(const TDemoSecurity& s) {
  tuxdomain::TQuoteRow row;
  row.vc_report_code = s.ReportCode;
  row.c_market_no = "j";
  row.c_stop_flag = s.StopFlag;
  // Limits 30% around the previous close, which the opening price is here;
  // the two limit securities stand at their limit.
  const std::string code = s.ReportCode;
  row.en_uplimited_price = code == "830007" ? s.Last : Round2(s.Last * 1.3);
  row.en_downlimited_price = code == "830011" ? s.Last : Round2(s.Last * 0.7);
  row.en_last_price = s.Last;
  row.en_buyprice1 = s.Bid;
  row.en_saleprice1 = s.Ask;
  return row;
}

// The columns of the host's order and deal pushes; a row names values for
// some of them, the others travel empty.
const std::vector<std::string> kEntrustPushColumns = {
    "report_serial_no", "entrust_serial_no", "entrust_direction", "close_direction", "entrust_price_type",
    "entrust_price", "entrust_amount", "report_code", "zared_seat", "stockholder_id", "entrust_balance",
    "market_no", "entrust_launch_type", "busin_class", "combi_id", "fund_id", "entrust_time", "asset_id",
    "operator_no", "invest_type", "business_date", "entrust_origin", "third_remark", "entrust_status",
    "batch_serial_no", "instance_id", "option_covered_flag", "autotrade_no", "comp_id", "algo_ordid",
    "tran_reff", "entrust_station", "entrust_ip", "entrust_dkid", "entrust_flag"};
const std::vector<std::string> kDealPushColumns = {
    "business_date", "realdeal_serial_no", "deal_no", "busin_class", "entrust_serial_no", "report_serial_no",
    "report_code", "market_no", "stockholder_id", "zared_seat", "entrust_direction", "close_type",
    "deal_time", "deal_amount", "deal_price", "deal_balance", "fund_id", "asset_id", "combi_id",
    "option_covered_flag", "entrust_status"};

std::vector<std::string> RowOf(const std::vector<std::string>& columns,
                               const std::map<std::string, std::string>& values) {
  std::vector<std::string> row;
  for (const std::string& column : columns) {
    auto found = values.find(column);
    row.push_back(found == values.end() ? "" : found->second);
  }
  return row;
}

TDbParams Bound(std::initializer_list<Variant> values) { return TDbParams(values.begin(), values.end()); }

const TDemoSecurity* SecurityByInterCode(const std::string& interCode) {
  for (const TDemoSecurity& s : Securities())
    if (interCode == s.InterCode) return &s;
  return nullptr;
}

void InsertOrder(TDbSession& session, int32_t date, const TDemoSecurity& s, const TDemoOrder& o, int time) {
  session.Execute(
      "insert into tentrusts (l_entrust_serial_no, l_report_serial_no, l_date, vc_inter_code, vc_report_code,"
      " c_market_no, c_entrust_direction, c_price_type, en_entrust_price, l_entrust_amount, en_balance,"
      " c_busin_class, l_basecombi_id, l_fund_id, l_asset_id, l_operator_no, l_entrust_time, c_entrust_status,"
      " c_cancel_flag, l_batch_serial_no, l_cancel_amount, l_busin_amount, en_busin_balance)"
      " values (?, ?, ?, ?, ?, 'j', ?, '0', ?, ?, ?, '1', ?, ?, ?, 1000, ?, '4', '0', 0, 0, 0, 0)",
      Bound({o.SerialNo, o.SerialNo, date, std::string(s.InterCode), std::string(s.ReportCode),
             std::string(o.Direction), o.Price, o.Amount, o.Price * o.Amount, kCombiId, kFundId, kAssetId, time}));
}

}  // namespace

void FillDemoDatabase(TDbSession& Session, int32_t BusinessDate, int IntervalSeconds) {
  Session.Execute("insert into tmarketinfo values ('j', 91500, 113000, 130000, 150000)", {});
  Session.Execute("insert into tsysteminfo values (?)", Bound({BusinessDate}));
  const struct {
    int32_t Serial;
    const char* Name;
    const char* Value;
  } parameters[] = {{70114, "做市最大买卖价差", "0.01"},
                    {70115, "做市最小挂单数量", "1000"},
                    {70117, "连续竞价最大价差比例(百万分之)", "20000"},
                    {70118, "集合竞价最大价差比例(百万分之)", "30000"}};
  for (const auto& p : parameters)
    Session.Execute("insert into tsysparameter values (?, ?, ?)",
                    Bound({p.Serial, std::string(p.Name), std::string(p.Value)}));
  Session.Execute("insert into topconfigure values (-1, 1000, 'pelqvobreporttask', 'collectinterval', ?, '1')",
                  Bound({IntToStr(IntervalSeconds)}));
  Session.Execute("insert into tfundinfo values (?, '做市基金')", Bound({kFundId}));
  Session.Execute("insert into tasset values (?, ?, '做市资产')", Bound({kAssetId, kFundId}));
  Session.Execute("insert into tcombi values (?, ?, ?, '做市组合')", Bound({kCombiId, kAssetId, kFundId}));
  for (const TDemoSecurity& s : Securities()) {
    Session.Execute("insert into tstockinfo values (?, ?, ?, 'j', ?)",
                    Bound({std::string(s.InterCode), std::string(s.ReportCode), std::string(s.Name),
                           std::string(s.StopFlag)}));
    Session.Execute("insert into tcl_pelqvobaccount values (?, ?)", Bound({std::string(s.InterCode), kCombiId}));
    for (const TDemoOrder& o : s.Orders) InsertOrder(Session, BusinessDate, s, o, 91500);
  }
}

TMarketSimulator::TMarketSimulator(TDbSession& Session, int32_t BusinessDate)
    : FSession(Session), FDate(BusinessDate) {
  for (const TDemoSecurity& s : Securities()) FQuotes.push_back(QuoteOf(s));
}

void TMarketSimulator::Step(int Now) {
  ++FStep;
  FLastEvent.clear();
  ConfirmPending(Now);
  MovePrices();
  // Every step a little of the low-priced offer is taken, so the day's
  // deal total grows; the rest follows a schedule the report shows.
  Deal(17, 100, Now);
  switch (FStep) {
    case 5:
      Cancel(20);
      FLastEvent = "830012 的卖单撤单";
      break;
    case 7:
      Place("J830005", "1", 5.00, 600, Now);
      Place("J830005", "2", 5.05, 600, Now);
      FLastEvent = "830005 新增买卖单各 600 股";
      break;
    case 9:
      Deal(6, 600, Now);
      FLastEvent = "830003 的买单成交 600 股";
      break;
    default:
      break;
  }
}

void TMarketSimulator::MovePrices() {
  for (tuxdomain::TQuoteRow& q : FQuotes) {
    const bool atLimit = q.en_last_price == q.en_uplimited_price || q.en_last_price == q.en_downlimited_price;
    if (q.c_stop_flag == "1" || atLimit) continue;
    FSeed = FSeed * 1103515245u + 12345u;
    const int ticks = static_cast<int>((FSeed >> 16) % 3) - 1;
    q.en_last_price = Round2(q.en_last_price + 0.01 * ticks);
    q.en_buyprice1 = Round2(q.en_last_price - 0.02);
    q.en_saleprice1 = Round2(q.en_last_price + 0.02);
  }
}

void TMarketSimulator::Deal(int32_t EntrustSerialNo, int32_t Amount, int Now) {
  const TDbRows rows = FSession.Query(
      "select vc_inter_code, vc_report_code, c_entrust_direction, en_entrust_price, l_entrust_amount,"
      " l_busin_amount, l_cancel_amount from tentrusts where l_entrust_serial_no = ?",
      Bound({EntrustSerialNo}));
  if (rows.Rows.empty()) return;
  const auto& r = rows.Rows.front();
  const int32_t rest = r[4].AsInteger() - r[5].AsInteger() - r[6].AsInteger();
  const int32_t amount = std::min(rest, Amount);
  if (amount <= 0) return;
  const double price = r[3].AsFloat();
  const int32_t dealt = r[5].AsInteger() + amount;
  FSession.Execute(
      "insert into trealdeal (l_realdeal_serial_no, l_date, vc_deal_no, l_entrust_serial_no, l_report_serial_no,"
      " vc_inter_code, vc_report_code, c_market_no, c_entrust_direction, c_busin_class, l_basecombi_id, l_fund_id,"
      " l_operator_no, l_business_time, l_deal_amount, en_deal_price, en_balance)"
      " values (?, ?, ?, ?, ?, ?, ?, 'j', ?, '1', ?, ?, 1000, ?, ?, ?, ?)",
      Bound({FNextDealNo, FDate, "D" + IntToStr(FNextDealNo), EntrustSerialNo, EntrustSerialNo, r[0].AsString(),
             r[1].AsString(), r[2].AsString(), kCombiId, kFundId, Now, amount, price, price * amount}));
  ++FNextDealNo;
  FSession.Execute(
      "update tentrusts set l_busin_amount = ?, en_busin_balance = ?, c_entrust_status = ?,"
      " l_first_busin_time = nvl(l_first_busin_time, ?) where l_entrust_serial_no = ?",
      Bound({dealt, price * dealt, std::string(dealt >= r[4].AsInteger() ? "7" : "6"), Now, EntrustSerialNo}));
  if (Publish)
    Publish("fund.jy.realdeal", kDealPushColumns,
            RowOf(kDealPushColumns,
                  {{"business_date", IntToStr(FDate)}, {"realdeal_serial_no", IntToStr(FNextDealNo - 1)},
                   {"deal_no", "D" + IntToStr(FNextDealNo - 1)}, {"busin_class", "1"},
                   {"entrust_serial_no", IntToStr(EntrustSerialNo)}, {"report_serial_no", IntToStr(EntrustSerialNo)},
                   {"report_code", r[1].AsString()}, {"market_no", "j"}, {"entrust_direction", r[2].AsString()},
                   {"deal_time", IntToStr(Now)}, {"deal_amount", IntToStr(amount)}, {"deal_price", FloatToStr(price)},
                   {"deal_balance", FloatToStr(price * amount)}, {"fund_id", IntToStr(kFundId)},
                   {"asset_id", IntToStr(kAssetId)}, {"combi_id", IntToStr(kCombiId)},
                   {"entrust_status", dealt >= r[4].AsInteger() ? "7" : "6"}}));
}

void TMarketSimulator::Cancel(int32_t EntrustSerialNo) {
  FSession.Execute(
      "update tentrusts set l_cancel_amount = l_entrust_amount - nvl(l_busin_amount, 0), c_entrust_status = '9'"
      " where l_entrust_serial_no = ?",
      Bound({EntrustSerialNo}));
  const TDbRows rows =
      FSession.Query("select l_cancel_amount from tentrusts where l_entrust_serial_no = ?", Bound({EntrustSerialNo}));
  if (Publish && !rows.Rows.empty())
    Publish("fund.jy.wthdrwok", {"cancel_serial_no", "entrust_status", "cancel_amount"},
            {IntToStr(EntrustSerialNo), "9", rows.Rows.front().front().AsString()});
}

void TMarketSimulator::Place(const std::string& InterCode, const std::string& Direction, double Price,
                             int32_t Amount, int Now) {
  const TDemoSecurity* s = SecurityByInterCode(InterCode);
  if (!s) return;
  const TDemoOrder order{FNextEntrustNo++, Direction.c_str(), Price, Amount};
  InsertOrder(FSession, FDate, *s, order, Now);
  if (!Publish) return;
  // Placed now, confirmed by the exchange in the next step.
  const std::string serial = IntToStr(order.SerialNo);
  Publish("fund.jy.entrust", kEntrustPushColumns,
          RowOf(kEntrustPushColumns,
                {{"report_serial_no", serial}, {"entrust_serial_no", serial}, {"entrust_direction", Direction},
                 {"entrust_price_type", "0"}, {"entrust_price", FloatToStr(Price)}, {"entrust_amount", IntToStr(Amount)},
                 {"report_code", s->ReportCode}, {"entrust_balance", FloatToStr(Price * Amount)}, {"market_no", "j"},
                 {"busin_class", "1"}, {"combi_id", IntToStr(kCombiId)}, {"fund_id", IntToStr(kFundId)},
                 {"entrust_time", IntToStr(Now)}, {"asset_id", IntToStr(kAssetId)}, {"operator_no", "1000"},
                 {"business_date", IntToStr(FDate)}, {"entrust_status", "1"}}));
  FPendingConfirms.push_back(order.SerialNo);
}

void TMarketSimulator::ConfirmPending(int Now) {
  for (int32_t serial : FPendingConfirms) {
    FSession.Execute("update tentrusts set l_confirm_time = ? where l_entrust_serial_no = ?", Bound({Now, serial}));
    if (Publish)
      Publish("fund.jy.entrustconfirm", {"entrust_serial_no", "entrust_status", "confirm_time"},
              {IntToStr(serial), "4", IntToStr(Now)});
  }
  FPendingConfirms.clear();
}
