// The TLS message server under clients without a certificate that make it
// pay for handshakes: threads of whole handshakes without a certificate.
// While they run, a stand-in publisher's messages all reach a subscriber,
// and a client with a certificate of the CA logs in. The attack is bounded
// in connections and seconds, on 127.0.0.1 only.
#include <csignal>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "peers/middleware/MsgServer.h"
#include "peers/tls/CertMaker.h"
#include "peers/tls/TlsContext.h"
#include "platform/vcl/TestFolder.h"
#include "tests/peers/server/Flood.h"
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

  // A client logged in within a few seconds: while newcomers compete for
  // the handshake steps and the login slots, a good client may lose a try
  // and tries again, as the task does at its next cycle.
  std::unique_ptr<TTlsClient> LoggedInClient() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      auto client = std::make_unique<TTlsClient>(*FClientContext, FPort);
      if (client->LogIn(kPassword)) return client;
    } while (std::chrono::steady_clock::now() < giveUp);
    return nullptr;
  }

  // What the host needs of the message server while it is attacked: a good
  // client logs in and subscribes, a stand-in publisher's messages, one
  // every few milliseconds, are all handed over long before the generous
  // bound and all reach the subscriber, and another good client logs in
  // meanwhile.
  void ExpectPublishingKeepsItsPace() {
    constexpr int kMessages = 100;
    std::unique_ptr<TTlsClient> subscriber = LoggedInClient();
    ASSERT_TRUE(subscriber) << "a good client logs in";
    ASSERT_TRUE(subscriber->Subscribe("pace"));
    auto publishing = std::async(std::launch::async, [&] {
      int handedOver = 0;
      for (int i = 0; i < kMessages; ++i) {
        handedOver += FServer->Publish({"pace", {}, {}, "m"});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return handedOver;
    });
    const bool published = publishing.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(published) << "the publisher waited for the server";
    int received = 0;
    while (received < kMessages && !subscriber->Next().empty()) ++received;
    EXPECT_EQ(publishing.get(), kMessages);
    EXPECT_EQ(received, kMessages) << "pushes that reached the good client";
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
