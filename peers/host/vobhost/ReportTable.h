// What the demo host reads back from the host database: the schema check of a
// user's database, the database clock's time of day, and the report table.
#pragma once

#include <string>

class TDbSession;
struct TMonitorCaptions;

// Raises Exception naming the first table or column the task needs that the
// database lacks, or why the task could not use it (read-only, locked by
// another connection past the wait, damaged), each with the database's
// message. Writes nothing.
void CheckHostSchema(TDbSession& Session);

// The database clock's time of day as hhmmss, and hhmmss in seconds.
int DatabaseHhmmss();
int HhmmssSeconds(int Hhmmss);

// The day's report rows, one line per security (GBK text), headed by the
// cycle, the time and the monitor's four counts.
std::string FormatReportTable(TDbSession& Session, int Cycle, int Now, const TMonitorCaptions& Monitor);
