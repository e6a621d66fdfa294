// A module for the loader tests: one export by name, one by ordinal.
extern "C" int kx_test_add(int a, int b) { return a + b; }
extern "C" int kx_ordinal_3() { return 3; }
