// Frames between the middleware's client library and the message server, in
// the framing and field coding of tuxwire (32-bit big-endian length, then
// the payload; texts as length and bytes).
//
// Login: kHello is answered by kChallenge with fresh random bytes; kLogin
// carries the login name, the client name and LoginProof(access password,
// challenge), so the password never travels. Nothing but kHello and kLogin
// is accepted before a login succeeds.
#pragma once

#include <cstdint>

namespace mcwire {

enum Kind : uint8_t {
  kHello = 1,        // nothing
  kLogin = 2,        // login name, client name, proof
  kSubscribe = 3,    // request id, subscriber, topic, filter count, (name, value)...
  kUnsubscribe = 4,  // request id, subscription index
  kChallenge = 0x81,     // challenge
  kLoginReply = 0x82,    // code (0 = logged in)
  kSubscribeReply = 0x83,    // request id, code (> 0 the index)
  kUnsubscribeReply = 0x84,  // request id, code (0 = cancelled)
  kPush = 0x85,          // index, topic, keyword packet, body
};

// Codes of the server's answers and of the client library.
constexpr int32_t kOk = 0;
constexpr int32_t kErrConnect = -1;      // no server reached
constexpr int32_t kErrLogin = -2;        // login refused
constexpr int32_t kErrTimeOut = -3;      // no answer in time
constexpr int32_t kErrClosed = -4;       // the connection is gone
constexpr int32_t kErrRefused = -5;      // the server refused the subscription
constexpr int32_t kErrNoSubscription = -6;
constexpr int32_t kErrBadRequest = -7;
constexpr int32_t kErrNotConnected = -8;
constexpr int32_t kErrSecurity = -9;     // the security level's TLS could not be set up or failed

}  // namespace mcwire
