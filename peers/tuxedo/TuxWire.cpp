/*
 * Codes and decodes the length-prefixed frames, moves them over blocking sockets and computes the
 * challenge login's proof. TWriter gathers a payload and adds the prefix at the end. TReader walks
 * one payload and remembers the first failure, so a caller can read all fields in order and ask
 * Complete() once before using them.
 */
#include "peers/tuxedo/TuxWire.h"

#include <sys/socket.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>

#include "platform/rtl/SysUtils.h"

namespace tuxwire {

TWriter& TWriter::U8(uint8_t v) {
  FPayload.push_back(static_cast<char>(v));
  return *this;
}

TWriter& TWriter::U32(uint32_t v) {
  // Highest byte first: 0x01020304 goes out as 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) FPayload.push_back(static_cast<char>((v >> shift) & 0xFF));
  return *this;
}

TWriter& TWriter::Str(const std::string& s) {
  U32(static_cast<uint32_t>(s.size()));
  FPayload += s;
  return *this;
}

// A payload holding just kHello becomes 00 00 00 01 04, so the kind is always byte 4 of a frame.
std::string TWriter::Frame() const {
  TWriter prefix;
  prefix.U32(static_cast<uint32_t>(FPayload.size()));
  return prefix.FPayload + FPayload;
}

bool TReader::Take(size_t n) {
  // Compares with what is left instead of adding n to FPos, so a huge n cannot wrap. FPos never
  // exceeds the size.
  if (FFailed || FData.size() - FPos < n) {
    FFailed = true;
    return false;
  }
  return true;
}

uint8_t TReader::U8() {
  if (!Take(1)) return 0;
  return static_cast<uint8_t>(FData[FPos++]);
}

uint32_t TReader::U32() {
  if (!Take(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(FData[FPos++]);
  return v;
}

std::string TReader::Str() {
  uint32_t n = U32();
  // Checked before the copy, so a length beyond the payload allocates nothing.
  if (!Take(n)) return {};
  std::string s = FData.substr(FPos, n);
  FPos += n;
  return s;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {

// 1: filled, 0: orderly close before any byte, -1: error or close mid-way.
int RecvAll(int fd, char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::recv(fd, buffer + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && done == 0) return 0;
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  return 1;
}

}  // namespace

TReadResult ReadFrame(int fd, std::string& payload) {
  char head[4];
  int r = RecvAll(fd, head, sizeof head);
  if (r == 0) return TReadResult::Closed;
  if (r < 0) return TReadResult::Error;
  uint32_t length = 0;
  for (char c : head) length = (length << 8) | static_cast<uint8_t>(c);
  // Refused before any memory is reserved. The body stays unread, so the stream cannot be used for
  // another frame.
  if (length > kMaxFrame) return TReadResult::TooLarge;
  payload.assign(length, '\0');
  // A close right after the prefix makes RecvAll return 0, which is an error here because a body
  // is still due.
  if (length > 0 && RecvAll(fd, payload.data(), length) != 1) return TReadResult::Error;
  return TReadResult::Ok;
}

std::string ReplyFrame(const TReplyFields& reply) {
  return TWriter().U8(reply.Kind).I32(reply.Errno).I32(reply.Urcode).Str(reply.Data).Frame();
}

std::string NewChallenge() {
  std::string challenge(32, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(challenge.data()), static_cast<int>(challenge.size())) != 1)
    throw Exception("no random bytes for a login challenge");
  return challenge;
}

std::string LoginProof(const std::string& password, const std::string& challenge) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()),
       reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), digest, &length);
  // The digest is binary and may contain NUL, hence the explicit length.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

bool SameBytes(const std::string& a, const std::string& b) {
  // The sizes must agree first, since CRYPTO_memcmp reads a.size() bytes from both.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tuxwire
