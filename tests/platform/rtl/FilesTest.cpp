#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"
#include "tests/platform/rtl/MessageOf.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Appends land at the end, across a close and a reopen; size, rename and
// the failures read as the callers expect them.
TEST(FilesTest, AppendSizeRenameAndTheirFailures) {
  const std::string path = TestTempFolder() + "files_test.log";
  const std::string moved = TestTempFolder() + "files_test_1.log";
  EXPECT_EQ(FileSizeOf(path), -1);
  {
    TAppendFile file;
    file.Open(path);
    std::string data = "first\r\n";
    file.Append(data);
    EXPECT_TRUE(data.empty());
    file.Close();
    file.Open(path);
    data = "second\r\n";
    file.Append(data);
    EXPECT_EQ(file.Size(), 15);
  }
  EXPECT_EQ(Contents(path), "first\r\nsecond\r\n");
  EXPECT_EQ(FileSizeOf(path), 15);

  RenameFile(path, moved);
  EXPECT_EQ(FileSizeOf(path), -1);
  EXPECT_EQ(Contents(moved), "first\r\nsecond\r\n");

  const std::string nowhere = TestTempFolder() + "missing/x.log";
  EXPECT_EQ(MessageOf([&] { RenameFile(path, moved); }),
            "Cannot rename file \"" + path + "\". No such file or directory");
  EXPECT_EQ(MessageOf([&] { TAppendFile().Open(nowhere); }),
            "Cannot open file \"" + nowhere + "\". No such file or directory");
  EXPECT_EQ(MessageOf([] { TAppendFile().Size(); }).rfind("Cannot read size of", 0), 0u);
}

TEST(FilesTest, RandomBytesFillTheWholeBuffer) {
  // Two 64-byte draws agreeing, or one ending in 16 zero bytes, would be a
  // fault, not chance.
  unsigned char a[64] = {}, b[64] = {};
  RandomBytes(a, sizeof a, "no random bytes");
  RandomBytes(b, sizeof b, "no random bytes");
  EXPECT_NE(std::string(a, a + 64), std::string(b, b + 64));
  EXPECT_NE(std::string(a + 48, a + 64), std::string(16, '\0'));
}
