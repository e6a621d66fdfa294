// The message server: listens on 127.0.0.1 only, takes subscriptions by
// topic and filter from logged-in clients and pushes every message published
// to it to the subscriptions it matches. Runs inside a test or host process,
// or as the msgserverd program. A client must prove the access password at
// login; while the password is empty every login is refused.
// Every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "peers/server/Server.h"

namespace msgserver {

struct TPushMessage {
  std::string Topic;
  // A subscription's filter field of an empty value matches anything;
  // otherwise the message must have the field with one of the field's
  // values (several separated by the byte 0x02).
  std::map<std::string, std::string> Filter;
  std::vector<std::string> Keywords;  // keyword1 ... keyword10
  std::string Body;                   // a middleware packet (f2::Pack)
};

struct TMsgServerSettings {
  kxserver::TLimits Connections = [] {
    kxserver::TLimits limits;
    // A subscriber may hear nothing for long while the market is quiet.
    limits.IdleLimitMs = 8 * 3600 * 1000;
    return limits;
  }();
  // Past these a subscription is refused with mcwire::kErrRefused: a
  // connection's subscriptions, the bytes one holds and the bytes all of
  // the server's hold. Bytes: of its topic and of every field of its
  // filter, an empty one too, with what each holds beyond its texts.
  size_t MaxSubscriptions = 1000;
  size_t MaxSubscriptionBytes = 4096;
  size_t MaxAllSubscriptionBytes = 16u << 20;
  // PEM files of the server's certificate, its key and the CA that signs
  // the clients' certificates: with all three the server speaks only TLS
  // and admits only clients with a certificate of that CA; with none it
  // serves plain.
  std::string TlsCertFile, TlsKeyFile, TlsCaFile;
};

class TMsgServer {
 public:
  // Raises Exception when only some of the TLS files are given or one of
  // them cannot be used.
  explicit TMsgServer(std::string accessPassword, const TMsgServerSettings& settings = {});
  ~TMsgServer();  // stops the server
  TMsgServer(const TMsgServer&) = delete;
  TMsgServer& operator=(const TMsgServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) and serves on a thread of its
  // own (kxserver::TServer); the bound port. Raises Exception when it cannot
  // bind or already runs.
  uint16_t Start(uint16_t port = 0);
  // Closes the listener and every session and joins the thread.
  void Stop();
  uint16_t Port() const;
  // What the client's server list holds: "127.0.0.1:<port>".
  std::string Address() const;

  // Hands the message to the server's thread, which queues it to every
  // matching subscription; never waits for that thread nor for a
  // subscriber (one that does not take its pushes is dropped). False when
  // the server does not run or too many messages wait already.
  bool Publish(const TPushMessage& message);
  // Subscriptions of these topics are refused with mcwire::kErrRefused.
  void SetRefusedTopics(std::set<std::string> topics);
  // Closes every session as if the server had gone away (listener stays).
  void DropSessions();

  // For tests and the demo: sessions logged in, logins refused, live
  // subscriptions, subscription requests seen, pushes queued to
  // subscriptions.
  int LoginCount() const;
  int RefusedLoginCount() const;
  int SubscriptionCount() const;
  int SubscribeRequestCount() const;
  int PushCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace msgserver
