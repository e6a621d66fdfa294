// The current user's registry on an ini-style file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"

namespace {

// Gives each test a registry file in a folder of its own, by pointing KX_REGISTRY_FILE at it
// before a TRegistry is made. Tests write through TRegistry and check the outcome through its read
// calls or as raw text from FileText. TearDown clears the variable and deletes the file before the
// folder, since rmdir removes only empty folders. The last test does without this fixture, because
// it checks the path used when the variable is not set.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = NewTestSubfolder("kxwin-registry");
    SetEnvironmentVariable("KX_REGISTRY_FILE", FFolder + "registry.ini");
  }
  void TearDown() override {
    unsetenv("KX_REGISTRY_FILE");
    std::remove((FFolder + "registry.ini").c_str());
    rmdir(FFolder.c_str());
  }
  // Reads the file anew at each call. Tests call it while a TRegistry still has its key open, so
  // it also shows that changes reach the file at once. A file that does not exist gives an empty
  // text.
  std::string FileText() const {
    std::ifstream in(FFolder + "registry.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string FFolder;
};

}  // namespace

TEST_F(RegistryTest, WrittenValueIsReadBackByAnotherInstance) {
  {
    TRegistry registry;
    // The second argument says whether a missing key may be created, so the same path fails first
    // and then succeeds.
    EXPECT_FALSE(registry.OpenKey("\\Software\\Dudavi\\Login", false));
    ASSERT_TRUE(registry.OpenKey("\\Software\\Dudavi\\Login", true));
    registry.WriteString("DisableEncrypt", "Yes");
    // A value may contain "=": the line "User=a=b" is split at its first one, giving back "a=b".
    registry.WriteString("User", "a=b");
  }
  EXPECT_EQ(FileText(), "[Software\\Dudavi\\Login]\nDisableEncrypt=Yes\nUser=a=b\n");
  TRegistry registry;
  // Keys and value names are found whatever their case, and a closing backslash is ignored.
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\SOFTWARE\\dudavi\\login\\"));
  EXPECT_TRUE(registry.ValueExists("disableencrypt"));
  EXPECT_EQ(registry.ReadString("DISABLEENCRYPT"), "Yes");
  EXPECT_EQ(registry.ReadString("User"), "a=b");
  EXPECT_EQ(registry.ReadString("Absent"), "");
  EXPECT_FALSE(registry.ValueExists("Absent"));
}

TEST_F(RegistryTest, KeysNestAndRelativePathsFollowTheOpenKey) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Kx", true));
  // Without a leading backslash the path continues from the open key, giving
  // \Software\Kx\Task\Report.
  ASSERT_TRUE(registry.OpenKey("Task\\Report", true));
  registry.WriteString("Interval", "5");
  registry.CloseKey();
  EXPECT_TRUE(registry.KeyExists("\\Software\\Kx\\Task\\Report"));
  EXPECT_TRUE(registry.KeyExists("\\Software\\Kx\\Task"));  // a parent exists through its children
  // Names match by whole path parts, so the beginning of "Task" is not a key.
  EXPECT_FALSE(registry.KeyExists("\\Software\\Kx\\Tas"));
  EXPECT_TRUE(registry.DeleteKey("\\Software\\Kx\\Task"));
  EXPECT_FALSE(registry.KeyExists("\\Software\\Kx\\Task\\Report"));
  EXPECT_TRUE(registry.KeyExists("\\Software\\Kx"));
}

// A write throws both with no key open and with a key opened for reading, while DeleteValue
// reports the refusal by returning false. The value stays "v".
TEST_F(RegistryTest, ReadOnlyAndClosedKeysRefuseWrites) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Kx", true));
  registry.WriteString("Name", "v");
  registry.CloseKey();
  EXPECT_THROW(registry.WriteString("Name", "w"), Exception);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Kx"));
  EXPECT_THROW(registry.WriteString("Name", "w"), Exception);
  EXPECT_FALSE(registry.DeleteValue("Name"));
  EXPECT_EQ(registry.ReadString("Name"), "v");
}

// A line break would split the entry in two, and "=" in a name would move the point where name and
// value are separated. The section line is there already because opening the key created it.
TEST_F(RegistryTest, TextsThatWouldBreakTheFileAreRefused) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Kx", true));
  EXPECT_THROW(registry.WriteString("Name", "two\nlines"), Exception);
  EXPECT_THROW(registry.WriteString("a=b", "v"), Exception);
  EXPECT_THROW(registry.WriteString("", "v"), Exception);
  EXPECT_EQ(FileText(), "[Software\\Kx]\n");
}

// Writing "a" replaces the value of "A" but keeps the name's first spelling, hence "A=3". The
// second delete finds nothing and returns false.
TEST_F(RegistryTest, DeleteValueRemovesOnlyThatValue) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Kx", true));
  registry.WriteString("A", "1");
  registry.WriteString("B", "2");
  registry.WriteString("a", "3");  // same name, replaced
  EXPECT_TRUE(registry.DeleteValue("b"));
  EXPECT_FALSE(registry.DeleteValue("b"));
  EXPECT_EQ(FileText(), "[Software\\Kx]\nA=3\n");
}

TEST(RegistryFile, LivesInTheUsersConfigurationFolder) {
  const std::string savedHome = GetEnvironmentVariable("HOME");
  const std::string savedXdg = GetEnvironmentVariable("XDG_CONFIG_HOME");
  // This variable would override the folders tested here.
  unsetenv("KX_REGISTRY_FILE");
  SetEnvironmentVariable("XDG_CONFIG_HOME", "/x/config");
  EXPECT_EQ(GetRegistryFileName(), "/x/config/kx/registry.ini");
  unsetenv("XDG_CONFIG_HOME");
  SetEnvironmentVariable("HOME", "/home/u");
  EXPECT_EQ(GetRegistryFileName(), "/home/u/.config/kx/registry.ini");
  SetEnvironmentVariable("HOME", savedHome);
  // Set again only if it had a value before; otherwise it stays unset, as it was.
  if (!savedXdg.empty()) SetEnvironmentVariable("XDG_CONFIG_HOME", savedXdg);
}
