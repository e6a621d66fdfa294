/*
 * Drives a non-blocking TLS session so that its callers can block. Handshake, WriteAll and ReadAll
 * pass a step to Drive, which runs it under FLock, releases the lock and polls the socket for what
 * the step wanted. WriteAll also holds FWriting, taken before FLock, across all its steps.
 */
#include "peers/tls/TlsChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

namespace kxtls {

namespace {

int64_t NowMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TTlsChannel::TTlsChannel(TTlsSession session) : FSession(std::move(session)) {
  const int flags = ::fcntl(FSession.Fd(), F_GETFL);
  if (flags < 0 || ::fcntl(FSession.Fd(), F_SETFL, flags | O_NONBLOCK) != 0)
    throw Exception("cannot make the TLS socket non-blocking");
}

// Repeats step (which calls the session and answers its status) until it is
// Done or Closed, waiting for what it wants; that status.
template <typename TStep>
TTlsStatus TTlsChannel::Drive(TStep step, int timeOut, const char* what) {
  const int64_t deadline = NowMilliseconds() + timeOut;
  for (;;) {
    TTlsStatus status;
    {
      std::lock_guard<std::mutex> guard(FLock);
      status = step();
    }
    if (status == TTlsStatus::Done || status == TTlsStatus::Closed) return status;
    // What to wait for follows the session's answer, not the operation, as a TLS read may need to
    // write and the reverse.
    pollfd wanted{FSession.Fd(), static_cast<short>(status == TTlsStatus::WantRead ? POLLIN : POLLOUT), 0};
    int wait = -1;
    // With a timeOut of 0 the step is still tried once before this raises. An interrupted or
    // expired poll just leads to another try, with left worked out anew.
    if (timeOut >= 0) {
      const int64_t left = deadline - NowMilliseconds();
      if (left <= 0) throw Exception(std::string(what) + " timed out");
      wait = static_cast<int>(left);
    }
    if (::poll(&wanted, 1, wait) < 0 && errno != EINTR) throw Exception(std::string(what) + ": poll failed");
  }
}

void TTlsChannel::Handshake(int timeOut) {
  Drive([&] { return FSession.Handshake(); }, timeOut, "TLS handshake");
}

void TTlsChannel::WriteAll(const void* data, size_t size, int timeOut) {
  // A write that had to wait must be repeated with the same bytes, so no other writer may get in
  // between its tries.
  std::lock_guard<std::mutex> writing(FWriting);
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    size_t sent = 0;
    if (Drive([&] { return FSession.Write(bytes + done, size - done, sent); }, timeOut, "TLS write") ==
        TTlsStatus::Closed)
      throw Exception("TLS write failed: the peer closed the session");
    done += sent;
  }
}

bool TTlsChannel::ReadAll(void* buffer, size_t size, int timeOut) {
  char* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  // Reads may bring less than asked: for size 10, pieces of 4 and 6 take two rounds. A size of 0
  // returns true without touching the session.
  while (done < size) {
    size_t received = 0;
    if (Drive([&] { return FSession.Read(bytes + done, size - done, received); }, timeOut, "TLS read") ==
        TTlsStatus::Closed) {
      if (done == 0) return false;
      throw Exception("TLS read failed: the peer closed the session mid-way");
    }
    done += received;
  }
  return true;
}

void TTlsChannel::Close() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FSession.Shutdown();
  }
  ::shutdown(FSession.Fd(), SHUT_RDWR);
}

}  // namespace kxtls
