// The plug-in's entry points under records and calls a host should not make:
// each is refused with answer 0, the host told when it can be, and nothing
// crosses into the host. Every row runs in a child process of its own, so a
// crash fails that row instead of ending the suite.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "peers/host/hostdb/HostDatabase.h"
#include "peers/host/reportproc/ReportProc.h"
#include "peers/host/vobhost/TaskHost.h"
#include "platform/data/DbSession.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"

namespace {

constexpr int kRowSeconds = 60;

using TInit = int32_t (*)(TTaskHostInfo*);
using TRun = int32_t (*)(void*, int32_t);

// What a row found wrong, sent to the parent when the row ends.
class TVerdict {
 public:
  explicit TVerdict(int Fd) : FFd(Fd) {}
  void Check(bool Held, const std::string& What) {
    if (!Held) FText += What + "; ";
  }
  // Sends what was found and ends the child at once: for a wait that ran
  // out, after which tearing the host down may hang too.
  [[noreturn]] void Abandon(const std::string& What) {
    FText += What;
    Send();
    ::_exit(0);
  }
  void Send() {
    for (size_t done = 0; done < FText.size();) {
      const ssize_t n = ::write(FFd, FText.data() + done, FText.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

 private:
  int FFd;
  std::string FText;
};

// Runs Row in a child process: "" when every check held, else what failed,
// the signal that ended the child, or that it did not end in time (it is
// then killed).
std::string RunApart(const std::function<void(TVerdict&)>& Row) {
  // Made here, so that this process removes it with whatever a child that
  // crashed left in it.
  TestTempFolder();
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    ::close(fds[0]);
    TVerdict verdict(fds[1]);
    try {
      Row(verdict);
    } catch (const std::exception& e) {
      verdict.Check(false, std::string("raised: ") + e.what());
    }
    verdict.Send();
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRowSeconds);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd polled{fds[0], POLLIN, 0};
    if (::poll(&polled, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    ended = n <= 0;
  }
  ::close(fds[0]);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return text + "did not end within " + std::to_string(kRowSeconds) + " s";
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return text + "ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                 strsignal(WTERMSIG(status)) + ")";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return text + "exited with " + std::to_string(WEXITSTATUS(status));
  return text;
}

// A host folder and database of the child's own: one security of combination
// 7, and the message server's address for the host to publish.
class THostSite {
 public:
  THostSite() {
    FFolder = NewTestSubfolder("kx-misuse");
    // The modules stay where the build put them; logs go to the new folder.
    SetModuleFolder(GetModuleFolder());
    SetHostExePath(FFolder + "vobhost");
    FConnection = CreateHostDatabase(FFolder + "host.db");
    FSession = OpenDbSession(FConnection);
    for (const char* sql : {"insert into tmarketinfo values ('j', 91500, 113000, 130000, 150000)",
                            "insert into tsysteminfo values (20270104)", "insert into tfundinfo values (1, 'f')",
                            "insert into tasset values (2, 1, 'a')", "insert into tcombi values (7, 2, 1, 'c')",
                            "insert into tstockinfo values ('A', '830001', 'A', 'j', '0')",
                            "insert into tcl_pelqvobaccount values ('A', 7)"})
      FSession->Execute(sql, {});
    RegisterReportProcedure();
  }
  ~THostSite() {
    FSession.reset();
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  const std::string& Connection() const { return FConnection; }
  void PublishMessageServer(TTaskHost& Host) {
    FSession->Execute("insert into tsysparameter values (60252, 'message server', '" +
                          Host.MessageServer().Address() + "')",
                      {});
  }
  // The book's load statements in the order they were logged.
  std::vector<std::string> BookStatements() const {
    std::vector<std::string> statements;
    const std::string marker = "[TEntrustMainPush.SQLEntAndDealRecord] SQL = ";
    for (const auto& entry : std::filesystem::directory_iterator(FFolder + "Logs")) {
      if (entry.path().filename().string().rfind("TranPushLog_", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // A statement goes on over the lines that carry no line head of their own.
      for (std::string line; std::getline(in, line);) {
        const bool head = line.size() > 11 && line[6] == '.' && line[10] == '[';
        const size_t at = line.find(marker);
        if (head && at != std::string::npos)
          statements.push_back(line.substr(at + marker.size()));
        else if (!head && !statements.empty())
          statements.back() += "\n" + line;
      }
    }
    return statements;
  }

 private:
  std::string FFolder;
  std::string FConnection;
  std::unique_ptr<TDbSession> FSession;
};

bool HasNotice(const TTaskHost& Host, int Level, const std::string& Text) {
  for (const THostNotice& notice : Host.Notices())
    if (notice.Level == Level && notice.Text == Text) return true;
  return false;
}

// Handles the host's messages until Done or the time is up; Done's answer.
bool PumpUntil(TTaskHost& Host, const std::function<bool()>& Done, int Seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!Done() && std::chrono::steady_clock::now() < deadline) {
    Host.PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Done();
}

TRun RunEntry() {
  return reinterpret_cast<TRun>(GetProcAddress(GetModuleHandle("vobreporttask.dll"), "runvobreporttask"));
}

void ZeroedRecord(TVerdict& Verdict) {
  HMODULE library = LoadLibrary("vobreporttask.dll");
  Verdict.Check(library != nullptr, "no task library");
  if (!library) return;
  const auto init = reinterpret_cast<TInit>(GetProcAddress(library, "initvobreporttask"));
  TApplication* const before = Application;
  TTaskHostInfo info{};
  Verdict.Check(init(&info) == 0, "answer not 0");
  Verdict.Check(Application == before, "application object replaced");
  Verdict.Check(!info.MonitorForm && !info.TaskObject && !info.TaskWnd, "out fields filled");
  Verdict.Check(init(nullptr) == 0, "a null record not refused");
  Verdict.Check(RunEntry()(nullptr, 0) == 0, "a null engine not refused");
}

void RecordWithoutApplication(TVerdict& Verdict) {
  THostSite site;
  TTaskHost host(site.Connection());
  site.PublishMessageServer(host);
  TApplication* const before = Application;
  auto* const hostApplication = static_cast<TApplication*>(host.Info().Application);
  const int components = hostApplication->ComponentCount();
  host.Info().Application = nullptr;
  Verdict.Check(host.Init() == 0, "answer not 0");
  Verdict.Check(HasNotice(host, kNotifyError, "宿主信息中没有应用程序对象"), "host not told");
  Verdict.Check(Application == before, "application object replaced");
  Verdict.Check(hostApplication->ComponentCount() == components, "something left with the host's application");
  const TTaskHostInfo& info = host.Info();
  Verdict.Check(!info.MonitorForm && !info.TaskObject && !info.TaskWnd, "out fields filled");
}

// A host of the site with the task created, counting the cycles it sees.
struct TCreatedTask {
  TCreatedTask(THostSite& Site, TVerdict& Verdict) : Host(Site.Connection()) {
    Site.PublishMessageServer(Host);
    Host.OnCycle = [this] { ++Cycles; };
    if (Host.Init() != 1) Verdict.Abandon("not created");
  }
  TTaskHost Host;
  std::atomic<int> Cycles{0};
};

void TwoRunsAtOnce(TVerdict& Verdict) {
  THostSite site;
  TCreatedTask task(site, Verdict);
  TTaskHost& host = task.Host;
  std::atomic<int>& cycles = task.Cycles;
  host.StartRun();
  if (!PumpUntil(host, [&] { return cycles > 0; })) Verdict.Abandon("the first run made no cycle");
  std::atomic<int> second{-1};
  std::thread run([&] { second = RunEntry()(host.Info().TaskObject, 0); });
  if (!PumpUntil(host, [&] { return second != -1; })) Verdict.Abandon("the second run was not refused");
  run.join();
  Verdict.Check(second == 0, "second answer not 0");
  Verdict.Check(HasNotice(host, kNotifyError, "任务已在运行，不能同时再次运行"), "host not told");
  const int before = cycles;
  Verdict.Check(PumpUntil(host, [&] { return cycles > before; }), "the first run did not go on");
  host.Stop();
  host.WaitForRunEnd();
}

// Both runs on one host thread: the application object the engine found
// stays the host's while that thread lives.
void RunAfterAnEndedRun(TVerdict& Verdict) {
  THostSite site;
  {
    TCreatedTask task(site, Verdict);
    TTaskHost& host = task.Host;
    std::atomic<int>& cycles = task.Cycles;
    host.Stop();  // the first run ends after its start-up
    std::atomic<int> firstEnded{0}, answers{0};
    std::thread runs([&] {
      answers += RunEntry()(host.Info().TaskObject, 0);
      firstEnded = 1;
      answers += RunEntry()(host.Info().TaskObject, 0);
    });
    if (!PumpUntil(host, [&] { return firstEnded != 0; })) Verdict.Abandon("the stopped run did not end");
    Verdict.Check(cycles == 0, "the stopped run made a cycle");
    if (!PumpUntil(host, [&] { return cycles > 0 || answers == 2; }) || cycles == 0)
      Verdict.Check(false, "the second run made no cycle");
    host.Stop();
    if (!PumpUntil(host, [&] { return answers == 2; })) Verdict.Abandon("the second run did not end");
    runs.join();
  }  // the book's log is written out as the host frees the engine
  const std::vector<std::string> statements = site.BookStatements();
  Verdict.Check(statements.size() == 2, "not one load per run: " + std::to_string(statements.size()));
  Verdict.Check(statements.size() == 2 && statements[0] == statements[1], "the second run loaded another book");
}

TEST(HostMisuse, EachIsRefusedWithoutACrash) {
  const struct {
    const char* What;
    void (*Row)(TVerdict&);
  } cases[] = {
      {"a zeroed record, a null record, a null engine", ZeroedRecord},
      {"a host record without its application object", RecordWithoutApplication},
      {"two runs of one engine at once", TwoRunsAtOnce},
      {"a run after an ended run", RunAfterAnEndedRun},
  };
  for (const auto& c : cases) EXPECT_EQ("", RunApart(c.Row)) << c.What;
}

}  // namespace
