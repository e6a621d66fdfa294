// The engine's fixed statements on the host database, each a text of lines
// joined by CR LF, and the batch line of a report record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TAddReportRecord;

// The lines of a statement joined by CR LF, the way every statement text is
// written.
std::string JoinSqlLines(const std::vector<std::string>& Lines);

// The system's business date (tsysteminfo.l_init_date); 0 until loaded.
extern int32_t InitDate;

// Inserts the day's empty report rows for account securities without a row
// for InitDate. A non-empty InterCode adds a condition on it, as a quoted
// literal.
std::string GetInitReportDetailSQL(const std::string& InterCode);
std::string GetNowTimeSQL();
std::string GetCombiSQL();
// Account securities with their stock data and the report row of InitDate,
// when there is one.
std::string GetBaseInfoSQL();
std::string GetMarketTimeSQL();
std::string GetInitDateSQL();
std::string GetEntrustTotalSQL();

// The 19 fields joined by "|" in the stored procedure's order.
std::string FormatReportRecord(const TAddReportRecord& Record);
