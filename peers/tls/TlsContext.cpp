/*
 * Builds the OpenSSL contexts that sessions are created from. Client and Server both start from
 * the common settings of NewContext, then add their own certificate and key, the CA they trust and
 * how the peer is verified. The client takes all of it from one PKCS#12 file, read by ReadPkcs12
 * and checked for validity dates; the server reads separate PEM files. A context is held by an
 * owning pointer until it is complete, so a step that raises frees it.
 */
#include "peers/tls/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>

#include "peers/tls/OpenSslPtr.h"
#include "peers/tls/TlsError.h"
#include "platform/rtl/SysUtils.h"

namespace kxtls {

void TTlsContext::TFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

namespace {

TContextPtr NewContext(const SSL_METHOD* method) {
  TContextPtr context(SSL_CTX_new(method));
  if (!context) Fail("no TLS context");
  // This sets only the lower bound; newer protocol versions stay available to the negotiation.
  if (SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1) Fail("no TLS 1.2");
  SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
  // The two cheapest key exchanges only: a client must not choose one that
  // costs the server several times the CPU of a handshake.
  if (SSL_CTX_set1_groups_list(context.get(), "X25519:P-256") != 1) Fail("no key exchange groups");
  // A non-blocking writer may hand the rest of its bytes from a buffer that
  // has moved since the call that wanted the socket.
  SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return context;
}

struct TPkcs12Contents {
  TKeyPtr Key;
  TCertPtr Certificate;
  TCertsPtr Authorities;
};

TPkcs12Contents ReadPkcs12(const std::string& file, const std::string& password) {
  TBioPtr input(BIO_new_file(file.c_str(), "rb"));
  if (!input) {
    // errno is saved first, since clearing OpenSSL's queue could change it. The queue is emptied
    // because its entries would otherwise show up in a later failure's text.
    const int error = errno;
    ERR_clear_error();
    throw Exception("cannot open certificate file " + file + ": " + std::strerror(error));
  }
  TPkcs12Ptr pkcs12(d2i_PKCS12_bio(input.get(), nullptr));
  if (!pkcs12) Fail("not a PKCS#12 certificate file: " + file);
  // Checking the MAC separately lets a wrong password be told from a file that cannot be parsed.
  if (PKCS12_verify_mac(pkcs12.get(), password.c_str(), -1) != 1) {
    ERR_clear_error();
    throw Exception("wrong password for certificate file " + file);
  }
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* authorities = nullptr;
  if (PKCS12_parse(pkcs12.get(), password.c_str(), &key, &certificate, &authorities) != 1)
    Fail("cannot read certificate file " + file);
  // PKCS12_parse hands over ownership of all three objects, so they are wrapped at once and the
  // checks below can raise without leaking. It can succeed with parts missing, which is why each
  // is tested.
  TPkcs12Contents contents{TKeyPtr(key), TCertPtr(certificate), TCertsPtr(authorities)};
  if (!contents.Key || !contents.Certificate) throw Exception("no private key and certificate in " + file);
  if (!contents.Authorities || sk_X509_num(contents.Authorities.get()) == 0)
    throw Exception("no CA certificate in certificate file " + file);
  return contents;
}

// Both bounds are compared with the current time, and an unreadable time fails either test, so
// such a certificate is refused.
void CheckValidNow(X509* certificate, const std::string& file) {
  // X509_cmp_current_time: -1 before now, 1 after, 0 for an unreadable time.
  if (X509_cmp_current_time(X509_get0_notBefore(certificate)) != -1)
    throw Exception("certificate of " + file + " is not valid yet");
  if (X509_cmp_current_time(X509_get0_notAfter(certificate)) != 1)
    throw Exception("certificate of " + file + " has expired");
}

}  // namespace

TTlsContext TTlsContext::Client(const std::string& pkcs12File, const std::string& password) {
  // Drops errors left in this thread's queue by earlier OpenSSL calls; Fail would report them as
  // reasons of this one.
  ERR_clear_error();
  TPkcs12Contents contents = ReadPkcs12(pkcs12File, password);
  CheckValidNow(contents.Certificate.get(), pkcs12File);
  TContextPtr context = NewContext(TLS_client_method());
  if (SSL_CTX_use_certificate(context.get(), contents.Certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context.get(), contents.Key.get()) != 1 || SSL_CTX_check_private_key(context.get()) != 1)
    Fail("cannot use the certificate of " + pkcs12File);
  // The store belongs to the context and starts empty, so only the certificates added here are
  // trusted. It takes its own references, and contents can be freed on return.
  X509_STORE* trusted = SSL_CTX_get_cert_store(context.get());
  for (int i = 0; i < sk_X509_num(contents.Authorities.get()); ++i)
    if (X509_STORE_add_cert(trusted, sk_X509_value(contents.Authorities.get(), i)) != 1)
      Fail("cannot trust the CA certificate of " + pkcs12File);
  // With this flag a client's handshake fails when the server's certificate does not verify. The
  // server's name is not part of the context; TTlsSession::Client sets it for each session.
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  return TTlsContext(context.release(), false);
}

TTlsContext TTlsContext::Server(const std::string& certFile, const std::string& keyFile, const std::string& caFile) {
  ERR_clear_error();
  TContextPtr context = NewContext(TLS_server_method());
  if (SSL_CTX_use_certificate_chain_file(context.get(), certFile.c_str()) != 1)
    Fail("cannot use server certificate " + certFile);
  if (SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    Fail("cannot use private key " + keyFile);
  if (SSL_CTX_check_private_key(context.get()) != 1) Fail("private key " + keyFile + " does not match " + certFile);
  if (SSL_CTX_load_verify_locations(context.get(), caFile.c_str(), nullptr) != 1) Fail("cannot use CA file " + caFile);
  // These names are only sent to clients, to help them choose a certificate; trust comes from the
  // locations loaded above. The context takes ownership of the list, so it is not freed here.
  STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(caFile.c_str());
  if (!names) Fail("no CA certificate in " + caFile);
  SSL_CTX_set_client_CA_list(context.get(), names);
  // SSL_VERIFY_PEER alone would let in a client that sends no certificate; the second flag makes
  // that a failed handshake.
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  // No resumption: every connection shows and proves its certificate anew.
  SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(context.get(), 0);
  return TTlsContext(context.release(), true);
}

}  // namespace kxtls
