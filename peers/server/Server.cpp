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
#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace kxserver {

namespace {

// From <thread>: <chrono> itself does not compile as GBK.
using TClock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 64 * 1024;
// Bytes one connection may read in one turn of the loop, so a fast sender
// cannot starve the others.
constexpr size_t kReadPerTurn = 1u << 20;
constexpr int kAcceptsPerTurn = 64;
constexpr std::chrono::milliseconds kLongestWait{1000};

uint32_t FrameLength(const std::string& bytes, size_t at) {
  uint32_t length = 0;
  for (size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(bytes[at + i]);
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
  TLink(TConnectionId id, std::unique_ptr<TStream> stream, const TLimits& limits)
      : FId(id), FStream(std::move(stream)), FLimits(limits), FOpened(TClock::now()), FLastMove(FOpened) {}

  TConnectionId Id() const override { return FId; }
  void Send(std::string frame) override {
    if (FDead) return;
    if (FQueued + frame.size() > FLimits.MaxQueuedBytes) {
      Drop("it does not take what is sent to it (" + IntToStr(static_cast<int64_t>(FQueued)) + " bytes waiting)");
      return;
    }
    FQueued += frame.size();
    FOut.push_back(std::move(frame));
  }
  void LoggedIn() override { FLoggedIn = true; }
  void Close() override {
    if (!FClosing) FClosingSince = TClock::now();
    FClosing = true;
  }

  std::unique_ptr<TSession> Session;
  std::string ServerName;

  bool Dead() const { return FDead; }
  void Drop(const std::string& why) {
    if (!FDead)
      std::fprintf(stderr, "%s: connection %llu dropped: %s\n", ServerName.c_str(),
                   static_cast<unsigned long long>(FId), why.c_str());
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

  // Reads what has arrived, hands every whole frame to the session and
  // writes what is queued. scratch: kReadChunk bytes to read into.
  void Turn(char* scratch) {
    if (!FClosing) ReadFrames(scratch);
    if (!FDead) WriteQueued();
    if (FClosing && FOut.empty()) End();
  }

 private:
  // FIn holds only bytes that arrived, never more than the frame they start.
  void ReadFrames(char* scratch) {
    FMoreToRead = false;
    for (size_t taken = 0; !FDead && !FClosing;) {
      if (taken >= kReadPerTurn) {
        // The stream may hold more than its socket shows: read on next turn
        // without waiting for the socket.
        FMoreToRead = true;
        return;
      }
      if (!TakeFrames()) return;
      size_t want = kReadChunk;
      if (FIn.size() >= 4) want = std::min<size_t>(want, 4 + FrameLength(FIn, 0) - FIn.size());
      size_t count = 0;
      const TIoStatus status = FStream->Read(scratch, want, count);
      if (status == TIoStatus::Done) {
        FIn.append(scratch, count);
        taken += count;
        FLastMove = TClock::now();
        FReadWants = TIoStatus::WantRead;
        continue;
      }
      if (status == TIoStatus::WantRead || status == TIoStatus::WantWrite) {
        FReadWants = status;
        return;
      }
      End();
    }
    TakeFrames();
  }

  // False once the connection reads no more.
  bool TakeFrames() {
    while (!FDead && !FClosing && FIn.size() >= 4) {
      const uint32_t length = FrameLength(FIn, 0);
      if (length > (FLoggedIn ? FLimits.MaxFrame : FLimits.MaxLoginFrame)) {
        FIn.clear();
        Session->OnTooLarge(*this);
        Close();
        return false;
      }
      if (FIn.size() < 4 + static_cast<size_t>(length)) return true;
      const std::string payload = FIn.substr(4, length);
      FIn.erase(0, 4 + static_cast<size_t>(length));
      if (FIn.empty()) std::string().swap(FIn);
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
        FQueued -= frame.size();
        FWritten = 0;
        FOut.pop_front();
      }
    }
  }

  const TConnectionId FId;
  const std::unique_ptr<TStream> FStream;
  const TLimits& FLimits;
  TClock::time_point FOpened, FLastMove, FClosingSince;
  std::string FIn;
  std::deque<std::string> FOut;
  size_t FWritten = 0;  // of FOut's first frame
  size_t FQueued = 0;   // bytes in FOut
  TIoStatus FReadWants = TIoStatus::WantRead, FWriteWants = TIoStatus::WantWrite;
  bool FLoggedIn = false, FClosing = false, FDead = false, FMoreToRead = false;
};

struct TServer::Impl {
  std::string Name;
  TLimits Limits;
  TSessionFactory Sessions;
  TStreamFactory Streams;

  mutable std::mutex Lock;  // guards everything below; the loop holds it but while it polls
  TFd Listener;
  TFd Wake;
  uint16_t BoundPort = 0;
  std::thread Loop;
  bool Stopping = false;
  std::map<TConnectionId, std::unique_ptr<TLink>> Links;
  TConnectionId NextId = 1;
  TClock::time_point ListenRestsUntil{};
  std::vector<char> Scratch = std::vector<char>(kReadChunk);

  void Run();
  void WakeLoop() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(Wake.Get(), &one, sizeof one);
  }
  void Accept(TClock::time_point now);
  void Admit(int fd);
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
};

void TServer::Impl::Admit(int fd) {
  if (Links.size() >= Limits.MaxConnections) {
    ::close(fd);
    return;
  }
  try {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto link = std::make_unique<TLink>(NextId, Streams(fd), Limits);
    link->ServerName = Name;
    link->Session = Sessions(NextId);
    Links.emplace(NextId++, std::move(link));
  } catch (const std::exception& e) {
    // The stream owns the descriptor once the factory was called.
    std::fprintf(stderr, "%s: connection refused: %s\n", Name.c_str(), e.what());
  }
}

void TServer::Impl::Accept(TClock::time_point now) {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int fd = ::accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      Admit(fd);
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

void TServer::Impl::Run() {
  std::unique_lock<std::mutex> guard(Lock);
  std::vector<pollfd> polled;
  std::vector<TLink*> polledLinks;
  while (!Stopping) {
    const TClock::time_point now = TClock::now();
    const bool listening = now >= ListenRestsUntil;
    TClock::time_point wakeAt = now + kLongestWait;
    if (!listening) wakeAt = std::min(wakeAt, ListenRestsUntil);
    polled.assign({{Wake.Get(), POLLIN, 0}, {listening ? Listener.Get() : -1, POLLIN, 0}});
    polledLinks.clear();
    for (auto& [id, link] : Links) {
      polled.push_back({link->Fd(), link->Events(), 0});
      polledLinks.push_back(link.get());
      wakeAt = std::min(wakeAt, link->MoreToRead() ? now : link->Deadline());
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(wakeAt - now, TClock::duration::zero()));
    guard.unlock();
    const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
    guard.lock();
    if (Stopping) break;
    const TClock::time_point after = TClock::now();
    if (ready > 0 && (polled[0].revents & POLLIN)) {
      uint64_t count;
      [[maybe_unused]] const ssize_t n = ::read(Wake.Get(), &count, sizeof count);
    }
    // Connections that only got frames to send since the poll are written too.
    for (size_t i = 0; i < polledLinks.size(); ++i) {
      TLink& link = *polledLinks[i];
      if (!link.Dead() &&
          (polled[i + 2].revents != 0 || link.MoreToRead() || (link.Events() & ~polled[i + 2].events) != 0))
        Guarded(link, [&] { link.Turn(Scratch.data()); });
      link.CheckTime(after);
    }
    Reap();
    if (ready > 0 && (polled[1].revents & POLLIN)) Accept(after);
  }
  Links.clear();
}

TServer::TServer(std::string name, TLimits limits, TSessionFactory sessions, TStreamFactory streams)
    : FImpl(std::make_unique<Impl>()) {
  FImpl->Name = std::move(name);
  FImpl->Limits = limits;
  FImpl->Sessions = std::move(sessions);
  FImpl->Streams = std::move(streams);
}

TServer::~TServer() { Stop(); }

uint16_t TServer::Start(uint16_t port) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  if (FImpl->Listener.Get() >= 0) throw Exception(FImpl->Name + " already running");
  FImpl->Wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (FImpl->Wake.Get() < 0) throw Exception(FImpl->Name + ": no descriptor");
  FImpl->Listener.Reset(ListenOnLoopback(port, FImpl->BoundPort, FImpl->Name));
  FImpl->Stopping = false;
  try {
    FImpl->Loop = std::thread([impl = FImpl.get()] { impl->Run(); });
  } catch (const std::system_error&) {
    FImpl->Listener.Reset();
    FImpl->BoundPort = 0;
    throw Exception(FImpl->Name + ": no thread to serve on");
  }
  return FImpl->BoundPort;
}

void TServer::Stop() {
  std::thread loop;
  {
    std::lock_guard<std::mutex> guard(FImpl->Lock);
    if (FImpl->Listener.Get() < 0) return;
    FImpl->Stopping = true;
    FImpl->WakeLoop();
    loop = std::move(FImpl->Loop);
  }
  loop.join();
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Listener.Reset();
  FImpl->Wake.Reset();
  FImpl->BoundPort = 0;
}

bool TServer::Running() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->Listener.Get() >= 0;
}

uint16_t TServer::Port() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->BoundPort;
}

bool TServer::Send(TConnectionId id, std::string frame) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  const auto found = FImpl->Links.find(id);
  if (found == FImpl->Links.end() || found->second->Dead()) return false;
  TLink& link = *found->second;
  FImpl->Guarded(link, [&] { link.Send(std::move(frame)); });
  FImpl->WakeLoop();
  return !link.Dead();
}

void TServer::CloseAll() {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  for (auto& entry : FImpl->Links) entry.second->End();
  if (FImpl->Wake.Get() >= 0) FImpl->WakeLoop();
}

uint16_t ParsePort(const std::string& text) {
  int value = -1;
  if (!TryStrToInt(text, value) || value < 0 || value > 65535) throw Exception("no port: " + text);
  return static_cast<uint16_t>(value);
}

}  // namespace kxserver
