#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Gbk.h"
#include "platform/rtl/SysUtils.h"

TEST(Text, TrimRemovesControlCharacters) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("   "), "");
}

TEST(Text, QuotedStrDoublesQuotes) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
}

TEST(Text, SplitTextKeepsEmptyPartsAndDoubleByteCharacters) {
  const struct {
    const char* text;
    char separator;
    std::vector<std::string> parts;
  } cases[] = {
      {"", '|', {""}},
      {"a", '|', {"a"}},
      {"a||b|", '|', {"a", "", "b", ""}},
      {"\x81|x|y", '|', {"\x81|x", "y"}},  // "|" is the trail byte of the first character
      {"x\x02y", '\x02', {"x", "y"}},
      {"x\x81", ';', {"x\x81"}},  // a lead byte at the end stands alone
  };
  for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.separator), c.parts) << c.text;
}

TEST(Gbk, CaseMappingSkipsTrailBytes) {
  // "测" is 0xB2 0xE2; a trail byte in the ASCII letter range must stay.
  const std::string mixed = std::string("a\x81") + "a" + "b";  // 0x81 0x61 is one character
  EXPECT_EQ(AnsiUpperCase(mixed), std::string("A\x81") + "aB");
  EXPECT_TRUE(IsTrailByte(mixed, 2));
  EXPECT_FALSE(IsTrailByte(mixed, 3));
  EXPECT_EQ(CharCount(mixed), 3u);
}

TEST(Gbk, RoundTripThroughUtf8) {
  const std::string gbk = "测试数据";  // compiled to GBK
  EXPECT_EQ(gbk.size(), 8u);
  EXPECT_EQ(GbkToUtf8(gbk), "\xE6\xB5\x8B\xE8\xAF\x95\xE6\x95\xB0\xE6\x8D\xAE");
  EXPECT_EQ(Utf8ToGbk(GbkToUtf8(gbk)), gbk);
}

TEST(Paths, FileNameParts) {
  EXPECT_EQ(ExtractFilePath("/a/b/host"), "/a/b/");
  EXPECT_EQ(ExtractFileName("/a/b/host.exe"), "host.exe");
  EXPECT_EQ(ChangeFileExt("/a/b.c/host", ".ini"), "/a/b.c/host.ini");
  EXPECT_EQ(ChangeFileExt("/a/host.exe", ".ini"), "/a/host.ini");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
}
