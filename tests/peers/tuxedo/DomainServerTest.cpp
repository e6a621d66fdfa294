// The workstation client against the domain server: logins, the two
// services, contexts per thread, and requests the server cannot read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "messaging/Packetx.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "peers/tuxedo/TuxWire.h"
#include "peers/tuxedo/wtuxws32.h"
#include "platform/vcl/TestFolder.h"
#include "tests/peers/tuxedo/DomainProgram.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

// Exported for loaders but not offered by this client.
extern "C" int tpacall(...);
extern "C" int tpcallfundno(...);
extern "C" int subscribe(...);

namespace {

const char* const kPassword = "app-secret";

class DomainServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server.Start();
    SetEnvironmentVariable("WSNADDR", Server.Address());
  }
  void TearDown() override { tpterm(); }

  // tpinit with the given password; the result of tpinit.
  static int Login(const std::string& password, long flags = TPMULTICONTEXTS) {
    auto* init = reinterpret_cast<TPINIT*>(tpalloc("TPINIT", nullptr, sizeof(TPINIT)));
    std::strncpy(init->usrname, "tester", sizeof init->usrname - 1);
    std::strncpy(init->passwd, password.c_str(), sizeof init->passwd - 1);
    init->flags = static_cast<int32_t>(flags);
    int result = tpinit(init);
    tpfree(reinterpret_cast<char*>(init));
    return result;
  }

  // tpcall with a STRING buffer; rc is tpcall's result, the reply's text returned.
  static std::string Call(const std::string& service, const std::string& input, int& rc) {
    char* in = tpalloc("STRING", nullptr, static_cast<long>(input.size()) + 1);
    std::memcpy(in, input.c_str(), input.size() + 1);
    char* out = tpalloc("STRING", nullptr, 16);
    long outLength = 0;
    rc = tpcall(service.c_str(), in, 0, &out, &outLength, 0);
    std::string reply = out;
    tpfree(in);
    tpfree(out);
    return reply;
  }

  tuxdomain::TDomainServer Server{kPassword};
};

std::string QuoteRequest(const std::vector<std::pair<std::string, std::string>>& securities) {
  TPackEx pack;
  pack.BeginSection(2, static_cast<int32_t>(securities.size()));
  pack.AddField("c_market_no");
  pack.AddField("vc_report_code");
  for (const auto& [market, code] : securities) {
    pack.AddValue(market);
    pack.AddValue(code);
  }
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Length()));
}

TEST_F(DomainServerTest, LoginChecksTheApplicationPassword) {
  struct Case {
    std::string password;
    int result, err;
  } cases[] = {{kPassword, 0, 0}, {"app-secreT", -1, TPEPERM}, {"", -1, TPEPERM}, {"app-secret-", -1, TPEPERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(Login(c.password), c.result);
    if (c.result < 0) {
      EXPECT_EQ(gettperrno(), c.err);
    }
    tpterm();
  }
  EXPECT_EQ(Server.SessionCount(), 1);
  EXPECT_EQ(Server.RefusedCount(), 3);
}

TEST(DomainServerPassword, AServerWithoutPasswordAdmitsNobody) {
  tuxdomain::TDomainServer server("");
  server.Start();
  SetEnvironmentVariable("WSNADDR", server.Address());
  auto* init = reinterpret_cast<TPINIT*>(tpalloc("TPINIT", nullptr, sizeof(TPINIT)));
  init->flags = TPMULTICONTEXTS;
  EXPECT_EQ(tpinit(init), -1);
  EXPECT_EQ(gettperrno(), TPEPERM);
  tpfree(reinterpret_cast<char*>(init));
}

TEST_F(DomainServerTest, QuoteBatchAnswersKnownSecuritiesInRequestOrder) {
  Server.SetQuotes({{"830001", "j", "0", 11, 9, 10, 9.9, 10.1}, {"830002", "j", "1", 22, 18, 20, 19.5, 20.5}});
  ASSERT_EQ(Login(kPassword), 0);
  int rc = -1;
  std::string reply = Call("HQTRAN_BATCH", QuoteRequest({{"j", "830002"}, {"j", "999999"}, {"j", "830001"}}), rc);
  ASSERT_EQ(rc, 0);

  TUnPackEx out;
  out.Unpack(reply);
  ASSERT_EQ(out.RowCount(), 2);
  std::vector<std::string> columns;
  for (int32_t i = 0; i < out.ColCount(); ++i) columns.push_back(out.FieldName(i));
  EXPECT_EQ(columns, (std::vector<std::string>{"vc_report_code", "c_market_no", "c_stop_flag", "en_uplimited_price",
                                                "en_downlimited_price", "en_last_price", "en_buyprice1",
                                                "en_saleprice1"}));
  out.First();
  EXPECT_EQ(out.FieldByName("vc_report_code").AsString(), "830002");
  EXPECT_EQ(out.FieldByName("c_stop_flag").AsString(), "1");
  EXPECT_DOUBLE_EQ(out.FieldByName("en_buyprice1").AsFloat(), 19.5);
  out.Next();
  EXPECT_EQ(out.FieldByName("vc_report_code").AsString(), "830001");
  EXPECT_DOUBLE_EQ(out.FieldByName("en_saleprice1").AsFloat(), 10.1);
  EXPECT_DOUBLE_EQ(out.FieldByName("en_downlimited_price").AsFloat(), 9);
}

TEST_F(DomainServerTest, CheckgmAnswersTheSettableItem) {
  ASSERT_EQ(Login(kPassword), 0);
  int rc = -1;
  EXPECT_EQ(Call("svc_Checkgm", "", rc), "<IsAllow>0</IsAllow>");
  Server.SetIsAllow("1");
  EXPECT_EQ(Call("svc_Checkgm", "", rc), "<IsAllow>1</IsAllow>");
  EXPECT_EQ(rc, 0);
}

TEST_F(DomainServerTest, ServiceFailuresReachTheCaller) {
  ASSERT_EQ(Login(kPassword), 0);
  struct Case {
    std::string service, input;
    int err;
  } cases[] = {{"HQTRAN_BATCH", "not a packet", TPESVCFAIL},
               {"HQTRAN_BATCH", "", TPESVCFAIL},
               {"HQTRAN_BATCH", QuoteRequest({}).substr(0, 7), TPESVCFAIL},
               {"NO_SUCH_SERVICE", "", TPENOENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service + " " + c.input);
    int rc = 0;
    std::string reply = Call(c.service, c.input, rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(gettperrno(), c.err);
    if (c.err == TPESVCFAIL) {
      EXPECT_FALSE(reply.empty());
    }
  }
  int rc = -1;
  Call("svc_Checkgm", "", rc);
  EXPECT_EQ(rc, 0) << "the session survives failed services";
}

TEST_F(DomainServerTest, ContextsBelongToTheirThread) {
  ASSERT_EQ(Login(kPassword), 0);
  TPCONTEXT_T mine = TPNULLCONTEXT;
  ASSERT_EQ(tpgetctxt(&mine, 0), 0);
  EXPECT_NE(mine, TPNULLCONTEXT);

  TPCONTEXT_T other = -1;
  int otherCall = 0, otherErr = 0;
  std::thread([&] {
    tpgetctxt(&other, 0);
    Call("svc_Checkgm", "", otherCall);
    otherErr = gettperrno();
  }).join();
  EXPECT_EQ(other, TPNULLCONTEXT);
  EXPECT_EQ(otherCall, -1);
  EXPECT_EQ(otherErr, TPEPROTO);

  tpterm();
  TPCONTEXT_T after = -1;
  tpgetctxt(&after, 0);
  EXPECT_EQ(after, TPNULLCONTEXT);
}

TEST_F(DomainServerTest, AStoppedServerFailsTheCallInsteadOfHanging) {
  ASSERT_EQ(Login(kPassword), 0);
  Server.Stop();
  int rc = 0;
  Call("svc_Checkgm", "", rc);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(gettperrno(), TPESYSTEM);
}

// A loopback server for one client, whom serve(fd) handles on the server's
// thread.
class OneClientServer {
 public:
  explicit OneClientServer(std::function<void(int fd)> serve) : FListener(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(FListener, 4);
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    Address = "//127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    FThread = std::thread([this, serve] {
      const int fd = ::accept(FListener, nullptr, nullptr);
      serve(fd);
      ::close(fd);
    });
  }
  ~OneClientServer() {
    ::shutdown(FListener, SHUT_RDWR);
    FThread.join();
    ::close(FListener);
  }
  std::string Address;

 private:
  int FListener;
  std::thread FThread;
};

// Answers the login and then no more, or nothing at all; reads what it
// gets until the client hangs up.
std::function<void(int fd)> Silent(bool answersLogin) {
  return [answersLogin](int fd) {
    std::string payload;
    while (tuxwire::ReadFrame(fd, payload) == tuxwire::TReadResult::Ok) {
      const uint8_t kind = static_cast<uint8_t>(payload[0]);
      if (answersLogin && kind != tuxwire::kCall)
        tuxwire::SendAll(fd, tuxwire::ReplyFrame({static_cast<uint8_t>(kind | tuxwire::kReply), 0, 0, "c"}));
    }
  };
}

// Answers the first request with (errno, data) and reads on, or hangs up
// on it without an answer.
std::function<void(int fd)> OneAnswer(std::optional<std::pair<int32_t, std::string>> answer) {
  return [answer](int fd) {
    std::string payload;
    if (tuxwire::ReadFrame(fd, payload) != tuxwire::TReadResult::Ok || !answer) return;
    const auto kind = static_cast<uint8_t>(static_cast<uint8_t>(payload[0]) | tuxwire::kReply);
    tuxwire::SendAll(fd, tuxwire::ReplyFrame({kind, answer->first, 0, answer->second}));
    while (tuxwire::ReadFrame(fd, payload) == tuxwire::TReadResult::Ok) {
    }
  };
}

TEST(ClientDeadline, ASilentServerFailsTheCallWithTpetimeByTheDeadline) {
  SetEnvironmentVariable("KX_TUX_DEADLINE", "1");
  for (const bool answersLogin : {false, true}) {
    SCOPED_TRACE(answersLogin ? "silent at the call" : "silent at the login");
    OneClientServer server(Silent(answersLogin));
    SetEnvironmentVariable("WSNADDR", server.Address);
    TPINIT init{};
    init.flags = TPMULTICONTEXTS;
    const int login = tpinit(&init);
    if (answersLogin) {
      ASSERT_EQ(login, 0);
      char* out = nullptr;
      long length = 0;
      EXPECT_EQ(tpcall("svc_Checkgm", nullptr, 0, &out, &length, 0), -1);
      EXPECT_EQ(gettperrno(), TPETIME);
      tpfree(out);
      tpallterm();
    } else {
      EXPECT_EQ(login, -1);
      EXPECT_EQ(gettperrno(), TPETIME);
    }
  }
  SetEnvironmentVariable("KX_TUX_DEADLINE", "");
}

// tpinit against WSNADDR; tpstrerror of its failure, "" when it succeeds.
std::string LoginFailure() {
  TPINIT init{};
  init.flags = TPMULTICONTEXTS;
  if (tpinit(&init) == 0) return "";
  EXPECT_EQ(gettperrno(), TPESYSTEM);
  return tpstrerror(gettperrno());
}

// Every TPESYSTEM says its own cause: the server's answer, a broken
// connection, an unreachable server, a failed system call.
TEST(ClientErrors, EachSystemErrorSaysItsOwnCause) {
  {
    OneClientServer server(OneAnswer(std::make_pair(int32_t{TPESYSTEM}, std::string("no random bytes to be had"))));
    SetEnvironmentVariable("WSNADDR", server.Address);
    EXPECT_EQ(LoginFailure(), "TPESYSTEM - system error: the domain server answers: no random bytes to be had");
  }
  {
    OneClientServer server(OneAnswer(std::nullopt));
    SetEnvironmentVariable("WSNADDR", server.Address);
    EXPECT_EQ(LoginFailure(), "TPESYSTEM - system error: the connection to the domain server broke off");
  }
  // A port that was just listened on and is no more.
  const std::string closedPort = OneClientServer(OneAnswer(std::nullopt)).Address;
  SetEnvironmentVariable("WSNADDR", closedPort);
  EXPECT_EQ(LoginFailure(), "TPESYSTEM - system error: the domain server at " + closedPort +
                                " cannot be reached: Connection refused");

  // No descriptor left for the socket.
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const int lowest = ::dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit none = limit;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const std::string outOfDescriptors = LoginFailure();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(outOfDescriptors, "TPESYSTEM - system error: socket(): Too many open files");
}

// Answers every request with the reply kind replyKind gives for the
// request's kind, errno 0 and the data "c"; sets hungUp when the client
// hangs up.
std::function<void(int fd)> Scripted(std::function<uint8_t(uint8_t)> replyKind, std::atomic<bool>& hungUp) {
  return [replyKind, &hungUp](int fd) {
    std::string payload;
    while (tuxwire::ReadFrame(fd, payload) == tuxwire::TReadResult::Ok && !payload.empty())
      tuxwire::SendAll(fd, tuxwire::ReplyFrame({replyKind(static_cast<uint8_t>(payload[0])), 0, 0, "c"}));
    hungUp = fd >= 0;
  };
}

// Waits up to 5 s for flag.
bool BecomesTrue(const std::atomic<bool>& flag) {
  for (int i = 0; i < 500 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag;
}

TEST(ClientReplies, AFrameOfAnotherKindFailsTheCallAndClosesTheConnection) {
  const auto right = [](uint8_t kind) { return static_cast<uint8_t>(kind | tuxwire::kReply); };
  const struct {
    const char* What;
    std::function<uint8_t(uint8_t)> ReplyKind;
    int Login, Call;  // the results of tpinit and of tpcall
  } cases[] = {
      {"every reply right", right, 0, 0},
      {"the login answered 0x81 throughout", [](uint8_t) { return uint8_t{0x81}; }, -1, -1},
      {"the login answered with the server's error kind", [](uint8_t) { return uint8_t{tuxwire::kError}; }, -1, -1},
      {"the call answered 0x33", [&](uint8_t kind) { return kind == tuxwire::kCall ? uint8_t{0x33} : right(kind); }, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::atomic<bool> hungUp{false};
    OneClientServer server(Scripted(c.ReplyKind, hungUp));
    SetEnvironmentVariable("WSNADDR", server.Address);
    TPINIT init{};
    init.flags = TPMULTICONTEXTS;
    const int login = tpinit(&init);
    EXPECT_EQ(login, c.Login);
    if (login != 0) {
      EXPECT_EQ(gettperrno(), TPEPROTO);
      EXPECT_TRUE(BecomesTrue(hungUp));
      continue;
    }
    char* out = nullptr;
    long length = 0;
    const int call = tpcall("svc_Checkgm", nullptr, 0, &out, &length, 0);
    EXPECT_EQ(call, c.Call);
    if (call == 0) {
      ASSERT_NE(out, nullptr);
      EXPECT_STREQ(out, "c");
    } else {
      EXPECT_EQ(gettperrno(), TPEPROTO);
      EXPECT_EQ(out, nullptr) << "nothing handed over";
      EXPECT_TRUE(BecomesTrue(hungUp));
      EXPECT_EQ(tpcall("svc_Checkgm", nullptr, 0, &out, &length, 0), -1) << "the connection is gone";
    }
    tpfree(out);
    tpallterm();
  }
  SetEnvironmentVariable("WSNADDR", "");
}

TEST(ClientEntryPoints, UnsupportedOnesFailWithTheirError) {
  for (auto entry : {&tpacall, &tpcallfundno, &subscribe}) {
    EXPECT_EQ(entry(), -1);
    EXPECT_EQ(gettperrno(), TPEPROTO);
  }
  EXPECT_NE(std::string(tpstrerror(TPEPROTO)).find("not supported"), std::string::npos);
}

TEST(ClientEntryPoints, BadAddressOrBufferFailsWithTpeinval) {
  SetEnvironmentVariable("WSNADDR", "//127.0.0.1:notaport");
  TPINIT init{};
  init.flags = TPMULTICONTEXTS;
  EXPECT_EQ(tpinit(&init), -1);
  EXPECT_EQ(gettperrno(), TPEINVAL);
  EXPECT_EQ(tpalloc("FML32", nullptr, 64), nullptr);
  EXPECT_EQ(gettperrno(), TPENOENT);
}

// --- Requests below the client: raw frames on a socket --------------------

class RawConnection {
 public:
  explicit RawConnection(uint16_t port) : FFd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Connected = ::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(FFd); }

  // Sends bytes and reads one reply frame; false when the server hung up.
  bool Ask(const std::string& bytes, tuxwire::TReplyFields& reply) {
    std::string payload;
    if (!tuxwire::SendAll(FFd, bytes) || tuxwire::ReadFrame(FFd, payload) != tuxwire::TReadResult::Ok) return false;
    tuxwire::TReader reader(payload);
    reply.Kind = reader.U8();
    reply.Errno = reader.I32();
    reply.Urcode = reader.I32();
    reply.Data = reader.Str();
    return reader.Complete();
  }
  bool Connected = false;

 private:
  int FFd;
};

std::string Frame(const std::string& payload) {
  tuxwire::TWriter prefix;
  prefix.U32(static_cast<uint32_t>(payload.size()));
  return prefix.Frame().substr(4) + payload;
}

std::string InitFrame(const std::string& proof) {
  return tuxwire::TWriter().U8(tuxwire::kInit).Str("u").Str("c").Str(proof).U32(32).Frame();
}

// A fresh challenge of the server on this connection.
std::string Hello(RawConnection& raw) {
  tuxwire::TReplyFields reply;
  EXPECT_TRUE(raw.Ask(tuxwire::TWriter().U8(tuxwire::kHello).Frame(), reply));
  EXPECT_EQ(reply.Errno, 0);
  EXPECT_EQ(reply.Data.size(), 32u);
  return reply.Data;
}

TEST_F(DomainServerTest, OnlyTheAnswerToTheCurrentChallengeLogsIn) {
  tuxwire::TReplyFields reply;
  // A refused login ends its connection, so each try has one of its own.
  {
    RawConnection raw(Server.Port());
    ASSERT_TRUE(raw.Connected);
    ASSERT_TRUE(raw.Ask(InitFrame(tuxwire::LoginProof(kPassword, "no challenge was asked")), reply));
    EXPECT_EQ(reply.Errno, TPEPERM) << "no challenge";
    EXPECT_FALSE(raw.Ask(tuxwire::TWriter().U8(tuxwire::kHello).Frame(), reply)) << "closed after the refusal";
  }
  {
    RawConnection raw(Server.Port());
    Hello(raw);
    ASSERT_TRUE(raw.Ask(InitFrame(kPassword), reply));
    EXPECT_EQ(reply.Errno, TPEPERM) << "the password itself";
  }
  {
    RawConnection raw(Server.Port());
    const std::string old = Hello(raw);
    const std::string current = Hello(raw);
    EXPECT_NE(old, current);
    ASSERT_TRUE(raw.Ask(InitFrame(tuxwire::LoginProof(kPassword, old)), reply));
    EXPECT_EQ(reply.Errno, TPEPERM) << "an earlier challenge";
  }
  RawConnection raw(Server.Port());
  const std::string challenge = Hello(raw);
  const std::string answer = InitFrame(tuxwire::LoginProof(kPassword, challenge));
  ASSERT_TRUE(raw.Ask(answer, reply));
  EXPECT_EQ(reply.Errno, 0);
  ASSERT_TRUE(raw.Ask(answer, reply));
  EXPECT_EQ(reply.Errno, TPEPERM) << "a challenge serves one login";
  EXPECT_EQ(Server.SessionCount(), 1);
  EXPECT_EQ(Server.RefusedCount(), 4);
}

TEST_F(DomainServerTest, UnreadableRequestsGetAnErrorReplyAndServingGoesOn) {
  RawConnection raw(Server.Port());
  ASSERT_TRUE(raw.Connected);
  const std::string call = tuxwire::TWriter().U8(tuxwire::kCall).Str("svc_Checkgm").Str("").U32(0).Frame();
  const std::string initPayload = InitFrame("proof").substr(4), callPayload = call.substr(4);
  const std::string garbage[] = {
      Frame(""),                                                 // no kind at all
      Frame("\x42"),                                             // unknown kind
      Frame(std::string("\x01\x00\x00\x00\x09u", 6)),            // text longer than the frame
      Frame(initPayload.substr(0, initPayload.size() - 2)),      // fields cut short
      Frame(initPayload + "tail"),                               // bytes after the last field
      Frame(callPayload + "x"),
      Frame(std::string("\x04", 1) + "x"),                       // a hello with a field
  };
  int expectedMalformed = 0;
  for (const std::string& bytes : garbage) {
    tuxwire::TReplyFields reply;
    ASSERT_TRUE(raw.Ask(bytes, reply));
    EXPECT_EQ(reply.Kind, tuxwire::kError);
    EXPECT_EQ(reply.Errno, TPEPROTO);
    ++expectedMalformed;
  }
  EXPECT_EQ(Server.MalformedCount(), expectedMalformed);

  tuxwire::TReplyFields reply;
  ASSERT_TRUE(raw.Ask(call, reply));
  EXPECT_EQ(reply.Errno, TPEPROTO) << "no service before the login";
  ASSERT_TRUE(raw.Ask(InitFrame(tuxwire::LoginProof(kPassword, Hello(raw))), reply));
  EXPECT_EQ(reply.Errno, 0);
  ASSERT_TRUE(raw.Ask(call, reply));
  EXPECT_EQ(reply.Errno, 0);
  EXPECT_EQ(reply.Data, "<IsAllow>0</IsAllow>");
}

TEST_F(DomainServerTest, AnOversizedFrameEndsOnlyThatConnection) {
  {
    RawConnection raw(Server.Port());
    tuxwire::TReplyFields reply;
    ASSERT_TRUE(raw.Ask(std::string("\x7f\xff\xff\xff", 4), reply));
    EXPECT_EQ(reply.Kind, tuxwire::kError);
    EXPECT_FALSE(raw.Ask(tuxwire::TWriter().U8(tuxwire::kTerm).Frame(), reply)) << "the server hung up";
  }
  EXPECT_EQ(Login(kPassword), 0);
  int rc = -1;
  Call("svc_Checkgm", "", rc);
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

class QuoteFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::FILE* file = std::fopen(FPath.c_str(), "w");
    std::fputs(text.c_str(), file);
    std::fclose(file);
    return FPath;
  }
  ~QuoteFile() override { std::remove(FPath.c_str()); }

 private:
  std::string FPath = TestTempFolder() + "kxquotes_" + std::to_string(::getpid()) + ".txt";
};

TEST_F(QuoteFile, LinesBecomeQuoteRows) {
  auto rows = tuxdomain::ReadQuoteFile(Write("# code|market|...\n\n830001|j|0|11|9|10|9.9|10.1\n  430002|j|1|2|1|1.5|0|0  \n"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].vc_report_code, "830001");
  EXPECT_DOUBLE_EQ(rows[0].en_saleprice1, 10.1);
  EXPECT_EQ(rows[1].c_stop_flag, "1");
  EXPECT_DOUBLE_EQ(rows[1].en_last_price, 1.5);
}

TEST_F(QuoteFile, AnUnreadableLineIsNamed) {
  struct Case {
    std::string text, message;
  } cases[] = {{"830001|j|0|11|9|10|9.9\n", ":1: 8 fields expected"},
               {"830001|j|0|11|9|10|9.9|10.1\n830002|j|0|11|nine|10|9.9|10.1\n", ":2: 'nine' is no price"},
               {"830002|j|0|11|" + std::string(5000, 'n') + "|10|9.9|10.1\n",
                ":1: '" + std::string(32, 'n') + "... (5000 bytes)' is no price"}};
  for (const Case& c : cases) {
    try {
      tuxdomain::ReadQuoteFile(Write(c.text));
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
  EXPECT_THROW(tuxdomain::ReadQuoteFile("/nonexistent/quotes.txt"), Exception);
}

}  // namespace

namespace {

TEST_F(QuoteFile, TheProgramServesItsFileUntilTerminated) {
  DomainProgram program(Write("830001|j|0|11|9|10|9.9|10.1\n"), "program-pw");
  const std::string prefix = "WSNADDR=";
  ASSERT_EQ(program.FirstLine().rfind(prefix, 0), 0u) << program.FirstLine();
  SetEnvironmentVariable("WSNADDR", Trim(program.FirstLine().substr(prefix.size())));

  TPINIT init{};
  std::strcpy(init.passwd, "program-pw");
  init.flags = TPMULTICONTEXTS;
  ASSERT_EQ(tpinit(&init), 0);
  char* in = tpalloc("STRING", nullptr, 256);
  std::string request = QuoteRequest({{"j", "830001"}});
  std::memcpy(in, request.c_str(), request.size() + 1);
  char* out = nullptr;
  long length = 0;
  EXPECT_EQ(tpcall("HQTRAN_BATCH", in, 0, &out, &length, 0), 0);
  TUnPackEx reply;
  reply.Unpack(std::string(out));
  EXPECT_EQ(reply.RowCount(), 1);
  tpfree(in);
  tpfree(out);
  tpterm();
  EXPECT_EQ(program.Stop(), 0);
}

TEST(DomainProgramSettings, WithoutAPasswordSettingItRefusesToStart) {
  DomainProgram program("/dev/null", "");
  EXPECT_EQ(program.FirstLine(), "");
  EXPECT_EQ(program.Stop(), 1);
}

}  // namespace
