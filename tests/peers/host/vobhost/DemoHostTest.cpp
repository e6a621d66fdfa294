// The demo host: its servers' passwords, and the vobhost program's ways out
// (a wrong use, a stop signal, a run over TLS) with the cleanup each owes.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "peers/host/hostdb/HostDatabase.h"
#include "peers/host/vobhost/TaskHost.h"
#include "platform/data/DbSession.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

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

// The vobhost program in a child process, its output in a file. An
// unprivileged host run by root runs as nobody, for whom file modes hold.
class DemoHost {
 public:
  explicit DemoHost(const std::vector<std::string>& arguments, bool unprivileged = false) {
    const std::string program = GetHostExeFolder() + "vobhost";
    std::vector<std::string> texts{"vobhost"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    FPid = ::fork();
    if (FPid == 0) {
      std::FILE* out = std::fopen(FOutput.c_str(), "w");
      if (!out) ::_exit(127);
      ::dup2(fileno(out), 1);
      ::dup2(fileno(out), 2);
      if (unprivileged && ::geteuid() == 0) BecomeNobody();
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~DemoHost() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    const std::string folder = HostFolder();
    if (!folder.empty()) std::filesystem::remove_all(folder);
    std::filesystem::remove(FOutput);
  }
  DemoHost(const DemoHost&) = delete;
  DemoHost& operator=(const DemoHost&) = delete;

  std::string Output() const {
    std::ifstream in(FOutput, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // True once the output holds the text, within a few seconds.
  bool Awaits(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string HostFolder() const {
    const std::string output = Output(), prefix = "host folder (database, logs): ";
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return std::string();
    const size_t start = at + prefix.size();
    return output.substr(start, output.find('\n', start) - start);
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
  const std::string FOutput = std::filesystem::temp_directory_path() / ("demohost-" + IntToStr(::getpid()) + ".out");
  pid_t FPid = -1;
};

TEST(DemoHostProgram, AWrongUseExitsTwoWithTheSettingsFilesItCopiedPrivate) {
  DemoHost host({"--database", "/nonexistent/host.db"});
  EXPECT_EQ(host.ExitCode(), 2);
  EXPECT_NE(host.Output().find("no database file"), std::string::npos) << host.Output();
  const std::string folder = host.HostFolder();
  ASSERT_FALSE(folder.empty()) << host.Output();
  for (const char* settings : {"kxcipher.ini", "kxsubscribe.ini"}) {
    struct stat status {};
    ASSERT_EQ(::stat((folder + settings).c_str(), &status), 0) << settings;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << settings;
  }
}

TEST(DemoHostProgram, SigtermStopsTheTaskAndCleansUp) {
  DemoHost host({"--cycles", "100000"});
  ASSERT_TRUE(host.Awaits("830012")) << "a cycle's report: " << host.Output();
  const std::string block =
      "/dev/shm/kx_OraConnectionStringShareMem" + IntToStr(static_cast<int64_t>(host.Pid() % 100000) * 100 + 1);
  EXPECT_TRUE(std::filesystem::exists(block)) << block;
  ::kill(host.Pid(), SIGTERM);
  EXPECT_EQ(host.ExitCode(), 128 + SIGTERM);
  EXPECT_NE(host.Output().find("task stopped after"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(block)) << "the connection string's block is left behind";
}

// A run over TLS: the task's subscription client connects to the TLS
// message server with the run's client certificate, and the run's
// certificates and key are gone once it ends.
TEST(DemoHostProgram, AnSslRunSubscribesOverTlsAndRemovesItsCertificates) {
  DemoHost host({"--ssl", "--cycles", "2"});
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

// A --database the task cannot use is refused before the task starts, with
// the cause and the database's own message: lacking the host's tables,
// damaged, read-only, or locked by another writer past the wait.
class DemoHostDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kx_demohost_db_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    Folder = folder;
    ::chmod(folder, 0755);  // open to an unprivileged host
    Path = Folder + "/host.db";
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  // vobhost on the database; its exit code and output.
  std::string Refusal(bool unprivileged = false) {
    DemoHost host({"--database", Path, "--cycles", "1"}, unprivileged);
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
