// The TLS unit on loopback with certificates made for each case: which
// certificates each side accepts, and what it says when it refuses.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "peers/tls/CertMaker.h"
#include "peers/tls/TlsChannel.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"
#include "tests/peers/tls/TlsTestServer.h"

namespace {

using kxtls::TCertAuthority;
using kxtls::TCertUse;
using kxtls::TTlsContext;

// Sends back what it receives.
std::string Echo(std::string& received) { return std::exchange(received, {}); }

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  return fd;
}

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = NewTestSubfolder("kxtls");
    FFiles = kxtls::MakeTlsFiles(FFolder);
    FOwnCaFile = FFolder + "own.pem";
    FOwn.WriteCertificate(FOwnCaFile);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  // A client PKCS#12 file: a certificate of issuer, trusting trusted.
  std::string ClientFile(const TCertAuthority& issuer, const TCertAuthority& trusted,
                         kxtls::TValidity validity = {}) {
    const std::string file = FFolder + "c" + std::to_string(++FCount) + ".pfx";
    issuer.Issue(TCertUse::Client, "c", {}, validity).WritePkcs12(file, "pw", trusted);
    return file;
  }
  // A server context with a certificate of issuer for names, admitting
  // clients of FOwn.
  TTlsContext ServerContext(const TCertAuthority& issuer, std::vector<std::string> names,
                            kxtls::TValidity validity = {}) {
    const std::string stem = FFolder + "s" + std::to_string(++FCount);
    const auto certificate = issuer.Issue(TCertUse::Server, "s", names, validity);
    certificate.WriteCertificate(stem + ".pem");
    certificate.WriteKey(stem + ".key");
    return TTlsContext::Server(stem + ".pem", stem + ".key", FOwnCaFile);
  }

  const TCertAuthority FOwn{"own ca"};
  const TCertAuthority FOther{"other ca"};
  std::string FOwnCaFile;
  std::string FFolder;
  kxtls::TTlsFiles FFiles;
  int FCount = 0;
};

TEST_F(TlsTest, MadeFilesArePrivateAndWorkTogether) {
  for (const std::string& file : {FFiles.CaFile, FFiles.ServerCertFile, FFiles.ServerKeyFile, FFiles.ClientPkcs12File}) {
    struct stat status {};
    ASSERT_EQ(0, ::stat(file.c_str(), &status)) << file;
    EXPECT_EQ(0600u, status.st_mode & 0777) << file;
  }
  EXPECT_EQ(16u, FFiles.ClientPassword.size());
  EXPECT_NE(FFiles.ClientPassword, kxtls::RandomPassword());

  TTlsTestServer server(TTlsContext::Server(FFiles.ServerCertFile, FFiles.ServerKeyFile, FFiles.CaFile), Echo);
  kxtls::TTlsChannel channel(kxtls::TTlsSession::Client(
      TTlsContext::Client(FFiles.ClientPkcs12File, FFiles.ClientPassword), Connect(server.Port()), "127.0.0.1"));
  channel.Handshake(5000);
  // More than one record each way, so the server loop reads until it must wait.
  const std::string sent(100000, 'x');
  channel.WriteAll(sent.data(), sent.size(), 5000);
  std::string back(sent.size(), '\0');
  ASSERT_TRUE(channel.ReadAll(back.data(), back.size(), 5000));
  EXPECT_EQ(sent, back);
  channel.Close();
  ASSERT_TRUE(server.WaitEnded(1));
  EXPECT_EQ(1, server.Handshakes());
  EXPECT_TRUE(server.Failures().empty());
}

TEST_F(TlsTest, ClientContextRefusesUnusableCertificateFiles) {
  const std::string expired = ClientFile(FOwn, FOwn, kxtls::kExpired);
  struct {
    std::string File, Password, Failure;
  } cases[] = {
      {FFolder + "none.pfx", FFiles.ClientPassword, "cannot open certificate file"},
      {FFiles.ClientPkcs12File, FFiles.ClientPassword + "x", "wrong password for certificate file"},
      {FFiles.ClientPkcs12File, "", "wrong password for certificate file"},
      {FFiles.CaFile, "", "not a PKCS#12 certificate file"},
      {expired, "pw", "has expired"},
  };
  for (const auto& c : cases) {
    try {
      TTlsContext::Client(c.File, c.Password);
      ADD_FAILURE() << c.File << " accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string::npos, e.Message().find(c.Failure)) << e.Message();
      EXPECT_NE(std::string::npos, e.Message().find(c.File)) << e.Message();
    }
  }
}

// Each side refuses a certificate it cannot verify, and nothing of the
// client's data reaches the server.
TEST_F(TlsTest, HandshakeRefusesCertificatesThatDoNotVerify) {
  struct {
    const char* Name;
    bool ServerOfOtherCa;
    kxtls::TValidity ServerValidity;
    std::vector<std::string> ServerNames;
    std::string DialledName;
    bool ClientOfOtherCa;
    const char* ClientFailure;  // nullptr: the client's handshake completes
    const char* ServerFailure;  // nullptr: the server sees no failure
  } cases[] = {
      {"server of another CA", true, {}, {"127.0.0.1"}, "127.0.0.1", false,
       "certificate verify failed (unable to get local issuer certificate)", nullptr},
      {"expired server", false, kxtls::kExpired, {"127.0.0.1"}, "127.0.0.1", false,
       "certificate verify failed (certificate has expired)", nullptr},
      {"server for another address", false, {}, {"127.0.0.2"}, "127.0.0.1", false,
       "certificate verify failed (IP address mismatch)", nullptr},
      {"server for another name", false, {}, {"localhost"}, "kx.example", false,
       "certificate verify failed (hostname mismatch)", nullptr},
      {"client of another CA", false, {}, {"127.0.0.1"}, "127.0.0.1", true, nullptr,
       "certificate verify failed (unable to get local issuer certificate)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTlsTestServer server(ServerContext(c.ServerOfOtherCa ? FOther : FOwn, c.ServerNames, c.ServerValidity), Echo);
    const std::string pkcs12 = ClientFile(c.ClientOfOtherCa ? FOther : FOwn, FOwn);
    const int fd = Connect(server.Port());
    try {
      kxtls::TTlsChannel channel(kxtls::TTlsSession::Client(TTlsContext::Client(pkcs12, "pw"), fd, c.DialledName));
      channel.Handshake(5000);
      EXPECT_EQ(nullptr, c.ClientFailure) << "handshake completed";
      // A refused client certificate: with TLS 1.3 the client learns it
      // after its own handshake, as an alert or a reset of the connection.
      EXPECT_THROW(
          {
            channel.WriteAll("data", 4, 5000);
            char reply[4];
            channel.ReadAll(reply, sizeof reply, 5000);
          },
          Exception);
    } catch (const Exception& e) {
      ASSERT_NE(nullptr, c.ClientFailure) << e.Message();
      EXPECT_NE(std::string::npos, e.Message().find(c.ClientFailure)) << e.Message();
    }
    ::close(fd);
    ASSERT_TRUE(server.WaitEnded(1));
    const auto failures = server.Failures();
    if (c.ServerFailure) {
      ASSERT_EQ(1u, failures.size());
      EXPECT_NE(std::string::npos, failures[0].find(c.ServerFailure)) << failures[0];
    }
    EXPECT_EQ(0, server.Handshakes());
    EXPECT_EQ(0u, server.BytesReceived());
  }
}

TEST_F(TlsTest, ServerRefusesAPlainClient) {
  TTlsTestServer server(ServerContext(FOwn, {"127.0.0.1"}), Echo);
  const int fd = Connect(server.Port());
  const std::string hello("\0\0\0\1\1", 5);  // a frame of the plain protocol
  ASSERT_EQ(static_cast<ssize_t>(hello.size()), ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL));
  ASSERT_TRUE(server.WaitEnded(1));
  ::close(fd);
  ASSERT_EQ(1u, server.Failures().size());
  EXPECT_EQ(0u, server.Failures()[0].find("TLS handshake failed: ")) << server.Failures()[0];
  EXPECT_EQ(0u, server.BytesReceived());
}

}  // namespace
