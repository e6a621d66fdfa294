#include "messaging/Subscribe.h"

#include <cstring>

#include "messaging/BizPacket2Impl.h"
#include "messaging/EncryptPublic.h"
#include "messaging/Packetx.h"
#include "messaging/uHostLog.h"
#include "messaging/uHostSecurity.h"
#include "messaging/uHostUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

constexpr size_t kDesCipherLength = 32;
constexpr size_t kSmCipherLength = 64;
constexpr size_t kLongestPlainPassword = 16;
constexpr size_t kCipherKeyLength = 15;

std::string SubscribeSetting(const char* Key) {
  return TIniFile(GetHostExeFolder() + "kxsubscribe.ini").ReadString("Subscribe", Key, "");
}

std::string Text(const char* Value) { return Value ? Value : ""; }

std::string TopicOf(const TRecvRecord& Record) {
  return std::string(Record.Topic, strnlen(Record.Topic, sizeof Record.Topic));
}

}  // namespace

std::string DefaultCertPassword() { return SubscribeSetting("DefaultCertPwd"); }
std::string DefaultSslPassword() { return SubscribeSetting("DefaultSslPwd"); }

int32_t CountServers(const std::string& List) {
  if (List.empty()) return 0;
  int32_t count = 1;
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i] == ';' && i + 1 < List.size()) ++count;
  return count;
}

std::string DecodeKeyword(const std::string& Value) { return Value == "\x01" ? std::string() : Value; }

std::string NewGuidName() {
  unsigned char bytes[16] = {};
  RandomBytes(bytes, sizeof bytes, "[NewGuidName]无法生成GUID");
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static const char* const digits = "0123456789ABCDEF";
  std::string name;
  for (unsigned char b : bytes) {
    name += digits[b >> 4];
    name += digits[b & 0x0F];
  }
  return name;
}

void PackFromSdkUnpacker(IF2UnPacker* Reader, TBiz2Packer& Packer) {
  if (!Reader) return;
  Packer.BeginPack();
  Reader->FirstRow();
  const int32_t columns = Reader->ColumnCount();
  std::vector<char> types;
  for (int32_t i = 0; i < columns; ++i) {
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(Reader->ColumnType(i))));
    types.push_back(type);
    const std::string name = Text(Reader->ColumnName(i));
    if (type == 'I') {
      Packer.AddIntField(name);
    } else if (type == 'F') {
      Packer.AddFloatField(name, static_cast<uint8_t>(Reader->ColumnScale(i)));
    } else {
      Packer.AddStringField(name, Reader->ColumnWidth(i));
    }
  }
  while (Reader->AtEnd() == 0) {
    for (int32_t i = 0; i < columns; ++i) {
      TBizField* field = Packer.FieldByName(i);
      if (!field) continue;
      if (types[i] == 'I') {
        field->SetValue(Reader->IntegerAt(i));
      } else if (types[i] == 'F') {
        field->SetValue(Reader->FloatAt(i));
      } else {
        field->SetValue(Text(Reader->TextAt(i)));
      }
    }
    Reader->NextRow();
    if (Reader->AtEnd() == 0) Packer.NewRow();
  }
  Packer.EndPack();
}

std::string TextPackFromSdkUnpacker(IF2UnPacker* Reader) {
  const int32_t columns = Reader->ColumnCount();
  const int32_t rows = Reader->RecordCount();
  if (columns <= 0) return std::string();
  // The text format has no escaping: an item holding the separator would
  // make the packet unreadable or shift the fields after it unnoticed.
  const auto holdsSeparator = [](const std::string& Item) { return Item.find(Packetx::kSeparator) != std::string::npos; };
  TPackEx pack(true);
  pack.BeginSection(columns, rows);
  std::vector<std::string> names;
  for (int32_t i = 0; i < columns; ++i) {
    names.push_back(Text(Reader->ColumnName(i)));
    if (holdsSeparator(names.back())) throw Exception("列名含分隔符0x01");
    pack.AddField(names.back());
  }
  Reader->FirstRow();
  while (Reader->AtEnd() != 1) {
    for (int32_t i = 0; i < columns; ++i) {
      const std::string value = Text(Reader->TextAt(i));
      if (holdsSeparator(value)) throw Exception("列" + names[i] + "的值含分隔符0x01");
      pack.AddValue(value);
    }
    Reader->NextRow();
  }
  return std::string(pack.Buffer());
}

// --- Callback objects ---------------------------------------------------------

void TCallback::OnConnectionReady(IConnectionInterface*) {
  if (Client && Client->OnSubscribed) Client->OnSubscribed("MC");
}

void TCallback::OnAbnormalClose(IConnectionInterface*) {
  if (Client) Client->AbnormalClose();
}

void TSubCallBack::OnSubscriptionData(CSubscribeInterface*, int32_t SubscribeIndex, const void* Data,
                                      int32_t Length, const TRecvRecord* RecvData) {
  if (!Client) return;
  try {
    Client->HandleSubData(SubscribeIndex, Data, Length, RecvData);
  } catch (const std::exception& e) {
    // A failing handler loses this message only; the library's thread goes on.
    try {
      WriteHostLogLevel(0, std::string("[TSubscribe.HandleSubData]") + e.what());
    } catch (...) {
    }
  }
}

// --- Construction and configuration ---------------------------------------------

TSubscribe::TSubscribe(TComponent* AOwner) : TComponent(AOwner) {
  FConfig = TIntf<IConfigInterface>(NewConfig());
  if (!FConfig) throw Exception("配置接口创建失败");
  CertPwd = DefaultCertPassword();
  FCallback = TIntf<TCallback>(new TCallback);
  FCallback->Client = this;
  FSubCallBack = TIntf<TSubCallBack>(new TSubCallBack);
  FSubCallBack->Client = this;
  ClientName = Login_name + IntToStr(GetCurrentThreadId());
  SetConfigFileName(ChangeFileExt(GetHostExePath(), ".ini"));
}

void TSubscribe::SetConfigFileName(const std::string& FileName) {
  FConfigFileName = FileName;
  if (!FileExists(FileName)) return;
  TIniFile file(FileName);
  CertFile = file.ReadString("SSL", "ssl_file", "client.pfx");
  CertPwd = file.ReadString("SSL", "ssl_pass", DefaultSslPassword());
  SafeLevel = LowerCase(file.ReadString("SSL", "ssl_level", "none"));
  Servers = file.ReadString("MC", "MCADDR", "");
  if (SafeLevel != "ssl") return;
  const std::string key = CertFile.size() > kCipherKeyLength ? CertFile.substr(CertFile.size() - kCipherKeyLength)
                                                              : CertFile;
  // Both cipher texts the front end writes are read back: DES gives 32
  // characters, SM4 64.
  if (CertPwd.size() == kDesCipherLength || CertPwd.size() == kSmCipherLength) {
    CertPwd = kxDecryptEx(3, key, CertPwd, 2);
  } else if (CertPwd.size() <= kLongestPlainPassword) {
    file.WriteString("SSL", "ssl_pass", kxEncryptEx(3, key, CertPwd, 2));
  }
}

// --- Connection -------------------------------------------------------------------

void TSubscribe::Configure(const std::string& LogFolder) {
  const std::string errorLog = ReadHostIniString("v9adi", "if_error_log", "1");
  const std::string sendRecvLog = ReadHostIniString("v9adi", "if_sendRecv_log", "0");
  const std::string writeData = ReadHostIniString("v9adi", "writedata", "0");
  const struct {
    const char* Section;
    const char* Key;
    const std::string& Value;
  } entries[] = {
      {"v9adi", "login_name", Login_name},   {"v9adi", "notify_port", "15151"},
      {"v9adi", "servers", Servers},         {"v9adi", "send_queue_size", "2000"},
      {"v9adi", "logdir", LogFolder},        {"safe", "safe_level", SafeLevel},
      {"safe", "cert_file", CertFile},       {"safe", "cert_pwd", CertPwd},
      {"mc", "client_name", ClientName},     {"v9adi", "if_error_log", errorLog},
      {"v9adi", "if_sendRecv_log", sendRecvLog}, {"v9adi", "writedata", writeData},
  };
  for (const auto& entry : entries) FConfig->SetEntry(entry.Section, entry.Key, entry.Value.c_str());
}

int32_t TSubscribe::Connect() {
  if (FConnected) return 0;
  const std::string logFolder = GetHostExeFolder() + (McLog.empty() ? std::string("mclog/") : McLog);
  try {
    SafeLevel = GetSecurityLevel();
    CertFile = GetCertFile();
    CertPwd = GetCertPass();
  } catch (const Exception&) {
    SafeLevel = "none";
    CertFile.clear();
    CertPwd.clear();
    WriteHostLog("未找到 GetSecurityLevel 函数, SafeLevel 设置为 none");
  }
  WriteHostLog("[增加]TSubscribe.Connect传入的sServer=[" + Servers + "]   FSafeLevel[" + SafeLevel +
              "] FCertFile[" + CertFile + "]");
  if (SafeLevel == "ssl" && !CertFile.empty() && !FileExists(CertFile)) CertFile = GetHostExeFolder() + CertFile;
  Configure(logFolder);

  FConnection = TIntf<IConnectionInterface>(NewConnection(FConfig.Get()));
  if (!FConnection) throw Exception("连接接口创建失败");
  if (FConnection->InitConnection(FCallback.Get()) != 0) throw Exception("连接初始化失败");
  int32_t result = 0;
  const int32_t attempts = CountServers(Servers);
  for (int32_t i = 1; i <= attempts; ++i) {
    result = FConnection->OpenConnection(ConnectTimeOut);
    if (result == 0) {
      WriteHostLog("[TSubscribe.Connect]在第" + IntToStr(i) + "次连接成功！");
      FConnected = true;
      break;
    }
    if (result < 0) {
      WriteHostLog("[TSubscribe.Connect]第" + IntToStr(i) + "次连接失败！");
      FConnected = false;
    }
  }
  if (result < 0) {
    FConnected = false;
    throw Exception("订阅连接失败: " + Text(FConnection->ErrorText(result)));
  }
  return result;
}

void TSubscribe::AbnormalClose() {
  if (!FConnected) return;
  if (OnError) OnError(-100, "连接异常断开");
  if (OnDisconnect) OnDisconnect();
}

void TSubscribe::Disconnect() {
  FConnected = false;
  FSubscriber.Reset();
  if (FConnection) {
    try {
      FConnection->CloseConnection();
    } catch (...) {
      // Closing is best effort: the connection goes either way.
    }
  }
  FConnection.Reset();
}

TSubscribe::~TSubscribe() {
  const auto guarded = [](const auto& Group) {
    try {
      Group();
    } catch (const std::exception& e) {
      try {
        WriteHostLogLevel(0, std::string("◆◆TSubscribe.Destroy :") + e.what());
      } catch (...) {
      }
    }
  };
  guarded([this] {
    if (FConnected) {
      Unsubscribe("");
      Disconnect();
    }
    ClearSubscriptions();
  });
  guarded([this] {
    FSubscriber.Reset();
    FConnection.Reset();
    FConfig.Reset();
    // The library's threads are gone with the connection: nothing calls back.
    if (FCallback) FCallback->Client = nullptr;
    if (FSubCallBack) FSubCallBack->Client = nullptr;
    FCallback.Reset();
    FSubCallBack.Reset();
  });
}

// --- Subscriptions ------------------------------------------------------------------

int32_t TSubscribe::Subscribe(const std::string& Topic, const std::string& Filter, int32_t Option1,
                              int32_t Option2, const std::string& UserData) {
  if (!FConnected) throw Exception("还未连接上");
  if (Trim(Filter).empty()) throw Exception("关键字不能为空");
  TUnPackEx filter(true);
  filter.Unpack(Filter.c_str(), static_cast<int32_t>(std::strlen(Filter.c_str())));
  if (filter.RowCount() <= 0) throw Exception("关键字不能为空2");
  filter.First();
  if (!FSubscriber) {
    const std::string name = Subscriber.empty() ? NewGuidName() : Subscriber;
    FSubscriber = TIntf<CSubscribeInterface>(
        FConnection->CreateSubscriber(FSubCallBack.Get(), name.c_str(), ConnectTimeOut, 256, 512));
    if (!FSubscriber) throw Exception("创建订阅连接接口失败:" + Text(FConnection->LastCenterError()));
  }
  TIntf<ISubscribeParam> param(NewSubscribeParam());
  if (!param) throw Exception("创建订阅参数接口失败");
  param->SetTopic(Topic.c_str());
  param->SetOption1(Option1);
  param->SetOption2(Option2);
  param->SetUserData(UserData.data(), static_cast<int32_t>(UserData.size()));
  std::string filterValues;
  for (int32_t i = 0; i < filter.ColCount(); ++i) {
    const std::string value = filter.FieldByIndex(i).AsString();
    param->PutFilter(filter.FieldName(i).c_str(), StringReplace(value, ",", "\x02").c_str());
    filterValues += value;
    if (i + 1 < filter.ColCount()) filterValues += "|";
  }
  const int32_t code = FSubscriber->AddSubscription(param.Get(), ConnectTimeOut, 0, 0);
  if (code > 0) {
    {
      std::lock_guard<std::recursive_mutex> guard(FSubscriptionsLock);
      FSubscriptions.push_back({code, Topic, filterValues});
    }
    if (OnSubscribed) OnSubscribed(Topic);
    return code;
  }
  const std::string message = Format("订阅失败: %d-%s", code, FConnection->ErrorText(code));
  if (!OnError) throw Exception(message);
  OnError(code, message);
  return code;
}

void TSubscribe::Unsubscribe(const std::string& Topic) {
  if (!FConnected) return;
  const auto refusal = [this](int32_t Code) {
    return Format("取消订阅失败：%d-%s！", Code, FConnection->ErrorText(Code));
  };
  if (!Topic.empty()) {
    for (int32_t index = FindSubscription(Topic, false); index > 0; index = FindSubscription(Topic, false)) {
      const int32_t code = FSubscriber ? FSubscriber->RemoveSubscription(index) : 0;
      if (code != 0) {
        // The record stays, so that the subscription can be cancelled again.
        if (!OnError) throw Exception(refusal(code));
        OnError(code, refusal(code));
        return;
      }
      ForgetSubscription(index);
    }
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(FSubscriptionsLock);
  for (const RSubClient& record : FSubscriptions) {
    const int32_t code = FSubscriber ? FSubscriber->RemoveSubscription(record.SubscribeIndex) : 0;
    if (code == 0) continue;
    if (!OnError) throw Exception(refusal(code));
    OnError(code, refusal(code));
  }
}

int32_t TSubscribe::FindSubscription(const std::string& Topic, bool Remove) {
  std::lock_guard<std::recursive_mutex> guard(FSubscriptionsLock);
  for (auto it = FSubscriptions.begin(); it != FSubscriptions.end(); ++it) {
    if (!Topic.empty() && it->TopicName != Topic) continue;
    const int32_t index = it->SubscribeIndex;
    if (Remove) FSubscriptions.erase(it);
    return index;
  }
  return 0;
}

void TSubscribe::ForgetSubscription(int32_t SubscribeIndex) {
  std::lock_guard<std::recursive_mutex> guard(FSubscriptionsLock);
  std::erase_if(FSubscriptions, [&](const RSubClient& Record) { return Record.SubscribeIndex == SubscribeIndex; });
}

void TSubscribe::ClearSubscriptions() {
  std::lock_guard<std::recursive_mutex> guard(FSubscriptionsLock);
  FSubscriptions.clear();
}

std::vector<RSubClient> TSubscribe::Subscriptions() const {
  std::lock_guard<std::recursive_mutex> guard(FSubscriptionsLock);
  return FSubscriptions;
}

// --- Delivery -------------------------------------------------------------------------

void TSubscribe::HandleSubData(int32_t SubscribeIndex, const void* lpData, int32_t nLength,
                               const TRecvRecord* lpRecvData) {
  if (OnDataAvalibleMc) {
    OnDataAvalibleMc(SubscribeIndex, lpData, nLength, lpRecvData);
    return;
  }
  if (!lpRecvData) return;
  const TRecvRecord record = *lpRecvData;
  const std::string msgType = TopicOf(record);
  TIntf<IF2UnPacker> keywords(NewUnPacker(record.KeyPacket, record.KeyPacketLength));
  if (!keywords) return;
  TKeyWords words;
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = DecodeKeyword(Text(keywords->TextOf(("keyword" + std::to_string(i + 1)).c_str())));
  TIntf<IF2UnPacker> body(NewUnPacker(lpData, nLength));
  if (!body) return;

  int32_t dataColumn = -1;
  for (int32_t i = 0; i < body->ColumnCount() && dataColumn < 0; ++i)
    if (Text(body->ColumnName(i)) == "data") dataColumn = i;
  if (dataColumn < 0) {
    if (OnDataAvalible) OnDataAvalible(TextPackFromSdkUnpacker(body.Get()), msgType, words);
    return;
  }
  const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(body->ColumnType(dataColumn))));
  const void* raw = nullptr;
  int32_t rawLength = 0;
  std::string text;
  if (type == 'R') {
    raw = body->BytesOf("data", &rawLength);
    if (!raw) rawLength = 0;
  } else if (type == 'S') {
    text = Text(body->TextOf("data"));
  }
  if (OnDataAvalibleRc) {
    TBiz2Packer packer;
    TBiz2Unpacker unpacker;
    if (type == 'R' && rawLength > 0) {
      TIntf<IF2UnPacker> inner(NewUnPacker(raw, rawLength));
      PackFromSdkUnpacker(inner.Get(), packer);
    } else {
      PackFromSdkUnpacker(body.Get(), packer);
    }
    unpacker.Open(packer.GetPackBuf(), packer.GetPackLen());
    OnDataAvalibleRc(unpacker, msgType, words);
  }
  if (OnDataAvalible) {
    if (type == 'R' && rawLength > 0) {
      OnDataAvalible(std::string(static_cast<const char*>(raw), static_cast<size_t>(rawLength)), msgType, words);
    } else if (type == 'S') {
      OnDataAvalible(text, msgType, words);
    }
  }
}
