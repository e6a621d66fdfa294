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
  // time at which it was added.
  // Ordering: one thread's lines reach a file in the order the thread added
  // them (a line the thread logs to the same file family while a burst is
  // open, plainly or in another burst, first hands the burst's lines over);
  // lines of other threads may come before a burst's lines, so times in a
  // file need not rise. Opened and closed on one thread; the log, if any,
  // outlives it.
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
