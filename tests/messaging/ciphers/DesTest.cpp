// Single DES and the two-key triple DES hex cipher, checked against published
// vectors and against OpenSSL's DES.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "messaging/d3des.h"

namespace {

// Writes upper-case digits, high half first, because the results are compared as text with the
// upper-case output of DesEncryptHex.
std::string ToHex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 0xF];
  }
  return s;
}

// OpenSSL single DES of 8 bytes in place.
void ReferenceDes(const uint8_t key[8], bool encrypt, uint8_t block[8]) {
  DES_cblock k;
  std::memcpy(k, key, 8);
  DES_key_schedule ks;
  // The unchecked call takes keys without correct parity bits and weak keys too; the random keys
  // of these tests would often be rejected by the checked one.
  DES_set_key_unchecked(&k, &ks);
  DES_cblock in, out;
  std::memcpy(in, block, 8);
  DES_ecb_encrypt(&in, &out, &ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  std::memcpy(block, out, 8);
}

// The double-length block built from OpenSSL's DES: three stages on both
// halves, the middle one under the second key half the other way, with the
// inner words exchanged between stages.
void ReferenceDoubleBlock(const uint8_t key[16], bool encrypt, uint8_t block[16]) {
  // The first key half serves the outer stages and the second half the middle one. Deciphering
  // uses the same key order with each direction flipped, which undoes the stages from last to
  // first.
  const uint8_t* stageKeys[3] = {key, key + 8, key};
  const bool stageEncrypt[3] = {encrypt, !encrypt, encrypt};
  for (int stage = 0; stage < 3; ++stage) {
    // Swaps bytes 4-7 with bytes 8-11 before the second and third stages. Without it the two
    // 8-byte halves would never mix. The swap is its own inverse, so deciphering can use it
    // unchanged.
    if (stage > 0) {
      uint8_t w[4];
      std::memcpy(w, block + 4, 4);
      std::memcpy(block + 4, block + 8, 4);
      std::memcpy(block + 8, w, 4);
    }
    ReferenceDes(stageKeys[stage], stageEncrypt[stage], block);
    ReferenceDes(stageKeys[stage], stageEncrypt[stage], block + 8);
  }
}

std::string ReferenceEncryptHex(const std::string& keyText, const std::string& text) {
  const uint8_t defaultKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                  0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  uint8_t key[16];
  std::memcpy(key, defaultKey, 16);
  // The key text is XORed into the default key with its top bits removed: "k" changes only the
  // first byte, 0x01 ^ 0x6B = 0x6A. The text may have at most 16 characters here, the size of the
  // key.
  for (size_t i = 0; i < keyText.size(); ++i) key[i] ^= static_cast<uint8_t>(keyText[i] & 0x7F);
  // The mixed key is enciphered in place under the default key, and only that result enciphers the
  // text.
  ReferenceDoubleBlock(defaultKey, true, key);
  // Shorter text is filled up with zero bytes, so an empty text is a block of zeros.
  uint8_t block[16] = {};
  std::memcpy(block, text.data(), text.size());
  ReferenceDoubleBlock(key, true, block);
  return ToHex(block, 16);
}

std::string EncryptHex(const std::string& key, const std::string& text) {
  // Room for the 32 digits of one 16-byte block and the closing NUL.
  char out[33];
  EXPECT_EQ(DesEncryptHex(key.c_str(), text.c_str(), out), 0);
  return out;
}

std::string DecryptHex(const std::string& key, const std::string& hex) {
  // Room for 16 characters and the NUL. The returned string ends at the first zero byte, which
  // drops the padding of a shorter text.
  char out[17];
  EXPECT_EQ(DesDecryptHex(key.c_str(), hex.c_str(), out), 0);
  return out;
}

std::string RandomText(std::mt19937& rng, size_t maxLength) {
  std::uniform_int_distribution<size_t> length(0, maxLength);
  // Zero is left out: the cipher takes C strings, and a zero byte would end the key or the text
  // early.
  std::uniform_int_distribution<int> byte(1, 255);
  std::string s(length(rng), 'x');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

TEST(DesBlock, PublishedVectorEnciphersAndDeciphers) {
  const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const uint8_t plain[8] = {0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74};
  // The direction is fixed when the schedule is made, so one key needs two schedules, and
  // DesCryptBlock itself is the same for both.
  TDesSchedule enc, dec;
  DesSetKey(key, TDesDirection::Encrypt, enc);
  DesSetKey(key, TDesDirection::Decrypt, dec);
  uint8_t cipher[8], back[8];
  DesCryptBlock(enc, plain, cipher);
  EXPECT_EQ(ToHex(cipher, 8), "3FA40E8A984D4815");
  DesCryptBlock(dec, cipher, back);
  EXPECT_EQ(ToHex(back, 8), "4E6F772069732074");
}

TEST(DesBlock, MatchesOpenSslForRandomKeysAndBlocks) {
  // A fixed seed gives the same keys and blocks on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    uint8_t key[8], block[8];
    for (auto& b : key) b = static_cast<uint8_t>(rng());
    for (auto& b : block) b = static_cast<uint8_t>(rng());
    for (bool encrypt : {true, false}) {
      TDesSchedule schedule;
      DesSetKey(key, encrypt ? TDesDirection::Encrypt : TDesDirection::Decrypt, schedule);
      uint8_t ours[8], theirs[8];
      DesCryptBlock(schedule, block, ours);
      // ReferenceDes works in place, so it gets a copy and the block stays intact for the other
      // direction and for the failure message.
      std::memcpy(theirs, block, 8);
      ReferenceDes(key, encrypt, theirs);
      ASSERT_EQ(ToHex(ours, 8), ToHex(theirs, 8)) << "key " << ToHex(key, 8) << " block " << ToHex(block, 8);
    }
  }
}

TEST(DesHex, MatchesDoubleBlockBuiltFromOpenSsl) {
  std::mt19937 rng(11);
  // The ends of the allowed ranges, which random lengths may miss: empty key, empty text, and the
  // longest key (15) with the longest text (16).
  const std::pair<std::string, std::string> fixed[] = {{"", ""}, {"k", ""}, {"", "p"},
                                                       {"123456789012345", "1234567890123456"}};
  for (const auto& [key, text] : fixed) EXPECT_EQ(EncryptHex(key, text), ReferenceEncryptHex(key, text));
  for (int n = 0; n < 300; ++n) {
    const std::string key = RandomText(rng, 15);
    const std::string text = RandomText(rng, 16);
    const std::string hex = EncryptHex(key, text);
    ASSERT_EQ(hex, ReferenceEncryptHex(key, text));
    ASSERT_EQ(DecryptHex(key, hex), text);
  }
}

TEST(DesHex, LengthLimitsRefuseAndLeaveOutputUntouched) {
  const std::string hex32(32, 'A');
  // A key may have up to 15 characters, a text up to 16, and the hex input exactly 32. Breaking a
  // length gives -1; a character that is no hex digit gives -2, even as the last of the 32.
  struct Case {
    bool encrypt;
    std::string key, input;
    int result;
  } cases[] = {
      {true, "k", std::string(16, 'p'), 0},   {true, "k", std::string(17, 'p'), -1},
      {true, std::string(15, 'k'), "p", 0},   {true, std::string(16, 'k'), "p", -1},
      {false, std::string(15, 'k'), hex32, 0}, {false, std::string(16, 'k'), hex32, -1},
      {false, "k", std::string(31, 'A'), -1}, {false, "k", std::string(33, 'A'), -1},
      {false, "k", std::string(31, 'A') + "G", -2}, {false, "k", std::string(32, 'a'), 0},
  };
  for (const Case& c : cases) {
    char out[40];
    // Fills the buffer with a mark, so that a first character still '#' after a refusal shows that
    // no result was begun there.
    std::memset(out, '#', sizeof out);
    const int result = c.encrypt ? DesEncryptHex(c.key.c_str(), c.input.c_str(), out)
                                 : DesDecryptHex(c.key.c_str(), c.input.c_str(), out);
    EXPECT_EQ(result, c.result) << c.key << " / " << c.input;
    if (result != 0) {
      EXPECT_EQ(out[0], '#');
    }
  }
}

TEST(DesHex, SixteenByteTextComesBackWhole) {
  const std::string text = "ABCDEFGHIJKLMNOP";
  char out[17];
  ASSERT_EQ(DesDecryptHex("key", EncryptHex("key", text).c_str(), out), 0);
  // The length is given outright because the text fills the whole block; the terminator must then
  // come after it, at index 16.
  EXPECT_EQ(std::string(out, 16), text);
  EXPECT_EQ(out[16], '\0');
}

TEST(DesHex, KeyCharactersLoseTheirTopBit) {
  // 0xC1 and 0xE2 without their top bit are 0x41 'A' and 0x62 'b'. The 'z' is not a hex digit, so
  // it ends the escape before it and stays a character of its own.
  EXPECT_EQ(EncryptHex("\xC1\xE2z", "secret"), EncryptHex("Abz", "secret"));
  EXPECT_NE(EncryptHex("Abz", "secret"), EncryptHex("Abc", "secret"));
}

TEST(DesHex, LowerCaseDigitsReadAsTheirValue) {
  const std::string hex = EncryptHex("key", "pass");
  std::string lower = hex;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(DecryptHex("key", lower), "pass");
}

}  // namespace
