/*
 * Writes a small ini file for each test and checks how TIniFile looks entries up, falls back to
 * defaults and changes single values without disturbing others.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/rtl/IniFiles.h"
#include "platform/vcl/TestFolder.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so two tests of this fixture do not share a
    // file.
    path_ = TestTempFolder() + "ini_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // Binary mode keeps the \r\n line ends exactly as written here.
    std::ofstream out(path_, std::ios::binary);
    out << "; comment\r\n"
           "[WriteLog]\r\n"
           "  LogLevel =  3  \r\n"
           "LogLevel=9\r\n"
           "Name=\"quoted value\"\r\n"
           "bad=abc\r\n"
           "\r\n"
           "[Common]\r\n"
           "loglevel=1\r\n";
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
};

}  // namespace

TEST_F(IniFileTest, LookupRules) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("writelog", "LOGLEVEL", "x"), "3");  // case folded, trimmed, first wins
  EXPECT_EQ(ini.ReadString("COMMON", "LogLevel", "x"), "1");
  EXPECT_EQ(ini.ReadString("WriteLog", "Name", ""), "quoted value");
  EXPECT_EQ(ini.ReadString("WriteLog", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Missing", "LogLevel", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("WriteLog", "bad", 7), 7);
  // A file that does not exist reads as an empty one: the default comes back and nothing is
  // raised.
  EXPECT_EQ(TIniFile(path_ + ".absent").ReadString("a", "b", "d"), "d");
  EXPECT_EQ(GetPrivateProfileInt("WriteLog", "LogLevel", 0, path_), 3);
}

TEST_F(IniFileTest, WriteKeepsOtherEntries) {
  TIniFile ini(path_);
  ini.WriteString("WriteLog", "loglevel", "5");
  ini.WriteString("Common", "New", "n");
  ini.WriteString("Fresh", "k", "v");
  // The section holds LogLevel twice, as 3 and 9. Reading 5 shows that the write changed the entry
  // that lookups find.
  EXPECT_EQ(ini.ReadString("WriteLog", "LogLevel", ""), "5");
  EXPECT_EQ(ini.ReadString("WriteLog", "Name", ""), "quoted value");
  EXPECT_EQ(ini.ReadString("Common", "New", ""), "n");
  EXPECT_EQ(ini.ReadString("Common", "loglevel", ""), "1");
  EXPECT_EQ(ini.ReadString("Fresh", "k", ""), "v");
}
