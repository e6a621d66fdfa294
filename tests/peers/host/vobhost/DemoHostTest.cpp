// The demo host: its servers' passwords, the vobhost program's ways out (a
// wrong use, a failed start, a stop signal, a run over TLS) with what each
// leaves of the host folder, and the servers' own programs.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "peers/host/hostdb/HostDatabase.h"
#include "peers/host/vobhost/TaskHost.h"
#include "platform/data/DbSession.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"
#include "tests/peers/host/vobhost/QuoteHeader.h"

namespace {

TEST(DemoHostPasswords, AreDrawnAfreshAndTellNothingOfTheProcess) {
  std::string quote[2], message[2];
  for (int run = 0; run < 2; ++run) {
    TTaskHost host("Provider=demo");
    quote[run] = GetEnvironmentVariable("TUXEDO_PASS");
    message[run] = GetEnvironmentVariable("KX_MC_PASS");
  }
  const std::string pid = IntToStr(GetCurrentProcessId());
  for (const std::string& password : {quote[0], message[0]}) {
    EXPECT_EQ(password.find(pid), std::string::npos) << password;
    EXPECT_LE(password.size(), 31u) << "fits a tpinit password";
  }
  EXPECT_NE(quote[0], quote[1]);
  EXPECT_NE(message[0], message[1]);
}

// In a child about to exec: root's privileges dropped for good.
void BecomeNobody() {
  if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) return;
  std::fputs("cannot run as nobody\n", stderr);
  ::_exit(127);
}

// How a program of the build runs: as nobody when root runs an unprivileged
// one, so that file modes hold; with TmpDir as its TMPDIR when given.
struct TRunSettings {
  bool Unprivileged = false;
  std::string TmpDir;
};

// A program of the build's folder in a child process (the command line's
// first word names it), its output in a file.
class ProgramRun {
 public:
  explicit ProgramRun(const std::vector<std::string>& commandLine, const TRunSettings& settings = {}) {
    static int runs = 0;
    FOutput = TestTempFolder() + "run-" + IntToStr(++runs) + ".out";
    const std::string program = GetHostExeFolder() + commandLine.at(0);
    std::vector<std::string> texts = commandLine;
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    FPid = ::fork();
    if (FPid == 0) {
      std::FILE* out = std::fopen(FOutput.c_str(), "w");
      if (!out) ::_exit(127);
      ::dup2(fileno(out), 1);
      ::dup2(fileno(out), 2);
      if (!settings.TmpDir.empty()) ::setenv("TMPDIR", settings.TmpDir.c_str(), 1);
      if (settings.Unprivileged && ::geteuid() == 0) BecomeNobody();
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~ProgramRun() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    const std::string folder = HostFolder();
    if (!folder.empty()) std::filesystem::remove_all(folder);
    std::filesystem::remove(FOutput);
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  std::string Output() const {
    std::ifstream in(FOutput, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The output's last line, without its line end.
  std::string LastLine() const {
    std::string output = Output();
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output.substr(output.rfind('\n') + 1);
  }
  // True once the output holds the text, within a few seconds.
  bool Awaits(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The demo host's folder, as its first line names it.
  std::string HostFolder() const {
    const std::string output = Output(), prefix = "host folder: ";
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return std::string();
    const size_t start = at + prefix.size();
    return output.substr(start, output.find(' ', start) - start);
  }
  // The exit code; -1 when it did not exit by itself within a few seconds.
  int ExitCode() {
    for (int i = 0; i < 300 && FPid > 0; ++i) {
      int status = 0;
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  pid_t Pid() const { return FPid; }

 private:
  std::string FOutput;
  pid_t FPid = -1;
};

// A new empty folder of this test, ending with "/".
std::string NewFolder(const std::string& name) {
  return NewTestSubfolder(name);
}

// The names in a folder, sorted.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A run that ends before the task starts, a wrong use or a failed start-up,
// leaves nothing in the temporary folder nor a folder it was told to make.
TEST(DemoHostFolder, ARunThatFailsBeforeTheTaskStartsLeavesNothing) {
  const std::string files = NewFolder("files");
  const std::string unknownQuote =
      WriteFile(files + "q.csv", kQuoteHeader + "\n830001,j,0,13,7,10,10,10.1\n839999,j,0,13,7,10,10,10.1\n");
  const std::string named = files + "named";
  const struct {
    std::vector<std::string> arguments;
    int code;
    std::string says;
  } cases[] = {
      {{"--cycles", "0"}, 2, "--cycles wants a whole number above 0"},
      {{"--database", "/nonexistent/host.db"}, 2, "no database file /nonexistent/host.db"},
      {{"--quotes", unknownQuote}, 1, unknownQuote + ":3: no security 839999 in market j in the database"},
      {{"--folder", named, "--quotes", unknownQuote}, 1, ":3: no security 839999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.at(1));
    const std::string tmpDir = NewFolder("tmpdir");
    std::vector<std::string> commandLine{"vobhost"};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    ProgramRun host(commandLine, {false, tmpDir});
    EXPECT_EQ(host.ExitCode(), c.code) << host.Output();
    EXPECT_NE(host.Output().find(c.says), std::string::npos) << host.Output();
    EXPECT_EQ(Entries(tmpDir), std::set<std::string>{}) << host.Output();
    EXPECT_FALSE(std::filesystem::exists(named));
  }
}

// After a run the task ran, its logs stay in the host folder under TMPDIR
// that the first line named, nothing else does, and the last line says
// where they are.
TEST(DemoHostFolder, ARunKeepsOnlyItsLogsWhereItSaidAndSaysSoLast) {
  const std::string tmpDir = NewFolder("tmpdir");
  ProgramRun host({"vobhost", "--cycles", "1"}, {false, tmpDir});
  ASSERT_EQ(host.ExitCode(), 0) << host.Output();
  const std::string folder = host.HostFolder();
  ASSERT_EQ(folder.rfind(tmpDir, 0), 0u) << "under TMPDIR: " << host.Output();
  EXPECT_NE(host.Output().find("task stopped after 1 cycle\n"), std::string::npos) << host.Output();
  EXPECT_EQ(host.LastLine(), "logs: " + folder + "Logs/");
  EXPECT_EQ(Entries(tmpDir).size(), 1u);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"Logs"});
  const std::set<std::string> logs = Entries(folder + "Logs");
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& name) {
    return name.rfind("PelqvobReportLog_", 0) == 0;
  })) << "the task's log";
}

// --keep and --folder keep the database, the host's ini file and the logs,
// and remove the files holding keys or passwords all the same.
TEST(DemoHostFolder, KeptFolderHoldsAllButTheKeysAndPasswords) {
  const std::string named = NewFolder("files") + "named/";
  for (const std::vector<std::string>& how : {std::vector<std::string>{"--keep"}, {"--folder", named}}) {
    SCOPED_TRACE(how.at(0));
    const std::string tmpDir = NewFolder("tmpdir");
    std::vector<std::string> commandLine{"vobhost", "--cycles", "1", "--ssl"};
    commandLine.insert(commandLine.end(), how.begin(), how.end());
    ProgramRun host(commandLine, {false, tmpDir});
    ASSERT_EQ(host.ExitCode(), 0) << host.Output();
    const std::string folder = host.HostFolder();
    if (how.size() == 2) {
      EXPECT_EQ(folder, named);
    }
    EXPECT_EQ(host.LastLine(), "host folder kept (database, logs in Logs/): " + folder);
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"Logs", "RuVorazeVuri.ini", "host.db"}));
  }
}

TEST(DemoHostProgram, SigtermStopsTheTaskAndCleansUp) {
  const std::string tmpDir = NewFolder("tmpdir");
  ProgramRun host({"vobhost", "--cycles", "100000"}, {false, tmpDir});
  ASSERT_TRUE(host.Awaits("830012")) << "a cycle's report: " << host.Output();
  const std::string block =
      "/dev/shm/kx_OraConnectionStringShareMem" + IntToStr(static_cast<int64_t>(host.Pid() % 100000) * 100 + 1);
  EXPECT_TRUE(std::filesystem::exists(block)) << block;
  // The cipher base keys and the default passwords, the owner's only.
  const std::string folder = host.HostFolder();
  for (const char* settings : {"kxcipher.ini", "kxsubscribe.ini"}) {
    struct stat status {};
    ASSERT_EQ(::stat((folder + settings).c_str(), &status), 0) << settings;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << settings;
  }
  ::kill(host.Pid(), SIGTERM);
  EXPECT_EQ(host.ExitCode(), 128 + SIGTERM);
  EXPECT_NE(host.Output().find("task stopped after"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(block)) << "the connection string's block is left behind";
  EXPECT_EQ(Entries(folder), std::set<std::string>{"Logs"});
  EXPECT_EQ(host.LastLine(), "logs: " + folder + "Logs/");
}

// A run over TLS: the task's subscription client connects to the TLS
// message server with the run's client certificate, and the run's
// certificates and key are gone once it ends, the kept folder's too.
TEST(DemoHostProgram, AnSslRunSubscribesOverTlsAndRemovesItsCertificates) {
  ProgramRun host({"vobhost", "--ssl", "--cycles", "2", "--keep"});
  EXPECT_EQ(host.ExitCode(), 0) << host.Output();
  const std::string folder = host.HostFolder();
  ASSERT_FALSE(folder.empty()) << host.Output();
  std::ifstream in(folder + "Logs/HostLog.log", std::ios::binary);
  std::ostringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("FSafeLevel[ssl] FCertFile[" + folder + "client.pfx]"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("[TSubscribe.Connect]在第1次连接成功！"), std::string::npos) << log.str();
  for (const char* file : {"ca.pem", "server.pem", "server.key", "client.pfx"})
    EXPECT_FALSE(std::filesystem::exists(folder + file)) << file;
}

// The servers the demo host runs also run on their own; each one's --help
// names the password it takes from the environment.
TEST(PeerServerPrograms, HelpPrintsTheUsageWithThePasswordVariableAndExitsZero) {
  const struct {
    const char* program;
    const char* variable;
  } cases[] = {{"msgserverd", "KX_MC_PASS"}, {"tuxdomaind", "TUXEDO_PASS"}};
  for (const auto& c : cases) {
    ProgramRun server({c.program, "--help"});
    EXPECT_EQ(server.ExitCode(), 0) << server.Output();
    EXPECT_EQ(server.Output().rfind(std::string("usage: ") + c.program + " [--port N]", 0), 0u) << server.Output();
    EXPECT_NE(server.Output().find(std::string("environment variable ") + c.variable), std::string::npos)
        << server.Output();
  }
}

// A --database the task cannot use is refused before the task starts, with
// the cause and the database's own message: lacking the host's tables,
// damaged, read-only, or locked by another writer past the wait.
class DemoHostDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = NewFolder("db");
    // Open to an unprivileged host.
    ::chmod(TestTempFolder().c_str(), 0711);
    ::chmod(Folder.c_str(), 0755);
    Path = Folder + "host.db";
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  // vobhost on the database, which must end with exit code 1; its output.
  std::string Refusal(bool unprivileged = false) {
    ProgramRun host({"vobhost", "--database", Path, "--cycles", "1"}, {unprivileged, ""});
    const int code = host.ExitCode();
    const std::string output = host.Output();
    EXPECT_EQ(code, 1) << output;
    return output;
  }
  std::string Folder, Path;
};

TEST_F(DemoHostDatabase, EachCauseIsNamedWithTheDatabasesMessage) {
  std::ofstream(Path, std::ios::binary) << "";
  EXPECT_NE(Refusal().find("the database is no host database: table tcl_pelqvobaccount: no such table"),
            std::string::npos);

  std::ofstream(Path, std::ios::binary) << std::string(4096, 'x');
  EXPECT_NE(Refusal().find("vobhost: the database file is damaged or no database: file is not a database"),
            std::string::npos);

  // Read-only in WAL mode fails the first read; with a rollback journal the
  // reads pass and the write lock is refused.
  CreateHostDatabase(Path);
  for (const char* journal : {"wal", "delete"}) {
    SCOPED_TRACE(journal);
    ::chmod(Path.c_str(), 0644);
    OpenDbSession(HostConnectionString(Path))->Query(std::string("pragma journal_mode = ") + journal, {});
    ::chmod(Path.c_str(), 0444);
    const std::string readOnly = Refusal(true);
    EXPECT_NE(readOnly.find("vobhost: the database is read-only: attempt to write a readonly database"),
              std::string::npos) << readOnly;
  }
}

TEST_F(DemoHostDatabase, ADatabaseAnotherWriterHoldsIsNamedLocked) {
  CreateHostDatabase(Path);
  std::unique_ptr<TDbSession> writer = OpenDbSession(HostConnectionString(Path));
  writer->Execute("begin immediate", {});
  const std::string output = Refusal();
  EXPECT_NE(output.find("vobhost: the database is locked by another connection: database is locked"),
            std::string::npos) << output;
  writer->Execute("rollback", {});
}

}  // namespace
