/*
 * Keeps log lines in a bounded buffer and writes them only when the descriptor is ready. Line
 * tells a cause once and counts its repeats; Flush later sums and forgets it, then drains the
 * buffer.
 */
#include "peers/server/ThrottledLog.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kxserver {

namespace {

constexpr auto kWindow = std::chrono::seconds(1);
const std::string kOtherCauses = "other causes";

}  // namespace

TThrottledLog::TThrottledLog(std::string server, int fd) : FServer(std::move(server)), FFd(fd) {}

void TThrottledLog::Line(const std::string& subject, const std::string& cause, TClock::time_point now) {
  // A cause already tracked keeps its own entry even when the map is full; only new ones share the
  // common entry.
  const std::string& key = FCauses.count(cause) || FCauses.size() < kMaxCauses ? cause : kOtherCauses;
  const auto [entry, added] = FCauses.try_emplace(key, TCause{now, 0});
  if (!added) {
    ++entry->second.Repeats;
    return;
  }
  Add(FServer + ": " + subject + ": " + cause + "\n");
}

void TThrottledLog::Add(const std::string& text) {
  // A line fits whole or is dropped: with 65500 bytes pending, 36 more fit and 37 do not.
  if (FPending.size() + text.size() > kMaxPending) {
    ++FLost;
    return;
  }
  FPending += text;
}

void TThrottledLog::Flush(TClock::time_point now) {
  for (auto it = FCauses.begin(); it != FCauses.end();) {
    if (now - it->second.Since < kWindow) {
      ++it;
      continue;
    }
    if (it->second.Repeats > 0)
      Add(FServer + ": " + it->first + ": " + std::to_string(it->second.Repeats) + " more in the last second\n");
    // Erasing starts a new window: told at 0 ms and repeated twice by 900 ms, a cause is summed at
    // 1000 ms, and its next occurrence is written in full.
    it = FCauses.erase(it);
  }
  // The count survives until there is room to tell it.
  if (FLost > 0 && FPending.size() + 128 <= kMaxPending) {
    FPending += FServer + ": " + std::to_string(FLost) + " log lines lost: the log took no more\n";
    FLost = 0;
  }
  // A descriptor that polls writable takes PIPE_BUF bytes without blocking.
  while (!FPending.empty()) {
    pollfd polled{FFd, POLLOUT, 0};
    if (::poll(&polled, 1, 0) != 1 || (polled.revents & POLLOUT) == 0) return;
    const ssize_t written = ::write(FFd, FPending.data(), std::min<size_t>(FPending.size(), PIPE_BUF));
    if (written <= 0) {
      if (written < 0 && (errno == EINTR || errno == EAGAIN)) return;
      FPending.clear();  // a log that cannot be written is none
      return;
    }
    FPending.erase(0, static_cast<size_t>(written));
  }
}

}  // namespace kxserver
