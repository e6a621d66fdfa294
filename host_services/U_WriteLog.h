// TKxWriteLog: the task's queued log writer. AddLog only queues a line; a
// writer thread appends it to one file per log name (and sub-name) and day
// of writing, "<Dir><Name>[_<SubName>]_YYYY-MM-DD.log", rolled over by size into
// "..._YYYY-MM-DD_<n>.log". Lines are GBK bytes:
//   hhmmss.zzz[<Level>][<ThreadId>]: <Text>CR LF
// Every log object of the same name and folder shares one queue and one
// writer thread, so a file is written by one thread only and lines never
// interleave. Destroying the last of them writes every line still queued.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TKxWriteLog {
  struct TWriter;

 public:
  // Name: trimmed, "WriteLog" when empty. Dir: trimmed; empty gives the
  // "Logs/" folder beside the host executable; created with its parents.
  // MaxSizeMB: size limit of one file. The level is read once, here, from
  // section "WriteLog" key "LogLevel" of "RuVorazeVuri.ini" beside the host
  // executable (default 0).
  TKxWriteLog(const std::string& Name, const std::string& Dir, double MaxSizeMB);
  ~TKxWriteLog();
  TKxWriteLog(const TKxWriteLog&) = delete;
  TKxWriteLog& operator=(const TKxWriteLog&) = delete;

  // Queues one line when Level <= LogLevel(); returns at once and never
  // raises for a file problem. Text and SubName are trimmed. MaskList names
  // comma-separated columns of a text table packet held in Text whose values
  // are written as "*".
  void AddLog(std::string Text, const std::string& SubName = "", int32_t Level = 0,
              const std::string& MaskList = "");

  // Level 0 lines of one thread, without sub-name or mask, handed to the
  // writer together (every 1,024 lines and when the burst ends) instead of
  // one by one: for a loop that logs a line per item. Each line keeps the
  // time at which it was added; lines other threads log meanwhile may come
  // before the burst's own in the file. A line the same thread logs to the
  // same file family meanwhile, plainly or in another burst, first hands
  // the burst's lines over, so one thread's lines keep their order. Opened
  // and closed on one thread; the log, if any, outlives it.
  class TBurst {
   public:
    explicit TBurst(TKxWriteLog* Log);
    ~TBurst();
    TBurst(const TBurst&) = delete;
    TBurst& operator=(const TBurst&) = delete;
    // Adds the line Prefix + Text.
    void AddLog(const std::string& Prefix, const std::string& Text);

   private:
    friend class TKxWriteLog;
    void Hand();
    // Hands the lines of the calling thread's open bursts to Writer, but
    // those of Except.
    static void HandOpenBursts(const TWriter* Writer, const TBurst* Except);
    TKxWriteLog* FLog;  // null when the lines are not written
    TBurst* FOuter;     // the burst this thread opened before, if any
    std::string FLines;
    size_t FCount = 0;
  };

  const std::string& Dir() const { return FDir; }  // ends with "/"
  const std::string& Name() const { return FName; }
  int32_t LogLevel() const { return FLogLevel; }
  double MaxSizeMB() const { return FMaxSizeMB; }

 private:
  std::string FDir;
  std::string FName;
  int32_t FLogLevel;
  double FMaxSizeMB;
  std::shared_ptr<TWriter> FWriter;
};

// Replaces, in a text that holds one text table packet (every header field,
// column name and value ended by 0x01), every value of each column named in
// MaskList by as many "*" as it has bytes. Other texts come back unchanged.
std::string MaskLogColumns(const std::string& Text, const std::string& MaskList);

// File naming, line times and file access shared by the log writers. Times
// are local milliseconds since 1970-01-01 00:00 (the process clock's).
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
// Size from the directory entry; -1 when the file is absent.
int64_t FileSize(const std::string& FileName);

// A file open for appending, created when missing; the one way both writers
// put lines into a file. Closed by its destructor.
class TAppendFile {
 public:
  TAppendFile() = default;
  ~TAppendFile() { Close(); }
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  // No effect while open; Exception when the file cannot be opened.
  void Open(const std::string& FileName);
  // Writes Data at the end of the open file and empties it. When a write
  // fails part-way, Data keeps only the bytes that did not reach the file
  // and Exception is raised: appending Data again later neither repeats
  // nor loses a byte.
  void Append(std::string& Data);
  int64_t Size() const;  // of the open file; Exception on failure
  void Close();

 private:
  int FFd = -1;
  std::string FFileName;
};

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
