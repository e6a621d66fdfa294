/*
 * Turns SIGINT and SIGTERM into something a thread waits for, and gives a server's main its error
 * handling. The signals must be blocked before other threads start, since threads inherit the
 * mask.
 */
#include "peers/server/Termination.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/rtl/SysUtils.h"

namespace kxserver {

TTerminationSignals::TTerminationSignals() {
  sigemptyset(&FSignals);
  sigaddset(&FSignals, SIGINT);
  sigaddset(&FSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &FSignals, nullptr);
}

void TTerminationSignals::Wait() const {
  int received = 0;
  // Being blocked, a signal that arrives before this call stays pending and ends the wait at once.
  sigwait(&FSignals, &received);
}

int RunServerProgram(const char* program, const std::function<void(const TTerminationSignals&)>& run) {
  try {
    const TTerminationSignals signals;
    run(signals);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

std::string SecretFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value counts as unset.
  if (!value || !*value) throw Exception(std::string(variable) + " is not set: no client could log in");
  return value;
}

}  // namespace kxserver
