// TSubscribe on a bare host whose host log library is missing or lacks its
// function. Its own program: the process keeps the first host log library it
// loads.
#include "tests/messaging/subscribe/SubscribeFixture.h"
#include "tests/platform/rtl/MessageOf.h"

namespace subscribe_test {
namespace {

TEST(BrokenHostLogTest, ConnectFailsWithTheHostLogsMessage) {
  THostFolder host;
  // In this order: the first row leaves no host log library loaded.
  const struct {
    const char* Folder;
    const char* Message;
  } cases[] = {
      {"bare_host_nolog", "dolmirant.dll不存在"},
      {"bare_host_mutelog", "kxwritelog函数不存在"},
  };
  for (const auto& c : cases) {
    SetModuleFolder(BinSubfolder(c.Folder));
    TSubscribe client(nullptr);
    client.Servers = "bare";
    EXPECT_EQ(c.Message, MessageOf([&] { client.Connect(); })) << c.Folder;
    EXPECT_FALSE(client.Connected()) << c.Folder;
  }
}

}  // namespace
}  // namespace subscribe_test
