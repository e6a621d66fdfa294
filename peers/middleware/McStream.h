// The bytes of one connection of the client library to the message server:
// the socket itself, or a TLS channel over it for the security level "ssl";
// frames in the tuxwire framing either way. A stream owns its socket.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "peers/tls/TlsContext.h"
#include "peers/tuxedo/TuxWire.h"

namespace mcstream {

class TMcStream {
 public:
  virtual ~TMcStream() = default;
  // A whole frame; false when the connection failed. One thread may send
  // while another waits in ReadFrame.
  virtual bool Send(const std::string& Bytes) = 0;
  // The next frame, each read waiting at most the read time-out.
  virtual tuxwire::TReadResult ReadFrame(std::string& Payload) = 0;
  // Milliseconds; 0 waits without limit (the start).
  virtual void SetReadTimeOut(int32_t Milliseconds) = 0;
  // Ends the connection both ways, so that a waiting ReadFrame returns.
  virtual void Shutdown() = 0;
  // Why the last failed call failed when the result cannot say it (a TLS
  // failure); else empty.
  virtual std::string Failure() const = 0;
};

// The TLS client the security settings ask for: none for the level "none"
// (or no level at all), a client presenting CertFile opened with CertPwd for
// "ssl". Raises Exception for any other level, for "ssl" without a
// certificate file and for a certificate file that cannot be used.
std::optional<kxtls::TTlsContext> ClientSecurity(const std::string& Level, const std::string& CertFile,
                                                 const std::string& CertPwd);

std::unique_ptr<TMcStream> PlainStream(int Fd);

// A TLS stream once its handshake is done within TimeOut ms and the server's
// certificate verified, also for ServerName. Raises Exception with the reason
// when it is not; the socket is closed then.
std::unique_ptr<TMcStream> TlsStream(const kxtls::TTlsContext& Context, int Fd, const std::string& ServerName,
                                     int32_t TimeOut);

}  // namespace mcstream
