#include "peers/middleware/MsgServer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "peers/middleware/F2Packet.h"
#include "peers/middleware/McWire.h"
#include "peers/server/Server.h"
#include "peers/server/TlsStream.h"
#include "peers/tls/TlsContext.h"
#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"

namespace msgserver {

namespace {

struct TSubscription {
  int32_t Index = 0;
  std::string Topic;
  std::vector<std::pair<std::string, std::string>> Filter;
};

bool Matches(const TSubscription& subscription, const TPushMessage& message) {
  if (subscription.Topic != message.Topic) return false;
  for (const auto& [name, values] : subscription.Filter) {
    if (values.empty()) continue;
    const auto field = message.Filter.find(name);
    if (field == message.Filter.end()) return false;
    bool any = false;
    for (const std::string& value : SplitText(values, '\x02')) any = any || value == field->second;
    if (!any) return false;
  }
  return true;
}

// Texts, filter names and values of one subscription as it came.
size_t SubscriptionBytes(const TSubscription& subscription) {
  size_t bytes = subscription.Topic.size();
  for (const auto& [name, value] : subscription.Filter) bytes += name.size() + value.size();
  return bytes;
}

}  // namespace

struct TMsgServer::Impl {
  TMsgServerSettings Settings;
  std::mutex Lock;  // guards the four below
  std::string Password;
  std::set<std::string> RefusedTopics;
  // The subscriptions of every logged-in connection.
  std::map<kxserver::TConnectionId, std::vector<TSubscription>> Subscribers;
  int32_t NextIndex = 1;
  std::atomic<int> Logins{0}, RefusedLogins{0}, SubscribeRequests{0};

  class TSession;
  // Before the server, whose streams use it.
  std::unique_ptr<kxtls::TTlsContext> Tls;
  // Last: its sessions use the state above until it stops.
  std::unique_ptr<kxserver::TServer> Server;
};

class TMsgServer::Impl::TSession final : public kxserver::TSession {
 public:
  TSession(Impl& server, kxserver::TConnectionId id) : FServer(server), FId(id) {}
  ~TSession() override {
    std::lock_guard<std::mutex> guard(FServer.Lock);
    FServer.Subscribers.erase(FId);
  }
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  void OnFrame(kxserver::TConnection& connection, const std::string& payload) override {
    tuxwire::TReader reader(payload);
    const uint8_t kind = reader.U8();
    if (kind == mcwire::kHello && reader.Complete()) {
      FChallenge = tuxwire::NewChallenge();
      connection.Send(tuxwire::TWriter().U8(mcwire::kChallenge).Str(FChallenge).Frame());
    } else if (kind == mcwire::kLogin) {
      Login(connection, reader);
    } else if (FLoggedIn && kind == mcwire::kSubscribe) {
      Subscribe(connection, reader);
    } else if (FLoggedIn && kind == mcwire::kUnsubscribe) {
      Unsubscribe(connection, reader);
    } else {
      connection.Close();
    }
  }

 private:
  void Login(kxserver::TConnection& connection, tuxwire::TReader& reader) {
    reader.Str();  // login name
    reader.Str();  // client name
    const std::string proof = reader.Str();
    std::string password;
    {
      std::lock_guard<std::mutex> guard(FServer.Lock);
      password = FServer.Password;
    }
    // A challenge serves one login; an empty password admits nobody.
    const bool ok = reader.Complete() && !FChallenge.empty() && !password.empty() &&
                    tuxwire::SameBytes(proof, tuxwire::LoginProof(password, FChallenge));
    FChallenge.clear();
    tuxwire::TWriter reply;
    if (!ok) {
      ++FServer.RefusedLogins;
      connection.Send(reply.U8(mcwire::kLoginReply).I32(mcwire::kErrLogin).Frame());
      connection.Close();
      return;
    }
    {
      std::lock_guard<std::mutex> guard(FServer.Lock);
      FServer.Subscribers[FId];
    }
    FLoggedIn = true;
    connection.LoggedIn();
    ++FServer.Logins;
    connection.Send(reply.U8(mcwire::kLoginReply).I32(mcwire::kOk).Frame());
  }

  void Subscribe(kxserver::TConnection& connection, tuxwire::TReader& reader) {
    ++FServer.SubscribeRequests;
    const uint32_t request = reader.U32();
    reader.Str();  // subscriber name
    TSubscription subscription;
    subscription.Topic = reader.Str();
    const uint32_t count = reader.U32();
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i) {
      std::string name = reader.Str();
      std::string value = reader.Str();
      subscription.Filter.emplace_back(std::move(name), std::move(value));
    }
    int32_t code = mcwire::kErrBadRequest;
    if (reader.Complete()) {
      std::lock_guard<std::mutex> guard(FServer.Lock);
      std::vector<TSubscription>& list = FServer.Subscribers[FId];
      if (FServer.RefusedTopics.count(subscription.Topic) || list.size() >= FServer.Settings.MaxSubscriptions ||
          SubscriptionBytes(subscription) > FServer.Settings.MaxSubscriptionBytes) {
        code = mcwire::kErrRefused;
      } else {
        code = subscription.Index = FServer.NextIndex++;
        list.push_back(std::move(subscription));
      }
    }
    connection.Send(tuxwire::TWriter().U8(mcwire::kSubscribeReply).U32(request).I32(code).Frame());
  }

  void Unsubscribe(kxserver::TConnection& connection, tuxwire::TReader& reader) {
    const uint32_t request = reader.U32();
    const int32_t index = reader.I32();
    int32_t code = mcwire::kErrBadRequest;
    if (reader.Complete()) {
      std::lock_guard<std::mutex> guard(FServer.Lock);
      const size_t removed =
          std::erase_if(FServer.Subscribers[FId], [&](const TSubscription& s) { return s.Index == index; });
      code = removed > 0 ? mcwire::kOk : mcwire::kErrNoSubscription;
    }
    connection.Send(tuxwire::TWriter().U8(mcwire::kUnsubscribeReply).U32(request).I32(code).Frame());
  }

  Impl& FServer;
  const kxserver::TConnectionId FId;
  bool FLoggedIn = false;
  std::string FChallenge;
};

TMsgServer::TMsgServer(std::string accessPassword, const TMsgServerSettings& settings) : FImpl(std::make_unique<Impl>()) {
  FImpl->Settings = settings;
  FImpl->Password = std::move(accessPassword);
  kxserver::TStreamFactory streams = kxserver::PlainStream;
  const int tlsFiles = !settings.TlsCertFile.empty() + !settings.TlsKeyFile.empty() + !settings.TlsCaFile.empty();
  if (tlsFiles != 0) {
    if (tlsFiles != 3) throw Exception("message server: TLS wants a certificate, its key and a CA file");
    FImpl->Tls = std::make_unique<kxtls::TTlsContext>(
        kxtls::TTlsContext::Server(settings.TlsCertFile, settings.TlsKeyFile, settings.TlsCaFile));
    streams = kxserver::TlsStreams(*FImpl->Tls);
  }
  FImpl->Server = std::make_unique<kxserver::TServer>(
      "message server", settings.Connections,
      [impl = FImpl.get()](kxserver::TConnectionId id) { return std::make_unique<Impl::TSession>(*impl, id); },
      std::move(streams));
}

TMsgServer::~TMsgServer() { Stop(); }

uint16_t TMsgServer::Start(uint16_t port) { return FImpl->Server->Start(port); }
void TMsgServer::Stop() { FImpl->Server->Stop(); }
uint16_t TMsgServer::Port() const { return FImpl->Server->Port(); }

std::string TMsgServer::Address() const { return "127.0.0.1:" + IntToStr(Port()); }

int TMsgServer::Publish(const TPushMessage& message) {
  const std::string keywords = f2::KeywordPacket(message.Keywords);
  std::vector<std::pair<kxserver::TConnectionId, std::string>> pushes;
  {
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    for (const auto& [id, subscriptions] : FImpl->Subscribers)
      for (const TSubscription& subscription : subscriptions)
        if (Matches(subscription, message))
          pushes.emplace_back(id, tuxwire::TWriter()
                                      .U8(mcwire::kPush)
                                      .I32(subscription.Index)
                                      .Str(message.Topic)
                                      .Str(keywords)
                                      .Str(message.Body)
                                      .Frame());
  }
  // Queued only: a subscriber that does not read is dropped, never waited for.
  int delivered = 0;
  for (auto& [id, frame] : pushes)
    if (FImpl->Server->Send(id, std::move(frame))) ++delivered;
  return delivered;
}

void TMsgServer::SetRefusedTopics(std::set<std::string> topics) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->RefusedTopics = std::move(topics);
}

void TMsgServer::DropSessions() { FImpl->Server->CloseAll(); }

int TMsgServer::LoginCount() const { return FImpl->Logins; }
int TMsgServer::RefusedLoginCount() const { return FImpl->RefusedLogins; }
int TMsgServer::SubscribeRequestCount() const { return FImpl->SubscribeRequests; }

int TMsgServer::SubscriptionCount() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  int count = 0;
  for (const auto& entry : FImpl->Subscribers) count += static_cast<int>(entry.second.size());
  return count;
}

}  // namespace msgserver
