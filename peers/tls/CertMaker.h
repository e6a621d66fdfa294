// Throw-away certificates for the tests and for a demo run over TLS: a CA of
// the moment, the certificates it signs, and the files the TLS contexts read.
// Keys are P-256; every file is written with mode 0600. Raises Exception
// with OpenSSL's reasons or the file's error.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct evp_pkey_st;
struct x509_st;

namespace kxtls {

enum class TCertUse { Server, Client };

// Seconds from now to the start and to the end of a certificate's validity.
struct TValidity {
  long From = -3600;
  long Until = 30L * 24 * 3600;
};
constexpr TValidity kExpired{-2L * 24 * 3600, -24L * 3600};

class TCertAuthority;

class TIssuedCert {
 public:
  void WriteCertificate(const std::string& File) const;  // PEM
  void WriteKey(const std::string& File) const;          // PEM, not enciphered
  // A PKCS#12 file under Password with this key and certificate and, as the
  // CA its holder trusts, the certificate of Trusted.
  void WritePkcs12(const std::string& File, const std::string& Password, const TCertAuthority& Trusted) const;

 private:
  friend class TCertAuthority;
  TIssuedCert(std::shared_ptr<evp_pkey_st> Key, std::shared_ptr<x509_st> Certificate)
      : FKey(std::move(Key)), FCertificate(std::move(Certificate)) {}
  std::shared_ptr<evp_pkey_st> FKey;
  std::shared_ptr<x509_st> FCertificate;
};

class TCertAuthority {
 public:
  // A fresh key and a self-signed CA certificate, valid for 30 days.
  explicit TCertAuthority(const std::string& CommonName);

  // A certificate this CA signs: for a server (TLS server use, naming Names,
  // each an IP address or a DNS name) or a client (TLS client use).
  TIssuedCert Issue(TCertUse Use, const std::string& CommonName,
                    const std::vector<std::string>& Names = {"127.0.0.1", "localhost"},
                    TValidity Validity = {}) const;
  void WriteCertificate(const std::string& File) const;  // PEM

 private:
  friend class TIssuedCert;
  std::shared_ptr<evp_pkey_st> FKey;
  std::shared_ptr<x509_st> FCertificate;
};

// 16 random letters and digits.
std::string RandomPassword();

// The files of one TLS road, made in Folder: the CA certificate "ca.pem",
// the server's "server.pem" (for 127.0.0.1 and localhost) and "server.key",
// and the client's "client.pfx" under a fresh RandomPassword.
struct TTlsFiles {
  std::string CaFile, ServerCertFile, ServerKeyFile, ClientPkcs12File, ClientPassword;
};
TTlsFiles MakeTlsFiles(const std::string& Folder);

}  // namespace kxtls
