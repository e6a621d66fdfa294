// The host's stored procedure "sp_update_pelqvobreportdetail": one batch of
// report lines of the task into the day's rows of tcl_pelqvobreportdetail.
// The current values of a line replace those of its row; this cycle's
// increments (quoted, exempt and trading seconds, the two time-weighted
// spread products) are added to the row's running totals. A batch is taken
// whole or not at all.
#pragma once

#include <string>

class TDbSession;

// Result codes of the procedure ("@l_result").
constexpr int kReportProcOk = 0;
constexpr int kReportProcMalformed = 1;   // count, field count or a number is wrong
constexpr int kReportProcUnknownRow = 2;  // a security without a row for the day

// Applies one batch ("line;line;...", Count lines of 19 "|"-separated
// fields) on the session; the day is tsysteminfo.l_init_date. Checks every
// line before it changes anything.
int UpdateReportDetail(TDbSession& Session, const std::string& Batch, int Count);

// Registers the procedure for every connection of the process; its inputs are
// "@astr" and "@l_record_count", its output "@l_result".
void RegisterReportProcedure();
