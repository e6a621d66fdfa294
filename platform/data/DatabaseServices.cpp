/*
 * Keeps one process-wide set of stored procedures and a replaceable clock, shared by all callers.
 * Every access goes through one mutex, and callers get copies, so no procedure or clock runs while
 * the lock is held.
 */
#include "platform/data/DatabaseServices.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace {

struct TDatabaseOwnerServices {
  std::mutex Lock;
  std::map<std::string, TStoredProcedure> Procedures;  // lower-case names
  std::function<TDateTime()> Clock;
};

// Built on the first call, which C++ makes thread-safe, so other static initialisers may register
// procedures too.
TDatabaseOwnerServices& OwnerServices() {
  static TDatabaseOwnerServices services;
  return services;
}

bool IsProcedureName(const std::string& name) {
  // The cast matters: isalpha and isalnum are undefined for a negative char.
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

}  // namespace

void RegisterStoredProcedure(const std::string& name, TStoredProcedure procedure) {
  if (!IsProcedureName(name)) throw Exception("Invalid stored procedure name: " + name);
  TDatabaseOwnerServices& s = OwnerServices();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Procedures[LowerCase(name)] = std::move(procedure);
}

void UnregisterStoredProcedure(const std::string& name) {
  TDatabaseOwnerServices& s = OwnerServices();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Procedures.erase(LowerCase(name));
}

TStoredProcedure FindStoredProcedure(const std::string& name) {
  TDatabaseOwnerServices& s = OwnerServices();
  std::lock_guard<std::mutex> guard(s.Lock);
  auto it = s.Procedures.find(LowerCase(name));
  // The copy stays callable after the name is replaced or unregistered. A procedure registered as
  // an empty function looks the same as an unknown name.
  return it == s.Procedures.end() ? TStoredProcedure() : it->second;
}

std::vector<std::string> StoredProcedureNames() {
  TDatabaseOwnerServices& s = OwnerServices();
  std::lock_guard<std::mutex> guard(s.Lock);
  std::vector<std::string> names;
  for (const auto& entry : s.Procedures) names.push_back(entry.first);
  return names;
}

void SetDatabaseClock(std::function<TDateTime()> clock) {
  TDatabaseOwnerServices& s = OwnerServices();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Clock = std::move(clock);
}

TDateTime DatabaseNow() {
  std::function<TDateTime()> clock;
  {
    TDatabaseOwnerServices& s = OwnerServices();
    std::lock_guard<std::mutex> guard(s.Lock);
    clock = s.Clock;
  }
  // Runs outside the lock, so a clock may itself call SetDatabaseClock without deadlocking.
  return clock ? clock() : Now();
}
