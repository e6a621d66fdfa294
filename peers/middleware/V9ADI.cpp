// The middleware's client library, libV9ADI.so ("V9ADI.dll"): configuration,
// connection, subscriber, subscription-parameter and packet-reader objects
// for the message server of MsgServer.h.
//
// Configuration read: "v9adi" "servers" (entries "host:port" separated by
// ";"; attempt i of OpenConnection tries entry i, round the list),
// "v9adi" "login_name", "mc" "client_name", and the security level "safe"
// "safe_level": "none" (or unset) talks plain; "ssl" talks TLS, presenting
// the client certificate of the PKCS#12 file "safe" "cert_file" opened with
// "safe" "cert_pwd" and trusting only the CA certificates of that file,
// which must have signed the server's certificate for the host of the
// server entry. Any other level, and an "ssl" that cannot be set up or whose
// handshake fails, fails the attempt with kErrSecurity before a byte of the
// login is sent: never a plain connection. The access password the server
// asks for comes from the environment variable KX_MC_PASS; it is never sent,
// logged or kept in an object.
//
// Threads: a receive thread per open connection reads the server's frames
// and answers waiting requests at once; a delivery thread runs every
// notification and push callback in arrival order, so a callback that
// blocks never holds up the answers to requests.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "messaging/V9ADI.h"
#include "peers/middleware/F2Packet.h"
#include "peers/middleware/McStream.h"
#include "peers/middleware/McWire.h"
#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The texts are literals, so the pointers stay valid for good. A positive subscription index is no
// code and would get the default text.
const char* CodeText(int32_t code) {
  switch (code) {
    case mcwire::kOk: return "成功";
    case mcwire::kErrConnect: return "连接消息中心失败";
    case mcwire::kErrLogin: return "消息中心拒绝登录";
    case mcwire::kErrTimeOut: return "等待消息中心应答超时";
    case mcwire::kErrClosed: return "与消息中心的连接已断开";
    case mcwire::kErrRefused: return "消息中心拒绝订阅";
    case mcwire::kErrNoSubscription: return "没有这个订阅";
    case mcwire::kErrBadRequest: return "消息中心无法读取请求";
    case mcwire::kErrNotConnected: return "未连接消息中心";
    case mcwire::kErrSecurity: return "安全连接失败";
    default: return "未知错误";
  }
}

class TConfig : public TInterfacedObject<IConfigInterface> {
 public:
  void SetEntry(const char* Section, const char* Key, const char* Value) override {
    std::lock_guard<std::mutex> guard(FLock);
    // A null value is stored as an empty text, which GetEntry cannot tell from a missing entry.
    FEntries[Name(Section, Key)] = Value ? Value : "";
  }
  // The returned text belongs to the map: it holds until the same entry is set again or the object
  // goes.
  const char* GetEntry(const char* Section, const char* Key) override {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FEntries.find(Name(Section, Key));
    return it == FEntries.end() ? "" : it->second.c_str();
  }

 private:
  // The line feed keeps the two parts apart: without it section "ab" with key "c" and section "a"
  // with key "bc" would share one entry.
  static std::string Name(const char* section, const char* key) {
    return std::string(section ? section : "") + '\n' + (key ? key : "");
  }
  std::mutex FLock;
  std::map<std::string, std::string> FEntries;
};

// Collects what AddSubscription later writes into one subscribe frame. Nothing is checked here and
// no lock is taken, so one thread at a time should fill or read it.
class TSubscribeParam : public TInterfacedObject<ISubscribeParam> {
 public:
  void SetTopic(const char* Topic) override { FTopic = Topic ? Topic : ""; }
  // The options and the user data are accepted and dropped; they do not reach the server.
  void SetOption1(int32_t) override {}
  void SetOption2(int32_t) override {}
  void SetUserData(const void*, int32_t) override {}
  // Appends without looking for the name. Two fields of one name must both match at the server, so
  // alternatives belong in a single field, separated by the byte 0x02.
  void PutFilter(const char* Name, const char* Value) override {
    FFilter.emplace_back(Name ? Name : "", Value ? Value : "");
  }
  const char* GetTopic() override { return FTopic.c_str(); }
  int32_t GetFilterCount() override { return static_cast<int32_t>(FFilter.size()); }
  const char* GetFilterName(int32_t Index) override { return Valid(Index) ? FFilter[Index].first.c_str() : ""; }
  const char* GetFilterValue(int32_t Index) override {
    return Valid(Index) ? FFilter[Index].second.c_str() : "";
  }

 private:
  bool Valid(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < FFilter.size(); }
  std::string FTopic;
  std::vector<std::pair<std::string, std::string>> FFilter;
};

// Reads an unpacked table through a row cursor that starts at the first row. Access by column
// number answers a bad column or a passed end with "" or 0, while access by name answers with
// null. Returned pointers lead into the table and live as long as this object.
class TUnPacker : public TInterfacedObject<IF2UnPacker> {
 public:
  explicit TUnPacker(f2::TTable Table) : FTable(std::move(Table)) {}

  int32_t ColumnCount() override { return static_cast<int32_t>(FTable.Columns.size()); }
  const char* ColumnName(int32_t Column) override { return Has(Column) ? FTable.Columns[Column].Name.c_str() : ""; }
  char ColumnType(int32_t Column) override { return Has(Column) ? FTable.Columns[Column].Type : 'S'; }
  int32_t ColumnWidth(int32_t Column) override { return Has(Column) ? FTable.Columns[Column].Width : 0; }
  int32_t ColumnScale(int32_t Column) override { return Has(Column) ? FTable.Columns[Column].Scale : 0; }
  int32_t RecordCount() override { return static_cast<int32_t>(FTable.Rows.size()); }
  void FirstRow() override { FRow = 0; }
  // Stops one past the last row, so AtEnd stays 1 however often this is called: with two rows FRow
  // goes 0, 1, 2 and no further.
  void NextRow() override {
    if (FRow < FTable.Rows.size()) ++FRow;
  }
  int32_t AtEnd() override { return FRow >= FTable.Rows.size() ? 1 : 0; }
  const char* TextAt(int32_t Column) override { return Cell(Column) ? Cell(Column)->c_str() : ""; }
  int32_t IntegerAt(int32_t Column) override {
    // strtol stops at the first character that is no digit: "12.7" gives 12, and a text without a
    // leading number gives 0.
    return Cell(Column) ? static_cast<int32_t>(std::strtol(Cell(Column)->c_str(), nullptr, 10)) : 0;
  }
  double FloatAt(int32_t Column) override { return Cell(Column) ? std::strtod(Cell(Column)->c_str(), nullptr) : 0; }
  // Null means that the column does not exist or the rows are at their end; an empty cell gives
  // "".
  const char* TextOf(const char* Name) override {
    const std::string* cell = Cell(IndexOf(Name));
    return cell ? cell->c_str() : nullptr;
  }
  // The length lets a caller read a cell that contains zero bytes, where a reader of TextOf would
  // stop at the first one.
  const void* BytesOf(const char* Name, int32_t* Length) override {
    const std::string* cell = Cell(IndexOf(Name));
    if (Length) *Length = cell ? static_cast<int32_t>(cell->size()) : 0;
    return cell ? cell->data() : nullptr;
  }

 private:
  bool Has(int32_t column) const { return column >= 0 && static_cast<size_t>(column) < FTable.Columns.size(); }
  // Only the column list is checked, not the row itself: this relies on the table holding one cell
  // per column in every row.
  const std::string* Cell(int32_t column) const {
    return Has(column) && FRow < FTable.Rows.size() ? &FTable.Rows[FRow][column] : nullptr;
  }
  // The first column wins when a name occurs twice. A missing or null name gives -1, which Has
  // rejects, so the callers need no check of their own.
  int32_t IndexOf(const char* name) const {
    for (size_t i = 0; name && i < FTable.Columns.size(); ++i)
      if (FTable.Columns[i].Name == name) return static_cast<int32_t>(i);
    return -1;
  }
  f2::TTable FTable;
  size_t FRow = 0;
};

class TConnection;

// Ties one callback to the subscriptions made through it. The connection holds only a plain
// pointer to it in FRoutes, so the destructor must take it out there before the object goes.
class TSubscriber : public TInterfacedObject<CSubscribeInterface> {
 public:
  TSubscriber(TConnection* Connection, ISubscribeCallback* Callback, std::string Name);
  ~TSubscriber() override;
  int32_t AddSubscription(ISubscribeParam* Param, int32_t TimeOut, int32_t, int32_t) override;
  int32_t RemoveSubscription(int32_t SubscribeIndex) override;
  ISubscribeCallback* Callback() const { return FCallback.Get(); }

 private:
  TIntf<IConnectionInterface> FConnectionRef;  // keeps the connection while this lives
  // The same object as FConnectionRef, kept by its class for the calls that the interface does not
  // offer.
  TConnection* FConnection;
  TIntf<ISubscribeCallback> FCallback;
  std::string FName;
};

// One session at a time. Attempt logs in and starts the two threads, Close only shuts the stream
// down, and Join collects the threads and then destroys the stream. FChanged serves three
// different waits, for an answer, for a job and for the end of a push, so every signal is a
// notify_all: waking one thread could wake the wrong one.
class TConnection : public TInterfacedObject<IConnectionInterface> {
 public:
  explicit TConnection(IConfigInterface* Config) : FConfig(Config) {}
  ~TConnection() override {
    // Close comes first because it makes the waiting ReadFrame return; joining a receiver that
    // still waits for the server might never end.
    Close();
    Join();
  }

  int32_t InitConnection(IConnectionCallback* Callback) override {
    if (!Callback) return -1;
    std::lock_guard<std::mutex> guard(FLock);
    FCallback = TIntf<IConnectionCallback>(Callback);
    return 0;
  }

  int32_t OpenConnection(int32_t TimeOut) override;
  void CloseConnection() override {
    Close();
    // A callback may close the connection, but its thread cannot join itself. The threads then
    // stay until a later OpenConnection, CloseConnection or the destructor joins them.
    if (!OnOwnThread()) Join();
  }
  const char* ErrorText(int32_t Code) override {
    std::lock_guard<std::mutex> guard(FLock);
    // Kept in the object so that the returned pointer outlives the call; the next ErrorText
    // overwrites it.
    FErrorText = CodeText(Code);
    if (Code == mcwire::kErrSecurity && !FSecurityFailure.empty()) FErrorText += ": " + FSecurityFailure;
    return FErrorText.c_str();
  }
  CSubscribeInterface* CreateSubscriber(ISubscribeCallback* Callback, const char* Name, int32_t, int32_t,
                                        int32_t) override {
    std::lock_guard<std::mutex> guard(FLock);
    // No session was opened, its owner closed it, or the receive thread has noted the server's
    // end.
    if (!FStream || FClosed || FAnswers.count(kEnded)) {
      FLastError = CodeText(mcwire::kErrNotConnected);
      return nullptr;
    }
    if (!Callback) {
      FLastError = "订阅回调为空";
      return nullptr;
    }
    return new TSubscriber(this, Callback, Name ? Name : "");
  }
  const char* LastCenterError() override {
    std::lock_guard<std::mutex> guard(FLock);
    // The caller gets a copy, so a later failure that sets FLastError does not change the text in
    // its hands; only the next call here does.
    FLastErrorCopy = FLastError;
    return FLastErrorCopy.c_str();
  }

  // A request and its answer's code; kErrTimeOut after TimeOut ms.
  int32_t Request(tuxwire::TWriter& Frame, uint32_t RequestId, int32_t TimeOut);
  // Numbers start at 1 because 0 is kEnded, the mark of a lost server in the same map.
  uint32_t NextRequestId() {
    std::lock_guard<std::mutex> guard(FLock);
    return FNextRequest++;
  }
  void Register(int32_t Index, TSubscriber* Subscriber) {
    std::lock_guard<std::mutex> guard(FLock);
    FRoutes[Index] = Subscriber;
  }
  void Unregister(int32_t Index) {
    std::lock_guard<std::mutex> guard(FLock);
    FRoutes.erase(Index);
  }
  // Forgets the subscriber and waits while a push is being handed to it.
  void Forget(TSubscriber* Subscriber) {
    std::unique_lock<std::mutex> guard(FLock);
    // The routes go first, so that no further push can find the subscriber; only then is it enough
    // to wait for the one already running.
    std::erase_if(FRoutes, [&](const auto& route) { return route.second == Subscriber; });
    // On the delivery thread the running push is the caller itself, and waiting for its end would
    // never finish.
    if (std::this_thread::get_id() == FDelivery.get_id()) return;
    FChanged.wait(guard, [&] { return FDelivering != Subscriber; });
  }

 private:
  bool OnOwnThread() const {
    const auto self = std::this_thread::get_id();
    return self == FReceiver.get_id() || self == FDelivery.get_id();
  }
  int32_t Attempt(const std::string& server, int32_t timeOut);
  int32_t Refuse(const std::string& server, const std::string& reason);
  void Close();
  void Join();
  void Receive();
  void Deliver();
  // Jobs run in the order they are queued. Code that already holds FLock must push to FJobs
  // directly, since the mutex cannot be locked twice by one thread.
  void Queue(std::function<void()> job) {
    std::lock_guard<std::mutex> guard(FLock);
    FJobs.push_back(std::move(job));
    FChanged.notify_all();
  }

  TIntf<IConfigInterface> FConfig;
  std::mutex FLock;  // guards everything below
  std::condition_variable FChanged;
  TIntf<IConnectionCallback> FCallback;
  std::unique_ptr<mcstream::TMcStream> FStream;  // while connected
  bool FClosed = false;  // closed by its owner: no abnormal-close notice
  bool FDeliveryEnds = false;
  std::thread FReceiver, FDelivery;
  std::deque<std::function<void()>> FJobs;
  // The subscriber whose callback is running now, or null; Forget waits on it.
  TSubscriber* FDelivering = nullptr;
  std::map<int32_t, TSubscriber*> FRoutes;  // subscription index -> subscriber
  // Request id -> code; kEnded present once the server has gone.
  static constexpr uint32_t kEnded = 0;
  std::map<uint32_t, int32_t> FAnswers;
  uint32_t FNextRequest = 1;
  size_t FAttempts = 0;
  std::string FLastError, FLastErrorCopy, FErrorText;
  std::string FSecurityFailure;  // of the last kErrSecurity
};

// The entries of a ";"-separated list; a ";" at the end adds no entry.
std::vector<std::string> SplitServers(const std::string& list) {
  // "a:1;b:2;" gives two entries, not three, so the round of attempts does not spend a turn on an
  // empty one.
  std::vector<std::string> servers = SplitText(list, ';');
  if (servers.size() > 1 && servers.back().empty()) servers.pop_back();
  return servers;
}

// The host of a server entry "host:port", which its certificate must name.
std::string HostOf(const std::string& server) { return server.substr(0, server.rfind(':')); }

// Waits for a non-blocking connect to end, at most milliseconds (no limit
// when 0 or below); true when it connected.
bool ConnectEnds(int fd, int32_t milliseconds) {
  // Fixed once before the loop, so that signals interrupting poll do not start the full wait
  // again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int wait = -1;
    if (milliseconds > 0) {
      // Rounded up: with 0.4 ms left poll still waits 1 ms, where rounding down would give 0 and
      // end the wait early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait = static_cast<int>(left.count());
    }
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // A socket becomes writable when its connect fails as well; only SO_ERROR tells the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
}

// A connected socket within timeOut milliseconds, or -1.
int Dial(const std::string& server, int32_t timeOut) {
  const size_t colon = server.rfind(':');
  if (colon == std::string::npos) return -1;
  const std::string host = server.substr(0, colon);
  char* end = nullptr;
  const long port = std::strtol(server.c_str() + colon + 1, &end, 10);
  // Rejects an empty port, which reads as 0, trailing characters as in "80x", and numbers beyond
  // 65535 that the cast to 16 bits would change.
  if (!end || *end || port <= 0 || port > 65535) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // No name lookup takes place: besides "localhost" the host must be a dotted IPv4 address.
  if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) != 1) return -1;
  // Non-blocking for the connect alone, so that ConnectEnds can limit the wait.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                         (errno == EINPROGRESS && ConnectEnds(fd, timeOut));
  // Back to blocking mode, because the streams expect reads that wait and SO_RCVTIMEO has no
  // effect on a non-blocking socket.
  if (!connected || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  // Frames are small and often wait for an answer, so they should leave at once instead of being
  // held back to be merged.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int32_t TConnection::OpenConnection(int32_t TimeOut) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (FStream && !FClosed) return mcwire::kOk;
  }
  Join();  // threads of an earlier session
  const std::vector<std::string> servers = SplitServers(FConfig->GetEntry("v9adi", "servers"));
  std::string server;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Every attempt moves on, a successful one too: with three entries the attempts use 0, 1, 2
    // and then 0 again.
    server = servers[FAttempts++ % servers.size()];
  }
  return Attempt(server, TimeOut);
}

// Keeps the bare reason for ErrorText and the full text with the server for LastCenterError. The
// code is always kErrSecurity, so callers can return the result directly.
int32_t TConnection::Refuse(const std::string& server, const std::string& reason) {
  std::lock_guard<std::mutex> guard(FLock);
  FSecurityFailure = reason;
  FLastError = std::string(CodeText(mcwire::kErrSecurity)) + ": " + reason + " [" + server + "]";
  return mcwire::kErrSecurity;
}

// Logs in on the calling thread: TLS settings, dialling, handshake, challenge, proof. The threads
// start only after the server has accepted, so nothing else reads from the stream while the
// answers are awaited here, and a failed attempt leaves no session state behind.
int32_t TConnection::Attempt(const std::string& server, int32_t timeOut) {
  // Set up before dialling, so that a level that cannot be served opens no
  // connection at all.
  std::optional<kxtls::TTlsContext> tls;
  try {
    tls = mcstream::ClientSecurity(FConfig->GetEntry("safe", "safe_level"), FConfig->GetEntry("safe", "cert_file"),
                                   FConfig->GetEntry("safe", "cert_pwd"));
  } catch (const Exception& e) {
    return Refuse(server, e.Message());
  }
  std::unique_ptr<mcstream::TMcStream> stream;
  auto fail = [&](int fd, int32_t code) {
    // Once the stream exists it owns the socket, and closing it here as well could hit a
    // descriptor that has been reused.
    if (fd >= 0 && !stream) ::close(fd);
    // A TLS failure may show only at the first read or write, after the handshake; it is then
    // reported as kErrSecurity in place of the code passed in.
    const std::string reason = stream ? stream->Failure() : std::string();
    if (!reason.empty()) return Refuse(server, reason);
    std::lock_guard<std::mutex> guard(FLock);
    FLastError = std::string(CodeText(code)) + " [" + server + "]";
    return code;
  };
  const int fd = Dial(server, timeOut);
  if (fd < 0) return fail(fd, mcwire::kErrConnect);
  try {
    stream = tls ? mcstream::TlsStream(*tls, fd, HostOf(server), timeOut) : mcstream::PlainStream(fd);
  } catch (const Exception& e) {
    // TlsStream has already closed the socket on this path, so fail must not be used.
    return Refuse(server, e.Message());
  }
  // timeOut limits the dialling, the handshake and each read separately, so a whole attempt can
  // last longer than timeOut.
  stream->SetReadTimeOut(timeOut);
  std::string payload;
  tuxwire::TWriter hello;
  hello.U8(mcwire::kHello);
  if (!stream->Send(hello.Frame()) || stream->ReadFrame(payload) != tuxwire::TReadResult::Ok)
    return fail(fd, mcwire::kErrConnect);
  tuxwire::TReader challengeReader(payload);
  const uint8_t kind = challengeReader.U8();
  const std::string challenge = challengeReader.Str();
  if (kind != mcwire::kChallenge || !challengeReader.Complete()) return fail(fd, mcwire::kErrConnect);
  // Without the variable the proof is made for an empty password, which the message server refuses
  // like a wrong one.
  const char* password = std::getenv("KX_MC_PASS");
  tuxwire::TWriter login;
  login.U8(mcwire::kLogin)
      .Str(FConfig->GetEntry("v9adi", "login_name"))
      .Str(FConfig->GetEntry("mc", "client_name"))
      .Str(tuxwire::LoginProof(password ? password : "", challenge));
  // A connection that ends at this point counts as a refused login, like an answer with another
  // code.
  if (!stream->Send(login.Frame()) || stream->ReadFrame(payload) != tuxwire::TReadResult::Ok)
    return fail(fd, mcwire::kErrLogin);
  tuxwire::TReader reply(payload);
  const uint8_t replyKind = reply.U8();
  const int32_t code = reply.I32();
  if (replyKind != mcwire::kLoginReply || !reply.Complete() || code != mcwire::kOk)
    return fail(fd, mcwire::kErrLogin);
  // From here on pushes may be far apart, and a read time-out would look like a lost connection to
  // Receive.
  stream->SetReadTimeOut(0);
  std::lock_guard<std::mutex> guard(FLock);
  // Also removes kEnded of an earlier session; while it is present every Request fails with
  // kErrNotConnected.
  FAnswers.clear();
  FStream = std::move(stream);
  FClosed = false;
  FDeliveryEnds = false;
  // Both threads need FLock before they do anything, so they wait until this block has finished.
  // OnConnectionReady is therefore queued ahead of the first push.
  FReceiver = std::thread([this] { Receive(); });
  FDelivery = std::thread([this] { Deliver(); });
  if (IConnectionCallback* callback = FCallback.Get()) {
    // The job holds its own reference, so InitConnection may replace the callback before the job
    // runs.
    TIntf<IConnectionCallback> keep(callback);
    FJobs.push_back([this, keep] { keep->OnConnectionReady(this); });
  }
  return mcwire::kOk;
}

void TConnection::Close() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FStream || FClosed) return;
  FClosed = true;
  // Only shut down, not destroyed: the receive thread may still be inside ReadFrame on this
  // stream. Join destroys it later.
  FStream->Shutdown();
}

// The receiver is collected before the delivery is told to end, because its last act may be to
// queue OnAbnormalClose, which still has to be run.
void TConnection::Join() {
  if (FReceiver.joinable()) {
    if (OnOwnThread()) {
      FReceiver.detach();
    } else {
      FReceiver.join();
    }
  }
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Not an immediate stop: Deliver first works through the jobs still queued and leaves when
    // there are none.
    FDeliveryEnds = true;
    FChanged.notify_all();
  }
  if (FDelivery.joinable()) {
    if (std::this_thread::get_id() == FDelivery.get_id()) {
      FDelivery.detach();
    } else {
      FDelivery.join();
    }
  }
  std::lock_guard<std::mutex> guard(FLock);
  FStream.reset();
  FJobs.clear();
}

// Sorts the server's frames: answers go straight to the waiting Request, pushes become jobs for
// the delivery thread. It runs no callback itself, so a slow one cannot delay an answer. Frames of
// other kinds are ignored.
void TConnection::Receive() {
  mcstream::TMcStream* stream;  // stays until this thread is joined
  {
    std::lock_guard<std::mutex> guard(FLock);
    stream = FStream.get();
  }
  for (;;) {
    std::string payload;
    if (stream->ReadFrame(payload) != tuxwire::TReadResult::Ok) break;
    tuxwire::TReader reader(payload);
    const uint8_t kind = reader.U8();
    if (kind == mcwire::kSubscribeReply || kind == mcwire::kUnsubscribeReply) {
      const uint32_t request = reader.U32();
      const int32_t code = reader.I32();
      std::lock_guard<std::mutex> guard(FLock);
      // An unreadable answer still gets a code, so that its request ends now and not at its
      // time-out.
      FAnswers[request] = reader.Complete() ? code : mcwire::kErrBadRequest;
      FChanged.notify_all();
    } else if (kind == mcwire::kPush) {
      const int32_t index = reader.I32();
      std::string topic = reader.Str();
      std::string keywords = reader.Str();
      std::string body = reader.Str();
      // An incomplete push is dropped and the session goes on.
      if (!reader.Complete()) continue;
      // The job owns the texts, so the pointers handed to the callback are valid only until it
      // returns.
      Queue([this, index, topic = std::move(topic), keywords = std::move(keywords), body = std::move(body)] {
        TIntf<ISubscribeCallback> callback;
        TSubscriber* subscriber = nullptr;
        {
          std::lock_guard<std::mutex> guard(FLock);
          // Looked up when the push is delivered, not when it arrived: pushes still queued for a
          // subscription removed meanwhile are dropped.
          auto route = FRoutes.find(index);
          if (route == FRoutes.end()) return;
          subscriber = route->second;
          callback = TIntf<ISubscribeCallback>(subscriber->Callback());
          // Set under the same lock as the lookup. Forget thus either removes the route before it
          // is found here or sees this mark and waits.
          FDelivering = subscriber;
        }
        TRecvRecord record;
        record.KeyPacket = keywords.data();
        record.KeyPacketLength = static_cast<int32_t>(keywords.size());
        // A topic longer than the record's field is cut to the size of the field.
        std::memcpy(record.Topic, topic.data(), std::min(topic.size(), sizeof record.Topic));
        // Called without FLock, so the callback may itself subscribe, unsubscribe or close the
        // connection.
        callback->OnSubscriptionData(subscriber, index, body.data(), static_cast<int32_t>(body.size()), &record);
        std::lock_guard<std::mutex> guard(FLock);
        FDelivering = nullptr;
        FChanged.notify_all();
      });
    }
  }
  std::lock_guard<std::mutex> guard(FLock);
  for (auto& answer : FAnswers) answer.second = mcwire::kErrClosed;
  // Wakes every waiting request, including those without an entry of their own, and makes later
  // ones fail at once.
  FAnswers[kEnded] = mcwire::kErrClosed;
  FChanged.notify_all();
  // An end the owner asked for is not reported. Otherwise the notice is queued behind the pushes
  // already received, so it arrives after them.
  if (!FClosed && FCallback) {
    TIntf<IConnectionCallback> keep(FCallback);
    FJobs.push_back([this, keep] { keep->OnAbnormalClose(this); });
  }
}

void TConnection::Deliver() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> guard(FLock);
      FChanged.wait(guard, [&] { return !FJobs.empty() || FDeliveryEnds; });
      // The wait ends with an empty queue only when FDeliveryEnds is set, so no queued job is
      // skipped.
      if (FJobs.empty()) return;
      job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A callback's failure must not end the delivery of the others.
    }
    std::lock_guard<std::mutex> guard(FLock);
    // A callback that throws skips the reset at the end of its push job; without this one Forget
    // would wait for that subscriber forever.
    FDelivering = nullptr;
    FChanged.notify_all();
  }
}

// Sends one frame and sleeps until Receive stores the answer under RequestId. The lock is held
// while sending, so frames of several threads cannot mix; the wait releases it, or Receive could
// never store the answer.
int32_t TConnection::Request(tuxwire::TWriter& Frame, uint32_t RequestId, int32_t TimeOut) {
  std::unique_lock<std::mutex> guard(FLock);
  if (!FStream || FClosed || FAnswers.count(kEnded)) return mcwire::kErrNotConnected;
  FAnswers.erase(RequestId);
  if (!FStream->Send(Frame.Frame())) return mcwire::kErrClosed;
  const auto answered = [&] { return FAnswers.count(RequestId) || FAnswers.count(kEnded); };
  // 0 or a negative time-out means 10 seconds here, not an unlimited wait.
  const auto limit = std::chrono::milliseconds(TimeOut > 0 ? TimeOut : 10000);
  if (!FChanged.wait_for(guard, limit, answered)) return mcwire::kErrTimeOut;
  auto it = FAnswers.find(RequestId);
  // Without an entry of its own the request was woken by kEnded: the server has gone.
  const int32_t code = it != FAnswers.end() ? it->second : mcwire::kErrClosed;
  FAnswers.erase(RequestId);
  return code;
}

TSubscriber::TSubscriber(TConnection* Connection, ISubscribeCallback* Callback, std::string Name)
    : FConnectionRef(Connection), FConnection(Connection), FCallback(Callback), FName(std::move(Name)) {}

// Waits for a push in progress, so that its callback does not lose the subscriber it was given.
// The connection is still alive here, as FConnectionRef is released only after this body.
TSubscriber::~TSubscriber() { FConnection->Forget(this); }

int32_t TSubscriber::AddSubscription(ISubscribeParam* Param, int32_t TimeOut, int32_t, int32_t) {
  if (!Param) return mcwire::kErrBadRequest;
  const uint32_t request = FConnection->NextRequestId();
  tuxwire::TWriter frame;
  // The order of the fields is the order in which the server reads them: request, subscriber,
  // topic, filter count, then the pairs.
  frame.U8(mcwire::kSubscribe).U32(request).Str(FName).Str(Param->GetTopic());
  const int32_t count = Param->GetFilterCount();
  frame.U32(static_cast<uint32_t>(count));
  for (int32_t i = 0; i < count; ++i) frame.Str(Param->GetFilterName(i)).Str(Param->GetFilterValue(i));
  const int32_t code = FConnection->Request(frame, request, TimeOut);
  // A positive code is the index the server assigned and the key of later pushes; 0 or below
  // leaves no route.
  if (code > 0) FConnection->Register(code, this);
  return code;
}

int32_t TSubscriber::RemoveSubscription(int32_t SubscribeIndex) {
  const uint32_t request = FConnection->NextRequestId();
  tuxwire::TWriter frame;
  frame.U8(mcwire::kUnsubscribe).U32(request).I32(SubscribeIndex);
  const int32_t code = FConnection->Request(frame, request, 10000);
  // Done whatever the server answered: after a time-out or a lost connection, too, this index no
  // longer reaches a callback. The code still tells the caller how the request ended.
  FConnection->Unregister(SubscribeIndex);
  return code;
}

}  // namespace

// C linkage under the export names; the C++ names keep clear of the
// loader's functions of the same names that V9ADI.h declares.
#define KX_EXPORT extern "C" __attribute__((visibility("default")))
KX_EXPORT IConfigInterface* ExportNewConfig() __asm__("NewConfig");
KX_EXPORT IConnectionInterface* ExportNewConnection(IConfigInterface* Config) __asm__("NewConnection");
KX_EXPORT IF2UnPacker* ExportNewUnPacker(const void* Data, int32_t Length) __asm__("NewUnPacker");
KX_EXPORT ISubscribeParam* ExportNewSubscribeParam() __asm__("NewSubscribeParam");

IConfigInterface* ExportNewConfig() { return new TConfig; }

IConnectionInterface* ExportNewConnection(IConfigInterface* Config) {
  // OpenConnection and Attempt read the configuration without a null check, so no connection is
  // made without one.
  return Config ? new TConnection(Config) : nullptr;
}

IF2UnPacker* ExportNewUnPacker(const void* Data, int32_t Length) {
  f2::TTable table;
  // The sign is checked before the cast, since -1 would become the largest size_t. Null tells the
  // caller that the bytes are no complete packet.
  if (Length < 0 || !f2::Unpack(Data, static_cast<size_t>(Length), table)) return nullptr;
  return new TUnPacker(std::move(table));
}

ISubscribeParam* ExportNewSubscribeParam() { return new TSubscribeParam; }
