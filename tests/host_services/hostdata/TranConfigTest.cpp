/*
 * Checks how settings are read from and written to the topconfigure table, what is logged when the
 * SQL fails, and the conversion of hhmmss times to seconds. Each test gets a new database and log
 * folder. The code under test works through Query and Log, while Exec and Rows open queries of
 * their own to prepare and inspect the table.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_services/U_TranConfig.h"
#include "host_services/U_WriteLog.h"
#include "peers/host/hostdb/HostDatabase.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"

namespace {

class TranConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = TestTempFolder() + "kx_cfg_test_" + IntToStr(getpid());
    FPath = base + ".db";
    FLogDir = base + "_logs/";
    Query.SetConnectionString(CreateHostDatabase(FPath));
    Log = std::make_unique<TKxWriteLog>("cfgtest", FLogDir, 100);
  }
  void TearDown() override {
    // Closes the log before its folder is removed. After LogText the pointer is already null,
    // which reset accepts.
    Log.reset();
    std::filesystem::remove_all(FLogDir);
    std::remove(FPath.c_str());
  }
  void Exec(const std::string& sql) {
    TADOQuery q(nullptr);
    q.SetConnectionString(HostConnectionString(FPath));
    q.SQL().SetText(sql);
    q.ExecSQL();
  }
  // The whole table as one text, in key order: commas between fields and a semicolon after each
  // row, so an empty table gives "".
  std::string Rows() {
    TADOQuery q(nullptr);
    q.SetConnectionString(HostConnectionString(FPath));
    q.SQL().SetText("select * from topconfigure order by vc_key_no1, vc_key_no2");
    q.Open();
    std::string out;
    for (; !q.Eof(); q.Next()) {
      for (int i = 0; i < q.FieldCount(); ++i) out += (i ? "," : "") + q.Fields(i).AsString();
      out += ";";
    }
    return out;
  }
  // Everything the log wrote (the log is closed first).
  std::string LogText() {
    // Log is null from here on, so a test calls LogText after its last use of Log.get().
    Log.reset();
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(FLogDir)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << file.rdbuf();
      text += ss.str();
    }
    return text;
  }
  std::string FPath, FLogDir;
  TADOQuery Query{nullptr};
  std::unique_ptr<TKxWriteLog> Log;
};

TEST_F(TranConfigTest, MissingSettingGivesTheDefaultAndSetInsertsIt) {
  EXPECT_EQ(Tran_GetConfig("pelqvobreporttask", "collectinterval", "1", Log.get(), &Query), "1");
  Tran_SetConfig("pelqvobreporttask", "collectinterval", "5", Log.get(), &Query);
  EXPECT_EQ(Rows(), "-1,1000,pelqvobreporttask,collectinterval,5,1;");
  EXPECT_EQ(Tran_GetConfig("pelqvobreporttask", "collectinterval", "1", Log.get(), &Query), "5");
}

// The 7, 8 and '0' must survive: an update leaves them alone, whereas a newly inserted row would
// carry -1, 1000 and 1.
TEST_F(TranConfigTest, SetUpdatesOnlyTheValueOfItsRow) {
  Exec("insert into topconfigure values (7, 8, 'task', 'a', 'old', '0')");
  Exec("insert into topconfigure values (7, 8, 'task', 'b', 'other', '0')");
  Tran_SetConfig("task", "a", "new", Log.get(), &Query);
  EXPECT_EQ(Rows(), "7,8,task,a,new,0;7,8,task,b,other,0;");
}

TEST_F(TranConfigTest, QuotesInKeysAndValuesAreKeptLiterally) {
  // Pasted unescaped into a where clause, this key would end the literal early and add a condition
  // that is true for every row. The look-up of "other" must therefore give its default, and the
  // second write must change the one row, not add another.
  Tran_SetConfig("it's", "x' or '1'='1", "a'b", Log.get(), &Query);
  EXPECT_EQ(Tran_GetConfig("it's", "x' or '1'='1", "", Log.get(), &Query), "a'b");
  EXPECT_EQ(Tran_GetConfig("it's", "other", "dflt", Log.get(), &Query), "dflt");
  Tran_SetConfig("it's", "x' or '1'='1", "c'd", Log.get(), &Query);
  EXPECT_EQ(Rows(), "-1,1000,it's,x' or '1'='1,c'd,1;");
}

TEST_F(TranConfigTest, FailedSelectIsLoggedAndThenReachesTheCaller) {
  Exec("drop table topconfigure");
  EXPECT_THROW(Tran_GetConfig("k1", "k2", "d", Log.get(), &Query), Exception);
  EXPECT_THROW(Tran_SetConfig("k1", "k2", "v", Log.get(), &Query), Exception);
  const std::string log = LogText();
  EXPECT_NE(log.find("[Tran_GetConfig]:sql查询出错，sql =  select VC_KEY_VALUE from topconfigure a where "
                     "a.vc_key_no1 = 'k1' and a.vc_key_no2 = 'k2';  错误信息:"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[Tran_SetConfig]:sql查询出错，sql = "), std::string::npos);
  // Tran_SetConfig fails in its look-up select, before it reaches the insert that would log this
  // other message.
  EXPECT_EQ(log.find("sql执行出错"), std::string::npos);
}

TEST_F(TranConfigTest, FailedInsertIsLoggedOnly) {
  // The trigger lets the look-up succeed and makes just the insert fail, with "refused" as the
  // error text. Tran_SetConfig then returns normally.
  Exec("create trigger refuse before insert on topconfigure begin select raise(abort, 'refused'); end");
  Tran_SetConfig("k1", "k2", "v", Log.get(), &Query);
  EXPECT_EQ(Rows(), "");
  EXPECT_NE(LogText().find("[Tran_SetConfig]:sql执行出错，sql =  insert into topconfigure(L_ROLE_ID,L_OPERATOR_NO,"
                           "VC_KEY_NO1,Vc_Key_No2,VC_KEY_VALUE,c_Key_Status) values(-1,1000,'k1','k2','v' ,'1');  "
                           "错误信息:refused"),
            std::string::npos);
}

TEST(HhmmssToSecondsTest, ClockTimes) {
  // For example, 93015 is 9:30:15, and 9*3600 + 30*60 + 15 = 34215.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {235959, 86399}, {130000, 46800}, {93015, 34215}, {59, 59}};
  for (const auto& [hhmmss, seconds] : cases) EXPECT_EQ(HhmmssToSeconds(hhmmss), seconds) << hhmmss;
}

}  // namespace
