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

TEST(HostSecurityTest, ExportsAssignTheirTexts) {
  EXPECT_EQ("ssl", GetSecurityLevel());
  EXPECT_EQ("client.pfx", GetCertFile());
  EXPECT_EQ("s3cret-pass", GetCertPass());
}

}  // namespace
}  // namespace subscribe_test
