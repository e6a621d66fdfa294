// The host's function library (libq5pubfunc.so, "q5pubfunc.dll"): service
// calls into the Tuxedo domain, tolerant comparisons of reals, text
// splitting and message boxes. C linkage.
#pragma once

#include <cstdint>
#include <string>

extern "C" {

// Calls the service with the calling thread's Tuxedo session, starting one
// (password from TUXEDO_PASS) when the thread has none. On success *output
// is the reply. On failure *output holds what the service answered, or a
// description of the failure.
// _CallServiceE: 0 on success, -1 on failure.
int _CallServiceE(const char* service, const char* input, std::string* output);
// _CallService2C: 0 or more on success, -1 on failure. Flags go to tpcall.
int _CallService2C(const char* service, const char* input, std::string* output, uint8_t flags);

// Equal means within 1e-8 of each other, so whole numbers compare exactly.
bool _FEqual(double a, double b);
bool _FMoreThan(double a, double b);
bool _FLessEqual(double a, double b);
bool _FMoreEqual(double a, double b);

// *part := the part of text with the given index (from 0) between
// separators, blanks kept; empty when the index is outside the parts. An
// empty separator leaves text as the only part. GBK-aware: a separator is
// never matched on the trail byte of a double-byte character.
void _kxGetCol(const char* text, int index, const char* separator, std::string* part);

// A warning box and an information box through the message box service.
void _AppMsgWarn(const char* text);
void _AppMsgBox(const char* text);

}  // extern "C"

