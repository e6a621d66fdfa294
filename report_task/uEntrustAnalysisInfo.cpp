/*
 * Collects one security's orders and deals as quantities by price and decides whether its
 * two-sided quote meets the limits given to SetBaseInfo, which must be called first. Adds change
 * only the numeric index beside a string list; the texts catch up before they are read, because
 * sorting and walking use the texts. AnalyseBestQuote writes pending quantities, sorts both order
 * sides, walks each to the minimum quantity and compares the spread with the allowed one. Key
 * numbers are shared by all four lists and survive ClearLists.
 */
#include "report_task/uEntrustAnalysisInfo.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "host_services/U_WriteLog.h"
#include "report_task/uRecordDeclare.h"
#include "report_task/uValueDefine.h"

namespace {

// For "10.5=300" this gives 10.5. An entry without "=" is converted whole, as find then returns
// npos.
double EntryPrice(const TStringList& list, int index) {
  const std::string& entry = list.Strings(index);
  return StrToFloat(entry.substr(0, entry.find('=')));
}

// Read back at the width the levels are summed in.
int64_t EntryQuantity(const TStringList& list, int index) {
  // Text that is no number counts as 0, and so does the empty quantity of an entry AddQuantity has
  // just made.
  return StrToInt64Def(list.ValueFromIndex(index), 0);
}

// A cumulated quantity in the result's 32 bits: one beyond them reports the
// largest they hold.
int ResultQuantity(int64_t quantity) {
  return static_cast<int>(std::clamp<int64_t>(quantity, INT32_MIN, INT32_MAX));
}

// Nearest millionth, as the report table stores it.
double RoundToMillionth(double value) { return StrToFloat(Format("%.6f", value)); }

// The best resting level with a positive quantity, deals not counted.
void BestRestingLevel(const TStringList& list, int& quantity, double& price, double& balance) {
  // Zeroed first, so a side without a positive quantity reports 0 throughout. The first hit is the
  // best price only because the caller has sorted the list.
  quantity = 0;
  price = 0;
  balance = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const int64_t q = EntryQuantity(list, i);
    if (q > 0) {
      quantity = ResultQuantity(q);
      price = StrToFloatDef(list.Names(i), 0);
      // Uses the 64-bit quantity, so the balance stays right even where the reported quantity was
      // clamped.
      balance = q * price;
      return;
    }
  }
}

}  // namespace

TEntrustAnalysisInfo::TEntrustAnalysisInfo()
    : FAnalysisLog(std::make_unique<TKxWriteLog>("PelqvobAnalysisClass", "", 100)) {}

// Defined here rather than in the header, where TKxWriteLog is only declared and unique_ptr could
// not delete it.
TEntrustAnalysisInfo::~TEntrustAnalysisInfo() = default;

void TEntrustAnalysisInfo::Log(const std::string& text) { FAnalysisLog->AddLog(text); }

// Replaces prices, limits and phase only. The collected quantities and the last Quote() stay as
// they are until the next add, clear or analysis.
void TEntrustAnalysisInfo::SetBaseInfo(const TBaseInfoRecord& base, int phase) {
  FsInterCode = base.vc_inter_code;
  FsReportCode = base.vc_report_code;
  FsMarketNo = base.c_market_no;
  FdLastPrice = base.en_last_price;
  FdUpLimitPrice = base.en_uplimited_price;
  FdDownLimitPrice = base.en_downlimited_price;
  FdBuyPrice1 = base.en_buyprice1;
  FdSalePrice1 = base.en_saleprice1;
  FdMaxSpread = base.en_max_spread;
  FiMinQuantity = base.l_min_quantity;
  FdContinuousRatio = base.en_continuous_ratio;
  FdAuctionRatio = base.en_auction_ratio;
  FiOpenQuotedFlag = base.c_open_quoted_flag;
  FiZaredPhase = phase;
}

// Entries are "price=quantity"; orders and deals at one price share a key.
// A security meets few prices, so they are looked up by a linear search of
// their bits; prices with other bits but the same text share its number.
int TEntrustAnalysisInfo::KeyOf(double price) {
  uint64_t bits = 0;
  std::memcpy(&bits, &price, sizeof bits);
  // A hit here saves formatting the price and hashing its text on repeated adds at the same price.
  for (const auto& [known, number] : FPriceKeys)
    if (known == bits) return number;
  const int number = KeyOfText(FloatToStr(price));
  FPriceKeys.emplace_back(bits, number);
  return number;
}

int TEntrustAnalysisInfo::KeyOfText(const std::string& key) {
  // The size before the insert is the next free number, so the first three texts get 0, 1 and 2.
  // The text is appended only when it is new, which keeps FKeyTexts[n] in step with number n.
  const auto [found, added] = FKeyNumbers.emplace(key, static_cast<int>(FKeyTexts.size()));
  if (added) FKeyTexts.push_back(key);
  return found->second;
}

// Returns null when the list has no entry of this key. The pointer leads into index.Levels and is
// good only until that vector is next resized or rebuilt.
TEntrustAnalysisInfo::TLevel* TEntrustAnalysisInfo::FindPrice(const TStringList& list, TPriceIndex& index,
                                                              int key) {
  if (!index.Valid) {
    // The rebuild takes quantities from the texts and drops unwritten ones, so WriteChanges must
    // have run before an index is marked stale.
    index.Levels.clear();
    for (int i = list.Count() - 1; i >= 0; --i) {  // the first entry of a key wins
      const size_t number = static_cast<size_t>(KeyOfText(list.Names(i)));
      if (number >= index.Levels.size()) index.Levels.resize(number + 1);
      index.Levels[number] = TLevel{i, StrToInt64Def(list.ValueFromIndex(i), 0), false};
    }
    index.Valid = true;
  }
  const size_t number = static_cast<size_t>(key);
  // Numbers are handed out across all four lists, so a key known from another list may lie beyond
  // this vector or in a slot with Entry -1.
  if (number >= index.Levels.size() || index.Levels[number].Entry < 0) return nullptr;
  return &index.Levels[number];
}

void TEntrustAnalysisInfo::AddQuantity(TStringList& list, TPriceIndex& index, int quantity, double price) {
  const int key = KeyOf(price);
  // Has to come before the slot is touched, because it rebuilds a stale index.
  TLevel* level = FindPrice(list, index, key);
  if (!level) {
    const size_t number = static_cast<size_t>(key);
    if (number >= index.Levels.size()) index.Levels.resize(number + 1);
    // The entry starts as "10.5=" at the end of the list, and its quantity is written later.
    // Adding 300 and then 200 at 10.5 makes Quantity 500 while the text stays "10.5=" until
    // WriteChanges turns it into "10.5=500".
    level = &(index.Levels[number] = TLevel{list.Add(FKeyTexts[number] + "="), 0, false});
  }
  assert(list.Names(level->Entry) == FKeyTexts[static_cast<size_t>(key)]);
  level->Quantity += quantity;
  level->Changed = true;
  index.Changed = true;
}

void TEntrustAnalysisInfo::WriteChanges(TStringList& list, TPriceIndex& index) {
  if (!index.Changed) return;
  assert(index.Valid);  // an add rebuilds a stale index before it changes it
  for (size_t number = 0; number < index.Levels.size(); ++number) {
    TLevel& level = index.Levels[number];
    if (!level.Changed) continue;
    // Writes by position, so the entries must not have moved since the index was built. This is
    // why changes are written before a sort.
    list.PutString(level.Entry, FKeyTexts[number] + "=" + IntToStr(level.Quantity));
    level.Changed = false;
  }
  index.Changed = false;
  assert(IndexAgrees(list, index));
}

bool TEntrustAnalysisInfo::IndexAgrees(const TStringList& list, const TPriceIndex& index) const {
  int indexed = 0;
  for (size_t number = 0; number < index.Levels.size(); ++number) {
    const TLevel& level = index.Levels[number];
    if (level.Entry < 0) continue;
    if (level.Entry >= list.Count() || level.Changed ||
        list.Strings(level.Entry) != FKeyTexts[number] + "=" + IntToStr(level.Quantity))
      return false;
    ++indexed;
  }
  // Catches entries without a slot of their own: three entries of which two share a key give only
  // two indexed levels, so the result is false.
  return indexed == list.Count();
}

void TEntrustAnalysisInfo::WriteAllChanges() {
  WriteChanges(FBuyList, FBuyIndex);
  WriteChanges(FSaleList, FSaleIndex);
  WriteChanges(FBuyDealList, FBuyDealIndex);
  WriteChanges(FSaleDealList, FSaleDealIndex);
}

void TEntrustAnalysisInfo::AddBuyEntrust(int quantity, double price) { AddQuantity(FBuyList, FBuyIndex, quantity, price); }
void TEntrustAnalysisInfo::AddSaleEntrust(int quantity, double price) {
  AddQuantity(FSaleList, FSaleIndex, quantity, price);
}
void TEntrustAnalysisInfo::AddBuyDeal(int quantity, double price) {
  AddQuantity(FBuyDealList, FBuyDealIndex, quantity, price);
}
void TEntrustAnalysisInfo::AddSaleDeal(int quantity, double price) {
  AddQuantity(FSaleDealList, FSaleDealIndex, quantity, price);
}

// Quantities not yet written are dropped with the lists.
void TEntrustAnalysisInfo::ClearLists() {
  FBuyList.Clear();
  FSaleList.Clear();
  FBuyDealList.Clear();
  FSaleDealList.Clear();
  for (TPriceIndex* index : {&FBuyIndex, &FSaleIndex, &FBuyDealIndex, &FSaleDealIndex}) {
    index->Levels.clear();
    // An empty index matches an empty list, so no rebuild is needed. FKeyTexts and the price keys
    // are kept, and known prices keep their numbers.
    index->Valid = true;
    index->Changed = false;
  }
}

// The checks against 0 keep missing prices from counting as a limit. With no last trade, a limit
// of 11 and a best bid of 11 give true; with all three at 0 the result is false.
bool TEntrustAnalysisInfo::IsUpLimit() const {
  return (FEqual(FdLastPrice, FdUpLimitPrice) && FMoreThan(FdLastPrice, 0)) ||
         (FEqual(FdLastPrice, 0) && FEqual(FdUpLimitPrice, FdBuyPrice1) && FMoreThan(FdBuyPrice1, 0));
}

// Mirrors IsUpLimit with the best offer in place of the bid.
bool TEntrustAnalysisInfo::IsDownLimit() const {
  return (FEqual(FdLastPrice, FdDownLimitPrice) && FMoreThan(FdLastPrice, 0)) ||
         (FEqual(FdLastPrice, 0) && FEqual(FdDownLimitPrice, FdSalePrice1) && FMoreThan(FdSalePrice1, 0));
}

double TEntrustAnalysisInfo::GetMaxRatio() const {
  return FiZaredPhase == kPhaseContinuous ? FdContinuousRatio : FdAuctionRatio;
}

// A positive result places index1 behind index2, so 10.6 comes ahead of 10.5.
int TEntrustAnalysisInfo::CompareBuyPrice(TStringList* list, int index1, int index2) {
  const double first = EntryPrice(*list, index1);
  const double second = EntryPrice(*list, index2);
  if (first < second) return 1;
  if (first - second >= 0.000001) return -1;
  return 0;
}

int TEntrustAnalysisInfo::CompareSalePrice(TStringList* list, int index1, int index2) {
  const double first = EntryPrice(*list, index1);
  const double second = EntryPrice(*list, index2);
  if (first < second) return -1;
  if (first - second >= 0.000001) return 1;
  return 0;
}

// Does not sort: the walk takes the entries in their present order, which is best price first once
// AnalyseBestQuote has sorted them and no new price has been added since.
void TEntrustAnalysisInfo::GetBestBuy(int& quantity, double& price, double& balance, int& meetFlag,
                                      int addReal) {
  WriteAllChanges();
  GetBestSide(FBuyList, FBuyDealList, FBuyDealIndex, true, quantity, price, balance, meetFlag, addReal);
}

void TEntrustAnalysisInfo::GetBestSale(int& quantity, double& price, double& balance, int& meetFlag,
                                       int addReal) {
  WriteAllChanges();
  GetBestSide(FSaleList, FSaleDealList, FSaleDealIndex, false, quantity, price, balance, meetFlag, addReal);
}

void TEntrustAnalysisInfo::GetBestSide(TStringList& levels, TStringList& deals, TPriceIndex& dealIndex, bool buy,
                                       int& quantity, double& price, double& balance, int& meetFlag,
                                       int addReal) {
  // Set before any return, so an empty side or one short of the minimum leaves zeros. With a
  // minimum of 1000 and buys "10.5=600" and "10.4=700", the second level brings 1300, so the price
  // is 10.4 and the balance 6300 + 7280 = 13580.
  quantity = 0;
  price = 0;
  balance = 0;
  meetFlag = 0;
  const int count = levels.Count();
  if (count == 0) return;
  const std::string side = buy ? "买" : "卖";
  Log(side + "挂单iCount=" + IntToStr(count) + "," + side + "成交iCount=" + IntToStr(deals.Count()));
  int64_t cumulated = 0;
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    int64_t q = EntryQuantity(levels, i);
    const std::string key = levels.Names(i);
    const double p = StrToFloatDef(key, 0);
    Log(side + "挂单价格" + IntToStr(i + 1) + "=" + FloatToStr(p));
    Log(side + "挂单数量=" + IntToStr(q));
    if (addReal == 1) {
      // Deals are looked up by the text of the resting level, so deals at a price without a
      // resting entry are not counted.
      const TLevel* level = FindPrice(deals, dealIndex, KeyOfText(key));
      const int64_t dealt = level ? level->Quantity : 0;
      if (dealt > 0) {
        q += dealt;
        Log(side + "挂单+成交数量=" + IntToStr(q));
      }
    }
    // The level that reaches the minimum counts in full, not just the part still needed.
    sum += q * p;
    cumulated += q;
    if (cumulated >= FiMinQuantity) {
      quantity = ResultQuantity(cumulated);
      price = p;
      balance = sum;
      meetFlag = 1;
      return;
    }
  }
}

bool TEntrustAnalysisInfo::AnalyseBestQuote(TBestInfoRecord& best, const TAddReportRecord& report,
                                            int addReal) {
  // Set before the sort, so a price text that raises there leaves "0" and not the result of an
  // earlier analysis.
  FsQuote = "0";
  bool met = false;
  best = TBestInfoRecord{};
  // Pending quantities go out while the indexed positions still hold; after the sort they would
  // land on the wrong entries.
  WriteAllChanges();
  FBuyList.CustomSort(&TEntrustAnalysisInfo::CompareBuyPrice);
  FSaleList.CustomSort(&TEntrustAnalysisInfo::CompareSalePrice);
  // Only the order lists were sorted, so the deal indexes remain usable.
  FBuyIndex.Valid = false;
  FSaleIndex.Valid = false;
  GetBestBuy(best.iBestBuyAmount, best.dBestBuyPrice, best.dBestBuyBalance, best.iBuyMeetFlag, addReal);
  GetBestSale(best.iBestSaleAmount, best.dBestSalePrice, best.dBestSaleBalance, best.iSaleMeetFlag,
              addReal);

  const double ratioSpread = best.dBestSalePrice * GetMaxRatio();
  // With a best offer of 10.00, a ratio of 0.01 and a fixed spread of 0.05, the ratio gives 0.10
  // and is the one allowed.
  const double allowed = FMoreThan(FdMaxSpread, ratioSpread) ? FdMaxSpread : ratioSpread;
  if (best.iBuyMeetFlag == 1 && best.iSaleMeetFlag == 1 &&
      FLessEqual(best.dBestSalePrice - best.dBestBuyPrice, allowed)) {
    met = true;
    FsQuote = "1";
    // Against an allowed 0.10, a sale at 10.00 and a buy at 9.92 give an interval of 0.08, a
    // CalRate of 0.8 and a rate of 0.008.
    best.dBestInterval = best.dBestSalePrice - best.dBestBuyPrice;
    best.dBestIntervalCalRate = FMoreThan(allowed, 0) ? best.dBestInterval / allowed : 0;
    best.dBestIntervalRate = FMoreThan(best.dBestSalePrice, 0) ? best.dBestInterval / best.dBestSalePrice : 0;
  }
  if (!met) {
    // Not quoting: report the best resting level of each side instead.
    best.dBestIntervalCalRate = 0;
    // Overwrites the cumulated figures of the walk but not the meet flags, so a side can show flag
    // 1 beside the quantity of a single level.
    BestRestingLevel(FBuyList, best.iBestBuyAmount, best.dBestBuyPrice, best.dBestBuyBalance);
    BestRestingLevel(FSaleList, best.iBestSaleAmount, best.dBestSalePrice, best.dBestSaleBalance);
    best.dBestInterval = 0;
    best.dBestIntervalRate = 0;
    // A spread needs a price on both sides; with one missing, the interval and its rate keep the 0
    // set above.
    if (best.dBestSalePrice + best.dBestBuyPrice > 0.000001 && FMoreThan(best.dBestBuyPrice, 0.000001) &&
        FMoreThan(best.dBestSalePrice, 0.000001)) {
      best.dBestInterval = best.dBestSalePrice - best.dBestBuyPrice;
      best.dBestIntervalRate = best.dBestInterval / best.dBestSalePrice;
    }
  }
  // Both branches pass through here, so a rate of 1/3 comes out as 0.333333 whether or not the
  // quote met the rules.
  best.dBestIntervalRate = RoundToMillionth(best.dBestIntervalRate);
  best.dBestIntervalCalRate = RoundToMillionth(best.dBestIntervalCalRate);

  Log("iAddReal=" + IntToStr(addReal) + ",aReportInfo.vc_inter_code=" + report.vc_inter_code +
      ",aReportInfo.FsQuote=" + FsQuote + ",bestInfo.iBestBuyAmount=" + IntToStr(best.iBestBuyAmount) +
      ",bestInfo.dBestBuyPrice=" + FloatToStr(best.dBestBuyPrice) +
      ",bestInfo.iBestSaleAmount=" + IntToStr(best.iBestSaleAmount) +
      ",bestInfo.dBestSalePrice=" + FloatToStr(best.dBestSalePrice) +
      ",bestInfo.bestinfo.iBuyMeetFlag=" + IntToStr(best.iBuyMeetFlag) +
      ",bestInfo.iSaleMeetFlag=" + IntToStr(best.iSaleMeetFlag) +
      ",bestInfo.dBestIntervalRate=" + FloatToStr(best.dBestIntervalRate) +
      ",bestInfo.dBestIntervalCalRate=" + FloatToStr(best.dBestIntervalCalRate) +
      ",bestInfo.dBestInterval=" + FloatToStr(best.dBestInterval));
  return met;
}
