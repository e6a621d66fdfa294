// Attacks on the peer servers without a password or certificate, for the tests and the
// bench: bounded in connections, bytes and seconds, on 127.0.0.1 only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kxattack {

// A non-blocking socket whose connect to 127.0.0.1:port is under way.
int DialWithoutWaiting(uint16_t port);
// A blocking socket connected to 127.0.0.1:port whose every call waits a
// few seconds at most; -1 when it did not connect.
int DialWithTimeouts(uint16_t port);

// Connections that send one frame after another and never read, from a
// thread of their own: a connection the server ends is opened anew. Stops
// when destroyed, after kSeconds, or once it opened kMaxOpened connections.
class TFlood {
 public:
  static constexpr int kSeconds = 15;
  static constexpr int kMaxOpened = 1000000;

  TFlood(uint16_t port, int connections, const std::string& frame);
  ~TFlood();
  TFlood(const TFlood&) = delete;
  TFlood& operator=(const TFlood&) = delete;

 private:
  int Dial();
  void Run();

  const uint16_t FPort;
  std::string FBlock;
  std::vector<int> FFds;
  std::atomic<bool> FStop{false};
  int FOpened = 0;
  std::thread FThread;
};

// TLS handshakes without a client certificate, one after another from each
// of threads: the server does a key exchange and a signature for each and
// refuses the connection at the end. Stops when destroyed, after kSeconds,
// or once kMaxHandshakes were begun.
class THandshakeFlood {
 public:
  static constexpr int kSeconds = 15;
  static constexpr int kMaxHandshakes = 100000;

  THandshakeFlood(uint16_t port, int threads);
  ~THandshakeFlood();
  THandshakeFlood(const THandshakeFlood&) = delete;
  THandshakeFlood& operator=(const THandshakeFlood&) = delete;

  int Begun() const { return FBegun; }

 private:
  void Run();

  const uint16_t FPort;
  std::atomic<bool> FStop{false};
  std::atomic<int> FBegun{0};
  std::vector<std::thread> FThreads;
};

// The bytes of one TLS ClientHello, as an OpenSSL client writes them.
std::string RecordedClientHello();

// One recorded ClientHello sent over connection after connection from each
// of threads, without any crypto: each costs the attacker a connect and a
// write and the server a key exchange and a signature. Each thread holds
// its last kHeldPerThread connections open, waiting for the handshake to
// go on, so that they compete for the server's login slots. Stops when
// destroyed, after kSeconds, or once kMaxConnections were opened.
class THelloReplay {
 public:
  static constexpr int kSeconds = 15;
  static constexpr int kMaxConnections = 200000;
  static constexpr size_t kHeldPerThread = 16;

  THelloReplay(uint16_t port, int threads);
  ~THelloReplay();
  THelloReplay(const THelloReplay&) = delete;
  THelloReplay& operator=(const THelloReplay&) = delete;

  int Opened() const { return FOpened; }

 private:
  void Run();

  const uint16_t FPort;
  const std::string FHello;
  std::atomic<bool> FStop{false};
  std::atomic<int> FOpened{0};
  std::vector<std::thread> FThreads;
};

}  // namespace kxattack
