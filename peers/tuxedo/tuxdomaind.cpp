// tuxdomaind [--port N] [--isallow V] [--quotes FILE]
// Serves the domain on 127.0.0.1 until SIGINT or SIGTERM. The application
// password comes from the environment variable TUXEDO_PASS, never from the
// command line where other users could read it. FILE holds one quote a line:
// report code|market|stop flag|up limit|down limit|last|bid|offer
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "peers/tuxedo/TuxDomainServer.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::vector<tuxdomain::TQuoteRow> ReadQuotes(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Exception("cannot read " + path);
  std::vector<tuxdomain::TQuoteRow> rows;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      parts.push_back(line.substr(start, bar - start));
    parts.push_back(line.substr(start));
    if (parts.size() != 8) throw Exception(path + ":" + IntToStr(number) + ": 8 fields expected");
    tuxdomain::TQuoteRow row{parts[0], parts[1], parts[2],
                             StrToFloat(parts[3]), StrToFloat(parts[4]), StrToFloat(parts[5]),
                             StrToFloat(parts[6]), StrToFloat(parts[7])};
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    uint16_t port = 0;
    std::string isAllow = "0", quotes;
    for (int i = 1; i + 1 < argc; i += 2) {
      std::string option = argv[i];
      if (option == "--port") port = static_cast<uint16_t>(StrToInt(argv[i + 1]));
      else if (option == "--isallow") isAllow = argv[i + 1];
      else if (option == "--quotes") quotes = argv[i + 1];
      else throw Exception("unknown option " + option);
    }
    if (argc % 2 == 0) throw Exception("usage: tuxdomaind [--port N] [--isallow V] [--quotes FILE]");
    const char* password = std::getenv("TUXEDO_PASS");
    if (!password || !*password) throw Exception("TUXEDO_PASS is not set: no client could log in");
    tuxdomain::TDomainServer server(password);
    server.SetIsAllow(isAllow);
    if (!quotes.empty()) server.SetQuotes(ReadQuotes(quotes));

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts
    server.Start(port);
    std::printf("WSNADDR=%s\n", server.Address().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tuxdomaind: %s\n", e.what());
    return 1;
  }
}
