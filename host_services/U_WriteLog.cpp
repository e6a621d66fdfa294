#include "host_services/U_WriteLog.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "host_services/LogFiles.h"
#include "host_services/OrderList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace LogFiles {
namespace {

void AppendDigits(std::string& out, int64_t value, int width) {
  char digits[24];
  int n = 0;
  for (; n < width || value > 0; ++n, value /= 10) digits[n] = static_cast<char>('0' + value % 10);
  while (n > 0) out += digits[--n];
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr int64_t kMillisPerDay = 86400000;

}  // namespace

std::string PrepareFolder(const std::string& Dir) {
  std::string dir = Trim(Dir);
  if (dir.empty()) dir = GetHostExeFolder() + "Logs/";
  if (!DirectoryExists(dir)) ForceDirectories(dir);  // a failure shows when a line is written
  return IncludeTrailingPathDelimiter(dir);
}

int64_t DayNumber(int64_t LocalMillis) { return FloorDiv(LocalMillis, kMillisPerDay); }

std::string FormatDay(int64_t Day) {
  // Civil date from a day count since 1970-01-01 (proleptic Gregorian).
  const int64_t z = Day + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2);
  std::string out;
  AppendDigits(out, year, 4);
  out += '-';
  AppendDigits(out, month, 2);
  out += '-';
  AppendDigits(out, day, 2);
  return out;
}

void AppendCompactTime(std::string& Out, int64_t LocalMillis) {
  const int64_t ms = LocalMillis - DayNumber(LocalMillis) * kMillisPerDay;
  AppendDigits(Out, ms / 3600000, 2);
  AppendDigits(Out, ms / 60000 % 60, 2);
  AppendDigits(Out, ms / 1000 % 60, 2);
  Out += '.';
  AppendDigits(Out, ms % 1000, 3);
}

void AppendDateTime(std::string& Out, int64_t LocalMillis) {
  const int64_t ms = LocalMillis - DayNumber(LocalMillis) * kMillisPerDay;
  Out += FormatDay(DayNumber(LocalMillis));
  Out += ' ';
  AppendDigits(Out, ms / 3600000, 2);
  Out += ':';
  AppendDigits(Out, ms / 60000 % 60, 2);
  Out += ':';
  AppendDigits(Out, ms / 1000 % 60, 2);
  Out += '.';
  AppendDigits(Out, ms % 1000, 3);
}

int32_t RollOver(const std::string& Key, const std::string& Date, const std::string& FileName,
                 int32_t RollIndex) {
  int32_t n = RollIndex;
  auto partName = [&] { return Key + "_" + Date + "_" + std::to_string(n) + ".log"; };
  while (FileExists(partName())) ++n;
  RenameFile(FileName, partName());
  return n + 1;
}

void GiveUpAllButFirstLine(std::string& Data) {
  const size_t end = Data.find('\n');
  if (end != std::string::npos) Data.erase(end + 1);
}

}  // namespace LogFiles

namespace U_WriteLog {

using namespace LogFiles;

constexpr int kMaxAttempts = 20;
constexpr auto kRetryPause = std::chrono::milliseconds(10);
constexpr auto kIdlePause = std::chrono::milliseconds(100);
constexpr DWORD kSizeCheckIntervalMs = 60000;
constexpr size_t kFlushThreshold = 1 << 20;
constexpr size_t kWakeQueueLength = 4096;
const char* const kErrorSubName = "WriteLogError";

struct TLogMessage {
  std::string SubName;
  std::string Text;
  int32_t Level = 0;
  int64_t Time = 0;  // local milliseconds of the AddLog call
  DWORD ThreadId = 0;
  std::string MaskList;
  bool IsWriteError = false;  // a failure of such a line is not reported again
  // A burst's lines, each its time (int64), its length (uint32) and its
  // text; Level and ThreadId are those of all of them.
  std::string Burst;
};

struct TLogFile {
  std::string Key;
  std::string FileName;
  double MaxSizeMB = 0;
  int32_t RollIndex = 1;
  DWORD LastSizeCheck = 0;
  TAppendFile Handle;
  int64_t Day = 0;  // day number of Date
  std::string Date;
  std::string Pending;  // lines not yet handed to the file

  void Open() { Handle.Open(FileName); }
  void Flush() {
    if (Pending.empty()) return;
    Open();
    Handle.Append(Pending);
  }
};

class TWriteLogThread : public TThread {
 public:
  explicit TWriteLogThread(std::function<void()> body) : TThread(true), FBody(std::move(body)) {}
  ~TWriteLogThread() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override { FBody(); }

 private:
  std::function<void()> FBody;
};

}  // namespace U_WriteLog

using namespace U_WriteLog;

// The queue and writer thread of one file family (name and folder), shared by
// every TKxWriteLog of that name and folder.
struct TKxWriteLog::TWriter : LogFiles::TSharedWriter {
  TWriter(std::string dir, std::string name, double maxSizeMB)
      : Dir(std::move(dir)), Name(std::move(name)), MaxSizeMB(maxSizeMB) {
    Thread = std::make_unique<TWriteLogThread>([this] { Run(); });
    Thread->Start();
  }
  // Writes everything still queued, then ends the thread and closes the files.
  ~TWriter() override {
    {
      std::lock_guard<std::mutex> guard(WakeLock);
      Stopping = true;
    }
    Wake.notify_all();
    Thread.reset();
  }

  // The writer looks at the queue every 100 ms; a caller wakes it early only
  // when a burst has filled the queue, so a line costs no system call.
  void Push(std::unique_ptr<TLogMessage> message) {
    if (Queue.Push(std::move(message)) != kWakeQueueLength) return;
    {
      std::lock_guard<std::mutex> guard(WakeLock);
      WakeRequested = true;
    }
    Wake.notify_one();
  }

  // A message for AddLog: one the writer is done with when there is one, so
  // that a burst of lines allocates nothing the writer thread then frees.
  std::unique_ptr<TLogMessage> NewMessage() {
    std::lock_guard<std::mutex> guard(SpareLock);
    if (Spare.empty()) return std::make_unique<TLogMessage>();
    std::unique_ptr<TLogMessage> message = std::move(Spare.back());
    Spare.pop_back();
    return message;
  }

  const std::string Dir;
  const std::string Name;
  const double MaxSizeMB;

 private:
  // Keeps up to a queue's worth of written messages for reuse.
  void Recycle(std::vector<std::unique_ptr<TLogMessage>>& done) {
    {
      std::lock_guard<std::mutex> guard(SpareLock);
      while (!done.empty() && Spare.size() < 2 * kWakeQueueLength) {
        Spare.push_back(std::move(done.back()));
        done.pop_back();
      }
    }
    done.clear();
  }

  void Run() {
    std::deque<std::unique_ptr<TLogMessage>> batch;
    std::vector<std::unique_ptr<TLogMessage>> done;
    for (;;) {
      Queue.PopAll(batch);
      if (batch.empty()) {
        std::unique_lock<std::mutex> lock(WakeLock);
        if (Stopping && Queue.Empty()) break;
        Wake.wait_for(lock, kIdlePause, [this] { return Stopping || WakeRequested; });
        WakeRequested = false;
        continue;
      }
      while (!batch.empty()) {
        std::unique_ptr<TLogMessage> message = std::move(batch.front());
        batch.pop_front();
        if (message->Burst.empty()) {
          Process(*message);
        } else {
          ProcessBurst(*message);
          message->Burst = std::string();  // a spare message holds no burst's memory
        }
        done.push_back(std::move(message));
      }
      FlushAll();
      Recycle(done);
    }
    FlushAll();
  }

  void Process(TLogMessage& message) {
    // Masking before trimming: a packet that ends the text keeps its last
    // separator, which the column count of the masking depends on.
    try {
      if (!message.MaskList.empty()) message.Text = MaskLogColumns(message.Text, message.MaskList);
    } catch (const std::exception& e) {
      message.Text = "[ProcessLog Error:" + std::string(e.what()) + "]" + message.Text;
    }
    // Most lines need no trimming; they are not copied for it.
    const std::string& text = message.Text;
    const auto trimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    if (!text.empty() && (trimmed(text.front()) || trimmed(text.back()))) message.Text = Trim(message.Text);
    // A line is retried in place, so it keeps its order with the lines after it.
    TLogFile* file = nullptr;
    for (int attempt = 1; !file; ++attempt) {
      try {
        file = &Write(message);
      } catch (const std::exception& e) {
        if (attempt >= kMaxAttempts) {
          if (!message.IsWriteError) ReportFailure(e.what());
          return;
        }
        PauseBeforeRetry();
      }
    }
    // The line is pending from here on: a failing flush is retried as a
    // flush, never by adding the line again.
    if (file->Pending.size() >= kFlushThreshold) FlushWithRetries(*file);
  }

  void ProcessBurst(const TLogMessage& burst) {
    TLogMessage& line = BurstLine;
    line.Level = burst.Level;
    line.ThreadId = burst.ThreadId;
    for (size_t at = 0; at < burst.Burst.size();) {
      uint32_t length = 0;
      // Records are whole: a header never runs past the end, nor a text.
      assert(burst.Burst.size() - at >= sizeof line.Time + sizeof length);
      std::memcpy(&line.Time, burst.Burst.data() + at, sizeof line.Time);
      at += sizeof line.Time;
      std::memcpy(&length, burst.Burst.data() + at, sizeof length);
      at += sizeof length;
      assert(burst.Burst.size() - at >= length);
      line.Text.assign(burst.Burst, at, length);
      at += length;
      Process(line);
    }
  }

  // Adds the line to its file's pending text; nothing is added when it raises.
  TLogFile& Write(const TLogMessage& message) {
    const std::string& key = message.SubName.empty() ? MainKey : (SubKey = Dir + Name + "_" + message.SubName);
    // The file is that of the day of writing, whenever the line was logged.
    const int64_t day = DayNumber(ProcessClock().LocalMillis());
    TLogFile* file = Files.Find(key);
    if (!file) file = Files.Add(key, NewFile(key, day));
    file->Open();
    CheckSize(*file);
    if (file->Day != day) SwitchDay(*file, day);
    AppendLine(file->Pending, message);
    return *file;
  }

  std::unique_ptr<TLogFile> NewFile(const std::string& key, int64_t day) {
    auto file = std::make_unique<TLogFile>();
    file->Key = key;
    file->MaxSizeMB = MaxSizeMB;
    file->Day = day;
    file->Date = FormatDay(day);
    file->FileName = key + "_" + file->Date + ".log";
    file->Open();  // fails before the file joins the map, so the next attempt starts afresh
    return file;
  }

  void CheckSize(TLogFile& file) {
    const DWORD now = GetTickCount();
    if (static_cast<DWORD>(now - file.LastSizeCheck) <= kSizeCheckIntervalMs) return;
    file.Flush();
    file.LastSizeCheck = now;
    if (static_cast<double>(file.Handle.Size()) <= file.MaxSizeMB * 1048576.0) return;
    file.Handle.Close();
    // A file that cannot be moved aside (held by another process) is tried
    // again at the next check; meanwhile the lines go on into it.
    try {
      file.RollIndex = RollOver(file.Key, file.Date, file.FileName, file.RollIndex);
    } catch (const Exception&) {
    }
    file.Open();
  }

  void SwitchDay(TLogFile& file, int64_t day) {
    file.Flush();
    file.Handle.Close();
    file.RollIndex = 1;
    file.Day = day;
    file.Date = FormatDay(day);
    file.FileName = file.Key + "_" + file.Date + ".log";
    file.Open();
  }

  static void AppendLine(std::string& out, const TLogMessage& message) {
    AppendCompactTime(out, message.Time);
    out += '[';
    out += std::to_string(message.Level);
    out += "][";
    out += std::to_string(message.ThreadId);
    out += "]: ";
    out += message.Text;
    out += "\r\n";
  }

  void FlushAll() {
    for (const auto& file : Files.All()) FlushWithRetries(*file);
  }

  // After the last failed attempt the pending lines are given up, but for
  // the first.
  void FlushWithRetries(TLogFile& file) {
    for (int attempt = 1; !file.Pending.empty(); ++attempt) {
      try {
        file.Flush();
      } catch (const std::exception& e) {
        if (attempt >= kMaxAttempts) {
          GiveUpAllButFirstLine(file.Pending);
          if (file.Key != Dir + Name + "_" + kErrorSubName) ReportFailure(e.what());
          return;
        }
        PauseBeforeRetry();
      }
    }
  }

  void ReportFailure(const std::string& reason) {
    auto message = std::make_unique<TLogMessage>();
    message->SubName = kErrorSubName;
    message->Text = "WriteLog失败:" + reason;
    message->Time = ProcessClock().LocalMillis();
    message->ThreadId = GetCurrentThreadId();
    message->IsWriteError = true;
    Queue.Push(std::move(message));
  }

  // Once stopping, failing lines are retried at once so shutdown stays short.
  void PauseBeforeRetry() {
    std::unique_lock<std::mutex> lock(WakeLock);
    Wake.wait_for(lock, kRetryPause, [this] { return Stopping; });
  }

  TMyQueue<TLogMessage> Queue;
  TOwnedByKey<TLogFile> Files;  // open files by key; writer thread only
  TLogMessage BurstLine;        // writer thread only
  const std::string MainKey = Dir + Name;  // the file key of the lines without sub-name
  std::string SubKey;                      // writer thread only
  std::mutex WakeLock;
  std::condition_variable Wake;
  bool Stopping = false;       // guarded by WakeLock
  bool WakeRequested = false;  // guarded by WakeLock
  std::mutex SpareLock;
  std::vector<std::unique_ptr<TLogMessage>> Spare;  // guarded by SpareLock
  std::unique_ptr<TWriteLogThread> Thread;
};

namespace LogFiles {
namespace {

// Writers by key, counted by the log objects using them. A key stays
// reserved while its last writer is ending.
class TWriterRegistry {
 public:
  // Never destroyed: log objects held by other static objects may outlive
  // any static registry.
  static TWriterRegistry& Instance() {
    static TWriterRegistry* registry = new TWriterRegistry;
    return *registry;
  }

  std::shared_ptr<TSharedWriter> Acquire(const std::string& key,
                                         const std::function<std::unique_ptr<TSharedWriter>()>& make) {
    std::unique_lock<std::mutex> lock(FLock);
    FClosed.wait(lock, [&] { return !FClosing.count(key); });
    TEntry& entry = FEntries[key];
    if (!entry.Writer) entry.Writer = make();
    ++entry.Users;
    return entry.Writer;
  }

  void Release(const std::string& key, std::shared_ptr<TSharedWriter> writer) {
    std::shared_ptr<TSharedWriter> last;
    {
      std::lock_guard<std::mutex> guard(FLock);
      auto it = FEntries.find(key);
      // A use given back is one taken under the same key, of the same writer.
      assert(it != FEntries.end() && it->second.Users > 0 && it->second.Writer == writer);
      writer.reset();
      if (--it->second.Users > 0) return;
      last = std::move(it->second.Writer);
      FEntries.erase(it);
      FClosing.insert(key);
    }
    last.reset();  // writes what is left and ends the thread, outside the lock
    {
      std::lock_guard<std::mutex> guard(FLock);
      FClosing.erase(key);
    }
    FClosed.notify_all();
  }

 private:
  struct TEntry {
    std::shared_ptr<TSharedWriter> Writer;
    int Users = 0;
  };
  std::mutex FLock;
  std::condition_variable FClosed;
  std::map<std::string, TEntry> FEntries;
  std::set<std::string> FClosing;
};

}  // namespace

std::shared_ptr<TSharedWriter> AcquireWriter(
    const std::string& Key, const std::function<std::unique_ptr<TSharedWriter>()>& Make) {
  return TWriterRegistry::Instance().Acquire(Key, Make);
}

void ReleaseWriter(const std::string& Key, std::shared_ptr<TSharedWriter> Writer) {
  TWriterRegistry::Instance().Release(Key, std::move(Writer));
}

}  // namespace LogFiles

namespace {

std::string WriterKey(const std::string& dir, const std::string& name) {
  return "task:" + dir + '\0' + name;
}

constexpr size_t kBurstLines = 1024;
// The calling thread's open bursts, the last opened first.
thread_local TKxWriteLog::TBurst* tOpenBursts = nullptr;

int32_t ReadLogLevel() {
  return TIniFile(GetHostExeFolder() + "RuVorazeVuri.ini").ReadInteger("WriteLog", "LogLevel", 0);
}

}  // namespace

TKxWriteLog::TKxWriteLog(const std::string& Name, const std::string& Dir, double MaxSizeMB)
    : FDir(LogFiles::PrepareFolder(Dir)),
      FName(Trim(Name).empty() ? "WriteLog" : Trim(Name)),
      FLogLevel(ReadLogLevel()),
      FMaxSizeMB(MaxSizeMB),
      FWriter(std::static_pointer_cast<TWriter>(LogFiles::AcquireWriter(
          WriterKey(FDir, FName),
          [&] { return std::make_unique<TWriter>(FDir, FName, MaxSizeMB); }))) {}

TKxWriteLog::~TKxWriteLog() { LogFiles::ReleaseWriter(WriterKey(FDir, FName), std::move(FWriter)); }

void TKxWriteLog::AddLog(std::string Text, const std::string& SubName, int32_t Level,
                         const std::string& MaskList) {
  if (Level > FLogLevel) return;
  if (tOpenBursts) TBurst::HandOpenBursts(FWriter.get(), nullptr);
  std::unique_ptr<TLogMessage> message = FWriter->NewMessage();
  message->SubName = Trim(SubName);
  message->Text = std::move(Text);  // trimmed by the writer, after masking
  message->Level = Level;
  message->Time = ProcessClock().LocalMillis();
  message->ThreadId = GetCurrentThreadId();
  message->MaskList = MaskList;
  message->IsWriteError = false;
  FWriter->Push(std::move(message));
}

TKxWriteLog::TBurst::TBurst(TKxWriteLog* Log)
    : FLog(Log && Log->FLogLevel >= 0 ? Log : nullptr), FOuter(tOpenBursts) {
  tOpenBursts = this;
}

TKxWriteLog::TBurst::~TBurst() {
  Hand();
  TBurst** link = &tOpenBursts;
  while (*link != this) {
    assert(*link);  // closed on the thread that opened it
    link = &(*link)->FOuter;
  }
  *link = FOuter;
}

void TKxWriteLog::TBurst::HandOpenBursts(const TWriter* Writer, const TBurst* Except) {
  for (TBurst* burst = tOpenBursts; burst; burst = burst->FOuter)
    if (burst != Except && burst->FLog && burst->FLog->FWriter.get() == Writer) burst->Hand();
}

void TKxWriteLog::TBurst::AddLog(const std::string& Prefix, const std::string& Text) {
  if (!FLog) return;
  if (tOpenBursts != this || FOuter) HandOpenBursts(FLog->FWriter.get(), this);
  const int64_t time = ProcessClock().LocalMillis();
  const auto length = static_cast<uint32_t>(Prefix.size() + Text.size());
  FLines.append(reinterpret_cast<const char*>(&time), sizeof time);
  FLines.append(reinterpret_cast<const char*>(&length), sizeof length);
  FLines += Prefix;
  FLines += Text;
  if (++FCount == kBurstLines) Hand();
}

void TKxWriteLog::TBurst::Hand() {
  if (FCount == 0) return;
  std::unique_ptr<TLogMessage> message = FLog->FWriter->NewMessage();
  message->SubName.clear();
  message->Text.clear();
  message->Level = 0;
  message->ThreadId = GetCurrentThreadId();
  message->MaskList.clear();
  message->IsWriteError = false;
  const size_t size = FLines.size();
  message->Burst = std::move(FLines);
  FLines = std::string();
  FLines.reserve(size);
  FCount = 0;
  FLog->FWriter->Push(std::move(message));
}

namespace {

// Masks the values of one column; see MaskLogColumns.
void MaskColumn(std::string& text, const std::string& column) {
  const char sep = '\x01';
  const size_t first = text.find(sep);
  const size_t last = text.rfind(sep);
  if (first == std::string::npos) return;
  const size_t column_at = text.find(std::string(1, sep) + column + sep);
  if (column_at == std::string::npos) return;
  const size_t second = text.find(sep, first + 1);
  if (second == std::string::npos) return;
  int rows = -1;
  if (!TryStrToInt(Trim(text.substr(first + 1, second - first - 1)), rows)) rows = -1;
  if (rows <= 0) return;
  const size_t separators =
      static_cast<size_t>(std::count(text.begin() + first, text.begin() + last + 1, sep));
  if (separators < 2) return;
  const size_t cols = (separators - 2) / (static_cast<size_t>(rows) + 1);
  if (cols == 0) return;

  // The cols-th separator after `from`, or npos.
  auto advance = [&](size_t from) {
    size_t at = from;
    for (size_t i = 0; i < cols && at != std::string::npos; ++i) at = text.find(sep, at + 1);
    return at;
  };
  for (size_t q = advance(column_at); q != std::string::npos && q > 0 && q < last;
       q = advance(q)) {
    for (size_t i = q + 1; i < last && text[i] != sep; ++i) text[i] = '*';
  }
}

}  // namespace

std::string MaskLogColumns(const std::string& Text, const std::string& MaskList) {
  if (MaskList.empty()) return Text;
  std::string result = Text;
  size_t start = 0;
  for (;;) {
    const size_t comma = MaskList.find(',', start);
    const std::string column = Trim(MaskList.substr(start, comma - start));
    if (!column.empty()) MaskColumn(result, column);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return result;
}
