// The task library in a module folder without the host function library:
// the load step keeps the failure and initvobreporttask reports it. A process
// of its own, since the task library loads once per process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "peers/host/vobhost/TaskHost.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"

namespace {

TEST(LibraryLoad, AMissingHostFunctionLibraryIsReportedByInit) {
  const std::string folder = NewTestSubfolder("kx-load");
  const std::string built = GetModuleFolder();
  ASSERT_EQ(symlink((built + "libvobreporttask.so").c_str(), (folder + "libvobreporttask.so").c_str()), 0);
  SetModuleFolder(folder);
  {
    TTaskHost host("Provider=SQLite;Data Source=" + folder + "host.db");
    EXPECT_EQ(host.Init(), 0);
    EXPECT_EQ(host.Info().TaskObject, nullptr);
    ASSERT_EQ(host.Notices().size(), 1u);
    EXPECT_EQ(host.Notices()[0].Level, 6);
    EXPECT_EQ(host.Notices()[0].Text, "DLL [ q5pubfunc.dll ] 加载失败！");
  }
  SetModuleFolder(built);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
