// Password cipher over SM4: a password of at most 16 bytes, zero-padded to
// two blocks, becomes 64 lower-case hexadecimal digits. The key is the first
// 16 bytes of the key text, cut at its first zero byte. Failures raise
// Exception with the routine's name in brackets.
#pragma once

#include <string>

std::string EncryptSM4(const std::string& Key, const std::string& Text);
// The empty text gives the empty text; otherwise Hex must be 64 hexadecimal
// digits of either case. The result ends at the first zero byte.
std::string DecryptSM4(const std::string& Key, const std::string& Hex);
