/*
 * Carries length-prefixed frames to and from the message server over a connected socket, either
 * directly or through a TLS channel. ClientSecurity turns the security settings into a TLS context
 * or none; the caller then passes the socket to TlsStream or PlainStream, and the stream closes it
 * from there on. Sends and reads over TLS catch the channel's exceptions, return a plain result
 * and keep the text for Failure, so callers handle both kinds alike.
 */
#include "peers/middleware/McStream.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <mutex>

#include "peers/tls/TlsChannel.h"
#include "platform/rtl/SysUtils.h"

namespace mcstream {

namespace {

// A zero timeval means no limit to SO_RCVTIMEO, so 0 and negative values leave it zero. 2500 ms
// becomes 2 s and 500000 us.
void SetReceiveTimeOut(int fd, int32_t milliseconds) {
  timeval tv{};
  if (milliseconds > 0) {
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
  }
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

class TPlainStream : public TMcStream {
 public:
  explicit TPlainStream(int fd) : FFd(fd) {}
  ~TPlainStream() override { ::close(FFd); }
  bool Send(const std::string& Bytes) override { return tuxwire::SendAll(FFd, Bytes); }
  tuxwire::TReadResult ReadFrame(std::string& Payload) override { return tuxwire::ReadFrame(FFd, Payload); }
  void SetReadTimeOut(int32_t Milliseconds) override { SetReceiveTimeOut(FFd, Milliseconds); }
  void Shutdown() override { ::shutdown(FFd, SHUT_RDWR); }
  std::string Failure() const override { return {}; }

 private:
  int FFd;
};

class TTlsStream : public TMcStream {
 public:
  TTlsStream(int fd, kxtls::TTlsSession session)
      : FFd(fd), FChannel(std::make_unique<kxtls::TTlsChannel>(std::move(session))) {}
  ~TTlsStream() override {
    FChannel->Close();  // the server learns the end was meant
    FChannel.reset();   // the session goes before its socket
    ::close(FFd);
  }

  bool Send(const std::string& Bytes) override {
    try {
      // The read time-out does not apply here: -1 lets a write wait without limit.
      FChannel->WriteAll(Bytes.data(), Bytes.size(), -1);
      return true;
    } catch (const Exception& e) {
      Note(e);
      return false;
    }
  }

  tuxwire::TReadResult ReadFrame(std::string& Payload) override {
    try {
      std::string head(4, '\0');
      // An end before the header is an orderly Closed; an end inside the payload below is an
      // Error, because a frame was cut off.
      if (!FChannel->ReadAll(head.data(), head.size(), FTimeOut)) return tuxwire::TReadResult::Closed;
      const uint32_t length = tuxwire::TReader(head).U32();
      // Checked before the payload is allocated, since a 32-bit length could otherwise ask for
      // nearly 4 GB.
      if (length > tuxwire::kMaxFrame) return tuxwire::TReadResult::TooLarge;
      Payload.assign(length, '\0');
      if (!FChannel->ReadAll(Payload.data(), length, FTimeOut)) return tuxwire::TReadResult::Error;
      return tuxwire::TReadResult::Ok;
    } catch (const Exception& e) {
      Note(e);
      return tuxwire::TReadResult::Error;
    }
  }

  void Handshake(int32_t timeOut) { FChannel->Handshake(timeOut > 0 ? timeOut : -1); }
  void SetReadTimeOut(int32_t Milliseconds) override { FTimeOut = Milliseconds > 0 ? Milliseconds : -1; }
  void Shutdown() override { FChannel->Close(); }
  std::string Failure() const override {
    std::lock_guard<std::mutex> guard(FLock);
    return FFailure;
  }

 private:
  void Note(const Exception& e) {
    // The sending and the reading thread may fail at the same time, and a third may ask for the
    // reason.
    std::lock_guard<std::mutex> guard(FLock);
    FFailure = e.Message();
  }

  int FFd;
  std::unique_ptr<kxtls::TTlsChannel> FChannel;
  int FTimeOut = -1;  // set before a second thread uses the stream
  mutable std::mutex FLock;
  std::string FFailure;
};

}  // namespace

std::optional<kxtls::TTlsContext> ClientSecurity(const std::string& Level, const std::string& CertFile,
                                                 const std::string& CertPwd) {
  if (Level.empty() || Level == "none") return std::nullopt;
  if (Level != "ssl") throw Exception("unknown security level \"" + Level + "\"");
  if (CertFile.empty()) throw Exception("no certificate file for the security level \"ssl\"");
  return kxtls::TTlsContext::Client(CertFile, CertPwd);
}

std::unique_ptr<TMcStream> PlainStream(int Fd) { return std::make_unique<TPlainStream>(Fd); }

std::unique_ptr<TMcStream> TlsStream(const kxtls::TTlsContext& Context, int Fd, const std::string& ServerName,
                                     int32_t TimeOut) {
  std::unique_ptr<TTlsStream> stream;
  try {
    // Until the constructor has finished no stream owns Fd, so a failure up to here must close it
    // by hand.
    stream = std::make_unique<TTlsStream>(Fd, kxtls::TTlsSession::Client(Context, Fd, ServerName));
  } catch (...) {
    ::close(Fd);
    throw;
  }
  stream->Handshake(TimeOut);  // a failure closes the socket with the stream
  return stream;
}

}  // namespace mcstream
