// msgserverd [--port N]
// Serves subscriptions on 127.0.0.1 until SIGINT or SIGTERM and prints the
// address clients put in their server list. The access password comes from
// the environment variable KX_MC_PASS, never from the command line where
// other users could read it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "peers/middleware/MsgServer.h"
#include "peers/tuxedo/TuxWire.h"
#include "platform/rtl/SysUtils.h"

int main(int argc, char** argv) {
  try {
    uint16_t port = 0;
    if (argc == 3 && std::string(argv[1]) == "--port") {
      port = tuxwire::ParsePort(argv[2]);
    } else if (argc != 1) {
      throw Exception("usage: msgserverd [--port N]");
    }
    const char* password = std::getenv("KX_MC_PASS");
    if (!password || !*password) throw Exception("KX_MC_PASS is not set: no client could log in");
    msgserver::TMsgServer server(password);
    const tuxwire::TTerminationSignals signals;  // before any thread starts
    server.Start(port);
    std::printf("MCADDR=%s\n", server.Address().c_str());
    std::fflush(stdout);
    signals.Wait();
    server.Stop();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "msgserverd: %s\n", e.what());
    return 1;
  }
}
