// The log of a server's thread: lines go to a descriptor (stderr) that may
// be a pipe nobody drains, so the thread never waits for it.
//  - A line waits in a buffer of kMaxPending bytes and is written only as
//    far as the descriptor takes it at once; past the buffer lines are
//    lost and counted, and their count is told once there is room.
//  - A cause is told once a second: its repeats within that second are
//    summed into one line "<cause>: n more in the last second".
// One thread uses a log; nothing in it is locked.
#pragma once

#include <thread>  // steady_clock: <chrono> itself does not compile as GBK
#include <cstddef>
#include <map>
#include <string>

namespace kxserver {

class TThrottledLog {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr size_t kMaxPending = 64 * 1024;
  // Causes told apart within one second; further causes are summed as one.
  static constexpr size_t kMaxCauses = 32;

  // server: the name each line starts with; fd: where lines go (not owned).
  explicit TThrottledLog(std::string server, int fd = 2);
  TThrottledLog(const TThrottledLog&) = delete;
  TThrottledLog& operator=(const TThrottledLog&) = delete;

  // "<server>: <subject>: <cause>", or only counted when cause was told
  // less than a second ago.
  void Line(const std::string& subject, const std::string& cause, TClock::time_point now);
  // Tells the sums of causes whose second has passed and writes what the
  // descriptor takes without blocking. Called once a turn; at the end with
  // TClock::time_point::max(), which tells every sum.
  void Flush(TClock::time_point now);

 private:
  struct TCause {
    TClock::time_point Since;
    size_t Repeats = 0;
  };
  void Add(const std::string& text);

  const std::string FServer;
  const int FFd;
  std::map<std::string, TCause> FCauses;
  std::string FPending;
  size_t FLost = 0;
};

}  // namespace kxserver
