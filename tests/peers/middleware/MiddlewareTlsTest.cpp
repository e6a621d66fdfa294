// The middleware's client library at the security level "ssl": the login and
// the pushes pass through TLS with a valid client certificate, and every
// setting or peer that cannot give a verified TLS channel fails the attempt
// with its reason, before a byte of the login leaves the client.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "messaging/ConnectionEvents.h"
#include "messaging/V9ADI.h"
#include "peers/middleware/McWire.h"
#include "peers/middleware/MsgServer.h"
#include "peers/tls/CertMaker.h"
#include "peers/tuxedo/TuxWire.h"
#include "platform/vcl/TestFolder.h"
#include "tests/peers/tls/TlsTestServer.h"

namespace {

using kxtls::TCertUse;

constexpr const char* kPassword = "mc-tls-password";

// The message server's side of the login and of subscriptions: the n-th
// subscription gets the index n, and every later one comes with a push of
// the body "pushed" to the first (by then the client knows its index).
class TMcSide {
 public:
  std::string Answer(std::string& received) {
    std::string out;
    while (received.size() >= 4) {
      const uint32_t length = tuxwire::TReader(received.substr(0, 4)).U32();
      if (received.size() - 4 < length) break;
      const std::string payload = received.substr(4, length);
      received.erase(0, 4 + length);
      tuxwire::TReader frame(payload);
      const uint8_t kind = frame.U8();
      if (kind == mcwire::kHello) {
        FChallenge = tuxwire::NewChallenge();
        out += tuxwire::TWriter().U8(mcwire::kChallenge).Str(FChallenge).Frame();
      } else if (kind == mcwire::kLogin) {
        frame.Str();
        frame.Str();
        const bool proven = tuxwire::SameBytes(frame.Str(), tuxwire::LoginProof(kPassword, FChallenge));
        if (proven) ++Logins;
        out += tuxwire::TWriter().U8(mcwire::kLoginReply).I32(proven ? mcwire::kOk : mcwire::kErrLogin).Frame();
      } else if (kind == mcwire::kSubscribe) {
        const uint32_t request = frame.U32();
        out += tuxwire::TWriter().U8(mcwire::kSubscribeReply).U32(request).I32(++FSubscriptions).Frame();
        if (FSubscriptions > 1)
          out += tuxwire::TWriter().U8(mcwire::kPush).I32(1).Str("t").Str("").Str("pushed").Frame();
      }
    }
    return out;
  }
  std::atomic<int> Logins{0};

 private:
  std::string FChallenge;  // the server thread's only, like the count
  int32_t FSubscriptions = 0;
};

class TPushes : public TInterfacedObject<ISubscribeCallback> {
 public:
  void OnSubscriptionData(CSubscribeInterface*, int32_t, const void* Data, int32_t Length,
                          const TRecvRecord*) override {
    std::lock_guard<std::mutex> guard(FLock);
    FBody.assign(static_cast<const char*>(Data), Length);
    FChanged.notify_all();
  }
  void OnSubscriptionNotice(CSubscribeInterface*, int32_t, int32_t) override {}
  std::string Wait() {
    std::unique_lock<std::mutex> guard(FLock);
    FChanged.wait_for(guard, std::chrono::seconds(10), [&] { return !FBody.empty(); });
    return FBody;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::string FBody;
};

using TNoEvents = TIgnoredConnectionEvents;

// A listening socket nobody accepts on: shows whether a client connected.
class TListener {
 public:
  TListener() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(FFd, 8);
    ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &length);
    FAddress = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~TListener() { ::close(FFd); }
  const std::string& Address() const { return FAddress; }
  // A connection completes in the kernel before connect returns, so one
  // made by an attempt that has returned is waiting here.
  bool Connected() {
    const int fd = ::accept(FFd, nullptr, nullptr);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }

 private:
  int FFd;
  std::string FAddress;
};

class MiddlewareTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KX_MC_PASS", kPassword, 1);
    FFolder = NewTestSubfolder("kxmctls");
    FOwn.WriteCertificate(FFolder + "own.pem");
    const auto client = FOwn.Issue(TCertUse::Client, "client");
    client.WritePkcs12(FFolder + "client-own.pfx", "pw", FOwn);
    FOwn.Issue(TCertUse::Client, "expired", {}, kxtls::kExpired).WritePkcs12(FFolder + "expired.pfx", "pw", FOwn);
    FOther.Issue(TCertUse::Client, "stranger").WritePkcs12(FFolder + "stranger.pfx", "pw", FOwn);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  // A TLS message server admitting clients of FOwn, with a certificate of
  // issuer for 127.0.0.1.
  std::unique_ptr<TTlsTestServer> TlsServer(const kxtls::TCertAuthority& issuer, kxtls::TValidity validity = {}) {
    const std::string stem = FFolder + "server" + std::to_string(++FCount);
    const auto certificate = issuer.Issue(TCertUse::Server, "server", {"127.0.0.1"}, validity);
    certificate.WriteCertificate(stem + ".pem");
    certificate.WriteKey(stem + ".key");
    return std::make_unique<TTlsTestServer>(
        kxtls::TTlsContext::Server(stem + ".pem", stem + ".key", FFolder + "own.pem"),
        [side = FSide](std::string& received) { return side->Answer(received); });
  }

  TIntf<IConnectionInterface> Open(const std::string& server, const std::string& level, const std::string& certFile,
                                   const std::string& password, int32_t& code) {
    TIntf<IConfigInterface> config(NewConfig());
    config->SetEntry("v9adi", "servers", server.c_str());
    config->SetEntry("safe", "safe_level", level.c_str());
    config->SetEntry("safe", "cert_file", certFile.c_str());
    config->SetEntry("safe", "cert_pwd", password.c_str());
    TIntf<IConnectionInterface> connection(NewConnection(config.Get()));
    EXPECT_EQ(0, connection->InitConnection(FEvents.Get()));
    code = connection->OpenConnection(5000);
    return connection;
  }

  const kxtls::TCertAuthority FOwn{"own ca"};
  const kxtls::TCertAuthority FOther{"other ca"};
  std::shared_ptr<TMcSide> FSide = std::make_shared<TMcSide>();
  TIntf<TNoEvents> FEvents{new TNoEvents};
  std::string FFolder;
  int FCount = 0;
};

// The files a demo run makes, used as it uses them.
TEST_F(MiddlewareTlsTest, LoginSubscriptionAndPushesPassTheChannel) {
  const kxtls::TTlsFiles files = kxtls::MakeTlsFiles(FFolder);
  TTlsTestServer server(kxtls::TTlsContext::Server(files.ServerCertFile, files.ServerKeyFile, files.CaFile),
                        [side = FSide](std::string& received) { return side->Answer(received); });
  int32_t code = 1;
  setenv("KX_MC_PASS", "wrong", 1);
  Open(server.Address(), "ssl", files.ClientPkcs12File, files.ClientPassword, code);
  EXPECT_EQ(mcwire::kErrLogin, code);  // the access password still counts inside
  setenv("KX_MC_PASS", kPassword, 1);

  auto connection = Open(server.Address(), "ssl", files.ClientPkcs12File, files.ClientPassword, code);
  ASSERT_EQ(0, code) << connection->LastCenterError();
  EXPECT_EQ(1, FSide->Logins);
  TIntf<TPushes> pushes(new TPushes);
  TIntf<CSubscribeInterface> subscriber(connection->CreateSubscriber(pushes.Get(), "s", 5000, 256, 512));
  ASSERT_TRUE(subscriber);
  TIntf<ISubscribeParam> param(NewSubscribeParam());
  param->SetTopic("t");
  EXPECT_EQ(1, subscriber->AddSubscription(param.Get(), 5000, 0, 0));
  EXPECT_EQ(2, subscriber->AddSubscription(param.Get(), 5000, 0, 0));
  EXPECT_EQ("pushed", pushes->Wait());
  connection->CloseConnection();
  ASSERT_TRUE(server.WaitEnded(2));
  EXPECT_EQ(2, server.Handshakes());
  EXPECT_TRUE(server.Failures().empty()) << server.Failures()[0];
}

TEST_F(MiddlewareTlsTest, EverySecurityFailureRefusesTheConnection) {
  enum TPeer { kListener, kPlainServer, kTrusted, kUntrusted, kExpiredServer };
  const std::string own = FFolder + "client-own.pfx";
  struct {
    const char* Name;
    std::string Level, CertFile, Password;
    TPeer Peer;
    const char* Failure;
  } cases[] = {
      {"unknown level", "tls", own, "pw", kListener, "unknown security level \"tls\""},
      {"level in capitals", "SSL", own, "pw", kListener, "unknown security level \"SSL\""},
      {"ssl without a certificate file", "ssl", "", "pw", kListener, "no certificate file"},
      {"missing certificate file", "ssl", FFolder + "none.pfx", "pw", kListener, "cannot open certificate file"},
      {"wrong password", "ssl", own, "wrong", kListener, "wrong password for certificate file"},
      {"expired client certificate", "ssl", FFolder + "expired.pfx", "pw", kListener, "has expired"},
      {"plain server", "ssl", own, "pw", kPlainServer, "TLS handshake failed"},
      {"server of another CA", "ssl", own, "pw", kUntrusted, "unable to get local issuer certificate"},
      {"expired server certificate", "ssl", own, "pw", kExpiredServer, "certificate has expired"},
      // The server's refusal reaches the client after its own handshake, as
      // an alert or as a reset, whichever the client meets first.
      {"client of another CA", "ssl", FFolder + "stranger.pfx", "pw", kTrusted, "TLS "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TListener listener;
    msgserver::TMsgServer plain(kPassword);
    std::unique_ptr<TTlsTestServer> tls;
    std::string address = listener.Address();
    if (c.Peer == kPlainServer) {
      plain.Start();
      address = plain.Address();
    } else if (c.Peer != kListener) {
      tls = c.Peer == kUntrusted ? TlsServer(FOther)
                                 : TlsServer(FOwn, c.Peer == kExpiredServer ? kxtls::kExpired : kxtls::TValidity{});
      address = tls->Address();
    }
    int32_t code = 0;
    auto connection = Open(address, c.Level, c.CertFile, c.Password, code);
    EXPECT_EQ(mcwire::kErrSecurity, code);
    const std::string text = connection->ErrorText(code);
    EXPECT_EQ(0u, text.find("安全连接失败: ")) << text;
    EXPECT_NE(std::string::npos, text.find(c.Failure)) << text;
    EXPECT_NE(std::string::npos, std::string(connection->LastCenterError()).find(c.Failure));
    TIntf<TPushes> pushes(new TPushes);
    EXPECT_EQ(nullptr, connection->CreateSubscriber(pushes.Get(), "s", 5000, 256, 512));
    connection.Reset();
    EXPECT_FALSE(listener.Connected());
    EXPECT_EQ(0, plain.LoginCount() + plain.RefusedLoginCount());
    if (tls) {
      ASSERT_TRUE(tls->WaitEnded(1));
      EXPECT_EQ(0, tls->Handshakes());
      EXPECT_EQ(0u, tls->BytesReceived());
    }
  }
  EXPECT_EQ(0, FSide->Logins);
}

// The real message server with the TLS files of its settings: the client
// of its CA gets its pushes; a plain client and a client of another CA never
// reach its sessions.
TEST_F(MiddlewareTlsTest, TheTlsMessageServerAdmitsOnlyClientsOfItsCa) {
  const auto certificate = FOwn.Issue(TCertUse::Server, "server", {"127.0.0.1"});
  certificate.WriteCertificate(FFolder + "server.pem");
  certificate.WriteKey(FFolder + "server.key");
  msgserver::TMsgServerSettings settings;
  settings.TlsCertFile = FFolder + "server.pem";
  settings.TlsKeyFile = FFolder + "server.key";
  settings.TlsCaFile = FFolder + "own.pem";
  msgserver::TMsgServer server(kPassword, settings);
  server.Start();
  struct {
    const char* Name;
    std::string Level, CertFile;
    bool Admitted;
  } cases[] = {
      {"plain client", "none", "", false},
      {"client of another CA", "ssl", FFolder + "stranger.pfx", false},
      {"client of the server's CA", "ssl", FFolder + "client-own.pfx", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t code = 0;
    auto connection = Open(server.Address(), c.Level, c.CertFile, "pw", code);
    TIntf<TPushes> pushes(new TPushes);
    TIntf<CSubscribeInterface> subscriber(connection->CreateSubscriber(pushes.Get(), "s", 5000, 256, 512));
    if (!c.Admitted) {
      EXPECT_NE(0, code);
      EXPECT_EQ(nullptr, subscriber.Get());
      EXPECT_EQ(0, server.LoginCount() + server.RefusedLoginCount() + server.SubscribeRequestCount());
      continue;
    }
    ASSERT_EQ(0, code) << connection->LastCenterError();
    ASSERT_TRUE(subscriber);
    TIntf<ISubscribeParam> param(NewSubscribeParam());
    param->SetTopic("t");
    EXPECT_LT(0, subscriber->AddSubscription(param.Get(), 5000, 0, 0));
    EXPECT_TRUE(server.Publish({"t", {}, {}, "over tls"}));
    EXPECT_EQ("over tls", pushes->Wait());
    EXPECT_EQ(1, server.LoginCount());
  }
}

// A client that stalls in its handshake is closed at the login deadline.
TEST_F(MiddlewareTlsTest, AHandshakeCountsAgainstTheLoginDeadline) {
  const kxtls::TTlsFiles files = kxtls::MakeTlsFiles(FFolder);
  msgserver::TMsgServerSettings settings;
  settings.Connections.LoginDeadlineMs = 200;
  settings.TlsCertFile = files.ServerCertFile;
  settings.TlsKeyFile = files.ServerKeyFile;
  settings.TlsCaFile = files.CaFile;
  msgserver::TMsgServer server(kPassword, settings);
  const uint16_t port = server.Start();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  // The head of a handshake record whose body never comes.
  const char head[] = {0x16, 0x03, 0x01, 0x00, 0x40};
  ASSERT_EQ(static_cast<ssize_t>(sizeof head), ::send(fd, head, sizeof head, MSG_NOSIGNAL));
  pollfd ready{fd, POLLIN, 0};
  EXPECT_EQ(1, ::poll(&ready, 1, 5000));
  char byte = 0;
  EXPECT_GE(0, ::recv(fd, &byte, 1, MSG_DONTWAIT)) << "closed, not answered";
  ::close(fd);
}

}  // namespace
