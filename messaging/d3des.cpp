#include "messaging/d3des.h"

#include <cstring>

namespace {

// FIPS 46-3 tables; entries are 1-based bit positions counted from the most
// significant bit of the input.
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr uint8_t kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kRoundPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kKeyChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kKeyChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// First 16 bytes of the key preparation's default key table.
constexpr uint8_t kDefaultKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                     0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

constexpr size_t kMaxTextBytes = 16;
constexpr size_t kMaxKeyBytes = 15;
constexpr size_t kHexDigits = 32;

// Picks the table's bits out of an inputBits-wide value, first entry highest.
template <size_t N>
uint64_t Permute(uint64_t in, int inputBits, const uint8_t (&table)[N]) {
  uint64_t out = 0;
  for (uint8_t position : table) out = (out << 1) | ((in >> (inputBits - position)) & 1);
  return out;
}

uint64_t LoadBigEndian64(const uint8_t* bytes) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | bytes[i];
  return v;
}

void StoreBigEndian64(uint64_t v, uint8_t* bytes) {
  for (int i = 7; i >= 0; --i, v >>= 8) bytes[i] = static_cast<uint8_t>(v);
}

uint32_t RoundFunction(uint32_t right, uint64_t subKey) {
  const uint64_t mixed = Permute(right, 32, kExpansion) ^ subKey;
  uint32_t substituted = 0;
  for (int box = 0; box < 8; ++box) {
    const unsigned six = static_cast<unsigned>(mixed >> (42 - 6 * box)) & 0x3F;
    const unsigned row = ((six >> 4) & 2) | (six & 1);
    const unsigned column = (six >> 1) & 0xF;
    substituted = (substituted << 4) | kSBoxes[box][row * 16 + column];
  }
  return static_cast<uint32_t>(Permute(substituted, 32, kRoundPermutation));
}

// The three stages of two-key triple DES: the middle one runs the other way.
struct TStageSchedules {
  TDesSchedule Stage[3];
};

TStageSchedules TwoKeySetting(const uint8_t key[16], TDesDirection direction) {
  const TDesDirection opposite =
      direction == TDesDirection::Encrypt ? TDesDirection::Decrypt : TDesDirection::Encrypt;
  TStageSchedules s;
  DesSetKey(key, direction, s.Stage[0]);
  DesSetKey(key + 8, opposite, s.Stage[1]);
  DesSetKey(key, direction, s.Stage[2]);
  return s;
}

// Each stage runs on both halves; the second word of the left half and the
// first word of the right half change places between the stages.
void DoubleBlock(const TStageSchedules& s, const uint8_t in[16], uint8_t out[16]) {
  uint8_t left[8], right[8];
  std::memcpy(left, in, 8);
  std::memcpy(right, in + 8, 8);
  for (int stage = 0; stage < 3; ++stage) {
    if (stage > 0) {
      uint8_t word[4];
      std::memcpy(word, left + 4, 4);
      std::memcpy(left + 4, right, 4);
      std::memcpy(right, word, 4);
    }
    DesCryptBlock(s.Stage[stage], left, left);
    DesCryptBlock(s.Stage[stage], right, right);
  }
  std::memcpy(out, left, 8);
  std::memcpy(out + 8, right, 8);
}

// Folds the key text, 16 characters at a time and 7 bits each, into the
// default key, enciphering under the default key after each pass.
void PrepareKey(const char* keyText, uint8_t key[16]) {
  const TStageSchedules defaults = TwoKeySetting(kDefaultKey, TDesDirection::Encrypt);
  std::memcpy(key, kDefaultKey, 16);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(keyText);
  do {
    for (int i = 0; i < 16 && *p != 0; ++i, ++p) key[i] ^= static_cast<uint8_t>(*p & 0x7F);
    DoubleBlock(defaults, key, key);
  } while (*p != 0);
}

// The zero-padded 16-byte cipher key of a key text of at most 15 characters.
TStageSchedules CipherSchedules(const char* keyText, TDesDirection direction) {
  uint8_t padded[16] = {};
  std::memcpy(padded, keyText, std::strlen(keyText));
  uint8_t key[16];
  PrepareKey(reinterpret_cast<const char*>(padded), key);
  return TwoKeySetting(key, direction);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void DesSetKey(const uint8_t Key[8], TDesDirection Direction, TDesSchedule& Schedule) {
  const uint64_t chosen = Permute(LoadBigEndian64(Key), 64, kKeyChoice1);
  uint32_t c = static_cast<uint32_t>(chosen >> 28) & 0x0FFFFFFF;
  uint32_t d = static_cast<uint32_t>(chosen) & 0x0FFFFFFF;
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kKeyShifts[round]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    const uint64_t subKey = Permute((static_cast<uint64_t>(c) << 28) | d, 56, kKeyChoice2);
    Schedule.SubKeys[Direction == TDesDirection::Encrypt ? round : 15 - round] = subKey;
  }
}

void DesCryptBlock(const TDesSchedule& Schedule, const uint8_t In[8], uint8_t Out[8]) {
  const uint64_t permuted = Permute(LoadBigEndian64(In), 64, kInitialPermutation);
  uint32_t left = static_cast<uint32_t>(permuted >> 32);
  uint32_t right = static_cast<uint32_t>(permuted);
  for (uint64_t subKey : Schedule.SubKeys) {
    const uint32_t next = left ^ RoundFunction(right, subKey);
    left = right;
    right = next;
  }
  const uint64_t preOutput = (static_cast<uint64_t>(right) << 32) | left;
  StoreBigEndian64(Permute(preOutput, 64, kFinalPermutation), Out);
}

int DesEncryptHex(const char* Key, const char* Text, char* Out) {
  const size_t textLength = std::strlen(Text);
  if (textLength > kMaxTextBytes || std::strlen(Key) > kMaxKeyBytes) return -1;
  const TStageSchedules schedules = CipherSchedules(Key, TDesDirection::Encrypt);
  uint8_t block[16] = {};
  std::memcpy(block, Text, textLength);
  DoubleBlock(schedules, block, block);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    Out[2 * i] = kDigits[block[i] >> 4];
    Out[2 * i + 1] = kDigits[block[i] & 0xF];
  }
  Out[kHexDigits] = '\0';
  return 0;
}

int DesDecryptHex(const char* Key, const char* Hex, char* Out) {
  if (std::strlen(Hex) != kHexDigits || std::strlen(Key) > kMaxKeyBytes) return -1;
  uint8_t block[16];
  for (int i = 0; i < 16; ++i) {
    const int high = HexValue(Hex[2 * i]);
    const int low = HexValue(Hex[2 * i + 1]);
    if (high < 0 || low < 0) return -2;
    block[i] = static_cast<uint8_t>(high << 4 | low);
  }
  const TStageSchedules schedules = CipherSchedules(Key, TDesDirection::Decrypt);
  DoubleBlock(schedules, block, block);
  std::memcpy(Out, block, 16);
  Out[16] = '\0';
  return 0;
}
