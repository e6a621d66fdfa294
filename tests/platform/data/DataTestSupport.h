// A scratch database file for one test, removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/data/ADODB.h"
#include "platform/vcl/TestFolder.h"

class TScratchDatabase {
 public:
  TScratchDatabase() {
    std::string name = TestTempFolder() + "kx_data_test_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    FPath = name;
  }
  // Also removes the journal files a session may have left beside it.
  ~TScratchDatabase() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((FPath + suffix).c_str());
  }
  const std::string& Path() const { return FPath; }
  std::string ConnectionString() const { return "Provider=SQLite;Data Source=" + FPath; }
  // Runs statements separated by ";" on a connection of its own.
  void Run(const std::string& statements) const {
    TADOQuery q(nullptr);
    q.SetConnectionString(ConnectionString());
    size_t start = 0;
    while (start < statements.size()) {
      size_t end = statements.find(';', start);
      if (end == std::string::npos) end = statements.size();
      const std::string one = statements.substr(start, end - start);
      if (one.find_first_not_of(" \r\n\t") != std::string::npos) {
        q.SQL().Clear();
        q.SQL().Add(one);
        q.ExecSQL();
      }
      start = end + 1;
    }
  }

 private:
  std::string FPath;
};
