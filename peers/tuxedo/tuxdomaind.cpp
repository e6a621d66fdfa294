// tuxdomaind [--port N] [--isallow V] [--quotes FILE]
// Serves the domain on 127.0.0.1 until SIGINT or SIGTERM. The application
// password comes from the environment variable TUXEDO_PASS, never from the
// command line where other users could read it. FILE: see ReadQuoteFile.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "peers/tuxedo/TuxDomainServer.h"
#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"

int main(int argc, char** argv) {
  try {
    uint16_t port = 0;
    std::string isAllow = "0", quotes;
    for (int i = 1; i + 1 < argc; i += 2) {
      std::string option = argv[i];
      if (option == "--port") {
        port = tuxwire::ParsePort(argv[i + 1]);
      } else if (option == "--isallow") {
        isAllow = argv[i + 1];
      } else if (option == "--quotes") {
        quotes = argv[i + 1];
      } else {
        throw Exception("unknown option " + option);
      }
    }
    if (argc % 2 == 0) throw Exception("usage: tuxdomaind [--port N] [--isallow V] [--quotes FILE]");
    const char* password = std::getenv("TUXEDO_PASS");
    if (!password || !*password) throw Exception("TUXEDO_PASS is not set: no client could log in");
    tuxdomain::TDomainServer server(password);
    server.SetIsAllow(isAllow);
    if (!quotes.empty()) server.SetQuotes(tuxdomain::ReadQuoteFile(quotes));

    const tuxwire::TTerminationSignals signals;  // before any thread starts
    server.Start(port);
    std::printf("WSNADDR=%s\n", server.Address().c_str());
    std::fflush(stdout);
    signals.Wait();
    server.Stop();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tuxdomaind: %s\n", e.what());
    return 1;
  }
}
