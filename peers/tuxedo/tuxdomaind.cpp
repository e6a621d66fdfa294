// tuxdomaind [--port N] [--isallow V] [--quotes FILE] | --help
// Serves the domain on 127.0.0.1 until SIGINT or SIGTERM. The application
// password comes from the environment variable TUXEDO_PASS. FILE: see
// ReadQuoteFile.
#include <cstdio>
#include <cstring>
#include <string>

#include "peers/server/Server.h"
#include "peers/server/Termination.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "platform/rtl/SysUtils.h"

constexpr const char* kUsage =
    "usage: tuxdomaind [--port N] [--isallow V] [--quotes FILE] | --help\n"
    "Serves the domain (HQTRAN_BATCH, svc_Checkgm) on 127.0.0.1 until SIGINT or SIGTERM\n"
    "and prints WSNADDR=address. Clients log in with the application password in the\n"
    "environment variable TUXEDO_PASS, which must be set.";

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  // The server lives inside this callback, so its destructor stops it when Wait returns or a later
  // step raises.
  return kxserver::RunServerProgram("tuxdomaind", [&](const kxserver::TTerminationSignals& signals) {
    uint16_t port = 0;
    std::string isAllow = "0", quotes;
    // Options come in pairs. A lone last argument is skipped here and caught by the parity check:
    // "--port" alone makes argc 2, which is even, and raises the usage text.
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
    if (argc % 2 == 0) throw Exception(kUsage);
    tuxdomain::TDomainServer server(kxserver::SecretFromEnvironment("TUXEDO_PASS"));
    // Settings and quotes are in place before Start, so the first client already meets them.
    server.SetIsAllow(isAllow);
    if (!quotes.empty()) server.SetQuotes(tuxdomain::ReadQuoteFile(quotes));
    server.Start(port);
    std::printf("WSNADDR=%s\n", server.Address().c_str());
    // Output to a pipe is held back in a buffer, and Wait blocks next; without the flush a parent
    // process would not see the address.
    std::fflush(stdout);
    signals.Wait();
  });
}
