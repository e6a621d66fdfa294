// What the owner of a database (the host) sets up for every connection to it:
// its stored procedures and the clock behind sysdate.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/data/DbSession.h"
#include "platform/rtl/DateTime.h"

// A stored procedure: runs on the caller's connection with the call's input
// values and gives the value of its output. An Exception it raises fails the
// call with the exception's message.
using TStoredProcedure = std::function<Variant(TDbSession& session, const std::vector<Variant>& inputs)>;

// Registers (or replaces) the procedure `name` (letters, digits and "_") for
// every connection opened in this process; statements on a connection may
// also call it as a function.
void RegisterStoredProcedure(const std::string& name, TStoredProcedure procedure);
void UnregisterStoredProcedure(const std::string& name);
// For providers: the procedure of that name (empty when none), and all names.
TStoredProcedure FindStoredProcedure(const std::string& name);
std::vector<std::string> StoredProcedureNames();

// The database clock read by sysdate; an empty function restores the default,
// the process's local time.
void SetDatabaseClock(std::function<TDateTime()> clock);
TDateTime DatabaseNow();
