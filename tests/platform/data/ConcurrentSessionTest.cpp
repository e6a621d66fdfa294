#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/data/DbSession.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

// Calls on one session from several threads at once each run whole: every
// query reads its own rows, whatever the other threads run meanwhile.
TEST(ConcurrentSession, QueriesAndStatementsFromSeveralThreadsOnOneSession) {
  TScratchDatabase db;
  db.Run("create table t (code integer, name varchar(20));"
         "create table w (code integer)");
  for (int i = 0; i < 50; ++i) db.Run("insert into t values (" + IntToStr(i) + ", 'n" + IntToStr(i) + "')");
  std::unique_ptr<TDbSession> session = OpenDbSession(db.ConnectionString());
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const int code = (t * kRounds + round) % 50;
        const TDbRows rows = session->Query("select name from t where code >= ? order by code", {Variant(code)});
        if (rows.Rows.size() != static_cast<size_t>(50 - code) || rows.Rows[0][0].AsString() != "n" + IntToStr(code))
          ++wrong[t];
        std::unique_ptr<TDbCursor> cursor = session->OpenCursor("select code from t where code = ?", {Variant(code)});
        if (!cursor->Next() || cursor->Row()[0].AsInteger() != code || cursor->Next()) ++wrong[t];
        session->Execute("insert into w values (?)", {Variant(code)});
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_EQ(session->Query("select count(*) from w", {}).Rows[0][0].AsInteger(), kThreads * kRounds);
}

}  // namespace
