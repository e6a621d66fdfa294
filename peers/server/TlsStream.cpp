#include "peers/server/TlsStream.h"

#include <unistd.h>

#include <optional>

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

class TTlsStream final : public TStream {
 public:
  TTlsStream(int fd, const kxtls::TTlsContext& context) : FFd(fd), FSession(kxtls::TTlsSession::Server(context, fd)) {}
  // A session that is up says goodbye, as far as the socket takes it
  // at once; the socket goes after the session.
  ~TTlsStream() override {
    if (FHandshaken && !FFailed) FSession->Shutdown();
    FSession.reset();
    ::close(FFd);
  }
  TTlsStream(const TTlsStream&) = delete;
  TTlsStream& operator=(const TTlsStream&) = delete;

  int Fd() const override { return FFd; }
  bool Handshaking() const override { return !FHandshaken && !FFailed; }

  // OpenSSL gives out every byte it decrypted before it wants the socket.
  TIoStatus Read(char* buffer, size_t size, size_t& count) override {
    count = 0;
    return Guarded([&] { return FSession->Read(buffer, size, count); });
  }
  TIoStatus Write(const char* data, size_t size, size_t& count) override {
    count = 0;
    return Guarded([&] { return FSession->Write(data, size, count); });
  }

 private:
  // The handshake on its own first, so that its failure says so.
  template <typename Step>
  TIoStatus Guarded(Step step) {
    try {
      if (!FHandshaken) {
        const kxtls::TTlsStatus status = FSession->Handshake();
        if (status != kxtls::TTlsStatus::Done) return IoStatus(status);
        FHandshaken = true;
      }
      return IoStatus(step());
    } catch (...) {
      FFailed = true;
      throw;
    }
  }

  const int FFd;
  std::optional<kxtls::TTlsSession> FSession;
  bool FHandshaken = false, FFailed = false;
};

}  // namespace

TStreamFactory TlsStreams(const kxtls::TTlsContext& context) {
  return [&context](int fd) -> std::unique_ptr<TStream> {
    try {
      return std::make_unique<TTlsStream>(fd, context);
    } catch (...) {
      ::close(fd);
      throw;
    }
  };
}

}  // namespace kxserver
