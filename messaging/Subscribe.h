// TSubscribe: the subscription client of the messaging middleware. It
// configures the client library "V9ADI.dll", opens one connection to the
// message centre, subscribes topics with text table packet filters and
// raises its data events for every pushed message.
//
// Threads: construction, Connect, Subscribe, Unsubscribe, Disconnect and
// destruction run on the caller's thread, with the OnSubscribed/OnError they
// raise. The library's threads run the callback objects: the data events,
// OnSubscribed("MC"), the abnormal-close OnError(-100)/OnDisconnect are
// raised there without any lock of the client. The subscription list is
// locked; Connected is a plain flag.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/ConnectionEvents.h"
#include "messaging/V9ADI.h"
#include "platform/vcl/Classes.h"

class TBizUnpacker;
class TBiz2Packer;
class TSubscribe;

using TKeyWords = std::array<std::string, 10>;
using TOnSubscribeDataAvalible =
    std::function<void(const std::string& Data, const std::string& MsgType, const TKeyWords& KeyWords)>;
using TOnSubscribeDataAvalibleRc =
    std::function<void(TBizUnpacker& Data, const std::string& MsgType, const TKeyWords& KeyWords)>;
using TOnSubDataAvalibleMc =
    std::function<void(int32_t SubscribeIndex, const void* lpData, int32_t nLength, const TRecvRecord* lpRecvData)>;
using TOnSubscribeError = std::function<void(int32_t ErrCode, const std::string& ErrMsg)>;
using TOnSubscribed = std::function<void(const std::string& MsgType)>;
using TOnDisconnect = std::function<void()>;

// The connection's callback object: only OnConnectionReady and
// OnAbnormalClose reach the client.
class TCallback : public TIgnoredConnectionEvents {
 public:
  TSubscribe* Client = nullptr;

  void OnConnectionReady(IConnectionInterface*) override;
  void OnAbnormalClose(IConnectionInterface*) override;
};

// The subscriber's callback object: hands every message to HandleSubData.
class TSubCallBack : public TInterfacedObject<ISubscribeCallback> {
 public:
  TSubscribe* Client = nullptr;

  void OnSubscriptionData(CSubscribeInterface*, int32_t SubscribeIndex, const void* Data, int32_t Length,
                          const TRecvRecord* RecvData) override;
  void OnSubscriptionNotice(CSubscribeInterface*, int32_t, int32_t) override {}
};

// One subscription.
struct RSubClient {
  int32_t SubscribeIndex = 0;  // > 0
  std::string TopicName;
  std::string FilterValues;  // first-row filter values joined by "|"
};

class TSubscribe : public TComponent {
 public:
  // Loads the library and makes the configuration object (the loader's
  // failures, "配置接口创建失败" when it gives none), reads ConfigFileName
  // (the cipher's failures).
  explicit TSubscribe(TComponent* AOwner);
  // Cancels every subscription and closes a live connection; failures go to
  // the host log, never out.
  ~TSubscribe() override;

  // Configures the middleware and makes one attempt per entry of Servers.
  // 0 when connected, already connected or Servers is empty; else the last
  // attempt's code. Raises "连接接口创建失败", "连接初始化失败" or
  // "订阅连接失败: <text>" (the last attempt negative), and the host log's
  // failure when its library or function is missing (the line on the
  // servers is written before anything is configured).
  int32_t Connect();
  void Disconnect();
  bool Connected() const { return FConnected; }

  // The subscription index (> 0), or the refusal's code when OnError took
  // it. Raises "还未连接上", "关键字不能为空", "关键字不能为空2", the packet
  // reader's failures, "创建订阅连接接口失败:<text>", "创建订阅参数接口失败"
  // and a refusal when OnError is empty.
  int32_t Subscribe(const std::string& Topic, const std::string& Filter, int32_t Option1, int32_t Option2,
                    const std::string& UserData);
  // A topic's records go one by one as their cancels succeed; a failed
  // cancel keeps its record and ends the call. Empty Topic: cancels all and
  // keeps the records.
  void Unsubscribe(const std::string& Topic);
  // The first subscription of Topic (any when empty), 0 when none; Remove
  // disposes its record.
  int32_t FindSubscription(const std::string& Topic, bool Remove);
  void ClearSubscriptions();
  std::vector<RSubClient> Subscriptions() const;

  // One pushed message, on the library's thread. A failure of the
  // conversion or of a handler loses this message only: the callback object
  // writes it to the host log.
  void HandleSubData(int32_t SubscribeIndex, const void* lpData, int32_t nLength, const TRecvRecord* lpRecvData);

  // Reads the file's sections "SSL" and "MC" when it exists; a plain
  // ssl_pass of at most 16 characters is written back enciphered when the
  // level is "ssl".
  IConfigInterface* Config() const { return FConfig.Get(); }

  void SetConfigFileName(const std::string& FileName);
  const std::string& ConfigFileName() const { return FConfigFileName; }

  int32_t ConnectTimeOut = 10000;
  std::string Publisher;
  std::string Subscriber;  // empty: a fresh NewGuidName
  std::string McLog;       // relative to the host folder; empty: "mclog/"
  std::string Login_name = "subscribe";
  std::string Servers;  // entries separated by ";"
  std::string MsgType;
  TKeyWords KeyWords;
  std::string ClientName;
  std::string SafeLevel = "none";
  std::string CertFile = "client.pfx";
  std::string CertPwd;

  TOnSubscribeDataAvalible OnDataAvalible;
  TOnSubscribeDataAvalibleRc OnDataAvalibleRc;
  TOnSubDataAvalibleMc OnDataAvalibleMc;
  TOnSubscribeError OnError;
  TOnSubscribed OnSubscribed;
  TOnDisconnect OnDisconnect;

 private:
  friend class TCallback;
  void AbnormalClose();
  void Configure(const std::string& LogFolder);
  void ForgetSubscription(int32_t SubscribeIndex);

  TIntf<TCallback> FCallback;
  TIntf<IConfigInterface> FConfig;
  TIntf<IConnectionInterface> FConnection;
  TIntf<TSubCallBack> FSubCallBack;
  TIntf<CSubscribeInterface> FSubscriber;
  mutable std::recursive_mutex FSubscriptionsLock;
  std::vector<RSubClient> FSubscriptions;
  std::atomic<bool> FConnected{false};
  std::string FConfigFileName;
};

// The number of entries of a ";"-separated list: a trailing ";" opens no
// entry, an empty entry between two separators counts; 0 for "".
int32_t CountServers(const std::string& List);
// "" for the single byte 0x01, else Value.
std::string DecodeKeyword(const std::string& Value);
// 32 hexadecimal digits of a fresh random GUID.
std::string NewGuidName();
// All columns and rows of Reader as one dataset of Packer.
void PackFromSdkUnpacker(IF2UnPacker* Reader, TBiz2Packer& Packer);
// Reader's columns and rows as a text table packet; "" without columns.
// Raises "列名含分隔符0x01" or "列<name>的值含分隔符0x01" for an item that
// holds the packet's separator, which the text format cannot carry.
std::string TextPackFromSdkUnpacker(IF2UnPacker* Reader);
// The installation's defaults (file "kxsubscribe.ini" beside the host,
// section "Subscribe"); "" when not set.
std::string DefaultCertPassword();
std::string DefaultSslPassword();
