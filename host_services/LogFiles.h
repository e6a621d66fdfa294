// Internal to the log writers (U_WriteLog.cpp, U_WriteLogEx.cpp): file
// naming, line times, roll-over and the registry of shared writer threads.
// Files are written through the platform's TAppendFile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Times are local milliseconds since 1970-01-01 00:00 (the process clock's).
namespace LogFiles {
// Trimmed Dir, or the "Logs/" folder beside the host executable when empty;
// created with its parents; always ends with "/".
std::string PrepareFolder(const std::string& Dir);
int64_t DayNumber(int64_t LocalMillis);  // days since 1970-01-01
std::string FormatDay(int64_t Day);      // "YYYY-MM-DD"
void AppendCompactTime(std::string& Out, int64_t LocalMillis);  // "hhnnss.zzz"
void AppendDateTime(std::string& Out, int64_t LocalMillis);     // "yyyy-mm-dd hh:nn:ss.zzz"
// Moves FileName aside to Key_Date_n.log, n the first number from RollIndex
// up that is not taken; gives n + 1, the next number to try. Exception when
// the rename fails.
int32_t RollOver(const std::string& Key, const std::string& Date, const std::string& FileName,
                 int32_t RollIndex);

// Gives up the text a writer could not append, but for its first line: that
// may be the rest of a line cut short in the file, and finishing it first
// keeps the next line from running into it.
void GiveUpAllButFirstLine(std::string& Data);

// A writer thread with its queue, shared by every log object of one kind,
// folder and name. Destroying it writes what it still holds.
class TSharedWriter {
 public:
  virtual ~TSharedWriter() = default;
};
// The writer registered under Key, made by Make when there is none. Waits
// while an earlier writer of Key is still ending, so two threads never write
// one file.
std::shared_ptr<TSharedWriter> AcquireWriter(
    const std::string& Key, const std::function<std::unique_ptr<TSharedWriter>()>& Make);
// Gives up one use of Writer; the last use ends it.
void ReleaseWriter(const std::string& Key, std::shared_ptr<TSharedWriter> Writer);
}  // namespace LogFiles
