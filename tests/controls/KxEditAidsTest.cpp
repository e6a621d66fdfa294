#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/KxCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"

namespace {

// A shown form with a numeric edit that shows its numerals panel below it.
class KxEditAids : public testing::Test {
 protected:
  void SetUp() override {
    SetSystemMetric(SM_CXSCREEN, 1024);
    SetSystemMetric(SM_CYSCREEN, 768);
    Form.reset(CreateForm<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 300);
    Edit = new TKxEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 100, 20);
    Edit->SetTabStop(true);
    Edit->SetKind(TKxEditKind::heInteger);
    Edit->ShowBigNumber = true;
    Form->Show();
    Edit->SetFocus();
  }

  // Where the panel's top left corner goes below the edit.
  POINT BelowEdit() const {
    const POINT origin = Edit->ClientOrigin();
    return POINT{origin.x - GetSystemMetrics(SM_CXBORDER) - 1,
                 origin.y - GetSystemMetrics(SM_CYBORDER) + Edit->Height() - 1};
  }

  // maxLength below 0 keeps the kind's own.
  std::string Paste(TKxEditKind kind, bool commaUsed, const std::string& text, int selStart, int selLength,
                    const std::string& clip, int maxLength = -1) {
    Edit->SetKind(kind);
    if (maxLength >= 0) Edit->SetMaxLength(maxLength);
    Edit->CommaUsed = commaUsed;
    Edit->SetText(text);
    Edit->SetSelStart(selStart);
    Edit->SetSelLength(selLength);
    SetClipboardText(clip);
    Edit->Perform(WM_PASTE);
    return Edit->Text();
  }

  TTestDriver Driver;
  std::unique_ptr<TForm> Form;
  TKxEdit* Edit = nullptr;
};

TEST_F(KxEditAids, PanelShowsTheNumeralsBelowTheEdit) {
  Driver.PressKeys("1");
  Driver.PressKeys("2");
  TUnitPanel& panel = *Edit->BigNumberPanel;
  ASSERT_TRUE(panel.Visible());
  EXPECT_EQ(panel.Caption(), "壹拾贰");
  EXPECT_TRUE(IsWindowVisible(panel.Handle()));
  EXPECT_TRUE(GetWindowLongPtr(panel.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(panel.Left(), BelowEdit().x);
  EXPECT_EQ(panel.Top(), BelowEdit().y);
  EXPECT_EQ(panel.Width(), 100);     // never narrower than the edit
  EXPECT_EQ(panel.Height(), 12 + 5);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(panel.Perform(CM_HINTSHOW), 1);
}

TEST_F(KxEditAids, PanelStaysOnTheScreen) {
  Edit->SetText("12345678");  // 壹仟贰佰叁拾肆万伍仟陆佰柒拾捌: 15 characters
  const int wide = 15 * 12 + 5;
  SetSystemMetric(SM_CXSCREEN, BelowEdit().x + wide - 1);
  Edit->UpdateBigNumber();
  TUnitPanel& panel = *Edit->BigNumberPanel;
  EXPECT_EQ(panel.Width(), wide);
  EXPECT_EQ(panel.Left(), BelowEdit().x + Edit->Width() - wide - 1);
  EXPECT_EQ(panel.Top(), BelowEdit().y);
  SetSystemMetric(SM_CYSCREEN, BelowEdit().y + 10);
  Edit->UpdateBigNumber();
  EXPECT_EQ(panel.Top(), BelowEdit().y - (Edit->Height() + panel.Height()));
}

TEST_F(KxEditAids, PanelHidesForEmptyTextsTextKindsAndLeaving) {
  TUnitPanel& panel = *Edit->BigNumberPanel;
  Driver.PressKeys("5");
  ASSERT_TRUE(panel.Visible());
  Driver.PressKeys("Back");
  EXPECT_FALSE(panel.Visible());
  Driver.PressKeys("5");
  ASSERT_TRUE(panel.Visible());
  panel.Click();
  EXPECT_FALSE(panel.Visible());
  Driver.PressKeys("6");
  auto* other = new TKxEdit(Form.get());
  other->SetParent(Form.get());
  other->SetFocus();
  EXPECT_FALSE(panel.Visible());

  Edit->SetKind(TKxEditKind::heString);
  Edit->SetFocus();
  Driver.PressKeys("7");
  EXPECT_FALSE(panel.Visible());
}

TEST_F(KxEditAids, PasteLetsOnlyWellFormedNumbersIn) {
  using K = TKxEditKind;
  EXPECT_EQ(Paste(K::heCurrency, true, "", 0, 0, "1,234.5"), "1,234.5");
  EXPECT_EQ(Edit->SelStart(), 7);
  EXPECT_EQ(Paste(K::heCurrency, false, "", 0, 0, "1,234.5"), "");
  EXPECT_EQ(Paste(K::heCurrency, false, "", 0, 0, "1.234"), "");
  EXPECT_EQ(Paste(K::heExpandCurrency, false, "", 0, 0, "1.234"), "1.234");
  EXPECT_EQ(Paste(K::heInteger, false, "-3", 2, 0, "-5"), "-3");
  EXPECT_EQ(Paste(K::heInteger, false, "-3", 0, 2, "-5"), "-5");
  EXPECT_EQ(Paste(K::heInteger, false, "12", 1, 0, "34"), "1342");
  EXPECT_EQ(Paste(K::heInteger, false, "12", 1, 0, "-3"), "12");
  EXPECT_EQ(Paste(K::heInteger, false, "", 0, 0, "99999999999999999999"), "");
  EXPECT_EQ(Paste(K::heInteger, false, "", 0, 0, "1a"), "");
  for (K kind : {K::heCurrency, K::heExpandCurrency, K::heInteger, K::heNumeric})
    EXPECT_EQ(Paste(kind, false, "", 0, 0, "1.2.3"), "") << static_cast<int>(kind);
  EXPECT_EQ(Paste(K::heCurrency, false, "1.5", 3, 0, ".5"), "1.5");
  EXPECT_EQ(Paste(K::heString, false, "ab", 2, 0, "1.2.3"), "ab1.2.3");
  // MaxLength holds for every kind. A number is checked whole and refused
  // whole when it does not fit: a cut one would be another number.
  EXPECT_EQ(Paste(K::heInteger, false, "", 0, 0, "123", 3), "123");
  EXPECT_EQ(Edit->SelStart(), 3);
  EXPECT_EQ(Paste(K::heInteger, false, "", 0, 0, "123456", 3), "");
  EXPECT_EQ(Paste(K::heInteger, false, "12", 2, 0, "345", 3), "12");
  EXPECT_EQ(Paste(K::heInteger, false, "123", 3, 0, "4", 3), "123");
  EXPECT_EQ(Paste(K::heInteger, false, "123", 0, 3, "45", 3), "45");
  EXPECT_EQ(Paste(K::heInteger, false, "", 0, 0, "12ab", 2), "");
  EXPECT_EQ(Paste(K::heCurrency, false, "", 0, 0, "12.345", 4), "");
  EXPECT_EQ(Paste(K::heCurrency, false, "", 0, 0, "12.34", 4), "");
  EXPECT_EQ(Paste(K::heCurrency, false, "", 0, 0, "12.3", 4), "12.3");
  EXPECT_EQ(Paste(K::heString, false, "", 0, 0, "abcdef", 3), "abc");
  EXPECT_EQ(Paste(K::heDate, false, "", 0, 0, "2023123199"), "20231231");
}

TEST_F(KxEditAids, ValidCountIsPaintedOnlyWhenSwitchedOn) {
  const std::string saved = GetEnvironmentVariable("KX_SHOW_VALID_COUNT");
  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", "");
  TCanvas canvas;
  PaintValidCount(Edit, canvas, "3");
  EXPECT_TRUE(canvas.Recording().empty());

  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", "1");
  PaintValidCount(Edit, canvas, "3");
  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", saved);
  ASSERT_EQ(canvas.Recording().size(), 3u);
  const TDrawOp& box = canvas.Recording()[0];
  EXPECT_EQ(box.kind, TDrawOp::Kind::Rectangle);
  const int w = 6 + 4, h = 12 + 4;
  EXPECT_EQ(box.rect.right, Edit->ClientWidth());
  EXPECT_EQ(box.rect.left, Edit->ClientWidth() - w);
  EXPECT_EQ(box.rect.top, (Edit->ClientHeight() - h) / 2);
  EXPECT_EQ(box.brushColor, LevelColor(Edit));
  EXPECT_EQ(canvas.DrawnTexts(), (std::vector<std::string>{"3", "3"}));
  EXPECT_EQ(canvas.Recording()[1].fontColor, clWhite);
  EXPECT_EQ(canvas.Window(), nullptr);  // detached again

  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", "1");
  canvas.ClearRecording();
  Edit->SetTabStop(false);
  PaintValidCount(Edit, canvas, "3", kCheckComboButtonInset);
  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", saved);
  ASSERT_FALSE(canvas.Recording().empty());
  EXPECT_EQ(canvas.Recording()[0].rect.right, Edit->ClientWidth() - 19);
  EXPECT_EQ(canvas.Recording()[0].brushColor, clBtnShadow);
}

TEST(ColorModel, HueSaturationLightness) {
  const struct {
    TColor color;
    double hue, saturation, lightness;
  } cases[] = {
      {clRed, 0, 1, 0.5},
      {clLime, 1.0 / 3, 1, 0.5},
      {clBlue, 2.0 / 3, 1, 0.5},
      {clWhite, 0, 0, 1},
      {clBlack, 0, 0, 0},
      {clFuchsia, 5.0 / 6, 1, 0.5},
  };
  for (const auto& c : cases) {
    double h = -1, s = -1, l = -1;
    ColorToHueSatLum(c.color, h, s, l);
    EXPECT_NEAR(h, c.hue, 1e-9) << c.color;
    EXPECT_NEAR(s, c.saturation, 1e-9) << c.color;
    EXPECT_NEAR(l, c.lightness, 1e-9) << c.color;
    EXPECT_EQ(HueSatLumToColor(c.hue, c.saturation, c.lightness), c.color) << c.color;
  }
  EXPECT_EQ(HueSatLumToColor(0, 0, 0.5), 0x808080);
}

TEST(ColorModel, LevelColorTurnsWithTheNesting) {
  TTestDriver driver;
  std::unique_ptr<TForm> form(CreateForm<TForm>(nullptr));
  TWinControl* parent = form.get();
  std::vector<TPanel*> levels;
  for (int i = 0; i < 7; ++i) {
    auto* panel = new TPanel(form.get());
    panel->SetParent(parent);
    levels.push_back(panel);
    parent = panel;
  }
  EXPECT_EQ(LevelColor(levels[0]), HueSatLumToColor(0, 0.7, 0.7));
  EXPECT_EQ(LevelColor(levels[3]), HueSatLumToColor(0.5, 0.7, 0.7));
  EXPECT_EQ(LevelColor(levels[6]), LevelColor(levels[0]));
  EXPECT_NE(LevelColor(levels[1]), LevelColor(levels[0]));
}

}  // namespace
