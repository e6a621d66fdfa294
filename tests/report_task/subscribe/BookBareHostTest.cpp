// The book on a bare host whose middleware library makes no subscription
// parameter object: the subscription fails as one that raises. Its own
// program: the process keeps the first middleware library it loads.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "tests/report_task/book/BookFixture.h"

namespace book_test {
namespace {

TEST(BookBareHostTest, NoParameterObjectStopsTheSubscriptionsAndTheFirstLoad) {
  THostFolder host;
  THostDatabase database{host.Folder() / "host.db"};
  SetModuleFolder(std::filesystem::current_path().string() + "/bare_host/");
  setenv("KX_BARE_NONE", "NewSubscribeParam", 1);
  std::mutex lock;
  std::vector<std::string> boxes;
  SetMessageBoxService([&](HWND, const std::string& text, const std::string&, UINT) {
    std::lock_guard<std::mutex> guard(lock);
    boxes.push_back(text);
    return IDOK;
  });
  std::ofstream(host.Folder() / "RuVorazeVuri.ini") << "[MsgServerInfo]\nMsgServerIpPort=bare\n";
  auto book = std::make_unique<TEntrustMainPush>(nullptr, MsgFilterRecord{"j", ""}, database.ConnectionString());
  ASSERT_TRUE(book->InitMsgServer());
  book->InitSubscribes("pelqvobreporttask");
  EXPECT_FALSE(book->SubscribeOk());
  EXPECT_FALSE(book->ListReady());
  book.reset();
  SetMessageBoxService(nullptr);
  unsetenv("KX_BARE_NONE");
  EXPECT_EQ(std::vector<std::string>{"委托下达订阅创建订阅参数接口失败"}, boxes);
  const auto log = host.BookLog();
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "[TEntrustMainPush.InitEntrustDirectSub]创建订阅参数接口失败"));
  EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "[TEntrustMainPush.InitEntrustConfirmSub]委托确认订阅"));
}

}  // namespace
}  // namespace book_test
