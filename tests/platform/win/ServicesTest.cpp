// Process-wide services: message box, beep, clipboard, key state, metrics,
// environment.
#include <gtest/gtest.h>

#include "platform/win/Windows.h"

// Exercises services whose state belongs to the whole process, so tests that install a message box
// service or press a key undo it before they end. Without an installed service the box's text and
// caption go to standard error, which the tests capture. The answer is then IDOK, even for a box
// with yes and no buttons.
TEST(MessageBox, DefaultWritesToStandardErrorAndAnswersOk) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, "disk full", "Report", MB_YESNO | MB_ICONERROR), IDOK);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("disk full"), std::string::npos);
  EXPECT_NE(shown.find("Report"), std::string::npos);
}

TEST(MessageBox, DefaultShowsGbkTextAsUtf8) {
  testing::internal::CaptureStderr();
  MessageBox(nullptr, "连接失败", "提示", MB_OK);  // GBK literals
  const std::string shown = testing::internal::GetCapturedStderr();
  // u8 literals are UTF-8 whatever encoding the compiler uses for plain ones, so they serve as the
  // expected bytes. The casts are needed because their characters are char8_t.
  const std::u8string text = u8"连接失败", caption = u8"提示";
  EXPECT_NE(shown.find(reinterpret_cast<const char*>(text.c_str())), std::string::npos) << shown;
  EXPECT_NE(shown.find(reinterpret_cast<const char*>(caption.c_str())), std::string::npos) << shown;
}

TEST(MessageBox, InstalledServiceSeesTheBoxAndGivesTheAnswer) {
  std::string text, caption;
  UINT flags = 0;
  // The service writes to locals of this test, so it must be removed before they go out of scope.
  SetMessageBoxService([&](HWND, const std::string& t, const std::string& c, UINT f) {
    text = t;
    caption = c;
    flags = f;
    return IDNO;
  });
  EXPECT_EQ(MessageBox(nullptr, "Stop?", "Task", MB_YESNO), IDNO);
  EXPECT_EQ(text, "Stop?");
  EXPECT_EQ(caption, "Task");
  EXPECT_EQ(flags, MB_YESNO);
  SetMessageBoxService(nullptr);
  testing::internal::CaptureStderr();
  // With the service gone the default answers again, and it accepts null for both text and
  // caption.
  EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OK), IDOK);
  testing::internal::GetCapturedStderr();
}

TEST(Services, BeepClipboardKeysAndMetricsAreProcessWide) {
  // Compared with an earlier reading because the count runs for the whole process and may not
  // start at 0.
  const int beeps = BeepCount();
  MessageBeep(MB_ICONWARNING);
  EXPECT_EQ(BeepCount(), beeps + 1);

  SetClipboardText("600000");
  EXPECT_EQ(GetClipboardText(), "600000");

  // Bit 0x8000 is set while the key is down. Key codes outside the table, such as -1 and 1000,
  // read as not pressed.
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  SetKeyDown(VK_SHIFT, true);
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(1000), 0);

  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  SetSystemMetric(SM_CXSCREEN, 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

// Letter keys carry the code of the capital, so 'A' gives 'a' without shift and 'A' with it.
// Return yields its own code as a character, while the arrow and F4 yield none. Each peek removes
// the WM_CHAR, leaving the queue empty for the next case.
TEST(Services, TranslateMessageTurnsKeysIntoCharactersWithShift) {
  const struct {
    WPARAM key;
    bool shift;
    WPARAM ch;  // 0: no WM_CHAR
  } cases[] = {{'A', false, 'a'}, {'A', true, 'A'}, {'7', false, '7'}, {VK_RETURN, false, VK_RETURN},
               {VK_LEFT, false, 0}, {VK_F4, true, 0}};
  for (const auto& c : cases) {
    SetKeyDown(VK_SHIFT, c.shift);
    MSG key{nullptr, WM_KEYDOWN, c.key, 0, 0};
    TranslateMessage(&key);
    MSG msg;
    const bool got = PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(got, c.ch != 0) << c.key;
    if (got) {
      EXPECT_EQ(msg.message, WM_CHAR);
      EXPECT_EQ(msg.wParam, c.ch);
    }
  }
  SetKeyDown(VK_SHIFT, false);
}

// A variable that is not set reads as an empty text. A name with "=" is refused, since that sign
// separates name from value in the environment.
TEST(Services, EnvironmentVariables) {
  EXPECT_TRUE(SetEnvironmentVariable("KX_WIN_TEST_VAR", "value"));
  EXPECT_EQ(GetEnvironmentVariable("KX_WIN_TEST_VAR"), "value");
  EXPECT_EQ(GetEnvironmentVariable("KX_WIN_TEST_ABSENT"), "");
  EXPECT_FALSE(SetEnvironmentVariable("BAD=NAME", "x"));
}
