/*
 * Exercises the ADO-style query, connection and stored procedure classes against real SQLite
 * files. The fixtures start from a scratch database that is filled on a connection of its own and
 * then read through a query, which has either its own connection string or a shared connection
 * object. The cursor tests run one statement in normal and in one-way mode and compare the text
 * built from each pass. Procedures are registered by name outside the connection, so a test that
 * adds one also has to remove it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/data/ADODB.h"
#include "platform/data/DatabaseServices.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

class AdoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Run cuts its text at each semicolon, quoted or not, so these values must hold none. Row b
    // has no name, quantity or price and serves the null cases.
    Db.Run(
        "create table t (code varchar(10), name varchar(20), qty integer, price number(10,2));"
        "insert into t values ('a', 'first', 10, 1.5);"
        "insert into t values ('b', '', null, null);"
        "insert into t values ('c', 'third', 30, 3.25)");
    Query.SetConnectionString(Db.ConnectionString());
  }
  void SetSql(const std::string& sql) {
    Query.Close();
    Query.SQL().Clear();
    Query.SQL().Add(sql);
  }
  // Declared before the query so that it is destroyed after it: the file goes once the query is
  // gone.
  TScratchDatabase Db;
  TADOQuery Query{nullptr};
};

TEST_F(AdoTest, OpenReadsAllRowsWithFieldsByNameAndIndex) {
  SetSql("select code, name, qty, price from t order by code");
  Query.Open();
  EXPECT_EQ(Query.RecordCount(), 3);
  ASSERT_EQ(Query.FieldCount(), 4);
  EXPECT_EQ(Query.Fields(0).FieldName(), "code");
  std::string seen;
  for (Query.First(); !Query.Eof(); Query.Next()) {
    seen += Query.FieldByName("CODE").AsString() + ":" + Query.Fields(2).AsString() + ";";
  }
  EXPECT_EQ(seen, "a:10;b:;c:30;");
  EXPECT_THROW(Query.FieldByName("missing"), Exception);
}

TEST_F(AdoTest, OpenAfterAChangeOfStatementRunsTheNewOne) {
  SetSql("select count(*) from t");
  Query.Open();
  // No Close comes between the two statements. If Open did nothing on an active query, field 0
  // would still hold the count 3 instead of c.
  Query.SQL().SetText("select code from t where qty = 30");
  Query.Open();
  EXPECT_EQ(Query.Fields(0).AsString(), "c");
}

TEST_F(AdoTest, NullAndEmptyTextReadAsZeroOrEmpty) {
  SetSql("select name, qty, price from t where code = 'b'");
  Query.Open();
  EXPECT_TRUE(Query.FieldByName("name").IsNull());  // '' is NULL, as in Oracle
  EXPECT_EQ(Query.FieldByName("name").AsString(), "");
  EXPECT_EQ(Query.FieldByName("qty").AsInteger(), 0);
  EXPECT_EQ(Query.FieldByName("price").AsFloat(), 0.0);
}

TEST_F(AdoTest, EmptyResultIsAtEofAndClosedDatasetRefusesRowCount) {
  SetSql("select code from t where code = 'zz'");
  Query.Open();
  EXPECT_TRUE(Query.Eof());
  EXPECT_EQ(Query.RecordCount(), 0);
  Query.Close();
  EXPECT_THROW(Query.RecordCount(), Exception);
}

// Every row's values and the field types, as the dataset reads them.
std::string ReadAll(TADOQuery& query) {
  std::string seen;
  // The type codes go first, so two passes can differ even when the result has no rows to compare.
  for (int i = 0; i < query.FieldCount(); ++i) seen += IntToStr(query.Fields(i).DataType()) + ",";
  // A one-way query accepts First only while it stands on its first row, so in that mode this must
  // be the first pass after Open.
  for (query.First(); !query.Eof(); query.Next()) {
    seen += "|" + IntToStr(query.RecNo());
    for (int i = 0; i < query.FieldCount(); ++i)
      seen += ":" + query.Fields(i).AsString() + (query.Fields(i).IsNull() ? "~" : "");
  }
  return seen;
}

TEST_F(AdoTest, UniDirectionalReadsTheSameRowsAndRefusesToGoBack) {
  for (const char* sql : {"select code, name, qty, price, qty * 2 twice from t order by code",
                          "select code from t where code = 'zz'", "select count(*) n from t"}) {
    SCOPED_TRACE(sql);
    SetSql(sql);
    Query.SetUniDirectional(false);
    Query.Open();
    const std::string both = ReadAll(Query);
    const bool empty = Query.IsEmpty();
    SetSql(sql);
    Query.SetUniDirectional(true);
    Query.Open();
    EXPECT_EQ(Query.IsEmpty(), empty);
    EXPECT_EQ(ReadAll(Query), both);
    // Past the last row there is no current record: the number is 0 and a field reads as empty
    // instead of keeping the last row's value.
    EXPECT_TRUE(Query.Eof());
    EXPECT_EQ(Query.RecNo(), 0);
    EXPECT_EQ(Query.Fields(0).AsString(), "");
  }
  SetSql("select code from t order by code");
  Query.Open();
  EXPECT_EQ(Query.Fields(0).AsString(), "a");
  Query.First();  // still on the first row
  Query.Next();
  EXPECT_EQ(Query.Fields(0).AsString(), "b");
  EXPECT_FALSE(Query.IsEmpty());
  // Once the one-way cursor has reached row b, these moves and the row count raise. The field
  // check after them shows that a refused call leaves the current row where it was.
  for (auto refused : {&TDataSet::First, &TDataSet::Prior, &TDataSet::Last}) EXPECT_THROW((Query.*refused)(), Exception);
  EXPECT_THROW(Query.RecordCount(), Exception);
  EXPECT_EQ(Query.Fields(0).AsString(), "b");
  // A new statement runs again; the old cursor goes.
  Query.SQL().SetText("select code from t where qty = 30");
  Query.Open();
  EXPECT_EQ(Query.Fields(0).AsString(), "c");
  Query.Close();
  Query.SetUniDirectional(false);
  Query.Open();
  EXPECT_EQ(Query.RecordCount(), 1);
}

// A row read one at a time is read without variants; every reader still
// gives what it gives on the whole result, for each kind of value SQLite
// keeps (an error included).
TEST_F(AdoTest, UniDirectionalReadersAgreeWithTheWholeResult) {
  // Column x has no declared type, so SQLite keeps each value in the kind it was written in. The
  // integer -3000000000 lies below the 32-bit minimum of -2147483648.
  Db.Run("create table v (n integer, x);"
         "insert into v values (1, 7), (2, -3000000000), (3, 2.5), (4, -2.5), (5, '12'), (6, '4.75'), (7, 'x1'),"
         " (8, ''), (9, null), (10, X'4142')");
  auto readers = [](TADOQuery& query) {
    // Turns a failed conversion into a word, so that errors are compared like values. An exception
    // of another kind passes through and fails the test.
    auto attempt = [](const std::function<std::string()>& read) {
      try {
        return read();
      } catch (const EConvertError&) {
        return std::string("raises");
      }
    };
    std::string seen;
    for (query.First(); !query.Eof(); query.Next()) {
      const TField& x = query.Fields(0);
      seen += "|" + x.AsString() + (x.IsNull() ? "~" : "") + "," +
              attempt([&] { return IntToStr(x.AsInteger()); }) + "," +
              attempt([&] { return FloatToStr(x.AsFloat()); }) + "," +
              IntToStr(static_cast<int>(x.Value().VarType()));
    }
    return seen;
  };
  SetSql("select x from v order by n");
  Query.Open();
  const std::string both = readers(Query);
  SetSql("select x from v order by n");
  Query.SetUniDirectional(true);
  Query.Open();
  EXPECT_EQ(readers(Query), both);
  EXPECT_NE(both.find("|2.5,2,2.5,"), std::string::npos) << both;  // a real read as an integer rounds, halves to even
  EXPECT_NE(both.find("|-3000000000,raises,"), std::string::npos) << both;  // and does not wrap
  EXPECT_NE(both.find("|x1,raises,raises,"), std::string::npos) << both;
}

TEST_F(AdoTest, ParametersBindByNameAndPositionWithoutTouchingTheText) {
  // Named and positional markers share one list in order of appearance, so the question mark is
  // item 2.
  SetSql("insert into t (code, name, qty) values (:code, :name, ?)");
  ASSERT_EQ(Query.Parameters().Count(), 3);
  Query.Parameters().ParamByName("code").Value = "d'x";
  // The quote and the semicolon must arrive as data, and the select below reads the same text
  // back. The parameter name is matched without regard to case.
  Query.Parameters().ParamByName("NAME").Value = "it's; drop table t";
  Query.Parameters().Items(2).Value = 42;
  EXPECT_EQ(Query.ExecSQL(), 1);

  SetSql("select name, qty from t where code = :code");
  Query.Parameters().ParamByName("code").Value = "d'x";
  Query.Open();
  ASSERT_EQ(Query.RecordCount(), 1);
  EXPECT_EQ(Query.FieldByName("name").AsString(), "it's; drop table t");
  EXPECT_EQ(Query.FieldByName("qty").AsInteger(), 42);
}

TEST_F(AdoTest, IntegerParameterWithNonNumberFailsTheStatement) {
  SetSql("select code from t where qty in (?, ?)");
  Query.Parameters().Items(0).DataType = ftInteger;
  Query.Parameters().Items(0).Value = "10";
  Query.Parameters().Items(1).DataType = ftInteger;
  Query.Parameters().Items(1).Value = "x1";
  EXPECT_THROW(Query.Open(), Exception);
  EXPECT_FALSE(Query.Active());
  // Only the bad value is replaced. The query has to open after the failure with its other
  // settings kept, and then finds 10 and 30, rows a and c.
  Query.Parameters().Items(1).Value = "30";
  Query.Open();
  EXPECT_EQ(Query.RecordCount(), 2);
}

// An integer parameter binds a whole number of its type's range or fails the
// statement: a text is taken as it stands, never rounded or wrapped into
// another row's number; a real is rounded, halves to the even neighbour.
TEST_F(AdoTest, IntegerParameterBindsOnlyAWholeNumberOfItsRange) {
  // The rows are chosen so that a wrong conversion would find one: 1001.4 cut to 1001, 1000.6
  // rounded to 1001, or 4294968297, which is 2^32 + 1001, wrapped to 1001 in 32 bits.
  Db.Run("create table c (n integer);"
         "insert into c values (1000), (1001), (1002), (2), (4), (-2), (4294968297), (-7)");
  SetSql("select n from c where n = ?");
  // Text and real input follow different rules: the text 1000.6 fails, while the real 1000.6 binds
  // 1001. The declared type sets the range: 40000 is above the smallint maximum of 32767, a word
  // takes no negative number, and 4294968297 fits only the large integer.
  const struct {
    TFieldType Type;
    Variant Value;
    const char* Found;  // nullptr: the statement fails
  } cases[] = {
      {ftInteger, "1001", "1001"},       {ftInteger, "+1001", "1001"},    {ftInteger, "-7", "-7"},
      {ftInteger, "01001", "1001"},      {ftInteger, "1001.4", nullptr},  {ftInteger, "1000.6", nullptr},
      {ftInteger, "4294968297", nullptr}, {ftInteger, " 1001", nullptr}, {ftInteger, "1001 ", nullptr},
      {ftInteger, "1e3", nullptr},       {ftInteger, "x1", nullptr},      {ftInteger, "", nullptr},
      {ftInteger, Variant(2.5), "2"},    {ftInteger, Variant(3.5), "4"},  {ftInteger, Variant(-2.5), "-2"},
      {ftInteger, Variant(1000.6), "1001"}, {ftInteger, Variant(int64_t{4294968297}), nullptr},
      {ftInteger, Variant(4294968297.0), nullptr}, {ftLargeint, "4294968297", "4294968297"},
      {ftLargeint, Variant(int64_t{4294968297}), "4294968297"}, {ftSmallint, "1001", "1001"},
      {ftSmallint, "40000", nullptr},    {ftWord, "-7", nullptr},         {ftWord, "1002", "1002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(IntToStr(c.Type) + " '" + c.Value.AsString() + "'");
    Query.Close();
    Query.Parameters().Items(0).DataType = c.Type;
    Query.Parameters().Items(0).Value = c.Value;
    if (!c.Found) {
      // Only the conversion error is caught, so a failure of another kind ends the test instead of
      // counting as the expected one.
      try {
        Query.Open();
        ADD_FAILURE() << "bound as " << Query.Fields(0).AsString();
      } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("'" + c.Value.AsString() + "' is not a valid integer value"), std::string::npos)
            << e.Message();
      }
      EXPECT_FALSE(Query.Active());
      continue;
    }
    Query.Open();
    ASSERT_EQ(Query.RecordCount(), 1);
    EXPECT_EQ(Query.Fields(0).AsString(), c.Found);
  }
}

TEST_F(AdoTest, ProviderErrorsCarryTheProviderMessage) {
  SetSql("select nosuchcolumn from t");
  try {
    Query.Open();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("nosuchcolumn"), std::string::npos) << e.Message();
  }
}

TEST_F(AdoTest, EmptyConnectionStringDropsTheConnectionUntilSetAgain) {
  SetSql("select count(*) from t");
  Query.Open();
  // Replacing the connection string closes the open query. The SQL text stays, so once the string
  // is set again Open runs the same count.
  Query.SetConnectionString("");
  EXPECT_FALSE(Query.Active());
  EXPECT_THROW(Query.Open(), Exception);
  Query.SetConnectionString(Db.ConnectionString());
  Query.Open();
  EXPECT_EQ(Query.Fields(0).AsInteger(), 3);
}

struct BadConnectionCase {
  const char* Name;
  std::string ConnectionString;
  const char* MessagePart;
};

TEST(AdoConnectionTest, BadConnectionStringsFailClearly) {
  const BadConnectionCase cases[] = {
      {"unknown provider", "Provider=OraOLEDB.Oracle.1;Data Source=x", "Provider not found"},
      {"no provider", "Data Source=/tmp/x.db", "no Provider"},
      {"missing file", "Provider=SQLite;Data Source=/nonexistent/kx.db", "not found"},
      {"no source", "Provider=SQLite", "no Data Source"},
  };
  for (const BadConnectionCase& c : cases) {
    TADOConnection connection(nullptr);
    // Stands outside the try block: the setter has to accept the string, and Open has to report
    // what is wrong with it.
    connection.SetConnectionString(c.ConnectionString);
    try {
      connection.Open();
      ADD_FAILURE() << c.Name << ": opened";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.MessagePart), std::string::npos) << c.Name << ": " << e.Message();
    }
    EXPECT_FALSE(connection.Connected()) << c.Name;
  }
}

TEST(AdoConnectionTest, QueriesShareAConnectionAndSurviveItsRelease) {
  TScratchDatabase db;
  db.Run("create table t (v integer); insert into t values (7)");
  auto connection = std::make_unique<TADOConnection>(nullptr);
  connection->SetConnectionString(db.ConnectionString());
  connection->LoginPrompt = false;
  TADOQuery query(nullptr);
  query.SetConnection(connection.get());
  query.SQL().Add("select v from t");
  query.Open();
  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(query.Fields(0).AsInteger(), 7);
  // Destroying the connection closes the query and clears its pointer. Otherwise the query would
  // keep a dangling pointer, and the next Open would use it rather than raise.
  connection.reset();
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.Connection(), nullptr);
  EXPECT_THROW(query.Open(), Exception);
}

class StoredProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db.Run("create table log (text varchar(50), n integer)");
    // The procedure gets the input values only, numbered among themselves: in[0] is the text and
    // in[1] the number. Its return value ends up in the output parameter.
    RegisterStoredProcedure("sp_test_log", [](TDbSession& session, const std::vector<Variant>& in) {
      if (in.size() != 2) throw Exception("sp_test_log wants 2 inputs");
      session.Execute("insert into log values (?, ?)", {in[0], in[1]});
      return Variant(static_cast<int32_t>(in[1].AsInteger() * 10));
    });
    Connection.SetConnectionString(Db.ConnectionString());
    Proc.SetConnection(&Connection);
  }
  // The registration would outlive the fixture, so the name is removed after each test.
  void TearDown() override { UnregisterStoredProcedure("sp_test_log"); }
  // The output stands between the two inputs, so handing over parameters by plain position would
  // give the procedure the wrong values. Its starting value 2 differs from the 40 expected for an
  // input of 4, which shows that the call wrote it.
  void Prepare(const Variant& text, const Variant& n) {
    Proc.Parameters().Clear();
    Proc.SetProcedureName("sp_test_log");
    Proc.Parameters().CreateParameter("@text", ftString, pdInput, 0, text);
    Proc.Parameters().CreateParameter("@result", ftInteger, pdOutput, 0, 2);
    Proc.Parameters().CreateParameter("@n", ftInteger, pdInput, 0, n);
  }
  TScratchDatabase Db;
  TADOConnection Connection{nullptr};
  TADOStoredProc Proc{nullptr};
};

TEST_F(StoredProcTest, CallsTheRegisteredProcedureWithInputsAndReadsTheOutputBack) {
  Prepare("hello", 4);
  Proc.ExecProc();
  EXPECT_EQ(Proc.Parameters().ParamByName("@result").Value.AsInteger(), 40);
  TADOQuery q(nullptr);
  q.SetConnection(&Connection);
  q.SQL().Add("select text, n from log");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.Fields(0).AsString(), "hello");
  EXPECT_EQ(q.Fields(1).AsInteger(), 4);
}

TEST_F(StoredProcTest, AFailingProcedureLeavesNothingBehind) {
  // The return type is written out because the body ends in a throw and has no return from which
  // Variant could be deduced.
  RegisterStoredProcedure("sp_test_half", [](TDbSession& session, const std::vector<Variant>&) -> Variant {
    session.Execute("insert into log values ('half', 1)", {});
    throw Exception("second step failed");
  });
  Proc.SetProcedureName("sp_test_half");
  EXPECT_THROW(Proc.ExecProc(), Exception);
  UnregisterStoredProcedure("sp_test_half");
  TADOQuery q(nullptr);
  q.SetConnection(&Connection);
  q.SQL().Add("select count(*) from log");
  q.Open();
  // The insert ran before the exception, so a count of 0 shows that the call's work was rolled
  // back.
  EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

TEST_F(StoredProcTest, FailuresReachTheCaller) {
  Prepare("x", 1);
  Proc.Parameters().Items(2).Direction = pdOutput;  // one input only
  try {
    Proc.ExecProc();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("wants 2 inputs"), std::string::npos) << e.Message();
  }
  Proc.SetProcedureName("sp_not_registered");
  EXPECT_THROW(Proc.ExecProc(), Exception);
  Proc.SetProcedureName("sp_test_log; drop table log");
  EXPECT_THROW(Proc.ExecProc(), Exception);
}

}  // namespace
