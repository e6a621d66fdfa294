/*
 * Makes EC keys and X.509 certificates in memory with OpenSSL and writes them out as PEM or
 * PKCS#12. A CA signs itself when it is constructed, and Issue then signs leaf certificates with
 * its key; both go through NewCertificate and differ in the extensions they hand in. Whatever goes
 * to disk is first encoded in memory by WriteThrough and then stored by WritePrivateFile.
 * MakeTlsFiles runs the whole chain and removes its files when a step raises; the CA's private key
 * stays in memory.
 */
#include "peers/tls/CertMaker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "peers/tls/OpenSslPtr.h"
#include "peers/tls/TlsError.h"
#include "platform/rtl/SysUtils.h"

namespace kxtls {

namespace {

// The shared_ptr carries EVP_PKEY_free as its deleter, so the header can hold keys with only a
// forward declaration of the OpenSSL type.
std::shared_ptr<evp_pkey_st> NewKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) Fail("no key");
  return std::shared_ptr<evp_pkey_st>(key, EVP_PKEY_free);
}

// Parses value in OpenSSL's textual extension syntax and appends the result. The context lets the
// parser look into both certificates: "hash" is computed from the public key of certificate and
// "keyid" is taken from issuer's key identifier, so both must be in place before the call.
// X509_add_ext stores a copy, so extension still frees its own object.
void Extend(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, TFreeWith<X509_EXTENSION_free>> extension(
      X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1) Fail("cannot add " + value);
}

// A certificate of key for commonName; signed by issuer with issuerKey, or
// by key itself when there is no issuer. extend adds the extensions.
template <typename TExtend>
std::shared_ptr<x509_st> NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer,
                                        EVP_PKEY* issuerKey, TValidity validity, TExtend extend) {
  TCertPtr certificate(X509_new());
  std::unique_ptr<BIGNUM, TFreeWith<BN_free>> serial(BN_new());
  // The serial is 64 random bits, as no record of issued numbers is kept. X509_gmtime_adj adds
  // seconds to the current time: the default validity starts 3600 seconds ago, which tolerates a
  // peer whose clock runs a little behind, and ends 2592000 seconds (30 days) ahead.
  if (!certificate || !serial || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
      BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) ||
      !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validity.From) ||
      !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validity.Until) ||
      X509_set_pubkey(certificate.get(), key) != 1)
    Fail("cannot make a certificate");
  // This points into the certificate, so adding the CN entry changes the certificate itself. The
  // entry must be there before the issuer name is set, because a self-signed certificate copies
  // its issuer from subject.
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  if (X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) != 1 ||
      X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : subject) != 1)
    Fail("cannot name a certificate " + commonName);
  // Extensions come after the public key, which the key identifier is hashed from, and before the
  // signature, which covers them; anything changed after X509_sign would make the signature
  // invalid.
  extend(certificate.get(), issuer ? issuer : certificate.get());
  if (X509_sign(certificate.get(), issuer ? issuerKey : key, EVP_sha256()) <= 0)
    Fail("cannot sign a certificate for " + commonName);
  return std::shared_ptr<x509_st>(certificate.release(), X509_free);
}

std::string AltNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    unsigned char address[16];
    const bool ip = ::inet_pton(AF_INET, name.c_str(), address) == 1 || ::inet_pton(AF_INET6, name.c_str(), address) == 1;
    list += (list.empty() ? "" : ",") + std::string(ip ? "IP:" : "DNS:") + name;
  }
  return list;
}

void WritePrivateFile(const std::string& file, const std::string& bytes) {
  // The mode given to open applies only to a file it creates, so fchmod also narrows one that was
  // already there, before any byte is written. O_NOFOLLOW refuses a symbolic link as the last part
  // of the path.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool written = fd >= 0 && ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take fewer bytes than offered, so the loop goes on from done; a result of zero
    // counts as failure, which keeps it from spinning.
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  const int error = errno;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) throw Exception("cannot write " + file + ": " + std::strerror(error));
}

// What write puts into a memory BIO, written to file.
template <typename TWrite>
void WriteThrough(const std::string& file, TWrite write) {
  TBioPtr memory(BIO_new(BIO_s_mem()));
  // Encoding finishes before the file is opened, so a failure here leaves an existing file
  // untouched.
  if (!memory || !write(memory.get())) Fail("cannot encode " + file);
  char* data = nullptr;
  // data points into the BIO's own buffer and is not freed here; the string copies it while memory
  // is alive.
  const long size = BIO_get_mem_data(memory.get(), &data);
  WritePrivateFile(file, std::string(data, static_cast<size_t>(size)));
}

}  // namespace

TCertAuthority::TCertAuthority(const std::string& commonName) : FKey(NewKey()) {
  FCertificate = NewCertificate(FKey.get(), commonName, nullptr, nullptr, TValidity{}, [](X509* self, X509* issuer) {
    // The CA extensions let peers accept this certificate as an issuer. The key identifier set
    // here is the one that Issue's "keyid" refers to.
    Extend(self, issuer, NID_basic_constraints, "critical,CA:TRUE");
    Extend(self, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    Extend(self, issuer, NID_subject_key_identifier, "hash");
  });
}

TIssuedCert TCertAuthority::Issue(TCertUse use, const std::string& commonName, const std::vector<std::string>& names,
                                  TValidity validity) const {
  auto key = NewKey();
  auto certificate = NewCertificate(key.get(), commonName, FCertificate.get(), FKey.get(), validity,
                                    [&](X509* self, X509* issuer) {
                                      Extend(self, issuer, NID_basic_constraints, "critical,CA:FALSE");
                                      Extend(self, issuer, NID_key_usage, "critical,digitalSignature");
                                      Extend(self, issuer, NID_ext_key_usage,
                                             use == TCertUse::Server ? "serverAuth" : "clientAuth");
                                      Extend(self, issuer, NID_subject_key_identifier, "hash");
                                      Extend(self, issuer, NID_authority_key_identifier, "keyid");
                                      // Only servers are checked by name, so a client certificate
                                      // carries no alternative names even though names has a
                                      // default.
                                      if (use == TCertUse::Server && !names.empty())
                                        Extend(self, issuer, NID_subject_alt_name, AltNames(names));
                                    });
  return TIssuedCert(std::move(key), std::move(certificate));
}

void TCertAuthority::WriteCertificate(const std::string& file) const {
  WriteThrough(file, [&](BIO* out) { return PEM_write_bio_X509(out, FCertificate.get()) == 1; });
}

void TIssuedCert::WriteCertificate(const std::string& file) const {
  WriteThrough(file, [&](BIO* out) { return PEM_write_bio_X509(out, FCertificate.get()) == 1; });
}

void TIssuedCert::WriteKey(const std::string& file) const {
  WriteThrough(file, [&](BIO* out) {
    // The null cipher and password arguments leave the key unencrypted, so the file's mode is what
    // keeps other users from reading it.
    return PEM_write_bio_PrivateKey(out, FKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
}

void TIssuedCert::WritePkcs12(const std::string& file, const std::string& password,
                              const TCertAuthority& trusted) const {
  TCertsPtr authorities(sk_X509_new_null());
  if (!authorities || sk_X509_push(authorities.get(), trusted.FCertificate.get()) <= 0)
    Fail("cannot list the CA certificate");
  // The push stored the bare pointer without taking a reference. Without this one, freeing
  // authorities would release the certificate that trusted still owns. Nothing between the two
  // calls can raise.
  X509_up_ref(trusted.FCertificate.get());  // the list frees what it holds
  TPkcs12Ptr pkcs12(
      PKCS12_create(password.c_str(), nullptr, FKey.get(), FCertificate.get(), authorities.get(), 0, 0, 0, 0, 0));
  if (!pkcs12) Fail("cannot make " + file);
  WriteThrough(file, [&](BIO* out) { return i2d_PKCS12_bio(out, pkcs12.get()) == 1; });
}

// With 62 characters, 256 / 62 * 62 is 248: bytes 248 to 255 are drawn again, and each character
// is reached by exactly four of the remaining values. Keeping all 256 would favour the first eight
// characters.
std::string RandomPassword() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned kSize = sizeof kAlphabet - 1;
  std::string password;
  while (password.size() < 16) {
    unsigned char byte = 0;
    if (RAND_bytes(&byte, 1) != 1) Fail("no random bytes for a password");
    // Only bytes below a multiple of the alphabet's size: every character
    // equally likely.
    if (byte < 256 / kSize * kSize) password += kAlphabet[byte % kSize];
  }
  return password;
}

void RemoveTlsFiles(const TTlsFiles& files) {
  for (const std::string* file : {&files.CaFile, &files.ServerCertFile, &files.ServerKeyFile, &files.ClientPkcs12File})
    std::remove(file->c_str());
}

TTlsFiles MakeTlsFiles(const std::string& folder) {
  // An empty folder gives plain file names, relative to the current directory.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  TTlsFiles files{prefix + "ca.pem", prefix + "server.pem", prefix + "server.key", prefix + "client.pfx",
                  RandomPassword()};
  try {
    const TCertAuthority authority("kx throw-away CA");
    authority.WriteCertificate(files.CaFile);
    const TIssuedCert server = authority.Issue(TCertUse::Server, "127.0.0.1");
    server.WriteCertificate(files.ServerCertFile);
    server.WriteKey(files.ServerKeyFile);
    authority.Issue(TCertUse::Client, "kx client").WritePkcs12(files.ClientPkcs12File, files.ClientPassword, authority);
  } catch (...) {
    // No half of a road left behind, least of all a key.
    RemoveTlsFiles(files);
    throw;
  }
  return files;
}

}  // namespace kxtls
