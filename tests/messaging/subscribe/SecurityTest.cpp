// A host that exports its security settings: they override the
// configuration file, and a certificate file that is not found is looked
// for beside the host.
#include <string>

#include "messaging/uHostSecurity.h"
#include "peers/tls/CertMaker.h"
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

// The password of the configuration file, plain at first, is enciphered in
// the file by the first client and still opens the certificate for the next
// one, which reaches the message server over TLS. This host's exports hand
// on what the client read from its configuration file.
TEST(HostSecurityTest, AWrittenBackSslPasswordStillOpensTheTlsRoad) {
  THostFolder host;
  const kxtls::TTlsFiles files = kxtls::MakeTlsFiles(host.Folder());
  msgserver::TMsgServerSettings settings;
  settings.TlsCertFile = files.ServerCertFile;
  settings.TlsKeyFile = files.ServerKeyFile;
  settings.TlsCaFile = files.CaFile;
  msgserver::TMsgServer server(kPassword, settings);
  server.Start();
  host.Write("testhost.ini", "[SSL]\nssl_file=client.pfx\nssl_pass=" + files.ClientPassword +
                                 "\nssl_level=SSL\n[MC]\nMCADDR=" + server.Address() + "\n");
  ASSERT_EQ(16u, files.ClientPassword.size());
  EXPECT_EQ(files.ClientPassword, TSubscribe(nullptr).CertPwd);
  const std::string config = host.Read("testhost.ini");
  EXPECT_EQ(std::string::npos, config.find(files.ClientPassword)) << config;
  EXPECT_NE(std::string::npos, config.find("ssl_pass=")) << config;

  TSubscribe client(nullptr);
  ASSERT_EQ(files.ClientPassword, client.CertPwd);
  const std::string savedLevel = gLevel, savedFile = gCertFile, savedPass = gCertPass;
  gLevel = client.SafeLevel;
  gCertFile = client.CertFile;
  gCertPass = client.CertPwd;
  try {
    EXPECT_EQ(0, client.Connect());
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message();
  }
  gLevel = savedLevel;
  gCertFile = savedFile;
  gCertPass = savedPass;
  EXPECT_EQ(1, server.LoginCount());
}

TEST(HostSecurityTest, ExportsAssignTheirTexts) {
  EXPECT_EQ("ssl", GetSecurityLevel());
  EXPECT_EQ("client.pfx", GetCertFile());
  EXPECT_EQ("s3cret-pass", GetCertPass());
}

}  // namespace
}  // namespace subscribe_test
