// TSubscribe on a bare host whose host log library is missing or lacks its
// function. Its own program: the process keeps the first host log library it
// loads.
#include <filesystem>

#include "platform/rtl/SysUtils.h"
#include "tests/messaging/subscribe/SubscribeFixture.h"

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
    SetModuleFolder(std::filesystem::current_path().string() + "/" + c.Folder + "/");
    TSubscribe client(nullptr);
    client.Servers = "bare";
    try {
      client.Connect();
      ADD_FAILURE() << c.Folder << ": no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(c.Message, e.Message()) << c.Folder;
    }
    EXPECT_FALSE(client.Connected()) << c.Folder;
  }
}

}  // namespace
}  // namespace subscribe_test
