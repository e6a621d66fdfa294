// One open database connection of a provider. Statements are written in the
// host database's dialect (Oracle); the provider translates what it must.
// Values are always bound, never pasted into a statement's text.
//
// Threads: a session may be called from several threads at once. Each call
// (Query, Execute, CallProcedure, a cursor's Next) runs whole under the
// session's own lock, so its rows, its count of changed rows and its error
// are its own. A cursor belongs to one thread at a time; calls made on the
// session between two of its rows may or may not show in the rows after.
// Sessions of one file may run at once: a statement or procedure call that
// writes waits up to 10 s for another session's write to end, then fails
// with dfLocked. The stored procedures and the database clock of
// DatabaseServices.h may be used from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

// Why the database refused, for a caller that tells the user the cause.
enum class TDbFault : uint8_t {
  dfOther,     // the statement's own fault: no such table, a constraint, ...
  dfReadOnly,  // the file cannot be written
  dfLocked,    // another connection held the lock past the wait
  dfCorrupt,   // the file is damaged or is no database
};

// A failure of the provider: the message in its own words, and the fault.
class EDatabaseError : public Exception {
 public:
  EDatabaseError(std::string message, TDbFault fault) : Exception(std::move(message)), FFault(fault) {}
  TDbFault Fault() const { return FFault; }

 private:
  TDbFault FFault;
};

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

// A failure of the database raises EDatabaseError; one of the session's
// own (a missing value, two statements in one text) raises Exception.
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
