// TSubscribe on a bare host: a middleware library whose factories may give
// none, beside the host log library. Its own program: the process keeps the
// first middleware and host log library it loads.
#include <cstdlib>

#include "messaging/Packetx.h"
#include "tests/messaging/subscribe/SubscribeFixture.h"
#include "tests/platform/rtl/MessageOf.h"

namespace subscribe_test {
namespace {

class BareHostTest : public ::testing::Test {
 protected:
  BareHostTest() { SetModuleFolder(BinSubfolder("bare_host")); }
  ~BareHostTest() override { unsetenv("KX_BARE_NONE"); }

  static std::string KeyWord() {
    TPackEx pack(true);
    pack.BeginSection(1, 1);
    pack.AddField("market_no");
    pack.AddValue("j");
    return std::string(pack.Buffer(), pack.Length());
  }

  THostFolder FHost;
};

TEST_F(BareHostTest, WithItsHostLogTheBareHostConnects) {
  TSubscribe client(nullptr);
  client.Servers = "bare";
  EXPECT_EQ(0, client.Connect());
  EXPECT_TRUE(client.Connected());
  EXPECT_EQ(1, client.Subscribe("t", KeyWord(), 0, 0, ""));
  EXPECT_FALSE(FHost.HostLog().empty());
}

TEST_F(BareHostTest, FactoriesThatGiveNoneAreFailures) {
  const struct {
    const char* Factory;
    const char* Message;
  } cases[] = {
      {"NewConfig", "配置接口创建失败"},
      {"NewConnection", "连接接口创建失败"},
      {"NewSubscribeParam", "创建订阅参数接口失败"},
  };
  for (const auto& c : cases) {
    setenv("KX_BARE_NONE", c.Factory, 1);
    EXPECT_EQ(c.Message, MessageOf([&] {
                TSubscribe client(nullptr);
                client.Servers = "bare";
                client.OnError = [&](int32_t, const std::string& text) { ADD_FAILURE() << c.Factory << ": " << text; };
                client.Connect();
                client.Subscribe("t", KeyWord(), 0, 0, "");
              }))
        << c.Factory;
  }
}

}  // namespace
}  // namespace subscribe_test
