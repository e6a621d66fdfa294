#include "messaging/sm_encrypt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "messaging/sm4.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr size_t kMaxTextBytes = 16;
constexpr size_t kKeyBytes = 16;
constexpr int kCipherBytes = 32;
constexpr size_t kHexDigits = 64;

// 17 zero bytes with the start of the key over them, so the block routine
// always finds a terminating zero.
void FillKeyBuffer(const std::string& key, uint8_t (&buffer)[kKeyBytes + 1]) {
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, key.data(), std::min(key.size(), kKeyBytes));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncryptSM4(const std::string& Key, const std::string& Text) {
  if (Text.size() > kMaxTextBytes) throw Exception("[EncryptSM4]函数发生错误[PassWord]长度最多16位 !");
  uint8_t key[kKeyBytes + 1];
  FillKeyBuffer(Key, key);
  uint8_t input[kCipherBytes + 1] = {};
  std::memcpy(input, Text.data(), Text.size());
  uint8_t output[kCipherBytes + 1] = {};
  const int code = SM4Encrypt(input, kCipherBytes, output, key);
  if (code != 0) throw Exception(Format("[SM4Encrypt]函数发生错误 (%d)!", code));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(kHexDigits);
  for (int i = 0; i < kCipherBytes; ++i) {
    hex += kDigits[output[i] >> 4];
    hex += kDigits[output[i] & 0xF];
  }
  return hex;
}

std::string DecryptSM4(const std::string& Key, const std::string& Hex) {
  if (Hex.empty()) return std::string();
  if (Hex.size() != kHexDigits) throw Exception("[DecryptSM4]函数发生错误[PassWord]长度限制64位 !");
  uint8_t input[kCipherBytes + 1] = {};
  for (int i = 0; i < kCipherBytes; ++i) {
    const int high = HexValue(Hex[2 * i]);
    const int low = HexValue(Hex[2 * i + 1]);
    if (high < 0 || low < 0) throw Exception("[DecryptSM4]函数发生错误[PassWord]含非十六进制字符 !");
    input[i] = static_cast<uint8_t>(high << 4 | low);
  }
  uint8_t key[kKeyBytes + 1];
  FillKeyBuffer(Key, key);
  uint8_t output[kCipherBytes + 1] = {};
  const int code = SM4Decrypt(input, kCipherBytes, output, key);
  if (code != 0) throw Exception(Format("[SM4Decrypt]函数发生错误 (%d)!", code));
  return std::string(reinterpret_cast<const char*>(output));
}
