// SM4 block cipher (GB/T 32907-2016) in electronic-codebook mode: every
// 16-byte block on its own. The key is 16 bytes, cut at its first zero byte
// and padded with zeros. Round keys live on the caller's stack, so any number
// of threads may run these at once.
#pragma once

#include <cstdint>

// 0 on success, Output receiving Length bytes; -1 when Input, Output or Key is
// missing; -2 when Length is not a multiple of 16. Nothing written on failure.
int SM4Encrypt(const uint8_t* Input, int Length, uint8_t* Output, const uint8_t* Key);
int SM4Decrypt(const uint8_t* Input, int Length, uint8_t* Output, const uint8_t* Key);
