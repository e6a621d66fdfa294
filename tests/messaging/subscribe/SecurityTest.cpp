// A host that exports its security settings: they override the
// configuration file, and a certificate file that is not found is looked
// for beside the host.
#include <string>

#include "messaging/uHostSecurity.h"
#include "tests/messaging/subscribe/SubscribeFixture.h"

namespace {
std::string gLevel = "ssl", gCertFile = "client.pfx", gCertPass = "s3cret-pass";
}

extern "C" void GetSecurityLevel(std::string* Value) { *Value = gLevel; }
extern "C" void GetCertFile(std::string* Value) { *Value = gCertFile; }
extern "C" void GetCertPass(std::string* Value) { *Value = gCertPass; }

namespace subscribe_test {
namespace {

TEST(HostSecurityTest, HostSettingsReachTheMiddlewareAndThePasswordNeverTheLog) {
  THostFolder host;
  host.Write("testhost.ini", "[SSL]\nssl_level=none\nssl_file=other.pfx\n");
  TSubscribe client(nullptr);
  EXPECT_EQ(0, client.Connect());  // no servers: no attempt
  IConfigInterface* config = client.Config();
  EXPECT_STREQ("ssl", config->GetEntry("safe", "safe_level"));
  EXPECT_EQ(host.Folder() + "client.pfx", config->GetEntry("safe", "cert_file"));
  EXPECT_STREQ("s3cret-pass", config->GetEntry("safe", "cert_pwd"));
  const auto log = host.HostLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("[增加]TSubscribe.Connect传入的sServer=[]   FSafeLevel[ssl] FCertFile[client.pfx]", log[0]);
  EXPECT_EQ(std::string::npos, host.Read("Logs/HostLog.log").find(gCertPass));
}

// The level "ssl" with a certificate file that is not there: the connection
// fails with the middleware's text and the server never sees a login.
TEST(HostSecurityTest, SslWithoutItsCertificateFileNeverConnectsPlain) {
  THostFolder host;
  msgserver::TMsgServer server(kPassword);
  server.Start();
  TSubscribe client(nullptr);
  client.Servers = server.Address();
  try {
    client.Connect();
    ADD_FAILURE() << "connected";
  } catch (const Exception& e) {
    EXPECT_EQ("订阅连接失败: 安全连接失败: cannot open certificate file " + host.Folder() +
                  "client.pfx: No such file or directory",
              e.Message());
  }
  EXPECT_EQ(0, server.LoginCount() + server.RefusedLoginCount());
}

TEST(HostSecurityTest, ExportsAssignTheirTexts) {
  EXPECT_EQ("ssl", GetSecurityLevel());
  EXPECT_EQ("client.pfx", GetCertFile());
  EXPECT_EQ("s3cret-pass", GetCertPass());
}

}  // namespace
}  // namespace subscribe_test
