#include "tests/peers/server/Flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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

}  // namespace kxattack
