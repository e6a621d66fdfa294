// The key exchange groups of both sides of the peers' TLS: X25519 and P-256
// only, so a client cannot make the server pay for a costlier one, and our
// client offers nothing else. The other side is OpenSSL itself, told to
// offer one group.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "peers/middleware/MsgServer.h"
#include "peers/tls/CertMaker.h"
#include "peers/tls/TlsChannel.h"
#include "peers/tls/TlsContext.h"
#include "peers/tls/TlsSession.h"
#include "platform/vcl/TestFolder.h"
#include "tests/peers/server/Flood.h"
#include "tests/peers/server/TlsFolder.h"

namespace {

struct TCase {
  const char* Group;
  bool Agreed;
};
const TCase kGroups[] = {{"X25519", true}, {"P-256", true}, {"P-384", false}, {"P-521", false}};

int Dial(uint16_t port) {
  const int fd = kxattack::DialWithTimeouts(port);
  EXPECT_GE(fd, 0) << "connected";
  return fd;
}

// A blocking OpenSSL context of one side that offers only group and checks
// no certificate.
SSL_CTX* OneGroupContext(const SSL_METHOD* method, const char* group) {
  SSL_CTX* context = SSL_CTX_new(method);
  EXPECT_EQ(SSL_CTX_set1_groups_list(context, group), 1);
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  return context;
}

class TlsGroups : public testing::Test {
 protected:
  void SetUp() override {
    // OpenSSL's side writes with write(2): a peer gone must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
  }
  const kxattack::TTlsFolder FTls{TestTempFolder()};
  const kxtls::TTlsFiles& FFiles = FTls.Files();
};

TEST_F(TlsGroups, TheServerAgreesToX25519AndP256Only) {
  msgserver::TMsgServer server("pw", kxattack::TlsServerSettings(FFiles));
  const uint16_t port = server.Start();
  for (const TCase& c : kGroups) {
    SCOPED_TRACE(c.Group);
    SSL_CTX* context = OneGroupContext(TLS_client_method(), c.Group);
    SSL* ssl = SSL_new(context);
    const int fd = Dial(port);
    SSL_set_fd(ssl, fd);
    // TLS 1.3: the client is through once it sent its Finished, before the
    // server looks at its (missing) certificate.
    EXPECT_EQ(SSL_connect(ssl) == 1, c.Agreed);
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(fd);
  }
}

TEST_F(TlsGroups, OurClientOffersX25519AndP256Only) {
  const kxtls::TTlsContext client = kxtls::TTlsContext::Client(FFiles.ClientPkcs12File, FFiles.ClientPassword);
  for (const TCase& c : kGroups) {
    SCOPED_TRACE(c.Group);
    SSL_CTX* context = OneGroupContext(TLS_server_method(), c.Group);
    ASSERT_EQ(SSL_CTX_use_certificate_chain_file(context, FFiles.ServerCertFile.c_str()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(context, FFiles.ServerKeyFile.c_str(), SSL_FILETYPE_PEM), 1);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    auto serving = std::async(std::launch::async, [&] {
      const int fd = ::accept(listener, nullptr, nullptr);
      const timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      SSL* ssl = SSL_new(context);
      SSL_set_fd(ssl, fd);
      SSL_accept(ssl);
      SSL_free(ssl);
      ::close(fd);
    });
    const int fd = Dial(ntohs(address.sin_port));
    bool agreed = true;
    try {
      kxtls::TTlsChannel channel(kxtls::TTlsSession::Client(client, fd, "127.0.0.1"));
      channel.Handshake(5000);
    } catch (const std::exception&) {
      agreed = false;
    }
    EXPECT_EQ(agreed, c.Agreed);
    ::close(fd);
    serving.get();
    ::close(listener);
    SSL_CTX_free(context);
  }
}

}  // namespace
