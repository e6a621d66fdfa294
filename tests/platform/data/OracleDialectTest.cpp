/*
 * Runs Oracle-style SQL through a TADOQuery on a scratch database and compares the rows, then
 * calls RewriteOracleSql directly to fix which texts pass unchanged and which are refused. The
 * fixture creates and fills three small tables before each test. Its Run helper reuses one query
 * object and flattens the result to a string, so a case needs just a statement and its expected
 * text. The database clock is set outside the fixture's members, so it has to be put back after a
 * test that replaces it.
 */
#include <gtest/gtest.h>

#include "platform/data/ADODB.h"
#include "platform/data/DatabaseServices.h"
#include "platform/data/OracleDialect.h"
#include "platform/rtl/DateTime.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

// Rows of a result as "v1,v2;v1,v2;" (NULL as the empty text).
std::string RowsOf(TADOQuery& q) {
  std::string out;
  for (q.First(); !q.Eof(); q.Next()) {
    // The comma goes before each field but the first, so a row ('c', NULL) reads "c,;" and a
    // result without rows reads "".
    for (int i = 0; i < q.FieldCount(); ++i) out += (i ? "," : "") + q.Fields(i).AsString();
    out += ";";
  }
  return out;
}

class OracleDialectTest : public ::testing::Test {
 protected:
  // Code 'c' has no row in det, which is what tells an outer join from an inner one. 'a' and 'b'
  // share combi 1 but differ in day, so a condition on the day keeps just one of them.
  void SetUp() override {
    Db.Run(
        "create table acc (code varchar(10), combi integer);"
        "insert into acc values ('a', 1);"
        "insert into acc values ('b', 1);"
        "insert into acc values ('c', 2);"
        "create table det (code varchar(10), day integer, qty integer);"
        "insert into det values ('a', 20270101, 5);"
        "insert into det values ('b', 20261231, 7);"
        "create table cfg (k varchar(10), v varchar(10));"
        "insert into cfg values ('x', '1')");
    Query.SetConnectionString(Db.ConnectionString());
  }
  // Runs after a failed assertion too, so a fixed clock cannot leak into the next test.
  void TearDown() override { SetDatabaseClock(nullptr); }
  // Closes what the previous call left open before the text changes. The query stays open on
  // return.
  std::string Run(const std::string& sql) {
    Query.Close();
    Query.SQL().SetText(sql);
    Query.Open();
    return RowsOf(Query);
  }
  TScratchDatabase Db;
  TADOQuery Query{nullptr};
};

struct DialectCase {
  const char* Oracle;
  const char* Rows;
};

TEST_F(OracleDialectTest, OracleFormsGiveOracleResults) {
  // Oracle treats '' as NULL, hence code = '' matches no row and nvl('', 'empty') gives its second
  // argument. In the last case the first branch yields 'a' and the second, sorted downwards over
  // det, yields 'b'.
  const DialectCase cases[] = {
      // (+) keeps the rows without a partner.
      {"select a.code, d.qty from acc a, det d where a.code = d.code(+) order by a.code", "a,5;b,7;c,;"},
      // A condition on the outer table marked (+) belongs to the join ...
      {"select a.code, d.qty from acc a, det d where a.code = d.code(+) and d.day(+) = 20270101 "
       "order by a.code",
       "a,5;b,;c,;"},
      // ... one without (+) makes the join an inner one.
      {"select a.code from acc a, det d where a.code = d.code and d.day(+) = 20270101", "a;"},
      // A subquery as the outer side, and the outer table written first.
      {"select x.code, nvl(y.qty, 0) q from (select code, qty from det) y, acc x "
       "where x.code = y.code(+) order by 1",
       "a,5;b,7;c,0;"},
      {"select nvl(null, 'z'), nvl(v, 'n') from cfg", "z,1;"},
      {"select unique combi from acc order by combi", "1;2;"},
      {"select 'k' from dual", "k;"},
      {"select code from acc minus select code from det", "c;"},
      {"select count(*) from acc where code = ''", "0;"},
      {"select nvl('', 'empty') from dual", "empty;"},
      {"select * from (select code from acc order by code desc) where rownum <= 2", "c;b;"},
      {"select * from (select code from acc order by code) where rownum < 2 union "
       "select * from (select code from det order by code desc) t where rownum <= 1",
       "a;b;"},
  };
  for (const DialectCase& c : cases) {
    // The cases share one assertion, so the trace is what names the failing statement.
    SCOPED_TRACE(c.Oracle);
    EXPECT_EQ(Run(c.Oracle), c.Rows);
  }
}

TEST_F(OracleDialectTest, SysdateReadsTheDatabaseClock) {
  SetDatabaseClock([] { return EncodeDate(2027, 3, 4) + EncodeTime(9, 30, 15, 0); });
  EXPECT_EQ(Run("select to_char(sysdate,'hh24miss') time_now from dual"), "093015;");
  // MM is the month and MI the minute: the same moment gives 03 for one and 30 for the other.
  // Masks work in either letter case.
  EXPECT_EQ(Run("select to_char(sysdate, 'yyyymmdd'), to_char(sysdate, 'YYYY-MM-DD HH24:MI:SS') from dual"),
            "20270304,2027-03-04 09:30:15;");
  SetDatabaseClock(nullptr);
  // Comparing just the year lets the two clock readings lie a moment apart.
  EXPECT_EQ(Run("select to_char(sysdate,'yyyy') from dual"), FormatDateTime("yyyy", Now()) + ";");
}

TEST_F(OracleDialectTest, UpdateAndDeleteWithAnAlias) {
  Query.Close();
  // The doubled quote inside the literal has to survive the removal of the alias and be stored as
  // a single one.
  Query.SQL().SetText(" update cfg a set a.v = 'it''s' where a.k = 'x'");
  EXPECT_EQ(Query.ExecSQL(), 1);
  EXPECT_EQ(Run("select v from cfg"), "it's;");
  Query.SQL().SetText("delete cfg c where c.k = 'x'");
  EXPECT_EQ(Query.ExecSQL(), 1);
  // The delete before this emptied cfg, so the delete without a condition needs a new row to
  // count.
  Db.Run("insert into cfg values ('y', '2')");
  Query.SQL().SetText("delete cfg");
  EXPECT_EQ(Query.ExecSQL(), 1);
}

// Making a join condition of d.day(+) = ? can put it ahead of a.combi = ? in the text, so the
// values must follow their markers. Here combi = 1 leaves 'a' and 'b', and <> 'b' leaves 'a'. Were
// the first two values swapped, combi = 20270101 would match nothing.
TEST_F(OracleDialectTest, PositionalValuesStayWithTheirConditionsWhenConditionsMove) {
  Query.SQL().SetText("select a.code from acc a, det d where a.combi = ? and a.code = d.code(+) "
                      "and d.day(+) = ? and a.code <> ? order by 1");
  Query.Parameters().Items(0).Value = 1;
  Query.Parameters().Items(1).Value = 20270101;
  Query.Parameters().Items(2).Value = "b";
  Query.Open();
  EXPECT_EQ(RowsOf(Query), "a;");
}

// An expression in depth parentheses.
std::string Nested(size_t depth, const std::string& expression) {
  return "select " + std::string(depth, '(') + expression + std::string(depth, ')') + " from t";
}

TEST(OracleDialectRewrite, StatementsSqliteUnderstandsPassUnchanged) {
  // Line breaks, doubled blanks and the remark must come back byte for byte, and Oracle words
  // inside string literals are plain data. Nesting of 150 levels is still accepted.
  const std::string statements[] = {
      "select a.*, b.x from t a\r\n  inner join u b on a.k = b.k -- note\r\n left join v c on 1 = 1",
      "insert into t (a, b) values (:a, ?)",
      " update t set v = 'sysdate' where k = 'nvl(x)'",
      Nested(150, "a"),
  };
  for (const std::string& sql : statements) EXPECT_EQ(RewriteOracleSql(sql), sql);
}

TEST(OracleDialectRewrite, UnknownFormsAreRefusedNotGuessed) {
  // The join cases put (+) on both sides, under an OR, beside an unqualified column or next to an
  // ANSI join. Another mixes :v with ? in a statement whose conditions move.
  const std::string refused[] = {
      "select decode(a, 1, 2) from t",
      "select to_date('2027', 'yyyy') from dual",
      "select to_char(sysdate, 'Day') from dual",
      "select to_char(x) from t",
      "select sysdate - 1 from dual",
      "select a from t where rownum <= 3",
      "select * from (select a from t) where rownum <= 3 and a = 1",
      "select a.x from t a, u b where a.k(+) = b.k(+)",
      "select a.x from t a, u b where a.k = b.k(+) or a.j = 1",
      "select a.x from t a, u b where k = b.k and x(+) = 1",
      "select a.x from t a left join u b on a.k = b.k(+)",
      "select s.nextval from dual",
      "select a.x from t a, u b where a.k = b.k(+) and b.v = :v and a.w = ?",
      Nested(20000, "nvl(a, 1)"),  // the rewriter's recursion would overflow the stack
  };
  for (const std::string& sql : refused) {
    // The nested statement has over 40,000 characters, so the trace is cut.
    SCOPED_TRACE(sql.substr(0, 80));
    try {
      RewriteOracleSql(sql);
      ADD_FAILURE() << "rewritten";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("not supported"), std::string::npos) << e.Message();
    }
  }
}

}  // namespace
