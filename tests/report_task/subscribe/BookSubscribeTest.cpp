// The book's message-server address, its seven subscriptions and the pushes
// that follow, against the message server of this process.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "peers/middleware/F2Packet.h"
#include "peers/middleware/MsgServer.h"
#include "tests/report_task/book/BookFixture.h"

namespace book_test {
namespace {

// The server is built with this value and SetUp puts the same one in KX_MC_PASS, so both must come
// from this one constant.
constexpr const char* kPassword = "book-subscribe-password";

struct TBox {
  std::string Text;
  UINT Flags;
};

// Each test gets its own host folder, database and running message server. The books are locals of
// the tests, so they are gone before these members are destroyed.
class BookSubscribeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KX_MC_PASS", kPassword, 1);
    // Takes the place of the real message box: the text is kept and IDOK returned at once, so no
    // test waits for a user. The lock lets a box raised on another thread be recorded while a test
    // reads the list.
    SetMessageBoxService([this](HWND, const std::string& text, const std::string&, UINT flags) {
      std::lock_guard<std::mutex> guard(FLock);
      FBoxes.push_back({text, flags});
      return IDOK;
    });
    FServer.Start();
    // The table starts empty, so a book finds an address only if the test writes the ini file or
    // adds a row.
    FDatabase.Exec("create table tsysparameter (l_serial_no integer, vc_value text)");
  }
  // The service captures this fixture, so it has to be taken out before the fixture is destroyed.
  void TearDown() override { SetMessageBoxService(nullptr); }

  void SetIniAddress(const std::string& address) {
    std::ofstream(FHost.Folder() / "RuVorazeVuri.ini") << "[MsgServerInfo]\nMsgServerIpPort=" << address << "\n";
  }
  std::unique_ptr<TEntrustMainPush> Book() {
    return std::make_unique<TEntrustMainPush>(nullptr, MsgFilterRecord{"j", ""}, FDatabase.ConnectionString());
  }
  std::vector<TBox> Boxes() {
    std::lock_guard<std::mutex> guard(FLock);
    return FBoxes;
  }
  // Compares whole lines, not parts of them. The book queues its log lines, so a test frees the
  // book before it asks.
  bool Logged(const std::string& line) {
    const auto log = FHost.BookLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // Must stay above FDatabase, whose initializer takes its path from this folder; members are
  // initialized in the order they are declared.
  THostFolder FHost;
  THostDatabase FDatabase{FHost.Folder() / "host.db"};
  msgserver::TMsgServer FServer{kPassword};
  std::mutex FLock;
  std::vector<TBox> FBoxes;
};

TEST_F(BookSubscribeTest, KeyWordIsOneRowOfMarketAndOperator) {
  // The head gives 2 columns and 1 row, then come the two names and the values "j" and "". The
  // length is 6 + 11 + 10 + 12 + 2 + 1 = 42, and the last two bytes are separators, so the log
  // line checked below keeps 40.
  const std::string keyWord("    2\x01         1\x01market_no\x01operator_no\x01j\x01\x01", 42);
  auto book = Book();
  EXPECT_EQ(keyWord, book->KeyWord());
  book.reset();
  // The log writer trims the line's trailing separators.
  EXPECT_TRUE(Logged("[TEntrustMainPush.Create]FsKeyWord=" + keyWord.substr(0, 40)));
}

TEST_F(BookSubscribeTest, AddressFromTheIniFileOrTheSystemParameter) {
  const struct {
    const char* Ini;
    const char* Parameter;  // nullptr: no row
    bool Found;
    const char* Address;
  } cases[] = {
      {"127.0.0.1:7001", "127.0.0.1:9", true, "127.0.0.1:7001"},
      {"", "127.0.0.1:7002", true, "127.0.0.1:7002"},
      {"", "", false, ""},
      {"", nullptr, false, ""},
  };
  // The ini address wins when both are set, and an empty parameter value counts the same as no
  // row.
  for (const auto& c : cases) {
    SetIniAddress(c.Ini);
    FDatabase.Exec("delete from tsysparameter");
    if (c.Parameter)
      FDatabase.Exec(std::string("insert into tsysparameter values (60252, '") + c.Parameter + "')");
    auto book = Book();
    // A failed lookup has to clear the out parameter: the last two rows expect "" here, not the
    // old text.
    std::string address = "stale";
    EXPECT_EQ(c.Found, book->GetMCAddr(address)) << c.Ini;
    EXPECT_EQ(c.Address, address);
    EXPECT_EQ(c.Found, book->InitMsgServer());
    EXPECT_EQ(c.Found, book->MsgServerOk());
  }
  const auto boxes = Boxes();
  // Two rows find no address, and each makes one box although both GetMCAddr and InitMsgServer
  // ran.
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("请配置消息中心服务器！配置位置:\r\n【系统参数维护->系统设置->远程服务器->消息中心服务器】", boxes[0].Text);
}

TEST_F(BookSubscribeTest, FailedParameterQueryIsNoAddress) {
  // Makes the query itself fail, which has to end like a missing address and not as an exception
  // out of InitMsgServer.
  FDatabase.Exec("drop table tsysparameter");
  auto book = Book();
  EXPECT_FALSE(book->InitMsgServer());
  book.reset();  // writes the queued log lines
  EXPECT_TRUE(Logged("[TEntrustMainPush.InitMsgServer]没有配置消息中心服务器!!!!!"));
}

TEST_F(BookSubscribeTest, NoServerNoClient) {
  auto book = Book();
  // InitMsgServer was not called, so there is no server to connect to and no client object is
  // made.
  book->InitSubscribes("pelqvobreporttask");
  EXPECT_EQ(nullptr, book->Subscription());
  book.reset();
  EXPECT_TRUE(Logged("[TEntrustMainPush.InitSubscribes]消息中心未成功连接"));
}

TEST_F(BookSubscribeTest, SevenTopicsThenTheFirstLoadThenPushes) {
  // Order 1 is there before the first load; with order 2, which comes by push, it makes the count
  // of 2 checked at the end.
  FDatabase.AddOrder(1);
  SetIniAddress(FServer.Address());
  auto book = Book();
  ASSERT_TRUE(book->InitMsgServer());
  book->InitSubscribes("pelqvobreporttask");
  ASSERT_NE(nullptr, book->Subscription());
  EXPECT_EQ("pelqvobreporttask", book->Subscription()->Subscriber);
  EXPECT_EQ(7, FServer.SubscriptionCount());
  EXPECT_TRUE(book->SubscribeOk());
  EXPECT_TRUE(book->ListReady());
  EXPECT_TRUE(Boxes().empty());

  // An order placed in market j reaches the book; one of another market does not.
  for (const char* market : {"k", "j"}) {
    TRow row = {{"entrust_serial_no", "2"}, {"report_code", "830001"}, {"market_no", market},
                {"entrust_price_type", "0"}, {"entrust_status", "1"}, {"combi_id", "1001"},
                {"entrust_amount", "300"}};
    const std::string packet = Packet(EntrustColumns(), {row});
    TUnPackEx reader(true);
    reader.Unpack(packet);
    f2::TTable body;
    // Each column is declared as a string, so the amount travels as the text "300" and the book
    // has to turn it into the number 300.
    for (int32_t i = 0; i < reader.ColCount(); ++i) body.Columns.push_back({reader.FieldName(i), 'S', 255, 0});
    std::vector<std::string> cells;
    reader.First();
    for (int32_t i = 0; i < reader.ColCount(); ++i) cells.push_back(reader.FieldByIndex(i).AsString());
    body.Row(cells);
    // The server filters on these fields, not on the body. Operator 7 still gets through because
    // the book's own filter leaves the operator empty.
    msgserver::TPushMessage message{"fund.jy.entrust", {{"market_no", market}, {"operator_no", "7"}}, {}, f2::Pack(body)};
    EXPECT_TRUE(FServer.Publish(message));
  }
  // Messages fan out in turn on the server's thread: once j's push is
  // counted, k's fan-out is done.
  for (int i = 0; i < 2000 && FServer.PushCount() == 0; ++i) Sleep(10);
  EXPECT_EQ(1, FServer.PushCount()) << "pushed: j only";
  // The server counts a push when it sends it, and the book may take it in later, hence a second
  // wait. Each wait gives up after about 2000 x 10 ms = 20 s.
  for (int i = 0; i < 2000 && !book->FindEntrust(2); ++i) Sleep(10);
  ASSERT_NE(nullptr, book->FindEntrust(2));
  EXPECT_EQ(300, book->FindEntrust(2)->entrust_amount);
  EXPECT_EQ(2, book->EntrustCount());
  book.reset();
  EXPECT_EQ(0, FServer.SubscriptionCount());
  EXPECT_TRUE(Logged("[TEntrustMainPush.InitEntrustDealedSub]委托成交订阅"));
}

TEST_F(BookSubscribeTest, RefusedTopicIsOnlyLoggedAndTheRestGoesOn) {
  FServer.SetRefusedTopics({"fund.jy.entrustfail"});
  SetIniAddress(FServer.Address());
  auto book = Book();
  ASSERT_TRUE(book->InitMsgServer());
  book->InitSubscribes("pelqvobreporttask");
  EXPECT_EQ(6, FServer.SubscriptionCount());
  // A refusal arrives through OnError and raises nothing, so the flag stays true and the first
  // load still runs.
  EXPECT_TRUE(book->SubscribeOk());
  EXPECT_TRUE(book->ListReady());
  EXPECT_TRUE(Boxes().empty());
  book.reset();
  EXPECT_TRUE(Logged("[TEntrustMainPush.OnError]订阅出错：(-5)订阅失败: -5-消息中心拒绝订阅"));
}

TEST_F(BookSubscribeTest, RaisingSubscriptionIsShownAndStopsTheLaterOnes) {
  SetIniAddress(FServer.Address());
  auto book = Book();
  ASSERT_TRUE(book->InitMsgServer());
  book->InitSubscribes("pelqvobreporttask");
  ASSERT_TRUE(book->SubscribeOk());
  book->Subscription()->Disconnect();  // every further subscription call raises
  book->InitEntrustWastedSub();
  // The failed call before it has cleared SubscribeOk, so this one returns without trying: one box
  // in all, and no log line of its own.
  book->InitEntrustCancelSub();
  EXPECT_FALSE(book->SubscribeOk());
  const auto boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("委托废单订阅还未连接上", boxes[0].Text);
  book.reset();
  EXPECT_TRUE(Logged("[TEntrustMainPush.InitEntrustWastedSub]还未连接上"));
  EXPECT_FALSE(Logged("[TEntrustMainPush.InitEntrustCancelSub]还未连接上"));
}

TEST_F(BookSubscribeTest, SubscriptionWithoutAClientFailsAsOneThatRaises) {
  SetIniAddress(FServer.Address());
  const struct {
    const char* Before;  // what the book went through first
    std::function<void(TEntrustMainPush&)> Prepare;
  } cases[] = {
      {"nothing", [](TEntrustMainPush&) {}},
      {"no address", [](TEntrustMainPush& book) { book.InitSubscribes("pelqvobreporttask"); }},
      {"a freed client",
       [](TEntrustMainPush& book) {
         ASSERT_TRUE(book.InitMsgServer());
         book.InitSubscribes("pelqvobreporttask");
         book.FreeSubscribe();
       }},
  };
  // The rows share the book's log: each adds its own line.
  long expectedLines = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Before);
    // Boxes pile up over the rows, so each row is measured against the count before its book was
    // made.
    const size_t boxesBefore = Boxes().size();
    auto book = Book();
    c.Prepare(*book);
    book->InitEntrustDirectSub();
    book->InitEntrustConfirmSub();
    EXPECT_FALSE(book->SubscribeOk());
    const auto boxes = Boxes();
    ASSERT_EQ(boxesBefore + 1, boxes.size());
    EXPECT_EQ("委托下达订阅还未连接上", boxes.back().Text);
    book.reset();
    const auto log = FHost.BookLog();
    // All books write to the same folder, so the count goes 1, 2, 3 over the rows.
    EXPECT_EQ(++expectedLines, std::count(log.begin(), log.end(), "[TEntrustMainPush.InitEntrustDirectSub]还未连接上"));
    EXPECT_FALSE(Logged("[TEntrustMainPush.InitEntrustConfirmSub]还未连接上"));
  }
}

TEST_F(BookSubscribeTest, ConnectionFailureShowsItsMessageAndSkipsTheLoad) {
  // The address is well formed, so InitMsgServer accepts it; the connection is first tried in
  // InitSubscribes.
  SetIniAddress("127.0.0.1:1");
  auto book = Book();
  ASSERT_TRUE(book->InitMsgServer());
  book->InitSubscribes("pelqvobreporttask");
  EXPECT_EQ(0, FServer.SubscribeRequestCount());
  EXPECT_FALSE(book->ListReady());
  const auto boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].Text.find("订阅连接失败: ")) << boxes[0].Text;
}

TEST_F(BookSubscribeTest, DestroyedWhilePushesWaitForTheFirstLoad) {
  FDatabase.Exec("drop table trealdeal");  // the first load fails: pushes wait
  SetIniAddress(FServer.Address());
  auto book = Book();
  ASSERT_TRUE(book->InitMsgServer());
  book->InitSubscribes("pelqvobreporttask");
  ASSERT_FALSE(book->ListReady());
  f2::TTable body;
  body.Columns = {{"entrust_serial_no", 'S', 255, 0}};
  body.Row({"3"});
  ASSERT_TRUE(FServer.Publish({"fund.jy.entrust", {{"market_no", "j"}}, {}, f2::Pack(body)}));
  // Waits until the push is inside the book. Without this the book could be freed before the push
  // arrived, and the release of a waiting push would go untested.
  for (int i = 0; i < 2000 && book->PushesInProgress() == 0; ++i) Sleep(10);
  ASSERT_EQ(1, book->PushesInProgress());
  book.reset();  // releases the waiting push, then closes the client
  EXPECT_EQ(0, FServer.SubscriptionCount());
}

}  // namespace
}  // namespace book_test
