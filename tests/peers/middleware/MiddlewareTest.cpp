// The middleware's client library against the message server: login with
// the access password, subscriptions by topic and filter, pushes and their
// packets, and the end of a connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/ConnectionEvents.h"
#include "messaging/V9ADI.h"
#include "peers/middleware/F2Packet.h"
#include "peers/middleware/McWire.h"
#include "peers/middleware/MsgServer.h"

namespace {

constexpr const char* kPassword = "mc-test-password";

struct TPush {
  int32_t Index;
  std::string Topic;
  std::string Keywords;
  std::string Body;
};

// Collects what the library delivers on its thread.
class TRecorder : public TInterfacedObject<ISubscribeCallback> {
 public:
  void OnSubscriptionData(CSubscribeInterface*, int32_t Index, const void* Data, int32_t Length,
                          const TRecvRecord* Record) override {
    std::lock_guard<std::mutex> guard(FLock);
    FPushes.push_back({Index, Record->Topic,
                       std::string(static_cast<const char*>(Record->KeyPacket), Record->KeyPacketLength),
                       std::string(static_cast<const char*>(Data), Length)});
    FChanged.notify_all();
  }
  void OnSubscriptionNotice(CSubscribeInterface*, int32_t, int32_t) override {}

  // The pushes once there are count of them (fails after a generous wait).
  std::vector<TPush> Wait(size_t count) {
    std::unique_lock<std::mutex> guard(FLock);
    FChanged.wait_for(guard, std::chrono::seconds(20), [&] { return FPushes.size() >= count; });
    return FPushes;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<TPush> FPushes;
};

class TConnectionEvents : public TIgnoredConnectionEvents {
 public:
  void OnConnectionReady(IConnectionInterface*) override { Note(FReady); }
  void OnAbnormalClose(IConnectionInterface*) override { Note(FClosed); }

  bool WaitReady() { return Wait(FReady); }
  bool WaitClosed() { return Wait(FClosed); }
  int Closed() {
    std::lock_guard<std::mutex> guard(FLock);
    return FClosed;
  }

 private:
  void Note(int& counter) {
    std::lock_guard<std::mutex> guard(FLock);
    ++counter;
    FChanged.notify_all();
  }
  bool Wait(int& counter) {
    std::unique_lock<std::mutex> guard(FLock);
    return FChanged.wait_for(guard, std::chrono::seconds(20), [&] { return counter > 0; });
  }
  std::mutex FLock;
  std::condition_variable FChanged;
  int FReady = 0, FClosed = 0;
};

class MiddlewareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KX_MC_PASS", kPassword, 1);
    FServer.Start();
  }

  TIntf<IConnectionInterface> Open(const std::string& servers, int32_t* code = nullptr) {
    TIntf<IConfigInterface> config(NewConfig());
    config->SetEntry("v9adi", "servers", servers.c_str());
    TIntf<IConnectionInterface> connection(NewConnection(config.Get()));
    EXPECT_EQ(0, connection->InitConnection(FEvents.Get()));
    const int32_t result = connection->OpenConnection(5000);
    if (code) *code = result;
    return connection;
  }

  int32_t Subscribe(CSubscribeInterface* subscriber, const std::string& topic,
                    const std::vector<std::pair<std::string, std::string>>& filter) {
    TIntf<ISubscribeParam> param(NewSubscribeParam());
    param->SetTopic(topic.c_str());
    for (const auto& [name, value] : filter) param->PutFilter(name.c_str(), value.c_str());
    return subscriber->AddSubscription(param.Get(), 5000, 0, 0);
  }

  msgserver::TMsgServer FServer{kPassword};
  TIntf<TConnectionEvents> FEvents{new TConnectionEvents};
  TIntf<TRecorder> FRecorder{new TRecorder};
};

TEST_F(MiddlewareTest, LoginNeedsTheAccessPassword) {
  int32_t code = 1;
  setenv("KX_MC_PASS", "wrong", 1);
  Open(FServer.Address(), &code);
  EXPECT_EQ(mcwire::kErrLogin, code);
  EXPECT_EQ(1, FServer.RefusedLoginCount());

  setenv("KX_MC_PASS", kPassword, 1);
  auto connection = Open(FServer.Address(), &code);
  EXPECT_EQ(0, code);
  EXPECT_TRUE(FEvents->WaitReady());
  EXPECT_EQ(1, FServer.LoginCount());
}

TEST_F(MiddlewareTest, ServerWithoutPasswordAdmitsNobody) {
  msgserver::TMsgServer open("");
  open.Start();
  int32_t code = 0;
  Open(open.Address(), &code);
  EXPECT_EQ(mcwire::kErrLogin, code);
}

TEST_F(MiddlewareTest, AttemptsGoRoundTheServerList) {
  // The first entry has no server; the second attempt reaches the second.
  TIntf<IConfigInterface> config(NewConfig());
  const std::string servers = "127.0.0.1:1;" + FServer.Address();
  config->SetEntry("v9adi", "servers", servers.c_str());
  TIntf<IConnectionInterface> connection(NewConnection(config.Get()));
  ASSERT_EQ(0, connection->InitConnection(FEvents.Get()));
  EXPECT_EQ(mcwire::kErrConnect, connection->OpenConnection(5000));
  EXPECT_NE(std::string(), connection->LastCenterError());
  EXPECT_EQ(0, connection->OpenConnection(5000));
}

TEST_F(MiddlewareTest, PushesReachTheSubscriptionsTheirFilterMatches) {
  auto connection = Open(FServer.Address());
  TIntf<CSubscribeInterface> subscriber(connection->CreateSubscriber(FRecorder.Get(), "s", 5000, 256, 512));
  ASSERT_TRUE(subscriber);
  const int32_t markets = Subscribe(subscriber.Get(), "t", {{"market_no", "j\x02" "1"}, {"operator_no", ""}});
  const int32_t other = Subscribe(subscriber.Get(), "u", {{"market_no", ""}});
  ASSERT_GT(markets, 0);
  ASSERT_GT(other, markets);

  struct {
    const char* Topic;
    const char* Market;
    int Deliveries;
  } cases[] = {
      {"t", "j", 1}, {"t", "1", 1}, {"t", "2", 0}, {"t", nullptr, 0}, {"x", "j", 0}, {"u", "9", 1}, {"u", nullptr, 1},
  };
  int expected = 0;
  for (const auto& c : cases) {
    msgserver::TPushMessage message;
    message.Topic = c.Topic;
    if (c.Market) message.Filter["market_no"] = c.Market;
    message.Filter["operator_no"] = "7";
    message.Body = std::to_string(expected);
    EXPECT_TRUE(FServer.Publish(message)) << c.Topic << " " << (c.Market ? c.Market : "-");
    expected += c.Deliveries;
  }
  const auto pushes = FRecorder->Wait(static_cast<size_t>(expected));
  ASSERT_EQ(static_cast<size_t>(expected), pushes.size());
  // Each message's body is the number of pushes expected before it: a
  // message pushed where its filter does not match shows out of turn.
  for (size_t i = 0; i < pushes.size(); ++i) EXPECT_EQ(std::to_string(i), pushes[i].Body);
  EXPECT_EQ(markets, pushes[0].Index);
  EXPECT_EQ("t", pushes[0].Topic);
  EXPECT_EQ(other, pushes.back().Index);

  EXPECT_EQ(0, subscriber->RemoveSubscription(markets));
  EXPECT_EQ(mcwire::kErrNoSubscription, subscriber->RemoveSubscription(markets));
  EXPECT_EQ(1, FServer.SubscriptionCount());
}

TEST_F(MiddlewareTest, RefusedTopicGivesANegativeCode) {
  FServer.SetRefusedTopics({"t"});
  auto connection = Open(FServer.Address());
  TIntf<CSubscribeInterface> subscriber(connection->CreateSubscriber(FRecorder.Get(), "s", 5000, 256, 512));
  EXPECT_EQ(mcwire::kErrRefused, Subscribe(subscriber.Get(), "t", {}));
  EXPECT_NE(std::string(), connection->ErrorText(mcwire::kErrRefused));
}

TEST_F(MiddlewareTest, SubscriberNeedsAnOpenConnection) {
  TIntf<IConfigInterface> config(NewConfig());
  TIntf<IConnectionInterface> connection(NewConnection(config.Get()));
  EXPECT_EQ(nullptr, connection->CreateSubscriber(FRecorder.Get(), "s", 5000, 256, 512));
  EXPECT_NE(std::string(), connection->LastCenterError());
}

TEST_F(MiddlewareTest, LostServerIsAnAbnormalCloseAndOwnCloseIsNot) {
  auto kept = Open(FServer.Address());
  FServer.DropSessions();
  EXPECT_TRUE(FEvents->WaitClosed());

  TIntf<TConnectionEvents> second(new TConnectionEvents);
  TIntf<IConfigInterface> config(NewConfig());
  const std::string address = FServer.Address();
  config->SetEntry("v9adi", "servers", address.c_str());
  TIntf<IConnectionInterface> connection(NewConnection(config.Get()));
  connection->InitConnection(second.Get());
  ASSERT_EQ(0, connection->OpenConnection(5000));
  connection->CloseConnection();  // joins the library's threads
  EXPECT_EQ(0, second->Closed());
}

// A loopback listener that accepts nothing, its backlog of 0 filled by
// connections that are never accepted: a further connect gets no answer.
class TFullListener {
 public:
  TFullListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(FListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(FListener, 0) != 0 ||
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no listener";
    FAddress = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    for (int& fd : FFillers) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    }
  }
  ~TFullListener() {
    Close();
    for (int fd : FFillers) ::close(fd);
  }
  // Refuses every connect from now on.
  void Close() {
    if (FListener >= 0) ::close(FListener);
    FListener = -1;
  }
  const std::string& Address() const { return FAddress; }

 private:
  int FListener = -1;
  int FFillers[4] = {};
  std::string FAddress;
};

TEST_F(MiddlewareTest, ConnectGivesUpAfterTheTimeOut) {
  TFullListener listener;
  TIntf<IConfigInterface> config(NewConfig());
  config->SetEntry("v9adi", "servers", listener.Address().c_str());
  TIntf<IConnectionInterface> connection(NewConnection(config.Get()));
  ASSERT_EQ(0, connection->InitConnection(FEvents.Get()));
  auto attempt = std::async(std::launch::async, [&] { return connection->OpenConnection(300); });
  // Far below the kernel's own connect time-out; closing the listener ends a connect that waits on.
  const bool ended = attempt.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!ended) listener.Close();
  EXPECT_TRUE(ended) << "the connect waited past its time-out";
  EXPECT_EQ(mcwire::kErrConnect, attempt.get());
}

TEST(MiddlewarePacketTest, ReaderGivesColumnsRowsAndRawBytes) {
  f2::TTable table;
  table.Columns = {{"name", 's', 20, 0}, {"count", 'I', 10, 0}, {"price", 'F', 12, 3}, {"data", 'R', 0, 0}};
  table.Row({"a", "12", "1.5", std::string("x\0y", 3)}).Row({"b", "oops", "", ""});
  const std::string bytes = f2::Pack(table);
  TIntf<IF2UnPacker> reader(NewUnPacker(bytes.data(), static_cast<int32_t>(bytes.size())));
  ASSERT_TRUE(reader);
  EXPECT_EQ(4, reader->ColumnCount());
  EXPECT_EQ(2, reader->RecordCount());
  EXPECT_EQ('s', reader->ColumnType(0));
  EXPECT_EQ(3, reader->ColumnScale(2));
  reader->FirstRow();
  EXPECT_EQ(12, reader->IntegerAt(1));
  EXPECT_DOUBLE_EQ(1.5, reader->FloatAt(2));
  int32_t length = 0;
  const void* raw = reader->BytesOf("data", &length);
  EXPECT_EQ(std::string("x\0y", 3), std::string(static_cast<const char*>(raw), length));
  EXPECT_EQ(nullptr, reader->TextOf("DATA"));
  reader->NextRow();
  EXPECT_EQ(0, reader->AtEnd());
  EXPECT_STREQ("b", reader->TextOf("name"));
  EXPECT_EQ(0, reader->IntegerAt(1));
  reader->NextRow();
  EXPECT_EQ(1, reader->AtEnd());

  for (size_t cut : {size_t{0}, size_t{3}, bytes.size() - 1})
    EXPECT_EQ(nullptr, NewUnPacker(bytes.data(), static_cast<int32_t>(cut))) << cut;
  EXPECT_EQ(nullptr, NewUnPacker(nullptr, 4));
}

// The program serves until it is told to stop.
TEST(MessageServerProgramTest, ServesItsPrintedAddressUntilTerminated) {
  setenv("KX_MC_PASS", kPassword, 1);
  int out[2];
  ASSERT_EQ(0, pipe(out));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char program[] = "./msgserverd";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, program, &actions, nullptr, argv, environ));
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  ASSERT_EQ(0u, line.find("MCADDR=127.0.0.1:")) << line;

  TIntf<TConnectionEvents> events(new TConnectionEvents);
  TIntf<IConfigInterface> config(NewConfig());
  config->SetEntry("v9adi", "servers", line.substr(7).c_str());
  TIntf<IConnectionInterface> connection(NewConnection(config.Get()));
  connection->InitConnection(events.Get());
  EXPECT_EQ(0, connection->OpenConnection(5000));
  connection->CloseConnection();

  kill(pid, SIGTERM);
  int status = -1;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
