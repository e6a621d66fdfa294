/*
 * Keeps the orders and deals of a report in two in-memory lists, filled by one database query and
 * then updated from pushed messages. InitEntAndDealBySQL fills both under FLock and sets
 * FListReady. Until its first success OnSub holds pushes in BeginPush, because a status or deal
 * row whose order is not listed is dropped. Dispatch then picks a handler by topic and FAllMode,
 * and RunPush hands the message's rows to AddEntrust, StateRow or DealRow. Readers get copies, so
 * they need no lock afterwards. Filters and limits shape the query text, so they have to be set
 * before the load they are meant for.
 */
#include "report_task/uETFTranEntMainPush.h"

#include <algorithm>
#include <cassert>
#include <string_view>
#include <utility>

#include "host_services/U_WriteLog.h"
#include "host_services/uConnectionString.h"
#include "host_services/uHostFunctions.h"
#include "messaging/Packetx.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"
#include "report_task/uSQL.h"

namespace {

// Matches the values and lists of CheckEntrustFilter position for position, not the order in which
// SetEntrustFilter fills the lists: the fund stands at 6 and the asset unit at 7 here, while
// SetEntrustFilter has the asset unit at 6 and the fund at 10.
const char* const kEntrustFilterLabels[12] = {
    "证券代码过滤", "交易席位过滤", "股东代码过滤", "组合序号过滤", "价格类型过滤", "委托来源过滤",
    "基金序号过滤", "资产单元序号过滤", "操作员序号过滤", "业务类别过滤", "投资类型过滤", "报价标识过滤"};
// Goes with the order of values in CheckDealFilter: the label at a position is logged with the
// value that failed there.
const char* const kDealFilterLabels[7] = {"证券代码过滤", "申报席位过滤", "股东代码过滤", "业务分类过滤",
                                          "资产单元序号过滤", "组合序号过滤", "基金序号过滤"};

// Price types the report never looks at: none, "4", "5", "0A", "a", "0b",
// "b", "0D", "D", "0E", "E" (exact, letter case counts). Every order of a
// snapshot is tested, so by its bytes rather than ten comparisons.
bool IsSkippedPriceType(const std::string& type) {
  // Letter case differs between the two forms: "a" is skipped but "A" is kept, and "0A" is skipped
  // but "0a" is kept. That is why there are two strings and no case folding.
  const std::string_view oneLetter = "45abDE", afterZero = "AbDE";
  switch (type.size()) {
    case 0: return true;
    case 1: return oneLetter.find(type[0]) != std::string_view::npos;
    case 2: return type[0] == '0' && afterZero.find(type[1]) != std::string_view::npos;
    default: return false;
  }
}

// An empty filter admits every value, so a filter that was never set restricts nothing.
// TFilterLines::Add follows the same rule by writing no line for an empty list.
bool Admits(const TStringList& filter, const std::string& value) {
  return filter.Count() == 0 || filter.IndexOf(value) >= 0;
}

// Copies the entries, so the caller may change or free its list afterwards. A null source leaves
// the list empty, which Admits takes as no restriction.
void CopyList(TStringList& own, const TStrings* source) {
  own.Clear();
  if (source) own.AddStrings(*source);
}

std::string Text(const Packetx::TUnPackEx& reader, const char* column) {
  return reader.FieldByName(column).AsString();
}
int32_t Integer(const Packetx::TUnPackEx& reader, const char* column) {
  return reader.FieldByName(column).AsInteger();
}
double Float(const Packetx::TUnPackEx& reader, const char* column) {
  return reader.FieldByName(column).AsFloat();
}

// The records that skip does not refuse, in ascending order of their serial
// number (the order of CompareSerialNo; sorting the records spares the sort
// the key texts). Numbers are unique within a list, so the order is fully
// decided by them; the sort moves each number with its record and reads no
// record.
template <typename TRecord>
std::vector<const TRecord*> SortedRecords(const TSerialList<TRecord>& list, int32_t TRecord::*key,
                                          bool (*skip)(const TRecord&)) {
  // The pointers lead into the list itself, so the result holds only while no record leaves it.
  // The callers keep FLock from this call until they have copied what they need.
  std::vector<std::pair<int32_t, const TRecord*>> keyed;
  keyed.reserve(static_cast<size_t>(list.Count()));
  list.ForEach([&](const TRecord& record) {
    if (!skip || !skip(record)) keyed.emplace_back(record.*key, &record);
  });
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const TRecord*> records;
  records.reserve(keyed.size());
  for (const auto& entry : keyed) records.push_back(entry.second);
  return records;
}

// Dest gets a copy of each record, keyed by its serial number.
template <typename TRecord>
void FillSnapshot(const std::vector<const TRecord*>& records, TStringList* dest, int32_t TRecord::*key) {
  dest->Clear();
  // Sorting is switched off because the records arrive in numeric order already; a list sorted by
  // its key text would put "10" before "9".
  dest->SetSorted(false);
  for (const TRecord* record : records) {
    auto copy = std::make_unique<TRecord>(*record);
    // The unique_ptr keeps the copy until AddObject has returned, so a throw there frees it. After
    // release the copy belongs to whoever holds Dest.
    dest->AddObject(IntToStr(record->*key), copy.get());
    copy.release();
  }
}

// What a snapshot holds: the orders of the price types the report reads, and
// every deal.
std::vector<const TEntrustRecord*> SortedOrders(const TSerialList<TEntrustRecord>& list) {
  // The skip works on snapshots alone. An order of a skipped price type that is in the list still
  // counts in EntrustCount and towards the limit, is found by FindEntrust and is updated by
  // pushes.
  return SortedRecords<TEntrustRecord>(list, &TEntrustRecord::entrust_serial_no, [](const TEntrustRecord& r) {
    return IsSkippedPriceType(r.entrust_price_type);
  });
}

std::vector<const TDealRecord*> SortedDeals(const TSerialList<TDealRecord>& list) {
  return SortedRecords<TDealRecord>(list, &TDealRecord::realdeal_serial_no, nullptr);
}

}  // namespace

// --- Status rules -------------------------------------------------------------

bool IsStatusCanChangeRule(const std::string& OldStatus, const std::string& NewStatus) {
  // Codes in table order; anything else is "other", never a source or a target.
  static const std::string codes = "123456789a";
  // Row is the old status and column the new one, both by their position in codes. From "6" to "8"
  // reads row 5, column 7, a '1', so it is allowed; from "6" to "9" reads column 8, a '0', so it
  // is refused. Pushes can arrive out of order, and the table keeps a late one from moving an
  // order back, as from "2" to "1". A row does not have to allow its own status: "a" to "a" is
  // refused.
  static const char* const allowed[10] = {
      "1111111111",  // from 1: anything
      "0111111111",  // 2
      "0011111111",  // 3
      "0001111111",  // 4
      "0000100000",  // 5
      "0000011101",  // 6: 6, 7, 8, a
      "0000001000",  // 7
      "0000000100",  // 8
      "0000000010",  // 9
      "1111011110",  // a: 1-4, 6-9
  };
  // "other" targets are allowed from 1 to 4 only.
  if (OldStatus.size() != 1) return false;
  const size_t from = codes.find(OldStatus[0]);
  if (from == std::string::npos) return false;
  const size_t to = NewStatus.size() == 1 ? codes.find(NewStatus[0]) : std::string::npos;
  // Positions 0 to 3 are the codes "1" to "4". So "2" to an unlisted code or to an empty text is
  // allowed, while "6" to the same is refused.
  if (to == std::string::npos) return from <= 3;
  return allowed[from][to] == '1';
}

// Used by the simple mode: an order reaching one of these may leave the list, in DealRow at once
// and in OnEntrustCancelSuccSmpl when it has no deals.
bool IsFinalStatus(const std::string& Status) { return Status == "7" || Status == "8" || Status == "9"; }

// The rule with a log line written before the decision, so refused changes show up in the log as
// well.
bool TEntrustMainPush::IsStatusCanChange(const std::string& OldStatus, const std::string& NewStatus) {
  Log("[TEntrustMainPush.IsStatusCanChange]原委托状态 : " + OldStatus + ", 新委托状态 : " + NewStatus);
  return IsStatusCanChangeRule(OldStatus, NewStatus);
}

// --- Construction -----------------------------------------------------------------

TEntrustMainPush::TEntrustMainPush(TComponent* AOwner, const MsgFilterRecord& MsgFilter)
    : TEntrustMainPush(AOwner, MsgFilter, GetConnectionString()) {}

// The order of the topics in FMsgTypes is a contract: the method tables in Dispatch and the Topic
// number of each handler index into it. Moving one topic means moving it in all three places.
TEntrustMainPush::TEntrustMainPush(TComponent* AOwner, const MsgFilterRecord& MsgFilter,
                                   const std::string& ConnectionString)
    : TComponent(AOwner),
      FMsgTypes{"fund.jy.entrust", "fund.jy.entrustconfirm", "fund.jy.entrustfail", "fund.jy.wthdrw",
                "fund.jy.wthdrwok", "fund.jy.wthdrwrev", "fund.jy.realdeal"},
      FMsgFilter(MsgFilter) {
  FConnection = std::make_unique<TADOConnection>(nullptr);
  FConnection->LoginPrompt = false;
  FConnection->SetConnectionString(ConnectionString);
  FConnection->KeepConnection = true;
  FQuery = std::make_unique<TADOQuery>(nullptr);
  FQuery->SetConnection(FConnection.get());
  // The load reads its rows once, front to back: held one at a time, not
  // the whole result.
  FQuery->SetUniDirectional(true);
  // Has to precede the first Log call below, since Log drops its text while there is no log
  // object.
  FLog = std::make_unique<TKxWriteLog>("TranPushLog", "", 100.0);
  for (auto& list : FEntrustFilter) list = std::make_unique<TStringList>();
  for (auto& list : FDealFilter) list = std::make_unique<TStringList>();
  // The lists must exist by now, because both clear methods go through the pointers without a
  // test.
  ClearEntrustFilter();
  ClearDealFilter();
  FsKeyWord = BuildKeyWord();
  Log("[TEntrustMainPush.Create]FsKeyWord=" + FsKeyWord);
}

TEntrustMainPush::~TEntrustMainPush() {
  Log("[TEntrustMainPush.Destroy]释放资源！");
  {
    // Pushes waiting for the first load give up; those at work finish first,
    // since they read the filters, the log and the lists.
    std::unique_lock<std::mutex> guard(FPushMutex);
    // Set under FPushMutex, so a push in BeginPush either sees it at its test or is already
    // waiting and gets the notification. A push that arrives later, before FreeSubscribe, counts
    // itself in and out again and touches no filter, log or list.
    FDestroying = true;
    FPushChanged.notify_all();
    FPushChanged.wait(guard, [this] { return FActivePushes == 0; });
  }
  // The client goes once no push waits in OnSub: its destruction joins the
  // thread that would be waiting.
  FreeSubscribe();
  for (auto& list : FDealFilter) list.reset();
  for (auto& list : FEntrustFilter) list.reset();
  // From here on Log does nothing. The query goes before the connection it was given.
  FLog.reset();
  FQuery.reset();
  FConnection.reset();
  std::lock_guard<TOwnedLock> lock(FLock);
  ClearEntrustList();
  ClearDealList();
}

// Packs one row of two fields; the values must be added in the order of the field names. The
// string is built from pointer and length, so zero bytes inside the packed data are kept.
std::string TEntrustMainPush::BuildKeyWord() const {
  TPackEx pack(true);
  pack.BeginSection(2, 1);
  pack.AddField("market_no");
  pack.AddField("operator_no");
  pack.AddValue(FMsgFilter.market_no);
  pack.AddValue(FMsgFilter.operator_no);
  return std::string(pack.Buffer(), pack.Length());
}

void TEntrustMainPush::Log(std::string Text) {
  if (FLog) FLog->AddLog(std::move(Text), "", 0, "");
}

// --- Engine interface ---------------------------------------------------------------

void TEntrustMainPush::SetEntrustFilter(const TEntrustFilterRecord& Filter) {
  // The order here decides which list belongs to which TFilterIndex name, since CheckEntrustFilter
  // and SQLEntAndDealRecord look the lists up by those names. A source put in another position
  // would silently filter the wrong column.
  const TStrings* sources[12] = {Filter.report_code,      Filter.zared_seat,          Filter.stockholder_id,
                                 Filter.combi_id,         Filter.entrust_price_type,  Filter.entrust_launch_type,
                                 Filter.asset_id,         Filter.operator_no,         Filter.busin_class,
                                 Filter.invest_type,      Filter.fund_id,             Filter.entrust_flag};
  for (size_t i = 0; i < FEntrustFilter.size(); ++i) CopyList(*FEntrustFilter[i], sources[i]);
  // Besides the filters this picks the handler set in OnSub and, in SQLEntAndDealRecord, whether
  // the load is limited by status.
  FAllMode = Filter.AllMode;
}

void TEntrustMainPush::SetDealFilter(const TDealFilterRecord& Filter) {
  const TStrings* sources[7] = {Filter.report_code, Filter.zared_seat, Filter.stockholder_id, Filter.combi_id,
                                Filter.asset_id,    Filter.fund_id,    Filter.busin_class};
  for (size_t i = 0; i < FDealFilter.size(); ++i) CopyList(*FDealFilter[i], sources[i]);
}

// Each limit serves twice: as the row limit of its half of the load, and as the size at which
// AddEntrust or AddDeal trims before adding.
void TEntrustMainPush::SetMaxCount(int32_t EntrustMax, int32_t DealMax) {
  FMaxEntrustCount = EntrustMax;
  FMaxDealCount = DealMax;
}

// The lock spans both the sorting and the copying, because SortedOrders returns pointers into the
// list. The same holds for the three methods that follow.
void TEntrustMainPush::GetEntrustList(TStringList* Dest) {
  std::lock_guard<TOwnedLock> lock(FLock);
  FillSnapshot<TEntrustRecord>(SortedOrders(FEntrustList), Dest, &TEntrustRecord::entrust_serial_no);
}

void TEntrustMainPush::GetDealList(TStringList* Dest) {
  std::lock_guard<TOwnedLock> lock(FLock);
  FillSnapshot<TDealRecord>(SortedDeals(FDealList), Dest, &TDealRecord::realdeal_serial_no);
}

void TEntrustMainPush::GetEntrustCopies(std::vector<TEntrustCopy>& Dest) {
  std::lock_guard<TOwnedLock> lock(FLock);
  Dest.clear();
  for (const TEntrustRecord* r : SortedOrders(FEntrustList))
    Dest.push_back({r->entrust_serial_no, r->entrust_direction, r->entrust_price, r->entrust_amount, r->report_code,
                    r->market_no, r->EntrustStatus, r->cancel_amount, r->deal_amount});
}

void TEntrustMainPush::GetDealCopies(std::vector<TDealCopy>& Dest) {
  std::lock_guard<TOwnedLock> lock(FLock);
  Dest.clear();
  for (const TDealRecord* r : SortedDeals(FDealList))
    Dest.push_back({r->realdeal_serial_no, r->entrust_serial_no, r->entrust_direction, r->deal_time, r->deal_amount});
}

int TEntrustMainPush::CompareSerialNo(TStringList* List, int Index1, int Index2) {
  // Compares as numbers, so "9" comes before "10"; a text that is no number counts as 0. Comparing
  // instead of subtracting avoids overflow when the 64-bit result would be narrowed to int.
  const int64_t a = StrToInt64Def(List->Strings(Index1), 0);
  const int64_t b = StrToInt64Def(List->Strings(Index2), 0);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// --- List operations -----------------------------------------------------------------

void TEntrustMainPush::AddEntrust(std::unique_ptr<TEntrustRecord> Record) {
  std::lock_guard<TOwnedLock> lock(FLock);
  // Trims ahead of the add, so at a limit of 1000 the next order first frees the 100 oldest
  // entries and the list goes on with 901. Taking a tenth at a time spares a removal on every
  // later add.
  if (FEntrustList.Count() >= FMaxEntrustCount) TrimEntrustList();
  // Read before the call: the order in which arguments are evaluated is not fixed, so the move
  // could empty Record before its number is read.
  const int32_t key = Record->entrust_serial_no;
  FEntrustList.Add(key, std::move(Record));
}

void TEntrustMainPush::AddDeal(std::unique_ptr<TDealRecord> Record) {
  std::lock_guard<TOwnedLock> lock(FLock);
  if (FDealList.Count() >= FMaxDealCount) TrimDealList();
  const int32_t key = Record->realdeal_serial_no;
  FDealList.Add(key, std::move(Record));
}

void TEntrustMainPush::DeleteEntrust(int32_t EntrustSerialNo) {
  // The caller must hold the lock already, since it usually has a pointer into this list; after
  // the call a pointer to the deleted order is dead.
  assert(FLock.HeldByCurrentThread());
  FEntrustList.Delete(EntrustSerialNo);
}

void TEntrustMainPush::ClearEntrustList() {
  assert(FLock.HeldByCurrentThread());
  FEntrustList.Clear();
}

void TEntrustMainPush::ClearDealList() {
  assert(FLock.HeldByCurrentThread());
  FDealList.Clear();
}

void TEntrustMainPush::TrimEntrustList() {
  assert(FLock.HeldByCurrentThread());
  // Oldest means first added to the list, not lowest serial number.
  FEntrustList.DeleteOldest(FMaxEntrustCount / 10);
}

void TEntrustMainPush::TrimDealList() {
  assert(FLock.HeldByCurrentThread());
  FDealList.DeleteOldest(FMaxDealCount / 10);
}

// Back to the widest setting: no restriction, and all mode, in which finished orders stay in the
// list.
void TEntrustMainPush::ClearEntrustFilter() {
  for (auto& list : FEntrustFilter) list->Clear();
  FAllMode = true;
}

void TEntrustMainPush::ClearDealFilter() {
  for (auto& list : FDealFilter) list->Clear();
}

int32_t TEntrustMainPush::EntrustCount() {
  std::lock_guard<TOwnedLock> lock(FLock);
  return FEntrustList.Count();
}

int32_t TEntrustMainPush::DealCount() {
  std::lock_guard<TOwnedLock> lock(FLock);
  return FDealList.Count();
}

// Returns a copy that the caller owns, or null when the number is not listed. A pointer into the
// list would be valid only as long as the lock is held.
std::unique_ptr<TEntrustRecord> TEntrustMainPush::FindEntrust(int32_t EntrustSerialNo) {
  std::lock_guard<TOwnedLock> lock(FLock);
  const TEntrustRecord* found = FEntrustList.Find(EntrustSerialNo);
  return found ? std::make_unique<TEntrustRecord>(*found) : nullptr;
}

std::unique_ptr<TDealRecord> TEntrustMainPush::FindDeal(int32_t RealdealSerialNo) {
  std::lock_guard<TOwnedLock> lock(FLock);
  const TDealRecord* found = FDealList.Find(RealdealSerialNo);
  return found ? std::make_unique<TDealRecord>(*found) : nullptr;
}

// --- Row filters and unpacking -------------------------------------------------------------

bool TEntrustMainPush::CheckEntrustFilter(const Packetx::TUnPackEx& Reader) {
  // Every column is read before any test, so a row lacking one always fails.
  const std::string values[12] = {
      Text(Reader, "report_code"),
      Text(Reader, "zared_seat"),
      Text(Reader, "stockholder_id"),
      IntToStr(Integer(Reader, "combi_id")),
      Text(Reader, "entrust_price_type"),
      Text(Reader, "entrust_launch_type"),
      IntToStr(Integer(Reader, "fund_id")),
      IntToStr(Integer(Reader, "asset_id")),
      IntToStr(Integer(Reader, "operator_no")),
      Text(Reader, "busin_class"),
      Text(Reader, "invest_type"),
      Text(Reader, "entrust_flag"),
  };
  // Names the list for the value at the same position, so that values, labels and lists can keep
  // their own order whatever the numbering of TFilterIndex. A new filter needs an entry at the
  // same position in all three.
  const TFilterIndex lists[12] = {fReportCode,       fZaredSeat, fStockholderId, fCombiId,   fEntrustPriceType,
                                  fEntrustLaunchType, fFundId,    fAssetId,       fOperatorNo, fBusinClass,
                                  fInvestType,       fEntrustFlag};
  // Stops at the first filter that refuses, so the log names one reason per row even when several
  // would apply. Integer columns were turned into text above because the filter lists hold text.
  for (size_t i = 0; i < 12; ++i)
    if (!Admits(*FEntrustFilter[lists[i]], values[i])) {
      Log(std::string("[TEntrustMainPush.OnEntrustDirect]") + kEntrustFilterLabels[i] + values[i]);
      return false;
    }
  return true;
}

bool TEntrustMainPush::CheckDealFilter(const Packetx::TUnPackEx& Reader) {
  const std::string values[7] = {
      Text(Reader, "report_code"),
      Text(Reader, "zared_seat"),
      Text(Reader, "stockholder_id"),
      Text(Reader, "busin_class"),
      IntToStr(Integer(Reader, "asset_id")),
      IntToStr(Integer(Reader, "combi_id")),
      IntToStr(Integer(Reader, "fund_id")),
  };
  // As for orders, values and labels follow this order; here the business class comes fourth,
  // whereas SetDealFilter fills its list last.
  const TDealFilterIndex lists[7] = {dReportCode, dZaredSeat, dStockholderId, dBusinClass,
                                     dAssetId,    dCombiId,   dFundId};
  for (size_t i = 0; i < 7; ++i)
    if (!Admits(*FDealFilter[lists[i]], values[i])) {
      Log(std::string("[TEntrustMainPush.OnEntrustDealed]") + kDealFilterLabels[i] + values[i]);
      return false;
    }
  return true;
}

// Leaves revoke_cause, cancel_amount and confirm_time alone, since they come with later pushes. It
// therefore needs a fresh record, as OnEntrustDirect gives it; one taken from Reuse would keep
// those three from its last use.
void TEntrustMainPush::UnpackEntrustRecord(TEntrustRecord& r, const Packetx::TUnPackEx& Reader) {
  r.report_serial_no = Integer(Reader, "report_serial_no");
  r.entrust_serial_no = Integer(Reader, "entrust_serial_no");
  r.entrust_direction = Text(Reader, "entrust_direction");
  r.close_direction = Text(Reader, "close_direction");
  r.entrust_price_type = Text(Reader, "entrust_price_type");
  r.entrust_price = Float(Reader, "entrust_price");
  r.entrust_amount = Float(Reader, "entrust_amount");
  r.report_code = Text(Reader, "report_code");
  r.zared_seat = Text(Reader, "zared_seat");
  r.stockholder_id = Text(Reader, "stockholder_id");
  r.entrust_balance = Float(Reader, "entrust_balance");
  r.market_no = Text(Reader, "market_no");
  r.entrust_launch_type = Text(Reader, "entrust_launch_type");
  r.busin_class = Text(Reader, "busin_class");
  r.combi_id = Integer(Reader, "combi_id");
  r.fund_id = Integer(Reader, "fund_id");
  r.entrust_time = Integer(Reader, "entrust_time");
  r.asset_id = Integer(Reader, "asset_id");
  r.operator_no = Integer(Reader, "operator_no");
  r.invest_type = Text(Reader, "invest_type");
  r.business_date = Integer(Reader, "business_date");
  r.entrust_origin = Text(Reader, "entrust_origin");
  r.third_remark = Text(Reader, "third_remark");
  r.EntrustStatus = Text(Reader, "entrust_status");
  r.batch_serial_no = Integer(Reader, "batch_serial_no");
  r.instance_id = Integer(Reader, "instance_id");
  r.option_covered_flag = Text(Reader, "option_covered_flag");
  r.autotrade_no = Integer(Reader, "autotrade_no");
  r.comp_id = Integer(Reader, "comp_id");
  r.algo_ordid = Text(Reader, "algo_ordid");
  r.tran_reff = Text(Reader, "tran_reff");
  r.entrust_station = Text(Reader, "entrust_station");
  r.entrust_ip = Text(Reader, "entrust_ip");
  r.entrust_dkid = Text(Reader, "entrust_dkid");
  // The order filter has read the quote flag already; keeping it lets a
  // confirmation update a pushed quote order as it does a loaded one.
  r.entrust_flag = Text(Reader, "entrust_flag");
  // A pushed order has dealt nothing yet; the deal pushes add up from here.
  r.deal_time = 0;
  r.deal_amount = 0;
  r.deal_balance = 0;
}

// Fills a record that is not in the list yet, so a column that fails to read leaves the list as it
// was.
void TEntrustMainPush::UnpackDealRecord(TDealRecord& r, const Packetx::TUnPackEx& Reader) {
  r.business_date = Integer(Reader, "business_date");
  r.realdeal_serial_no = Integer(Reader, "realdeal_serial_no");
  r.deal_no = Text(Reader, "deal_no");
  r.busin_class = Text(Reader, "busin_class");
  r.entrust_serial_no = Integer(Reader, "entrust_serial_no");
  r.report_serial_no = Integer(Reader, "report_serial_no");
  r.report_code = Text(Reader, "report_code");
  r.market_no = Text(Reader, "market_no");
  r.stockholder_id = Text(Reader, "stockholder_id");
  r.zared_seat = Text(Reader, "zared_seat");
  r.entrust_direction = Text(Reader, "entrust_direction");
  r.close_type = Text(Reader, "close_type");
  r.deal_time = Integer(Reader, "deal_time");
  r.deal_amount = Float(Reader, "deal_amount");
  r.deal_price = Float(Reader, "deal_price");
  r.deal_balance = Float(Reader, "deal_balance");
  r.fund_id = Integer(Reader, "fund_id");
  r.asset_id = Integer(Reader, "asset_id");
  r.combi_id = Integer(Reader, "combi_id");
  r.option_covered_flag = Text(Reader, "option_covered_flag");
}

// --- Database load -------------------------------------------------------------------

namespace {

// One column of the load statement: its expression in the order half and in
// the deal half, and its alias (empty: none).
struct TLoadColumn {
  // The halves of a union are matched by position and need the same number of columns of
  // compatible kinds. Where one table has no such value, '' stands in for a text and 0 for a
  // number.
  const char* Order;
  const char* Deal;
  // Serves readers of the statement and its order by clauses; ReadRows goes by column number, so a
  // new entry in the middle shifts the numbers used there.
  const char* Alias;
};

// Columns 1 to 45; column 0 is the row kind.
const TLoadColumn kLoadColumns[45] = {
    {"a.l_report_serial_no", "a.l_report_serial_no", "report_serial_no"},
    {"a.l_entrust_serial_no", "a.l_entrust_serial_no", "entrust_serial_no"},
    {"a.c_entrust_direction", "a.c_entrust_direction", "entrust_direction"},
    {"a.c_close_direction", "''", "close_direction"},
    {"a.c_price_type", "''", "entrust_price_type"},
    {"a.en_entrust_price", "0", "entrust_price"},
    {"a.l_entrust_amount", "0", "entrust_amount"},
    {"a.vc_report_code", "a.vc_report_code", "report_code"},
    {"a.vc_seat_id", "a.vc_report_seat", "zared_seat"},
    {"a.vc_stockholder_id", "a.vc_stockholder_id", "stockholder_id"},
    {"a.en_balance", "a.en_balance", "entrust_balance"},
    {"a.c_market_no", "a.c_market_no", "market_no"},
    {"a.c_launch_flag", "''", "entrust_launch_type"},
    {"a.c_busin_class", "a.c_busin_class", "busin_class"},
    {"a.l_basecombi_id", "a.l_basecombi_id", "combi_id"},
    {"a.l_fund_id", "a.l_fund_id", "fund_id"},
    {"a.l_entrust_time", "0", "entrust_time"},
    {"a.l_asset_id", "c.l_asset_id", "asset_id"},
    {"a.l_operator_no", "a.l_operator_no", "operator_no"},
    {"a.c_invest_type", "''", "invest_type"},
    {"a.l_date", "a.l_date", "business_date"},
    {"a.c_entrust_origin", "''", "entrust_origin"},
    {"a.vc_third_reff", "''", "third_remark"},
    {"a.c_entrust_status", "''", "entrust_status"},
    {"a.l_batch_serial_no", "0", "batch_serial_no"},
    {"a.l_instance_id", "0", "instance_id"},
    {"a.c_zared_option", "a.c_zared_option", "option_covered_flag"},
    {"a.l_autotrade_no", "0", "autotrade_no"},
    {"a.l_comp_id", "0", "comp_id"},
    {"a.vc_algo_ordid", "''", "algo_ordid"},
    {"a.vc_tran_reff", "''", "tran_reff"},
    {"a.vc_mac", "''", "entrust_station"},
    {"a.vc_ip_address", "''", "entrust_ip"},
    {"a.vc_volserial_no", "''", "entrust_dkid"},
    {"a.vc_revoke_cause", "''", "revoke_cause"},
    {"a.l_cancel_amount", "0", "cancel_amount"},
    {"a.l_first_busin_time", "a.l_business_time", "deal_time"},
    {"a.l_busin_amount", "a.l_deal_amount", "deal_amount"},
    {"a.en_busin_balance", "a.en_balance", "deal_balance"},
    {"a.vc_entrust_flag", "''", ""},
    {"a.l_confirm_time", "0", ""},
    {"0", "a.l_realdeal_serial_no", "realdeal_serial_no"},
    {"''", "a.vc_deal_no", "deal_no"},
    {"0", "a.en_deal_price", "deal_price"},
    {"''", "a.c_close_type", "close_type"},
};
// The number of realdeal_serial_no in kLoadColumns; it only places the note line in the statement
// and has to move along if columns are inserted before it.
constexpr int kFirstDealOnlyColumn = 42;
const char* const kIndent = "               ";

// The column lines of one half.
void AddColumnLines(std::vector<std::string>& lines, bool dealHalf) {
  for (int number = 1; number <= 45; ++number) {
    const TLoadColumn& column = kLoadColumns[number - 1];
    if (number == kFirstDealOnlyColumn) lines.push_back(std::string(kIndent) + "--以下是trealdeal表字段的补充");
    std::string line = std::string(kIndent) + (dealHalf ? column.Deal : column.Order);
    if (*column.Alias) line += std::string(" ") + column.Alias;
    // The comma has to come before the "--" note added next, or it would become part of the SQL
    // comment. The last column gets none, because the from clause follows it.
    if (number < 45) line += ",";
    if (dealHalf && std::string(column.Alias) == "revoke_cause") line += " --对于成交，没有撤单的概念,下同";
    lines.push_back(line);
  }
}

// "in (" filter lines whose items are bound placeholders.
class TFilterLines {
 public:
  // Keeps references to both, so the lines and the statement must outlive this object.
  TFilterLines(std::vector<std::string>& lines, TBoundSQL& statement) : FLines(lines), FStatement(statement) {}

  void Add(const std::string& head, const std::vector<std::string>& items, bool integers) {
    if (items.empty()) return;
    std::string line = head;
    for (size_t i = 0; i < items.size(); ++i) {
      // The name is taken from the count of values bound so far, so it stays unique across both
      // halves. Markets "1" and "2" as the first filter give "in (:p0,:p1)", and the next filter
      // starts at p2; the deal half binds the markets again under new names.
      const std::string name = Format("p%zu", FStatement.Values.size());
      if (i > 0) line += ",";
      line += ':';
      line += name;
      // The item itself goes into Values and not into the text, so quotes or commas in it cannot
      // change the statement. OpenSQL binds it by name.
      FStatement.Values.push_back({name, items[i], integers});
    }
    FLines.push_back(line + ")");
  }
  void Add(const std::string& head, const TStringList& list, bool integers) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
    Add(head, items, integers);
  }

 private:
  std::vector<std::string>& FLines;
  TBoundSQL& FStatement;
};

}  // namespace

int32_t TEntrustMainPush::CountCommas(const std::string& Text) {
  return static_cast<int32_t>(std::count(Text.begin(), Text.end(), ','));
}

// Builds the statement from the current filters and limits without touching the lists, so it runs
// before the load takes the lock. The first column tells the halves apart for ReadRows: '1' for an
// order, '2' for a deal.
TBoundSQL TEntrustMainPush::SQLEntAndDealRecord() {
  std::vector<std::string> markets;
  if (!FMsgFilter.market_no.empty()) {
    const int32_t commas = CountCommas(FMsgFilter.market_no);
    if (commas == 0) {
      markets.push_back(FMsgFilter.market_no);
    } else {
      // One more piece than there are commas: "1,2" has one comma and gives columns 0 and 1.
      for (int32_t i = 0; i <= commas; ++i) markets.push_back(HostFunctions::kxGetCol(FMsgFilter.market_no, i, ","));
    }
  }
  const auto& ef = FEntrustFilter;
  const auto& df = FDealFilter;
  TBoundSQL statement;
  std::vector<std::string> lines;
  TFilterLines filters(lines, statement);

  // The inner select is sorted and the row limit stands outside it. Oracle numbers rows before it
  // sorts them, so a rownum test in the inner select would keep arbitrary rows instead of the
  // highest serial numbers.
  lines.push_back("select * from (select '1' c_type,");
  AddColumnLines(lines, false);
  lines.push_back("          from tentrusts a, tfundinfo b, tasset c, tcombi d, tstockinfo e");
  lines.push_back("         where b.l_fund_id = a.l_fund_id");
  lines.push_back("           and c.l_asset_id = a.l_asset_id");
  lines.push_back("           and d.l_combi_id = a.l_basecombi_id");
  lines.push_back("           and e.vc_inter_code = a.vc_inter_code");
  lines.push_back("           and a.c_cancel_flag = '0'");
  lines.push_back("           and a.c_price_type not in ('a', 'b','D','E') ");
  lines.push_back("           and (select count(*) from tentrustscombi t where t.l_entrust_serial_no = "
                  "a.l_batch_serial_no) <= 0");
  // The simple mode leaves out status 9 and codes not listed here. In all mode there is no such
  // line, so orders of every status are loaded.
  if (!FAllMode) lines.push_back(" and a.c_entrust_status in ('1','2','3','4','5','6','7','8','a')");
  filters.Add(" and a.c_market_no in (", markets, false);
  filters.Add(" and a.vc_report_code in (", *ef[fReportCode], false);
  filters.Add(" and a.l_operator_no in (", *ef[fOperatorNo], true);
  filters.Add(" and a.c_invest_type in (", *ef[fInvestType], false);
  filters.Add(" and a.c_price_type in (", *ef[fEntrustPriceType], false);
  filters.Add(" and a.c_busin_class in (", *ef[fBusinClass], false);
  filters.Add(" and a.l_basecombi_id in (", *ef[fCombiId], true);
  filters.Add(" and a.l_asset_id in (", *ef[fAssetId], true);
  filters.Add(" and a.l_fund_id in (", *ef[fFundId], true);
  filters.Add(" and a.vc_report_seat in (", *ef[fZaredSeat], false);
  filters.Add(" and a.vc_stockholder_id in (", *ef[fStockholderId], false);
  filters.Add(" and a.vc_entrust_flag in (", *ef[fEntrustFlag], false);
  lines.push_back("         order by entrust_serial_no desc) where rownum <= " + IntToStr(FMaxEntrustCount));
  lines.push_back("union");
  // The differing first column also keeps union, which drops equal rows, from ever merging an
  // order with a deal.
  lines.push_back("select * from (select '2' c_type,");
  AddColumnLines(lines, true);
  lines.push_back("          from trealdeal a, tfundinfo b, tasset c, tcombi d, tstockinfo e");
  lines.push_back("         where b.l_fund_id = a.l_fund_id");
  // The asset unit is reached through the combination row d here, while the order half joins it
  // straight from the order.
  lines.push_back("           and c.l_asset_id = d.l_asset_id");
  lines.push_back("           and d.l_combi_id = a.l_basecombi_id");
  lines.push_back("           and e.vc_inter_code = a.vc_inter_code");
  // Mirrors the batch test of the order half: it leaves out the deals of orders which that half
  // leaves out for their batch number.
  lines.push_back("           and (select count(*) from tentrusts ta, tentrustscombi tb where ta.l_entrust_serial_no = "
                  "a.l_entrust_serial_no and tb.l_entrust_serial_no = ta.l_batch_serial_no) <= 0");
  filters.Add(" and a.c_market_no in (", markets, false);
  filters.Add("and a.vc_report_code in (", *df[dReportCode], false);
  filters.Add("and a.c_busin_class in (", *df[dBusinClass], false);
  filters.Add("and a.l_basecombi_id in (", *df[dCombiId], true);
  filters.Add("and a.l_fund_id in (", *df[dFundId], true);
  filters.Add("and a.vc_report_seat in (", *df[dZaredSeat], false);
  filters.Add("and a.vc_stockholder_id in (", *df[dStockholderId], false);
  lines.push_back("  order by realdeal_serial_no desc ) where rownum <= " + IntToStr(FMaxDealCount));
  statement.SQL = JoinSqlLines(lines);
  Log("[TEntrustMainPush.SQLEntAndDealRecord] SQL = " + statement.SQL);
  return statement;
}

// Reports a failure by returning false, after logging the statement and the error; the caller
// decides whether that is fatal. Caption only introduces the log lines.
bool TEntrustMainPush::OpenSQL(const TBoundSQL& Statement, bool LogOk, const std::string& Caption) {
  try {
    FQuery->Close();
    // The text goes in before the values, because ParamByName looks up parameters that come from
    // the ":p" names in it.
    FQuery->SQL().SetText(Statement.SQL);
    for (const auto& value : Statement.Values) {
      TParameter& parameter = FQuery->Parameters().ParamByName(value.Name);
      parameter.DataType = value.IsInteger ? ftInteger : ftString;
      parameter.Value = Variant(value.Text);
    }
    FQuery->Open();
  } catch (const Exception& e) {
    Log(Caption + ",SQL查询失败：" + Statement.SQL);
    Log("[TEntrustMainPush.OpenSQL]" + e.Message());
    try {
      FQuery->Close();
    } catch (const Exception&) {
      // Closing a query that failed to open has nothing left to release.
    }
    return false;
  }
  if (LogOk) Log(Caption + ",SQL查询成功：" + Statement.SQL);
  return true;
}

// Goes straight to the lists instead of through AddEntrust and AddDeal, so nothing is trimmed on
// the way. The row limits of the statement bound each half: with a limit of 1000 at most 1000
// orders arrive, and the next pushed order then trims.
void TEntrustMainPush::ReadRows() {
  assert(FLock.HeldByCurrentThread());
  TADOQuery& q = *FQuery;
  auto integer = [&](int column) { return q.Fields(column).AsInteger(); };
  auto real = [&](int column) { return q.Fields(column).AsFloat(); };
  auto text = [&](int column) { return q.Fields(column).AsString(); };
  TKxWriteLog::TBurst rowLines(FLog.get());
  const std::string rowLine = "[TEntrustMainPush.InitEntAndDealBySQL]记录类型 C_TYPE = ";
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string kind = text(0);
    rowLines.AddLog(rowLine, kind);
    // Any kind other than "1" is read as a deal; the statement produces just '1' and '2'.
    if (kind == "1") {
      std::unique_ptr<TEntrustRecord> r = FEntrustList.Reuse();
      // Assigns the whole group of fields in one go, because a record from Reuse still has its old
      // values. A field left out of the braces gets its default instead of a leftover. The numbers
      // are positions in the select list, with 0 for the row kind.
      static_cast<TEntrustFields&>(*r) = TEntrustFields{
          .report_serial_no = integer(1),
          .entrust_serial_no = integer(2),
          .entrust_direction = text(3),
          .close_direction = text(4),
          .entrust_price_type = text(5),
          .entrust_price = real(6),
          .entrust_amount = real(7),
          .report_code = text(8),
          .zared_seat = text(9),
          .stockholder_id = text(10),
          .entrust_balance = real(11),
          .market_no = text(12),
          .entrust_launch_type = text(13),
          .busin_class = text(14),
          .combi_id = integer(15),
          .fund_id = integer(16),
          .entrust_time = integer(17),
          .asset_id = integer(18),
          .operator_no = integer(19),
          .invest_type = text(20),
          .business_date = integer(21),
          .entrust_origin = text(22),
          .third_remark = text(23),
          .EntrustStatus = text(24),
          .batch_serial_no = integer(25),
          .instance_id = integer(26),
          .option_covered_flag = text(27),
          .autotrade_no = integer(28),
          .comp_id = integer(29),
          .algo_ordid = text(30),
          .tran_reff = text(31),
          .entrust_station = text(32),
          .entrust_ip = text(33),
          .entrust_dkid = text(34),
          .revoke_cause = text(35),
          .cancel_amount = real(36),
          .deal_time = integer(37),
          .deal_amount = real(38),
          .deal_balance = real(39),
          .entrust_flag = text(40),
          .confirm_time = integer(41)};
      const int32_t key = r->entrust_serial_no;
      // A number already listed is refused and its record freed, so the first row read for an
      // order wins.
      FEntrustList.Add(key, std::move(r));
    } else {
      std::unique_ptr<TDealRecord> r = FDealList.Reuse();
      // The deal half fills the same numbered columns, hence the jumps: business_date is column 21
      // as for orders, while 42 to 45 hold what deals alone have.
      static_cast<TDealFields&>(*r) = TDealFields{
          .business_date = integer(21),
          .realdeal_serial_no = integer(42),
          .deal_no = text(43),
          .busin_class = text(14),
          .entrust_serial_no = integer(2),
          .report_serial_no = integer(1),
          .report_code = text(8),
          .market_no = text(12),
          .stockholder_id = text(10),
          .zared_seat = text(9),
          .entrust_direction = text(3),
          .close_type = text(45),
          .deal_time = integer(37),
          .deal_amount = real(38),
          .deal_price = real(44),
          .deal_balance = real(39),
          .fund_id = integer(16),
          .asset_id = integer(18),
          .combi_id = integer(15),
          .option_covered_flag = text(27)};
      const int32_t key = r->realdeal_serial_no;
      FDealList.Add(key, std::move(r));
    }
  }
}

// Replaces both lists with the result of a new query; it may run again later as a reload. On
// failure it throws and leaves the lists empty or partly filled. If that was the first load,
// FListReady stays false and waiting pushes go on waiting for a later success.
void TEntrustMainPush::InitEntAndDealBySQL() {
  const std::string p = "[TEntrustMainPush.InitEntAndDealBySQL]";
  Log(p + "初始化委托成交流水开始");
  // Starts before the statement is built and the lock is taken, so the logged query time includes
  // waiting for the lock.
  uint64_t start = GetTickCount64();
  const TBoundSQL statement = SQLEntAndDealRecord();
  {
    // Held over the query and the reading, so neither a snapshot nor a push row sees the lists
    // emptied or half filled.
    std::lock_guard<TOwnedLock> lock(FLock);
    // The records are read into again: a reload at capacity allocates none
    // (nor gives the heap back to the system only to fault it in again).
    FEntrustList.Release();
    FDealList.Release();
    // Frees on every way out, exceptions included, the records the new result did not need. Locals
    // are destroyed in reverse order, so this runs while the lock is still held, as the lists
    // require.
    struct TDropUnused {
      TEntrustMainPush& Book;
      ~TDropUnused() {
        Book.FEntrustList.DropReleased();
        Book.FDealList.DropReleased();
      }
    } dropUnused{*this};
    // No success line is asked for, since SQLEntAndDealRecord has logged the statement already.
    const bool opened = OpenSQL(statement, false, p + "获取委托成交流水SQL");
    Log(p + "SQL查询耗时 : " + IntToStr(static_cast<int64_t>(GetTickCount64() - start)) + "毫秒");
    start = GetTickCount64();
    // The processing time is logged however the reading ends.
    struct TProcessingTime {
      TEntrustMainPush& Book;
      const std::string& Prefix;
      uint64_t Start;
      ~TProcessingTime() {
        Book.Log(Prefix + "数据处理耗时 : " + IntToStr(static_cast<int64_t>(GetTickCount64() - Start)) + "毫秒");
      }
    } processingTime{*this, p, start};
    if (!opened) throw Exception(p + "获取委托成交流水失败");
    try {
      ReadRows();
    } catch (...) {
      FQuery->Close();  // the rest of the result is not wanted
      throw;
    }
  }
  // Set before FPushMutex is taken below. A push that tested the flag too early held that mutex
  // until its wait began, so the notification still reaches it.
  FListReady = true;
  {
    // Wakes the pushes held until the first load.
    std::lock_guard<std::mutex> guard(FPushMutex);
    FPushChanged.notify_all();
  }
  // Counted after the lock was given up, so pushes just woken may already be included.
  Log(p + "FEntrustList.Count = " + IntToStr(EntrustCount()));
  Log(p + "FDealList.Count = " + IntToStr(DealCount()));
}

// --- Push intake ------------------------------------------------------------------------

struct TEntrustMainPush::TPushHandler {
  // RunPush compares the message type with the topic of this index, which ties a handler to its
  // place in the topic list.
  int Topic;                 // index in FMsgTypes
  const char* Prefix;
  // Kept apart from Prefix because the two can differ, as they do in OnEntrustCancelSuccSmpl.
  const char* ErrorPrefix;   // of the caught-error line
  const char* EntryText;
  const char* Letter;        // of the topic, in the mismatch line
};

namespace {

// The deal handlers write their mismatch line with a full-width comma.
std::string MismatchText(const std::string& letter) {
  if (letter == "g") return "消息接收错误，理论消息类型=g,实际消息类型=";
  return "消息接收错误,理论消息类型=" + letter + ",实际消息类型=";
}

}  // namespace

// Lets a push in once the first load is done, or refuses it when the object is being destroyed.
// True obliges the caller to call EndPush; after false the push has already been counted out.
bool TEntrustMainPush::BeginPush() {
  std::unique_lock<std::mutex> guard(FPushMutex);
  // Counted before the wait, so that the destructor also waits for pushes that are still held
  // here.
  ++FActivePushes;
  // The load notifies; the 100 ms bound keeps the test going should a wake-up
  // be missed.
  while (!FListReady && !FDestroying) FPushChanged.wait_for(guard, std::chrono::milliseconds(100));
  if (!FDestroying) return true;
  if (--FActivePushes == 0) FPushChanged.notify_all();
  return false;
}

void TEntrustMainPush::EndPush() {
  std::lock_guard<std::mutex> guard(FPushMutex);
  // Notifies while holding the mutex: the destructor cannot leave its wait before this guard is
  // released, so FPushChanged is not destroyed during the call.
  if (--FActivePushes == 0) FPushChanged.notify_all();
}

// Includes pushes still waiting for the first load.
int32_t TEntrustMainPush::PushesInProgress() {
  std::lock_guard<std::mutex> guard(FPushMutex);
  return FActivePushes;
}

void TEntrustMainPush::OnSub(const std::string& Data, const std::string& MsgType) {
  if (!BeginPush()) return;
  // Ends the push on every way out, exceptions included; a count that never returned to zero would
  // block the destructor for good.
  struct TPushEnd {
    TEntrustMainPush& Book;
    ~TPushEnd() { Book.EndPush(); }
  } pushEnd{*this};
  Log("[TEntrustMainPush.OnSub]MsgType= " + MsgType);
  if (FAllMode)
    AllMod(Data, MsgType);
  else
    SimpleMod(Data, MsgType);
}

void TEntrustMainPush::OnError(int32_t ErrCode, const std::string& ErrMsg) {
  Log("[TEntrustMainPush.OnError]订阅出错：(" + IntToStr(ErrCode) + ")" + ErrMsg);
}

void TEntrustMainPush::AllMod(const std::string& Data, const std::string& MsgType) { Dispatch(Data, MsgType, false); }
void TEntrustMainPush::SimpleMod(const std::string& Data, const std::string& MsgType) { Dispatch(Data, MsgType, true); }

void TEntrustMainPush::Dispatch(const std::string& Data, const std::string& MsgType, bool Simple) {
  using THandlerMethod = void (TEntrustMainPush::*)(const std::string&, const std::string&);
  // Both tables follow the order of FMsgTypes. They differ at positions 4 and 6, a successful
  // cancellation and a deal, where the simple mode may remove the order.
  const THandlerMethod simple[7] = {&TEntrustMainPush::OnEntrustDirect,         &TEntrustMainPush::OnEntrustConfirm,
                                    &TEntrustMainPush::OnEntrustWasted,         &TEntrustMainPush::OnEntrustCancel,
                                    &TEntrustMainPush::OnEntrustCancelSuccSmpl, &TEntrustMainPush::OnEntrustCancelWaste,
                                    &TEntrustMainPush::OnEntrustDealedSmpl};
  const THandlerMethod all[7] = {&TEntrustMainPush::OnEntrustDirect,     &TEntrustMainPush::OnEntrustConfirm,
                                 &TEntrustMainPush::OnEntrustWasted,     &TEntrustMainPush::OnEntrustCancel,
                                 &TEntrustMainPush::OnEntrustCancelSucc, &TEntrustMainPush::OnEntrustCancelWaste,
                                 &TEntrustMainPush::OnEntrustDealed};
  for (size_t i = 0; i < FMsgTypes.size(); ++i)
    if (MsgType == FMsgTypes[i]) {
      const THandlerMethod handler = Simple ? simple[i] : all[i];
      (this->*handler)(Data, MsgType);
      return;
    }
  Log(std::string(Simple ? "[TEntrustMainPush.SimpleMod]" : "[TEntrustMainPush.AllMod]") +
      "无法识别的消息类型 MsgType=" + MsgType);
}

// The frame shared by the handlers: checks the topic, unpacks the message and calls RowStep for
// each row. RowStep takes the locks it needs itself, so other threads can get at the lists between
// two rows.
void TEntrustMainPush::RunPush(const TPushHandler& Handler, const std::string& Data, const std::string& MsgType,
                               const TRowStep& RowStep) {
  const std::string p = Handler.Prefix;
  if (MsgType != FMsgTypes[Handler.Topic]) {
    Log(p + MismatchText(Handler.Letter) + MsgType);
    return;
  }
  Log(p + Handler.EntryText);
  Log(p + "Data=" + Data);
  // One try covers the whole message. If the third of five rows throws, the first two stay applied
  // and the last two are not looked at; the error is logged and the push ends normally.
  try {
    TUnPackEx reader(true);
    reader.Unpack(Data);
    reader.First();
    if (reader.Eof()) {
      Log(p + "推送无数据！data=" + Data);
      return;
    }
    for (; !reader.Eof(); reader.Next()) RowStep(reader);
  } catch (const Exception& e) {
    Log(Handler.ErrorPrefix + e.Message());
  }
}

// Applies a status push to one listed order. KeyColumn names the column with the order's number:
// the cancellation topics carry it in cancel_serial_no, the others in entrust_serial_no. Change
// runs only if the status rule allows the step, and should read its columns before it changes
// anything, because a missing one throws out of it.
void TEntrustMainPush::StateRow(const TPushHandler& Handler, const Packetx::TUnPackEx& Reader, const char* KeyColumn,
                                bool LogStatus, const TStateChange& Change) {
  std::lock_guard<TOwnedLock> lock(FLock);
  const int32_t serial = Reader.FieldByName(KeyColumn).AsInteger();
  // The pointer stays good without a copy because the lock is held to the end of the row.
  TEntrustRecord* order = FEntrustList.Find(serial);
  if (!order) {
    Log(std::string(Handler.Prefix) + "序号" + IntToStr(serial) + "的委托未在委托列表中找到！");
    return;
  }
  const std::string status = Reader.FieldByName("entrust_status").AsString();
  if (IsStatusCanChange(order->EntrustStatus, status)) Change(*order, status, Reader);
  // The change may have removed the order.
  order = FEntrustList.Find(serial);
  if (LogStatus && order)
    Log(std::string(Handler.Prefix) + "序号" + IntToStr(serial) + " aEntrustInfo.EntrustStatus=" + order->EntrustStatus);
}

void TEntrustMainPush::OnEntrustDirect(const std::string& Data, const std::string& MsgType) {
  // Static, so the row lambda can use it without capturing it; the same goes for the handlers
  // below.
  static const TPushHandler handler{0, "[TEntrustMainPush.OnEntrustDirect]", "[TEntrustMainPush.OnEntrustDirect]",
                                "进入委托下达回调函数！", "a"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) {
    // A refused order never enters the list, so its later status and deal pushes end at the
    // look-up with a "not found" log line.
    if (!CheckEntrustFilter(reader)) return;
    auto record = std::make_unique<TEntrustRecord>();
    UnpackEntrustRecord(*record, reader);
    AddEntrust(std::move(record));
  });
}

void TEntrustMainPush::OnEntrustConfirm(const std::string& Data, const std::string& MsgType) {
  static const TPushHandler handler{1, "[TEntrustMainPush.OnEntrustConfirm]", "[TEntrustMainPush.OnEntrustConfirm]",
                                "进入委托确认回调函数！", "b"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) {
    StateRow(handler, reader, "entrust_serial_no", false,
             [](TEntrustRecord& order, const std::string& status, const Packetx::TUnPackEx& row) {
               // Every value is read before the first change, so a row
               // lacking a column changes nothing.
               const int32_t confirmTime = row.FieldByName("confirm_time").AsInteger();
               const bool quote = order.entrust_flag == "03";
               // Read for flag "03" alone, so rows of other orders may lack this column without
               // failing.
               const double amount = quote ? row.FieldByName("entrust_amount").AsFloat() : 0;
               order.EntrustStatus = status;
               order.confirm_time = confirmTime;
               if (quote) order.entrust_amount = amount;
             });
  });
}

void TEntrustMainPush::OnEntrustWasted(const std::string& Data, const std::string& MsgType) {
  static const TPushHandler handler{2, "[TentrustMainPush.OnEntrustWasted]", "[TentrustMainPush.OnEntrustWasted]",
                                "进入委托废单回调函数！", "c"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) {
    StateRow(handler, reader, "entrust_serial_no", false,
             [](TEntrustRecord& order, const std::string& status, const Packetx::TUnPackEx& row) {
               // Read ahead of the status change, so that a row without this column leaves the
               // order unchanged.
               std::string cause = row.FieldByName("revoke_cause").AsString();
               order.EntrustStatus = status;
               order.revoke_cause = std::move(cause);
             });
  });
}

void TEntrustMainPush::OnEntrustCancel(const std::string& Data, const std::string& MsgType) {
  static const TPushHandler handler{3, "[TentrustMainPush.OnEntrustCancel]", "[TentrustMainPush.OnEntrustCancel]",
                                "进入委托撤单回调函数！", "d"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) {
    // The number of the cancelled order is in cancel_serial_no here. The final status line is
    // wanted, so that a refused change can be seen from the status that remained.
    StateRow(handler, reader, "cancel_serial_no", true,
             [](TEntrustRecord& order, const std::string& status, const Packetx::TUnPackEx&) {
               order.EntrustStatus = status;
             });
  });
}

void TEntrustMainPush::OnEntrustCancelSucc(const std::string& Data, const std::string& MsgType) {
  static const TPushHandler handler{4, "[TEntrustMainPush.OnEntrustCancelSucc]", "[TEntrustMainPush.OnEntrustCancelSucc]",
                                "进入委托撤成回调函数！", "e"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) {
    StateRow(handler, reader, "cancel_serial_no", true,
             [](TEntrustRecord& order, const std::string& status, const Packetx::TUnPackEx& row) {
               const double cancelled = row.FieldByName("cancel_amount").AsFloat();
               order.EntrustStatus = status;
               // Replaces the quantity instead of adding to it, so the same push arriving twice
               // gives the same result: "7" to "7" is allowed and sets the same value again.
               order.cancel_amount = cancelled;
             });
  });
}

void TEntrustMainPush::OnEntrustCancelSuccSmpl(const std::string& Data, const std::string& MsgType) {
  static const TPushHandler handler{4, "[TEntrustMainPush.OnEntrustCancelSuccSmpl]",
                                "[TEntrustMainPush.OnEntrustCancelSuccSmplc]", "进入委托撤成回调函数！",
                                "e"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) {
    // No status line from StateRow, since the change below writes its own when the order stays.
    StateRow(handler, reader, "cancel_serial_no", false,
             [this](TEntrustRecord& order, const std::string& status, const Packetx::TUnPackEx& row) {
               // A final cancellation of an order without deals ends
               // it. One with deals keeps resting nothing but stays,
               // with its cancelled quantity, for its deals.
               if (IsFinalStatus(status) && order.deal_amount <= 0.000001) {
                 // The small bound in the test stands for zero in a floating-point sum. An order
                 // with status "7" and nothing dealt goes here; with 300 dealt it stays. The
                 // reference is dead after this call, hence the immediate return.
                 DeleteEntrust(order.entrust_serial_no);
                 return;
               }
               const double cancelled = row.FieldByName("cancel_amount").AsFloat();
               order.EntrustStatus = status;
               order.cancel_amount = cancelled;
               Log(std::string(handler.Prefix) + "序号" + IntToStr(order.entrust_serial_no) +
                   " aEntrustInfo.EntrustStatus=" + status);
             });
  });
}

void TEntrustMainPush::OnEntrustCancelWaste(const std::string& Data, const std::string& MsgType) {
  static const TPushHandler handler{5, "[TEntrustMainPush.OnEntrustCancelWaste]",
                                "[TEntrustMainPush.OnEntrustCancelWaste]", "进入委托撤废回调函数！", "f"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) {
    StateRow(handler, reader, "cancel_serial_no", true,
             [](TEntrustRecord& order, const std::string& status, const Packetx::TUnPackEx&) {
               // A failed cancellation changes the status alone; cancel_amount keeps its value.
               order.EntrustStatus = status;
             });
  });
}

// Books one deal: adds it to the deal list and to the totals of its order, under one lock so that
// readers see both or neither. Nothing is stored for an unlisted order or a deal the filter
// refuses. Simple makes a deal with a permitted final status remove the order.
void TEntrustMainPush::DealRow(const TPushHandler& Handler, const Packetx::TUnPackEx& Reader, bool Simple) {
  std::lock_guard<TOwnedLock> lock(FLock);
  const int32_t entrustSerial = Reader.FieldByName("entrust_serial_no").AsInteger();
  const int32_t dealSerial = Reader.FieldByName("realdeal_serial_no").AsInteger();
  const std::string status = Reader.FieldByName("entrust_status").AsString();
  TEntrustRecord* order = FEntrustList.Find(entrustSerial);
  if (!order) {
    Log(std::string(Handler.Prefix) + "委托序号" + IntToStr(entrustSerial) + "的委托未在委托列表中找到！");
    return;
  }
  if (!CheckDealFilter(Reader)) return;
  // A deal already listed, from the load or an earlier push, must not count twice. If a loaded
  // order shows 100 dealt including deal 7, a push of deal 7 ends here and the total stays at 100.
  if (FDealList.Find(dealSerial)) return;
  auto deal = std::make_unique<TDealRecord>();
  UnpackDealRecord(*deal, Reader);
  // Taken out now, because the record passes to the list below and is freed there if it is
  // refused.
  const int32_t dealTime = deal->deal_time;
  const double dealAmount = deal->deal_amount;
  const double dealBalance = deal->deal_balance;
  // Takes FLock a second time on this thread, so the lock has to allow that. It may trim the deal
  // list but removes no orders, so the order pointer stays valid.
  AddDeal(std::move(deal));
  const bool allowed = IsStatusCanChange(order->EntrustStatus, status);
  // The deal itself remains in its list; only the order goes. Its totals are not updated, since
  // the order is gone along with them.
  if (Simple && allowed && IsFinalStatus(status)) {
    DeleteEntrust(entrustSerial);
    return;
  }
  // Zero means no deal yet, so the time of the first deal is kept and later ones do not overwrite
  // it.
  if (order->deal_time == 0) order->deal_time = dealTime;
  order->deal_amount += dealAmount;
  order->deal_balance += dealBalance;
  // The totals above grow even when the status is refused. If a deal with status "6" arrives after
  // one with "7", its amount is added and the order stays at "7".
  if (allowed) order->EntrustStatus = status;
}

void TEntrustMainPush::OnEntrustDealed(const std::string& Data, const std::string& MsgType) {
  static const TPushHandler handler{6, "[TEntrustMainPush.OnEntrustDealed]", "[TEntrustMainPush.OnEntrustDealed]",
                                "进入委托成交回调函数！", "g"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) { DealRow(handler, reader, false); });
}

void TEntrustMainPush::OnEntrustDealedSmpl(const std::string& Data, const std::string& MsgType) {
  // Same topic and log prefix as in OnEntrustDealed, so the log lines of the two modes look alike;
  // the difference is the flag passed to DealRow.
  static const TPushHandler handler{6, "[TEntrustMainPush.OnEntrustDealed]", "[TEntrustMainPush.OnEntrustDealed]",
                                "进入委托成交回调函数！", "g"};
  RunPush(handler, Data, MsgType, [this](const Packetx::TUnPackEx& reader) { DealRow(handler, reader, true); });
}
