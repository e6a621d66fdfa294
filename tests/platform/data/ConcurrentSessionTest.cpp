#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/data/DatabaseServices.h"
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

// Two connections to one file (the host's and the task's) writing at once:
// a procedure reads, then writes on what it read; the second writer waits
// for the first instead of failing with "database is locked", and no call
// is lost or works on a stale read.
TEST(ConcurrentSession, TwoConnectionsWritingAtOnceWaitForEachOtherAndLoseNothing) {
  RegisterStoredProcedure("sp_test_next", [](TDbSession& session, const std::vector<Variant>& in) {
    const TDbRows last = session.Query("select nvl(max(n), 0) from seq", {});
    session.Execute("insert into seq (n, writer) values (?, ?)",
                    {Variant(last.Rows[0][0].AsInteger() + 1), in.at(0)});
    return Variant(int32_t{0});
  });
  for (const char* journal : {"wal", "delete"}) {
    SCOPED_TRACE(journal);
    TScratchDatabase db;
    db.Run(std::string("pragma journal_mode = ") + journal +
           ";create table seq (n integer primary key, writer integer)");
    constexpr int kWriters = 2;
    constexpr int kCalls = 150;
    std::vector<std::string> failures(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        try {
          std::unique_ptr<TDbSession> session = OpenDbSession(db.ConnectionString());
          for (int call = 0; call < kCalls; ++call) {
            // Reads between the writes, as the task's cycle does.
            session->Query("select count(*) from seq", {});
            session->CallProcedure("sp_test_next", {Variant(w)});
          }
        } catch (const std::exception& e) {
          failures[w] = e.what();
        }
      });
    }
    for (std::thread& writer : writers) writer.join();
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], "") << "writer " << w;
    const TDbRows rows =
        OpenDbSession(db.ConnectionString())->Query("select count(*), max(n), count(distinct writer) from seq", {});
    EXPECT_EQ(rows.Rows[0][0].AsInteger(), kWriters * kCalls);
    EXPECT_EQ(rows.Rows[0][1].AsInteger(), kWriters * kCalls) << "each call numbered after the last";
    EXPECT_EQ(rows.Rows[0][2].AsInteger(), kWriters);
  }
  UnregisterStoredProcedure("sp_test_next");
}

}  // namespace
