// Named mappings: the creator's data is read through a read-only open; an
// object open to group or others, or planted by someone else, is absent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/win/Windows.h"

namespace {

std::string UniqueName(const char* stem) { return std::string(stem) + "-" + std::to_string(getpid()); }

// A shared-memory object made behind the mapping calls' back, as another
// program could.
class TPlantedObject {
 public:
  TPlantedObject(const std::string& name, mode_t mode, uid_t owner = geteuid()) : FPath("/kx_" + name) {
    const int fd = shm_open(FPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(fchmod(fd, mode), 0);
    Owned = fchown(fd, owner, static_cast<gid_t>(-1)) == 0;
    EXPECT_EQ(ftruncate(fd, 4096), 0);
    close(fd);
  }
  ~TPlantedObject() { shm_unlink(FPath.c_str()); }
  bool Owned = false;  // the owner could be set (another user needs root)

 private:
  std::string FPath;
};

}  // namespace

TEST(SharedMemory, CreatorsDataIsReadThroughReadOnlyOpen) {
  const std::string name = UniqueName("conn");
  HANDLE created = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, name.c_str());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  char* writable = static_cast<char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(writable, nullptr);
  std::strcpy(writable, "Provider=SQLite;Data Source=host.db");

  HANDLE opened = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_NE(opened, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(view, "Provider=SQLite;Data Source=host.db");
  EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 1 << 20), nullptr);  // past the end

  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(writable));
  CloseHandle(opened);
  CloseHandle(created);  // the creator's close removes the name
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(SharedMemory, ViewOfReadOnlyOpenCannotWrite) {
  const std::string name = UniqueName("ro");
  HANDLE created = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
  ASSERT_NE(created, nullptr);
  HANDLE opened = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_NE(opened, nullptr);
  void* view = MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // Asking the kernel to make the page writable fails for a read-only descriptor.
  EXPECT_NE(mprotect(view, 64, PROT_READ | PROT_WRITE), 0);
  UnmapViewOfFile(view);
  CloseHandle(opened);
  CloseHandle(created);
}

TEST(SharedMemory, ObjectOpenToGroupOrOthersCountsAsAbsent) {
  const struct {
    mode_t mode;
    bool present;
    bool adoptable;  // CreateFileMapping may open it for writing
  } cases[] = {{0600, true, true},   {0400, true, false},  {0640, false, false},
               {0604, false, false}, {0644, false, false}, {0666, false, false}};
  for (const auto& c : cases) {
    const std::string name = UniqueName("mode") + "-" + std::to_string(c.mode);
    TPlantedObject planted(name, c.mode);
    HANDLE opened = OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str());
    EXPECT_EQ(opened != nullptr, c.present) << std::oct << c.mode;
    if (opened) {
      CloseHandle(opened);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
    // Creating under a name someone left open to others must not adopt it.
    HANDLE adopted = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
    if (c.adoptable || !c.present) {
      EXPECT_EQ(adopted != nullptr, c.adoptable) << std::oct << c.mode;
    }
    if (adopted) CloseHandle(adopted);
  }
}

TEST(SharedMemory, ObjectOfAnotherUserCountsAsAbsent) {
  const std::string name = UniqueName("foreign");
  TPlantedObject planted(name, 0600, geteuid() == 0 ? 65534 : geteuid() + 1);
  if (!planted.Owned) GTEST_SKIP() << "giving an object to another user needs root";
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str()), nullptr);
}

TEST(SharedMemory, NamesAreMadeSafeForTheObjectNamespace) {
  const std::string name = UniqueName("Global\\conn/../x y");
  HANDLE created = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name.c_str());
  ASSERT_NE(created, nullptr);
  std::string expected = "/kx_Global_conn_.._x_y-" + std::to_string(getpid());
  const int fd = shm_open(expected.c_str(), O_RDONLY, 0);
  EXPECT_GE(fd, 0) << expected;
  if (fd >= 0) close(fd);
  CloseHandle(created);
}
