// One open database connection of a provider. Statements are written in the
// host database's dialect (Oracle); the provider translates what it must.
// Values are always bound, never pasted into a statement's text.
//
// Threads: a session and the cursors it opened are used by one thread at a
// time and must not be shared without a lock of the user's: a call's result
// (rows changed, the error text) is the connection's last, whoever ran it.
// Sessions of the same file may run on different threads at once. The stored
// procedures and the database clock of DatabaseServices.h may be used from
// any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "platform/rtl/Variant.h"

// A bound value: a named placeholder (:name, @name) takes the value of the
// same name (without regard to case); a positional one ("?", "?N") the value
// at its place among the statement's placeholders (named ones counted once,
// at their first appearance), whatever its name.
struct TDbParam {
  TDbParam(Variant value) : Value(std::move(value)) {}
  TDbParam(std::string name, Variant value) : Name(std::move(name)), Value(std::move(value)) {}
  std::string Name;
  Variant Value;
};
using TDbParams = std::vector<TDbParam>;

// Every failure raises Exception with the provider's message.
class TDbSession {
 public:
  virtual ~TDbSession() = default;
  // One statement that gives rows; all of them are read.
  virtual TDbRows Query(const std::string& sql, const TDbParams& params) = 0;
  // The same, read one row at a time; the cursor must go before the session.
  virtual std::unique_ptr<TDbCursor> OpenCursor(const std::string& sql, const TDbParams& params) = 0;
  // One statement without rows; gives the number of rows it changed.
  virtual int Execute(const std::string& sql, const TDbParams& params) = 0;
  // Runs the stored procedure `name` with its input values; gives the value
  // of its (first) output.
  virtual Variant CallProcedure(const std::string& name, const std::vector<Variant>& inputs) = 0;
};

// Opens the connection a connection string names: "Provider=SQLite;Data
// Source=<file>" opens an existing database file. Raises for an unknown
// provider, a missing file or a connection string without a provider.
std::unique_ptr<TDbSession> OpenDbSession(const std::string& connectionString);
