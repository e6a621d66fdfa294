// Sets an environment variable for a scope; the old value comes back after.
#pragma once

#include <string>

#include "platform/win/Windows.h"

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : FName(name), FSaved(GetEnvironmentVariable(name)) {
    SetEnvironmentVariable(FName, value);
  }
  ~ScopedEnvironment() { SetEnvironmentVariable(FName, FSaved); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string FName;
  std::string FSaved;
};
