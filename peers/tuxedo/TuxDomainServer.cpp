#include "peers/tuxedo/TuxDomainServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "messaging/Packetx.h"
#include "peers/tuxedo/TuxWire.h"
#include "peers/tuxedo/wtuxws32.h"
#include "platform/rtl/SysUtils.h"

namespace tuxdomain {

namespace {

using tuxwire::TReplyFields;

TReplyFields Failure(uint8_t kind, int err, const std::string& text) {
  TReplyFields reply;
  reply.Kind = kind;
  reply.Errno = err;
  reply.Data = text;
  return reply;
}

const char* const kQuoteColumns[] = {"vc_report_code", "c_market_no", "c_stop_flag",
                                     "en_uplimited_price", "en_downlimited_price", "en_last_price",
                                     "en_buyprice1", "en_saleprice1"};

using TQuoteKey = std::pair<std::string, std::string>;  // report code, market

void AddQuoteValues(TPackEx& pack, const TQuoteRow& q) {
  pack.AddValue(q.vc_report_code);
  pack.AddValue(q.c_market_no);
  pack.AddValue(q.c_stop_flag);
  for (double price : {q.en_uplimited_price, q.en_downlimited_price, q.en_last_price, q.en_buyprice1,
                       q.en_saleprice1})
    pack.AddValue(FloatToStr(price));
}

}  // namespace

struct TDomainServer::Impl {
  struct TClient {
    int Fd = -1;
    std::thread Thread;
    std::atomic<bool> Done{false};
  };

  std::mutex Lock;  // guards everything below but the counters
  std::string Password;
  std::map<TQuoteKey, TQuoteRow> Quotes;
  std::string IsAllow = "0";
  std::pair<std::string, std::string> LastLogin;
  int ListenFd = -1;
  uint16_t BoundPort = 0;
  std::thread Acceptor;
  std::list<std::unique_ptr<TClient>> Clients;
  std::atomic<bool> Stopping{false};

  std::atomic<int> Sessions{0}, Refused{0}, Calls{0}, Malformed{0};

  void AcceptLoop();
  // What one connection has told the server so far.
  struct TConnection {
    bool Authenticated = false;
    std::string Challenge;  // of the last kHello, until a kInit uses it
  };

  void Serve(TClient* client);
  TReplyFields Answer(const std::string& payload, TConnection& connection);
  TReplyFields Login(const std::string& userName, const std::string& clientName, const std::string& proof,
                     TConnection& connection, uint8_t replyKind);
  TReplyFields CallService(const std::string& service, const std::string& data);
  TReplyFields QuoteBatch(const std::string& request);
  void ReapFinished();
};

void TDomainServer::Impl::AcceptLoop() {
  for (int fd; (fd = tuxwire::AcceptConnection(ListenFd, Stopping)) >= 0;) {
    std::lock_guard<std::mutex> guard(Lock);
    ReapFinished();
    auto client = std::make_unique<TClient>();
    client->Fd = fd;
    TClient* raw = client.get();
    Clients.push_back(std::move(client));
    raw->Thread = std::thread([this, raw] { Serve(raw); });
  }
}

void TDomainServer::Impl::ReapFinished() {
  for (auto it = Clients.begin(); it != Clients.end();) {
    if ((*it)->Done) {
      (*it)->Thread.join();
      ::close((*it)->Fd);
      it = Clients.erase(it);
    } else {
      ++it;
    }
  }
}

void TDomainServer::Impl::Serve(TClient* client) {
  TConnection connection;
  for (;;) {
    std::string payload;
    tuxwire::TReadResult read = tuxwire::ReadFrame(client->Fd, payload);
    if (read == tuxwire::TReadResult::TooLarge) {
      // The stream cannot be followed any further: answer, then hang up.
      ++Malformed;
      tuxwire::SendAll(client->Fd, tuxwire::ReplyFrame(Failure(tuxwire::kError, TPEPROTO, "request too large")));
      break;
    }
    if (read != tuxwire::TReadResult::Ok) break;
    bool closeAfter = !payload.empty() && static_cast<uint8_t>(payload[0]) == tuxwire::kTerm;
    TReplyFields reply = Answer(payload, connection);
    if (!tuxwire::SendAll(client->Fd, tuxwire::ReplyFrame(reply)) || closeAfter) break;
  }
  ::shutdown(client->Fd, SHUT_RDWR);
  client->Done = true;
}

TReplyFields TDomainServer::Impl::Login(const std::string& userName, const std::string& clientName,
                                        const std::string& proof, TConnection& connection, uint8_t replyKind) {
  std::string expected;
  {
    std::lock_guard<std::mutex> guard(Lock);
    expected = Password;
  }
  std::string challenge;
  challenge.swap(connection.Challenge);
  // Without a password of its own the server admits nobody.
  connection.Authenticated = !expected.empty() && !challenge.empty() &&
                             tuxwire::SameBytes(proof, tuxwire::LoginProof(expected, challenge));
  if (!connection.Authenticated) {
    ++Refused;
    return Failure(replyKind, TPEPERM, "application password refused");
  }
  {
    std::lock_guard<std::mutex> guard(Lock);
    LastLogin = {userName, clientName};
  }
  ++Sessions;
  return Failure(replyKind, 0, "");
}

TReplyFields TDomainServer::Impl::Answer(const std::string& payload, TConnection& connection) {
  tuxwire::TReader reader(payload);
  uint8_t kind = reader.U8();
  const uint8_t replyKind = static_cast<uint8_t>(kind | tuxwire::kReply);
  if (kind == tuxwire::kHello && reader.Complete()) {
    try {
      connection.Challenge = tuxwire::NewChallenge();
    } catch (const Exception& e) {
      return Failure(replyKind, TPESYSTEM, e.what());
    }
    return Failure(replyKind, 0, connection.Challenge);
  } else if (kind == tuxwire::kInit) {
    std::string userName = reader.Str();
    std::string clientName = reader.Str();
    std::string proof = reader.Str();
    reader.U32();  // flags
    if (reader.Complete()) return Login(userName, clientName, proof, connection, replyKind);
  } else if (kind == tuxwire::kCall) {
    std::string service = reader.Str();
    std::string data = reader.Str();
    reader.U32();  // flags
    if (reader.Complete()) {
      if (!connection.Authenticated) return Failure(replyKind, TPEPROTO, "tpinit first");
      ++Calls;
      TReplyFields reply = CallService(service, data);
      reply.Kind = replyKind;
      return reply;
    }
  } else if (kind == tuxwire::kTerm && reader.Complete()) {
    connection.Authenticated = false;
    return Failure(replyKind, 0, "");
  }
  ++Malformed;
  return Failure(tuxwire::kError, TPEPROTO, "unreadable request");
}

TReplyFields TDomainServer::Impl::CallService(const std::string& service, const std::string& data) {
  if (service == "HQTRAN_BATCH") return QuoteBatch(data);
  if (service == "svc_Checkgm") {
    std::lock_guard<std::mutex> guard(Lock);
    return Failure(0, 0, "<IsAllow>" + IsAllow + "</IsAllow>");
  }
  return Failure(0, TPENOENT, "no such service: " + service);
}

// Request: columns c_market_no and vc_report_code, one row per security.
// Reply: one row per requested security the quote source knows.
TReplyFields TDomainServer::Impl::QuoteBatch(const std::string& request) {
  std::vector<TQuoteRow> found;
  try {
    TUnPackEx in(true);
    in.Unpack(request);
    if (in.SectionCount() < 1) return Failure(0, TPESVCFAIL, "empty request");
    std::lock_guard<std::mutex> guard(Lock);
    for (in.First(); !in.Eof(); in.Next()) {
      TQuoteKey key{in.FieldByName("vc_report_code").AsString(), in.FieldByName("c_market_no").AsString()};
      auto it = Quotes.find(key);
      if (it != Quotes.end()) found.push_back(it->second);
    }
  } catch (const Exception& e) {
    return Failure(0, TPESVCFAIL, std::string("unreadable quote request: ") + e.what());
  }
  TPackEx out(true);
  out.BeginSection(static_cast<int32_t>(std::size(kQuoteColumns)), static_cast<int32_t>(found.size()));
  for (const char* column : kQuoteColumns) out.AddField(column);
  for (const TQuoteRow& row : found) AddQuoteValues(out, row);
  return Failure(0, 0, std::string(out.Buffer(), static_cast<size_t>(out.Length())));
}

std::vector<TQuoteRow> ReadQuoteFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Exception("cannot read " + path);
  std::vector<TQuoteRow> rows;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      parts.push_back(line.substr(start, bar - start));
    parts.push_back(line.substr(start));
    const std::string where = path + ":" + IntToStr(number) + ": ";
    if (parts.size() != 8) throw Exception(where + "8 fields expected");
    TQuoteRow row{parts[0], parts[1], parts[2]};
    double* prices[] = {&row.en_uplimited_price, &row.en_downlimited_price, &row.en_last_price, &row.en_buyprice1,
                        &row.en_saleprice1};
    for (size_t i = 0; i < std::size(prices); ++i)
      if (!TryStrToFloat(parts[3 + i], *prices[i])) throw Exception(where + "'" + parts[3 + i] + "' is no price");
    rows.push_back(std::move(row));
  }
  return rows;
}

TDomainServer::TDomainServer(std::string appPassword) : FImpl(std::make_unique<Impl>()) {
  FImpl->Password = std::move(appPassword);
}

TDomainServer::~TDomainServer() { Stop(); }

uint16_t TDomainServer::Start(uint16_t port) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  if (FImpl->ListenFd >= 0) throw Exception("domain server already running");
  FImpl->ListenFd = tuxwire::ListenOnLoopback(port, FImpl->BoundPort, "domain server");
  FImpl->Stopping = false;
  FImpl->Acceptor = std::thread([impl = FImpl.get()] { impl->AcceptLoop(); });
  return FImpl->BoundPort;
}

void TDomainServer::Stop() {
  std::thread acceptor;
  {
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    if (FImpl->ListenFd < 0) return;
    FImpl->Stopping = true;
    ::shutdown(FImpl->ListenFd, SHUT_RDWR);
    acceptor = std::move(FImpl->Acceptor);
  }
  acceptor.join();
  std::list<std::unique_ptr<Impl::TClient>> clients;
  {
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    ::close(FImpl->ListenFd);
    FImpl->ListenFd = -1;
    FImpl->BoundPort = 0;
    clients.swap(FImpl->Clients);
  }
  for (auto& client : clients) ::shutdown(client->Fd, SHUT_RDWR);
  for (auto& client : clients) {
    client->Thread.join();
    ::close(client->Fd);
  }
}

bool TDomainServer::Running() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->ListenFd >= 0;
}

uint16_t TDomainServer::Port() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->BoundPort;
}

std::string TDomainServer::Address() const { return "//127.0.0.1:" + IntToStr(Port()); }

void TDomainServer::SetQuotes(std::vector<TQuoteRow> rows) {
  std::map<TQuoteKey, TQuoteRow> quotes;
  for (TQuoteRow& row : rows) {
    TQuoteKey key{row.vc_report_code, row.c_market_no};
    quotes[key] = std::move(row);
  }
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Quotes.swap(quotes);
}

void TDomainServer::SetQuote(const TQuoteRow& row) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Quotes[{row.vc_report_code, row.c_market_no}] = row;
}

void TDomainServer::SetIsAllow(const std::string& value) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->IsAllow = value;
}

void TDomainServer::SetAppPassword(const std::string& password) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Password = password;
}

int TDomainServer::SessionCount() const { return FImpl->Sessions; }
int TDomainServer::RefusedCount() const { return FImpl->Refused; }
int TDomainServer::CallCount() const { return FImpl->Calls; }
int TDomainServer::MalformedCount() const { return FImpl->Malformed; }

std::pair<std::string, std::string> TDomainServer::LastLogin() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->LastLogin;
}

}  // namespace tuxdomain
