// A TLS server for tests, one connection at a time on 127.0.0.1, driven the
// way a server's poll loop drives a non-blocking session: the handshake,
// then reads until the session wants the socket, then writes of what the
// handler answered. The handler gets the bytes received and not yet taken,
// removes what it takes and returns what to send.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peers/tls/TlsContext.h"

class TTlsTestServer {
 public:
  using THandler = std::function<std::string(std::string& Received)>;
  TTlsTestServer(kxtls::TTlsContext Context, THandler Handler);
  ~TTlsTestServer();
  TTlsTestServer(const TTlsTestServer&) = delete;
  TTlsTestServer& operator=(const TTlsTestServer&) = delete;

  uint16_t Port() const { return FPort; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(FPort); }

  // Waits (at most 10 s) until count connections have ended; false if not.
  bool WaitEnded(int Count);
  int Accepted();
  int Handshakes();
  // The failures of the sessions so far, in order.
  std::vector<std::string> Failures();
  // Application bytes received over all sessions.
  size_t BytesReceived();

 private:
  void Serve();
  void ServeOne(int fd);
  bool Stopping() const;

  kxtls::TTlsContext FContext;
  THandler FHandler;
  int FListener = -1;
  int FWake[2] = {-1, -1};
  uint16_t FPort = 0;
  std::mutex FLock;
  std::condition_variable FChanged;
  int FAccepted = 0, FHandshakes = 0, FEnded = 0;
  size_t FBytes = 0;
  std::vector<std::string> FFailures;
  std::thread FThread;
};
