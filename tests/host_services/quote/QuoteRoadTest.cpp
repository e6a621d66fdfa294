// The quote road end to end: a request built with TKxPack goes through
// TTuxedoService to the domain server's "HQTRAN_BATCH" and its reply is read
// back with TKxPack; session start, retries and the host's call tracing.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host_services/Tuxedo.h"
#include "host_services/TuxedoService.h"
#include "host_services/uKxPack.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "platform/rtl/SysUtils.h"
#include "tests/host_services/quote/QuoteTestSupport.h"

namespace {

struct TTraceCall {
  std::string Module, Service;
  bool ReservedIsNull;
};
std::vector<TTraceCall> gTraceCalls;

}  // namespace

// The host executable's call tracing; this test program plays the host.
extern "C" int running_log(const char* module, const char* reserved, const char* service) {
  gTraceCalls.push_back({module ? module : "", service ? service : "", reserved == nullptr});
  return 0;
}

namespace {

const char* const kPassword = "quote-road-pw";

// Records the pauses of the thread that installs it, which return at once;
// other threads sleep as usual.
class TPauseRecorder : public TClock {
 public:
  TPauseRecorder() : FThread(std::this_thread::get_id()) { SetProcessClock(this); }
  ~TPauseRecorder() override { SetProcessClock(nullptr); }
  int64_t LocalMillis() override { return RealClock().LocalMillis(); }
  uint64_t TickMillis() override { return RealClock().TickMillis(); }
  void SleepMillis(DWORD ms) override {
    if (std::this_thread::get_id() == FThread)
      Pauses.push_back(ms);
    else
      RealClock().SleepMillis(ms);
  }
  std::vector<DWORD> Pauses;

 private:
  std::thread::id FThread;
};

struct TQuote {
  std::string Code, Market, StopFlag;
  double Up = 0, Down = 0, Last = 0, Bid = 0, Offer = 0;
  bool operator==(const TQuote&) const = default;
};

class QuoteRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariable("TUXEDO_PASS", kPassword);
    Server.Start();
    SetEnvironmentVariable("WSNADDR", Server.Address());
    LoadTuxedoClient();
  }
  void TearDown() override {
    if (auto tpterm = TuxedoEntryPoints().tpterm) tpterm();
  }

  // One cycle's quote step as the engine runs it; the rows read back.
  std::vector<TQuote> FetchQuotes(const std::vector<std::pair<std::string, std::string>>& securities) {
    TKxPack request(nullptr);
    request.AddField("c_market_no");
    request.AddField("vc_report_code");
    for (const auto& [market, code] : securities) {
      EXPECT_TRUE(request.AddRow());
      EXPECT_TRUE(request.SetValue(0, market));
      EXPECT_TRUE(request.SetValue(1, code));
    }
    const std::string input = request.GetPackStr();
    EXPECT_EQ(input.find('\0'), std::string::npos);

    TTuxedoService service(nullptr);
    service.Connect();
    EXPECT_TRUE(service.Connected());
    LastContext = service.Context();
    std::string output;
    EXPECT_GE(service.CallService("HQTRAN_BATCH", input, output, 0), 0) << output;

    std::vector<TQuote> rows;
    TKxPack reply(nullptr);
    reply.ResetUnpack();
    EXPECT_EQ(reply.SetUnpackStr(output), 0);
    reply.First();
    while (!reply.IsEof()) {
      TQuote q;
      reply.GetValue(reply.FindField("vc_report_code"), q.Code);
      reply.GetValue(reply.FindField("c_market_no"), q.Market);
      reply.GetValue(reply.FindField("c_stop_flag"), q.StopFlag);
      reply.GetValueTo(reply.FindField("en_uplimited_price"), &q.Up);
      reply.GetValueTo(reply.FindField("en_downlimited_price"), &q.Down);
      reply.GetValueTo(reply.FindField("en_last_price"), &q.Last);
      reply.GetValueTo(reply.FindField("en_buyprice1"), &q.Bid);
      reply.GetValueTo(reply.FindField("en_saleprice1"), &q.Offer);
      rows.push_back(q);
      reply.Next();
    }
    return rows;
  }

  tuxdomain::TDomainServer Server{kPassword};
  int32_t LastContext = 0;
};

TEST_F(QuoteRoad, TheQuotesSetComeBackRowByRow) {
  Server.SetQuotes({{"830001", "j", "0", 11.5, 9.5, 10.5, 10.4, 10.6},
                    {"830002", "j", "1", 22, 18, 20, 0, 0},
                    {"430003", "j", "0", 3.3, 2.7, 3.01, 3, 3.02}});
  gTraceCalls.clear();
  const std::vector<TQuote> rows = FetchQuotes({{"j", "830001"}, {"j", "999999"}, {"j", "430003"}, {"j", "830002"}});
  const std::vector<TQuote> expected = {{"830001", "j", "0", 11.5, 9.5, 10.5, 10.4, 10.6},
                                        {"430003", "j", "0", 3.3, 2.7, 3.01, 3, 3.02},
                                        {"830002", "j", "1", 22, 18, 20, 0, 0}};
  EXPECT_EQ(rows, expected);

  ASSERT_EQ(gTraceCalls.size(), 1u);
  EXPECT_EQ(gTraceCalls[0].Service, "HQTRAN_BATCH");
  EXPECT_EQ(gTraceCalls[0].Module, ExtractFileName(GetModuleFileNameOf(reinterpret_cast<const void*>(&LoadTuxedoClient))));
  EXPECT_TRUE(gTraceCalls[0].ReservedIsNull);
}

TEST_F(QuoteRoad, EveryCycleStartsAFreshSession) {
  Server.SetQuote({"830001", "j", "0", 1, 1, 1, 1, 1});
  std::vector<int32_t> contexts;
  for (int cycle = 0; cycle < 3; ++cycle) {
    EXPECT_EQ(FetchQuotes({{"j", "830001"}}).size(), 1u);
    EXPECT_NE(LastContext, 0);
    for (int32_t earlier : contexts) EXPECT_NE(LastContext, earlier);
    contexts.push_back(LastContext);
  }
  EXPECT_EQ(Server.SessionCount(), 3);

  // A domain restarted between two cycles costs the next cycle nothing.
  const uint16_t port = Server.Port();
  Server.Stop();
  Server.Start(port);
  EXPECT_EQ(FetchQuotes({{"j", "830001"}}).size(), 1u);
  EXPECT_EQ(Server.SessionCount(), 4);
}

TEST_F(QuoteRoad, WrongPasswordFailsAfterTheAskedAttempts) {
  SetEnvironmentVariable("TUXEDO_PASS", "not-the-password");
  const std::string expectedText = std::string("服务初始化失败(TPInit)!\r\n错误号:") + IntToStr(8) +
                                   TuxedoEntryPoints().tpstrerror(8);
  int refusedBefore = 0;
  for (int tries : {1, 5}) {
    SCOPED_TRACE(tries);
    refusedBefore = Server.RefusedCount();
    std::string errorText;
    TPauseRecorder pauses;
    EXPECT_EQ(TuxedoInit(tries, errorText), -1);
    EXPECT_EQ(errorText, expectedText);
    EXPECT_EQ(errorText.find("not-the-password"), std::string::npos);
    EXPECT_EQ(Server.RefusedCount() - refusedBefore, tries);
    EXPECT_EQ(pauses.Pauses, std::vector<DWORD>(tries - 1, 50)) << "a pause after each retry";
  }

  TTuxedoService service(nullptr);
  TPauseRecorder pauses;
  try {
    service.Connect();
    ADD_FAILURE() << "Connect must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), expectedText);
  }
  EXPECT_EQ(pauses.Pauses, std::vector<DWORD>(4, 50));
  EXPECT_FALSE(service.Connected());
  EXPECT_EQ(Server.SessionCount(), 0);
}

TEST_F(QuoteRoad, WithoutTheContextFunctionsEveryConnectStartsASession) {
  // The client is not in the host's folder and there is no context module.
  TScratchHost host("vobhost", true);
  LoadTuxedoClient();
  EXPECT_EQ(TuxedoEntryPoints().tpgetctxt, nullptr);
  EXPECT_EQ(TuxedoEntryPoint("tpinitex"), nullptr);
  EXPECT_NE(TuxedoEntryPoint("tpacall"), nullptr);
  for (int cycle = 0; cycle < 2; ++cycle) {
    TTuxedoService service(nullptr);
    service.Connect();
    EXPECT_TRUE(service.Connected());
    EXPECT_EQ(service.Context(), 0);
  }
  EXPECT_EQ(Server.SessionCount(), 2);
}

TEST_F(QuoteRoad, TheLoginNamesTheProcessAndTheLocalAddress) {
  TScratchHost host("a_trading_host_of_a_long_name.exe", true);
  LoadTuxedoClient();
  std::string errorText;
  ASSERT_EQ(TuxedoInit(5, errorText), 0) << errorText;
  const std::string user = IntToStr(GetCurrentProcessId()) + ":a_trading_host_of_a_long_name.exe";
  EXPECT_EQ(Server.LastLogin(), std::make_pair(user.substr(0, 30), GetComputerLocalIP()));
}

TEST_F(QuoteRoad, TheClientInTheHostsFolderGivesItsFullEntryPoints) {
  EXPECT_NE(TuxedoEntryPoints().tpgetctxt, nullptr);
  for (const char* name : {"tpinitex", "tpallterm", "tpconnect", "tpcall", "Fget"})
    EXPECT_NE(TuxedoEntryPoint(name), nullptr) << name;
  EXPECT_EQ(TuxedoEntryPoint("no_such_entry"), nullptr);
}

TEST_F(QuoteRoad, TheLocalAddressComesFromTheAddressLibrary) {
  struct Case {
    const char* ip6;
    char mark;
  } cases[] = {{"0", '.'}, {"1", ':'}};
  for (const Case& c : cases) {
    SetEnvironmentVariable("q57_ip6", c.ip6);
    const std::string address = GetComputerLocalIP();
    EXPECT_NE(address, "0.0.0.0");
    EXPECT_NE(address.find(c.mark), std::string::npos) << address;
  }
  SetEnvironmentVariable("q57_ip6", "");
}

TEST(QuotePacket, PacketTextsAndFailedReads) {
  TKxPack empty(nullptr);
  EXPECT_EQ(empty.GetPackStr(), "") << "nothing packed";

  TKxPack pack(nullptr);
  pack.AddField("c_stop_flag");
  pack.AddRow();
  pack.SetValue(0, "1");
  TKxPack reader(nullptr);
  std::string text = pack.GetPackStr();
  EXPECT_EQ(reader.SetUnpackStr(text), 0);
  text.assign(text.size(), 'x');  // the reader's copy is its own
  std::string value = "previous row";
  EXPECT_FALSE(reader.GetValue(reader.FindField("c_stop_flag"), value));
  EXPECT_EQ(value, "1");
  value = "kept";
  EXPECT_TRUE(reader.GetValue(7, value)) << "true reports the failure";
  EXPECT_EQ(value, "kept");
  double number = -3;
  EXPECT_TRUE(reader.GetValueTo(0, &number));
  EXPECT_EQ(number, 1);
  EXPECT_EQ(reader.FindField("no_such_column"), -1);

  EXPECT_NE(reader.SetUnpackStr("not a packet"), 0);
  EXPECT_TRUE(reader.IsEof());
}

}  // namespace
