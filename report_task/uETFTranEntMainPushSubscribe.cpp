// The book's link to the message server: the server address, the
// subscription client and its seven topics, and the first database load.
#include <functional>
#include <iterator>

#include "host_services/uHostFunctions.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"
#include "report_task/uETFTranEntMainPush.h"

namespace {

// Works in two stages that share state: InitMsgServer looks up the server address and sets
// FsMsgServer and FMsgServerOk, and InitSubscribes does nothing but log until that flag is true.
// InitSubscribes then connects a client, runs the topic subscriptions in a fixed order and ends
// with the database load. The topic methods all pass through SubscribeTopic, where the first
// failure clears FSubscribeOk and turns later calls into no-ops. Incoming messages leave through
// OnSub and client errors through OnError.
const char* const kMsgServerParameterSQL = "select * from tSysParameter  aaa where aaa.l_serial_no = 60252";

}  // namespace

// An Exception from the host ends in the log together with the text, so a caller already handling
// an error can go on.
void TEntrustMainPush::AppMsgWarn(const std::string& Text) {
  try {
    HostFunctions::AppMsgWarn(Text);
  } catch (const Exception& e) {
    Log("[TEntrustMainPush.AppMsgWarn]" + e.Message() + Text);
  }
}

void TEntrustMainPush::AppMsgBox(const std::string& Text) {
  try {
    HostFunctions::AppMsgBox(Text);
  } catch (const Exception& e) {
    Log("[TEntrustMainPush.AppMsgBox]" + e.Message() + Text);
  }
}

bool TEntrustMainPush::InitMsgServer() {
  const std::string p = "[TEntrustMainPush.InitMsgServer]";
  Log(p + "初始化消息中心服务器！");
  // Cleared before the lookup, so a repeated call that finds no address does not keep the true of
  // an earlier one.
  FMsgServerOk = false;
  if (GetMCAddr(FsMsgServer)) {
    Log(p + "FsMsgServer=" + FsMsgServer);
    FMsgServerOk = true;
    return true;
  }
  Log(p + "没有配置消息中心服务器!!!!!");
  AppMsgWarn("请配置消息中心服务器！配置位置:\r\n【系统参数维护->系统设置->远程服务器->消息中心服务器】");
  return false;
}

// A non-empty entry in the ini file wins, and the database is asked only without one. On failure
// Addr is emptied, so true always comes with a non-empty address.
bool TEntrustMainPush::GetMCAddr(std::string& Addr) {
  std::string value =
      TIniFile(GetHostExeFolder() + "RuVorazeVuri.ini").ReadString("MsgServerInfo", "MsgServerIpPort", "");
  Log("委托主推,配置文件中消息中心地址 " + value);
  if (value.empty()) {
    if (!OpenSQL(TBoundSQL{kMsgServerParameterSQL, {}}, true, "[TEntrustMainPush.GetMCAddr]获取消息中心地址")) {
      Addr.clear();
      return false;
    }
    // No row leaves value empty, which then counts the same as an empty VC_VALUE.
    if (!FQuery->Eof()) value = FQuery->FieldByName("VC_VALUE").AsString();
    FQuery->Close();
    if (value.empty()) {
      Addr.clear();
      return false;
    }
  }
  Addr = value;
  return true;
}

void TEntrustMainPush::InitSubscribes(const std::string& ClientName) {
  const std::string p = "[TEntrustMainPush.InitSubscribes]";
  if (!FMsgServerOk) {
    Log(p + "消息中心未成功连接");
    return;
  }
  FSubscribe = std::make_unique<TSubscribe>(nullptr);
  FSubscribe->Servers = FsMsgServer;
  FSubscribe->ClientName = ClientName;
  FSubscribe->Subscriber = ClientName;
  // Both handlers are set before Connect, so nothing the client reports while connecting is
  // missed. They capture this, so the client must not outlive this object.
  FSubscribe->OnDataAvalible = [this](const std::string& Data, const std::string& MsgType, const TKeyWords&) {
    OnSub(Data, MsgType);
  };
  FSubscribe->OnError = [this](int32_t ErrCode, const std::string& ErrMsg) { OnError(ErrCode, ErrMsg); };
  try {
    FSubscribe->Connect();
  } catch (const Exception& e) {
    // The client object stays in FSubscribe after a failed connect, but no topic is subscribed and
    // the database load is skipped.
    AppMsgBox(e.Message());
    return;
  }
  const std::function<void()> operations[7] = {
      [this] { InitEntrustDirectSub(); },     [this] { InitEntrustConfirmSub(); },
      [this] { InitEntrustWastedSub(); },     [this] { InitEntrustCancelSub(); },
      [this] { InitEntrustCancelSuccSub(); }, [this] { InitEntrustCancelWastedSub(); },
      [this] { InitEntrustDealedSub(); }};
  for (size_t i = 0; i < std::size(operations); ++i) {
    operations[i]();
    // SubscribeTopic reports failure only through FSubscribeOk, so the flag is read after each
    // topic. It is not read after the last one, and the load below follows either way.
    if (i + 1 < std::size(operations) && !FSubscribeOk) return;
  }
  try {
    InitEntAndDealBySQL();
  } catch (const Exception& e) {
    // A failed load is only logged; the subscriptions made above stay in place.
    Log(p + e.Message());
  }
}

void TEntrustMainPush::SubscribeTopic(size_t Index, const char* Operation, const char* Label) {
  if (!FSubscribeOk) return;
  const std::string name = std::string("[TEntrustMainPush.") + Operation + "]";
  try {
    // Before InitSubscribes made the client, or after it was freed: as the
    // client answers while it is not connected.
    if (!FSubscribe) throw Exception("还未连接上");
    // Index selects the message type in FMsgTypes; the callers below pass 0 to 6.
    FSubscribe->Subscribe(FMsgTypes[Index], FsKeyWord, 0, 0, "");
    Log(name + Label);
  } catch (const Exception& e) {
    AppMsgWarn(Label + e.Message());
    FSubscribeOk = false;
    Log(name + e.Message());
  }
}

void TEntrustMainPush::InitEntrustDirectSub() { SubscribeTopic(0, "InitEntrustDirectSub", "委托下达订阅"); }
void TEntrustMainPush::InitEntrustConfirmSub() { SubscribeTopic(1, "InitEntrustConfirmSub", "委托确认订阅"); }
void TEntrustMainPush::InitEntrustWastedSub() { SubscribeTopic(2, "InitEntrustWastedSub", "委托废单订阅"); }
void TEntrustMainPush::InitEntrustCancelSub() { SubscribeTopic(3, "InitEntrustCancelSub", "委托撤单订阅"); }
void TEntrustMainPush::InitEntrustCancelSuccSub() { SubscribeTopic(4, "InitEntrustCancelSuccSub", "委托撤成订阅"); }
void TEntrustMainPush::InitEntrustCancelWastedSub() {
  SubscribeTopic(5, "InitEntrustCancelWastedSub", "委托撤废订阅");
}
void TEntrustMainPush::InitEntrustDealedSub() { SubscribeTopic(6, "InitEntrustDealedSub", "委托成交订阅"); }

void TEntrustMainPush::FreeSubscribe() { FSubscribe.reset(); }
