// Workstation client: buffers, contexts with one server connection each, and
// synchronous service calls over the protocol of TuxWire.h.
#include "peers/tuxedo/wtuxws32.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

// Set on failure and not reset on success, so it tells something only right after a call that
// failed.
thread_local int tErrno = 0;
thread_local long tUrcode = 0;
// A key into gSessions, not a reference. Another thread may end that session, after which
// CurrentSession finds nothing for it.
thread_local TPCONTEXT_T tContext = TPNULLCONTEXT;
// The text of the thread's last TPESYSTEM: what failed, in its own words.
thread_local std::string tSystemError;

// Returns -1 so that an entry point can record the error and return in one statement.
int Fail(int err) {
  tErrno = err;
  return -1;
}

int FailSystem(const std::string& cause) {
  tSystemError = "TPESYSTEM - system error: " + cause;
  return Fail(TPESYSTEM);
}

// The error the server answered, with its own words for a fault of its own.
int FailAnswered(const tuxwire::TReplyFields& reply) {
  // For other codes tpstrerror has fixed texts, so the server's words are kept for this one alone.
  if (reply.Errno == TPESYSTEM) return FailSystem("the domain server answers: " + reply.Data);
  return Fail(reply.Errno);
}

// --- Typed buffers ------------------------------------------------------------

struct TBufferInfo {
  std::string Type;
  // The usable size, without the spare NUL that AllocBuffer adds.
  long Size = 0;
};

std::mutex gBufferLock;
// Every buffer handed out and not yet freed, by address. The lock guards this table, not the bytes
// in the buffers.
std::map<char*, TBufferInfo> gBuffers;

bool KnownType(const std::string& type) { return type == "TPINIT" || type == "STRING" || type == "CARRAY"; }

// Raises too small a size to the least usable one: a whole TPINIT, or 1 byte. The memory is
// zeroed, so the text fields of a new TPINIT start out empty.
char* AllocBuffer(const std::string& type, long size) {
  if (type == "TPINIT" && size < static_cast<long>(sizeof(TPINIT))) size = sizeof(TPINIT);
  if (size < 1) size = 1;
  // One spare NUL so a STRING buffer filled to its size still ends.
  char* buffer = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
  if (!buffer) return nullptr;
  std::lock_guard<std::mutex> guard(gBufferLock);
  gBuffers[buffer] = {type, size};
  return buffer;
}

bool FindBuffer(const char* buffer, TBufferInfo& info) {
  std::lock_guard<std::mutex> guard(gBufferLock);
  auto it = gBuffers.find(const_cast<char*>(buffer));
  if (it == gBuffers.end()) return false;
  // A copy, so the caller holds nothing inside the table once the lock is gone.
  info = it->second;
  return true;
}

// --- Sessions -----------------------------------------------------------------

// Every call (tpinit, tpcall, tpterm) ends by one deadline, however many
// frames it takes: KX_TUX_DEADLINE seconds from its start (5 when unset).
using TCallClock = std::chrono::steady_clock;  // from <mutex>: <chrono> does not compile as GBK

// Read anew for each call, so a changed variable takes effect at once. Text that is no number,
// zero and negative values all mean 5 seconds. The steady clock keeps changes of the system time
// from moving the deadline.
TCallClock::time_point CallDeadline() {
  int seconds = 0;
  if (!TryStrToInt(GetEnvironmentVariable("KX_TUX_DEADLINE"), seconds) || seconds <= 0) seconds = 5;
  return TCallClock::now() + std::chrono::seconds(seconds);
}

// Waits until fd is ready for events or the deadline passed; false then.
bool WaitFor(int fd, short events, TCallClock::time_point deadline) {
  for (;;) {
    // Worked out anew each round, so an interrupted poll does not extend the wait. With 2500 ms
    // left and no event the polls last about 1000, 1000 and 500 ms. Less than a whole millisecond
    // counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TCallClock::now()).count();
    if (left <= 0) return false;
    pollfd polled{fd, events, 0};
    const int ready = ::poll(&polled, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    // An error or hang-up on the socket also counts as ready; the caller's next socket call then
    // finds out which it is.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

enum class TExchange { Ok, Broken, TimedOut };

// The socket is non-blocking: every wait goes through WaitFor.
TExchange SendBy(int fd, const std::string& bytes, TCallClock::time_point deadline) {
  // Tries first and waits only when the socket would block; done keeps the place after a partial
  // send.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return TExchange::TimedOut;
    } else {
      return TExchange::Broken;
    }
  }
  return TExchange::Ok;
}

// A close by the server (recv gives 0) is Broken, because a reply is still owed. Size 0 is Ok at
// once, which is how ReadFrameBy handles an empty payload.
TExchange ReceiveBy(int fd, char* buffer, size_t size, TCallClock::time_point deadline) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::recv(fd, buffer + done, size - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLIN, deadline)) return TExchange::TimedOut;
    } else {
      return TExchange::Broken;
    }
  }
  return TExchange::Ok;
}

TExchange ReadFrameBy(int fd, std::string& payload, TCallClock::time_point deadline) {
  char head[4];
  if (TExchange r = ReceiveBy(fd, head, sizeof head, deadline); r != TExchange::Ok) return r;
  uint32_t length = 0;
  for (char c : head) length = (length << 8) | static_cast<uint8_t>(c);
  // Refused before the buffer is allocated. The body remains in the stream, and Exchange gives the
  // session up.
  if (length > tuxwire::kMaxFrame) return TExchange::Broken;
  payload.assign(length, '\0');
  return ReceiveBy(fd, payload.data(), length, deadline);
}

// Owns the socket and closes it on destruction. Sessions are held by shared_ptr, so a call running
// on one thread keeps its socket open even if another thread ends the context meanwhile.
class TSession {
 public:
  explicit TSession(int fd) : FFd(fd) {}
  ~TSession() { ::close(FFd); }
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // One request and its reply by the call's deadline. Anything but Ok leaves
  // the session unusable: a late reply would answer the next request. A
  // frame that is not the reply to this request's kind (the server's error
  // reply included) answers TPEPROTO and closes the connection.
  TExchange Exchange(const std::string& frame, tuxwire::TReplyFields& reply, TCallClock::time_point deadline) {
    assert(frame.size() > 4);  // the length prefix, then the request's kind
    // Held for the request and its reply together: replies carry no number to match them by, so
    // two exchanges must not mix. The deadline was set before this point, so waiting here uses up
    // the caller's own time.
    std::lock_guard<std::mutex> guard(FLock);
    if (FBroken) return TExchange::Broken;
    std::string payload;
    TExchange result = SendBy(FFd, frame, deadline);
    if (result == TExchange::Ok) result = ReadFrameBy(FFd, payload, deadline);
    if (result != TExchange::Ok) {
      FBroken = true;
      return result;
    }
    tuxwire::TReader reader(payload);
    reply.Kind = reader.U8();
    reply.Errno = reader.I32();
    reply.Urcode = reader.I32();
    reply.Data = reader.Str();
    // Until this check the fields may be zeros from a short read; surplus bytes are refused as
    // well.
    if (!reader.Complete()) {
      FBroken = true;
      return TExchange::Broken;
    }
    // Byte 4 of the frame is the request's kind: a kCall (2) must be answered with 0x82, so a
    // kError reply (0xFF) ends up here.
    if (reply.Kind != (static_cast<uint8_t>(frame[4]) | tuxwire::kReply)) {
      // The descriptor is only shut down, not closed; closing stays with the destructor, so its
      // number cannot be reused while this object still holds it.
      FBroken = true;
      ::shutdown(FFd, SHUT_RDWR);
      // The exchange still returns Ok, so callers report TPEPROTO from the reply instead of a
      // broken connection.
      reply = {tuxwire::kError, TPEPROTO, 0, ""};
    }
    return TExchange::Ok;
  }

 private:
  int FFd;
  std::mutex FLock;
  bool FBroken = false;
};

// An exchange that failed.
int FailExchange(TExchange result) {
  if (result == TExchange::TimedOut) return Fail(TPETIME);
  return FailSystem("the connection to the domain server broke off");
}

std::mutex gSessionLock;
std::map<TPCONTEXT_T, std::shared_ptr<TSession>> gSessions;
// Counted up for each login, so the id of an ended context is not given to the next one.
TPCONTEXT_T gNextContext = 1;

// Returns a shared reference, so the session outlives its removal from the map until the caller is
// done with it.
std::shared_ptr<TSession> CurrentSession() {
  std::lock_guard<std::mutex> guard(gSessionLock);
  auto it = gSessions.find(tContext);
  return it == gSessions.end() ? nullptr : it->second;
}

// "//127.0.0.1:7001" or "127.0.0.1:7001"; an IPv4 literal or localhost.
bool ParseAddress(const std::string& text, sockaddr_in& address) {
  std::string s = text.rfind("//", 0) == 0 ? text.substr(2) : text;
  size_t colon = s.rfind(':');
  if (colon == std::string::npos || colon + 1 >= s.size()) return false;
  std::string host = s.substr(0, colon);
  std::string portText = s.substr(colon + 1);
  if (host == "localhost") host = "127.0.0.1";
  char* end = nullptr;
  long port = std::strtol(portText.c_str(), &end, 10);
  // "7001x" stops at the x and is refused, as are 0 and anything above 65535.
  if (*end != '\0' || port <= 0 || port > 65535) return false;
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Takes dotted addresses only and looks no names up; localhost works because it was replaced
  // above.
  return ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

// A non-blocking socket connected to the server at name by the deadline;
// otherwise -1 with the thread's error set.
int Connect(const sockaddr_in& address, const std::string& name, TCallClock::time_point deadline) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return FailSystem(std::string("socket(): ") + std::strerror(errno));
  // Sends small request frames at once instead of holding them back to be merged.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int failure = errno;
    // The normal answer of a non-blocking connect: the attempt goes on in the background.
    if (failure == EINPROGRESS) {
      if (!WaitFor(fd, POLLOUT, deadline)) {
        ::close(fd);
        return Fail(TPETIME);
      }
      // Writable means only that the attempt ended. SO_ERROR replaces failure with 0 if it
      // succeeded, or with the real cause.
      socklen_t length = sizeof failure;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
    }
    if (failure != 0) {
      ::close(fd);
      return FailSystem("the domain server at " + name + " cannot be reached: " + std::strerror(failure));
    }
  }
  return fd;
}

// A fixed-size field may be filled to its last byte without a NUL, so the search stops at size.
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Shared by the entry points at the end: whatever their arguments, they set TPEPROTO and return
// -1.
int NotSupported() { return Fail(TPEPROTO); }

}  // namespace

extern "C" {

char* tpalloc(const char* type, const char* /*subtype*/, long size) {
  if (!type || !KnownType(type)) {
    tErrno = TPENOENT;
    return nullptr;
  }
  if (size < 0) {
    tErrno = TPEINVAL;
    return nullptr;
  }
  char* buffer = AllocBuffer(type, size);
  if (!buffer) tErrno = TPEOS;
  return buffer;
}

// Always moves to a new block, so the old pointer is invalid after success. On failure the old
// buffer stays as it was and still belongs to the caller.
char* tprealloc(char* buffer, long size) {
  TBufferInfo info;
  if (!buffer || size < 0 || !FindBuffer(buffer, info)) {
    tErrno = TPEINVAL;
    return nullptr;
  }
  char* grown = AllocBuffer(info.Type, size);
  if (!grown) {
    tErrno = TPEOS;
    return nullptr;
  }
  // Copies the smaller of the two sizes: growing from 4 to 10 bytes copies 4 and leaves the rest
  // zero.
  std::memcpy(grown, buffer, static_cast<size_t>(std::min(info.Size, size)));
  tpfree(buffer);
  return grown;
}

void tpfree(char* buffer) {
  if (!buffer) return;
  {
    std::lock_guard<std::mutex> guard(gBufferLock);
    // Foreign pointers are not ours to free.
    if (gBuffers.erase(buffer) == 0) return;
  }
  // Freed only after its entry is gone. In the other order another thread could be given the same
  // address, and its new entry would be erased.
  std::free(buffer);
}

// Connects, asks for a challenge with kHello, answers it with kInit and only then registers the
// session as a new context. One deadline spans all three steps.
int tpinit(TPINIT* request) {
  long flags = request ? request->flags : 0;
  // Without TPMULTICONTEXTS a thread that already has a session keeps it, and request is not
  // looked at. This holds for a session whose connection broke too; tpterm must drop it before a
  // new login.
  if (!(flags & TPMULTICONTEXTS) && CurrentSession()) return 0;
  sockaddr_in address;
  const std::string serverName = GetEnvironmentVariable("WSNADDR");
  if (!ParseAddress(serverName, address)) return Fail(TPEINVAL);
  const TCallClock::time_point deadline = CallDeadline();
  int fd = Connect(address, serverName, deadline);
  if (fd < 0) return -1;
  // Owns fd from here on, so each early return below closes the connection.
  auto session = std::make_shared<TSession>(fd);

  tuxwire::TReplyFields reply;
  TExchange result = session->Exchange(tuxwire::TWriter().U8(tuxwire::kHello).Frame(), reply, deadline);
  if (result != TExchange::Ok) return FailExchange(result);
  if (reply.Errno != 0) return FailAnswered(reply);
  // Goes into the proof only and is not sent. A null request logs in with empty names and an empty
  // password.
  const std::string password = request ? Field(request->passwd, sizeof request->passwd) : "";
  tuxwire::TWriter init;
  init.U8(tuxwire::kInit);
  init.Str(request ? Field(request->usrname, sizeof request->usrname) : "");
  init.Str(request ? Field(request->cltname, sizeof request->cltname) : "");
  // Uses the challenge in reply.Data, which the next Exchange overwrites.
  init.Str(tuxwire::LoginProof(password, reply.Data));
  init.U32(static_cast<uint32_t>(flags));
  result = session->Exchange(init.Frame(), reply, deadline);
  if (result != TExchange::Ok) return FailExchange(result);
  if (reply.Errno != 0) return FailAnswered(reply);

  std::lock_guard<std::mutex> guard(gSessionLock);
  TPCONTEXT_T context = gNextContext++;
  gSessions[context] = session;
  // Makes the new context current for this thread only; others reach it through tpsetctxt.
  tContext = context;
  return 0;
}

int tpterm() {
  std::shared_ptr<TSession> session;
  {
    std::lock_guard<std::mutex> guard(gSessionLock);
    auto it = gSessions.find(tContext);
    if (it != gSessions.end()) {
      session = it->second;
      // Removed before the farewell, so no new call can pick the session up, and the lock is free
      // again while the network exchange runs.
      gSessions.erase(it);
    }
    tContext = TPNULLCONTEXT;
  }
  if (session) {
    tuxwire::TReplyFields reply;
    // The result is ignored because the session ends either way. The socket closes when the last
    // holder lets go, usually on return.
    session->Exchange(tuxwire::TWriter().U8(tuxwire::kTerm).Frame(), reply, CallDeadline());
  }
  return 0;
}

// Ends all contexts of the process without sending kTerm: the sockets close as the swapped-out map
// is destroyed, after the lock is released. Other threads keep their old context id, which no
// longer finds a session.
int tpallterm() {
  std::map<TPCONTEXT_T, std::shared_ptr<TSession>> sessions;
  {
    std::lock_guard<std::mutex> guard(gSessionLock);
    sessions.swap(gSessions);
    tContext = TPNULLCONTEXT;
  }
  return 0;
}

int tpchkauth() { return static_cast<int>(TPAPPAUTH); }

int tpcall(const char* service, const char* idata, long ilen, char** odata, long* olen, long flags) {
  if (!service || !*service || !odata) return Fail(TPEINVAL);
  // The input is copied out first, so idata and *odata may be the same buffer.
  std::string input;
  if (idata) {
    TBufferInfo info;
    if (!FindBuffer(idata, info)) return Fail(TPEINVAL);
    if (info.Type == "CARRAY") {
      // A CARRAY may contain NUL bytes, so its length must be given and lie within the buffer. For
      // the other types ilen is ignored and the text ends at its first NUL.
      if (ilen < 0 || ilen > info.Size) return Fail(TPEINVAL);
      input.assign(idata, static_cast<size_t>(ilen));
    } else {
      input.assign(idata, strnlen(idata, static_cast<size_t>(info.Size)));
    }
  }
  std::shared_ptr<TSession> session = CurrentSession();
  if (!session) return Fail(TPEPROTO);

  tuxwire::TWriter call;
  call.U8(tuxwire::kCall).Str(service).Str(input).U32(static_cast<uint32_t>(flags));
  tuxwire::TReplyFields reply;
  const TExchange result = session->Exchange(call.Frame(), reply, CallDeadline());
  if (result != TExchange::Ok) return FailExchange(result);
  tUrcode = reply.Urcode;
  // TPESVCFAIL goes on, so that the service's own data still reaches the caller's buffer before
  // the call returns -1.
  if (reply.Errno != 0 && reply.Errno != TPESVCFAIL) return FailAnswered(reply);

  TBufferInfo outInfo;
  char* out = *odata;
  // Includes the closing NUL, and *olen reports it so: a reply of "abc" gives 4.
  long needed = static_cast<long>(reply.Data.size()) + 1;
  // A null or unknown pointer is replaced by a new STRING buffer and is not freed. A known one is
  // kept if large enough, else tprealloc moves it, so callers must go on with *odata and not with
  // an old copy of the pointer.
  if (!out || !FindBuffer(out, outInfo)) {
    out = AllocBuffer("STRING", needed);
  } else if (outInfo.Size < needed) {
    out = tprealloc(out, needed);
  }
  // *odata has not been changed yet, and after a failed tprealloc it still points to the caller's
  // valid buffer.
  if (!out) return Fail(TPEOS);
  std::memcpy(out, reply.Data.data(), reply.Data.size());
  out[reply.Data.size()] = '\0';
  *odata = out;
  if (olen) *olen = needed;
  return reply.Errno == 0 ? 0 : Fail(reply.Errno);
}

int gettperrno() { return tErrno; }
long gettpurcode() { return tUrcode; }

// The TPESYSTEM text belongs to the calling thread and lasts until that thread's next such error,
// so ask on the thread that failed and copy the text to keep it.
const char* tpstrerror(int err) {
  switch (err) {
    case 0: return "no error";
    case TPEABORT: return "TPEABORT - transaction aborted";
    case TPEBADDESC: return "TPEBADDESC - bad call descriptor";
    case TPEBLOCK: return "TPEBLOCK - the call would block";
    case TPEINVAL: return "TPEINVAL - invalid argument (check WSNADDR and the buffers)";
    case TPELIMIT: return "TPELIMIT - a limit was reached";
    case TPENOENT: return "TPENOENT - no such service or buffer type";
    case TPEOS: return "TPEOS - operating system error";
    case TPEPERM: return "TPEPERM - permission denied: the application password was refused";
    case TPEPROTO: return "TPEPROTO - called in the wrong state, or not supported by this client";
    case TPESVCERR: return "TPESVCERR - service error";
    case TPESVCFAIL: return "TPESVCFAIL - the service failed";
    case TPESYSTEM: return tSystemError.empty() ? "TPESYSTEM - system error" : tSystemError.c_str();
    case TPETIME: return "TPETIME - timed out";
    default: return "unknown error";
  }
}

int tpgetctxt(TPCONTEXT_T* context, long flags) {
  if (!context || flags != 0) return Fail(TPEINVAL);
  *context = tContext;
  return 0;
}

// TPNULLCONTEXT detaches the thread and leaves the session running for others. Any other id must
// name a live session at this moment.
int tpsetctxt(TPCONTEXT_T context, long flags) {
  if (flags != 0) return Fail(TPEINVAL);
  if (context != TPNULLCONTEXT) {
    std::lock_guard<std::mutex> guard(gSessionLock);
    if (gSessions.find(context) == gSessions.end()) return Fail(TPENOENT);
  }
  tContext = context;
  return 0;
}

char* tuxgetenv(const char* name) { return name ? std::getenv(name) : nullptr; }

int tuxputenv(const char* assignment) {
  if (!assignment) return Fail(TPEINVAL);
  std::string s = assignment;
  // Splits at the first "=", so "A=b=c" sets A to "b=c"; a missing name or a missing "=" is
  // refused.
  size_t eq = s.find('=');
  if (eq == std::string::npos || eq == 0) return Fail(TPEINVAL);
  return SetEnvironmentVariable(s.substr(0, eq), s.substr(eq + 1)) ? 0 : Fail(TPEOS);
}

// Entry points of the full client that this one does not offer.
int tpacall(...) { return NotSupported(); }
int tpgetrply(...) { return NotSupported(); }
int Fget(...) { return NotSupported(); }
int Fchg(...) { return NotSupported(); }
int Fadd(...) { return NotSupported(); }
int tpconnect(...) { return NotSupported(); }
int tpclose(...) { return NotSupported(); }
int tpcallconnid(...) { return NotSupported(); }
int tpinitex(...) { return NotSupported(); }
int tpsetcontxt(...) { return NotSupported(); }
int tpcallex(...) { return NotSupported(); }
int setsafecfg(...) { return NotSupported(); }
int setproxy(...) { return NotSupported(); }
int regpushclient(...) { return NotSupported(); }
int unregpushclient(...) { return NotSupported(); }
int subscribe(...) { return NotSupported(); }
int unsubscribe(...) { return NotSupported(); }
int pushmsg(...) { return NotSupported(); }
int getconnectstate(...) { return NotSupported(); }
int tpconnectex(...) { return NotSupported(); }
int tpcallfundno(...) { return NotSupported(); }
int tpcallfundnoex(...) { return NotSupported(); }
int tpcallfundnoex2(...) { return NotSupported(); }
int tpacallfundno(...) { return NotSupported(); }

}  // extern "C"
