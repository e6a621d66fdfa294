/*
 * Tests the pool of query objects, the selects and parameter look-ups that go through it, and the
 * passing of parameters to stored procedures. The process-wide manager outlives each test, so
 * PooledQueryTest recreates the database file at an unchanged path and makes the pooled query
 * reconnect before each test. Stored procedures registered here are lambdas, which let a test
 * observe calls from inside. The hand-over test uses a manager of its own, because it needs one
 * that has no connection string yet.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "host_services/U_ResourceManager.h"
#include "host_services/kxTranCommon.h"
#include "peers/host/hostdb/HostDatabase.h"
#include "platform/data/DatabaseServices.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"
#include "tests/host_services/hostdata/HostWindowFixture.h"

namespace {

// The manager keeps the first connection string it is given, so every test
// of this process uses the same database path and renews the file.
const std::string& PoolDatabasePath() {
  static const std::string path = TestTempFolder() + "kx_pool_test_" + IntToStr(getpid()) + ".db";
  return path;
}

// Uses a query of its own, so preparing data leaves the pooled query's connection as it is.
void Exec(const std::string& sql) {
  TADOQuery q(nullptr);
  q.SetConnectionString(HostConnectionString(PoolDatabasePath()));
  q.SQL().SetText(sql);
  q.ExecSQL();
}

// A clock whose sleeps pass at once, moving its tick count on.
class TSkippingClock : public TClock {
 public:
  int64_t LocalMillis() override { return RealClock().LocalMillis(); }
  uint64_t TickMillis() override { return FTick; }
  void SleepMillis(DWORD ms) override { FTick += ms; }
  // The tick count starts at 0, so it is also the total time slept.
  uint64_t Slept() const { return FTick; }

 private:
  std::atomic<uint64_t> FTick{0};
};

class PooledQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host's answers must be in place before the manager is first used below, since that is
    // when it asks for the connection string.
    Host.BlockNumber = 0;
    Host.BufferText = HostConnectionString(PoolDatabasePath());
    CreateHostDatabase(PoolDatabasePath());
    // A new file: the pooled query connects again.
    ResourceManager().GetResource<TLockAdoQuery>(1)->SetConnectionString(ResourceManager().ConnectionString());
    Exec("insert into tsysparameter (l_serial_no, vc_value) values (1, '1')");
  }
  void TearDown() override { std::remove(PoolDatabasePath().c_str()); }
  THostWindow Host;
};

// A missing row and a null column both give null: row 2 does not exist, and row 1 was inserted
// without a vc_name.
TEST_F(PooledQueryTest, FirstValueOrNull) {
  EXPECT_EQ(QueryFirstValue("select vc_value from tsysparameter where l_serial_no = 1").AsString(), "1");
  EXPECT_TRUE(QueryFirstValue("select vc_value from tsysparameter where l_serial_no = 2").IsNull());
  EXPECT_TRUE(QueryFirstValue("select vc_name from tsysparameter where l_serial_no = 1").IsNull());
  EXPECT_EQ(ResourceManager().GetResource<TLockAdoQuery>(1), ResourceManager().GetResource<TLockAdoQuery>(1));
}

TEST_F(PooledQueryTest, FailedSelectRaisesWithTheTextAndReconnectsNextTime) {
  EXPECT_EQ(QueryFirstValue("select count(*) from tsysparameter").AsInteger(), 1);
  // The file is replaced under the open connection, which still sees the old one.
  CreateHostDatabase(PoolDatabasePath());
  EXPECT_EQ(QueryFirstValue("select count(*) from tsysparameter").AsInteger(), 1);

  // The failing select sleeps for at least 3000 ms in total on the process clock. This clock lets
  // that pass at once and keeps the sum for the check below.
  TSkippingClock clock;
  SetProcessClock(&clock);
  const std::string bad = "select nosuchcolumn from tsysparameter";
  try {
    QueryFirstValue(bad);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    const std::string suffix = "[SQL]" + bad;
    EXPECT_GT(e.Message().size(), suffix.size());
    EXPECT_EQ(e.Message().substr(e.Message().size() - suffix.size()), suffix);
    EXPECT_NE(e.Message().find("nosuchcolumn"), std::string::npos);
  }
  // The process clock must stop pointing to the local clock before that goes out of scope.
  SetProcessClock(nullptr);
  EXPECT_GE(clock.Slept(), 3000u);
  // The replacement file has no rows, so 0 instead of the earlier 1 proves that the failure made
  // the query connect again.
  EXPECT_EQ(QueryFirstValue("select count(*) from tsysparameter").AsInteger(), 0);
}

TEST_F(PooledQueryTest, TwoThreadsRunTheirSelectsOneAfterTheOther) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  RegisterStoredProcedure("kx_probe", [&](TDbSession&, const std::vector<Variant>&) {
    const int now = ++inside;
    most = std::max(most.load(), now);
    // Holds each call inside the procedure long enough for the other thread to arrive. If the
    // selects were not serialised, the count would reach 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --inside;
    return Variant(static_cast<int32_t>(now));
  });
  auto caller = [] {
    for (int i = 0; i < 5; ++i) QueryFirstValue("select kx_probe()");
  };
  std::thread a(caller), b(caller);
  a.join();
  b.join();
  // The lambda refers to local variables, so it must not stay registered after the test.
  UnregisterStoredProcedure("kx_probe");
  EXPECT_EQ(most.load(), 1);
}

// A thread that runs one function.
class TRunThread : public TThread {
 public:
  // The base class creates the thread suspended. Starting it in the constructor's body ensures
  // that FBody is already set when Execute reads it.
  explicit TRunThread(std::function<void()> body) : TThread(true), FBody(std::move(body)) { Start(); }
  // Waits before FBody is destroyed, as the thread may still be running it.
  ~TRunThread() override { WaitFor(); }

 protected:
  void Execute() override { FBody(); }

 private:
  std::function<void()> FBody;
};

// While a thread waits for the host's answer, the host's window thread takes
// an object of the pool for itself before answering.
TEST(ResourceManagerTest, HostThreadUsesThePoolWhileAnotherWaitsForTheConnectionString) {
  THostWindow host;
  host.BlockNumber = 0;
  host.BufferText = "Provider=SQLite;Data Source=/tmp/kx_never_opened.db";
  TResourceManager manager;
  TLockAdoQuery* fromHostThread = nullptr;
  const DWORD hostThread = GetCurrentThreadId();
  host.OnShareMemIdRequest = [&] {
    // The GetResource call below may itself ask the host for the string, which enters this handler
    // again on the same thread. The flag makes that inner request return at once and be answered
    // normally, where it would otherwise recurse. A manager that held its lock while waiting for
    // the other thread's answer would block here for good.
    static thread_local bool inside = false;
    if (inside || fromHostThread) return;
    inside = true;
    fromHostThread = manager.GetResource<TLockAdoQuery>(2);
    inside = false;
  };
  TLockAdoQuery* fromOtherThread = nullptr;
  DWORD askedFrom = 0;
  {
    TRunThread other([&] {
      askedFrom = GetCurrentThreadId();
      fromOtherThread = manager.GetResource<TLockAdoQuery>(1);
    });
  }  // waits, answering the thread's messages
  ASSERT_NE(askedFrom, hostThread);
  ASSERT_NE(fromHostThread, nullptr);
  ASSERT_NE(fromOtherThread, nullptr);
  EXPECT_EQ(fromHostThread->ConnectionString(), host.BufferText);
  EXPECT_EQ(fromOtherThread->ConnectionString(), host.BufferText);
  EXPECT_EQ(manager.GetResource<TLockAdoQuery>(1), fromOtherThread);
}

struct SysParameterCase {
  const char* Name;
  int Serial;
  Variant Default;
  TVarType Type;
  const char* Value;  // as text
};

TEST_F(PooledQueryTest, SysParameterTakesItsTypeFromTheDefault) {
  Exec("insert into tsysparameter (l_serial_no, vc_value) values (2, '0')");
  Exec("insert into tsysparameter (l_serial_no, vc_value) values (3, 'true')");
  Exec("insert into tsysparameter (l_serial_no, vc_value) values (4, ' ')");
  Exec("insert into tsysparameter (l_serial_no, vc_value) values (5, '2.5')");
  Exec("insert into tsysparameter (l_serial_no, vc_value) values (7, '12345678901')");
  Exec("insert into tsysparameter (l_serial_no, vc_value) values (8, '42')");
  // The default chooses the conversion. For a boolean, '1' is true and the other texts here, even
  // 'true', are false. An integer default gives a double when the text does not fit: '2.5' has a
  // fraction, and 12345678901 exceeds 2147483647 but fits 64 bits. A currency default gives a
  // double if the row exists and is returned unchanged if not. A date default is returned even
  // though row 8 holds '42'; 0.5 is noon of day zero, 1899-12-30.
  const SysParameterCase cases[] = {
      {"boolean 1", 1, Variant(false), TVarType::varBoolean, "True"},
      {"boolean 0", 2, Variant(true), TVarType::varBoolean, "False"},
      {"boolean true", 3, Variant(true), TVarType::varBoolean, "False"},
      {"boolean blank", 4, Variant(true), TVarType::varBoolean, "False"},
      {"integer", 8, Variant(int32_t{0}), TVarType::varInteger, "42"},
      {"integer from a fraction", 5, Variant(int32_t{0}), TVarType::varDouble, "2.5"},
      {"integer beyond 32 bits", 7, Variant(uint16_t{0}), TVarType::varDouble, "12345678901"},
      {"64-bit integer", 7, Variant(int64_t{0}), TVarType::varInt64, "12345678901"},
      {"64-bit from a fraction", 5, Variant(int64_t{0}), TVarType::varDouble, "2.5"},
      {"double", 8, Variant(1.5), TVarType::varDouble, "42"},
      {"currency", 5, Variant(Currency::FromDouble(200)), TVarType::varDouble, "2.5"},
      {"text", 8, Variant("x"), TVarType::varString, "42"},
      {"date keeps the default", 8, Variant::FromDate(0.5), TVarType::varDate, "1899-12-30 12:00:00"},
      {"missing row", 99, Variant(int32_t{1000}), TVarType::varInteger, "1000"},
      {"missing row, currency", 99, Variant(Currency::FromDouble(200)), TVarType::varCurrency, "200"},
  };
  for (const SysParameterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Variant v = GetSysParameter(c.Serial, c.Default);
    EXPECT_EQ(v.VarType(), c.Type);
    EXPECT_EQ(v.AsString(), c.Value);
  }
  Exec("insert into tsysparameter (l_serial_no, vc_value) values (6, 'abc')");
  // Text that is no number raises an error; the default does not replace it.
  EXPECT_THROW(GetSysParameter(6, Variant(int32_t{0})), EConvertError);
}

TEST(StoredProcCallTest, ParametersGoInOrderAndTheOutputComesBack) {
  const std::string path = TestTempFolder() + "kx_proc_test_" + IntToStr(getpid()) + ".db";
  TADOConnection connection(nullptr);
  connection.SetConnectionString(CreateHostDatabase(path));
  TADOStoredProc proc(nullptr);
  proc.SetConnection(&connection);
  std::vector<Variant> seen;
  RegisterStoredProcedure("sp_check", [&](TDbSession&, const std::vector<Variant>& in) {
    seen = in;
    return Variant(int32_t{0});
  });
  TStoredPocParameters params(nullptr);
  params.Add("@astr", ftString, pdInput, "1|2;");
  params.Add("@l_record_count", ftInteger, pdInput, 1);
  // The output parameter starts as 2 while the procedure returns 0, so the 0 found later must come
  // from the call. It is not passed in, hence two values in seen.
  params.Add("@l_result", ftInteger, pdOutput, 2);
  ExecStoredProc(&proc, "sp_check", &params);
  UnregisterStoredProcedure("sp_check");
  std::remove(path.c_str());
  EXPECT_EQ(proc.ProcedureName(), "sp_check");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].AsString(), "1|2;");
  EXPECT_EQ(seen[1].AsInteger(), 1);
  EXPECT_EQ(proc.Parameters().ParamByName("@l_result").Value.AsInteger(), 0);
  try {
    // Valid indexes are 0 to 2, so the count itself is the first one out of range.
    params.Items(params.Count());
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "下标越界！取值行超过最大行数！");
  }
  EXPECT_EQ(params.Items(2)->Name, "@l_result");
}

}  // namespace
