// Wire format between the workstation client and the domain server, whose
// framing, field coding and challenge login the message server's format
// (McWire.h) shares. A frame is a 32-bit big-endian payload length followed
// by the payload.
// Request payload: kind byte, then fields; reply payload: kind | 0x80 (or
// kError for a request the server could not read), tperrno, urcode, data.
// Integers are 32-bit big-endian; a text is its 32-bit length and its bytes.
//
// Login: kHello gets a fresh random challenge as its reply data; kInit then
// carries LoginProof(password, challenge) instead of the password, which
// never travels. A challenge serves one kInit.
#pragma once

#include <cstdint>
#include <string>

namespace tuxwire {

enum Kind : uint8_t {
  kInit = 1,  // usrname, cltname, proof, flags
  kCall = 2,  // service, data, flags
  kTerm = 3,  // nothing
  kHello = 4, // nothing
  kReply = 0x80,
  kError = 0xFF,
};

// Larger frames are refused: the peer is not speaking this protocol.
constexpr uint32_t kMaxFrame = 16u << 20;

class TWriter {
 public:
  TWriter& U8(uint8_t v);
  TWriter& U32(uint32_t v);
  TWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  TWriter& Str(const std::string& s);
  // The payload with its length prefix.
  std::string Frame() const;

 private:
  std::string FPayload;
};

// Reads fields of one payload; any short read sets Failed and yields zeros.
class TReader {
 public:
  explicit TReader(const std::string& payload) : FData(payload) {}
  uint8_t U8();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::string Str();
  bool Failed() const { return FFailed; }
  // True when every byte was read and nothing failed.
  bool Complete() const { return !FFailed && FPos == FData.size(); }

 private:
  bool Take(size_t n);
  const std::string& FData;
  size_t FPos = 0;
  bool FFailed = false;
};

enum class TReadResult { Ok, Closed, TooLarge, Error };

// Whole-buffer I/O on a blocking client socket that retries on EINTR and
// never raises SIGPIPE.
bool SendAll(int fd, const std::string& bytes);
TReadResult ReadFrame(int fd, std::string& payload);

struct TReplyFields {
  uint8_t Kind = 0;
  int32_t Errno = 0;
  int32_t Urcode = 0;
  std::string Data;
};
std::string ReplyFrame(const TReplyFields& reply);

// A challenge of 32 random bytes; raises Exception when none can be had.
std::string NewChallenge();
// HMAC-SHA256 of the challenge keyed with the password.
std::string LoginProof(const std::string& password, const std::string& challenge);
// Compares without an early exit, so the time taken tells nothing.
bool SameBytes(const std::string& a, const std::string& b);

}  // namespace tuxwire
