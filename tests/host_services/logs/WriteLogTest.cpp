#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_services/U_WriteLog.h"
#include "platform/rtl/SysUtils.h"
#include "tests/host_services/logs/LogTestSupport.h"

namespace {

using logtest::ListFolder;
using logtest::LocalMillis;
using logtest::ReadFile;
using logtest::ReadLines;
using logtest::WaitUntil;
using logtest::WriteFile;

constexpr double kHundredBytes = 100.0 / 1048576;  // a limit of exactly 100 bytes

class WriteLogTest : public logtest::THostFolder {
 protected:
  std::string Tid() const { return std::to_string(GetCurrentThreadId()); }
  std::string LogFile(const std::string& stem, const std::string& date = "2027-01-04") const {
    return LogsFolder() + stem + "_" + date + ".log";
  }
};

TEST_F(WriteLogTest, LineFormatAndFileNames) {
  {
    TKxWriteLog log("  TaskLog \t", "", 100);
    EXPECT_EQ(log.Dir(), LogsFolder());
    EXPECT_EQ(log.Name(), "TaskLog");
    Clock().Advance(7006);
    log.AddLog("  [TTaskMain.Run] 开始 \r\n", "", 0);
    Clock().Advance(13 * 3600000);
    log.AddLog("[X] sub", " Part ", 0);
  }
  EXPECT_EQ(ReadFile(LogFile("TaskLog")),
            "093007.006[0][" + Tid() + "]: [TTaskMain.Run] 开始\r\n");
  EXPECT_EQ(ReadFile(LogFile("TaskLog_Part")), "223007.006[0][" + Tid() + "]: [X] sub\r\n");
}

TEST_F(WriteLogTest, NameAndFolderDefaults) {
  const std::string nested = Folder() + "a/b/c";
  {
    TKxWriteLog blank(" \t ", "", 100);
    TKxWriteLog placed("Placed", "  " + nested + " ", 100);
    EXPECT_EQ(blank.Name(), "WriteLog");
    EXPECT_EQ(placed.Dir(), nested + "/");
    blank.AddLog("one");
    placed.AddLog("two");
  }
  EXPECT_EQ(ReadLines(LogFile("WriteLog")).size(), 1u);
  EXPECT_EQ(ReadLines(nested + "/Placed_2027-01-04.log").size(), 1u);
}

TEST_F(WriteLogTest, LevelFromHostIniFiltersLines) {
  struct Case {
    const char* ini;  // LogLevel of section WriteLog; null: no ini file
    int level;
    bool written;
  };
  const Case cases[] = {{nullptr, 0, true}, {nullptr, 1, false}, {"2", 2, true},
                        {"2", 3, false},    {"-1", 0, false},    {"abc", 0, true},
                        {"abc", 1, false}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string ini = Folder() + "RuVorazeVuri.ini";
    std::remove(ini.c_str());
    if (c.ini) WriteFile(ini, "[common]\r\nLogLevel=9\r\n[WriteLog]\r\nLogLevel=" + std::string(c.ini) + "\r\n");
    const std::string name = "Level" + std::to_string(n++);
    {
      TKxWriteLog log(name, "", 100);
      log.AddLog("line", "", c.level);
    }
    EXPECT_EQ(ReadLines(LogFile(name)).size(), c.written ? 1u : 0u)
        << "ini " << (c.ini ? c.ini : "absent") << ", level " << c.level;
  }
}

// A line logged before midnight and written after it goes to the new day's
// file with the time it was logged: the writer cannot write before the
// folder is back.
TEST_F(WriteLogTest, LinesGoToTheFileOfTheDayOfWriting) {
  const std::string folder = Folder() + "gone/";
  Clock().SetLocalMillis(LocalMillis(2027, 1, 4, 23, 59, 59, 999));
  {
    TKxWriteLog log("Day", folder, 100);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    log.AddLog("before");
    Clock().SetLocalMillis(LocalMillis(2027, 1, 5));
    ASSERT_TRUE(ForceDirectories(folder));
    log.AddLog("after");
  }
  EXPECT_FALSE(FileExists(folder + "Day_2027-01-04.log"));
  EXPECT_EQ(ReadLines(folder + "Day_2027-01-05.log"),
            (std::vector<std::string>{"235959.999[0][" + Tid() + "]: before", "000000.000[0][" + Tid() + "]: after"}));
}

TEST_F(WriteLogTest, RollOverAtOneByteOverTheLimitNumbersPastExistingParts) {
  struct Case {
    size_t size;
    bool rolled;
  };
  for (const Case c : {Case{100, false}, Case{101, true}}) {
    const std::string name = "Roll" + std::to_string(c.size);
    ASSERT_TRUE(ForceDirectories(LogsFolder()));
    const std::string before(c.size, 'x');
    WriteFile(LogFile(name), before);
    WriteFile(LogsFolder() + name + "_2027-01-04_1.log", "part 1");
    WriteFile(LogsFolder() + name + "_2027-01-04_2.log", "part 2");
    Clock().Advance(60001);  // the first line checks the size
    {
      TKxWriteLog log(name, "", kHundredBytes);
      log.AddLog("new");
    }
    const std::string third = LogsFolder() + name + "_2027-01-04_3.log";
    const std::string base = ReadFile(LogFile(name));
    const std::string line = "[0][" + Tid() + "]: new\r\n";
    if (c.rolled) {
      EXPECT_EQ(ReadFile(third), before);
      EXPECT_EQ(base.substr(10), line);
    } else {
      EXPECT_FALSE(FileExists(third));
      EXPECT_EQ(base.substr(0, c.size), before);
      EXPECT_EQ(base.substr(c.size + 10), line);
    }
    EXPECT_EQ(ReadFile(LogsFolder() + name + "_2027-01-04_2.log"), "part 2");
  }
}

TEST_F(WriteLogTest, RollNumberingRestartsEachDayAndSizeIsCheckedOncePerMinute) {
  ASSERT_TRUE(ForceDirectories(LogsFolder()));
  WriteFile(LogFile("Days"), std::string(101, 'x'));
  const std::string longText(120, 'y');
  Clock().Advance(60001);
  TKxWriteLog log("Days", "", kHundredBytes);
  auto written = [&](const std::string& file, const std::string& text) {
    return WaitUntil([&] { return ReadFile(file).find(text) != std::string::npos; });
  };
  log.AddLog("a" + longText);  // rolls the 101 bytes to part 1
  ASSERT_TRUE(written(LogFile("Days"), "a" + longText));
  log.AddLog("b");  // over the limit, but checked less than a minute ago
  ASSERT_TRUE(written(LogFile("Days"), "b"));
  EXPECT_EQ(ListFolder(LogsFolder()),
            (std::vector<std::string>{"Days_2027-01-04.log", "Days_2027-01-04_1.log"}));

  Clock().SetLocalMillis(LocalMillis(2027, 1, 5, 8));
  log.AddLog("c" + longText);
  ASSERT_TRUE(written(LogFile("Days", "2027-01-05"), "c" + longText));
  Clock().Advance(60001);
  log.AddLog("d");
  ASSERT_TRUE(written(LogFile("Days", "2027-01-05"), "d"));
  EXPECT_EQ(ListFolder(LogsFolder()),
            (std::vector<std::string>{"Days_2027-01-04.log", "Days_2027-01-04_1.log",
                                      "Days_2027-01-05.log", "Days_2027-01-05_1.log"}));
  EXPECT_NE(ReadFile(LogsFolder() + "Days_2027-01-05_1.log").find("c" + longText), std::string::npos);
}

// The folder vanishes and comes back while the writer retries: every line
// is written once, in the order logged. A line is retried 20 times 10 ms
// apart, so a folder back within 150 ms is back before any line is given up.
TEST_F(WriteLogTest, RetriedLinesKeepTheirOrder) {
  const std::string folder = Folder() + "gone/";
  {
    TKxWriteLog log("Order", folder, 100);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    for (int i = 0; i < 5; ++i) log.AddLog("line " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(ForceDirectories(folder));
  }
  std::vector<std::string> texts;
  for (const std::string& line : ReadLines(folder + "Order_2027-01-04.log"))
    texts.push_back(line.substr(line.find("]: ") + 3));
  EXPECT_EQ(texts, (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3", "line 4"}));
  EXPECT_FALSE(FileExists(folder + "Order_WriteLogError_2027-01-04.log"));
}

// A child process logs 120 lines of 10 KB under a file-size limit of 200 KB
// and lifts the limit 50 ms after the file has reached it: the flush at 1 MB
// fails and is retried until it passes. Every line is written once.
TEST_F(WriteLogTest, LinesOfAFlushThatFailsAndThenPassesAreWrittenOnce) {
  constexpr int kLines = 120;
  constexpr int64_t kLimit = 200 * 1024;
  const std::string file = LogFile("Limited");
  // Once the probe is out the writer pauses, and the lines reach it in one batch.
  ASSERT_TRUE(logtest::LogPastFileSizeLimit<TKxWriteLog>(
      [] { return std::make_unique<TKxWriteLog>("Limited", "", 100); }, kLimit, file, kLines, 50));
  std::vector<std::string> heads, expected{"probe"};
  for (const std::string& line : ReadLines(file)) heads.push_back(line.substr(line.find("]: ") + 3, 8));
  for (int i = 0; i < kLines; ++i) expected.push_back(Format("line %03d", i));
  std::vector<std::string> repeated;
  for (size_t i = 1; i < heads.size(); ++i)
    if (heads[i] == heads[i - 1]) repeated.push_back(heads[i]);
  EXPECT_EQ(repeated, std::vector<std::string>{});
  EXPECT_EQ(heads, expected);
  EXPECT_FALSE(FileExists(LogFile("Limited_WriteLogError")));
}

// As above, but the limit stays until the writer has given the lines up
// (20 attempts 10 ms apart): it keeps the rest of the line it cut short, and
// the line logged once the limit is lifted starts a line of its own.
TEST_F(WriteLogTest, FlushGivenUpFinishesTheLineItCutShort) {
  const std::string file = LogFile("GivenUp");
  ASSERT_TRUE(logtest::LogPastFileSizeLimit<TKxWriteLog>(
      [] { return std::make_unique<TKxWriteLog>("GivenUp", "", 100); }, 200 * 1024, file, 120, 1500, "after"));
  EXPECT_EQ(logtest::PaddedLineHeads(file), logtest::LinesCutAtTheLimitThen(file, 200 * 1024, "after"));
}

TEST_F(WriteLogTest, RollOverThatCannotMoveTheFileKeepsTheLines) {
  ASSERT_TRUE(ForceDirectories(LogsFolder() + "Held_2027-01-04_1.log"));  // blocks the rename
  WriteFile(LogFile("Held"), std::string(101, 'x'));
  Clock().Advance(60001);
  {
    TKxWriteLog log("Held", "", kHundredBytes);
    for (int i = 0; i < 3; ++i) log.AddLog("kept " + std::to_string(i));
  }
  const std::vector<std::string> lines = ReadLines(LogFile("Held"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("]: kept 2"), std::string::npos);
  EXPECT_FALSE(FileExists(LogFile("Held_WriteLogError")));
}

// A text table packet: 3 columns (a, b, c), 2 rows.
const std::string kPacket = std::string("    3\x01         2\x01") + "a\x01" "b\x01" "c\x01" +
                            "1\x01" "secret\x01" "x\x01" + "2\x01" "pw\x01" "yy\x01";

TEST(MaskLogColumnsTest, MasksEveryValueOfTheNamedColumns) {
  struct Case {
    std::string text, masks, expected;
  };
  const std::string maskedB = std::string("    3\x01         2\x01") + "a\x01" "b\x01" "c\x01" +
                              "1\x01" "******\x01" "x\x01" + "2\x01" "**\x01" "yy\x01";
  const std::string maskedAC = std::string("    3\x01         2\x01") + "a\x01" "b\x01" "c\x01" +
                               "*\x01" "secret\x01" "*\x01" + "*\x01" "pw\x01" "**\x01";
  const Case cases[] = {
      {kPacket, "b", maskedB},
      {"[Push] " + kPacket, "b", "[Push] " + maskedB},
      {kPacket, "c,a", maskedAC},
      {kPacket, "zz", kPacket},                     // not a column
      {kPacket, "", kPacket},
      {"no packet here", "b", "no packet here"},
      {"one\x01 separator", "b", "one\x01 separator"},
      {std::string("    3\x01         0\x01a\x01b\x01c\x01"), "b",
       std::string("    3\x01         0\x01a\x01b\x01c\x01")},  // no rows
      {std::string("    3\x01  nan\x01a\x01b\x01c\x01v\x01"), "b",
       std::string("    3\x01  nan\x01a\x01b\x01c\x01v\x01")},  // row count not a number
  };
  for (const Case& c : cases) EXPECT_EQ(MaskLogColumns(c.text, c.masks), c.expected) << c.masks;
}

TEST_F(WriteLogTest, MaskListAppliesToTheWrittenLine) {
  {
    TKxWriteLog log("Masked", "", 100);
    log.AddLog("[Push] " + kPacket, "", 0, "b");
  }
  const std::string text = ReadFile(LogFile("Masked"));
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_NE(text.find("1\x01******\x01x\x01" "2\x01**\x01yy"), std::string::npos);
}

// A burst's lines come between the lines logged one by one before and
// after it, in order, each with the time it was added and trimmed like any
// line; a log whose level leaves out level 0 writes none of them.
TEST_F(WriteLogTest, ABurstWritesEveryLineInOrderWithItsOwnTime) {
  const int kLines = 2500;  // two full hand-overs and a rest
  {
    TKxWriteLog log("Burst", "", 100);
    log.AddLog("before");
    {
      TKxWriteLog::TBurst burst(&log);
      for (int i = 0; i < kLines; ++i) {
        if (i == 1500) Clock().Advance(1000);
        burst.AddLog(" row ", std::to_string(i) + "\t");
      }
    }
    log.AddLog("after");
  }
  const std::vector<std::string> lines = ReadLines(LogFile("Burst"));
  ASSERT_EQ(lines.size(), kLines + 2u);
  const std::string prefix = "[0][" + Tid() + "]: ";
  EXPECT_EQ(lines.front(), "093000.000" + prefix + "before");
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(lines[i + 1], (i < 1500 ? "093000.000" : "093001.000") + prefix + "row " + std::to_string(i));
  EXPECT_EQ(lines.back(), "093001.000" + prefix + "after");

  WriteFile(Folder() + "RuVorazeVuri.ini", "[WriteLog]\r\nLogLevel=-1\r\n");
  {
    TKxWriteLog quiet("Quiet", "", 100);
    TKxWriteLog::TBurst burst(&quiet);
    burst.AddLog("row ", "1");
  }
  EXPECT_EQ(ReadLines(LogFile("Quiet")).size(), 0u);
}

// A thread that logs to the file of its open burst, plainly, through
// another object of the name or into a second burst, hands the burst's
// lines over first: its lines keep the order it logged them in.
TEST_F(WriteLogTest, LinesOfTheThreadOfAnOpenBurstKeepTheirOrder) {
  {
    TKxWriteLog log("Mixed", "", 100);
    TKxWriteLog same("Mixed", "", 100);
    TKxWriteLog other("Other", "", 100);
    TKxWriteLog::TBurst outer(&log);
    outer.AddLog("", "1");
    log.AddLog("2");
    outer.AddLog("", "3");
    same.AddLog("4");
    {
      TKxWriteLog::TBurst inner(&same);
      inner.AddLog("", "5");
      other.AddLog("elsewhere");
      outer.AddLog("", "6");
      inner.AddLog("", "7");
    }
    outer.AddLog("", "8");
  }
  std::vector<std::string> texts;
  for (const std::string& line : ReadLines(LogFile("Mixed"))) texts.push_back(line.substr(line.find("]: ") + 3));
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

// The writer hands written lines back for reuse: a later line carries
// nothing of an earlier one (sub-name, mask list).
TEST_F(WriteLogTest, LaterLinesCarryNothingOfEarlierOnes) {
  TKxWriteLog log("Reused", "", 100);
  for (int i = 0; i < 3; ++i) {
    log.AddLog("[Push] " + kPacket, "Sub", 0, "b");
    ASSERT_TRUE(logtest::WaitUntil([&] { return ReadLines(LogFile("Reused_Sub")).size() == i + 1u; }));
    log.AddLog("plain " + kPacket);
    ASSERT_TRUE(logtest::WaitUntil([&] { return ReadLines(LogFile("Reused")).size() == i + 1u; }));
  }
  for (const std::string& line : ReadLines(LogFile("Reused"))) EXPECT_NE(line.find("secret"), std::string::npos);
  for (const std::string& line : ReadLines(LogFile("Reused_Sub"))) EXPECT_EQ(line.find("secret"), std::string::npos);
}

TEST_F(WriteLogTest, FailingFileGivesOneErrorLinePerDroppedLine) {
  ASSERT_TRUE(ForceDirectories(LogFile("Blocked")));  // a folder where the file should be
  {
    TKxWriteLog log("Blocked", "", 100);
    for (int i = 0; i < 3; ++i) log.AddLog("lost " + std::to_string(i));
  }
  const std::vector<std::string> errors = ReadLines(LogFile("Blocked_WriteLogError"));
  ASSERT_EQ(errors.size(), 3u);
  for (const std::string& line : errors) EXPECT_NE(line.find("]: WriteLog失败:"), std::string::npos) << line;
}

TEST_F(WriteLogTest, FailingErrorFileEndsWithoutLoop) {
  ASSERT_TRUE(ForceDirectories(LogFile("Stuck")));
  ASSERT_TRUE(ForceDirectories(LogFile("Stuck_WriteLogError")));
  {
    TKxWriteLog log("Stuck", "", 100);
    log.AddLog("lost");
    log.AddLog("lost too");
  }
  EXPECT_EQ(ListFolder(LogsFolder()),
            (std::vector<std::string>{"Stuck_2027-01-04.log", "Stuck_WriteLogError_2027-01-04.log"}));
}

TEST_F(WriteLogTest, ObjectsOfOneNameShareTheFileAndWriteEverythingQueued) {
  auto first = std::make_unique<TKxWriteLog>("Shared", "", 100);
  auto second = std::make_unique<TKxWriteLog>("Shared", LogsFolder(), 100);
  for (int i = 0; i < 2000; ++i) {
    first->AddLog("first " + std::to_string(i));
    second->AddLog("second " + std::to_string(i));
  }
  first.reset();
  second->AddLog("after the first is gone");
  second.reset();
  const std::vector<std::string> lines = ReadLines(LogFile("Shared"));
  ASSERT_EQ(lines.size(), 4001u);
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(lines[2 * i].substr(lines[2 * i].find("]: ")), "]: first " + std::to_string(i));
    EXPECT_EQ(lines[2 * i + 1].substr(lines[2 * i + 1].find("]: ")), "]: second " + std::to_string(i));
  }
  EXPECT_NE(lines.back().find("after the first is gone"), std::string::npos);
}

}  // namespace
