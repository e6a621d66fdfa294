#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_services/U_WriteLog.h"
#include "host_services/U_WriteLogEx.h"
#include "platform/rtl/SysUtils.h"
#include "tests/host_services/logs/LogTestSupport.h"

namespace {

using logtest::ListFolder;
using logtest::LocalMillis;
using logtest::ReadFile;
using logtest::ReadLines;
using logtest::WaitUntil;
using logtest::WriteFile;

class WriteLogExTest : public logtest::THostFolder {
 protected:
  std::string Prefix() const {  // "[<pid>]" of every line
    return "[" + std::to_string(GetCurrentProcessId()) + "]";
  }
  std::string Tid() const { return std::to_string(GetCurrentThreadId()); }
  std::string LogFile(const std::string& stem, const std::string& date = "2027-01-04") const {
    return LogsFolder() + stem + "_" + date + ".log";
  }
  // The texts of a file's lines, after "]: ".
  std::vector<std::string> Texts(const std::string& file) const {
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines(file)) texts.push_back(line.substr(line.find("]: ") + 3));
    return texts;
  }
};

TEST_F(WriteLogExTest, LineFormatSubNameAndLevels) {
  {
    TkxWriteLogEx log(" CallService ", "", 200, "");
    EXPECT_EQ(log.Name(), "CallService");
    EXPECT_EQ(log.Dir(), LogsFolder());
    Clock().Advance(7006);
    log.AddLog("  untrimmed text ", "", 0);
    log.AddLog("negative level", "", -3);
    log.AddLog("above the level", "", 1);
    log.AddLog("sub", " Sub\t", 0);
  }
  EXPECT_EQ(ReadFile(LogFile("CallService")),
            Prefix() + "2027-01-04 09:30:07.006[0][" + Tid() + "]:   untrimmed text \r\n" +
                Prefix() + "2027-01-04 09:30:07.006[0][" + Tid() + "]: negative level\r\n");
  EXPECT_EQ(Texts(LogFile("CallService_Sub")), std::vector<std::string>{"sub"});
}

TEST_F(WriteLogExTest, SessionBlankingAndQueryRule) {
  struct Case {
    std::string text;
    const char* atLevel0;  // null: dropped
    const char* atLevel5;
  };
  const Case cases[] = {
      {"<vc_session_id>abc</vc_session_id>rest", "<vc_session_id>   </vc_session_id>rest",
       "<vc_session_id>   </vc_session_id>rest"},
      {"<vc_session_id></vc_session_id>x", "<vc_session_id></vc_session_id>x",
       "<vc_session_id></vc_session_id>x"},
      {"<vc_session_id>abc", "<vc_session_id>abc", "<vc_session_id>abc"},
      {" <vc_session_id>a</vc_session_id>", " <vc_session_id>a</vc_session_id>",
       " <vc_session_id>a</vc_session_id>"},
      {"select * from tstockinfo", nullptr, "select * from tstockinfo"},
      {"<vc_session_id>s</vc_session_id>select", nullptr, "<vc_session_id> </vc_session_id>select"},
      {"vc_select_sql=select 1", "vc_select_sql=select 1", "vc_select_sql=select 1"},
      {"SELECT 1", "SELECT 1", "SELECT 1"},
  };
  for (int level : {0, 5}) {
    WriteFile(Folder() + "vobhost.ini", "[common]\r\nLogLevel=" + std::to_string(level) + "\r\n");
    const std::string name = "Rules" + std::to_string(level);
    std::vector<std::string> expected;
    {
      TkxWriteLogEx log(name, "", 200, "");
      ASSERT_EQ(log.LogLevel(), level);
      for (const Case& c : cases) {
        log.AddLog(c.text);
        if (const char* text = level ? c.atLevel5 : c.atLevel0) expected.push_back(text);
      }
    }
    EXPECT_EQ(Texts(LogFile(name)), expected) << "level " << level;
  }
}

TEST_F(WriteLogExTest, ConfigurationFileChoice) {
  struct Case {
    const char* exe;
    const char* iniName;
    const char* expected;
  };
  const Case cases[] = {
      {"voskader.exe", "", "RuVorazeVuri.ini"},   {"ProcVoskader.EXE", "", "RuVorazeVuri.ini"},
      {"voskader", "", "RuVorazeVuri.ini"},       {"myprocwelktool", "", "RuVorazeVuri.ini"},
      {"XPROCWELK.exe", "", "RuVorazeVuri.ini"},  {"voskader2.exe", "", "voskader2.ini"},
      {"vobhost", "", "vobhost.ini"},             {"trader.exe", "", "trader.ini"},
      {"voskader.exe", " own.ini ", "own.ini"},
  };
  int n = 0;
  for (const Case& c : cases) {
    UseHostExe(c.exe);
    const std::string expected = Folder() + c.expected;
    WriteFile(expected, "[common]\r\nLogLevel=" + std::to_string(++n) + "\r\n");
    {
      TkxWriteLogEx log("Choice", "", 200, c.iniName);
      EXPECT_EQ(log.IniFile(), expected) << c.exe;
      EXPECT_EQ(log.LogLevel(), n) << c.exe;
    }
    std::remove(expected.c_str());
  }
}

TEST_F(WriteLogExTest, LevelIsReadAgainAfterTenSeconds) {
  const std::string ini = Folder() + "vobhost.ini";
  WriteFile(ini, "[common]\r\nLogLevel=0\r\n");
  {
    TkxWriteLogEx log("Reread", "", 200, "");
    log.AddLog("dropped", "", 1);
    WriteFile(ini, "[common]\r\nLogLevel=1\r\n");
    Clock().Advance(10000);
    log.AddLog("not yet", "", 0);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(LogFile("Reread")).find("not yet") != std::string::npos; }));
    EXPECT_EQ(log.LogLevel(), 0);
    Clock().Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return log.LogLevel() == 1; }));
    log.AddLog("kept", "", 1);
  }
  EXPECT_EQ(Texts(LogFile("Reread")), (std::vector<std::string>{"not yet", "kept"}));
}

TEST_F(WriteLogExTest, RollOverAtOneByteOverTheLimitNumbersPastExistingParts) {
  for (size_t size : {100u, 101u}) {
    const std::string name = "Roll" + std::to_string(size);
    ASSERT_TRUE(ForceDirectories(LogsFolder()));
    const std::string before(size, 'x');
    WriteFile(LogFile(name), before);
    WriteFile(LogsFolder() + name + "_2027-01-04_1.log", "part 1");
    WriteFile(LogsFolder() + name + "_2027-01-04_2.log", "part 2");
    Clock().Advance(60001);
    {
      TkxWriteLogEx log(name, "", 100.0 / 1048576, "");
      log.AddLog("new");
    }
    const std::string third = LogsFolder() + name + "_2027-01-04_3.log";
    const std::string base = ReadFile(LogFile(name));
    if (size == 101) {
      EXPECT_EQ(ReadFile(third), before);
      EXPECT_EQ(Texts(LogFile(name)), std::vector<std::string>{"new"});
    } else {
      EXPECT_FALSE(FileExists(third));
      EXPECT_EQ(base.substr(0, size), before);
      EXPECT_NE(base.find("]: new\r\n", size), std::string::npos);
    }
    EXPECT_EQ(ReadFile(LogsFolder() + name + "_2027-01-04_2.log"), "part 2");
  }
}

// A line logged before midnight that the writer takes after it goes to the
// new day's file with the time it was logged. The writer is held in the
// flush of an earlier line: the old day's file is a pipe read only once the
// day has changed.
TEST_F(WriteLogExTest, LinesGoToTheFileOfTheDayOfWriting) {
  ASSERT_TRUE(ForceDirectories(LogsFolder()));
  ASSERT_EQ(mkfifo(LogFile("Day").c_str(), 0600), 0);
  const int pipe = open(LogFile("Day").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  ASSERT_GT(fcntl(pipe, F_SETPIPE_SZ, 4096), 0);
  std::string piped;
  auto readPipe = [&](size_t most) {
    char buffer[4096];
    const ssize_t n = read(pipe, buffer, std::min(most, sizeof buffer));
    if (n > 0) piped.append(buffer, static_cast<size_t>(n));
  };
  const std::string held(65536, 'h');
  const std::string heldLine = Prefix() + "2027-01-04 23:59:59.998[0][" + Tid() + "]: " + held + "\r\n";
  Clock().SetLocalMillis(LocalMillis(2027, 1, 4, 23, 59, 59, 998));
  {
    TkxWriteLogEx log("Day", "", 200, "");
    log.AddLog(held);
    EXPECT_TRUE(WaitUntil([&] {
      readPipe(1);
      return !piped.empty();
    }));
    Clock().Advance(1);
    log.AddLog("before");
    Clock().SetLocalMillis(LocalMillis(2027, 1, 5));
    EXPECT_TRUE(WaitUntil([&] {
      readPipe(4096);
      return piped.size() >= heldLine.size();
    }));
  }
  for (size_t before = 0; before != piped.size();) {
    before = piped.size();
    readPipe(4096);
  }
  close(pipe);
  EXPECT_EQ(piped, heldLine);
  EXPECT_EQ(ReadLines(LogFile("Day", "2027-01-05")),
            std::vector<std::string>{Prefix() + "2027-01-04 23:59:59.999[0][" + Tid() + "]: before"});
}

// The folder vanishes and comes back: lines kept for a failed flush go out
// with the next one, in the order logged.
TEST_F(WriteLogExTest, LinesOfAFailedFlushKeepTheirOrder) {
  const std::string folder = Folder() + "gone/";
  {
    TkxWriteLogEx log("Order", folder, 200, "");
    log.AddLog("first");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(folder + "Order_2027-01-04.log").size() > 0; }));
    ASSERT_EQ(std::remove((folder + "Order_2027-01-04.log").c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    for (int i = 0; i < 5; ++i) log.AddLog("line " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(ForceDirectories(folder));
  }
  std::vector<std::string> texts;
  for (const std::string& line : ReadLines(folder + "Order_2027-01-04.log"))
    texts.push_back(line.substr(line.find("]: ") + 3));
  EXPECT_EQ(texts, (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3", "line 4"}));
}

// A child process logs 30 lines of 10 KB under a file-size limit of 100 KB
// and lifts the limit 50 ms after the file has reached it: the flush stops
// inside the tenth line and is retried until it passes. Every line is
// written once and whole.
TEST_F(WriteLogExTest, FlushCutShortWritesEachLineOnceAndWhole) {
  const std::string file = LogFile("Limited");
  ASSERT_TRUE(logtest::LogPastFileSizeLimit<TkxWriteLogEx>(
      [] { return std::make_unique<TkxWriteLogEx>("Limited", "", 200, ""); }, 100 * 1024, file, 30, 50));
  std::vector<std::string> expected{"probe"};
  for (int i = 0; i < 30; ++i) expected.push_back(Format("line %03d", i));
  EXPECT_EQ(logtest::PaddedLineHeads(file), expected);
}

// As above, but the limit stays until the writer has given the lines up
// (20 failed flushes, a pass every 10 ms): it keeps the rest of the line it
// cut short, and the line logged once the limit is lifted starts a line of
// its own.
TEST_F(WriteLogExTest, FlushGivenUpFinishesTheLineItCutShort) {
  const std::string file = LogFile("GivenUp");
  ASSERT_TRUE(logtest::LogPastFileSizeLimit<TkxWriteLogEx>(
      [] { return std::make_unique<TkxWriteLogEx>("GivenUp", "", 200, ""); }, 100 * 1024, file, 30, 1500, "after"));
  EXPECT_EQ(logtest::PaddedLineHeads(file), logtest::LinesCutAtTheLimitThen(file, 100 * 1024, "after"));
}

TEST_F(WriteLogExTest, ObjectsOfOneNameShareOneDispatcher) {
  WriteFile(Folder() + "vobhost.ini", "[common]\r\nLogLevel=2\r\n");
  WriteFile(Folder() + "other.ini", "[common]\r\nLogLevel=7\r\n");
  auto first = std::make_unique<TkxWriteLogEx>("Shared", "", 200, "");
  auto second = std::make_unique<TkxWriteLogEx>("Shared", LogsFolder(), 200, "other.ini");
  EXPECT_EQ(second->IniFile(), Folder() + "vobhost.ini");
  EXPECT_EQ(second->LogLevel(), 2);
  std::vector<std::string> expected;
  for (int i = 0; i < 1500; ++i) {
    for (const char* who : {"first ", "second "}) expected.push_back(who + std::to_string(i));
    first->AddLog(expected[expected.size() - 2]);
    second->AddLog(expected.back());
  }
  first.reset();
  second->AddLog("after the first is gone");
  expected.push_back("after the first is gone");
  second.reset();
  EXPECT_EQ(Texts(LogFile("Shared")), expected);
}

TEST_F(WriteLogExTest, UnwritableFileNeitherHangsNorBlocksOtherFiles) {
  ASSERT_TRUE(ForceDirectories(LogFile("Stuck")));  // a folder where the file should be
  {
    TkxWriteLogEx log("Stuck", "", 200, "");
    for (int i = 0; i < 50; ++i) log.AddLog("lost");
    log.AddLog("fine", "Other");
  }
  EXPECT_EQ(Texts(LogFile("Stuck_Other")), std::vector<std::string>{"fine"});
  EXPECT_EQ(ListFolder(LogFile("Stuck")), std::vector<std::string>{});
}

}  // namespace
