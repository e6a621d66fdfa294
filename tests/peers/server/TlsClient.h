// A good client of the TLS message server for the tests and the bench: a
// certificate of the CA, the login with the password, frames both ways.
// Every call waits a few seconds at most; a failure of the channel reads as
// an empty answer or false, and every later call fails too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "peers/tls/TlsChannel.h"
#include "peers/tls/TlsContext.h"

namespace kxattack {

class TTlsClient {
 public:
  // Connects to 127.0.0.1:port and runs the handshake.
  TTlsClient(const kxtls::TTlsContext& context, uint16_t port);
  ~TTlsClient();
  TTlsClient(const TTlsClient&) = delete;
  TTlsClient& operator=(const TTlsClient&) = delete;

  bool Send(const std::string& frame);
  // The next frame's payload; empty when none came.
  std::string Next();
  std::string Ask(const std::string& frame) { return Send(frame) ? Next() : std::string(); }

  // The message server's login: hello, challenge, proof; true when accepted.
  bool LogIn(const std::string& password);
  // A subscription to every message of topic; true when accepted.
  bool Subscribe(const std::string& topic);

 private:
  const int FFd;
  std::unique_ptr<kxtls::TTlsChannel> FChannel;
};

}  // namespace kxattack
