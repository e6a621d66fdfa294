// The end of a server program: SIGINT or SIGTERM.
#pragma once

#include <csignal>
#include <functional>
#include <string>

namespace kxserver {

// Blocks SIGINT and SIGTERM in the calling thread and every thread it starts
// later, so a server program constructs it before its server starts and then
// waits for either signal.
class TTerminationSignals {
 public:
  TTerminationSignals();
  void Wait() const;

 private:
  sigset_t FSignals;
};

// The frame of a server program's main: constructs the signals before run
// starts any thread, calls run (which starts the server and waits on the
// signals) and turns an exception into a line "program: text" and exit 1.
int RunServerProgram(const char* program, const std::function<void(const TTerminationSignals&)>& run);

// A password the program takes from the environment, never from the command
// line where other users could read it; raises Exception while it is unset.
std::string SecretFromEnvironment(const char* variable);

}  // namespace kxserver
