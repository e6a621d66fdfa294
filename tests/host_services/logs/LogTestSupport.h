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
// Names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

}  // namespace logtest
