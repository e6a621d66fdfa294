// The order and deal book: the market maker's orders and deals of the day,
// loaded from the host database and kept current by seven push topics.
//
// Threads: the engine's thread configures, reloads and takes snapshots; the
// messaging client's threads deliver pushes through OnSub. FLock (re-entrant)
// guards both lists and every record in them; a reload holds it from the
// emptying of the lists to the last row read, each push handler holds it for
// one packet row, so a snapshot sees every row fully applied or not at all.
// FLock knows its holder: a debug build asserts every "REQUIRES: FLock" below.
// What may be shared: the lists and their records only under FLock (from
// outside through TListLock); snapshots are copies the caller owns. The
// book's connection, query and filters belong to the engine's thread (push
// handlers only read the filters, which the engine sets before subscribing).
// FPushMutex guards the count of pushes inside OnSub and the destruction.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/Subscribe.h"
#include "platform/vcl/Classes.h"
#include "platform/win/OwnedLock.h"
#include "report_task/uETFSerialList.h"

class TKxWriteLog;
class TADOConnection;
class TADOQuery;
namespace Packetx {
class TUnPackEx;
}

struct TEntrustFields {
  int32_t report_serial_no = 0;
  int32_t entrust_serial_no = 0;  // key in the book
  std::string entrust_direction;
  std::string close_direction;
  std::string entrust_price_type;
  double entrust_price = 0;
  double entrust_amount = 0;
  std::string report_code;
  std::string zared_seat;
  std::string stockholder_id;
  double entrust_balance = 0;
  std::string market_no;
  std::string entrust_launch_type;
  std::string busin_class;
  int32_t combi_id = 0;
  int32_t fund_id = 0;
  int32_t entrust_time = 0;
  int32_t asset_id = 0;
  int32_t operator_no = 0;
  std::string invest_type;
  int32_t business_date = 0;
  std::string entrust_origin;
  std::string third_remark;
  std::string EntrustStatus;  // column entrust_status
  int32_t batch_serial_no = 0;
  int32_t instance_id = 0;
  std::string option_covered_flag;
  int32_t autotrade_no = 0;
  int32_t comp_id = 0;
  std::string algo_ordid;
  std::string tran_reff;
  std::string entrust_station;
  std::string entrust_ip;
  std::string entrust_dkid;
  std::string revoke_cause;
  double cancel_amount = 0;
  int32_t deal_time = 0;  // first deal, hhmmss
  double deal_amount = 0;
  double deal_balance = 0;
  std::string entrust_flag;
  int32_t confirm_time = 0;
  bool operator==(const TEntrustFields&) const = default;
};

struct TDealFields {
  int32_t business_date = 0;
  int32_t realdeal_serial_no = 0;  // key in the book
  std::string deal_no;
  std::string busin_class;
  int32_t entrust_serial_no = 0;
  int32_t report_serial_no = 0;
  std::string report_code;
  std::string market_no;
  std::string stockholder_id;
  std::string zared_seat;
  std::string entrust_direction;
  std::string close_type;
  int32_t deal_time = 0;
  double deal_amount = 0;
  double deal_price = 0;
  double deal_balance = 0;
  int32_t fund_id = 0;
  int32_t asset_id = 0;
  int32_t combi_id = 0;
  std::string option_covered_flag;
  bool operator==(const TDealFields&) const = default;
};

// Zero-filled at creation; a copy is a new record with the same fields.
struct TEntrustRecord : public TObject, public TEntrustFields {
  TEntrustRecord() = default;
  TEntrustRecord(const TEntrustRecord& Other) : TObject(), TEntrustFields(Other) {}
};

struct TDealRecord : public TObject, public TDealFields {
  TDealRecord() = default;
  TDealRecord(const TDealRecord& Other) : TObject(), TDealFields(Other) {}
};

// What a sampling cycle reads of an order and of a deal: the compact copies
// of the engine's snapshot.
struct TEntrustCopy {
  int32_t entrust_serial_no = 0;
  std::string entrust_direction;
  double entrust_price = 0;
  double entrust_amount = 0;
  std::string report_code;
  std::string market_no;
  std::string EntrustStatus;
  double cancel_amount = 0;
  double deal_amount = 0;
};

struct TDealCopy {
  int32_t realdeal_serial_no = 0;
  int32_t entrust_serial_no = 0;
  std::string entrust_direction;
  int32_t deal_time = 0;
  double deal_amount = 0;
};

// market_no: one market code or codes joined by ",".
struct MsgFilterRecord {
  std::string market_no;
  std::string operator_no;
};

// The engine's lists (caller-owned; null or empty: no restriction). Integer
// fields hold decimal texts.
struct TEntrustFilterRecord {
  TStrings* report_code = nullptr;
  TStrings* zared_seat = nullptr;
  TStrings* stockholder_id = nullptr;
  TStrings* combi_id = nullptr;
  TStrings* entrust_price_type = nullptr;
  TStrings* entrust_launch_type = nullptr;
  TStrings* asset_id = nullptr;
  TStrings* operator_no = nullptr;
  TStrings* busin_class = nullptr;
  TStrings* invest_type = nullptr;
  TStrings* fund_id = nullptr;
  TStrings* entrust_flag = nullptr;
  bool AllMode = true;
};

struct TDealFilterRecord {
  TStrings* report_code = nullptr;
  TStrings* zared_seat = nullptr;
  TStrings* stockholder_id = nullptr;
  TStrings* combi_id = nullptr;
  TStrings* asset_id = nullptr;
  TStrings* fund_id = nullptr;
  TStrings* busin_class = nullptr;
};

// A statement and the values of its placeholders ":p0", ":p1", ... in order.
struct TBoundSQL {
  struct TValue {
    std::string Name;
    std::string Text;
    bool IsInteger = false;  // bound as an integer; a text that is none fails the query
  };
  std::string SQL;
  std::vector<TValue> Values;
};

// Status rules of the pushes: may the book move an order from OldStatus to
// NewStatus; is Status final ("7", "8", "9").
bool IsStatusCanChangeRule(const std::string& OldStatus, const std::string& NewStatus);
bool IsFinalStatus(const std::string& Status);

class TEntrustMainPush : public TComponent {
 public:
  // Engine thread. The book owns its connection to the host's database
  // (connection string from GetConnectionString), its query and its log
  // "TranPushLog".
  TEntrustMainPush(TComponent* AOwner, const MsgFilterRecord& MsgFilter);
  // The same on a given database.
  TEntrustMainPush(TComponent* AOwner, const MsgFilterRecord& MsgFilter, const std::string& ConnectionString);
  // Engine thread: releases pushes still waiting for the first load and
  // waits for every push in progress before the lists go.
  ~TEntrustMainPush() override;

  // --- Engine interface ---
  // Engine thread, before subscribing; no lock: the book copies the
  // caller's lists into its own.
  void SetEntrustFilter(const TEntrustFilterRecord& Filter);
  void SetDealFilter(const TDealFilterRecord& Filter);
  // Engine thread, before any push arrives; no lock.
  void SetMaxCount(int32_t EntrustMax, int32_t DealMax);
  // Any thread; takes FLock. Dest (the caller's) is emptied and gets copies,
  // owned by the caller, keyed by serial number, ascending by number; orders
  // of the price types the report ignores are left out.
  void GetEntrustList(TStringList* Dest);
  void GetDealList(TStringList* Dest);
  // Any thread; takes FLock. The same snapshots in compact form; Dest is
  // emptied first and keeps its capacity, so a cycle's snapshot allocates
  // nothing for records whose texts are short.
  void GetEntrustCopies(std::vector<TEntrustCopy>& Dest);
  void GetDealCopies(std::vector<TDealCopy>& Dest);
  // Engine thread: InitEntAndDealBySQL.
  void RefreshEntAndDeal() { InitEntAndDealBySQL(); }
  // Sort order of the snapshots: the keys as integers.
  static int CompareSerialNo(TStringList* List, int Index1, int Index2);

  // --- Database load ---
  // Engine thread; takes FLock from the emptying of both lists to the last
  // row read, so pushes wait for the whole reload. Raises Exception when the
  // query or a row fails; the ready flag is set only by a load that read
  // every row.
  void InitEntAndDealBySQL();
  // Engine thread; no lock. The newest orders and deals up to the
  // capacities, every filter value a bound placeholder. Raises when the
  // market list needs the host function library and it cannot be loaded.
  TBoundSQL SQLEntAndDealRecord();
  // Engine thread; takes no lock, its callers serialise the book's query (the
  // reload holds FLock). One SELECT; false (logged, query closed) on failure.
  bool OpenSQL(const TBoundSQL& Statement, bool LogOk, const std::string& Caption);
  static int32_t CountCommas(const std::string& Text);
  // Any thread.
  bool ListReady() const { return FListReady; }

  // --- Push intake ---
  // Messaging threads. OnSub waits for the first load, then dispatches by
  // topic to the handlers below, each of which takes FLock for one row at a
  // time; a row they refuse (filtered out, of an order the book does not
  // hold, a deal it holds already) changes nothing and is logged or passed
  // over. OnError only logs.
  void OnSub(const std::string& Data, const std::string& MsgType);
  void OnError(int32_t ErrCode, const std::string& ErrMsg);
  void AllMod(const std::string& Data, const std::string& MsgType);
  void SimpleMod(const std::string& Data, const std::string& MsgType);
  void OnEntrustDirect(const std::string& Data, const std::string& MsgType);
  void OnEntrustConfirm(const std::string& Data, const std::string& MsgType);
  void OnEntrustWasted(const std::string& Data, const std::string& MsgType);
  void OnEntrustCancel(const std::string& Data, const std::string& MsgType);
  void OnEntrustCancelSucc(const std::string& Data, const std::string& MsgType);
  void OnEntrustCancelSuccSmpl(const std::string& Data, const std::string& MsgType);
  void OnEntrustCancelWaste(const std::string& Data, const std::string& MsgType);
  void OnEntrustDealed(const std::string& Data, const std::string& MsgType);
  void OnEntrustDealedSmpl(const std::string& Data, const std::string& MsgType);

  // --- Message server and push subscriptions (engine thread, start-up; no lock) ---
  // The server address into FsMsgServer; without one a warning box and false.
  bool InitMsgServer();
  // "MsgServerIpPort" of "RuVorazeVuri.ini" beside the host, else the
  // system parameter 60252; false when neither gives an address.
  bool GetMCAddr(std::string& Addr);
  // Connects FSubscribe and subscribes the seven topics, then the first load.
  // A failed connection or subscription shows a box and is not retried.
  void InitSubscribes(const std::string& ClientName);
  // One topic each. A call that raises (no client or not connected among
  // them) shows the label and message in a warning box and clears
  // SubscribeOk, after which the others do nothing.
  void InitEntrustDirectSub();
  void InitEntrustConfirmSub();
  void InitEntrustWastedSub();
  void InitEntrustCancelSub();
  void InitEntrustCancelSuccSub();
  void InitEntrustCancelWastedSub();
  void InitEntrustDealedSub();
  void FreeSubscribe();
  const std::string& MsgServer() const { return FsMsgServer; }
  bool MsgServerOk() const { return FMsgServerOk; }
  bool SubscribeOk() const { return FSubscribeOk; }
  TSubscribe* Subscription() const { return FSubscribe.get(); }

  // --- Row filters, unpacking and status rules (any thread, no lock, reader not moved) ---
  bool CheckEntrustFilter(const Packetx::TUnPackEx& Reader);
  bool CheckDealFilter(const Packetx::TUnPackEx& Reader);
  static void UnpackEntrustRecord(TEntrustRecord& Record, const Packetx::TUnPackEx& Reader);
  static void UnpackDealRecord(TDealRecord& Record, const Packetx::TUnPackEx& Reader);
  // Logs the move, then answers IsStatusCanChangeRule.
  bool IsStatusCanChange(const std::string& OldStatus, const std::string& NewStatus);

  // --- List operations ---
  // Any thread: enters FLock (re-entrant) / leaves it.
  // Unlock REQUIRES: FLock is held by the calling thread.
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }
  // Holds Lock for a scope: the way callers outside the book take FLock.
  class TListLock {
   public:
    explicit TListLock(TEntrustMainPush& Book) : FBook(Book) { FBook.Lock(); }
    ~TListLock() { FBook.Unlock(); }
    TListLock(const TListLock&) = delete;
    TListLock& operator=(const TListLock&) = delete;

   private:
    TEntrustMainPush& FBook;
  };
  // Any thread; takes FLock. The list owns Record from here; a full list
  // loses its oldest first; a record whose serial number the list holds
  // already is refused and freed, the held one kept.
  void AddEntrust(std::unique_ptr<TEntrustRecord> Record);
  void AddDeal(std::unique_ptr<TDealRecord> Record);
  // REQUIRES: FLock is held by the calling thread. Frees the order of that
  // number; none: nothing happens.
  void DeleteEntrust(int32_t EntrustSerialNo);
  // REQUIRES: FLock is held by the calling thread. Frees every record.
  void ClearEntrustList();
  void ClearDealList();
  // REQUIRES: FLock is held by the calling thread. Frees the oldest records,
  // a tenth of the capacity.
  void TrimEntrustList();
  void TrimDealList();
  // Engine thread, before subscribing; no lock: empties the filters
  // (ClearEntrustFilter also restores the all-orders mode).
  void ClearEntrustFilter();
  void ClearDealFilter();

  // Any thread; takes FLock: counts, and copies owned by the caller (null
  // when the list holds no such number), for inspection.
  int32_t EntrustCount();
  int32_t DealCount();
  std::unique_ptr<TEntrustRecord> FindEntrust(int32_t EntrustSerialNo);
  std::unique_ptr<TDealRecord> FindDeal(int32_t RealdealSerialNo);
  // Any thread; takes FPushMutex: pushes inside OnSub, those waiting for the
  // first load included.
  int32_t PushesInProgress();

  const std::array<std::string, 7>& MsgTypes() const { return FMsgTypes; }
  const std::string& KeyWord() const { return FsKeyWord; }
  bool AllMode() const { return FAllMode; }
  int32_t MaxEntrustCount() const { return FMaxEntrustCount; }
  int32_t MaxDealCount() const { return FMaxDealCount; }

 private:
  enum TFilterIndex { fReportCode, fZaredSeat, fStockholderId, fCombiId, fEntrustPriceType, fEntrustLaunchType,
                      fAssetId, fOperatorNo, fBusinClass, fInvestType, fFundId, fEntrustFlag };
  enum TDealFilterIndex { dReportCode, dZaredSeat, dStockholderId, dCombiId, dAssetId, dFundId, dBusinClass };
  struct TPushHandler;
  using TRowStep = std::function<void(const Packetx::TUnPackEx&)>;
  using TStateChange = std::function<void(TEntrustRecord&, const std::string&, const Packetx::TUnPackEx&)>;

  void Log(std::string Text);
  std::string BuildKeyWord() const;
  // REQUIRES: FLock is held by the calling thread.
  void ReadRows();
  // Runs a handler's frame over the packet, the row step on every row.
  void RunPush(const TPushHandler& Handler, const std::string& Data, const std::string& MsgType,
               const TRowStep& RowStep);
  // The row step of the order-state handlers: look-up under FLock, then
  // Change when the status rules allow the pushed status. A row for an order
  // the book does not hold is logged and passed over.
  void StateRow(const TPushHandler& Handler, const Packetx::TUnPackEx& Reader, const char* KeyColumn,
                bool LogStatus, const TStateChange& Change);
  void DealRow(const TPushHandler& Handler, const Packetx::TUnPackEx& Reader, bool Simple);
  void Dispatch(const std::string& Data, const std::string& MsgType, bool Simple);
  // Counts the push and blocks while the first load is outstanding; false
  // (push no longer counted) when the book is being destroyed. Every true
  // answer is matched by EndPush.
  bool BeginPush();
  void EndPush();

  std::array<std::string, 7> FMsgTypes;
  std::atomic<bool> FListReady{false};
  TSerialList<TEntrustRecord> FEntrustList;
  TSerialList<TDealRecord> FDealList;
  TOwnedLock FLock;
  int32_t FMaxEntrustCount = 1000;
  int32_t FMaxDealCount = 1000;
  MsgFilterRecord FMsgFilter;
  std::string FsKeyWord;
  std::array<std::unique_ptr<TStringList>, 12> FEntrustFilter;
  bool FAllMode = true;
  std::array<std::unique_ptr<TStringList>, 7> FDealFilter;
  std::unique_ptr<TADOConnection> FConnection;
  std::unique_ptr<TADOQuery> FQuery;
  std::unique_ptr<TKxWriteLog> FLog;

  // One subscription operation: topic FMsgTypes[Index].
  void SubscribeTopic(size_t Index, const char* Operation, const char* Label);
  // The host function library's warning and message box; a box it cannot
  // show is logged instead, and the caller goes on as after a shown one.
  void AppMsgWarn(const std::string& Text);
  void AppMsgBox(const std::string& Text);
  std::string FsMsgServer;
  bool FMsgServerOk = false;
  std::unique_ptr<TSubscribe> FSubscribe;
  bool FSubscribeOk = true;

  // Pushes inside OnSub, and the destruction that waits for them.
  std::mutex FPushMutex;
  std::condition_variable FPushChanged;
  int32_t FActivePushes = 0;
  bool FDestroying = false;
};
