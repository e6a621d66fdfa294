// Attacks on the peer servers without a password, for the tests and the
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

}  // namespace kxattack
