/*
 * Runs one TLS connection over a socket through a custom BIO whose callbacks use send and recv.
 * The constructor ties the socket, the BIO and the SSL object together; Client adds the check of
 * the server's name. Handshake, Read and Write each clear the error queue and errno, make one
 * OpenSSL call and let Status turn a failure into a wanted socket event, an orderly close or an
 * exception. Nothing here waits: on a non-blocking socket the caller polls and repeats the call.
 */
#include "peers/tls/TlsSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "peers/tls/TlsError.h"
#include "platform/rtl/SysUtils.h"

namespace kxtls {

void TTlsSession::TFree::operator()(ssl_st* ssl) const { SSL_free(ssl); }
void TTlsSession::TFree::operator()(bio_method_st* method) const { BIO_meth_free(method); }

namespace {

// OpenSSL's own socket I/O writes with write(2), which raises SIGPIPE on a
// connection the peer has closed; this one sends with MSG_NOSIGNAL.
constexpr int kSocketIoType = 0x7E | BIO_TYPE_SOURCE_SINK;

// The descriptor itself is stored in the BIO's data pointer, so there is nothing to allocate or
// free for it.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

int SocketWrite(BIO* bio, const char* data, int size) {
  // A retry flag left from an earlier call would make a real failure look like a socket that is
  // merely full. Only EAGAIN sets it again, which SSL_get_error then reports as wanting to write.
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t sent = ::send(SocketOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return -1;
  }
}

int SocketRead(BIO* bio, char* buffer, int size) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t received = ::recv(SocketOf(bio), buffer, static_cast<size_t>(size), 0);
    // Zero means the peer ended the connection. The flag remembers that for SocketControl, which
    // answers OpenSSL's end-of-file query with it.
    if (received == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    if (received >= 0) return static_cast<int>(received);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
    return -1;
  }
}

long SocketControl(BIO* bio, int command, long, void*) {
  switch (command) {
    // send keeps no buffer, so there is nothing to flush, but OpenSSL flushes during the handshake
    // and takes an answer of 0 as failure.
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_EOF: return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) ? 1 : 0;
    default: return 0;
  }
}

}  // namespace

TTlsSession::TTlsSession(const TTlsContext& context, int fd, bool server) : FFd(fd) {
  ERR_clear_error();
  if (context.IsServer() != server)
    throw Exception(server ? "a TLS server needs a server context" : "a TLS client needs a client context");
  FSocketIo.reset(BIO_meth_new(kSocketIoType, "kx socket"));
  if (!FSocketIo || BIO_meth_set_write(FSocketIo.get(), SocketWrite) != 1 ||
      BIO_meth_set_read(FSocketIo.get(), SocketRead) != 1 || BIO_meth_set_ctrl(FSocketIo.get(), SocketControl) != 1)
    Fail("no TLS socket I/O");
  FSsl.reset(SSL_new(context.FContext.get()));
  if (!FSsl) Fail("no TLS session");
  BIO* socketIo = BIO_new(FSocketIo.get());
  if (!socketIo) Fail("no TLS socket I/O");
  BIO_set_data(socketIo, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  // The method has no create callback to do this, and OpenSSL refuses to read or write through a
  // BIO not marked initialised. It has no destroy callback either, so freeing the BIO leaves the
  // socket open.
  BIO_set_init(socketIo, 1);
  // The same BIO serves both directions; the SSL object takes over its single reference and frees
  // it.
  SSL_set_bio(FSsl.get(), socketIo, socketIo);
  if (server) {
    SSL_set_accept_state(FSsl.get());
  } else {
    SSL_set_connect_state(FSsl.get());
  }
}

TTlsSession TTlsSession::Client(const TTlsContext& context, int fd, const std::string& serverName) {
  if (serverName.empty()) throw Exception("no server name to check the server's certificate against");
  TTlsSession session(context, fd, false);
  X509_VERIFY_PARAM* check = SSL_get0_param(session.FSsl.get());
  if (X509_VERIFY_PARAM_set1_ip_asc(check, serverName.c_str()) != 1) {
    ERR_clear_error();
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(check, serverName.c_str(), serverName.size()) != 1)
      Fail("cannot check the server's certificate for " + serverName);
  }
  return session;
}

TTlsSession TTlsSession::Server(const TTlsContext& context, int fd) { return TTlsSession(context, fd, true); }

// Must directly follow the failed call on the same thread, because SSL_get_error looks at the
// error queue as well as result, and errno is saved before anything can change it. Closed stands
// for the peer's close_notify only; a connection that just breaks off raises.
TTlsStatus TTlsSession::Status(int result, const char* what) {
  const int error = errno;
  std::string reasons;
  switch (SSL_get_error(FSsl.get(), result)) {
    case SSL_ERROR_WANT_READ: return TTlsStatus::WantRead;
    case SSL_ERROR_WANT_WRITE: return TTlsStatus::WantWrite;
    case SSL_ERROR_ZERO_RETURN: return TTlsStatus::Closed;
    case SSL_ERROR_SYSCALL:
      reasons = TakeErrors(error ? std::strerror(error) : "connection closed unexpectedly");
      break;
    default:
      reasons = TakeErrors("unknown reason");
      break;
  }
  // Adds why a certificate was refused, which the queue does not say: "certificate verify failed"
  // gains, for example, " (certificate has expired)".
  const long verdict = SSL_get_verify_result(FSsl.get());
  if (verdict != X509_V_OK) reasons += std::string(" (") + X509_verify_cert_error_string(verdict) + ")";
  throw Exception(std::string(what) + ": " + reasons);
}

TTlsStatus TTlsSession::Handshake() {
  ERR_clear_error();
  errno = 0;
  const int result = SSL_do_handshake(FSsl.get());
  if (result == 1) return TTlsStatus::Done;
  const TTlsStatus status = Status(result, "TLS handshake failed");
  // A close before the handshake is complete is a failure, so callers get only Done, WantRead or
  // WantWrite.
  if (status == TTlsStatus::Closed) throw Exception("TLS handshake failed: the peer closed the session");
  return status;
}

TTlsStatus TTlsSession::Read(void* buffer, size_t size, size_t& received) {
  received = 0;
  if (size == 0) return TTlsStatus::Done;
  ERR_clear_error();
  errno = 0;
  const int result = SSL_read_ex(FSsl.get(), buffer, size, &received);
  return result == 1 ? TTlsStatus::Done : Status(result, "TLS read failed");
}

TTlsStatus TTlsSession::Write(const void* data, size_t size, size_t& sent) {
  sent = 0;
  if (size == 0) return TTlsStatus::Done;
  ERR_clear_error();
  errno = 0;
  const int result = SSL_write_ex(FSsl.get(), data, size, &sent);
  // The context allows partial writes, so Done may come with sent below size and the caller must
  // go on with the rest.
  return result == 1 ? TTlsStatus::Done : Status(result, "TLS write failed");
}

TTlsStatus TTlsSession::Shutdown() {
  ERR_clear_error();
  const int result = SSL_shutdown(FSsl.get());
  // A result of 0 means that our close_notify went out and the peer's has not arrived; that is
  // enough, as nobody waits for the answer.
  if (result >= 0) return TTlsStatus::Done;
  const int error = SSL_get_error(FSsl.get(), result);
  // Cleared only after SSL_get_error, which needs the queue. Failures are not raised here, so a
  // destructor can call this.
  ERR_clear_error();
  if (error == SSL_ERROR_WANT_READ) return TTlsStatus::WantRead;
  if (error == SSL_ERROR_WANT_WRITE) return TTlsStatus::WantWrite;
  return TTlsStatus::Done;  // nothing more can be sent on this connection
}

}  // namespace kxtls
