// TLS settings of one side of the peers' connections: TLS 1.2 at least, the
// key exchange over X25519 or P-256 only, and the other side's certificate
// always verified against our own CA, never against the system's trust
// store. A context may be shared by sessions on
// any number of threads; each session keeps what it needs of it.
#pragma once

#include <memory>
#include <string>

struct ssl_ctx_st;

namespace kxtls {

class TTlsContext {
 public:
  // A client presenting the certificate and private key of the PKCS#12 file
  // opened with password; it trusts only the CA certificates that the same
  // file carries, so the server's certificate must be signed by one of them.
  // Raises Exception naming the file when it is missing or unreadable, the
  // password is wrong, the key, the certificate or a CA certificate is
  // missing, or the certificate is expired or not yet valid.
  static TTlsContext Client(const std::string& pkcs12File, const std::string& password);

  // A server presenting certFile (PEM: its certificate, then any
  // intermediates) with keyFile (PEM private key); it requires a client
  // certificate and accepts only one that the CA of caFile (PEM) signed.
  // Raises Exception naming the file that cannot be used.
  static TTlsContext Server(const std::string& certFile, const std::string& keyFile, const std::string& caFile);

  bool IsServer() const { return FServer; }

 private:
  friend class TTlsSession;
  struct TFree {
    void operator()(ssl_ctx_st* context) const;
  };
  TTlsContext(ssl_ctx_st* context, bool server) : FContext(context), FServer(server) {}
  std::unique_ptr<ssl_ctx_st, TFree> FContext;
  bool FServer;
};

}  // namespace kxtls
