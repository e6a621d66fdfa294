/*
 * Answers the logins and service calls of workstation clients from quotes and settings held in
 * memory. Each connection has its own session object, which hands every payload to Impl::Answer
 * and sends the result back as one reply frame. Answer decodes the kind and its fields and routes
 * them to Login or CallService. A client must send kHello, then kInit, and only then kCall; that
 * progress is kept per connection. The password, quotes and permission value are shared with the
 * host's setters under one mutex.
 */
#include "peers/tuxedo/TuxDomainServer.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

#include "messaging/Packetx.h"
#include "peers/server/Server.h"
#include "peers/tuxedo/TuxWire.h"
#include "peers/tuxedo/wtuxws32.h"
#include "platform/rtl/SysUtils.h"

namespace tuxdomain {

namespace {

using tuxwire::TReplyFields;

// Builds successful replies too: err 0, with the answer as text. CallService and QuoteBatch pass
// kind 0, which Answer replaces before the reply is sent. Urcode stays 0.
TReplyFields Failure(uint8_t kind, int err, const std::string& text) {
  TReplyFields reply;
  reply.Kind = kind;
  reply.Errno = err;
  reply.Data = text;
  return reply;
}

// The headings in the order in which AddQuoteValues appends the values. QuoteBatch takes its
// column count from here, so a column added in one place must be added in the other.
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
  std::mutex Lock;  // guards the four below
  std::string Password;
  std::map<TQuoteKey, TQuoteRow> Quotes;
  std::string IsAllow = "0";
  std::pair<std::string, std::string> LastLogin;

  // Atomic, so sessions count and the host reads without taking Lock. Read one after another they
  // are no common snapshot.
  std::atomic<int> Sessions{0}, Refused{0}, Calls{0}, Malformed{0};

  // What one connection has told the server so far.
  struct TLogin {
    // Each readable kInit decides this afresh. A second kInit without a new kHello finds no
    // challenge, so even a logged-in connection is then refused and closed.
    bool Authenticated = false;
    bool Refused = false;   // a login failed: the connection is done
    std::string Challenge;  // of the last kHello, until a kInit uses it
  };

  TReplyFields Answer(const std::string& payload, TLogin& login);
  TReplyFields Login(const std::string& userName, const std::string& clientName, const std::string& proof,
                     TLogin& login, uint8_t replyKind);
  TReplyFields CallService(const std::string& service, const std::string& data);
  TReplyFields QuoteBatch(const std::string& request);

  class TSession;
  // Last: its sessions use the state above until it stops.
  std::unique_ptr<kxserver::TServer> Server;
};

class TDomainServer::Impl::TSession final : public kxserver::TSession {
 public:
  explicit TSession(Impl& server) : FServer(server) {}

  void OnFrame(kxserver::TConnection& connection, const std::string& payload) override {
    // Taken from the raw kind byte, so a kTerm with surplus bytes, which Answer calls unreadable,
    // still ends the connection.
    const bool closeAfter = !payload.empty() && static_cast<uint8_t>(payload[0]) == tuxwire::kTerm;
    connection.Send(tuxwire::ReplyFrame(FServer.Answer(payload, FLogin)));
    // Runs after every frame handled while logged in, not just after the kInit that succeeded.
    if (FLogin.Authenticated) connection.LoggedIn();
    // One try per connection, so a password cannot be guessed at speed.
    if (closeAfter || FLogin.Refused) connection.Close();
  }

  // The stream cannot be followed any further: answer, then hang up.
  void OnTooLarge(kxserver::TConnection& connection) override {
    ++FServer.Malformed;
    // No payload was decoded, so there is no request kind to echo and kError stands in its place.
    connection.Send(tuxwire::ReplyFrame(Failure(tuxwire::kError, TPEPROTO, "request too large")));
  }

 private:
  Impl& FServer;
  Impl::TLogin FLogin;
};

// Recomputes the proof from the server's own password and the challenge this connection was given,
// then compares the two. The outcome goes into login, where OnFrame reads it to decide whether to
// close.
TReplyFields TDomainServer::Impl::Login(const std::string& userName, const std::string& clientName,
                                        const std::string& proof, TLogin& login, uint8_t replyKind) {
  std::string expected;
  {
    // Copied out so that the HMAC is computed without holding up other users of Lock.
    std::lock_guard<std::mutex> guard(Lock);
    expected = Password;
  }
  std::string challenge;
  // Empties the stored challenge before the proof is judged, so it is spent whether the login
  // succeeds or not. A kInit without a preceding kHello gets an empty one here and is refused.
  challenge.swap(login.Challenge);
  // Without a password of its own the server admits nobody.
  login.Authenticated = !expected.empty() && !challenge.empty() &&
                        tuxwire::SameBytes(proof, tuxwire::LoginProof(expected, challenge));
  if (!login.Authenticated) {
    login.Refused = true;
    ++Refused;
    return Failure(replyKind, TPEPERM, "application password refused");
  }
  {
    std::lock_guard<std::mutex> guard(Lock);
    LastLogin = {userName, clientName};
  }
  // Counted after LastLogin is stored, so a host that sees the count rise finds this login's names
  // there, or those of a later one.
  ++Sessions;
  return Failure(replyKind, 0, "");
}

// Each branch reads all its fields and acts only if Complete() holds; a short payload, surplus
// bytes or an unknown kind fall through to the end. The reply kind is the request's with the top
// bit set, so kCall (2) is answered with 0x82. An empty payload yields kind 0 and a failed reader,
// and ends there too.
TReplyFields TDomainServer::Impl::Answer(const std::string& payload, TLogin& login) {
  tuxwire::TReader reader(payload);
  uint8_t kind = reader.U8();
  const uint8_t replyKind = static_cast<uint8_t>(kind | tuxwire::kReply);
  if (kind == tuxwire::kHello && reader.Complete()) {
    try {
      // A repeated kHello replaces a challenge not yet used. If NewChallenge raises, the earlier
      // one stays in place.
      login.Challenge = tuxwire::NewChallenge();
    } catch (const Exception& e) {
      return Failure(replyKind, TPESYSTEM, e.what());
    }
    return Failure(replyKind, 0, login.Challenge);
  } else if (kind == tuxwire::kInit) {
    std::string userName = reader.Str();
    std::string clientName = reader.Str();
    std::string proof = reader.Str();
    // Not used, but it must be consumed: Complete() demands that every byte was read.
    reader.U32();  // flags
    if (reader.Complete()) return Login(userName, clientName, proof, login, replyKind);
  } else if (kind == tuxwire::kCall) {
    std::string service = reader.Str();
    std::string data = reader.Str();
    reader.U32();  // flags
    if (reader.Complete()) {
      // Answered without closing the connection and without counting as a call, so the client may
      // still log in.
      if (!login.Authenticated) return Failure(replyKind, TPEPROTO, "tpinit first");
      ++Calls;
      TReplyFields reply = CallService(service, data);
      reply.Kind = replyKind;
      return reply;
    }
  } else if (kind == tuxwire::kTerm && reader.Complete()) {
    login.Authenticated = false;
    return Failure(replyKind, 0, "");
  }
  ++Malformed;
  return Failure(tuxwire::kError, TPEPROTO, "unreadable request");
}

// Service names must match exactly. The input of svc_Checkgm is ignored.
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
  // Copies of the rows, in request order. A security asked for twice appears twice, and an unknown
  // one is left out, so the reply may have no rows at all.
  std::vector<TQuoteRow> found;
  try {
    TUnPackEx in(true);
    in.Unpack(request);
    // tpcall copies the data of a TPESVCFAIL reply into the caller's buffer, so this text reaches
    // the client.
    if (in.SectionCount() < 1) return Failure(0, TPESVCFAIL, "empty request");
    // Taken after unpacking and released before the reply is packed; only the lookups hold up the
    // setters.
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
  // Copied by explicit length, so NUL bytes inside the packet survive.
  return Failure(0, 0, std::string(out.Buffer(), static_cast<size_t>(out.Length())));
}

// A value of 33 bytes is shown as its first 32 followed by "... (33 bytes)".
std::string ValueExcerpt(const std::string& value) {
  constexpr size_t kShown = 32;
  if (value.size() <= kShown) return value;
  return value.substr(0, kShown) + "... (" + IntToStr(static_cast<int64_t>(value.size())) + " bytes)";
}

std::vector<TQuoteRow> ReadQuoteFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Exception("cannot read " + path);
  std::vector<TQuoteRow> rows;
  std::string line;
  // Counts skipped lines as well, so the number in an error is the line's place in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty fields are kept: "a||b" gives "a", "" and "b". What follows the last bar is added
    // after the loop, so a good line has 7 bars and 8 parts.
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      parts.push_back(line.substr(start, bar - start));
    parts.push_back(line.substr(start));
    const std::string where = path + ":" + IntToStr(number) + ": ";
    if (parts.size() != 8) throw Exception(where + "8 fields expected");
    TQuoteRow row{parts[0], parts[1], parts[2]};
    // In the file's column order: prices[0] takes parts[3] and prices[4] takes parts[7]. The
    // pointers lead into row, so they must be used before it is moved away.
    double* prices[] = {&row.en_uplimited_price, &row.en_downlimited_price, &row.en_last_price, &row.en_buyprice1,
                        &row.en_saleprice1};
    for (size_t i = 0; i < std::size(prices); ++i)
      if (!TryStrToFloat(parts[3 + i], *prices[i])) throw Exception(where + "'" + ValueExcerpt(parts[3 + i]) + "' is no price");
    rows.push_back(std::move(row));
  }
  return rows;
}

TDomainServer::TDomainServer(std::string appPassword, const kxserver::TLimits& limits)
    : FImpl(std::make_unique<Impl>()) {
  FImpl->Password = std::move(appPassword);
  // The factory captures the Impl, not this object. Impl declares Server last, so it is destroyed
  // before the state its sessions refer to.
  FImpl->Server = std::make_unique<kxserver::TServer>(
      "domain server", limits, [impl = FImpl.get()](kxserver::TConnectionId) {
        return std::make_unique<Impl::TSession>(*impl);
      });
}

TDomainServer::~TDomainServer() { Stop(); }

uint16_t TDomainServer::Start(uint16_t port) { return FImpl->Server->Start(port); }
void TDomainServer::Stop() { FImpl->Server->Stop(); }
bool TDomainServer::Running() const { return FImpl->Server->Running(); }
uint16_t TDomainServer::Port() const { return FImpl->Server->Port(); }

std::string TDomainServer::Address() const { return "//127.0.0.1:" + IntToStr(Port()); }

// The new map is built before locking and swapped in whole, so a batch sees either the old rows or
// the new ones. The old rows are freed after the guard is released. Of rows with the same key the
// last one wins.
void TDomainServer::SetQuotes(std::vector<TQuoteRow> rows) {
  std::map<TQuoteKey, TQuoteRow> quotes;
  for (TQuoteRow& row : rows) {
    // Copies the key fields first, because the next line moves the row away.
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

// Counts from the next kInit, even if its challenge was handed out earlier. Connections already
// logged in stay so.
void TDomainServer::SetAppPassword(const std::string& password) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Password = password;
}

// Logins accepted since construction, not connections now open: it never goes down.
int TDomainServer::SessionCount() const { return FImpl->Sessions; }
int TDomainServer::RefusedCount() const { return FImpl->Refused; }
// Includes calls to unknown services, since Answer counts before it looks the name up.
int TDomainServer::CallCount() const { return FImpl->Calls; }
int TDomainServer::MalformedCount() const { return FImpl->Malformed; }

std::pair<std::string, std::string> TDomainServer::LastLogin() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->LastLogin;
}

}  // namespace tuxdomain
