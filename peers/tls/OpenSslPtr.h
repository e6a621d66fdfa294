// Owning pointers for the OpenSSL objects the TLS unit and the certificate
// maker hold (implementation only).
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace kxtls {

template <auto Free>
struct TFreeWith {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};

struct TFreeCertificates {
  void operator()(STACK_OF(X509) * certificates) const { sk_X509_pop_free(certificates, X509_free); }
};

using TBioPtr = std::unique_ptr<BIO, TFreeWith<BIO_free_all>>;
using TKeyPtr = std::unique_ptr<EVP_PKEY, TFreeWith<EVP_PKEY_free>>;
using TCertPtr = std::unique_ptr<X509, TFreeWith<X509_free>>;
using TCertsPtr = std::unique_ptr<STACK_OF(X509), TFreeCertificates>;
using TPkcs12Ptr = std::unique_ptr<PKCS12, TFreeWith<PKCS12_free>>;
using TContextPtr = std::unique_ptr<SSL_CTX, TFreeWith<SSL_CTX_free>>;

}  // namespace kxtls
