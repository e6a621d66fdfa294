// The tuxdomaind program in a child process, for tests of the program and of
// the server under limits of its own process.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/win/Windows.h"

// The tuxdomaind program, started with its quote file and password setting.
class DomainProgram {
 public:
  // descriptors, addressSpace: the child's limits of open files and of
  // address space in bytes (0: as this process).
  DomainProgram(const std::string& quoteFile, const std::string& password, rlim_t descriptors = 0,
                rlim_t addressSpace = 0) {
    // Everything the child needs is made before the fork.
    const std::string program = GetHostExeFolder() + "tuxdomaind";
    const std::string setting = "TUXEDO_PASS=" + password;
    char* const argv[] = {const_cast<char*>("tuxdomaind"), const_cast<char*>("--quotes"),
                          const_cast<char*>(quoteFile.c_str()), const_cast<char*>("--isallow"),
                          const_cast<char*>("1"), nullptr};
    char* const envp[] = {const_cast<char*>(setting.c_str()), nullptr};
    int out[2];
    if (::pipe(out) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      const rlimit files{descriptors, descriptors}, memory{addressSpace, addressSpace};
      if (descriptors > 0 && ::setrlimit(RLIMIT_NOFILE, &files) != 0) ::_exit(126);
      if (addressSpace > 0 && ::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(126);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execve(program.c_str(), argv, envp);
      ::_exit(127);
    }
    ::close(out[1]);
    std::FILE* stream = ::fdopen(out[0], "r");
    char line[128] = {};
    if (stream && std::fgets(line, sizeof line, stream)) FFirstLine = line;
    if (stream) std::fclose(stream);
  }
  // SIGTERM, then the exit status.
  int Stop() {
    if (FPid <= 0) return -1;
    ::kill(FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~DomainProgram() { Stop(); }
  const std::string& FirstLine() const { return FFirstLine; }
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  std::string FFirstLine;
};

