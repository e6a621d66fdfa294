// The local address library: an address text of the asked family.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

extern "C" int get_ip(int family, char* address, char* reserved);

namespace {

TEST(AddressLibrary, AnswersAnAddressOfTheFamily) {
  struct Case {
    int family, af;
  } cases[] = {{4, AF_INET}, {6, AF_INET6}};
  for (const Case& c : cases) {
    char address[257] = {}, reserved[257] = {};
    ASSERT_EQ(get_ip(c.family, address, reserved), 0);
    unsigned char parsed[16];
    EXPECT_EQ(inet_pton(c.af, address, parsed), 1) << address;
    EXPECT_EQ(reserved[0], '\0');
  }
}

TEST(AddressLibrary, AnUnknownFamilyIsRefusedAndLeavesTheBuffer) {
  char address[257] = "untouched";
  EXPECT_EQ(get_ip(5, address, nullptr), -1);
  EXPECT_STREQ(address, "untouched");
}

}  // namespace
