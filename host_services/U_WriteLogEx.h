// TkxWriteLogEx: the extended queued log writer. A dispatcher thread sorts
// queued lines by target file and hands them to one writer thread per file,
// which appends a pass's lines with a single write. Files are named as those
// of TKxWriteLog; lines are GBK bytes:
//   [<ProcessId>]yyyy-mm-dd hh:nn:ss.zzz[<Level>][<ThreadId>]: <Text>CR LF
// The level comes from section "common" key "LogLevel" of a configuration
// file beside the host executable and is read again every 10 seconds.
// A text starting with a "<vc_session_id>" element has its value blanked; a
// text containing "select" (but not "vc_select_sql") is dropped unless the
// level was at least 5 when it was queued. Every log object of the same name
// and folder shares one dispatcher and one writer per file, so a file is
// written by one thread only. Destroying the last of them writes every line
// still queued.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TkxWriteLogEx {
 public:
  // Name: trimmed, "WriteLog" when empty. Dir: trimmed; empty gives the
  // "Logs/" folder beside the host executable; created with its parents.
  // IniName: a file beside the host executable; when empty,
  // "RuVorazeVuri.ini" for the hosts that keep their settings there and the
  // host executable's own name with the extension ".ini" for any other.
  TkxWriteLogEx(const std::string& Name, const std::string& Dir, double MaxSizeMB,
                const std::string& IniName = "");
  ~TkxWriteLogEx();
  TkxWriteLogEx(const TkxWriteLogEx&) = delete;
  TkxWriteLogEx& operator=(const TkxWriteLogEx&) = delete;

  // Queues one line, stored untrimmed, when Level (negative counts as 0) is
  // at most LogLevel(); returns at once; ignored once destruction has begun.
  void AddLog(std::string Text, const std::string& SubName = "", int32_t Level = 0);

  const std::string& Dir() const { return FDir; }  // ends with "/"
  const std::string& Name() const { return FName; }
  // Shared by the objects of one name and folder: those of the first of them.
  const std::string& IniFile() const;
  int32_t LogLevel() const;
  double MaxSizeMB() const;

 private:
  struct TDispatcher;

  std::string FDir;
  std::string FName;
  std::atomic<bool> FClosing{false};
  std::shared_ptr<TDispatcher> FDispatcher;
};
