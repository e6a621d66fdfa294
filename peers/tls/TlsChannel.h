// A TLS session that a client uses blocking from several threads: one thread
// reading while others write. Its socket is made non-blocking and every call
// waits for the socket with poll, holding the session only while OpenSSL
// works, so a read waiting for data never holds up a write; whole writes do
// not interleave. Time-outs are in milliseconds, a negative one waits
// without limit. Failures, a session closed mid-way and time-outs raise
// Exception with their reason.
#pragma once

#include <cstddef>
#include <mutex>

#include "peers/tls/TlsSession.h"

namespace kxtls {

class TTlsChannel {
 public:
  // Owns session from here and makes its socket non-blocking; raises
  // Exception when it cannot.
  explicit TTlsChannel(TTlsSession session);

  // Returns once the handshake is complete and the peer's certificate
  // verified.
  void Handshake(int timeOut);
  // Writes all size bytes; a peer that closed the session raises too.
  void WriteAll(const void* data, size_t size, int timeOut);
  // Exactly size bytes; false when the peer closed the session in order
  // before the first of them.
  bool ReadAll(void* buffer, size_t size, int timeOut);
  // Sends close_notify when it can at once, then shuts the socket down both
  // ways, which ends a waiting read; never raises. The socket stays open.
  void Close();

 private:
  template <typename TStep>
  TTlsStatus Drive(TStep step, int timeOut, const char* what);

  std::mutex FWriting;  // held for a whole WriteAll
  std::mutex FLock;     // held for each call into the session
  TTlsSession FSession;
};

}  // namespace kxtls
