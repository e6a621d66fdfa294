#include "peers/server/TlsStream.h"

#include <unistd.h>

#include <utility>

#include "peers/tls/TlsSession.h"

namespace kxserver {

namespace {

TIoStatus IoStatus(kxtls::TTlsStatus status) {
  switch (status) {
    case kxtls::TTlsStatus::Done: return TIoStatus::Done;
    case kxtls::TTlsStatus::WantRead: return TIoStatus::WantRead;
    case kxtls::TTlsStatus::WantWrite: return TIoStatus::WantWrite;
    case kxtls::TTlsStatus::Closed: break;
  }
  return TIoStatus::Closed;
}

// Owns the socket; the session over it goes first.
class TSocket {
 public:
  explicit TSocket(int fd) : FFd(fd) {}
  ~TSocket() { ::close(FFd); }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

class TTlsStream final : public TStream {
 public:
  TTlsStream(std::unique_ptr<TSocket> socket, const kxtls::TTlsContext& context)
      : FSocket(std::move(socket)), FSession(kxtls::TTlsSession::Server(context, FSocket->Fd())) {}
  // A session that did not fail says goodbye, as far as the socket takes it
  // at once.
  ~TTlsStream() override {
    if (!FFailed) FSession.Shutdown();
  }
  TTlsStream(const TTlsStream&) = delete;
  TTlsStream& operator=(const TTlsStream&) = delete;

  int Fd() const override { return FSocket->Fd(); }

  // OpenSSL gives out every byte it decrypted before it wants the socket.
  TIoStatus Read(char* buffer, size_t size, size_t& count) override {
    count = 0;
    return Guarded([&] { return FSession.Read(buffer, size, count); });
  }
  TIoStatus Write(const char* data, size_t size, size_t& count) override {
    count = 0;
    return Guarded([&] { return FSession.Write(data, size, count); });
  }

 private:
  // The handshake on its own first, so that its failure says so.
  template <typename Step>
  TIoStatus Guarded(Step step) {
    try {
      if (!FHandshaken) {
        const kxtls::TTlsStatus status = FSession.Handshake();
        if (status != kxtls::TTlsStatus::Done) return IoStatus(status);
        FHandshaken = true;
      }
      return IoStatus(step());
    } catch (...) {
      FFailed = true;
      throw;
    }
  }

  const std::unique_ptr<TSocket> FSocket;
  kxtls::TTlsSession FSession;
  bool FHandshaken = false, FFailed = false;
};

}  // namespace

TStreamFactory TlsStreams(const kxtls::TTlsContext& context) {
  return [&context](int fd) -> std::unique_ptr<TStream> {
    std::unique_ptr<TSocket> socket;
    try {
      socket = std::make_unique<TSocket>(fd);
    } catch (...) {
      ::close(fd);
      throw;
    }
    return std::make_unique<TTlsStream>(std::move(socket), context);
  };
}

}  // namespace kxserver
