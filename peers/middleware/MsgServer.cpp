#include "peers/middleware/MsgServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "peers/middleware/F2Packet.h"
#include "peers/middleware/McWire.h"
#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"

namespace msgserver {

namespace {

struct TSubscription {
  int32_t Index = 0;
  std::string Topic;
  std::vector<std::pair<std::string, std::string>> Filter;
};

std::vector<std::string> SplitValues(const std::string& values) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = values.find('\x02', start);
    parts.push_back(values.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool Matches(const TSubscription& subscription, const TPushMessage& message) {
  if (subscription.Topic != message.Topic) return false;
  for (const auto& [name, values] : subscription.Filter) {
    if (values.empty()) continue;
    const auto field = message.Filter.find(name);
    if (field == message.Filter.end()) return false;
    bool any = false;
    for (const std::string& value : SplitValues(values)) any = any || value == field->second;
    if (!any) return false;
  }
  return true;
}

}  // namespace

struct TMsgServer::Impl {
  struct TSession {
    int Fd = -1;
    std::thread Thread;
    std::atomic<bool> Done{false};
    std::mutex WriteLock;  // one frame at a time on the socket
    // Guarded by Impl::Lock:
    bool LoggedIn = false;
    std::vector<TSubscription> Subscriptions;
  };

  std::mutex Lock;  // guards everything below but the counters
  std::string Password;
  std::set<std::string> RefusedTopics;
  int ListenFd = -1;
  uint16_t BoundPort = 0;
  std::thread Acceptor;
  std::list<std::unique_ptr<TSession>> Sessions;
  std::atomic<bool> Stopping{false};
  int32_t NextIndex = 1;
  std::atomic<int> Logins{0}, RefusedLogins{0}, SubscribeRequests{0};

  void AcceptLoop();
  void ReapFinished();
  void Serve(TSession* session);
  // The reply frame to one request; empty: hang up.
  std::string Answer(TSession* session, const std::string& payload, std::string& challenge);
  static bool Send(TSession* session, const std::string& frame) {
    std::lock_guard<std::mutex> guard(session->WriteLock);
    return tuxwire::SendAll(session->Fd, frame);
  }
};

void TMsgServer::Impl::AcceptLoop() {
  for (int fd; (fd = tuxwire::AcceptConnection(ListenFd, Stopping)) >= 0;) {
    std::lock_guard<std::mutex> guard(Lock);
    ReapFinished();
    auto session = std::make_unique<TSession>();
    session->Fd = fd;
    TSession* raw = session.get();
    Sessions.push_back(std::move(session));
    raw->Thread = std::thread([this, raw] { Serve(raw); });
  }
}

void TMsgServer::Impl::ReapFinished() {
  for (auto it = Sessions.begin(); it != Sessions.end();) {
    if ((*it)->Done) {
      (*it)->Thread.join();
      ::close((*it)->Fd);
      it = Sessions.erase(it);
    } else {
      ++it;
    }
  }
}

void TMsgServer::Impl::Serve(TSession* session) {
  std::string challenge;
  for (;;) {
    std::string payload;
    if (tuxwire::ReadFrame(session->Fd, payload) != tuxwire::TReadResult::Ok) break;
    const std::string reply = Answer(session, payload, challenge);
    if (reply.empty() || !Send(session, reply)) break;
  }
  {
    std::lock_guard<std::mutex> guard(Lock);
    session->Subscriptions.clear();
    session->LoggedIn = false;
  }
  ::shutdown(session->Fd, SHUT_RDWR);
  session->Done = true;
}

std::string TMsgServer::Impl::Answer(TSession* session, const std::string& payload, std::string& challenge) {
  tuxwire::TReader reader(payload);
  const uint8_t kind = reader.U8();
  tuxwire::TWriter reply;
  if (kind == mcwire::kHello && reader.Complete()) {
    challenge = tuxwire::NewChallenge();
    return reply.U8(mcwire::kChallenge).Str(challenge).Frame();
  }
  if (kind == mcwire::kLogin) {
    reader.Str();  // login name
    reader.Str();  // client name
    const std::string proof = reader.Str();
    std::string password;
    {
      std::lock_guard<std::mutex> guard(Lock);
      password = Password;
    }
    // A challenge serves one login; an empty password admits nobody.
    const bool ok = reader.Complete() && !challenge.empty() && !password.empty() &&
                    tuxwire::SameBytes(proof, tuxwire::LoginProof(password, challenge));
    challenge.clear();
    if (!ok) {
      ++RefusedLogins;
      tuxwire::SendAll(session->Fd, reply.U8(mcwire::kLoginReply).I32(mcwire::kErrLogin).Frame());
      return std::string();
    }
    {
      std::lock_guard<std::mutex> guard(Lock);
      session->LoggedIn = true;
    }
    ++Logins;
    return reply.U8(mcwire::kLoginReply).I32(mcwire::kOk).Frame();
  }
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (!session->LoggedIn) return std::string();
  }
  if (kind == mcwire::kSubscribe) {
    ++SubscribeRequests;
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
      std::lock_guard<std::mutex> guard(Lock);
      if (RefusedTopics.count(subscription.Topic)) {
        code = mcwire::kErrRefused;
      } else {
        code = subscription.Index = NextIndex++;
        session->Subscriptions.push_back(std::move(subscription));
      }
    }
    return reply.U8(mcwire::kSubscribeReply).U32(request).I32(code).Frame();
  }
  if (kind == mcwire::kUnsubscribe) {
    const uint32_t request = reader.U32();
    const int32_t index = reader.I32();
    int32_t code = mcwire::kErrBadRequest;
    if (reader.Complete()) {
      std::lock_guard<std::mutex> guard(Lock);
      auto& list = session->Subscriptions;
      const auto before = list.size();
      std::erase_if(list, [&](const TSubscription& s) { return s.Index == index; });
      code = list.size() < before ? mcwire::kOk : mcwire::kErrNoSubscription;
    }
    return reply.U8(mcwire::kUnsubscribeReply).U32(request).I32(code).Frame();
  }
  return std::string();
}

TMsgServer::TMsgServer(std::string accessPassword) : FImpl(std::make_unique<Impl>()) {
  FImpl->Password = std::move(accessPassword);
}

TMsgServer::~TMsgServer() { Stop(); }

uint16_t TMsgServer::Start(uint16_t port) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  if (FImpl->ListenFd >= 0) throw Exception("message server already running");
  FImpl->ListenFd = tuxwire::ListenOnLoopback(port, FImpl->BoundPort, "message server");
  FImpl->Stopping = false;
  FImpl->Acceptor = std::thread([impl = FImpl.get()] { impl->AcceptLoop(); });
  return FImpl->BoundPort;
}

void TMsgServer::Stop() {
  std::thread acceptor;
  {
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    if (FImpl->ListenFd < 0) return;
    FImpl->Stopping = true;
    ::shutdown(FImpl->ListenFd, SHUT_RDWR);
    acceptor = std::move(FImpl->Acceptor);
  }
  acceptor.join();
  std::list<std::unique_ptr<Impl::TSession>> sessions;
  {
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    ::close(FImpl->ListenFd);
    FImpl->ListenFd = -1;
    FImpl->BoundPort = 0;
    sessions.swap(FImpl->Sessions);
  }
  for (auto& session : sessions) ::shutdown(session->Fd, SHUT_RDWR);
  for (auto& session : sessions) {
    session->Thread.join();
    ::close(session->Fd);
  }
}

uint16_t TMsgServer::Port() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->BoundPort;
}

std::string TMsgServer::Address() const { return "127.0.0.1:" + IntToStr(Port()); }

int TMsgServer::Publish(const TPushMessage& message) {
  const std::string keywords = f2::KeywordPacket(message.Keywords);
  std::vector<std::pair<Impl::TSession*, int32_t>> targets;
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  int delivered = 0;
  for (auto& session : FImpl->Sessions) {
    if (!session->LoggedIn || session->Done) continue;
    for (const TSubscription& subscription : session->Subscriptions) {
      if (!Matches(subscription, message)) continue;
      tuxwire::TWriter frame;
      frame.U8(mcwire::kPush).I32(subscription.Index).Str(message.Topic).Str(keywords).Str(message.Body);
      if (Impl::Send(session.get(), frame.Frame())) ++delivered;
    }
  }
  return delivered;
}

void TMsgServer::SetRefusedTopics(std::set<std::string> topics) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->RefusedTopics = std::move(topics);
}

void TMsgServer::DropSessions() {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  for (auto& session : FImpl->Sessions) ::shutdown(session->Fd, SHUT_RDWR);
}

int TMsgServer::LoginCount() const { return FImpl->Logins; }
int TMsgServer::RefusedLoginCount() const { return FImpl->RefusedLogins; }
int TMsgServer::SubscribeRequestCount() const { return FImpl->SubscribeRequests; }

int TMsgServer::SubscriptionCount() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  int count = 0;
  for (const auto& session : FImpl->Sessions) count += static_cast<int>(session->Subscriptions.size());
  return count;
}

}  // namespace msgserver
