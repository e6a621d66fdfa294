#include "host_services/U_WriteLogEx.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "host_services/LogFiles.h"
#include "host_services/OrderList.h"
#include "host_services/U_WriteLog.h"
#include "host_services/uHostExe.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace U_WriteLogEx {

constexpr size_t kMaxPerPass = 1000;
constexpr auto kPassPause = std::chrono::milliseconds(10);
constexpr DWORD kLevelReadIntervalMs = 10000;
constexpr DWORD kSizeCheckIntervalMs = 60000;
constexpr int32_t kSelectLogLevel = 5;
constexpr int kMaxFlushAttempts = 20;
// Threads look at their queues every 10 ms; a queue this long wakes them early.
constexpr size_t kWakeQueueLength = 1000;

struct TLogMessage {
  std::string SubName;
  std::string Text;
  int32_t Level = 0;
  int64_t Time = 0;  // local milliseconds of the AddLog call
  int32_t LevelAtQueue = 0;
  DWORD ThreadId = 0;
};

// A thread that runs Pass until asked to stop and then once more, so that
// nothing handed to it before the stop is left behind. Pass gives true when
// it may have left work for an immediate next pass.
class TPassThread : public TThread {
 public:
  explicit TPassThread(std::function<bool()> pass) : TThread(true), FPass(std::move(pass)) {}
  ~TPassThread() override { Stop(); }

  // Starts the next pass without waiting out the pause.
  void Wake() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FWakeRequested = true;
    }
    FWake.notify_one();
  }
  // Returns once the last pass has run.
  void Stop() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStopping = true;
    }
    FWake.notify_all();
    WaitFor();
  }

 protected:
  void Execute() override {
    for (;;) {
      bool stopping;
      {
        std::lock_guard<std::mutex> guard(FLock);
        stopping = FStopping;
      }
      const bool more = RunPass();
      if (stopping && !more) break;
      if (more) continue;
      std::unique_lock<std::mutex> lock(FLock);
      FWake.wait_for(lock, kPassPause, [this] { return FStopping || FWakeRequested; });
      FWakeRequested = false;
    }
  }

 private:
  // Failures of a pass never end the thread.
  bool RunPass() {
    try {
      return FPass();
    } catch (const std::exception&) {
      return false;
    }
  }

  std::function<bool()> FPass;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStopping = false;
  bool FWakeRequested = false;
};

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Best effort: a file that cannot be created now is created by the next flush.
void CreateIfMissing(const std::string& fileName) {
  if (FileExists(fileName)) return;
  try {
    TAppendFile().Open(fileName);
  } catch (const Exception&) {
  }
}

// The writer of one file: collects a pass's lines and appends them with one write.
class TWriteLogThread {
 public:
  TWriteLogThread(std::string key, double maxSizeMB, const std::string& processId)
      : FKey(std::move(key)), FMaxSizeMB(maxSizeMB), FProcessId(processId) {
    SwitchTo(LogFiles::DayNumber(ProcessClock().LocalMillis()));
    FThread = std::make_unique<TPassThread>([this] { return Pass(); });
    FThread->Start();
  }
  // Writes every line pushed before, then ends the thread.
  ~TWriteLogThread() { FThread.reset(); }

  void Push(std::unique_ptr<TLogMessage> message) {
    if (FQueue.Push(std::move(message)) == kWakeQueueLength) FThread->Wake();
  }

 private:
  bool Pass() {
    size_t count = 0;
    while (count < kMaxPerPass) {
      std::unique_ptr<TLogMessage> message = FQueue.Pop();
      if (!message) break;
      Add(*message);
      ++count;
    }
    Flush();
    return count == kMaxPerPass;
  }

  void Add(TLogMessage& message) {
    CheckSize();
    // The file is that of the day of writing, whenever the line was logged.
    const int64_t day = LogFiles::DayNumber(ProcessClock().LocalMillis());
    if (day != FDay) {
      // Lines taken before the change of day go to that day's file (should
      // that fail, they are kept and go to the new one).
      TryFlush();
      SwitchTo(day);
    }
    BlankSessionId(message.Text);
    if (IsDroppedQuery(message)) return;
    ++FLinesInBuffer;
    FBuffer += '[';
    FBuffer += FProcessId;
    FBuffer += ']';
    LogFiles::AppendDateTime(FBuffer, message.Time);
    FBuffer += '[';
    FBuffer += std::to_string(message.Level);
    FBuffer += "][";
    FBuffer += std::to_string(message.ThreadId);
    FBuffer += "]: ";
    FBuffer += message.Text;
    FBuffer += "\r\n";
  }

  void CheckSize() {
    const DWORD now = GetTickCount();
    if (static_cast<DWORD>(now - FLastSizeCheck) <= kSizeCheckIntervalMs) return;
    // A failed roll-over is tried again at the next check; the lines still go out.
    FLastSizeCheck = now;
    if (static_cast<double>(FileSizeOf(FFileName)) <= FMaxSizeMB * 1048576.0) return;
    if (!TryFlush()) return;
    try {
      FRollIndex = LogFiles::RollOver(FKey, FDate, FFileName, FRollIndex);
    } catch (const Exception&) {
      return;
    }
    CreateIfMissing(FFileName);
  }

  void SwitchTo(int64_t day) {
    FDay = day;
    FDate = LogFiles::FormatDay(day);
    FRollIndex = 1;
    FFileName = FKey + "_" + FDate + ".log";
    CreateIfMissing(FFileName);
  }

  static void BlankSessionId(std::string& text) {
    static const std::string open = "<vc_session_id>";
    static const std::string close = "</vc_session_id>";
    if (!StartsWith(text, open)) return;
    const size_t end = text.find(close, open.size());
    if (end == std::string::npos) return;
    std::fill(text.begin() + open.size(), text.begin() + end, ' ');
  }

  static bool IsDroppedQuery(const TLogMessage& message) {
    return message.Text.find("select") != std::string::npos &&
           message.Text.find("vc_select_sql") == std::string::npos &&
           message.LevelAtQueue < kSelectLogLevel;
  }

  bool TryFlush() {
    try {
      Flush();
      return true;
    } catch (const Exception&) {
      return false;
    }
  }

  // On failure the buffer keeps what did not reach the file for the next
  // flush, so no line is written twice; a file that stays unwritable for
  // that many flushes costs those lines (but the first) rather than letting
  // the buffer grow without end.
  void Flush() {
    if (FLinesInBuffer == 0) return;
    try {
      TAppendFile file;
      file.Open(FFileName);
      file.Append(FBuffer);
    } catch (const Exception&) {
      if (++FFailedFlushes >= kMaxFlushAttempts) GiveUp();
      throw;
    }
    FLinesInBuffer = 0;
    FFailedFlushes = 0;
  }

  void GiveUp() {
    LogFiles::GiveUpAllButFirstLine(FBuffer);
    FLinesInBuffer = FBuffer.empty() ? 0 : 1;
    FFailedFlushes = 0;
  }

  const std::string FKey;
  const double FMaxSizeMB;
  const std::string FProcessId;
  std::string FFileName;
  int32_t FRollIndex = 1;
  DWORD FLastSizeCheck = 0;
  int64_t FDay = 0;
  std::string FDate;
  std::string FBuffer;
  int32_t FLinesInBuffer = 0;
  int FFailedFlushes = 0;
  TMyQueue<TLogMessage> FQueue;
  std::unique_ptr<TPassThread> FThread;  // last: ends before the fields it uses
};

int32_t ReadLevel(const std::string& iniFile) {
  if (!FileExists(iniFile)) return 0;
  return TIniFile(iniFile).ReadInteger("common", "LogLevel", 0);
}

bool KeepsSettingsInSharedIni() {
  return HostExeIs({"voskader", "procvoskader"}) || HostExeName().find("procwelk") != std::string::npos;
}

std::string ChooseIniFile(const std::string& iniName) {
  const std::string folder = GetHostExeFolder();
  if (!Trim(iniName).empty()) return folder + Trim(iniName);
  if (KeepsSettingsInSharedIni()) return folder + "RuVorazeVuri.ini";
  return folder + ChangeFileExt(ExtractFileName(GetHostExePath()), ".ini");
}

}  // namespace U_WriteLogEx

using namespace U_WriteLogEx;

// Routes queued lines to the per-file writers and keeps the level current.
struct TkxWriteLogEx::TDispatcher : LogFiles::TSharedWriter {
  TDispatcher(std::string dir, std::string name, double maxSizeMB, std::string iniFile)
      : Dir(std::move(dir)),
        Name(std::move(name)),
        MaxSizeMB(maxSizeMB),
        IniFile(std::move(iniFile)),
        LogLevel(ReadLevel(IniFile)),
        ProcessId(std::to_string(GetCurrentProcessId())),
        LastLevelRead(GetTickCount()) {
    Thread = std::make_unique<TPassThread>([this] { return Pass(); });
    Thread->Start();
  }
  // Routes every queued line, then ends the writers after they have written theirs.
  ~TDispatcher() override {
    Thread.reset();
    Writers.Clear();  // each writer ends after it has written what it holds
  }

  void Push(std::unique_ptr<TLogMessage> message) {
    if (Queue.Push(std::move(message)) == kWakeQueueLength) Thread->Wake();
  }

  const std::string Dir;
  const std::string Name;
  const double MaxSizeMB;
  const std::string IniFile;
  std::atomic<int32_t> LogLevel;  // written by the dispatcher, read by callers

 private:
  bool Pass() {
    ReloadLevelWhenDue();
    size_t count = 0;
    while (count < kMaxPerPass) {
      std::unique_ptr<TLogMessage> message = Queue.Pop();
      if (!message) break;
      Route(std::move(message));
      ++count;
    }
    return count == kMaxPerPass;
  }

  void ReloadLevelWhenDue() {
    const DWORD now = GetTickCount();
    if (static_cast<DWORD>(now - LastLevelRead) <= kLevelReadIntervalMs) return;
    LogLevel.store(ReadLevel(IniFile), std::memory_order_relaxed);
    LastLevelRead = now;
  }

  void Route(std::unique_ptr<TLogMessage> message) {
    message->SubName = Trim(message->SubName);
    const std::string key = message->SubName.empty()
                                ? Dir + Name
                                : Dir + Name + "_" + message->SubName;
    TWriteLogThread* writer = Writers.Find(key);
    if (!writer)
      writer = Writers.Add(key, std::make_unique<TWriteLogThread>(key, MaxSizeMB, ProcessId));
    writer->Push(std::move(message));
  }

  const std::string ProcessId;
  DWORD LastLevelRead;  // dispatcher thread only
  TMyQueue<TLogMessage> Queue;
  TOwnedByKey<TWriteLogThread> Writers;  // per-file writers by key; dispatcher thread only, then the destructor
  std::unique_ptr<TPassThread> Thread;
};

namespace {

std::string DispatcherKey(const std::string& dir, const std::string& name) {
  return "extended:" + dir + '\0' + name;
}

}  // namespace

TkxWriteLogEx::TkxWriteLogEx(const std::string& Name, const std::string& Dir, double MaxSizeMB,
                             const std::string& IniName)
    : FDir(LogFiles::PrepareFolder(Dir)),
      FName(Trim(Name).empty() ? "WriteLog" : Trim(Name)),
      FDispatcher(std::static_pointer_cast<TDispatcher>(LogFiles::AcquireWriter(
          DispatcherKey(FDir, FName), [&] {
            return std::make_unique<TDispatcher>(FDir, FName, MaxSizeMB, ChooseIniFile(IniName));
          }))) {}

TkxWriteLogEx::~TkxWriteLogEx() {
  FClosing.store(true);
  LogFiles::ReleaseWriter(DispatcherKey(FDir, FName), std::move(FDispatcher));
}

const std::string& TkxWriteLogEx::IniFile() const { return FDispatcher->IniFile; }
int32_t TkxWriteLogEx::LogLevel() const {
  return FDispatcher->LogLevel.load(std::memory_order_relaxed);
}
double TkxWriteLogEx::MaxSizeMB() const { return FDispatcher->MaxSizeMB; }

void TkxWriteLogEx::AddLog(std::string Text, const std::string& SubName, int32_t Level) {
  if (FClosing.load()) return;
  const int32_t level = std::max(Level, 0);
  const int32_t limit = LogLevel();
  if (level > limit) return;
  auto message = std::make_unique<TLogMessage>();
  message->SubName = SubName;
  message->Text = std::move(Text);
  message->Level = level;
  message->Time = ProcessClock().LocalMillis();
  message->LevelAtQueue = limit;
  message->ThreadId = GetCurrentThreadId();
  FDispatcher->Push(std::move(message));
}
