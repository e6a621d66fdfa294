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
  void WriteCertificate(const std::string& file) const;  // PEM
  void WriteKey(const std::string& file) const;          // PEM, not enciphered
  // A PKCS#12 file under password with this key and certificate and, as the
  // CA its holder trusts, the certificate of trusted.
  void WritePkcs12(const std::string& file, const std::string& password, const TCertAuthority& trusted) const;

 private:
  friend class TCertAuthority;
  TIssuedCert(std::shared_ptr<evp_pkey_st> key, std::shared_ptr<x509_st> certificate)
      : FKey(std::move(key)), FCertificate(std::move(certificate)) {}
  std::shared_ptr<evp_pkey_st> FKey;
  std::shared_ptr<x509_st> FCertificate;
};

class TCertAuthority {
 public:
  // A fresh key and a self-signed CA certificate, valid for 30 days.
  explicit TCertAuthority(const std::string& commonName);

  // A certificate this CA signs: for a server (TLS server use, naming names,
  // each an IP address or a DNS name) or a client (TLS client use).
  TIssuedCert Issue(TCertUse use, const std::string& commonName,
                    const std::vector<std::string>& names = {"127.0.0.1", "localhost"},
                    TValidity validity = {}) const;
  void WriteCertificate(const std::string& file) const;  // PEM

 private:
  friend class TIssuedCert;
  std::shared_ptr<evp_pkey_st> FKey;
  std::shared_ptr<x509_st> FCertificate;
};

// 16 random letters and digits.
std::string RandomPassword();

// The files of one TLS road, made in folder: the CA certificate "ca.pem",
// the server's "server.pem" (for 127.0.0.1 and localhost) and "server.key",
// and the client's "client.pfx" under a fresh RandomPassword.
struct TTlsFiles {
  std::string CaFile, ServerCertFile, ServerKeyFile, ClientPkcs12File, ClientPassword;
};
// Writes nothing that stays when it raises.
TTlsFiles MakeTlsFiles(const std::string& folder);
// Removes the four files; those that are not there are no failure.
void RemoveTlsFiles(const TTlsFiles& files);

}  // namespace kxtls
