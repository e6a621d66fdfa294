#include "tests/host_services/logs/LogTestSupport.h"

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/vcl/TestFolder.h"

namespace logtest {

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
  std::string pattern = TestTempFolder() + "kxlogs_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  FFolder = pattern + "/";
  FSavedExePath = GetHostExePath();
  UseHostExe("vobhost");
  FClock = std::make_unique<TManualClock>(LocalMillis(2027, 1, 4, 9, 30));
  SetProcessClock(FClock.get());
}

void THostFolder::TearDown() {
  SetProcessClock(nullptr);
  FClock.reset();
  SetHostExePath(FSavedExePath);
  nftw(
      FFolder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void THostFolder::UseHostExe(const std::string& exeName) { SetHostExePath(FFolder + exeName); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

std::vector<std::string> ReadLines(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "last line of " << path << " has no CR LF";
  return lines;
}

bool WaitUntil(const std::function<bool()>& Condition) {
  for (int i = 0; i < 3000; ++i) {
    if (Condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Condition();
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
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace logtest
