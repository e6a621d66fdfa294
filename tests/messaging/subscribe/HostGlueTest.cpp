// The host glue of the messaging client: which ini file holds the host's log
// level, the host log's level rule, the host's own ini values and the
// loader's failures.
#include "messaging/uHostLog.h"
#include "messaging/uHostSecurity.h"
#include "messaging/uHostUtils.h"
#include "messaging/V9ADI.h"
#include "platform/rtl/SysUtils.h"
#include "tests/messaging/subscribe/SubscribeFixture.h"

namespace subscribe_test {
namespace {

TEST(HostGlueTest, HostIniFileName) {
  const struct {
    const char *Exe, *Ini;
  } cases[] = {
      {"/h/VOSKADER.EXE", "/h/RuVorazeVuri.ini"},
      {"/h/voskader.exe", "/h/RuVorazeVuri.ini"},
      {"/h/hostproc", "/h/RuVorazeVuri.ini"},
      {"/Proc/x/host.exe", "/Proc/x/RuVorazeVuri.ini"},
      {"/h/other.exe", "/h/other.ini"},
      {"/h/other", "/h/other.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Ini, HostIniFileNameFor(c.Exe)) << c.Exe;
}

TEST(HostGlueTest, LevelRuleAndHostLogLines) {
  THostFolder host;
  // The name is fixed at its first use in the process, maybe by an earlier test.
  const std::filesystem::path ini = GetHostIniFileName();
  std::filesystem::create_directories(ini.parent_path());
  std::filesystem::remove(ini);
  EXPECT_EQ(0, GetHostLogLevel());  // no key
  WriteHostLogLevel(0, "zero");
  WriteHostLogLevel(1, "one");
  std::ofstream(ini) << "[common]\nLogLevel=-1\n";
  EXPECT_EQ(-1, GetHostLogLevel());  // read again at every call
  WriteHostLogLevel(0, "hidden");
  WriteHostLog("plain");
  std::filesystem::remove(ini);
  EXPECT_EQ((std::vector<std::string>{"zero", "plain"}), host.HostLog());
}

TEST(HostGlueTest, HostOwnIniValuesWithDefaults) {
  THostFolder host;
  EXPECT_EQ("1", ReadHostIniString("v9adi", "if_error_log", "1"));
  host.Write("testhost.ini", "[V9ADI]\nif_error_log = 0\n");
  EXPECT_EQ("0", ReadHostIniString("v9adi", "if_error_log", "1"));
  EXPECT_EQ("0", ReadHostIniString("v9adi", "writedata", "0"));
}

TEST(HostGlueTest, MissingSecurityExportNamesTheHostFile) {
  THostFolder host;
  try {
    GetSecurityLevel();
    FAIL() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ("testhost文件中未找到函数GetSecurityLevel", e.Message());
  }
}

TEST(HostGlueTest, MissingMiddlewareLibraryOrExport) {
  THostFolder host;
  try {
    GetV9AdiProc("NoSuchExport");
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ("V9ADI.dll中找不到函数NoSuchExport", e.Message());
  }
}

TEST(HostGlueTest, ClientCannotBeMadeWithoutTheMiddlewareLibrary) {
  if (GetModuleHandle("V9ADI.dll")) GTEST_SKIP() << "loaded by an earlier test of this process";
  THostFolder host;
  SetModuleFolder(host.Folder());  // a folder without the library
  try {
    TSubscribe client(nullptr);
    FAIL() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ("V9ADI.dll找不到", e.Message());
  }
}

}  // namespace
}  // namespace subscribe_test
