#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "host_services/uConnectionString.h"
#include "host_services/uHostProtocol.h"
#include "platform/rtl/SysUtils.h"
#include "tests/host_services/hostdata/HostWindowFixture.h"

namespace {

// A block number no other test process uses at the same time.
int UniqueBlockNumber() { return static_cast<int>(getpid() % 1000000) + 1000; }

class ConnectionStringTest : public ::testing::Test {
 protected:
  // A host block of `size` bytes holding `bytes`.
  void Publish(const std::string& bytes, DWORD size = 2049) {
    const std::string name = "OraConnectionStringShareMem" + IntToStr(Block);
    Mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
    ASSERT_NE(Mapping, nullptr);
    void* view = MapViewOfFile(Mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    ASSERT_NE(view, nullptr);
    std::memcpy(view, bytes.data(), std::min<size_t>(bytes.size(), size));
    UnmapViewOfFile(view);
    Host.BlockNumber = Block;
  }
  void TearDown() override {
    // A named block lives while a handle to it is open, so the handle is kept until here and not
    // closed in Publish. It stays null in tests that publish nothing.
    if (Mapping) CloseHandle(Mapping);
  }
  THostWindow Host;
  // At least 1000, so it is never the 0 that selects the buffer request.
  int Block = UniqueBlockNumber();
  HANDLE Mapping = nullptr;
};

TEST_F(ConnectionStringTest, BlockZeroAsksForTheBuffer) {
  Host.BlockNumber = 0;
  Host.BufferText = "Provider=SQLite;Data Source=/tmp/host.db";
  EXPECT_EQ(GetConnectionString(), "Provider=SQLite;Data Source=/tmp/host.db");
  EXPECT_EQ(Host.ConnStrRequests, 1);
}

TEST_F(ConnectionStringTest, SharedBlockTextEndsAtTheFirstNul) {
  // 32 bytes of text, the NUL, 4 of junk and the literal's own terminator make 38. Without the
  // explicit length the string would end at the first NUL and the junk would never reach the
  // block.
  Publish(std::string("Provider=SQLite;Data Source=a.db\0junk", 38));
  EXPECT_EQ(GetConnectionString(), "Provider=SQLite;Data Source=a.db");
  EXPECT_EQ(Host.ConnStrRequests, 0);
}

TEST_F(ConnectionStringTest, SharedBlockWithoutNulGivesAll2049Bytes) {
  Publish(std::string(2049, 'x'));
  EXPECT_EQ(GetConnectionString(), std::string(2049, 'x'));
}

TEST_F(ConnectionStringTest, MissingBlockGivesAnEmptyText) {
  Host.BlockNumber = Block;
  EXPECT_EQ(GetConnectionString(), "");
}

TEST_F(ConnectionStringTest, BlockOthersMayWriteCountsAsMissing) {
  const std::string name = "/kx_OraConnectionStringShareMem" + IntToStr(Block);
  const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  // The umask would reduce a mode given to shm_open, so the write bits for group and others are
  // set afterwards.
  ASSERT_EQ(fchmod(fd, 0666), 0);
  ASSERT_EQ(ftruncate(fd, 2049), 0);
  ASSERT_EQ(pwrite(fd, "Provider=SQLite;Data Source=evil.db", 35, 0), 35);
  close(fd);
  Host.BlockNumber = Block;
  EXPECT_EQ(GetConnectionString(), "");
  shm_unlink(name.c_str());
}

TEST_F(ConnectionStringTest, BlockTooSmallForAViewFailsWithStepAndNumber) {
  Publish("short", 100);
  try {
    GetConnectionString();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "GetConnectionString异常[errno=9][mtmainhandle=" + IntToStr(Block) +
                               "]:ConnectionString is null");
  }
}

// The error names the last step reached and the block number (-1 before the
// host has answered the first message).
TEST_F(ConnectionStringTest, FailedMessageNamesStepAndBlockNumber) {
  struct Case {
    UINT failOn;
    const char* expected;
  };
  const Case cases[] = {
      {WM_HOST_GET_SHAREMEM_ID, "GetConnectionString异常[errno=0][mtmainhandle=-1]:host refused"},
      {WM_HOST_GET_CONNSTR, "GetConnectionString异常[errno=6][mtmainhandle=0]:host refused"},
  };
  // The second case needs this 0: with any other number the buffer request that is to fail would
  // not be sent.
  Host.BlockNumber = 0;
  for (const Case& c : cases) {
    Host.FailOn = c.failOn;
    try {
      GetConnectionString();
      ADD_FAILURE() << "no error for " << c.failOn;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.expected);
    }
  }
}

TEST(SendHostWindowTextTest, SendsLevelAndTextToTheHostWindow) {
  THostWindow host;
  TTaskHostInfo info;
  info.HostWnd = host.Window();
  SendHostWindowText(&info, 6, "初始化连接消息服务器失败，任务停止");
  // Without a host record nothing is sent, so the count below stays at one.
  SendHostWindowText(nullptr, 5, "not sent");
  ASSERT_EQ(host.Notices.size(), 1u);
  EXPECT_EQ(host.Notices[0].first, 6);
  EXPECT_EQ(host.Notices[0].second, "初始化连接消息服务器失败，任务停止");
}

}  // namespace
