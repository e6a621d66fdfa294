// The temporary folder of a test process: a folder of its own under $TMPDIR
// (/tmp when unset), made private to the user on first use and removed with
// everything in it, SQLite's journal and WAL files included, when the
// process that made it exits. A child forked from that process leaves it.
#pragma once

#include <string>

// The folder's path, ending with "/". Raises Exception when it cannot be
// made.
const std::string& TestTempFolder();

// A new folder inside TestTempFolder() whose name begins with prefix; its
// path, ending with "/". Raises Exception when it cannot be made.
std::string NewTestSubfolder(const std::string& prefix);
