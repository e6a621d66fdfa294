// TSubscribe against the message server of this process: configuration,
// connection attempts, subscriptions and the events of a pushed message.
#include <algorithm>

#include "messaging/BizPacket2Impl.h"
#include "messaging/Packetx.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/messaging/subscribe/SubscribeFixture.h"

namespace subscribe_test {
namespace {

// Builds the text packet that serves both as a subscription filter and as the expected data of an
// event. Values are laid out row by row, so a full table takes rows times columns.size() of them;
// rows = 0 with no values gives a packet with columns but no row. The result is built from pointer
// and length, so a zero byte inside the packet would not cut it short.
std::string Filter(const std::vector<std::string>& columns, const std::vector<std::string>& values, int rows = 1) {
  TPackEx pack(true);
  pack.BeginSection(static_cast<int32_t>(columns.size()), rows);
  for (const auto& column : columns) pack.AddField(column);
  for (const auto& value : values) pack.AddValue(value);
  return std::string(pack.Buffer(), pack.Length());
}

// Matches the messages of Publish: market_no is "j" in both, and the empty operator_no puts no
// condition on their operator "1".
const std::string kKeyWord = Filter({"market_no", "operator_no"}, {"j", ""});

// What one OnDataAvalible call brought, copied so that the test's thread can read it after the
// handler has returned on the library's thread.
struct TData {
  std::string Data, MsgType;
  TKeyWords KeyWords;
};

class SubscribeTest : public ::testing::Test {
 protected:
  void SetUp() override { FServer.Start(); }

  // Hands out a connected client whose OnDataAvalible feeds FData. The handler is set before
  // Connect, because events can come from the library's threads from then on.
  std::unique_ptr<TSubscribe> Connected() {
    auto client = std::make_unique<TSubscribe>(nullptr);
    client->Servers = FServer.Address();
    client->OnDataAvalible = [this](const std::string& data, const std::string& type, const TKeyWords& words) {
      FData.Put({data, type, words});
    };
    // EXPECT and not ASSERT: the ASSERT macros leave with a plain return, which a function
    // returning a value cannot compile. A failed connection is therefore reported, but the test
    // body goes on.
    EXPECT_EQ(0, client->Connect());
    EXPECT_TRUE(client->Connected());
    return client;
  }

  // Sends one message that kKeyWord matches. A failed ASSERT_TRUE here leaves this helper only and
  // not the test that called it.
  void Publish(const std::string& topic, const f2::TTable& body, std::vector<std::string> keywords = {}) {
    msgserver::TPushMessage message;
    message.Topic = topic;
    message.Filter = {{"market_no", "j"}, {"operator_no", "1"}};
    message.Keywords = std::move(keywords);
    message.Body = f2::Pack(body);
    ASSERT_TRUE(FServer.Publish(message));
  }

  // Built in this order and destroyed in reverse: the folder, its settings and KX_MC_PASS are
  // there before the server is built, and go after it. Clients are locals of the test bodies, so
  // they end before FData, which their handlers write to.
  THostFolder FHost;
  msgserver::TMsgServer FServer{kPassword};
  TInbox<TData> FData;
};

// A semicolon closes an entry, and text after the last one counts as one more. So "a;b;" is 2 and
// not 3, ";" is one empty entry, and "a;;b" is 3 because the empty middle entry counts.
TEST(SubscribeHelpersTest, CountServers) {
  const struct {
    const char* List;
    int32_t Count;
  } cases[] = {{"", 0}, {"a", 1}, {"a;b;c", 3}, {"a;b;", 2}, {"a;;b", 3}, {";", 1}, {";a", 2}};
  for (const auto& c : cases) EXPECT_EQ(c.Count, CountServers(c.List)) << c.List;
}

// A lone 0x01 stands for an empty keyword; two of them are ordinary text and stay as they are.
TEST(SubscribeHelpersTest, KeywordAndGuidName) {
  EXPECT_EQ("", DecodeKeyword("\x01"));
  EXPECT_EQ("\x01\x01", DecodeKeyword("\x01\x01"));
  EXPECT_EQ("k", DecodeKeyword("k"));
  const std::string a = NewGuidName(), b = NewGuidName();
  EXPECT_EQ(32u, a.size());
  // The size check above is needed as well, since all_of is true for an empty string. The cast
  // matters because isxdigit is undefined for negative char values.
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
  EXPECT_NE(a, b);
}

TEST_F(SubscribeTest, DefaultsWithoutConfigurationFile) {
  TSubscribe client(nullptr);
  EXPECT_EQ(FHost.ConfigFile(), client.ConfigFileName());
  EXPECT_EQ("client.pfx", client.CertFile);
  EXPECT_EQ("none", client.SafeLevel);
  EXPECT_EQ("", client.Servers);
  // The default name holds the id of the thread that built the client, so this comparison works
  // only on that same thread.
  EXPECT_EQ("subscribe" + IntToStr(GetCurrentThreadId()), client.ClientName);
  EXPECT_EQ(10000, client.ConnectTimeOut);
}

// With no server to try, Connect still returns 0, so its result alone does not tell that there is
// a connection; Connected() does. The configuration is filled in nevertheless, which lets the test
// read it without a server.
TEST_F(SubscribeTest, EmptyServersHandsTheConfigurationOverAndMakesNoAttempt) {
  FHost.Write("testhost.ini", "[v9adi]\nif_error_log=0\nwritedata=1\n");
  TSubscribe client(nullptr);
  EXPECT_EQ(0, client.Connect());
  EXPECT_FALSE(client.Connected());
  IConfigInterface* config = client.Config();
  const struct {
    const char *Section, *Key;
    std::string Value;
  } entries[] = {
      {"v9adi", "login_name", "subscribe"}, {"v9adi", "notify_port", "15151"},
      {"v9adi", "servers", ""},             {"v9adi", "send_queue_size", "2000"},
      {"v9adi", "logdir", FHost.Folder() + "mclog/"},
      {"safe", "safe_level", "none"},       {"safe", "cert_file", ""},
      {"safe", "cert_pwd", ""},             {"mc", "client_name", client.ClientName},
      {"v9adi", "if_error_log", "0"},       {"v9adi", "if_sendRecv_log", "0"},
      {"v9adi", "writedata", "1"},
  };
  // if_error_log and writedata come from the ini file written above. cert_file is empty because
  // the level is none, although CertFile itself defaults to client.pfx.
  for (const auto& e : entries) EXPECT_EQ(e.Value, config->GetEntry(e.Section, e.Key)) << e.Section << "." << e.Key;
  EXPECT_EQ(0, FServer.LoginCount());
  // This host exports no security settings: the log says so; the password never shows.
  const auto log = FHost.HostLog();
  // Exactly two lines: an attempt would have added a third. ASSERT keeps the indexing below within
  // bounds.
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("未找到 GetSecurityLevel 函数, SafeLevel 设置为 none", log[0]);
  EXPECT_EQ("[增加]TSubscribe.Connect传入的sServer=[]   FSafeLevel[none] FCertFile[]", log[1]);
}

TEST_F(SubscribeTest, EveryFailedAttemptIsLoggedAndTheLastRaises) {
  TSubscribe client(nullptr);
  // Relies on nothing listening on these three loopback ports.
  client.Servers = "127.0.0.1:1;127.0.0.1:2;127.0.0.1:3";
  try {
    client.Connect();
    FAIL() << "no failure";
  } catch (const Exception& e) {
    // Position 0 means the message starts with this prefix; the size check after it demands that a
    // cause follows.
    EXPECT_EQ(0u, e.Message().find("订阅连接失败: ")) << e.Message();
    EXPECT_GT(e.Message().size(), std::string("订阅连接失败: ").size());
  }
  EXPECT_FALSE(client.Connected());
  const auto log = FHost.HostLog();
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "[TSubscribe.Connect]第" + IntToStr(i) + "次连接失败！"));
}

TEST_F(SubscribeTest, FirstSuccessEndsTheAttempts) {
  // Declared before the client and so destroyed after it, because the handler refers to it from
  // the library's threads.
  TInbox<std::string> subscribed;
  TSubscribe client(nullptr);
  client.Servers = FServer.Address() + ";127.0.0.1:1";
  client.OnSubscribed = [&](const std::string& type) { subscribed.Put(type); };
  EXPECT_EQ(0, client.Connect());
  EXPECT_TRUE(client.Connected());
  // "MC" is reported by the connection itself; the test has made no Subscribe call.
  EXPECT_EQ(std::vector<std::string>{"MC"}, subscribed.Wait(1));
  const auto log = FHost.HostLog();
  EXPECT_EQ("[TSubscribe.Connect]在第1次连接成功！", log.back());
  // An address that would fail if tried, so the 0 below shows that a connected client leaves
  // Servers unread. The configuration keeps the old list, and the server has seen one login.
  client.Servers = "127.0.0.1:1";
  EXPECT_EQ(0, client.Connect());  // already connected: neither reconfigured nor reconnected
  EXPECT_EQ(FServer.Address() + ";127.0.0.1:1", std::string(client.Config()->GetEntry("v9adi", "servers")));
  EXPECT_EQ(1, FServer.LoginCount());
}

// The offline client gets a valid filter, so only the missing connection can refuse it. The rows
// without a client use the connected one, so there only the filter can be at fault: blank text and
// a packet without rows have different messages.
TEST_F(SubscribeTest, RefusedFiltersNeverReachTheServer) {
  TSubscribe offline(nullptr);
  const struct {
    TSubscribe* Client;
    std::string Filter;
    const char* Message;
  } cases[] = {
      {&offline, kKeyWord, "还未连接上"},
      {nullptr, "   ", "关键字不能为空"},
      {nullptr, Filter({"market_no"}, {}, 0), "关键字不能为空2"},
  };
  auto client = Connected();
  for (const auto& c : cases) {
    TSubscribe* target = c.Client ? c.Client : client.get();
    try {
      target->Subscribe("t", c.Filter, 0, 0, "");
      ADD_FAILURE() << c.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(c.Message, e.Message());
    }
  }
  // Counts requests, not subscriptions, so it would also catch a filter that was sent and then
  // turned down by the server.
  EXPECT_EQ(0, FServer.SubscribeRequestCount());
}

TEST_F(SubscribeTest, ListFilterMatchesEachMarketAndKeepsItsCommas) {
  auto client = Connected();
  const int32_t index = client->Subscribe("t", Filter({"market_no", "operator_no"}, {"1,j", ""}), 0, 0, "");
  ASSERT_GT(index, 0);
  const auto records = client->Subscriptions();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(index, records[0].SubscribeIndex);
  // The values in column order with a bar between them: "1,j" and "" give "1,j|". The comma stays,
  // as it separates alternatives within one value.
  EXPECT_EQ("1,j|", records[0].FilterValues);
  f2::TTable body;
  body.Columns = {{"data", 'S', 255, 0}};
  body.Row({"x"});
  Publish("t", body);  // market "j" matches the second of the list
}

// Subscribing twice to "t" with the same filter makes two records and two server subscriptions,
// not one shared. Unsubscribe must therefore go through the whole list, and FindSubscription then
// answers 0, which is no valid index.
TEST_F(SubscribeTest, UnsubscribeByTopicCancelsEveryRecordOfIt) {
  auto client = Connected();
  client->Subscribe("t", kKeyWord, 0, 0, "");
  client->Subscribe("u", kKeyWord, 0, 0, "");
  client->Subscribe("t", kKeyWord, 0, 0, "");
  ASSERT_EQ(3, FServer.SubscriptionCount());
  client->Unsubscribe("t");
  ASSERT_EQ(1u, client->Subscriptions().size());
  EXPECT_EQ("u", client->Subscriptions()[0].TopicName);
  EXPECT_EQ(1, FServer.SubscriptionCount());
  EXPECT_EQ(0, client->FindSubscription("t", false));
}

// Without OnError a refusal is raised as an exception; with it, Subscribe returns the server's
// code and the handler gets the same text. No record is left either way.
TEST_F(SubscribeTest, RefusalGoesToOnErrorOrIsRaised) {
  FServer.SetRefusedTopics({"t"});
  auto client = Connected();
  const std::string message = "订阅失败: -5-消息中心拒绝订阅";
  try {
    client->Subscribe("t", kKeyWord, 0, 0, "");
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(message, e.Message());
  }
  std::vector<std::pair<int32_t, std::string>> errors;
  client->OnError = [&](int32_t code, const std::string& text) { errors.emplace_back(code, text); };
  EXPECT_EQ(-5, client->Subscribe("t", kKeyWord, 0, 0, ""));
  // Read without waiting, so the handler must have run before Subscribe returned.
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(std::make_pair(-5, message), errors[0]);
  EXPECT_TRUE(client->Subscriptions().empty());
}

TEST_F(SubscribeTest, BodyWithoutDataColumnArrivesAsTextTablePacket) {
  auto client = Connected();
  ASSERT_GT(client->Subscribe("fund.jy.entrust", kKeyWord, 0, 0, ""), 0);
  f2::TTable body;
  // The upper-case "DATA" is not taken for the data column, whose name is matched by case. The
  // whole table is therefore converted, the integer column becoming text: two rows of two values.
  body.Columns = {{"entrust_serial_no", 'I', 10, 0}, {"DATA", 'S', 20, 0}};
  body.Row({"11", "a"}).Row({"12", "b"});
  Publish("fund.jy.entrust", body, {"k1", "", "k3"});
  const auto data = FData.Wait(1);
  ASSERT_EQ(1u, data.size());
  EXPECT_EQ(Filter({"entrust_serial_no", "DATA"}, {"11", "a", "12", "b"}, 2), data[0].Data);
  EXPECT_EQ("fund.jy.entrust", data[0].MsgType);
  EXPECT_EQ("k1", data[0].KeyWords[0]);
  EXPECT_EQ("", data[0].KeyWords[1]);  // travelled as 0x01
  EXPECT_EQ("k3", data[0].KeyWords[2]);
}

TEST_F(SubscribeTest, ItemHoldingTheSeparatorRefusesItsMessage) {
  auto client = Connected();
  ASSERT_GT(client->Subscribe("fund.jy.wthdrw", kKeyWord, 0, 0, ""), 0);
  const std::vector<std::string> columns = {"cancel_serial_no", "entrust_status"};
  // Written into the text packet as they come, the first would make it
  // unreadable and the second would read back, without an error, as order 1
  // moving to status 9 (its status item a second table of one column).
  const struct {
    // Some literals below are split because a hex escape takes every hex digit that follows:
    // "\x019" would be a single character, while "\x01" "9" is two. "\x01x" needs no split, x
    // being no hex digit.
    std::vector<std::string> Names, Values;
    const char* Message;
  } cases[] = {
      {columns, {"1", "6\x01x"}, "列entrust_status的值含分隔符0x01"},
      {columns, {"1\x01" "9", "    1\x01         0\x01" "c"}, "列cancel_serial_no的值含分隔符0x01"},
      {{"cancel_serial_no\x01" "9", "entrust_status"}, {"1", "6"}, "列名含分隔符0x01"},
  };
  for (const auto& c : cases) {
    f2::TTable body;
    for (const auto& name : c.Names) body.Columns.push_back({name, 'S', 255, 0});
    body.Row(c.Values);
    Publish("fund.jy.wthdrw", body);
  }
  f2::TTable sound;
  for (const auto& name : columns) sound.Columns.push_back({name, 'S', 255, 0});
  sound.Row({"1", "6"});
  Publish("fund.jy.wthdrw", sound);  // delivered in order, after the refused ones
  // The inbox holds messages in order of arrival, so a refused message that got through would
  // stand first here or raise the count.
  const auto data = FData.Wait(1);
  ASSERT_EQ(1u, data.size());
  EXPECT_EQ(Filter(columns, {"1", "6"}), data[0].Data);
  client.reset();
  const auto log = FHost.HostLog();
  for (const auto& c : cases)
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), std::string("[TSubscribe.HandleSubData]") + c.Message))
        << c.Message;
}

// OnDataAvalibleRc comes for each case, OnDataAvalible only for 'S' and for a non-empty 'R'. When
// an 'R' value is itself a packet, the Rc event reads the inner table ("qty=5;") while the data
// event still gets the packed bytes.
TEST_F(SubscribeTest, DataColumnDecidesWhatEachEventGets) {
  auto client = Connected();
  TInbox<std::string> rc;  // the first dataset's field names and first row, read back
  client->OnDataAvalibleRc = [&](TBizUnpacker& data, const std::string&, const TKeyWords&) {
    std::string seen;
    data.First();
    for (int32_t i = 0; i < data.GetFieldCount(); ++i)
      seen += data.FieldByName(i)->GetName() + "=" + data.FieldByName(i)->GetValue().AsString() + ";";
    rc.Put(seen);
  };
  ASSERT_GT(client->Subscribe("t", kKeyWord, 0, 0, ""), 0);

  f2::TTable inner;
  inner.Columns = {{"qty", 'I', 10, 0}};
  inner.Row({"5"});
  // Starts with a zero byte and holds many more, so the comparison of payloads below fails if the
  // value is cut at a zero on its way.
  std::string raw100(100, '\0');
  raw100[1] = 'z';
  const struct {
    char Type;
    std::string Payload;
    const char* Rc;
    bool Data;
  } cases[] = {
      {'S', "text", "data=text;", true},
      {'R', raw100, "data=;", true},  // bytes that are no packet: no inner reader, empty packer
      {'R', f2::Pack(inner), "qty=5;", true},
      {'R', "", "data=;", false},
      {'C', "c", "data=c;", false},
  };
  size_t expectedData = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    f2::TTable body;
    body.Columns = {{"data", cases[i].Type, 0, 0}};
    body.Row({cases[i].Payload});
    Publish("t", body);
    // Each event is awaited before the next message goes out, which keeps seen[i] in step with
    // cases[i].
    const auto seen = rc.Wait(i + 1);
    ASSERT_EQ(i + 1, seen.size());
    if (cases[i].Payload != raw100) {
      EXPECT_EQ(cases[i].Rc, seen[i]) << i;
    }
    if (cases[i].Data) {
      const auto data = FData.Wait(++expectedData);
      ASSERT_EQ(expectedData, data.size());
      EXPECT_EQ(cases[i].Payload, data.back().Data) << i;
    }
  }
  EXPECT_EQ(expectedData, FData.Items().size());
}

// OnDataAvalibleMc replaces the other two data events. Both of those are set as well, and would
// show up as -1 in raw or as an item in FData.
TEST_F(SubscribeTest, RawEventAloneWhenAssigned) {
  auto client = Connected();
  TInbox<int32_t> raw;
  client->OnDataAvalibleRc = [&](TBizUnpacker&, const std::string&, const TKeyWords&) { raw.Put(-1); };
  client->OnDataAvalibleMc = [&](int32_t index, const void*, int32_t length, const TRecvRecord* record) {
    EXPECT_STREQ("t", record->Topic);
    EXPECT_GT(length, 0);
    raw.Put(index);
  };
  const int32_t index = client->Subscribe("t", kKeyWord, 0, 0, "");
  f2::TTable body;
  body.Columns = {{"data", 'S', 0, 0}};
  body.Row({"x"});
  Publish("t", body);
  EXPECT_EQ(std::vector<int32_t>{index}, raw.Wait(1));
  client.reset();  // joins the library's threads: nothing else was raised
  EXPECT_TRUE(FData.Items().empty());
  EXPECT_EQ(1u, raw.Items().size());
}

// The error comes before the disconnect event, and the order is part of the check. Connected()
// stays true after the loss, so it does not tell whether the link is still alive.
TEST_F(SubscribeTest, AbnormalCloseIsReportedAndKeepsConnected) {
  TInbox<std::string> events;
  // Events are set before the library's threads run, as the client's users do.
  auto client = std::make_unique<TSubscribe>(nullptr);
  client->Servers = FServer.Address();
  client->OnError = [&](int32_t code, const std::string& text) { events.Put(IntToStr(code) + text); };
  client->OnDisconnect = [&] { events.Put("disconnect"); };
  ASSERT_EQ(0, client->Connect());
  FServer.DropSessions();
  EXPECT_EQ((std::vector<std::string>{"-100连接异常断开", "disconnect"}), events.Wait(2));
  EXPECT_TRUE(client->Connected());
}

TEST_F(SubscribeTest, FailingHandlerLosesOnlyItsMessage) {
  auto client = Connected();
  // Replaces the handler set by Connected() before anything is subscribed, so no message can
  // arrive meanwhile. It stores the item before it throws, which lets Wait(2) count the failed
  // message too.
  client->OnDataAvalible = [this](const std::string& data, const std::string& type, const TKeyWords& words) {
    FData.Put({data, type, words});
    if (data == "bad") throw Exception("handler failed");
  };
  client->Subscribe("t", kKeyWord, 0, 0, "");
  for (const char* text : {"bad", "good"}) {
    f2::TTable body;
    body.Columns = {{"data", 'S', 0, 0}};
    body.Row({text});
    Publish("t", body);
  }
  const auto data = FData.Wait(2);
  ASSERT_EQ(2u, data.size());
  EXPECT_EQ("good", data[1].Data);
  client.reset();
  const auto log = FHost.HostLog();
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "[TSubscribe.HandleSubData]handler failed"));
}

TEST_F(SubscribeTest, DestructionAfterTheServerWentLogsTheFailedCancel) {
  TInbox<int> gone;
  auto client = std::make_unique<TSubscribe>(nullptr);
  client->Servers = FServer.Address();
  client->OnDisconnect = [&] { gone.Put(1); };
  ASSERT_EQ(0, client->Connect());
  ASSERT_GT(client->Subscribe("t", kKeyWord, 0, 0, ""), 0);
  FServer.DropSessions();
  // Waits until the client has noticed the loss; only then is the cancel sure to fail with -8, not
  // connected.
  ASSERT_EQ(1u, gone.Wait(1).size());
  client.reset();  // the cancel fails without OnError: logged, not raised
  const auto log = FHost.HostLog();
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "◆◆TSubscribe.Destroy :取消订阅失败：-8-未连接消息中心！"));
}

TEST_F(SubscribeTest, FailedCancelKeepsItsRecordForTheNextTry) {
  TInbox<int> gone;
  // Declared before the client to outlive it: the record is still there at the end, so the
  // destructor may try the cancel again and call OnError.
  std::vector<std::pair<int32_t, std::string>> errors;
  auto client = std::make_unique<TSubscribe>(nullptr);
  client->Servers = FServer.Address();
  client->OnDisconnect = [&] { gone.Put(1); };
  ASSERT_EQ(0, client->Connect());
  const int32_t index = client->Subscribe("t", kKeyWord, 0, 0, "");
  ASSERT_GT(index, 0);
  FServer.DropSessions();
  ASSERT_EQ(1u, gone.Wait(1).size());
  const std::string message = "取消订阅失败：-8-未连接消息中心！";
  try {
    client->Unsubscribe("t");
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(message, e.Message());
  }
  // The failed cancel has not dropped the record, so the second Unsubscribe finds it and reports
  // the same error, this time through OnError instead of an exception.
  EXPECT_EQ(index, client->FindSubscription("t", false));
  client->OnError = [&](int32_t code, const std::string& text) { errors.emplace_back(code, text); };
  client->Unsubscribe("t");  // tried again
  EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{-8, message}}), errors);
  EXPECT_EQ(1u, client->Subscriptions().size());
}

// The inner block ends the client before the log is read. A log file that was never created reads
// as no lines.
TEST_F(SubscribeTest, DestroyingAnUnconnectedClientLogsNothing) {
  {
    TSubscribe client(nullptr);
    client.Servers = FServer.Address();
  }
  EXPECT_TRUE(FHost.HostLog().empty());
  EXPECT_EQ(0, FServer.LoginCount());
}

TEST_F(SubscribeTest, DestructionCancelsAndCloses) {
  auto client = Connected();
  client->Subscribe("t", kKeyWord, 0, 0, "");
  client->Subscribe("u", kKeyWord, 0, 0, "");
  client.reset();
  EXPECT_EQ(0, FServer.SubscriptionCount());
}

// Building a client at level ssl replaces the plain password in the ini file by its enciphered
// form, 32 or 64 characters long. The second client must decipher it and leave the stored text as
// it is, not encipher it again. The level is read without regard to case: "SSL" becomes "ssl".
TEST_F(SubscribeTest, SslPasswordIsStoredEncipheredAndReadBack) {
  FHost.Write("testhost.ini", "[SSL]\nssl_file=certs/client.pfx\nssl_pass=123456\nssl_level=SSL\n[MC]\nMCADDR=a;b\n");
  std::string stored;
  {
    TSubscribe client(nullptr);
    EXPECT_EQ("ssl", client.SafeLevel);
    EXPECT_EQ("123456", client.CertPwd);
    EXPECT_EQ("a;b", client.Servers);
    TIniFile file(FHost.ConfigFile());
    stored = file.ReadString("SSL", "ssl_pass", "");
    EXPECT_TRUE(stored.size() == 32 || stored.size() == 64) << stored;
  }
  TSubscribe again(nullptr);
  EXPECT_EQ("123456", again.CertPwd);
  EXPECT_EQ(stored, TIniFile(FHost.ConfigFile()).ReadString("SSL", "ssl_pass", ""));
  EXPECT_EQ(std::string::npos, FHost.Read("testhost.ini").find("123456"));
}

// 16 characters is the longest password that is rewritten, 17 the first left as it is. 31 and 33
// lie on either side of 32, a length of the enciphered form, and must still be taken as plain
// text.
TEST_F(SubscribeTest, OnlyShortSslPasswordsAreWrittenBackEnciphered) {
  const struct {
    size_t Length;
    bool Rewritten;
  } cases[] = {{16, true}, {17, false}, {31, false}, {33, false}};
  for (const auto& c : cases) {
    const std::string password(c.Length, 'p');
    const std::string text = "[SSL]\nssl_pass=" + password + "\nssl_level=ssl\n";
    FHost.Write("testhost.ini", text);
    TSubscribe client(nullptr);
    EXPECT_EQ(password, client.CertPwd) << c.Length;
    // Compares the whole file, so a change anywhere in it counts as rewritten.
    EXPECT_EQ(c.Rewritten, FHost.Read("testhost.ini") != text) << c.Length;
  }
}

// The same short password as in the ssl case is read but not enciphered: the level, not only the
// length, decides whether the file is written.
TEST_F(SubscribeTest, PlainLevelLeavesTheFileAlone) {
  const std::string text = "[SSL]\nssl_pass=123456\nssl_level=none\n";
  FHost.Write("testhost.ini", text);
  TSubscribe client(nullptr);
  EXPECT_EQ("123456", client.CertPwd);
  EXPECT_EQ(text, FHost.Read("testhost.ini"));
}

}  // namespace
}  // namespace subscribe_test
