// The TLS message server under clients without a certificate that make it
// pay for handshakes: threads of whole handshakes without a certificate.
// While they run, a stand-in publisher's messages all reach a subscriber,
// and a client with a certificate of the CA logs in. The attack is bounded
// in connections and seconds, on 127.0.0.1 only.
#include <csignal>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "peers/middleware/MsgServer.h"
#include "peers/tls/CertMaker.h"
#include "peers/tls/TlsContext.h"
#include "platform/vcl/TestFolder.h"
#include "tests/peers/server/Flood.h"
#include "tests/peers/server/GoodClients.h"
#include "tests/peers/server/TlsClient.h"
#include "tests/peers/server/TlsFolder.h"

namespace {

const std::string kPassword = "tls-attack-test-pw";
using kxattack::TTlsClient;

class TlsHandshakeAttacks : public testing::Test {
 protected:
  void SetUp() override {
    // The attackers write with write(2): a server that hung up must not end
    // the test.
    std::signal(SIGPIPE, SIG_IGN);
    FServer = std::make_unique<msgserver::TMsgServer>(kPassword, kxattack::TlsServerSettings(FFiles));
    FPort = FServer->Start();
    FClientContext = std::make_unique<kxtls::TTlsContext>(
        kxtls::TTlsContext::Client(FFiles.ClientPkcs12File, FFiles.ClientPassword));
  }

  // A client logged in within a few seconds, though newcomers compete for
  // the handshake steps and the login slots.
  std::unique_ptr<TTlsClient> LoggedInClient() {
    return kxattack::LoggedInClient([this] { return std::make_unique<TTlsClient>(*FClientContext, FPort); },
                                    [](TTlsClient& client) { return client.LogIn(kPassword); });
  }

  // What the host needs of the message server while it is attacked: a good
  // client logs in and subscribes, a stand-in publisher's pushes all reach
  // it, and another good client logs in meanwhile.
  void ExpectPublishingKeepsItsPace() {
    std::unique_ptr<TTlsClient> subscriber = LoggedInClient();
    ASSERT_TRUE(subscriber) << "a good client logs in";
    ASSERT_TRUE(subscriber->Subscribe("pace"));
    kxattack::ExpectPushesKeepTheirPace(*FServer, *subscriber, std::chrono::seconds(5));
    EXPECT_TRUE(LoggedInClient()) << "a second good client logs in";
  }

  // Before the server, which reads them, so that they outlive it.
  const kxattack::TTlsFolder FTls{TestTempFolder()};
  const kxtls::TTlsFiles& FFiles = FTls.Files();
  std::unique_ptr<msgserver::TMsgServer> FServer;
  uint16_t FPort = 0;
  std::unique_ptr<kxtls::TTlsContext> FClientContext;
};

TEST_F(TlsHandshakeAttacks, HandshakesWithoutACertificateHoldUpNeitherThePublisherNorAGoodClient) {
  kxattack::THandshakeFlood flood(FPort, 8);
  ExpectPublishingKeepsItsPace();
  EXPECT_GT(flood.Begun(), 8) << "the attack ran";
}

}  // namespace
