// vobhost: a trading host that runs the report task end to end. With no
// argument it creates a fresh host database with the demo's market, starts
// the quote service, loads the task library, runs it and lets a market
// simulator move quotes and the maker's orders; after every cycle it prints
// the report. --database, --quotes and --no-simulator replay a day of the
// user's own instead. --ssl runs the push road over TLS with certificates
// made for the run. The host works in a folder of its own under $TMPDIR;
// after a run only the logs stay there, unless --keep or --folder keep it.
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "peers/host/hostdb/HostDatabase.h"
#include "peers/middleware/F2Packet.h"
#include "peers/middleware/MsgServer.h"
#include "peers/host/reportproc/ReportProc.h"
#include "peers/host/vobhost/DemoData.h"
#include "peers/host/vobhost/QuoteFile.h"
#include "peers/host/vobhost/ReportTable.h"
#include "peers/host/vobhost/TaskHost.h"
#include "peers/tls/CertMaker.h"
#include "platform/data/DatabaseServices.h"
#include "platform/data/DbSession.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Gbk.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

struct TOptions {
  int Cycles = 20;
  int StartTime = 92950;  // hhmmss
  std::string Database;
  std::string Quotes;
  bool Simulator = true;
  bool Ssl = false;
  bool Keep = false;
  std::string Folder;
};

const char* const kUsage =
    "usage: vobhost [options]\n"
    "The host works in a new folder under $TMPDIR (/tmp when unset); after a run only\n"
    "its logs stay there, and the last line says where.\n"
    "  --cycles N        stop the task after N cycles (default 20)\n"
    "  --start HH:MM:SS  time of day the database clock starts at (default 09:29:50)\n"
    "  --database FILE   run against an existing host database instead of the demo's\n"
    "                    (nothing is written to it but what the task and the report\n"
    "                    procedure write)\n"
    "  --quotes FILE     serve the batch quotes from a CSV file: a header with the columns\n"
    "                    vc_report_code,c_market_no,c_stop_flag,en_uplimited_price,\n"
    "                    en_downlimited_price,en_last_price,en_buyprice1,en_saleprice1\n"
    "                    and optionally time (hhmmss, from when the row holds); every\n"
    "                    security one of the database's, once per time, c_stop_flag\n"
    "                    0 (trading), 1 or 3 (suspended), no price below 0\n"
    "  --no-simulator    leave the orders, deals and quotes as they are\n"
    "  --ssl             subscribe to the message server over TLS, with a CA, a server\n"
    "                    certificate and a client certificate made for the run in the\n"
    "                    host folder and removed when it ends\n"
    "  --keep            keep the whole host folder (database, ini file, logs); the files\n"
    "                    holding keys or passwords are removed all the same\n"
    "  --folder DIR      work in DIR (made when missing, else empty) and keep it as --keep\n"
    "  --help            this text\n";

// Text for the terminal: the system's texts are GBK.
class TTerminal {
 public:
  TTerminal() {
    std::setlocale(LC_ALL, "");
    const std::string codeset = nl_langinfo(CODESET);
    FGbk = codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030";
  }
  std::string operator()(const std::string& gbk) const { return FGbk ? gbk : GbkToUtf8(gbk); }

 private:
  bool FGbk = false;
};

// A wrong use of the program: main prints it with the hint to --help and
// exits 2; the host folder, when one was made, goes with everything in it.
class EUsage : public Exception {
 public:
  using Exception::Exception;
};

[[noreturn]] void Fail(const std::string& message) { throw EUsage(message); }

// SIGINT or SIGTERM received; the run is stopped as the host's stop does.
volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signal) { gStopSignal = signal; }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;  // the task's threads carry on until it stops
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int ParseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail) != 3 || h < 0 || h > 23 || m < 0 || m > 59 ||
      s < 0 || s > 59)
    Fail("--start wants a time HH:MM:SS, not '" + text + "'");
  return h * 10000 + m * 100 + s;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--cycles") {
      const std::string text = value();
      if (!TryStrToInt(text, options.Cycles) || options.Cycles < 1) Fail("--cycles wants a whole number above 0");
    } else if (arg == "--start") {
      options.StartTime = ParseTimeOfDay(value());
    } else if (arg == "--database") {
      options.Database = value();
    } else if (arg == "--quotes") {
      options.Quotes = value();
    } else if (arg == "--no-simulator") {
      options.Simulator = false;
    } else if (arg == "--ssl") {
      options.Ssl = true;
    } else if (arg == "--keep") {
      options.Keep = true;
    } else if (arg == "--folder") {
      options.Folder = value();
      if (options.Folder.empty()) Fail("--folder needs a folder");
      options.Keep = true;
    } else {
      Fail("unknown option " + arg);
    }
  }
  return options;
}

int32_t TodayYyyymmdd() {
  int y = 0, m = 0, d = 0;
  DecodeDate(Date(), y, m, d);
  return y * 10000 + m * 100 + d;
}

// The files of the host folder that hold a key or a password.
const char* const kSecretFiles[] = {"kxcipher.ini", "kxsubscribe.ini"};

// The host's own folder (its database, ini files and logs), made for the
// run under the temporary folder or named by --folder. Finish leaves what
// the user keeps: nothing when the task never started; after a run the
// logs, or with --keep everything but the files that hold keys or
// passwords.
class THostFolder {
 public:
  THostFolder(const std::string& Named, bool Keep) : FKeep(Keep) {
    if (Named.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "vobhost-XXXXXX").string();
      if (!mkdtemp(pattern.data())) Fail("cannot create a folder for the host: " + pattern);
      FPath = pattern;
      FMade = true;
    } else {
      FPath = std::filesystem::absolute(Named).string();
      if (::mkdir(Named.c_str(), 0700) == 0)
        FMade = true;
      else if (errno != EEXIST)
        Fail("cannot create the folder " + Named + ": " + std::strerror(errno));
      else if (!std::filesystem::is_directory(Named) || !std::filesystem::is_empty(Named))
        Fail("--folder wants a new or an empty folder, not " + Named);
    }
    if (FPath.back() != '/') FPath += '/';
  }
  ~THostFolder() { Finish(); }
  THostFolder(const THostFolder&) = delete;
  THostFolder& operator=(const THostFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string LogsPath() const { return FPath + "Logs/"; }
  void TaskStarted() { FTaskStarted = true; }

  // Removes what is not kept; the line saying where what stays is, empty
  // when nothing does.
  std::string Finish() {
    if (FFinished) return std::string();
    FFinished = true;
    std::error_code ignored;
    if (!FTaskStarted) {
      if (FMade) {
        std::filesystem::remove_all(FPath, ignored);
      } else {
        for (const auto& entry : std::filesystem::directory_iterator(FPath, ignored))
          std::filesystem::remove_all(entry.path(), ignored);
      }
      return std::string();
    }
    for (const char* secret : kSecretFiles) std::filesystem::remove(FPath + secret, ignored);
    if (FKeep) return "host folder kept (database, logs in Logs/): " + FPath;
    for (const auto& entry : std::filesystem::directory_iterator(FPath, ignored))
      if (entry.path().filename() != "Logs") std::filesystem::remove_all(entry.path(), ignored);
    return "logs: " + LogsPath();
  }

 private:
  std::string FPath;
  bool FKeep = false;
  bool FMade = false;  // by this run, so removed whole
  bool FTaskStarted = false;
  bool FFinished = false;
};

// The host runs in its folder, loading the task and the peer libraries from
// the program's folder.
void PrepareHostFolder(const std::string& hostFolder) {
  const std::string programFolder = GetHostExeFolder();
  SetModuleFolder(programFolder);
  SetHostExePath(hostFolder + "vobhost");
  // They hold the cipher base keys and the default passwords: the owner's only.
  for (const char* settings : kSecretFiles) {
    std::ifstream from(programFolder + settings, std::ios::binary);
    if (!from) continue;
    const std::string to = hostFolder + settings;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot write " + to);
    ::close(fd);
    std::ofstream(to, std::ios::binary) << from.rdbuf();
  }
}

// The report codes and markets of the database's securities, as
// QuoteSecurityKey names them.
std::set<std::string> KnownSecurities(TDbSession& session) {
  std::set<std::string> known;
  for (const auto& row : session.Query("select vc_report_code, c_market_no from tstockinfo", {}).Rows)
    known.insert(QuoteSecurityKey(row[0].AsString(), row[1].AsString()));
  return known;
}

// Where the task's order book finds the message server.
void WriteHostIni(const std::string& hostFolder, const std::string& messageServer) {
  std::ofstream(hostFolder + "RuVorazeVuri.ini") << "[MsgServerInfo]\nMsgServerIpPort=" << messageServer << "\n";
}

// The throw-away TLS files of a run over TLS, gone when the run ends.
class TRunTlsFiles {
 public:
  explicit TRunTlsFiles(const std::string& hostFolder) : Files(kxtls::MakeTlsFiles(hostFolder)) {}
  ~TRunTlsFiles() { kxtls::RemoveTlsFiles(Files); }
  TRunTlsFiles(const TRunTlsFiles&) = delete;
  TRunTlsFiles& operator=(const TRunTlsFiles&) = delete;
  const kxtls::TTlsFiles Files;
};

// What the host's security exports answer; set before the task runs.
struct THostSecurity {
  std::string Level = "none", CertFile, CertPass;
};
THostSecurity gHostSecurity;

}  // namespace

// The host's security settings, found by the task in this executable.
extern "C" void GetSecurityLevel(std::string* Value) { *Value = gHostSecurity.Level; }
extern "C" void GetCertFile(std::string* Value) { *Value = gHostSecurity.CertFile; }
extern "C" void GetCertPass(std::string* Value) { *Value = gHostSecurity.CertPass; }

namespace {

// The run from the database's check to the task's end; the exit code.
int RunHost(const TOptions& options, std::optional<THostFolder>& folder, const TTerminal& terminal) {
  const bool demo = options.Database.empty();
  std::string connection;
  std::unique_ptr<TDbSession> session;
  if (!demo) {
    if (!FileExists(options.Database)) Fail("no database file " + options.Database);
    connection = HostConnectionString(options.Database);
    session = OpenDbSession(connection);
    CheckHostSchema(*session);
  }
  folder.emplace(options.Folder, options.Keep);
  const std::string hostFolder = folder->Path();
  PrepareHostFolder(hostFolder);
  std::cout << "host folder: " << hostFolder << " (logs in " << folder->LogsPath() << ")\n";
  if (demo) {
    connection = CreateHostDatabase(hostFolder + "host.db");
    session = OpenDbSession(connection);
    FillDemoDatabase(*session, TodayYyyymmdd(), 1);
  }
  std::vector<TTimedQuote> quoteFile;
  if (!options.Quotes.empty())
    quoteFile = LoadQuoteFile(options.Quotes, KnownSecurities(*session));
  else if (!demo)
    std::cout << "no --quotes given: the quote service answers no rows\n";

  // The database clock starts at the asked time of day and runs with the
  // process clock.
  const TDateTime startOfDay = Date() + static_cast<double>(HhmmssSeconds(options.StartTime)) / 86400;
  const TDateTime processStart = Now();
  SetDatabaseClock([=] { return startOfDay + (Now() - processStart); });
  RegisterReportProcedure();

  std::unique_ptr<TMarketSimulator> simulator;
  if (demo) simulator = std::make_unique<TMarketSimulator>(*session, TodayYyyymmdd());

  std::unique_ptr<TRunTlsFiles> tls;
  msgserver::TMsgServerSettings messageServer;
  if (options.Ssl) {
    tls = std::make_unique<TRunTlsFiles>(hostFolder);
    messageServer.TlsCertFile = tls->Files.ServerCertFile;
    messageServer.TlsKeyFile = tls->Files.ServerKeyFile;
    messageServer.TlsCaFile = tls->Files.CaFile;
    gHostSecurity = {"ssl", tls->Files.ClientPkcs12File, tls->Files.ClientPassword};
    std::cout << "message server over TLS; client certificate " << tls->Files.ClientPkcs12File << "\n";
  }
  TTaskHost host(connection, messageServer);
  WriteHostIni(hostFolder, host.MessageServer().Address());
  if (simulator)
    simulator->Publish = [&host](const std::string& topic, const std::vector<std::string>& columns,
                                 const std::vector<std::string>& values) {
      f2::TTable body;
      for (const std::string& column : columns) body.Columns.push_back({column, 'S', 255, 0});
      body.Row(values);
      host.MessageServer().Publish({topic, {{"market_no", "j"}, {"operator_no", "1000"}}, {}, f2::Pack(body)});
    };
  auto serveQuotes = [&] {
    if (!quoteFile.empty())
      host.QuoteServer().SetQuotes(QuotesAt(quoteFile, DatabaseHhmmss()));
    else if (simulator)
      host.QuoteServer().SetQuotes(simulator->Quotes());
  };
  serveQuotes();

  host.OnNotice = [&](const THostNotice& notice) {
    std::cout << "[host " << (notice.Level == 6 ? "error" : "info") << "] " << terminal(notice.Text) << "\n";
  };
  int cycles = 0;
  bool stopped = false;  // by the host: the cycles are done, or a signal came
  host.OnCycle = [&] {
    ++cycles;
    const int now = DatabaseHhmmss();
    std::cout << terminal(FormatReportTable(*session, cycles, now, host.MonitorCaptions()));
    if (cycles >= options.Cycles) {
      stopped = true;
      host.Stop();
    }
    if (simulator && options.Simulator) {
      simulator->Step(now);
      if (!simulator->LastEvent().empty()) std::cout << terminal("  模拟: " + simulator->LastEvent()) << "\n";
    }
    serveQuotes();
    std::cout.flush();
  };

  if (host.Init() != 1) Fail("the task could not be created (see the notices above)");
  folder->TaskStarted();
  host.StartRun();
  host.WaitForRunEnd([&] {
    if (gStopSignal != 0) stopped = true;
    return gStopSignal != 0;
  });
  std::cout << "task stopped after " << cycles << (cycles == 1 ? " cycle\n" : " cycles\n");
  if (gStopSignal != 0) return 128 + gStopSignal;
  // A task that ends before the host stops it has failed.
  return stopped ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const TTerminal terminal;
  std::optional<THostFolder> folder;
  int code = 0;
  try {
    const TOptions options = ParseOptions(argc, argv);
    CatchStopSignals();
    code = RunHost(options, folder, terminal);
  } catch (const EUsage& e) {
    std::cout.flush();
    std::cerr << "vobhost: " << terminal(e.what()) << "\n" << "try vobhost --help\n";
    code = 2;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "vobhost: " << terminal(e.what()) << "\n";
    code = 1;
  }
  // What stays of the host folder, once the host's servers and the task's
  // libraries are gone.
  if (folder) {
    const std::string kept = folder->Finish();
    if (!kept.empty()) std::cout << kept << "\n";
  }
  return code;
}
