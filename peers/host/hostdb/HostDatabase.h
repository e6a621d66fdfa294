// The trading host's database as the task sees it: every table and column
// its statements read or write, with the types they are read as. Other
// columns of the host's real tables are left out.
#pragma once

#include <string>
#include <vector>

// The CREATE TABLE statements, one per table, and the indexes the task relies on.
const std::vector<std::string>& HostDatabaseSchema();

// "Provider=SQLite;Data Source=<path>".
std::string HostConnectionString(const std::string& path);

// Creates a fresh database file at path (an existing file is replaced) with
// every table of the schema, empty, and returns its connection string.
std::string CreateHostDatabase(const std::string& path);
