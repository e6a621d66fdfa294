// Hand-over with the trading host: the database connection string the host
// gives the task, and the lines of text the task shows the host.
#pragma once

#include <cstdint>
#include <string>

#include "host_services/uHostProtocol.h"

// Asks the main window of the application object: WM_HOST_GET_SHAREMEM_ID
// gives the number of the shared memory block "OraConnectionStringShareMem"
// + number that holds the text (first 2049 bytes, up to the first NUL); 0
// means none, and WM_HOST_GET_CONNSTR then fills a 256-byte buffer. A block
// that does not exist, or that the host's user does not own alone, gives an
// empty text. Failures raise "GetConnectionString异常[errno=<step>]
// [mtmainhandle=<number>]:<message>".
std::string GetConnectionString();

// Sends WM_TASK_NOTIFY with the line to the record's host window and returns
// when the host has handled it; a null record sends nothing.
void SendHostWindowText(TTaskHostInfo* HostInfo, int32_t Level, const std::string& Text);
