#include "tests/peers/server/Flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kxattack {

int DialWithoutWaiting(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

int DialWithTimeouts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

TFlood::TFlood(uint16_t port, int connections, const std::string& frame) : FPort(port) {
  while (FBlock.size() < 16 * 1024) FBlock += frame;
  for (int i = 0; i < connections; ++i) FFds.push_back(Dial());
  FThread = std::thread([this] { Run(); });
}

TFlood::~TFlood() {
  FStop = true;
  FThread.join();
  for (int fd : FFds) ::close(fd);
}

int TFlood::Dial() {
  ++FOpened;
  return DialWithoutWaiting(FPort);
}

void TFlood::Run() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  while (!FStop && std::chrono::steady_clock::now() < end && FOpened < kMaxOpened) {
    for (int& fd : FFds) {
      const ssize_t n = ::send(fd, FBlock.data(), FBlock.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS && errno != ENOTCONN) {
        ::close(fd);
        fd = Dial();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

namespace {

// A client context that offers no certificate and checks none.
SSL_CTX* ClientContextWithoutCertificate() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  return context;
}

}  // namespace

THandshakeFlood::THandshakeFlood(uint16_t port, int threads) : FPort(port) {
  for (int i = 0; i < threads; ++i) FThreads.emplace_back([this] { Run(); });
}

THandshakeFlood::~THandshakeFlood() {
  FStop = true;
  for (std::thread& thread : FThreads) thread.join();
}

void THandshakeFlood::Run() {
  SSL_CTX* context = ClientContextWithoutCertificate();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  while (!FStop && std::chrono::steady_clock::now() < end && FBegun++ < kMaxHandshakes) {
    const int fd = DialWithTimeouts(FPort);
    if (fd < 0) continue;
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    SSL_connect(ssl);
    SSL_free(ssl);
    ::close(fd);
  }
  SSL_CTX_free(context);
}

std::string RecordedClientHello() {
  SSL_CTX* context = ClientContextWithoutCertificate();
  SSL* ssl = SSL_new(context);
  BIO* written = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, BIO_new(BIO_s_mem()), written);  // the session owns both
  SSL_connect(ssl);  // wants to read the ServerHello now
  std::string hello(static_cast<size_t>(BIO_pending(written)), '\0');
  BIO_read(written, hello.data(), static_cast<int>(hello.size()));
  SSL_free(ssl);
  SSL_CTX_free(context);
  return hello;
}

THelloReplay::THelloReplay(uint16_t port, int threads) : FPort(port), FHello(RecordedClientHello()) {
  for (int i = 0; i < threads; ++i) FThreads.emplace_back([this] { Run(); });
}

THelloReplay::~THelloReplay() {
  FStop = true;
  for (std::thread& thread : FThreads) thread.join();
}

void THelloReplay::Run() {
  std::vector<int> held(kHeldPerThread, -1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  for (size_t next = 0; !FStop && std::chrono::steady_clock::now() < end && FOpened++ < kMaxConnections;
       next = (next + 1) % held.size()) {
    if (held[next] >= 0) ::close(held[next]);
    held[next] = DialWithTimeouts(FPort);
    if (held[next] >= 0) ::send(held[next], FHello.data(), FHello.size(), MSG_NOSIGNAL);
  }
  for (int fd : held)
    if (fd >= 0) ::close(fd);
}

}  // namespace kxattack
