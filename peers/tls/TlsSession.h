// One TLS connection over an already connected socket, for a blocking client
// as well as for a server's poll loop on a non-blocking socket.
//
// The socket stays the caller's: the session neither closes it nor changes
// its mode, and must go before the socket is closed. One thread at a time
// may call a session (TTlsChannel serialises threads for a client).
//
// Every call answers what it needs before it can go on:
//   Done       finished (Read/Write: bytes were moved);
//   WantRead   wait until the socket is readable, then repeat the same call;
//   WantWrite  wait until the socket is writable, then repeat the same call;
//   Closed     the peer ended the session in order (close_notify).
// On a blocking socket WantRead/WantWrite come only from socket time-outs.
// Repeat a Write with the same bytes; the buffer may have moved.
//
// A server loop therefore drives a session like this:
//   accept, make the socket non-blocking, session = Server(context, fd);
//   on readiness: Handshake() until Done, polling for what it wants;
//   then Read() until it answers WantRead (bytes it has already decrypted
//   raise no socket event), Write() queued bytes until all are taken or it
//   answers WantWrite; Read and Write also finish an unfinished handshake.
// A failure (handshake refused, certificate not verified, broken record,
// connection lost, unexpected end) raises Exception with OpenSSL's reasons
// and the certificate check's verdict; the session is then dead: drop it
// and close the socket without Shutdown.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "peers/tls/TlsContext.h"

struct ssl_st;
struct bio_method_st;

namespace kxtls {

enum class TTlsStatus { Done, WantRead, WantWrite, Closed };

class TTlsSession {
 public:
  // The client of a client context: the server's certificate must also name
  // serverName, as an IP address when it is one, else as a DNS name. Raises
  // Exception for a server context or an empty serverName.
  static TTlsSession Client(const TTlsContext& context, int fd, const std::string& serverName);
  // The server of a server context; raises Exception for a client context.
  static TTlsSession Server(const TTlsContext& context, int fd);

  // Done once the handshake is complete and the peer's certificate verified.
  TTlsStatus Handshake();
  // Done with received (1 to size) bytes placed in buffer.
  TTlsStatus Read(void* buffer, size_t size, size_t& received);
  // Done with sent (1 to size) bytes taken; write the rest with a new call.
  // Either with size 0: Done at once, nothing moved.
  TTlsStatus Write(const void* data, size_t size, size_t& sent);
  // Sends close_notify without waiting for the peer's: Done, or what it
  // wants to be repeated; never raises.
  TTlsStatus Shutdown();

  int Fd() const { return FFd; }

 private:
  struct TFree {
    void operator()(ssl_st* ssl) const;
    void operator()(bio_method_st* method) const;
  };
  TTlsSession(const TTlsContext& context, int fd, bool server);
  TTlsStatus Status(int result, const char* what);

  // Declared first, freed last: the session's socket I/O uses it.
  std::unique_ptr<bio_method_st, TFree> FSocketIo;
  std::unique_ptr<ssl_st, TFree> FSsl;
  int FFd;
};

}  // namespace kxtls
