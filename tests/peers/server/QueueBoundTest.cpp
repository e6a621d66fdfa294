// The bound of a connection's unsent frames counts what a queued frame
// really holds (its string, its bytes as allocated and its slot in the
// queue), not its payload only: small frames reach the bound long before
// their bytes alone would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "peers/server/Server.h"

namespace {

class TSilentSession : public kxserver::TSession {
 public:
  void OnFrame(kxserver::TConnection&, const std::string&) override {}
};

// A connected client that never reads; its receive buffer kept small.
class TNonReader {
 public:
  explicit TNonReader(uint16_t port) : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int small = 4096;
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~TNonReader() { ::close(FFd); }
  TNonReader(const TNonReader&) = delete;
  TNonReader& operator=(const TNonReader&) = delete;

 private:
  const int FFd;
};

// Frames a connection took, queued one after another by one work handed to
// the server's thread, before its queue passed the bound and it was dropped.
size_t FramesQueuedUntilDropped(const kxserver::TLimits& limits, const std::string& frame) {
  // Declared before the server: its work may still run them on the way out
  // of a failed wait, until the server stops.
  std::promise<kxserver::TConnectionId> accepted;
  // Even a bound that counted one byte a frame is passed by then.
  const size_t most = limits.MaxQueuedBytes + 1;
  std::promise<size_t> queued;
  kxserver::TServer server("queue test server", limits, [&](kxserver::TConnectionId id) {
    accepted.set_value(id);
    return std::make_unique<TSilentSession>();
  });
  TNonReader client(server.Start());
  std::future<kxserver::TConnectionId> id = accepted.get_future();
  if (id.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the server did not accept the client";
    return 0;
  }
  EXPECT_TRUE(server.Post([&, connection = id.get()](kxserver::TOutbox& outbox) {
    size_t count = 0;
    while (count < most && outbox.Send(connection, frame)) ++count;
    queued.set_value(count);
    return true;
  }));
  std::future<size_t> result = queued.get_future();
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the posted work did not run";
    return 0;
  }
  return result.get();
}

TEST(QueueBound, FramesQueuedToAClientThatDoesNotReadCountAsAllocated) {
  const kxserver::TLimits limits;  // the bound of 8 MiB
  // A hello-sized frame within the string's own storage, and a larger one
  // on the heap.
  for (const size_t size : {size_t{5}, size_t{100}}) {
    SCOPED_TRACE(size);
    const std::string frame(size, 'f');
    const size_t queued = FramesQueuedUntilDropped(limits, frame);
    // At least the string object and the frame's bytes per frame...
    EXPECT_LE(queued * (sizeof(std::string) + frame.size()), limits.MaxQueuedBytes) << queued << " frames";
    // ...and not more than twice what is really allocated.
    EXPECT_GT(queued * 2 * (sizeof(std::string) + frame.size()), limits.MaxQueuedBytes) << queued << " frames";
  }
}

}  // namespace
