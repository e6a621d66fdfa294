#include "peers/server/Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "peers/server/ThrottledLog.h"
#include "platform/rtl/SysUtils.h"

namespace kxserver {

namespace {

// From <thread>: <chrono> itself does not compile as GBK.
using TClock = std::chrono::steady_clock;

// What one connection may do in one turn of the loop, so that no client
// lengthens the others' turns: bytes read (one chunk), whole frames handed
// to its session.
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReadPerTurn = kReadChunk;
constexpr int kFramesPerTurn = 16;
// Handshake steps of all connections in one turn: a step may cost a
// millisecond of the server's CPU (a key exchange and a signature).
constexpr int kHandshakeStepsPerTurn = 8;
// Newcomers per turn: half the connections that may wait for their login
// (TLimits::MaxLoginPending), so that one turn's cannot fill them all.
constexpr int kAcceptsPerTurn = 32;
// What a queued frame holds beyond its bytes: the string and its slot.
constexpr size_t kFrameOverhead = sizeof(std::string) + 2 * sizeof(void*);
constexpr std::chrono::milliseconds kLongestWait{1000};

uint32_t FrameLength(const std::vector<char>& bytes) {
  uint32_t length = 0;
  for (size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(bytes[i]);
  return length;
}

// A descriptor that closes with its owner.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  int Release() { return std::exchange(FFd, -1); }
  void Reset(int fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }

 private:
  int FFd;
};

int ListenOnLoopback(uint16_t port, uint16_t& boundPort, const std::string& server) {
  TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.Get() < 0) throw Exception(server + ": no socket");
  int one = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.Get(), 128) != 0 ||
      ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw Exception(server + ": cannot listen on 127.0.0.1:" + IntToStr(port));
  boundPort = ntohs(address.sin_port);
  return fd.Release();
}

}  // namespace

// One connection: its stream, its session, the bytes read but not yet a
// whole frame and the frames not yet written.
class TLink final : public TConnection {
 public:
  // serverHeld: what all connections of the server hold, kept up to date.
  TLink(TConnectionId id, std::unique_ptr<TStream> stream, const TLimits& limits, TThrottledLog& log,
        size_t& serverHeld)
      : FId(id), FStream(std::move(stream)), FLimits(limits), FLog(log), FServerHeld(serverHeld),
        FOpened(TClock::now()), FLastMove(FOpened) {}
  ~TLink() {
    Session.reset();
    // The queue is walked once, as its frames are freed anyway.
    assert(QueueAgrees());
    assert(FServerHeld >= HeldBytes());
    FServerHeld -= HeldBytes();
  }
  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  TConnectionId Id() const override { return FId; }
  void Send(std::string frame) override {
    if (FDead) return;
    const size_t held = Held(frame);
    if (FQueued + held > FLimits.MaxQueuedBytes) {
      Drop("it does not take what is sent to it");
      return;
    }
    if (!ServerTakes(held)) return;
    FServerHeld += held;
    FQueued += held;
    FOut.push_back(std::move(frame));
    assert(FQueued <= FLimits.MaxQueuedBytes);
  }
  void LoggedIn() override { FLoggedIn = true; }
  void Close() override {
    if (!FClosing) FClosingSince = TClock::now();
    FClosing = true;
  }

  std::unique_ptr<TSession> Session;

  // What the connection counts against the server's bound: the frame being
  // read and the unsent frames, as allocated.
  size_t HeldBytes() const { return FIn.capacity() + FQueued; }
  // The queue's count within its bound and empty with its queue; a cheap
  // check for every turn, where QueueAgrees walks the queue.
  bool QueueWithinBound() const { return FQueued <= FLimits.MaxQueuedBytes && FOut.empty() == (FQueued == 0); }

  bool Dead() const { return FDead; }
  // Holds one of the slots for connections yet to log in.
  bool WaitingForLogin() const { return !FLoggedIn && !FDead; }
  bool StartedLogin() const { return FFramesBeforeLogin > 0; }
  void Drop(const std::string& why) {
    if (!FDead) FLog.Line("connection " + IntToStr(static_cast<int64_t>(FId)) + " dropped", why, TClock::now());
    FDead = true;
  }
  void End() { FDead = true; }

  short Events() const {
    short events = 0;
    if (!FClosing) events |= FReadWants == TIoStatus::WantWrite ? POLLOUT : POLLIN;
    if (!FOut.empty()) events |= FWriteWants == TIoStatus::WantRead ? POLLIN : POLLOUT;
    return events;
  }
  int Fd() const { return FStream->Fd(); }
  bool MoreToRead() const { return FMoreToRead && !FDead && !FClosing; }
  bool Handshaking() const { return FStream->Handshaking(); }
  // Turned at the next turn without waiting for its socket.
  void Defer() { FMoreToRead = true; }

  // When the connection is closed for time. One that closes lingers no
  // longer than a login may take.
  TClock::time_point Deadline() const {
    if (FClosing) return FClosingSince + std::chrono::milliseconds(FLimits.LoginDeadlineMs);
    if (!FLoggedIn) return FOpened + std::chrono::milliseconds(FLimits.LoginDeadlineMs);
    return FLastMove + std::chrono::milliseconds(FLimits.IdleLimitMs);
  }
  void CheckTime(TClock::time_point now) {
    if (FDead || now < Deadline()) return;
    if (FClosing) End();
    else Drop(FLoggedIn ? "idle" : "no login in time");
  }

  // Reads what has arrived, hands whole frames to the session and writes
  // what is queued, each within its share of a turn. scratch: kReadChunk
  // bytes to read into.
  void Turn(char* scratch) {
    if (!FClosing) ReadFrames(scratch);
    if (!FDead) WriteQueued();
    if (FClosing && FOut.empty()) End();
  }

 private:
  static size_t Held(const std::string& frame) { return frame.capacity() + kFrameOverhead; }

  // FQueued is what the frames in FOut hold.
  bool QueueAgrees() const {
    size_t held = 0;
    for (const std::string& frame : FOut) held += Held(frame);
    return held == FQueued && QueueWithinBound();
  }

  // Whether the server may hold more bytes; a connection that would take
  // it past its bound is dropped instead.
  bool ServerTakes(size_t more) {
    if (FServerHeld + more <= FLimits.MaxServerBytes) return true;
    Drop("the server holds its bound of bytes");
    return false;
  }

  // Room in FIn for count more bytes, never beyond the frame they belong
  // to, so that what is held follows what arrived.
  bool MakeRoom(size_t count) {
    const size_t needed = FIn.size() + count, before = FIn.capacity();
    if (needed <= before) return true;
    const size_t frameEnd = FIn.size() >= 4 ? 4 + static_cast<size_t>(FrameLength(FIn)) : kReadChunk;
    const size_t capacity = std::max(needed, std::min(2 * before, frameEnd));
    if (!ServerTakes(capacity - before)) return false;
    FIn.reserve(capacity);
    FServerHeld += FIn.capacity() - before;
    return true;
  }

  void ReleaseInput() {
    FServerHeld -= FIn.capacity();
    std::vector<char>().swap(FIn);
  }

  // FIn holds only bytes that arrived, never more than the frame they start
  // and the frames after it that came in the same chunk.
  void ReadFrames(char* scratch) {
    FMoreToRead = false;
    int frames = 0;
    if (!TakeFrames(frames)) return;
    for (size_t taken = 0; !FDead && !FClosing;) {
      if (taken >= kReadPerTurn || frames >= kFramesPerTurn) {
        // The stream may hold more than its socket shows: go on next turn
        // without waiting for the socket.
        FMoreToRead = true;
        return;
      }
      size_t want = kReadChunk;
      if (FIn.size() >= 4) want = std::min<size_t>(want, 4 + FrameLength(FIn) - FIn.size());
      size_t count = 0;
      const TIoStatus status = FStream->Read(scratch, want, count);
      if (status == TIoStatus::Done) {
        if (!MakeRoom(count)) return;
        FIn.insert(FIn.end(), scratch, scratch + count);
        taken += count;
        FLastMove = TClock::now();
        FReadWants = TIoStatus::WantRead;
        if (!TakeFrames(frames)) return;
        continue;
      }
      if (status == TIoStatus::WantRead || status == TIoStatus::WantWrite) {
        FReadWants = status;
        return;
      }
      End();
    }
  }

  // Hands whole frames to the session while the turn's share of frames
  // lasts; false once the connection reads no more.
  bool TakeFrames(int& frames) {
    while (!FDead && !FClosing && FIn.size() >= 4) {
      const uint32_t length = FrameLength(FIn);
      if (length > (FLoggedIn ? FLimits.MaxFrame : FLimits.MaxLoginFrame)) {
        ReleaseInput();
        Session->OnTooLarge(*this);
        Close();
        return false;
      }
      if (FIn.size() < 4 + static_cast<size_t>(length)) return true;
      if (!FLoggedIn && FFramesBeforeLogin == FLimits.MaxFramesBeforeLogin) {
        Close();
        return false;
      }
      if (frames >= kFramesPerTurn) {
        FMoreToRead = true;
        return true;
      }
      ++frames;
      if (!FLoggedIn) ++FFramesBeforeLogin;
      const std::string payload(FIn.begin() + 4, FIn.begin() + 4 + length);
      FIn.erase(FIn.begin(), FIn.begin() + 4 + length);
      if (FIn.empty() && FIn.capacity() > kReadChunk) ReleaseInput();
      Session->OnFrame(*this, payload);
    }
    return !FDead && !FClosing;
  }

  void WriteQueued() {
    while (!FOut.empty()) {
      const std::string& frame = FOut.front();
      size_t count = 0;
      const TIoStatus status = FStream->Write(frame.data() + FWritten, frame.size() - FWritten, count);
      if (status == TIoStatus::WantRead || status == TIoStatus::WantWrite) {
        FWriteWants = status;
        return;
      }
      if (status != TIoStatus::Done) {
        End();
        return;
      }
      FWriteWants = TIoStatus::WantWrite;
      FLastMove = TClock::now();
      FWritten += count;
      if (FWritten == frame.size()) {
        assert(FQueued >= Held(frame));
        FQueued -= Held(frame);
        FServerHeld -= Held(frame);
        FWritten = 0;
        FOut.pop_front();
      }
    }
  }

  const TConnectionId FId;
  const std::unique_ptr<TStream> FStream;
  const TLimits& FLimits;
  TThrottledLog& FLog;
  size_t& FServerHeld;
  TClock::time_point FOpened, FLastMove, FClosingSince;
  std::vector<char> FIn;
  std::deque<std::string> FOut;
  size_t FWritten = 0;  // of FOut's first frame
  size_t FQueued = 0;   // bytes held by FOut
  uint32_t FFramesBeforeLogin = 0;
  TIoStatus FReadWants = TIoStatus::WantRead, FWriteWants = TIoStatus::WantWrite;
  bool FLoggedIn = false, FClosing = false, FDead = false, FMoreToRead = false;
};

// The loop's state belongs to the server's thread; other threads meet it
// only in the hand-off below, under a lock held for a push or a swap.
struct TServer::Impl final : TOutbox {
  std::string Name;
  TLimits Limits;
  TSessionFactory Sessions;
  TStreamFactory Streams;
  std::unique_ptr<TThrottledLog> Log;

  std::mutex Control;  // Start and Stop
  std::thread Loop;
  TFd Listener;
  std::atomic<uint16_t> BoundPort{0};
  std::atomic<bool> Stopping{false}, CloseAllAsked{false};

  std::mutex HandOff;  // guards the three below
  bool Accepting = false;
  TFd Wake;
  std::deque<TWork> Posted;
  std::atomic<size_t> WorkPending{0};  // posted and not yet done

  // The server's thread only.
  std::map<TConnectionId, std::unique_ptr<TLink>> Links;
  TConnectionId NextId = 1;
  TClock::time_point ListenRestsUntil{};
  size_t Held = 0;  // by all connections: frames being read and frames queued
  std::deque<TWork> Work;
  uint64_t Turns = 0;
  std::vector<char> Scratch = std::vector<char>(kReadChunk);

  void Run();
  void WakeLoop() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(Wake.Get(), &one, sizeof one);
  }
  void TakePosted();
  void TurnLinks(const std::vector<pollfd>& polled, const std::vector<TLink*>& polledLinks, TClock::time_point now);
  void DoWork();
  bool Send(TConnectionId id, std::string frame) override;
  void Accept(TClock::time_point now);
  TLink* ToMakeRoom();
  void Admit(int fd, TClock::time_point now);
  // Runs one step of a connection; a failure of memory or of its session
  // ends that connection only.
  template <typename Step>
  void Guarded(TLink& link, Step step) {
    try {
      step();
    } catch (const std::bad_alloc&) {
      link.Drop("out of memory");
    } catch (const std::exception& e) {
      link.Drop(e.what());
    }
  }
  void Reap();
  // The bounds of TLimits and the server's count of what its connections
  // hold, walked once a turn.
  bool BoundsHold() const;
};

// The connection to close for a newcomer: the oldest of those that have
// not logged in and sent no frame yet, else the oldest that has not logged
// in; ids grow with age.
TLink* TServer::Impl::ToMakeRoom() {
  TLink* oldest = nullptr;
  for (auto& [id, link] : Links) {
    if (!link->WaitingForLogin()) continue;
    if (!link->StartedLogin()) return link.get();
    if (!oldest) oldest = link.get();
  }
  return oldest;
}

// A full server, or one with its bound of connections waiting for their
// login, makes room by closing one of those: an attacker holding slots
// without a password loses them to newcomers, a client in the middle of
// its login goes last, and logged-in clients keep their slots.
void TServer::Impl::Admit(int fd, TClock::time_point now) {
  size_t waiting = 0;
  for (auto& [id, link] : Links) waiting += link->WaitingForLogin();
  if (Links.size() >= Limits.MaxConnections || waiting >= Limits.MaxLoginPending) {
    TLink* oldest = ToMakeRoom();
    if (!oldest) {
      ::close(fd);
      Log->Line("connection refused", "the server is full", now);
      return;
    }
    oldest->Drop("closed for a newcomer: the server is full");
    Links.erase(oldest->Id());
  }
  try {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto link = std::make_unique<TLink>(NextId, Streams(fd), Limits, *Log, Held);
    link->Session = Sessions(NextId);
    Links.emplace(NextId++, std::move(link));
    assert(Links.size() <= Limits.MaxConnections);
  } catch (const std::exception& e) {
    // The stream owns the descriptor once the factory was called.
    Log->Line("connection refused", e.what(), TClock::now());
  }
}

void TServer::Impl::Accept(TClock::time_point now) {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int fd = ::accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      Admit(fd, now);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Accepting again at once would only spin: connections waiting stay
      // in the backlog until descriptors are free.
      ListenRestsUntil = now + std::chrono::milliseconds(Limits.AcceptBackOffMs);
    }
    return;
  }
}

void TServer::Impl::Reap() {
  for (auto it = Links.begin(); it != Links.end();) {
    if (it->second->Dead()) it = Links.erase(it);
    else ++it;
  }
}

void TServer::Impl::TakePosted() {
  std::lock_guard<std::mutex> guard(HandOff);
  while (!Posted.empty()) {
    Work.push_back(std::move(Posted.front()));
    Posted.pop_front();
  }
  // Post raises WorkPending under HandOff and only this thread lowers it:
  // here it counts exactly the work taken over.
  assert(Work.size() == WorkPending);
}

bool TServer::Impl::Send(TConnectionId id, std::string frame) {
  const auto found = Links.find(id);
  if (found == Links.end() || found->second->Dead()) return false;
  TLink& link = *found->second;
  Guarded(link, [&] { link.Send(std::move(frame)); });
  return !link.Dead();
}

// One share of the oldest work; the rest waits for the next turns.
void TServer::Impl::DoWork() {
  if (Work.empty()) return;
  bool done = true;
  try {
    done = Work.front()(*this);
  } catch (const std::exception& e) {
    Log->Line("work given up", e.what(), TClock::now());
  }
  if (!done) return;
  Work.pop_front();
  assert(WorkPending > 0);
  --WorkPending;
}

bool TServer::Impl::BoundsHold() const {
  size_t waiting = 0, held = 0;
  for (const auto& [id, link] : Links) {
    waiting += link->WaitingForLogin();
    held += link->HeldBytes();
    if (!link->QueueWithinBound()) return false;
  }
  return Links.size() <= Limits.MaxConnections && waiting <= Limits.MaxLoginPending && held == Held &&
         Held <= Limits.MaxServerBytes && Work.size() <= WorkPending && WorkPending <= Limits.MaxPostedWork;
}

// Every connection with something to do gets its turn, starting one
// further each turn so that the share of handshake steps goes round.
void TServer::Impl::TurnLinks(const std::vector<pollfd>& polled, const std::vector<TLink*>& polledLinks,
                              TClock::time_point now) {
  int handshakeSteps = kHandshakeStepsPerTurn;
  const size_t count = polledLinks.size();
  const size_t first = count == 0 ? 0 : Turns % count;
  for (size_t k = 0; k < count; ++k) {
    const size_t i = (first + k) % count;
    TLink& link = *polledLinks[i];
    const pollfd& entry = polled[i + 2];
    if (!link.Dead() && (entry.revents != 0 || link.MoreToRead() || (link.Events() & ~entry.events) != 0)) {
      if (!link.Handshaking()) Guarded(link, [&] { link.Turn(Scratch.data()); });
      else if (handshakeSteps-- > 0) Guarded(link, [&] { link.Turn(Scratch.data()); });
      else link.Defer();
    }
    link.CheckTime(now);
  }
}

void TServer::Impl::Run() {
  std::vector<pollfd> polled;
  std::vector<TLink*> polledLinks;
  while (!Stopping) {
    TakePosted();
    if (CloseAllAsked.exchange(false))
      for (auto& entry : Links) entry.second->End();
    Reap();
    const TClock::time_point now = TClock::now();
    const bool listening = now >= ListenRestsUntil;
    TClock::time_point wakeAt = Work.empty() ? now + kLongestWait : now;
    if (!listening) wakeAt = std::min(wakeAt, ListenRestsUntil);
    polled.assign({{Wake.Get(), POLLIN, 0}, {listening ? Listener.Get() : -1, POLLIN, 0}});
    polledLinks.clear();
    for (auto& [id, link] : Links) {
      polled.push_back({link->Fd(), link->Events(), 0});
      polledLinks.push_back(link.get());
      wakeAt = std::min(wakeAt, link->MoreToRead() ? now : link->Deadline());
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(wakeAt - now, TClock::duration::zero()));
    const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
    if (Stopping) break;
    const TClock::time_point after = TClock::now();
    if (ready > 0 && (polled[0].revents & POLLIN)) {
      uint64_t count;
      [[maybe_unused]] const ssize_t n = ::read(Wake.Get(), &count, sizeof count);
    }
    TurnLinks(polled, polledLinks, after);
    DoWork();
    Reap();
    if (ready > 0 && (polled[1].revents & POLLIN)) Accept(after);
    assert(BoundsHold());
    Log->Flush(after);
    ++Turns;
  }
  Links.clear();
  assert(Held == 0);
  Work.clear();
  Log->Flush(TClock::time_point::max());  // every sum is told at the end
}

TServer::TServer(std::string name, TLimits limits, TSessionFactory sessions, TStreamFactory streams)
    : FImpl(std::make_unique<Impl>()) {
  FImpl->Name = std::move(name);
  FImpl->Limits = limits;
  FImpl->Sessions = std::move(sessions);
  FImpl->Streams = std::move(streams);
  FImpl->Log = std::make_unique<TThrottledLog>(FImpl->Name);
}

TServer::~TServer() { Stop(); }

uint16_t TServer::Start(uint16_t port) {
  std::lock_guard<std::mutex> control(FImpl->Control);
  if (FImpl->Listener.Get() >= 0) throw Exception(FImpl->Name + " already running");
  TFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.Get() < 0) throw Exception(FImpl->Name + ": no descriptor");
  uint16_t bound = 0;
  FImpl->Listener.Reset(ListenOnLoopback(port, bound, FImpl->Name));
  {
    std::lock_guard<std::mutex> guard(FImpl->HandOff);
    FImpl->Wake.Reset(wake.Release());
    FImpl->Accepting = true;
  }
  FImpl->Stopping = false;
  FImpl->CloseAllAsked = false;
  try {
    FImpl->Loop = std::thread([impl = FImpl.get()] { impl->Run(); });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> guard(FImpl->HandOff);
    FImpl->Accepting = false;
    FImpl->Wake.Reset();
    FImpl->Listener.Reset();
    throw Exception(FImpl->Name + ": no thread to serve on");
  }
  FImpl->BoundPort = bound;
  return bound;
}

void TServer::Stop() {
  std::lock_guard<std::mutex> control(FImpl->Control);
  if (FImpl->Listener.Get() < 0) return;
  assert(std::this_thread::get_id() != FImpl->Loop.get_id());  // it would join itself
  {
    std::lock_guard<std::mutex> guard(FImpl->HandOff);
    FImpl->Accepting = false;
    FImpl->Stopping = true;
    FImpl->WakeLoop();
  }
  FImpl->Loop.join();
  std::lock_guard<std::mutex> guard(FImpl->HandOff);
  FImpl->Posted.clear();
  FImpl->WorkPending = 0;
  FImpl->Listener.Reset();
  FImpl->Wake.Reset();
  FImpl->BoundPort = 0;
}

bool TServer::Running() const { return FImpl->BoundPort != 0; }

uint16_t TServer::Port() const { return FImpl->BoundPort; }

bool TServer::Post(TWork work) {
  std::lock_guard<std::mutex> guard(FImpl->HandOff);
  if (!FImpl->Accepting || FImpl->WorkPending >= FImpl->Limits.MaxPostedWork) return false;
  FImpl->Posted.push_back(std::move(work));
  ++FImpl->WorkPending;
  assert(FImpl->WorkPending <= FImpl->Limits.MaxPostedWork);  // raised only here, under HandOff
  FImpl->WakeLoop();
  return true;
}

void TServer::CloseAll() {
  std::lock_guard<std::mutex> guard(FImpl->HandOff);
  FImpl->CloseAllAsked = true;
  if (FImpl->Accepting) FImpl->WakeLoop();
}

uint16_t ParsePort(const std::string& text) {
  int value = -1;
  if (!TryStrToInt(text, value) || value < 0 || value > 65535) throw Exception("no port: " + text);
  return static_cast<uint16_t>(value);
}

}  // namespace kxserver
