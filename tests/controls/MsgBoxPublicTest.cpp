/*
 * Checks which message box ShowPromptBox uses and how it masks database errors. The program plays
 * the host by exporting the skin query, whose answer the tests set through HostSkinAnswer. The
 * driver answers and records ordinary and skinned boxes alike, so the tests tell them apart by the
 * library's own counter, read before and after each prompt.
 */
#include "controls/uMsgBoxPublic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "controls/Kxutils.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"
#include "tests/controls/ScopedEnvironment.h"

namespace {
// Returned by kxGetSkinValues below. That function stands outside the unnamed namespace because it
// would have internal linkage inside it.
uint8_t HostSkinAnswer = 0;
}

// The host executable's skin query: this program stands for the host.
extern "C" uint8_t kxGetSkinValues() { return HostSkinAnswer; }

namespace {

constexpr uint32_t kPromptFlags = MB_ICONINFORMATION | MB_TOPMOST;

// The count keeps growing across tests, so callers compare differences. It is -1 when the entry
// point is absent, and then a check for one more box fails.
int SkinnedBoxesShown() {
  HMODULE library = LoadLibrary("kxmessagebox.dll");
  auto count = reinterpret_cast<int32_t (*)()>(GetProcAddress(library, "KxMessageBoxShownCount"));
  return count ? count() : -1;
}

// Pretends the host executable is somewhere it cannot be loaded from; the
// modules stay where they are.
class ScopedHostPath {
 public:
  explicit ScopedHostPath(const std::string& path) : FSaved(GetHostExePath()) {
    // The module folder is read and fixed before the host path changes, so the skinned library can
    // still be found afterwards.
    SetModuleFolder(GetModuleFolder());
    SetHostExePath(path);
  }
  ~ScopedHostPath() {
    SetHostExePath(FSaved);
    SetModuleFolder("");
  }

 private:
  std::string FSaved;
};

TEST(PromptBox, HostWithoutSkinsUsesTheApplicationBox) {
  TTestDriver driver;
  HostSkinAnswer = 0;
  driver.QueueMessageBoxAnswer(IDCANCEL);
  const int skinned = SkinnedBoxesShown();
  EXPECT_FALSE(HostSkinEnabled());
  EXPECT_EQ(ShowPromptBox("请输入数量", "提示信息", kPromptFlags), IDCANCEL);
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "请输入数量");
  EXPECT_EQ(driver.MessageBoxes()[0].Caption, "提示信息");
  EXPECT_EQ(driver.MessageBoxes()[0].Flags, kPromptFlags);
  EXPECT_EQ(SkinnedBoxesShown(), skinned);
}

TEST(PromptBox, SkinnedHostUsesTheSkinnedLibraryAndItsAnswer) {
  TTestDriver driver;
  HostSkinAnswer = 1;
  driver.QueueMessageBoxAnswer(IDYES);
  const int skinned = SkinnedBoxesShown();
  EXPECT_TRUE(HostSkinEnabled());
  EXPECT_EQ(ShowPromptBox("确定吗", "提示", kPromptFlags), IDYES);
  EXPECT_EQ(SkinnedBoxesShown(), skinned + 1);
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "确定吗");
  EXPECT_EQ(driver.MessageBoxes()[0].Caption, "提示");
  EXPECT_EQ(driver.MessageBoxes()[0].Flags, kPromptFlags);
  // The answer is shared by the whole program and would otherwise carry over into later tests.
  HostSkinAnswer = 0;
}

TEST(PromptBox, UnloadableHostGivesSkinnedPrompts) {
  TTestDriver driver;
  HostSkinAnswer = 0;
  const int skinned = SkinnedBoxesShown();
  ScopedHostPath host("/nonexistent/host/vobhost");
  EXPECT_TRUE(HostSkinEnabled());
  ShowPromptBox("a", "b", kPromptFlags);
  EXPECT_EQ(SkinnedBoxesShown(), skinned + 1);
  EXPECT_EQ(driver.MessageBoxes().size(), 1u);
}

TEST(PromptBox, MasksStatementErrorsWhenTheSiteAsks) {
  // Masking needs both the letters ora and a statement word, in either order and any case.
  // ORA-12541 has no statement word and the question about deleting rows has no ora, so both stay
  // readable.
  const struct {
    const char* text;
    bool masked;
  } cases[] = {
      {"ORA-00942: table or view does not exist, SeLeCt * from t", true},
      {"ora-00001 on INSERT", true},
      {"update failed: Ora error", true},
      {"ORA-12541: no listener", false},
      {"delete the selected rows?", false},
      {"", false},
  };
  {
    ScopedEnvironment site("Q57-SYS-63221", "1");
    for (const auto& c : cases)
      EXPECT_EQ(MaskSqlErrorText(c.text), c.masked ? "执行语句失败" : c.text) << c.text;
    TTestDriver driver;
    // Shows that the prompt itself applies the mask, not just the function called above.
    ShowPromptBox(cases[0].text, "提示信息", kPromptFlags);
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver.MessageBoxes()[0].Text, "执行语句失败");
  }
  for (const char* value : {"", "0", "yes"}) {
    ScopedEnvironment site("Q57-SYS-63221", value);
    for (const auto& c : cases) EXPECT_EQ(MaskSqlErrorText(c.text), c.text) << value;
  }
}

}  // namespace
