// msgserverd [--port N]
// Serves subscriptions on 127.0.0.1 until SIGINT or SIGTERM and prints the
// address clients put in their server list. The access password comes from
// the environment variable KX_MC_PASS.
#include <cstdio>
#include <string>

#include "peers/middleware/MsgServer.h"
#include "peers/server/Server.h"
#include "peers/server/Termination.h"
#include "platform/rtl/SysUtils.h"

int main(int argc, char** argv) {
  return kxserver::RunServerProgram("msgserverd", [&](const kxserver::TTerminationSignals& signals) {
    uint16_t port = 0;
    if (argc == 3 && std::string(argv[1]) == "--port") {
      port = kxserver::ParsePort(argv[2]);
    } else if (argc != 1) {
      throw Exception("usage: msgserverd [--port N]");
    }
    msgserver::TMsgServer server(kxserver::SecretFromEnvironment("KX_MC_PASS"));
    server.Start(port);
    std::printf("MCADDR=%s\n", server.Address().c_str());
    std::fflush(stdout);
    signals.Wait();
  });
}
