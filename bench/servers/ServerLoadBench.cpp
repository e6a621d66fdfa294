// Load on the two peer servers over loopback, with raw clients of their wire
// formats so the client libraries' own costs stay out:
//  - *_Logins: connect, challenge, login and hang up, per second;
//  - *_Calls: one logged-in client's requests answered per second (a
//    permission call; a subscription and its cancelling);
//  - Echo_Calls: the peer the calls compare with, a thread that sends every
//    frame back on one blocking socket: what loopback itself costs;
//  - *_Held: kHeld idle clients connected at once; counters give the
//    process's resident and virtual memory and threads added while they
//    are held;
//  - attacks, each beside the same exchange without it: *_HelloFlood, 64
//    connections without a password sending hello frames and never
//    reading; *_IdleFlood, 300 idle connections held (more than the
//    servers' bound); *_250x1000, 250 logged-in connections with 1,000
//    subscriptions each that no message matches. Message_Push: publish one
//    message and read it on a subscriber; Message_PublishCall: what the
//    Publish call itself costs its caller (the host's thread);
//  - the same push through the TLS message server, beside it the two
//    attacks on its handshakes without a certificate: *_Handshakes, 8
//    threads of whole handshakes; *_HelloReplay, one recorded ClientHello
//    sent over raw connections from 8 threads, without any crypto.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "peers/middleware/McWire.h"
#include "peers/middleware/MsgServer.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "peers/tls/CertMaker.h"
#include "peers/tls/TlsContext.h"
#include "peers/tuxedo/TuxWire.h"
#include "tests/peers/server/Flood.h"
#include "tests/peers/server/TlsClient.h"
#include "tests/peers/server/TlsFolder.h"

namespace {

constexpr int kHeld = 200;  // below the servers' default bound of connections
const std::string kPassword = "bench-password";

int Dial(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) abort();
  return fd;
}

std::string Exchange(int fd, const std::string& frame) {
  std::string payload;
  if (!tuxwire::SendAll(fd, frame) || tuxwire::ReadFrame(fd, payload) != tuxwire::TReadResult::Ok) abort();
  return payload;
}

// The data text of a domain server reply.
std::string ReplyData(const std::string& payload) {
  tuxwire::TReader reader(payload);
  reader.U8();
  reader.I32();
  reader.I32();
  return reader.Str();
}

int DomainLogin(uint16_t port) {
  const int fd = Dial(port);
  const std::string challenge = ReplyData(Exchange(fd, tuxwire::TWriter().U8(tuxwire::kHello).Frame()));
  tuxwire::TWriter init;
  init.U8(tuxwire::kInit).Str("bench").Str("bench").Str(tuxwire::LoginProof(kPassword, challenge)).U32(0);
  Exchange(fd, init.Frame());
  return fd;
}

int MessageLogin(uint16_t port) {
  const int fd = Dial(port);
  const std::string answer = Exchange(fd, tuxwire::TWriter().U8(mcwire::kHello).Frame());
  tuxwire::TReader challenge(answer);
  challenge.U8();
  tuxwire::TWriter login;
  login.U8(mcwire::kLogin).Str("bench").Str("bench").Str(tuxwire::LoginProof(kPassword, challenge.Str()));
  Exchange(fd, login.Frame());
  return fd;
}

struct TProcessFigures {
  long ResidentKb = 0, VirtualKb = 0, Threads = 0;
};

TProcessFigures ProcessFigures() {
  std::ifstream status("/proc/self/status");
  TProcessFigures figures;
  for (std::string key; status >> key;) {
    if (key == "VmRSS:") status >> figures.ResidentKb;
    if (key == "VmSize:") status >> figures.VirtualKb;
    if (key == "Threads:") status >> figures.Threads;
  }
  return figures;
}

void Largest(benchmark::State& state, const char* counter, double value) {
  double& shown = state.counters[counter].value;
  shown = std::max(shown, value);
}

template <typename Login>
void HoldConnections(benchmark::State& state, uint16_t port, Login login) {
  for (auto _ : state) {
    const auto before = ProcessFigures();
    std::vector<int> fds;
    for (int i = 0; i < kHeld; ++i) fds.push_back(login(port));
    const auto held = ProcessFigures();
    // The largest of the iterations: later ones may reuse what the first
    // left behind (thread stacks, heap), so a fresh process shows most.
    Largest(state, "rss_kB", static_cast<double>(held.ResidentKb - before.ResidentKb));
    Largest(state, "vm_MB", static_cast<double>(held.VirtualKb - before.VirtualKb) / 1024);
    Largest(state, "threads", static_cast<double>(held.Threads - before.Threads));
    for (int fd : fds) ::close(fd);
  }
  state.counters["held"] = kHeld;
}

void BM_Echo_Calls(benchmark::State& state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    abort();
  std::thread echo([listener] {
    const int fd = ::accept(listener, nullptr, nullptr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string payload;
    while (tuxwire::ReadFrame(fd, payload) == tuxwire::TReadResult::Ok &&
           tuxwire::SendAll(fd, tuxwire::TWriter().U8(tuxwire::kReply).I32(0).I32(0).Str(payload).Frame())) {
    }
    ::close(fd);
  });
  const int fd = Dial(ntohs(address.sin_port));
  const std::string call = tuxwire::TWriter().U8(tuxwire::kCall).Str("svc_Checkgm").Str("").U32(0).Frame();
  for (auto _ : state) Exchange(fd, call);
  ::close(fd);
  echo.join();
  ::close(listener);
  state.SetItemsProcessed(state.iterations());
}

void BM_Domain_Logins(benchmark::State& state) {
  tuxdomain::TDomainServer server(kPassword);
  const uint16_t port = server.Start();
  for (auto _ : state) ::close(DomainLogin(port));
  state.SetItemsProcessed(state.iterations());
}

void BM_Domain_Calls(benchmark::State& state) {
  tuxdomain::TDomainServer server(kPassword);
  const int fd = DomainLogin(server.Start());
  const std::string call = tuxwire::TWriter().U8(tuxwire::kCall).Str("svc_Checkgm").Str("").U32(0).Frame();
  for (auto _ : state) Exchange(fd, call);
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

void BM_Domain_Held(benchmark::State& state) {
  tuxdomain::TDomainServer server(kPassword);
  HoldConnections(state, server.Start(), DomainLogin);
}

void BM_Message_Logins(benchmark::State& state) {
  msgserver::TMsgServer server(kPassword);
  const uint16_t port = server.Start();
  for (auto _ : state) ::close(MessageLogin(port));
  state.SetItemsProcessed(state.iterations());
}

void BM_Message_Calls(benchmark::State& state) {
  msgserver::TMsgServer server(kPassword);
  const int fd = MessageLogin(server.Start());
  tuxwire::TWriter subscribe;
  subscribe.U8(mcwire::kSubscribe).U32(1).Str("bench").Str("topic").U32(1).Str("market_no").Str("1");
  for (auto _ : state) {
    const std::string answer = Exchange(fd, subscribe.Frame());
    tuxwire::TReader reply(answer);
    reply.U8();
    reply.U32();
    const int32_t index = reply.I32();
    Exchange(fd, tuxwire::TWriter().U8(mcwire::kUnsubscribe).U32(2).I32(index).Frame());
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_Message_Held(benchmark::State& state) {
  msgserver::TMsgServer server(kPassword);
  HoldConnections(state, server.Start(), MessageLogin);
}

using kxattack::DialWithoutWaiting;
using kxattack::TFlood;

// Connections held open while it lives.
struct THeldConnections {
  std::vector<int> Fds;
  ~THeldConnections() {
    for (int fd : Fds) ::close(fd);
  }
};

std::unique_ptr<THeldConnections> IdleConnections(uint16_t port, int count) {
  auto held = std::make_unique<THeldConnections>();
  for (int i = 0; i < count; ++i) held->Fds.push_back(DialWithoutWaiting(port));
  // Past the listen backlog a connect completes when its SYN is sent again
  // (after a second).
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  return held;
}

void Subscribe(int fd, const std::string& topic) {
  tuxwire::TWriter subscribe;
  subscribe.U8(mcwire::kSubscribe).U32(1).Str("bench").Str(topic).U32(0);
  Exchange(fd, subscribe.Frame());
}

// 250 logged-in connections with 1,000 subscriptions each (the servers'
// most per connection) that no bench message matches.
std::unique_ptr<THeldConnections> ManySubscribers(uint16_t port) {
  auto held = std::make_unique<THeldConnections>();
  std::vector<int>& fds = held->Fds;
  tuxwire::TWriter subscribe;
  subscribe.U8(mcwire::kSubscribe).U32(1).Str("bench").Str("other").U32(1).Str("market_no").Str("x");
  std::string frames;
  for (int i = 0; i < 1000; ++i) frames += subscribe.Frame();
  for (int c = 0; c < 250; ++c) {
    fds.push_back(MessageLogin(port));
    if (!tuxwire::SendAll(fds.back(), frames)) abort();
    std::string payload;
    for (int i = 0; i < 1000; ++i)
      if (tuxwire::ReadFrame(fds.back(), payload) != tuxwire::TReadResult::Ok) abort();
  }
  return held;
}

template <typename Attack>
void MessagePush(benchmark::State& state, Attack attack) {
  msgserver::TMsgServer server(kPassword);
  const uint16_t port = server.Start();
  const int fd = MessageLogin(port);
  Subscribe(fd, "pace");
  [[maybe_unused]] const auto attacking = attack(port);  // lasts as long as the exchanges
  std::string payload;
  for (auto _ : state) {
    server.Publish({"pace", {}, {}, "m"});
    if (tuxwire::ReadFrame(fd, payload) != tuxwire::TReadResult::Ok) abort();
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

template <typename Attack>
void DomainCalls(benchmark::State& state, Attack attack) {
  tuxdomain::TDomainServer server(kPassword);
  const uint16_t port = server.Start();
  [[maybe_unused]] const auto attacking = attack(port);  // lasts as long as the exchanges
  const int fd = DomainLogin(port);
  const std::string call = tuxwire::TWriter().U8(tuxwire::kCall).Str("svc_Checkgm").Str("").U32(0).Frame();
  for (auto _ : state) Exchange(fd, call);
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

auto NoAttack = [](uint16_t) { return 0; };
auto MessageHelloFlood = [](uint16_t port) {
  return std::make_unique<TFlood>(port, 64, tuxwire::TWriter().U8(mcwire::kHello).Frame());
};
auto DomainHelloFlood = [](uint16_t port) {
  return std::make_unique<TFlood>(port, 64, tuxwire::TWriter().U8(tuxwire::kHello).Frame());
};

void BM_Message_Push(benchmark::State& state) { MessagePush(state, NoAttack); }
void BM_Message_Push_HelloFlood(benchmark::State& state) { MessagePush(state, MessageHelloFlood); }
void BM_Message_Push_250x1000(benchmark::State& state) {
  MessagePush(state, [](uint16_t port) { return ManySubscribers(port); });
}
void BM_Domain_Calls_HelloFlood(benchmark::State& state) { DomainCalls(state, DomainHelloFlood); }

void BM_Message_PublishCall_250x1000(benchmark::State& state) {
  msgserver::TMsgServer server(kPassword);
  const auto subscribers = ManySubscribers(server.Start());
  for (auto _ : state) server.Publish({"pace", {}, {}, "m"});
  state.SetItemsProcessed(state.iterations());
}

template <typename Attack>
void TlsMessagePush(benchmark::State& state, Attack attack) {
  std::signal(SIGPIPE, SIG_IGN);  // the attackers write to connections the server ended
  const kxattack::TTlsFolder tls(std::filesystem::temp_directory_path());
  msgserver::TMsgServer server(kPassword, kxattack::TlsServerSettings(tls.Files()));
  const uint16_t port = server.Start();
  const auto context = kxtls::TTlsContext::Client(tls.Files().ClientPkcs12File, tls.Files().ClientPassword);
  kxattack::TTlsClient subscriber(context, port);
  if (!subscriber.LogIn(kPassword) || !subscriber.Subscribe("pace")) abort();
  [[maybe_unused]] const auto attacking = attack(port);  // lasts as long as the exchanges
  for (auto _ : state) {
    server.Publish({"pace", {}, {}, "m"});
    if (subscriber.Next().empty()) abort();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MessageTls_Push(benchmark::State& state) { TlsMessagePush(state, NoAttack); }
void BM_MessageTls_Push_Handshakes(benchmark::State& state) {
  TlsMessagePush(state, [](uint16_t port) { return std::make_unique<kxattack::THandshakeFlood>(port, 8); });
}
void BM_MessageTls_Push_HelloReplay(benchmark::State& state) {
  TlsMessagePush(state, [](uint16_t port) { return std::make_unique<kxattack::THelloReplay>(port, 8); });
}

// A login while the slots are held by connections without a password;
// "refused" counts the logins that did not get through.
void BM_Domain_Logins_IdleFlood(benchmark::State& state) {
  tuxdomain::TDomainServer server(kPassword);
  const uint16_t port = server.Start();
  const auto idle = IdleConnections(port, 300);
  const std::string hello = tuxwire::TWriter().U8(tuxwire::kHello).Frame();
  double refused = 0;
  for (auto _ : state) {
    const int fd = Dial(port);
    std::string payload;
    const bool answered = tuxwire::SendAll(fd, hello) && tuxwire::ReadFrame(fd, payload) == tuxwire::TReadResult::Ok;
    if (answered) {
      tuxwire::TWriter init;
      init.U8(tuxwire::kInit).Str("bench").Str("bench").Str(tuxwire::LoginProof(kPassword, ReplyData(payload))).U32(0);
      Exchange(fd, init.Frame());
    }
    refused += !answered;
    ::close(fd);
  }
  state.counters["refused"] = refused;
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Echo_Calls)->UseRealTime();
BENCHMARK(BM_Domain_Logins)->UseRealTime();
BENCHMARK(BM_Domain_Calls)->UseRealTime();
BENCHMARK(BM_Domain_Held)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Message_Logins)->UseRealTime();
BENCHMARK(BM_Message_Calls)->UseRealTime();
BENCHMARK(BM_Message_Held)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Message_Push)->UseRealTime();
BENCHMARK(BM_Message_Push_HelloFlood)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Message_Push_250x1000)->UseRealTime();
BENCHMARK(BM_Message_PublishCall_250x1000)->UseRealTime();
BENCHMARK(BM_MessageTls_Push)->UseRealTime();
BENCHMARK(BM_MessageTls_Push_Handshakes)->UseRealTime()->MinTime(2);
BENCHMARK(BM_MessageTls_Push_HelloReplay)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Domain_Calls_HelloFlood)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Domain_Logins_IdleFlood)->UseRealTime()->Iterations(200);

BENCHMARK_MAIN();
