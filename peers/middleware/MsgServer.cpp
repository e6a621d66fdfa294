#include "peers/middleware/MsgServer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <memory>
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

// What one field of a filter holds beyond its texts, so that empty fields
// count too.
constexpr size_t kFieldOverhead = sizeof(std::pair<std::string, std::string>);

size_t FieldBytes(const std::string& name, const std::string& value) {
  return kFieldOverhead + name.size() + value.size();
}

// What one subscription holds: its topic and every field of its filter.
size_t SubscriptionBytes(const TSubscription& subscription) {
  size_t bytes = sizeof(TSubscription) + subscription.Topic.size();
  for (const auto& [name, value] : subscription.Filter) bytes += FieldBytes(name, value);
  return bytes;
}

// Subscriptions a fan-out examines in one turn of the server: a message
// for many subscribers spreads over turns instead of lengthening one.
constexpr size_t kMatchesPerTurn = 16384;

using TSubscribers = std::map<kxserver::TConnectionId, std::vector<TSubscription>>;

// One message on its way to the subscriptions it matches, in the order of
// connections and of their subscriptions' indexes, which only grow.
class TFanOut {
 public:
  TFanOut(TPushMessage message, const TSubscribers& subscribers, std::atomic<int>& pushes)
      : FMessage(std::move(message)), FKeywords(f2::KeywordPacket(FMessage.Keywords)), FSubscribers(subscribers),
        FPushes(pushes) {}

  // Goes on where the last share ended; true once every subscription was
  // examined.
  bool Step(kxserver::TOutbox& outbox) {
    size_t examined = 0;
    for (auto it = FSubscribers.lower_bound(FConnection); it != FSubscribers.end(); ++it) {
      if (it->first != FConnection) {
        FConnection = it->first;
        FAfterIndex = 0;
      }
      const std::vector<TSubscription>& list = it->second;
      auto next = std::upper_bound(list.begin(), list.end(), FAfterIndex,
                                   [](int32_t index, const TSubscription& s) { return index < s.Index; });
      for (; next != list.end(); ++next) {
        if (examined++ == kMatchesPerTurn) return false;
        FAfterIndex = next->Index;
        if (Matches(*next, FMessage) && outbox.Send(FConnection, Push(next->Index))) ++FPushes;
      }
    }
    return true;
  }

 private:
  std::string Push(int32_t index) const {
    return tuxwire::TWriter()
        .U8(mcwire::kPush)
        .I32(index)
        .Str(FMessage.Topic)
        .Str(FKeywords)
        .Str(FMessage.Body)
        .Frame();
  }

  const TPushMessage FMessage;
  const std::string FKeywords;
  const TSubscribers& FSubscribers;
  std::atomic<int>& FPushes;
  kxserver::TConnectionId FConnection = 0;
  int32_t FAfterIndex = 0;  // of FConnection's subscriptions, those up to it are done
};

}  // namespace

struct TMsgServer::Impl {
  TMsgServerSettings Settings;
  std::mutex Lock;  // guards the two below
  std::string Password;
  std::set<std::string> RefusedTopics;
  // The server's thread only: the subscriptions of every logged-in
  // connection.
  TSubscribers Subscribers;
  size_t SubscriptionBytesHeld = 0;  // by every subscription in Subscribers
  int32_t NextIndex = 1;
  std::atomic<int> Logins{0}, RefusedLogins{0}, SubscribeRequests{0}, Subscriptions{0}, Pushes{0};

  // After a subscription joined its connection's list.
  void Remember(const TSubscription& subscription) {
    SubscriptionBytesHeld += SubscriptionBytes(subscription);
    ++Subscriptions;
    assert(HeldWithinCount());
  }
  // Before a subscription goes.
  void Forget(const TSubscription& subscription) {
    const size_t bytes = SubscriptionBytes(subscription);
    assert(Subscriptions > 0 && SubscriptionBytesHeld >= bytes);
    SubscriptionBytesHeld -= bytes;
    --Subscriptions;
    assert(HeldWithinCount());
  }
  // Every subscription holds at least an empty one's bytes and at most a
  // subscription's bound: a check for every change, where HeldAgrees walks
  // them all.
  bool HeldWithinCount() const {
    const size_t count = static_cast<size_t>(Subscriptions.load());
    return count * sizeof(TSubscription) <= SubscriptionBytesHeld &&
           SubscriptionBytesHeld <= count * Settings.MaxSubscriptionBytes &&
           SubscriptionBytesHeld <= Settings.MaxAllSubscriptionBytes;
  }
  // SubscriptionBytesHeld and Subscriptions are what Subscribers holds.
  bool HeldAgrees() const {
    size_t bytes = 0, count = 0;
    for (const auto& [id, list] : Subscribers) {
      count += list.size();
      for (const TSubscription& subscription : list) bytes += SubscriptionBytes(subscription);
    }
    return bytes == SubscriptionBytesHeld && count == static_cast<size_t>(Subscriptions.load());
  }
  bool TopicRefused(const std::string& topic) {
    std::lock_guard<std::mutex> guard(Lock);
    return RefusedTopics.count(topic) > 0;
  }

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
    const auto found = FServer.Subscribers.find(FId);
    if (found == FServer.Subscribers.end()) return;
    // Once a connection, not at every change: the walk takes all of them.
    assert(FServer.HeldAgrees());
    for (const TSubscription& subscription : found->second) FServer.Forget(subscription);
    FServer.Subscribers.erase(found);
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
    FServer.Subscribers[FId];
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
    // Read no further than the bound: a frame of empty fields is large too.
    size_t bytes = SubscriptionBytes(subscription);
    for (uint32_t i = 0; i < count && !reader.Failed() && bytes <= FServer.Settings.MaxSubscriptionBytes; ++i) {
      std::string name = reader.Str();
      std::string value = reader.Str();
      bytes += FieldBytes(name, value);
      subscription.Filter.emplace_back(std::move(name), std::move(value));
    }
    int32_t code = mcwire::kErrBadRequest;
    if (bytes > FServer.Settings.MaxSubscriptionBytes) {
      code = mcwire::kErrRefused;
    } else if (reader.Complete()) {
      std::vector<TSubscription>& list = FServer.Subscribers[FId];
      if (FServer.TopicRefused(subscription.Topic) || list.size() >= FServer.Settings.MaxSubscriptions ||
          FServer.SubscriptionBytesHeld + bytes > FServer.Settings.MaxAllSubscriptionBytes) {
        code = mcwire::kErrRefused;
      } else {
        // What was counted while reading is what Forget takes back.
        assert(bytes == SubscriptionBytes(subscription));
        code = subscription.Index = FServer.NextIndex++;
        list.push_back(std::move(subscription));
        FServer.Remember(list.back());
      }
    }
    connection.Send(tuxwire::TWriter().U8(mcwire::kSubscribeReply).U32(request).I32(code).Frame());
  }

  void Unsubscribe(kxserver::TConnection& connection, tuxwire::TReader& reader) {
    const uint32_t request = reader.U32();
    const int32_t index = reader.I32();
    int32_t code = mcwire::kErrBadRequest;
    if (reader.Complete()) {
      const size_t removed = std::erase_if(FServer.Subscribers[FId], [&](const TSubscription& s) {
        if (s.Index != index) return false;
        FServer.Forget(s);
        return true;
      });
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

TMsgServer::~TMsgServer() {
  Stop();
  // Every session forgot its subscriptions as it ended.
  assert(FImpl->Subscribers.empty() && FImpl->SubscriptionBytesHeld == 0 && FImpl->Subscriptions == 0);
}

uint16_t TMsgServer::Start(uint16_t port) { return FImpl->Server->Start(port); }
void TMsgServer::Stop() { FImpl->Server->Stop(); }
uint16_t TMsgServer::Port() const { return FImpl->Server->Port(); }

std::string TMsgServer::Address() const { return "127.0.0.1:" + IntToStr(Port()); }

bool TMsgServer::Publish(const TPushMessage& message) {
  auto fanOut = std::make_shared<TFanOut>(message, FImpl->Subscribers, FImpl->Pushes);
  return FImpl->Server->Post([fanOut](kxserver::TOutbox& outbox) { return fanOut->Step(outbox); });
}

void TMsgServer::SetRefusedTopics(std::set<std::string> topics) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->RefusedTopics = std::move(topics);
}

void TMsgServer::DropSessions() { FImpl->Server->CloseAll(); }

int TMsgServer::LoginCount() const { return FImpl->Logins; }
int TMsgServer::RefusedLoginCount() const { return FImpl->RefusedLogins; }
int TMsgServer::SubscribeRequestCount() const { return FImpl->SubscribeRequests; }

int TMsgServer::SubscriptionCount() const { return FImpl->Subscriptions; }
int TMsgServer::PushCount() const { return FImpl->Pushes; }

}  // namespace msgserver
