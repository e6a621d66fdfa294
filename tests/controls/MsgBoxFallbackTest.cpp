// A program of its own: the skinned library, once loaded, stays loaded.
#include <gtest/gtest.h>

#include "controls/Kxutils.h"
#include "controls/uMsgBoxPublic.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"

namespace {

TEST(PromptBox, SkinnedHostWithoutTheSkinnedLibraryGetsTheOrdinaryBox) {
  // An unreachable host counts as skinned, but the module folder holds no library, so the queued
  // IDNO must come back through the ordinary box.
  TTestDriver driver;
  const std::string savedHost = GetHostExePath();
  SetHostExePath("/nonexistent/host/vobhost");
  SetModuleFolder("/nonexistent/modules/");
  EXPECT_TRUE(HostSkinEnabled());
  EXPECT_EQ(LoadMessageBoxLibrary(), nullptr);
  driver.QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(ShowPromptBox("无法连接", "提示", MB_YESNO), IDNO);
  SetModuleFolder("");
  SetHostExePath(savedHost);
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "无法连接");
  // Proves the library was not loaded from elsewhere, which would make the fallback above
  // meaningless.
  EXPECT_EQ(GetModuleHandle("kxmessagebox.dll"), nullptr);
}

}  // namespace
