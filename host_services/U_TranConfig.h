// The key/value settings table topconfigure of the host's database, and
// clock times written as hhmmss.
#pragma once

#include <cstdint>
#include <string>

class TKxWriteLog;
class TADOQuery;

// VC_KEY_VALUE of the row (Key1, Key2); Default when there is none, empty
// when the value cannot be read. A failed select is logged; the query is
// then closed and asking it for its row count raises to the caller.
std::string Tran_GetConfig(const std::string& Key1, const std::string& Key2, const std::string& Default,
                           TKxWriteLog* Log, TADOQuery* Query);

// Updates the row's value, or inserts the row (role -1, operator 1000,
// status '1'); a failed update or insert is logged and goes no further.
void Tran_SetConfig(const std::string& Key1, const std::string& Key2, const std::string& Value,
                    TKxWriteLog* Log, TADOQuery* Query);

// V div 10000 * 3600 + (V mod 10000) div 100 * 60 + V mod 100 (93015 gives 34215).
int32_t HhmmssToSeconds(int32_t V);
