// The quote-packet library (libkxPack.so, "kxPack.dll"). A packet is one
// table of named text columns and rows, written and read in the text table
// packet format. Entry points are exported by ordinal as kx_ordinal_N. A
// handle that is not a live packet makes every call fail (0, -1 or a null
// text). A packet is used on one thread at a time.
#pragma once

#include <cstdint>

using TKxPacketHandle = intptr_t;

extern "C" {
TKxPacketHandle kx_ordinal_1();                                       // NewPacket
void kx_ordinal_2(TKxPacketHandle h);                                 // FreePacket
int kx_ordinal_4(TKxPacketHandle h, const char* text);                // LoadPacketText: 0 or -1
int kx_ordinal_5(TKxPacketHandle h);                                  // PackedLength, NUL included
void kx_ordinal_6(TKxPacketHandle h, char* buffer);                   // CopyPackedText
int kx_ordinal_7(TKxPacketHandle h);                                  // FirstRow
int kx_ordinal_9(TKxPacketHandle h);                                  // NextRow
int kx_ordinal_11(TKxPacketHandle h);                                 // AtEnd
int kx_ordinal_13(TKxPacketHandle h, const char* name);               // ColumnIndex, -1 if none
void kx_ordinal_16(TKxPacketHandle h, const char* name);              // AppendColumn
int kx_ordinal_18(TKxPacketHandle h);                                 // AppendRow
int kx_ordinal_22(TKxPacketHandle h, int column, const char* text, int length);  // PutValue
int kx_ordinal_30(TKxPacketHandle h, int column, double* value);      // ValueAsFloat
int kx_ordinal_33(TKxPacketHandle h, int column, const char** text);  // ValueText: 0 = success
void kx_ordinal_35(TKxPacketHandle h);                                // ResetReader
}

