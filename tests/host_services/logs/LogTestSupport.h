// A scratch host folder with a pretend host executable and a manual clock,
// plus readers for the log files written there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Windows.h"

namespace logtest {

// Local milliseconds of a civil date and time.
int64_t LocalMillis(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int millis = 0);

class THostFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Pretends the host executable is <folder>/<exeName>.
  void UseHostExe(const std::string& exeName);
  std::string Folder() const { return FFolder; }
  std::string LogsFolder() const { return FFolder + "Logs/"; }
  TManualClock& Clock() { return *FClock; }

 private:
  std::string FFolder;  // ends with "/"
  std::string FSavedExePath;
  std::unique_ptr<TManualClock> FClock;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
// The CR LF-ended lines of a file, without their CR LF.
std::vector<std::string> ReadLines(const std::string& path);
// Polls until the writer threads have made Condition true; false after a
// deadline far beyond any normal delay (it only keeps a fault from hanging).
bool WaitUntil(const std::function<bool()>& Condition);
// Runs Body in a child process whose files cannot grow past Limit bytes (a
// write past it fails with EFBIG, cut short at the limit). Body may lift
// the limit with LiftLimit (false when that failed) and gives the child's
// exit code. Fails unless the child ends with 0 within 30 s.
::testing::AssertionResult RunUnderFileSizeLimit(
    int64_t Limit, const std::function<int(const std::function<bool()>& LiftLimit)>& Body);
// Names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

}  // namespace logtest
