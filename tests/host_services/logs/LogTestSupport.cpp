/*
 * Supports the log tests with a temporary host folder under a manual clock, file helpers, and a
 * way to run code under a file size limit. THostFolder points the host's exe path and the process
 * clock at its own values for one test and puts them back afterwards. For the limit tests,
 * PaddedLine makes long lines of equal length, and the two functions after it reduce a log file to
 * short heads that can be compared.
 */
#include "tests/host_services/logs/LogTestSupport.h"

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/vcl/TestFolder.h"

namespace logtest {

// Years are counted from March, so a leap day comes last and needs no special case. For 2027-01-04
// 09:30, y is 2026, era 5, yoe 26, doy 309 and doe 9805, which gives 20822 days and 1799055000000
// ms.
int64_t LocalMillis(int year, int month, int day, int hour, int minute, int second, int millis) {
  // Days since 1970-01-01 of a proleptic Gregorian date.
  const int y = year - (month <= 2);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millis;
}

void THostFolder::SetUp() {
  FFolder = NewTestSubfolder("kxlogs");
  FSavedExePath = GetHostExePath();
  UseHostExe("vobhost");
  FClock = std::make_unique<TManualClock>(LocalMillis(2027, 1, 4, 9, 30));
  SetProcessClock(FClock.get());
}

void THostFolder::TearDown() {
  // Detached first, so that the process clock never points to a freed object.
  SetProcessClock(nullptr);
  FClock.reset();
  SetHostExePath(FSavedExePath);
  // FTW_DEPTH visits contents before their folder, as remove fails on a folder that is not empty.
  // FTW_PHYS keeps the walk from following symbolic links out of it.
  nftw(
      FFolder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void THostFolder::UseHostExe(const std::string& exeName) { SetHostExePath(FFolder + exeName); }

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Text after the last CR LF is not returned but fails the test: "a\r\nb" gives just "a", with
// start 3 against a size of 4.
std::vector<std::string> ReadLines(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "last line of " << path << " has no CR LF";
  return lines;
}

// Polls in real time for about 30 s, independent of the manual clock, and checks once more after
// the last sleep.
bool WaitUntil(const std::function<bool()>& Condition) {
  for (int i = 0; i < 3000; ++i) {
    if (Condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Condition();
}

::testing::AssertionResult RunUnderFileSizeLimit(
    int64_t Limit, const std::function<int(const std::function<bool()>& LiftLimit)>& Body) {
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) _exit(102);
    rlimit limited = saved;
    // Lowers the soft limit and leaves the hard one, so that LiftLimit can raise it again without
    // privileges.
    limited.rlim_cur = static_cast<rlim_t>(Limit);
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) _exit(103);
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // process. Body's result becomes the exit status, with 0 for success.
    _exit(Body([&] { return setrlimit(RLIMIT_FSIZE, &saved) == 0; }));
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 3000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return ::testing::AssertionFailure() << "the child did not end within 30 s";
  }
  // A child ended by a signal also lands here, as it has no exit status.
  if (ended != child || !WIFEXITED(status))
    return ::testing::AssertionFailure() << "the child did not exit";
  if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "the child exited with " << WEXITSTATUS(status);
  return ::testing::AssertionSuccess();
}

namespace {
const std::string kPadding(10 * 1024, 'p');
}  // namespace

std::string PaddedLine(int Number) {
  char head[16];
  std::snprintf(head, sizeof head, "line %03d ", Number);
  return head + kPadding;
}

std::vector<std::string> PaddedLineHeads(const std::string& File) {
  std::vector<std::string> heads;
  for (const std::string& line : ReadLines(File)) {
    const std::string text = line.substr(line.find("]: ") + 3);
    const std::string head = text.substr(0, 8);
    if (text.compare(0, 5, "line ") != 0) heads.push_back(text);
    else if (text == head + " " + kPadding) heads.push_back(head);
    else heads.push_back(head + " (not whole: " + std::to_string(text.size()) + " bytes)");
  }
  return heads;
}

std::vector<std::string> LinesCutAtTheLimitThen(const std::string& File, int64_t Limit, const std::string& After) {
  const std::string text = ReadFile(File);
  const size_t probeEnd = text.find("\r\n") + 2;
  const size_t lineLength = text.find("\r\n", probeEnd) + 2 - probeEnd;  // of every padded line
  std::vector<std::string> heads{"probe"};
  for (int i = 0; static_cast<int64_t>(probeEnd + i * lineLength) < Limit; ++i)
    heads.push_back(PaddedLine(i).substr(0, 8));
  heads.push_back(After);
  return heads;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir returns entries in no particular order, so they are sorted for comparison.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace logtest
