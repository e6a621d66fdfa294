// The core of the peers' loopback servers: one thread polls the listener on
// 127.0.0.1 and every connection, reads length-prefixed frames (the framing
// of TuxWire.h) and hands each whole frame to the connection's session;
// what a session sends is queued and written as the connection takes it.
// Nothing a client does blocks the loop or any other client, and no other
// thread ever waits for the loop:
//  - connections are bounded; a full server makes room for a newcomer by
//    closing the oldest connection that has not logged in (those that sent
//    no frame yet first), and so do connections waiting for their login
//    past their own bound; only a server full of logged-in connections
//    closes the newcomer;
//  - each turn of the loop does a bounded share of every connection's work
//    (bytes read, frames handled, handshake steps) and of the work handed
//    over by other threads;
//  - out of descriptors, the listener rests a while and serves again;
//  - a frame is held only as far as its bytes arrived, and is refused past
//    the login frame limit before login and the frame limit after it; a
//    connection sending more frames than a login takes before logging in
//    is closed;
//  - a connection that has not logged in by the login deadline, or that
//    moved no byte for the idle limit, is closed;
//  - a connection whose bytes held (the frame it is reading and its queue
//    of unsent frames, as allocated) would pass its bound, or the server's
//    bound for all of them, is dropped with a log line;
//  - a connection that fails to allocate or whose session raises is dropped
//    with a log line.
// Log lines go to stderr, naming the server, without ever blocking the loop
// (ThrottledLog.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "peers/server/Stream.h"

namespace kxserver {

// Times in milliseconds.
struct TLimits {
  size_t MaxConnections = 256;
  // Connections not logged in yet, within MaxConnections.
  size_t MaxLoginPending = 64;
  int64_t LoginDeadlineMs = 5000;
  int64_t IdleLimitMs = 10 * 60 * 1000;
  uint32_t MaxLoginFrame = 4096;  // payload bytes
  uint32_t MaxFramesBeforeLogin = 16;
  uint32_t MaxFrame = 16u << 20;
  // Bytes allocated for one connection's unsent frames, and for what all
  // connections hold together (frames being read and unsent frames).
  size_t MaxQueuedBytes = 8u << 20;
  size_t MaxServerBytes = 64u << 20;
  // Work handed to the server's thread and not yet done.
  size_t MaxPostedWork = 1024;
  // How long the listener rests after accept found no descriptor.
  int64_t AcceptBackOffMs = 100;
};

using TConnectionId = uint64_t;

// What a session may do with its connection while it handles a frame.
class TConnection {
 public:
  virtual TConnectionId Id() const = 0;
  // Queues a whole frame; a connection whose queue would pass its bound, or
  // take the server past its bound, is dropped instead.
  virtual void Send(std::string frame) = 0;
  // From now on the frame limit and the idle limit hold, not the login ones.
  virtual void LoggedIn() = 0;
  // Reads no more; closes once what is queued is written.
  virtual void Close() = 0;

 protected:
  ~TConnection() = default;
};

// What work handed to the server's thread may do there.
class TOutbox {
 public:
  // Queues a whole frame to a connection as TConnection::Send does; false
  // when there is no connection of that id (any more) or it was dropped.
  virtual bool Send(TConnectionId id, std::string frame) = 0;

 protected:
  ~TOutbox() = default;
};

// Called on the server's thread once a turn until it answers true (done);
// each call does a bounded share, so a large piece of work spreads over
// turns instead of lengthening one. Work that raises is given up with a log
// line; work not done when the server stops is destroyed undone.
using TWork = std::function<bool(TOutbox& outbox)>;

// A protocol's state of one connection, made at accept and destroyed when the
// connection ends; called on the server's thread only.
class TSession {
 public:
  virtual ~TSession() = default;
  virtual void OnFrame(TConnection& connection, const std::string& payload) = 0;
  // A frame declared larger than its limit: what the session sends goes out,
  // then the connection closes.
  virtual void OnTooLarge(TConnection& /*connection*/) {}
};

// Called on the server's thread at accept; when it raises, the connection is
// refused with a log line.
using TSessionFactory = std::function<std::unique_ptr<TSession>(TConnectionId id)>;

class TServer {
 public:
  // name: for exceptions and log lines ("message server").
  TServer(std::string name, TLimits limits, TSessionFactory sessions, TStreamFactory streams = PlainStream);
  ~TServer();  // stops the server
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) and starts the server's
  // thread; the bound port. Raises Exception when it cannot listen, has no
  // thread or runs already.
  uint16_t Start(uint16_t port = 0);
  // Ends every connection, destroying its session, and joins the thread;
  // nothing when it does not run.
  // REQUIRES: not called on the server's thread (by a session or a work).
  void Stop();
  // From any thread: whether it serves, and its port (0 while it does not).
  bool Running() const;
  uint16_t Port() const;

  // From any thread, never waiting for the loop: hands work over to the
  // server's thread and wakes it. False when the server does not run or
  // MaxPostedWork pieces wait already.
  bool Post(TWork work);
  // From any thread, never waiting for the loop: ends every connection at
  // the loop's next turn; the listener stays.
  void CloseAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// A port number given on a command line; raises Exception when it is none.
uint16_t ParsePort(const std::string& text);

}  // namespace kxserver
