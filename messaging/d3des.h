// Two-key triple DES over one 16-byte block, for short passwords written as
// 32 upper-case hexadecimal digits. Keys and texts end at their first zero
// byte. Every call builds its own key schedules, so the routines may run on
// any thread at once.
#pragma once

#include <cstdint>

// 0, with Out holding 32 hexadecimal digits and a zero byte (33 bytes);
// -1 when Text is longer than 16 bytes or Key longer than 15, Out untouched.
int DesEncryptHex(const char* Key, const char* Text, char* Out);

// 0, with Out holding the plain text and a zero byte (Out holds 17 bytes);
// -1 when Hex is not 32 characters long or Key is longer than 15; -2 when Hex
// holds a character that is not a hexadecimal digit. Out untouched on failure.
int DesDecryptHex(const char* Key, const char* Hex, char* Out);

// Single DES (FIPS 46-3) of one 8-byte block; the low bit of each key byte is
// ignored. Exposed for the block tests.
struct TDesSchedule {
  uint64_t SubKeys[16];  // 48-bit round keys, in the order they are applied
};
enum class TDesDirection { Encrypt, Decrypt };
void DesSetKey(const uint8_t Key[8], TDesDirection Direction, TDesSchedule& Schedule);
void DesCryptBlock(const TDesSchedule& Schedule, const uint8_t In[8], uint8_t Out[8]);
