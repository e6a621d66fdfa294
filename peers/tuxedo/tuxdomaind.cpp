// tuxdomaind [--port N] [--isallow V] [--quotes FILE]
// Serves the domain on 127.0.0.1 until SIGINT or SIGTERM. The application
// password comes from the environment variable TUXEDO_PASS. FILE: see
// ReadQuoteFile.
#include <cstdio>
#include <string>

#include "peers/server/Server.h"
#include "peers/server/Termination.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "platform/rtl/SysUtils.h"

int main(int argc, char** argv) {
  return kxserver::RunServerProgram("tuxdomaind", [&](const kxserver::TTerminationSignals& signals) {
    uint16_t port = 0;
    std::string isAllow = "0", quotes;
    for (int i = 1; i + 1 < argc; i += 2) {
      std::string option = argv[i];
      if (option == "--port") {
        port = kxserver::ParsePort(argv[i + 1]);
      } else if (option == "--isallow") {
        isAllow = argv[i + 1];
      } else if (option == "--quotes") {
        quotes = argv[i + 1];
      } else {
        throw Exception("unknown option " + option);
      }
    }
    if (argc % 2 == 0) throw Exception("usage: tuxdomaind [--port N] [--isallow V] [--quotes FILE]");
    tuxdomain::TDomainServer server(kxserver::SecretFromEnvironment("TUXEDO_PASS"));
    server.SetIsAllow(isAllow);
    if (!quotes.empty()) server.SetQuotes(tuxdomain::ReadQuoteFile(quotes));
    server.Start(port);
    std::printf("WSNADDR=%s\n", server.Address().c_str());
    std::fflush(stdout);
    signals.Wait();
  });
}
