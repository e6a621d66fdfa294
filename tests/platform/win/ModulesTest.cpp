// Modules come from the module folder only; exports by name and ordinal; the
// main program's own exports; module and host paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"

// Loads a small test library through the Windows-style module calls and looks up functions in it
// and in the test program itself. This function is the program's own export, found below as
// ordinal 7; C linkage keeps its name unmangled for the lookup. The module folder and the host
// path are process-wide, so the tests that change them put them back and check that.
extern "C" int kx_ordinal_7() { return 7; }

namespace {

using TAdd = int (*)(int, int);
using TNumber = int (*)();

constexpr const char* kModule = "kxwintestmod.dll";

}  // namespace

// "kxwintestmod.dll" is served by libkxwintestmod.so in the module folder. MAKEINTRESOURCE passes
// the ordinal 3 in place of a name pointer. One load is matched by one free, after which the
// handle lookup finds nothing.
TEST(Modules, LoadsLibFromTheModuleFolderAndFindsExportsByNameAndOrdinal) {
  HMODULE module = LoadLibrary(kModule);
  ASSERT_NE(module, nullptr) << GetModuleFolder();
  EXPECT_EQ(GetModuleHandle(kModule), module);
  auto add = reinterpret_cast<TAdd>(GetProcAddress(module, "kx_test_add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  auto third = reinterpret_cast<TNumber>(GetProcAddress(module, MAKEINTRESOURCE(3)));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third(), 3);
  EXPECT_EQ(GetProcAddress(module, "kx_missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetModuleFileName(module), GetModuleFolder() + "libkxwintestmod.so");
  EXPECT_EQ(GetModuleFileNameOf(reinterpret_cast<const void*>(add)), GetModuleFolder() + "libkxwintestmod.so");
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandle(kModule), nullptr);
}

// Case and a missing ".dll" make no difference. The count goes 1, 2 with the loads and 1, 0 with
// the frees; GetModuleHandle does not raise it, or the module would still be there after the
// second free. A third free is refused.
TEST(Modules, NamesCompareWithoutCaseAndLoadsAreCounted) {
  HMODULE first = LoadLibrary("KxWinTestMod.DLL");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadLibrary("kxwintestmod"), first);
  EXPECT_EQ(GetModuleHandle("KXWINTESTMOD.dll"), first);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandle(kModule), first);  // one load is left
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandle(kModule), nullptr);
  EXPECT_FALSE(FreeLibrary(first));
}

TEST(Modules, NamesWithAFolderOrOutsideTheModuleFolderAreNotLoaded) {
  const std::string folder = GetModuleFolder();
  // The full path names a file that does exist in the module folder, and is still refused: only a
  // bare file name is accepted.
  const std::string refused[] = {"../kxwintestmod.dll", "/tmp/kxwintestmod.dll", "sub\\kxwintestmod.dll",
                                 folder + "libkxwintestmod.so", "", "..", ".dll"};
  for (const std::string& name : refused) {
    EXPECT_EQ(LoadLibrary(name.c_str()), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
  }
  const std::string empty = NewTestSubfolder("kxwin-modules");
  // NewTestSubfolder's path ends in "/"; the setter adds it again when it is left off. With the
  // search moved to an empty folder, the module that loaded before is no longer found.
  SetModuleFolder(empty.substr(0, empty.size() - 1));  // named without its "/"
  EXPECT_EQ(GetModuleFolder(), empty);
  EXPECT_EQ(LoadLibrary(kModule), nullptr);
  SetModuleFolder("");
  rmdir(empty.c_str());
  EXPECT_EQ(GetModuleFolder(), folder);
}

TEST(Modules, MainProgramGivesOnlyItsOwnExports) {
  HMODULE main = GetModuleHandle(nullptr);
  ASSERT_NE(main, nullptr);
  auto seventh = reinterpret_cast<TNumber>(GetProcAddress(main, MAKEINTRESOURCE(7)));
  ASSERT_NE(seventh, nullptr);
  EXPECT_EQ(seventh(), 7);
  EXPECT_EQ(GetProcAddress(main, "malloc"), nullptr);  // the C library's, not the program's
  EXPECT_EQ(GetModuleFileNameOf(reinterpret_cast<const void*>(&kx_ordinal_7)), GetHostExePath());
}

// The folder is the path up to and including its last "/", so "/opt/host/vobhost" gives
// "/opt/host/". The module folder follows the pretended path too.
TEST(Modules, HostExecutablePathAndFolderCanBePretended) {
  const std::string real = GetHostExePath();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.front(), '/');
  EXPECT_EQ(GetHostExeFolder(), real.substr(0, real.rfind('/') + 1));
  SetHostExePath("/opt/host/vobhost");
  EXPECT_EQ(GetHostExeFolder(), "/opt/host/");
  EXPECT_EQ(GetModuleFolder(), "/opt/host/");
  EXPECT_EQ(GetModuleFileName(nullptr), "/opt/host/vobhost");
  SetHostExePath("");
  EXPECT_EQ(GetHostExePath(), real);
}
