// Texts of OpenSSL's failures, for the Exceptions of the TLS unit.
#pragma once

#include <string>

namespace kxtls {

// The reasons queued in this thread's OpenSSL error queue, oldest first and
// separated by "; ", and the queue emptied; fallback when it is empty.
std::string TakeErrors(const std::string& fallback);

// Raises Exception(what + ": " + TakeErrors(...)).
[[noreturn]] void Fail(const std::string& what);

}  // namespace kxtls
