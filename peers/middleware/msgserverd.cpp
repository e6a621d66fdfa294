// msgserverd [--port N] [--tls-cert FILE --tls-key FILE --tls-ca FILE] | --help
// Serves subscriptions on 127.0.0.1 until SIGINT or SIGTERM and prints the
// address clients put in their server list. The access password comes from
// the environment variable KX_MC_PASS. With the three TLS files (PEM) it
// speaks only TLS and admits only clients with a certificate of that CA.
#include <cstdio>
#include <cstring>
#include <string>

#include "peers/middleware/MsgServer.h"
#include "peers/server/Server.h"
#include "peers/server/Termination.h"
#include "platform/rtl/SysUtils.h"

constexpr const char* kUsage =
    "usage: msgserverd [--port N] [--tls-cert FILE --tls-key FILE --tls-ca FILE] | --help\n"
    "Serves subscriptions on 127.0.0.1 until SIGINT or SIGTERM and prints MCADDR=address.\n"
    "Clients log in with the password in the environment variable KX_MC_PASS, which\n"
    "must be set. With the three TLS files (PEM) only TLS clients with a certificate\n"
    "of that CA are admitted.";

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  return kxserver::RunServerProgram("msgserverd", [&](const kxserver::TTerminationSignals& signals) {
    uint16_t port = 0;
    msgserver::TMsgServerSettings settings;
    for (int i = 1; i < argc; ++i) {
      const std::string option = argv[i];
      if (i + 1 >= argc) throw Exception(kUsage);
      const std::string value = argv[++i];
      if (option == "--port") port = kxserver::ParsePort(value);
      else if (option == "--tls-cert") settings.TlsCertFile = value;
      else if (option == "--tls-key") settings.TlsKeyFile = value;
      else if (option == "--tls-ca") settings.TlsCaFile = value;
      else throw Exception(kUsage);
    }
    msgserver::TMsgServer server(kxserver::SecretFromEnvironment("KX_MC_PASS"), settings);
    server.Start(port);
    std::printf("MCADDR=%s\n", server.Address().c_str());
    std::fflush(stdout);
    signals.Wait();
  });
}
