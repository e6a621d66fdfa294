// vobhost: a trading host that runs the report task end to end. With no
// argument it creates a fresh host database with the demo's market, starts
// the quote service, loads the task library, runs it and lets a market
// simulator move quotes and the maker's orders; after every cycle it prints
// the report. --database, --quotes and --no-simulator replay a day of the
// user's own instead. --ssl runs the push road over TLS with certificates
// made for the run.
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>

#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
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
};

const char* const kUsage =
    "usage: vobhost [options]\n"
    "  --cycles N        stop the task after N cycles (default 20)\n"
    "  --start HH:MM:SS  time of day the database clock starts at (default 09:29:50)\n"
    "  --database FILE   run against an existing host database instead of the demo's\n"
    "                    (nothing is written to it but what the task and the report\n"
    "                    procedure write)\n"
    "  --quotes FILE     serve the batch quotes from a CSV file: a header with the columns\n"
    "                    vc_report_code,c_market_no,c_stop_flag,en_uplimited_price,\n"
    "                    en_downlimited_price,en_last_price,en_buyprice1,en_saleprice1\n"
    "                    and optionally time (hhmmss, from when the row holds)\n"
    "  --no-simulator    leave the orders, deals and quotes as they are\n"
    "  --ssl             subscribe to the message server over TLS, with a CA, a server\n"
    "                    certificate and a client certificate made for the run in the\n"
    "                    host folder and removed when it ends\n"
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
// exits 2, after the cleanup of whatever was made.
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

// The host runs in a folder of its own (its database, ini file and logs),
// loading the task and the peer libraries from the program's folder.
std::string PrepareHostFolder() {
  char folder[] = "/tmp/vobhost-XXXXXX";
  if (!mkdtemp(folder)) Fail("cannot create a folder for the host");
  const std::string programFolder = GetHostExeFolder();
  const std::string hostFolder = std::string(folder) + "/";
  SetModuleFolder(programFolder);
  SetHostExePath(hostFolder + "vobhost");
  // They hold the cipher base keys and the default passwords: the owner's only.
  for (const char* settings : {"kxcipher.ini", "kxsubscribe.ini"}) {
    std::ifstream from(programFolder + settings, std::ios::binary);
    if (!from) continue;
    const std::string to = hostFolder + settings;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot write " + to);
    ::close(fd);
    std::ofstream(to, std::ios::binary) << from.rdbuf();
  }
  return hostFolder;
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

int main(int argc, char** argv) {
  const TTerminal terminal;
  try {
    const TOptions options = ParseOptions(argc, argv);
    CatchStopSignals();
    const bool demo = options.Database.empty();
    std::vector<TTimedQuote> quoteFile;
    if (!options.Quotes.empty()) quoteFile = LoadQuoteFile(options.Quotes);

    const std::string hostFolder = PrepareHostFolder();
    std::cout << "host folder (database, logs): " << hostFolder << "\n";
    std::string connection;
    if (demo) {
      connection = CreateHostDatabase(hostFolder + "host.db");
      auto session = OpenDbSession(connection);
      FillDemoDatabase(*session, TodayYyyymmdd(), 1);
    } else {
      if (!FileExists(options.Database)) Fail("no database file " + options.Database);
      connection = HostConnectionString(options.Database);
      auto session = OpenDbSession(connection);
      CheckHostSchema(*session);
      if (quoteFile.empty()) std::cout << "no --quotes given: the quote service answers no rows\n";
    }

    // The database clock starts at the asked time of day and runs with the
    // process clock.
    const TDateTime startOfDay = Date() + static_cast<double>(HhmmssSeconds(options.StartTime)) / 86400;
    const TDateTime processStart = Now();
    SetDatabaseClock([=] { return startOfDay + (Now() - processStart); });
    RegisterReportProcedure();

    auto session = OpenDbSession(connection);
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
    host.StartRun();
    host.WaitForRunEnd([&] {
      if (gStopSignal != 0) stopped = true;
      return gStopSignal != 0;
    });
    std::cout << "task stopped after " << cycles << " cycles\n";
    if (gStopSignal != 0) return 128 + gStopSignal;
    // A task that ends before the host stops it has failed.
    return stopped ? 0 : 1;
  } catch (const EUsage& e) {
    std::cerr << "vobhost: " << terminal(e.what()) << "\n" << "try vobhost --help\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vobhost: " << terminal(e.what()) << "\n";
    return 1;
  }
}
