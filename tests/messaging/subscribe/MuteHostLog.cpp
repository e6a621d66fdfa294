// The host log library of a broken installation (libdolmirant.so in a
// folder of its own): it loads, and exports no "kxwritelog".
