// The SM4 block routines against the published vectors and OpenSSL, and the
// 64-digit password cipher built on them.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "messaging/sm4.h"
#include "messaging/sm_encrypt.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/rtl/MessageOf.h"

namespace {

// Reads two digits per byte, so "0123" gives 0x01 and 0x23. An odd last digit is dropped, and
// std::stoi throws when a pair does not begin with a hex digit.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Pads each byte to two lower-case digits, so 0x0a becomes "0a" and the result compares directly
// with lower-case expected text.
std::string ToHex(const uint8_t* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += Format("%02x", p[i]);
  return s;
}

// Serves as both key and plain block. It decodes to 16 bytes with no zero among them, so the key
// is used at its full length.
const std::string kStandardHex = "0123456789abcdeffedcba9876543210";

TEST(Sm4Block, PublishedVectors) {
  const std::vector<uint8_t> key = FromHex(kStandardHex);
  std::vector<uint8_t> block = FromHex(kStandardHex);
  uint8_t out[16];
  ASSERT_EQ(SM4Encrypt(block.data(), 16, out, key.data()), 0);
  EXPECT_EQ(ToHex(out, 16), "681edf34d206965e86b3e94f536e4246");
  uint8_t back[16];
  ASSERT_EQ(SM4Decrypt(out, 16, back, key.data()), 0);
  EXPECT_EQ(ToHex(back, 16), kStandardHex);

  // Input and output are the same buffer, so each round encrypts the result of the one before. The
  // chain starts from the plain block, because the calls above wrote only to out and back.
  for (int i = 0; i < 1000000; ++i) SM4Encrypt(block.data(), 16, block.data(), key.data());
  EXPECT_EQ(ToHex(block.data(), 16), "595298c7c6fd271f0402f804c33d3f66");
}

// OpenSSL's ECB over a whole buffer; keys here hold no zero byte, so both
// sides use the same 16 bytes.
std::vector<uint8_t> ReferenceSm4(const EVP_CIPHER* cipher, bool encrypt, const uint8_t* key,
                                  const std::vector<uint8_t>& in) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // EVP_CipherUpdate may need up to one block more than its input, hence the 16 spare bytes; the
  // resize below cuts to what was written.
  std::vector<uint8_t> out(in.size() + 16);
  int n = 0, tail = 0;
  EVP_CipherInit_ex(ctx, cipher, nullptr, key, nullptr, encrypt ? 1 : 0);
  // With padding on, encrypting 16 bytes would give 32 and the comparison with SM4Encrypt would
  // fail on size alone.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
  EVP_CipherFinal_ex(ctx, out.data() + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

TEST(Sm4Block, MatchesOpenSslForRandomKeysAndBuffers) {
  const EVP_CIPHER* cipher = EVP_get_cipherbyname("sm4-ecb");
  if (cipher == nullptr) GTEST_SKIP() << "OpenSSL offers no sm4-ecb; the published vectors stand alone";
  // The fixed seed repeats the same keys and buffers on each run, so a failure can be reproduced.
  std::mt19937 rng(5);
  for (int n = 0; n < 500; ++n) {
    uint8_t key[16];
    // Gives 1 to 255. SM4Encrypt ends its key at a zero byte while OpenSSL uses all 16, so a zero
    // here would make the two differ.
    for (auto& b : key) b = static_cast<uint8_t>(1 + rng() % 255);
    // One to four whole blocks, 16 to 64 bytes; other lengths are refused with -2.
    std::vector<uint8_t> in(16 * (1 + rng() % 4));
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> ours(in.size());
    ASSERT_EQ(SM4Encrypt(in.data(), static_cast<int>(in.size()), ours.data(), key), 0);
    ASSERT_EQ(ours, ReferenceSm4(cipher, true, key, in));
    // Decrypts the random input and not the cipher text, so decryption is checked against OpenSSL
    // independently of SM4Encrypt.
    ASSERT_EQ(SM4Decrypt(in.data(), static_cast<int>(in.size()), ours.data(), key), 0);
    ASSERT_EQ(ours, ReferenceSm4(cipher, false, key, in));
  }
}

TEST(Sm4Block, RefusedArguments) {
  uint8_t in[32] = {}, key[16] = {1};
  uint8_t out[32];
  // The fill pattern shows whether a call wrote anything: it must still be there after all the
  // calls, including the successful one of length 0.
  std::memset(out, 0xAA, sizeof out);
  // 20 is not a multiple of 16, which gives -2; a null pointer gives -1.
  EXPECT_EQ(SM4Encrypt(in, 20, out, key), -2);
  EXPECT_EQ(SM4Decrypt(in, 20, out, key), -2);
  EXPECT_EQ(SM4Encrypt(in, 16, nullptr, key), -1);
  EXPECT_EQ(SM4Encrypt(nullptr, 16, out, key), -1);
  EXPECT_EQ(SM4Decrypt(in, 16, out, nullptr), -1);
  EXPECT_EQ(SM4Encrypt(in, 0, out, key), 0);
  for (uint8_t b : out) ASSERT_EQ(b, 0xAA);
}

TEST(Sm4Block, KeyEndsAtItsFirstZeroByte) {
  const uint8_t in[16] = {};
  // The bytes after the zero must not count: this key has to act like "ab" followed by zeros,
  // which is what plain holds.
  const uint8_t cut[16] = {'a', 'b', 0, 'x', 'y'};
  const uint8_t plain[16] = {'a', 'b'};
  uint8_t a[16], b[16];
  SM4Encrypt(in, 16, a, cut);
  SM4Encrypt(in, 16, b, plain);
  EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
}

TEST(Sm4Hex, CipherTextShape) {
  const std::string empty = EncryptSM4("key", "");
  ASSERT_EQ(empty.size(), 64u);
  // Equal halves mean that an empty password is a block of zeros and that blocks do not depend on
  // each other.
  EXPECT_EQ(empty.substr(0, 32), empty.substr(32));
  EXPECT_EQ(empty.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The second block is always 16 zero bytes.
  EXPECT_EQ(EncryptSM4("key", "1234567890123456").substr(32), empty.substr(32));
  EXPECT_NE(EncryptSM4("key", "p").substr(0, 32), empty.substr(0, 32));
}

TEST(Sm4Hex, KeyIsCutAtSixteenBytesAndAtZero) {
  EXPECT_EQ(EncryptSM4("0123456789abcdefXYZ", "pw"), EncryptSM4("0123456789abcdef", "pw"));
  // The explicit length 5 keeps the zero byte and "cd" in the string; without it the constructor
  // would stop after "ab" and the test would prove nothing.
  EXPECT_EQ(EncryptSM4(std::string("ab\0cd", 5), "pw"), EncryptSM4("ab", "pw"));
}

TEST(Sm4Hex, RoundTripsAndAcceptsEitherCase) {
  std::mt19937 rng(3);
  for (int n = 0; n < 200; ++n) {
    // Keys run from 0 to 19 bytes, past the cut at 16. Texts run from 0 to 16, the longest that
    // EncryptSM4 accepts.
    std::string key(rng() % 20, 'k'), text(rng() % 17, 't');
    for (char& c : key) c = static_cast<char>(1 + rng() % 255);
    // Zero is left out because a zero at the end of the text could not be told from the padding.
    for (char& c : text) c = static_cast<char>(1 + rng() % 255);
    const std::string hex = EncryptSM4(key, text);
    ASSERT_EQ(DecryptSM4(key, hex), text);
    ASSERT_EQ(DecryptSM4(key, UpperCase(hex)), text);
  }
}

TEST(Sm4Hex, RefusalsCarryTheirTexts) {
  // Empty input comes back empty and is not refused for its length, unlike the 63 and 65 digits
  // below.
  EXPECT_EQ(DecryptSM4("key", ""), "");
  EXPECT_NO_THROW(EncryptSM4("key", std::string(16, 'p')));
  EXPECT_EQ(MessageOf([] { EncryptSM4("key", std::string(17, 'p')); }),
            "[EncryptSM4]函数发生错误[PassWord]长度最多16位 !");
  for (size_t length : {63u, 65u})
    EXPECT_EQ(MessageOf([&] { DecryptSM4("key", std::string(length, 'a')); }),
              "[DecryptSM4]函数发生错误[PassWord]长度限制64位 !");
  // The length is a correct 64, so only the digit check can refuse this text.
  EXPECT_EQ(MessageOf([] { DecryptSM4("key", std::string(63, 'a') + "g"); }),
            "[DecryptSM4]函数发生错误[PassWord]含非十六进制字符 !");
}

}  // namespace
