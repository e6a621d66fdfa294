// Push intake and snapshots of the order and deal book at the engine's
// capacities, each beside the same work done on plain string lists whose
// look-ups scan. Logging stays on for the book; the scanning lists log
// nothing, which only favours them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "messaging/Packetx.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"
#include "report_task/uETFTranEntMainPush.h"

namespace {

// RowOrder steps by 7919, which shares no factor with 100 or 100000. A packet of 100 rows
// therefore names 100 different orders at either size. At n = 100 it touches each order once.
constexpr int kRowsPerPacket = 100;
// Serves as both the lists' limit and the largest benchmark size. A list filled to this size is
// already full when the first new deal arrives.
constexpr int kCapacity = 100000;

// ConfirmPacket adds its values by position, so this order must match its AddValue calls.
const std::vector<std::string> kConfirmColumns = {"entrust_serial_no", "entrust_status", "confirm_time",
                                                  "entrust_amount"};
// DealPacket picks each value by column name, so columns may be reordered here. A column it has no
// case for is sent as "1".
const std::vector<std::string> kDealColumns = {
    "business_date", "realdeal_serial_no", "deal_no", "busin_class", "entrust_serial_no", "report_serial_no",
    "report_code", "market_no", "stockholder_id", "zared_seat", "entrust_direction", "close_type",
    "deal_time", "deal_amount", "deal_price", "deal_balance", "fund_id", "asset_id", "combi_id",
    "option_covered_flag", "entrust_status"};

// Orders 1..n in insertion order; rows name orders spread over the whole list.
int RowOrder(int row, int n) { return 1 + static_cast<int>((static_cast<int64_t>(row) * 7919) % n); }

std::string ConfirmPacket(int n, int first) {
  TPackEx pack(true);
  pack.BeginSection(static_cast<int32_t>(kConfirmColumns.size()), kRowsPerPacket);
  for (const auto& c : kConfirmColumns) pack.AddField(c);
  for (int r = 0; r < kRowsPerPacket; ++r) {
    // With n = 100, rows 0, 1 and 2 name orders 1, 20 and 39. The result stays within 1..n, so
    // each row finds an order.
    pack.AddValue(IntToStr(RowOrder(first + r, n)));
    pack.AddValue("4");
    pack.AddValue("93000");
    pack.AddValue("1000");
  }
  // Copied by length, so a zero byte inside the packet does not cut it short and the string
  // outlives the pack.
  return std::string(pack.Buffer(), pack.Length());
}

std::string DealPacket(int n, int firstDeal) {
  TPackEx pack(true);
  pack.BeginSection(static_cast<int32_t>(kDealColumns.size()), kRowsPerPacket);
  for (const auto& c : kDealColumns) pack.AddField(c);
  for (int r = 0; r < kRowsPerPacket; ++r) {
    // The row number is also the deal's serial number. Successive packets must not overlap, or
    // their rows would be dropped as duplicates.
    const int deal = firstDeal + r;
    for (const auto& c : kDealColumns) {
      if (c == "realdeal_serial_no") pack.AddValue(IntToStr(deal));
      else if (c == "entrust_serial_no") pack.AddValue(IntToStr(RowOrder(deal, n)));
      else if (c == "entrust_status") pack.AddValue("6");
      else if (c == "deal_amount") pack.AddValue("10");
      else if (c == "deal_balance") pack.AddValue("105");
      else if (c == "deal_time") pack.AddValue("93500");
      else pack.AddValue("1");
    }
  }
  return std::string(pack.Buffer(), pack.Length());
}

std::unique_ptr<TEntrustRecord> NewOrder(int serial) {
  auto r = std::make_unique<TEntrustRecord>();
  r->entrust_serial_no = serial;
  // Moved in, not assigned: GCC 12 warns wrongly on assigning short literals here.
  r->EntrustStatus = std::string("2");
  r->entrust_price_type = std::string("0");
  // TScanBook::Confirm takes over the confirmed amount only for orders with this flag.
  r->entrust_flag = std::string("03");
  r->report_code = std::string("830001");
  return r;
}

std::unique_ptr<TDealRecord> NewDeal(int serial, int order) {
  auto r = std::make_unique<TDealRecord>();
  r->realdeal_serial_no = serial;
  r->entrust_serial_no = order;
  r->report_code = "830001";
  return r;
}

// The book's log goes to a folder of its own.
class TBenchHost {
 public:
  // The process id keeps benchmark processes running at the same time out of each other's folder.
  TBenchHost() : FFolder(std::filesystem::temp_directory_path() / ("kxbookbench_" + std::to_string(GetCurrentProcessId()))) {
    std::filesystem::create_directories(FFolder);
    SetModuleFolder(GetModuleFolder());
    SetHostExePath((FFolder / "vobhost").string());
  }
  ~TBenchHost() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }

 private:
  std::filesystem::path FFolder;
};

// A book with n orders and n deals; its connection is never opened.
std::unique_ptr<TEntrustMainPush> FilledBook(int n) {
  auto book = std::make_unique<TEntrustMainPush>(nullptr, MsgFilterRecord{"j", ""}, "Provider=SQLite;Data Source=unused");
  TEntrustFilterRecord entrust;
  entrust.AllMode = false;
  book->SetEntrustFilter(entrust);
  book->SetMaxCount(kCapacity, kCapacity);
  for (int i = 1; i <= n; ++i) {
    book->AddEntrust(NewOrder(i));
    // Deal i belongs to order i. Serials start at 1000001, well away from those DealPacket counts
    // up from 1.
    book->AddDeal(NewDeal(1000000 + i, i));
  }
  return book;
}

// The same lists as plain string lists, looked up by scanning.
struct TScanBook {
  explicit TScanBook(int n) : Orders(true), Deals(true) {
    for (int i = 1; i <= n; ++i) {
      // release() hands the record to the list, which is created with true to own its objects.
      Orders.AddObject(IntToStr(i), NewOrder(i).release());
      Deals.AddObject(IntToStr(1000000 + i), NewDeal(1000000 + i, i).release());
    }
  }

  void Confirm(const std::string& data) {
    TUnPackEx reader(true);
    reader.Unpack(data);
    for (reader.First(); !reader.Eof(); reader.Next()) {
      const int at = Orders.IndexOf(IntToStr(reader.FieldByName("entrust_serial_no").AsInteger()));
      if (at < 0) continue;
      auto& order = *static_cast<TEntrustRecord*>(Orders.Objects(at));
      const std::string status = reader.FieldByName("entrust_status").AsString();
      // A refused status skips the whole row, so time and amount stay as they were too.
      if (!IsStatusCanChangeRule(order.EntrustStatus, status)) continue;
      order.EntrustStatus = status;
      order.confirm_time = reader.FieldByName("confirm_time").AsInteger();
      if (order.entrust_flag == "03") order.entrust_amount = reader.FieldByName("entrust_amount").AsFloat();
    }
  }

  void Deal(const std::string& data) {
    TUnPackEx reader(true);
    reader.Unpack(data);
    for (reader.First(); !reader.Eof(); reader.Next()) {
      const int at = Orders.IndexOf(IntToStr(reader.FieldByName("entrust_serial_no").AsInteger()));
      if (at < 0) continue;
      const std::string key = IntToStr(reader.FieldByName("realdeal_serial_no").AsInteger());
      // A known deal must be dropped before the totals below are raised, or a repeated push would
      // count twice in its order.
      if (Deals.IndexOf(key) >= 0) continue;
      auto deal = std::make_unique<TDealRecord>();
      TEntrustMainPush::UnpackDealRecord(*deal, reader);
      auto& order = *static_cast<TEntrustRecord*>(Orders.Objects(at));
      // The order keeps running totals: each row from DealPacket adds 10 to the amount and 105 to
      // the balance.
      order.deal_amount += deal->deal_amount;
      order.deal_balance += deal->deal_balance;
      // A full list loses its first tenth at once: 100000 deals become 90000, and the new one
      // makes 90001. The next trim comes 10000 deals, or 100 packets, later.
      if (Deals.Count() >= kCapacity)
        for (int i = 0; i < kCapacity / 10; ++i) Deals.Delete(0);
      if (Deals.IndexOf(key) < 0) Deals.AddObject(key, deal.release());
    }
  }

  // The cast from the stored object is unchecked, so TRecord must be the type the source list
  // really holds.
  template <typename TRecord>
  static void Snapshot(const TStringList& source, TStringList& dest) {
    // The destination is reused between calls, so the previous snapshot's copies go first. The new
    // records are copies, so later changes to the source do not reach them.
    dest.Clear();
    for (int i = 0; i < source.Count(); ++i)
      dest.AddObject(source.Strings(i), new TRecord(*static_cast<TRecord*>(source.Objects(i))));
    // Sorting once after filling avoids keeping the order on each insert.
    dest.CustomSort(TEntrustMainPush::CompareSerialNo);
  }

  TStringList Orders, Deals;
};

// Hands Apply one packet of kRowsPerPacket rows per iteration, made untimed
// by MakePacket(n, first), first rising by a packet each time.
template <class TMakePacket, class TApply>
void FeedPackets(benchmark::State& state, int n, int first, TMakePacket makePacket, TApply apply) {
  for (auto _ : state) {
    // Building the packet is kept out of the measured time, which covers only apply.
    state.PauseTiming();
    const std::string packet = makePacket(n, first);
    first += kRowsPerPacket;
    state.ResumeTiming();
    apply(packet);
  }
  // Counts rows rather than packets, so the reported rate is rows per second, including rows that
  // apply skips.
  state.SetItemsProcessed(state.iterations() * kRowsPerPacket);
}

void BM_BookConfirmRows(benchmark::State& state) {
  // Declared before the book so that it is destroyed after it, and the log folder outlives the
  // book.
  const TBenchHost host;
  const int n = static_cast<int>(state.range(0));
  auto book = FilledBook(n);
  FeedPackets(state, n, 0, ConfirmPacket, [&](const std::string& packet) { book->SimpleMod(packet, "fund.jy.entrustconfirm"); });
}

void BM_ScanConfirmRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TScanBook book(n);
  FeedPackets(state, n, 0, ConfirmPacket, [&](const std::string& packet) { book.Confirm(packet); });
}

void BM_BookDealRows(benchmark::State& state) {
  const TBenchHost host;
  const int n = static_cast<int>(state.range(0));
  auto book = FilledBook(n);
  // Deal serials start at 1, so the first packet carries 1 to 100.
  FeedPackets(state, n, 1, DealPacket, [&](const std::string& packet) { book->SimpleMod(packet, "fund.jy.realdeal"); });
}

void BM_ScanDealRows(benchmark::State& state) {
  // The argument fixes the number of orders only. Each fed row adds a deal, so from 100 the deal
  // list grows by 100 per packet until it reaches capacity, and its scans lengthen with it.
  const int n = static_cast<int>(state.range(0));
  TScanBook book(n);
  FeedPackets(state, n, 1, DealPacket, [&](const std::string& packet) { book.Deal(packet); });
}

void BM_BookSnapshots(benchmark::State& state) {
  const TBenchHost host;
  auto book = FilledBook(static_cast<int>(state.range(0)));
  TStringList orders(true), deals(true);
  for (auto _ : state) {
    book->GetEntrustList(&orders);
    book->GetDealList(&deals);
  }
}

void BM_ScanSnapshots(benchmark::State& state) {
  TScanBook book(static_cast<int>(state.range(0)));
  // Both lists live across iterations, so from the second pass on the time includes freeing the
  // previous copies.
  TStringList orders(true), deals(true);
  for (auto _ : state) {
    TScanBook::Snapshot<TEntrustRecord>(book.Orders, orders);
    TScanBook::Snapshot<TDealRecord>(book.Deals, deals);
  }
}

// The two sizes show how the cost of a row changes with the number of orders, since the packet
// size stays the same.
BENCHMARK(BM_BookConfirmRows)->Arg(100)->Arg(kCapacity);
BENCHMARK(BM_ScanConfirmRows)->Arg(100)->Arg(kCapacity);
BENCHMARK(BM_BookDealRows)->Arg(100)->Arg(kCapacity);
BENCHMARK(BM_ScanDealRows)->Arg(100)->Arg(kCapacity);
BENCHMARK(BM_BookSnapshots)->Arg(kCapacity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSnapshots)->Arg(kCapacity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
