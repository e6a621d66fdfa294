// The two peer servers under clients that do not play by the rules: running
// out of descriptors, frames claimed but never sent, connections that never
// log in or fall silent, a subscriber that stops reading and one that
// subscribes without end, floods of frames without a password. Raw clients
// of the wire formats on loopback; every attack is bounded in connections,
// bytes and seconds.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <future>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "peers/middleware/McWire.h"
#include "peers/middleware/MsgServer.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"
#include "tests/peers/server/Flood.h"
#include "tests/peers/server/GoodClients.h"
#include "tests/peers/tuxedo/DomainProgram.h"

namespace {

const std::string kPassword = "hostile-test-pw";

// A client socket; every read waits at most a few seconds.
class TClient {
 public:
  explicit TClient(uint16_t port, int receiveBuffer = 0) : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (receiveBuffer > 0) ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const timeval timeout{5, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect too waits a few seconds at most, also for a server whose
    // backlog is full.
    ::fcntl(FFd, F_SETFL, O_NONBLOCK);
    const bool started = ::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS;
    pollfd polled{FFd, POLLOUT, 0};
    int error = -1;
    socklen_t length = sizeof error;
    Connected = started && ::poll(&polled, 1, 5000) == 1 &&
                ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    ::fcntl(FFd, F_SETFL, 0);
  }
  ~TClient() { ::close(FFd); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  bool Send(const std::string& bytes) { return tuxwire::SendAll(FFd, bytes); }
  // The next frame's payload; empty when none came.
  std::string Next() {
    std::string payload;
    return tuxwire::ReadFrame(FFd, payload) == tuxwire::TReadResult::Ok ? payload : std::string();
  }
  std::string Ask(const std::string& frame) { return Send(frame) ? Next() : std::string(); }

  // True once the server ends the connection within the time, whatever it
  // sent before.
  bool ClosedByServer(std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    char buffer[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd polled{FFd, POLLIN, 0};
      if (::poll(&polled, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = ::recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
  }

  bool Connected = false;

 private:
  int FFd;
};

// The data text of a domain server reply.
std::string ReplyData(const std::string& payload) {
  tuxwire::TReader reader(payload);
  reader.U8();
  reader.I32();
  reader.I32();
  return reader.Str();
}

int32_t ReplyErrno(const std::string& payload) {
  tuxwire::TReader reader(payload);
  reader.U8();
  return payload.empty() ? -1 : reader.I32();
}

// tpinit's two frames; the reply's tperrno (-1: no reply).
int32_t DomainLogin(TClient& client, const std::string& password = kPassword) {
  const std::string challenge = ReplyData(client.Ask(tuxwire::TWriter().U8(tuxwire::kHello).Frame()));
  tuxwire::TWriter init;
  init.U8(tuxwire::kInit).Str("u").Str("c").Str(tuxwire::LoginProof(password, challenge)).U32(0);
  return ReplyErrno(client.Ask(init.Frame()));
}

// The login reply's code (kErrClosed: no reply).
int32_t MessageLogin(TClient& client, const std::string& password = kPassword) {
  const std::string answer = client.Ask(tuxwire::TWriter().U8(mcwire::kHello).Frame());
  tuxwire::TReader challenge(answer);
  challenge.U8();
  tuxwire::TWriter login;
  login.U8(mcwire::kLogin).Str("u").Str("c").Str(tuxwire::LoginProof(password, challenge.Str()));
  const std::string reply = client.Ask(login.Frame());
  if (reply.empty()) return mcwire::kErrClosed;
  tuxwire::TReader reader(reply);
  reader.U8();
  return reader.I32();
}

// The subscription's index or the error code of the answer.
int32_t Subscribe(TClient& client, const std::string& topic, const std::string& filterValue = "") {
  tuxwire::TWriter frame;
  frame.U8(mcwire::kSubscribe).U32(7).Str("s").Str(topic).U32(1).Str("market_no").Str(filterValue);
  const std::string reply = client.Ask(frame.Frame());
  if (reply.empty()) return mcwire::kErrClosed;
  tuxwire::TReader reader(reply);
  reader.U8();
  reader.U32();
  return reader.I32();
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  long kb = 0;
  for (std::string key; status >> key;)
    if (key == "VmRSS:") status >> kb;
  return kb;
}

// User and system time of a process so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

int OpenDescriptors(pid_t pid) {
  DIR* folder = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!folder) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(folder);
  return count;
}

uint16_t ProgramPort(const DomainProgram& program) {
  const std::string prefix = "WSNADDR=//127.0.0.1:";
  EXPECT_EQ(program.FirstLine().rfind(prefix, 0), 0u) << program.FirstLine();
  return program.FirstLine().rfind(prefix, 0) == 0
             ? static_cast<uint16_t>(std::stoi(program.FirstLine().substr(prefix.size())))
             : 0;
}

using kxattack::DialWithoutWaiting;
using kxattack::TFlood;

// A client that login answered ok.
template <typename Login>
std::unique_ptr<TClient> LoggedInClient(uint16_t port, Login login, int32_t ok) {
  return kxattack::LoggedInClient([port] { return std::make_unique<TClient>(port); },
                                  [&](TClient& client) { return login(client, kPassword) == ok; });
}

// What the host needs of the message server while it is attacked: a good
// client logs in and subscribes, and a stand-in publisher's pushes all
// reach it.
void ExpectPublishingKeepsItsPace(msgserver::TMsgServer& server, uint16_t port) {
  std::unique_ptr<TClient> subscriber = LoggedInClient(port, MessageLogin, mcwire::kOk);
  ASSERT_TRUE(subscriber) << "a good client logs in";
  ASSERT_GT(Subscribe(*subscriber, "pace"), 0);
  kxattack::ExpectPushesKeepTheirPace(server, *subscriber, std::chrono::seconds(10));
}

// What the task needs of the domain server while it is attacked: a good
// client logs in and is answered, round after round.
void ExpectDomainServesGoodClients(uint16_t port) {
  constexpr int kRounds = 20;
  int served = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::unique_ptr<TClient> client = LoggedInClient(port, DomainLogin, 0);
    const std::string call = tuxwire::TWriter().U8(tuxwire::kCall).Str("svc_Checkgm").Str("").U32(0).Frame();
    if (client && ReplyErrno(client->Ask(call)) == 0) ++served;
  }
  EXPECT_EQ(served, kRounds) << "rounds of login and call served";
}

// This process's stderr replaced by a pipe until Close(): either read as
// it comes, or kept full with nobody draining it. A full pipe is drained after kRescueSeconds at the latest,
// so that a server stuck on it lets the test end.
class TStderrPipe {
 public:
  static constexpr int kRescueSeconds = 25;

  explicit TStderrPipe(bool drained) : FSaved(::dup(2)) {
    EXPECT_EQ(::pipe2(FPipe, O_CLOEXEC), 0);
    if (!drained) {
      ::fcntl(FPipe[1], F_SETFL, O_NONBLOCK);
      const std::string junk(4096, 'x');
      while (::write(FPipe[1], junk.data(), junk.size()) > 0) {
      }
      ::fcntl(FPipe[1], F_SETFL, 0);
    }
    ::dup2(FPipe[1], 2);
    FReader = std::thread([this, drained] { Read(drained); });
  }
  ~TStderrPipe() { Close(); }
  TStderrPipe(const TStderrPipe&) = delete;
  TStderrPipe& operator=(const TStderrPipe&) = delete;

  // Puts stderr back and answers all that was read.
  std::string Close() {
    if (FReader.joinable()) {
      {
        std::lock_guard<std::mutex> guard(FLock);
        FDone = true;
      }
      FChanged.notify_all();
      ::dup2(FSaved, 2);
      ::close(FSaved);
      ::close(FPipe[1]);
      FReader.join();
      ::close(FPipe[0]);
    }
    return FText;
  }

 private:
  void Read(bool drained) {
    if (!drained) {
      std::unique_lock<std::mutex> guard(FLock);
      FChanged.wait_for(guard, std::chrono::seconds(kRescueSeconds), [&] { return FDone; });
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(FPipe[0], buffer, sizeof buffer)) > 0;) {
      std::lock_guard<std::mutex> guard(FLock);
      if (drained) FText.append(buffer, static_cast<size_t>(n));
    }
  }

  const int FSaved;
  int FPipe[2] = {-1, -1};
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FDone = false;
  std::string FText;
  std::thread FReader;
};

// Connections that fail in numbers, each worth a log line: never logging
// in before a short deadline. Connected without waiting, so that a server
// that does not accept holds up nothing here.
constexpr int kFailedConnections = 1000;
void FailConnections(uint16_t port) {
  for (int round = 0; round < kFailedConnections / 100; ++round) {
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) idle.push_back(DialWithoutWaiting(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int fd : idle) ::close(fd);
  }
}

TEST(HostileClients, OutOfDescriptorsTheServerRestsAndServesAgainOnceTheyAreFree) {
  DomainProgram program("/dev/null", kPassword, 40);
  const uint16_t port = ProgramPort(program);
  ASSERT_NE(port, 0);

  std::vector<std::unique_ptr<TClient>> idle;
  for (int i = 0; i < 60; ++i) idle.push_back(std::make_unique<TClient>(port));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long ticksBefore = CpuTicks(program.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(CpuTicks(program.Pid()) - ticksBefore, sysconf(_SC_CLK_TCK) / 2) << "the server spins";

  idle.clear();
  int32_t answered = -1;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answered != 0 && std::chrono::steady_clock::now() < giveUp) {
    TClient client(port);
    answered = DomainLogin(client);
    if (answered != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(answered, 0) << "a good client is served again";
  int held = -1;
  for (int attempt = 0; attempt < 50 && (held = OpenDescriptors(program.Pid())) > 10; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(held, 10) << "finished connections are reaped";
  EXPECT_EQ(program.Stop(), 0);
}

TEST(HostileClients, OutOfMemoryEndsTheConnectionThatAskedNotTheServer) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit a limited address space";
#endif
  DomainProgram program("/dev/null", kPassword, 0, rlim_t{256} << 20);
  const uint16_t port = ProgramPort(program);
  ASSERT_NE(port, 0);
  // Logged-in clients that each send most of a 16 MiB frame: together more
  // than the server's address space holds.
  const std::string part(1u << 20, 'x');
  std::vector<std::unique_ptr<TClient>> greedy;
  bool dropped = false;
  for (int client = 0; client < 20 && !dropped; ++client) {
    greedy.push_back(std::make_unique<TClient>(port));
    ASSERT_EQ(DomainLogin(*greedy.back()), 0);
    bool sending = greedy.back()->Send(std::string("\x00\xff\xff\xff", 4));
    for (int i = 0; i < 15 && sending; ++i) sending = greedy.back()->Send(part);
    dropped = !sending || greedy.back()->ClosedByServer(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(dropped) << "the address space held every frame";
  TClient good(port);
  EXPECT_EQ(DomainLogin(good), 0);
  EXPECT_EQ(ReplyErrno(good.Ask(tuxwire::TWriter().U8(tuxwire::kCall).Str("svc_Checkgm").Str("").U32(0).Frame())), 0);
  greedy.clear();
  EXPECT_EQ(program.Stop(), 0) << "the server lives on";
}

// Both servers behind one face for the cases they share.
struct TServerKind {
  const char* Name;
  bool Domain;
};
const TServerKind kBothServers[] = {{"domain server", true}, {"message server", false}};

class TAnyServer {
 public:
  TAnyServer(bool domain, const kxserver::TLimits& limits) {
    msgserver::TMsgServerSettings settings;
    settings.Connections = limits;
    if (domain) FDomain = std::make_unique<tuxdomain::TDomainServer>(kPassword, limits);
    else FMessages = std::make_unique<msgserver::TMsgServer>(kPassword, settings);
    Port = FDomain ? FDomain->Start() : FMessages->Start();
  }
  bool Login(TClient& client, const std::string& password = kPassword) const {
    return FDomain ? DomainLogin(client, password) == 0 : MessageLogin(client, password) == mcwire::kOk;
  }
  uint16_t Port = 0;

 private:
  std::unique_ptr<tuxdomain::TDomainServer> FDomain;
  std::unique_ptr<msgserver::TMsgServer> FMessages;
};

TEST(HostileClients, AFrameClaimedBeforeLoginIsRefusedWithoutItsMemory) {
  constexpr int kClaims = 20;
  for (const TServerKind& kind : kBothServers) {
    SCOPED_TRACE(kind.Name);
    TAnyServer server(kind.Domain, {});
    const long before = ResidentKb();
    std::vector<std::unique_ptr<TClient>> claims;
    for (int i = 0; i < kClaims; ++i) {
      claims.push_back(std::make_unique<TClient>(server.Port));
      // 16 MiB declared, one byte sent.
      EXPECT_TRUE(claims.back()->Send(std::string("\x01\x00\x00\x00\x01", 5)));
    }
    for (auto& claim : claims) EXPECT_TRUE(claim->ClosedByServer(std::chrono::seconds(3)));
    EXPECT_LT(ResidentKb() - before, 16 * 1024) << "kB added";
    TClient good(server.Port);
    EXPECT_TRUE(server.Login(good));
  }
}

TEST(HostileClients, ConnectionsOutsideTheirLimitsAreClosed) {
  struct Case {
    const char* What;
    kxserver::TLimits Limits;
    bool LogsIn;
    int Others;  // connections opened and logged in first
  };
  kxserver::TLimits shortLogin, shortIdle, fewConnections;
  shortLogin.LoginDeadlineMs = 200;
  shortIdle.IdleLimitMs = 200;
  fewConnections.MaxConnections = 2;
  const Case cases[] = {
      {"never logs in", shortLogin, false, 0},
      {"silent after its login", shortIdle, true, 0},
      {"one over the bound of connections", fewConnections, false, 2},
  };
  for (const TServerKind& kind : kBothServers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.Name) + ": " + c.What);
      TAnyServer server(kind.Domain, c.Limits);
      std::vector<std::unique_ptr<TClient>> others;
      for (int i = 0; i < c.Others; ++i) {
        others.push_back(std::make_unique<TClient>(server.Port));
        EXPECT_TRUE(server.Login(*others.back()));
      }
      TClient client(server.Port);
      if (c.LogsIn) {
        EXPECT_TRUE(server.Login(client));
      }
      EXPECT_TRUE(client.ClosedByServer(std::chrono::seconds(3)));
      for (auto& other : others) EXPECT_TRUE(server.Login(*other)) << "the others are still served";
    }
  }
}

TEST(HostileClients, ASubscriberThatStopsReadingIsDroppedWhilePublishingGoesOn) {
  msgserver::TMsgServerSettings settings;
  settings.Connections.MaxQueuedBytes = 256 * 1024;
  msgserver::TMsgServer server(kPassword, settings);
  const uint16_t port = server.Start();
  TClient stuck(port, 4096), reader(port);
  ASSERT_EQ(MessageLogin(stuck), mcwire::kOk);
  ASSERT_EQ(MessageLogin(reader), mcwire::kOk);
  ASSERT_GT(Subscribe(stuck, "t"), 0);
  ASSERT_GT(Subscribe(reader, "t"), 0);

  constexpr int kMessages = 400;
  std::atomic<int> received{0};
  std::atomic<bool> readerDone{false};
  std::thread reading([&] {
    while (received < kMessages && !reader.Next().empty()) ++received;
    readerDone = true;
  });
  auto publishing = std::async(std::launch::async, [&] {
    for (int i = 0; i < kMessages; ++i) {
      EXPECT_TRUE(server.Publish({"t", {}, {}, std::string(8192, 'b')}));
      // Paced to the reading subscriber, so only the stuck one falls behind.
      for (int wait = 0; wait < 5000 && received < i - 8 && !readerDone; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool finished = publishing.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(finished) << "publishing waits for the subscriber that does not read";
  if (!finished) server.DropSessions();
  publishing.get();
  reading.join();
  EXPECT_EQ(received, kMessages) << "the reading subscriber got every message";
  EXPECT_LT(server.PushCount(), 2 * kMessages);
  EXPECT_TRUE(stuck.ClosedByServer(std::chrono::seconds(5)));
  EXPECT_EQ(server.SubscriptionCount(), 1);
}

TEST(HostileClients, SubscriptionsPastTheirCapAreRefused) {
  msgserver::TMsgServerSettings settings;
  settings.MaxSubscriptions = 3;
  settings.MaxSubscriptionBytes = 256;  // a subscription of one field holds about half of it
  msgserver::TMsgServer server(kPassword, settings);
  TClient client(server.Start());
  ASSERT_EQ(MessageLogin(client), mcwire::kOk);
  struct Case {
    const char* What;
    std::string FilterValue;
    bool Accepted;
  } cases[] = {
      {"larger than a subscription may be", std::string(256, 'v'), false},
      {"first", "1", true},
      {"second", "2", true},
      {"third", "3", true},
      {"one past the cap", "4", false},
  };
  for (const Case& c : cases) {
    const int32_t code = Subscribe(client, "topic", c.FilterValue);
    EXPECT_EQ(code > 0, c.Accepted) << c.What << ": " << code;
    if (!c.Accepted) {
      EXPECT_EQ(code, mcwire::kErrRefused) << c.What;
    }
  }
  EXPECT_EQ(server.SubscriptionCount(), 3);
}

// Without a password: connections that send hello frames (5 bytes each,
// every one asking for a challenge) and never read what comes back.
TEST(HostileClients, FramesBeforeLoginNeitherHoldUpThePublisherNorTheGoodClients) {
  {
    msgserver::TMsgServer server(kPassword);
    const uint16_t port = server.Start();
    TFlood flood(port, 64, tuxwire::TWriter().U8(mcwire::kHello).Frame());
    ExpectPublishingKeepsItsPace(server, port);
  }
  tuxdomain::TDomainServer server(kPassword);
  const uint16_t port = server.Start();
  TFlood flood(port, 64, tuxwire::TWriter().U8(tuxwire::kHello).Frame());
  ExpectDomainServesGoodClients(port);
}

// Without a password: more idle connections than the server's bound, held
// open. Clients that logged in before keep their connections, and newcomers
// still get in and log in.
TEST(HostileClients, IdleConnectionsPastTheBoundGiveWayToClientsThatLogIn) {
  constexpr int kLoggedInBefore = 8, kIdle = 300, kNewcomers = 10;
  for (const TServerKind& kind : kBothServers) {
    SCOPED_TRACE(kind.Name);
    TAnyServer server(kind.Domain, {});
    std::vector<std::unique_ptr<TClient>> before, idle;
    for (int i = 0; i < kLoggedInBefore; ++i) {
      before.push_back(std::make_unique<TClient>(server.Port));
      ASSERT_TRUE(server.Login(*before.back()));
    }
    for (int i = 0; i < kIdle; ++i) idle.push_back(std::make_unique<TClient>(server.Port));
    int newcomers = 0;
    for (int i = 0; i < kNewcomers; ++i) {
      TClient newcomer(server.Port);
      newcomers += server.Login(newcomer);
    }
    EXPECT_EQ(newcomers, kNewcomers) << "newcomers that logged in while the slots were held";
    int kept = 0;
    for (auto& client : before) kept += server.Login(*client);
    EXPECT_EQ(kept, kLoggedInBefore) << "clients logged in before that are still served";
  }
}

// A log line per failed connection: the log never holds up the loop, not
// even when nobody drains stderr, and repeats of a cause are summed.
TEST(HostileClients, FailedConnectionsNeitherFloodTheLogNorWaitForIt) {
  msgserver::TMsgServerSettings settings;
  settings.Connections.LoginDeadlineMs = 50;
  {
    SCOPED_TRACE("stderr that nobody drains");
    TStderrPipe full(false);
    msgserver::TMsgServer server(kPassword, settings);
    const uint16_t port = server.Start();
    FailConnections(port);
    ExpectPublishingKeepsItsPace(server, port);
  }
  std::string logged;
  {
    TStderrPipe read(true);
    msgserver::TMsgServer server(kPassword, settings);
    server.Start();
    FailConnections(server.Port());
    server.Stop();
    logged = read.Close();
  }
  const auto lines = std::count(logged.begin(), logged.end(), '\n');
  EXPECT_LT(lines, kFailedConnections / 10) << logged;
  EXPECT_NE(logged.find("more in the last second"), std::string::npos) << logged;
}

// After login: clients that each send most of a maximal frame. What the
// server holds for them all stays within its bound of 64 MiB, so most of
// them are dropped, and a good client is still served.
TEST(HostileClients, LargeFramesOfLoggedInClientsStayWithinTheServersBound) {
  constexpr int kGreedy = 12;
  constexpr size_t kSent = 15u << 20;
  tuxdomain::TDomainServer server(kPassword);
  const uint16_t port = server.Start();
  const std::string part(1u << 20, 'x');
  std::vector<std::unique_ptr<TClient>> greedy;
  int kept = 0;
  for (int client = 0; client < kGreedy; ++client) {
    greedy.push_back(std::make_unique<TClient>(port));
    ASSERT_EQ(DomainLogin(*greedy.back()), 0);
    bool sending = greedy.back()->Send(std::string("\x00\xff\xff\xff", 4));
    for (size_t sent = 0; sent < kSent && sending; sent += part.size()) sending = greedy.back()->Send(part);
    kept += sending && !greedy.back()->ClosedByServer(std::chrono::milliseconds(200));
  }
  EXPECT_LE(kept, 4) << "clients whose 15 MiB the server holds";
  EXPECT_GE(kept, 1);
  ExpectDomainServesGoodClients(port);
}

TEST(HostileClients, EveryFieldOfAFilterCountsAgainstTheSubscriptionsBound) {
  msgserver::TMsgServer server(kPassword);
  TClient client(server.Start());
  ASSERT_EQ(MessageLogin(client), mcwire::kOk);
  for (const uint32_t emptyFields : {100u, 1000000u}) {
    SCOPED_TRACE(emptyFields);
    tuxwire::TWriter frame;
    frame.U8(mcwire::kSubscribe).U32(7).Str("s").Str("t").U32(emptyFields);
    for (uint32_t i = 0; i < emptyFields; ++i) frame.Str("").Str("");
    const std::string answer = client.Ask(frame.Frame());
    tuxwire::TReader reader(answer);
    reader.U8();
    reader.U32();
    EXPECT_EQ(reader.I32(), mcwire::kErrRefused);
  }
  EXPECT_EQ(server.SubscriptionCount(), 0);
}

// One message for more subscriptions than a turn examines: the fan-out
// goes on over turns and reaches every subscription exactly once.
TEST(HostileClients, AFanOutOverManyTurnsReachesEverySubscriptionOnce) {
  constexpr int kClients = 20, kEach = 1000;  // a connection's most
  msgserver::TMsgServer server(kPassword);
  const uint16_t port = server.Start();
  std::vector<std::unique_ptr<TClient>> clients;
  std::vector<std::set<int32_t>> indexes(kClients);
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(std::make_unique<TClient>(port));
    ASSERT_EQ(MessageLogin(*clients.back()), mcwire::kOk);
    std::string frames;
    for (int i = 0; i < kEach; ++i)
      frames += tuxwire::TWriter().U8(mcwire::kSubscribe).U32(i).Str("s").Str("t").U32(0).Frame();
    ASSERT_TRUE(clients.back()->Send(frames));
    for (int i = 0; i < kEach; ++i) {
      const std::string answer = clients.back()->Next();
      tuxwire::TReader reply(answer);
      reply.U8();
      reply.U32();
      indexes[c].insert(reply.I32());
    }
  }
  ASSERT_EQ(server.SubscriptionCount(), kClients * kEach);
  ASSERT_TRUE(server.Publish({"t", {}, {}, "all"}));
  for (int c = 0; c < kClients; ++c) {
    std::set<int32_t> reached;
    for (int i = 0; i < kEach; ++i) {
      const std::string payload = clients[c]->Next();
      tuxwire::TReader push(payload);
      push.U8();
      reached.insert(push.I32());
    }
    EXPECT_EQ(reached, indexes[c]) << "client " << c;
  }
  EXPECT_EQ(server.PushCount(), kClients * kEach);
}

// One password try per connection on both servers.
TEST(HostileClients, ARefusedLoginEndsItsConnection) {
  for (const TServerKind& kind : kBothServers) {
    SCOPED_TRACE(kind.Name);
    TAnyServer server(kind.Domain, {});
    TClient guesser(server.Port);
    EXPECT_FALSE(server.Login(guesser, "a guess"));
    EXPECT_TRUE(guesser.ClosedByServer(std::chrono::seconds(3)));
    TClient good(server.Port);
    EXPECT_TRUE(server.Login(good));
  }
}

}  // namespace
