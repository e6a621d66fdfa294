/*
 * Moves a connection's bytes straight through its socket, turning each system call's result and
 * errno into a TIoStatus. Read and Write share one translation and differ only in the direction
 * they report when the socket would block. The stream owns its descriptor until destruction.
 */
#include "peers/server/Stream.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kxserver {

namespace {

class TPlainStream final : public TStream {
 public:
  explicit TPlainStream(int fd) : FFd(fd) {}
  ~TPlainStream() override { ::close(FFd); }
  TPlainStream(const TPlainStream&) = delete;
  TPlainStream& operator=(const TPlainStream&) = delete;

  int Fd() const override { return FFd; }

  TIoStatus Read(char* buffer, size_t size, size_t& count) override {
    ssize_t n;
    do n = ::recv(FFd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return Outcome(n, count, TIoStatus::WantRead);
  }

  TIoStatus Write(const char* data, size_t size, size_t& count) override {
    ssize_t n;
    // MSG_NOSIGNAL makes a peer that is gone an EPIPE error, hence Failed, instead of a SIGPIPE.
    do n = ::send(FFd, data, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return Outcome(n, count, TIoStatus::WantWrite);
  }

 private:
  static TIoStatus Outcome(ssize_t n, size_t& count, TIoStatus blocked) {
    count = n > 0 ? static_cast<size_t>(n) : 0;
    if (n > 0) return TIoStatus::Done;
    if (n == 0) return TIoStatus::Closed;
    return errno == EAGAIN || errno == EWOULDBLOCK ? blocked : TIoStatus::Failed;
  }

  int FFd;
};

}  // namespace

std::unique_ptr<TStream> PlainStream(int fd) {
  // If the allocation raises, no destructor will run, so the descriptor is closed here.
  try {
    return std::make_unique<TPlainStream>(fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace kxserver
