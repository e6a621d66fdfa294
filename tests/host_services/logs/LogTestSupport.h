// A scratch host folder with a pretend host executable and a manual clock,
// plus readers for the log files written there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_services/U_WriteLog.h"
#include "platform/rtl/Files.h"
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
// Line Number of the tests below: "line NNN " and 10 KB of padding.
std::string PaddedLine(int Number);
// The texts (after "]: ") of a log file's lines; a PaddedLine is shown as
// its head "line NNN" alone, marked when the line is not whole.
std::vector<std::string> PaddedLineHeads(const std::string& File);

// The heads (as PaddedLineHeads gives them) of a file whose writer gave up
// the padded lines past Limit, each line finished: "probe", every padded
// line that began below the limit, then After.
std::vector<std::string> LinesCutAtTheLimitThen(const std::string& File, int64_t Limit, const std::string& After);

// In a child process whose files cannot grow past Limit bytes: makes a log
// (TKxWriteLog or TkxWriteLogEx) with MakeLog, logs "probe" and waits until
// File holds it, logs Lines padded lines, waits until File has reached the
// limit and HoldMs more, lifts the limit, logs After unless it is empty,
// and destroys the log, which writes what it still holds.
template <class TLog>
::testing::AssertionResult LogPastFileSizeLimit(const std::function<std::unique_ptr<TLog>()>& MakeLog,
                                                int64_t Limit, const std::string& File, int Lines, int HoldMs,
                                                const std::string& After = "") {
  return RunUnderFileSizeLimit(Limit, [&](const std::function<bool()>& liftLimit) {
    const std::unique_ptr<TLog> log = MakeLog();
    log->AddLog("probe");
    if (!WaitUntil([&] { return FileSizeOf(File) > 0; })) return 4;
    for (int i = 0; i < Lines; ++i) log->AddLog(PaddedLine(i));
    if (!WaitUntil([&] { return FileSizeOf(File) >= Limit; })) return 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(HoldMs));
    if (!liftLimit()) return 6;
    if (!After.empty()) log->AddLog(After);
    return 0;
  });
}
// Names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

}  // namespace logtest
