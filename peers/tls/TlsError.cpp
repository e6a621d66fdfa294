/*
 * Turns OpenSSL's per-thread error queue into exception text; ERR_get_error removes each entry it
 * returns, so reading the reasons also leaves the queue empty for the next operation.
 */
#include "peers/tls/TlsError.h"

#include <openssl/err.h>

#include "platform/rtl/SysUtils.h"

namespace kxtls {

std::string TakeErrors(const std::string& fallback) {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    const char* reason = ERR_reason_error_string(code);
    if (!text.empty()) text += "; ";
    text += reason ? reason : "error " + std::to_string(code);
  }
  return text.empty() ? fallback : text;
}

void Fail(const std::string& what) { throw Exception(what + ": " + TakeErrors("unknown reason")); }

}  // namespace kxtls
