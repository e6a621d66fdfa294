// The one rule by which the task tells trading hosts apart.
#pragma once

#include <initializer_list>
#include <string>

// The host executable's file name in lower case without a ".exe" extension:
// a host is known by the same name whether its file carries the Windows
// extension or not ("/opt/Dudavi.EXE" and "/opt/dudavi" both give "dudavi").
std::string HostExeName();

// True when HostExeName() is one of Names, each given in lower case without
// an extension.
bool HostExeIs(std::initializer_list<const char*> Names);
