#include "tests/peers/tls/TlsTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "peers/tls/TlsSession.h"
#include "platform/rtl/SysUtils.h"

TTlsTestServer::TTlsTestServer(kxtls::TTlsContext Context, THandler Handler)
    : FContext(std::move(Context)), FHandler(std::move(Handler)) {
  FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(FListener, 8) != 0 || ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(FWake, O_CLOEXEC) != 0)
    throw std::runtime_error("test TLS server cannot listen");
  FPort = ntohs(address.sin_port);
  FThread = std::thread([this] { Serve(); });
}

TTlsTestServer::~TTlsTestServer() {
  (void)::write(FWake[1], "x", 1);
  FThread.join();
  ::close(FListener);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

bool TTlsTestServer::Stopping() const {
  pollfd wake{FWake[0], POLLIN, 0};
  return ::poll(&wake, 1, 0) > 0;
}

void TTlsTestServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{FListener, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int fd = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> guard(FLock);
      ++FAccepted;
    }
    ServeOne(fd);
    ::close(fd);
    std::lock_guard<std::mutex> guard(FLock);
    ++FEnded;
    FChanged.notify_all();
  }
}

void TTlsTestServer::ServeOne(int fd) {
  using kxtls::TTlsStatus;
  try {
    kxtls::TTlsSession session = kxtls::TTlsSession::Server(FContext, fd);
    bool handshaken = false;
    std::string received, outbox;
    TTlsStatus wanted = TTlsStatus::WantRead;
    for (;;) {
      pollfd fds[2] = {{fd, static_cast<short>(wanted == TTlsStatus::WantWrite ? POLLOUT : POLLIN), 0},
                       {FWake[0], POLLIN, 0}};
      if (::poll(fds, 2, 10000) <= 0 || fds[1].revents) return;
      if (!handshaken) {
        wanted = session.Handshake();
        if (wanted != TTlsStatus::Done) continue;
        handshaken = true;
        std::lock_guard<std::mutex> guard(FLock);
        ++FHandshakes;
      }
      char buffer[4096];
      size_t count = 0;
      while ((wanted = session.Read(buffer, sizeof buffer, count)) == TTlsStatus::Done) {
        received.append(buffer, count);
        std::lock_guard<std::mutex> guard(FLock);
        FBytes += count;
      }
      if (wanted == TTlsStatus::Closed) return;
      outbox += FHandler(received);
      while (!outbox.empty()) {
        const TTlsStatus status = session.Write(outbox.data(), outbox.size(), count);
        if (status != TTlsStatus::Done) {
          wanted = status;
          break;
        }
        outbox.erase(0, count);
      }
    }
  } catch (const Exception& e) {
    std::lock_guard<std::mutex> guard(FLock);
    FFailures.push_back(e.Message());
  }
}

bool TTlsTestServer::WaitEnded(int Count) {
  std::unique_lock<std::mutex> guard(FLock);
  return FChanged.wait_for(guard, std::chrono::seconds(10), [&] { return FEnded >= Count; });
}

int TTlsTestServer::Accepted() {
  std::lock_guard<std::mutex> guard(FLock);
  return FAccepted;
}

int TTlsTestServer::Handshakes() {
  std::lock_guard<std::mutex> guard(FLock);
  return FHandshakes;
}

std::vector<std::string> TTlsTestServer::Failures() {
  std::lock_guard<std::mutex> guard(FLock);
  return FFailures;
}

size_t TTlsTestServer::BytesReceived() {
  std::lock_guard<std::mutex> guard(FLock);
  return FBytes;
}
