// Many threads logging at once: nothing lost, each thread's lines in order,
// no line torn or interleaved with another.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_services/U_WriteLog.h"
#include "host_services/U_WriteLogEx.h"
#include "platform/win/Windows.h"
#include "tests/host_services/logs/LogTestSupport.h"

namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 3000;

class ConcurrentLogTest : public logtest::THostFolder {};

// Checks that Lines hold, for every thread, "w<k> <i>" for i = 0.. in order,
// each after "[<Level>][<its thread id>]: ".
void ExpectEveryThreadComplete(const std::vector<std::string>& lines,
                               const std::vector<DWORD>& threadIds, int perThread) {
  ASSERT_EQ(lines.size(), static_cast<size_t>(threadIds.size() * perThread));
  std::vector<int> next(threadIds.size(), 0);
  for (const std::string& line : lines) {
    const size_t text = line.find("]: w");
    ASSERT_NE(text, std::string::npos) << line;
    const int writer = std::stoi(line.substr(text + 4));
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, static_cast<int>(threadIds.size()));
    const std::string expected = "[0][" + std::to_string(threadIds[writer]) + "]: w" +
                                 std::to_string(writer) + " " + std::to_string(next[writer]);
    ASSERT_EQ(line.substr(line.size() - expected.size()), expected) << line;
    ++next[writer];
  }
}

TEST_F(ConcurrentLogTest, TaskLogFromManyThreadsAndObjects) {
  // Half the threads share one object, the others create their own of the
  // same name: all of them feed one file.
  auto shared = std::make_unique<TKxWriteLog>("Crowd", "", 100);
  std::vector<DWORD> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ids[t] = GetCurrentThreadId();
      std::unique_ptr<TKxWriteLog> own;
      if (t % 2) own = std::make_unique<TKxWriteLog>("Crowd", "", 100);
      TKxWriteLog& log = own ? *own : *shared;
      for (int i = 0; i < kLinesPerThread; ++i)
        log.AddLog("w" + std::to_string(t) + " " + std::to_string(i));
    });
  for (auto& thread : threads) thread.join();
  shared.reset();
  ExpectEveryThreadComplete(logtest::ReadLines(LogsFolder() + "Crowd_2027-01-04.log"), ids,
                            kLinesPerThread);
}

TEST_F(ConcurrentLogTest, ExtendedLogFromManyThreadsToTwoFiles) {
  std::vector<DWORD> ids(kThreads);
  {
    TkxWriteLogEx log("CallService", "", 200);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        ids[t] = GetCurrentThreadId();
        for (int i = 0; i < kLinesPerThread; ++i)
          log.AddLog("w" + std::to_string(t) + " " + std::to_string(i), t % 2 ? "Odd" : "");
      });
    for (auto& thread : threads) thread.join();
  }
  std::vector<DWORD> even, odd;
  for (int t = 0; t < kThreads; ++t) (t % 2 ? odd : even).push_back(ids[t]);
  // Thread numbers in the texts are global; map them onto each file's list.
  auto renumber = [](std::vector<std::string> lines) {
    for (std::string& line : lines) {
      const size_t at = line.find("]: w") + 4;
      const size_t end = line.find(' ', at);
      line.replace(at, end - at, std::to_string(std::stoi(line.substr(at, end - at)) / 2));
    }
    return lines;
  };
  ExpectEveryThreadComplete(renumber(logtest::ReadLines(LogsFolder() + "CallService_2027-01-04.log")),
                            even, kLinesPerThread);
  ExpectEveryThreadComplete(
      renumber(logtest::ReadLines(LogsFolder() + "CallService_Odd_2027-01-04.log")), odd,
      kLinesPerThread);
}

}  // namespace
