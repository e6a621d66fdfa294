#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "controls/KxCtrls.h"
#include "controls/Kxutils.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"
#include "tests/controls/ScopedEnvironment.h"

namespace {

struct CheckCase {
  const char* name;
  std::function<void(TKxEdit&)> setUp;
  const char* text;
  const char* message;  // nullptr: valid
};

// A form with a validated edit named "数量" (the message prefix) and a unit.
class KxEditCheck : public testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateForm<TForm>(nullptr));
    First = NewEdit();
    Second = NewEdit();
    Form->Show();
  }

  TKxEdit* NewEdit() {
    auto* edit = new TKxEdit(Form.get());
    edit->SetParent(Form.get());
    edit->SetTabStop(true);
    edit->Caption = "数量";
    edit->UnitCaption = "元";
    return edit;
  }

  // One edit per case, freed afterwards: a failed edit left on the form
  // would be validated again whenever a later one takes the focus.
  void Expect(const CheckCase& c) {
    std::unique_ptr<TKxEdit> owned(NewEdit());
    TKxEdit& edit = *owned;
    c.setUp(edit);
    edit.SetText(c.text);
    const size_t before = Driver.MessageBoxes().size();
    const bool valid = edit.CheckInput();
    EXPECT_EQ(valid, c.message == nullptr) << c.name;
    EXPECT_EQ(edit.ValueValid, valid) << c.name;
    const auto& boxes = Driver.MessageBoxes();
    if (!c.message) {
      EXPECT_EQ(boxes.size(), before) << c.name;
      return;
    }
    ASSERT_EQ(boxes.size(), before + 1) << c.name;
    EXPECT_EQ(boxes.back().Text, std::string("数量") + c.message) << c.name;
    EXPECT_EQ(boxes.back().Caption, "提示信息");
    EXPECT_EQ(boxes.back().Flags, 0x40040u);
  }

  TTestDriver Driver;
  std::unique_ptr<TForm> Form;
  TKxEdit* First = nullptr;
  TKxEdit* Second = nullptr;
};

void Currency(TKxEdit& e, bool maxAllow) {
  e.SetKind(TKxEditKind::heCurrency);
  e.SetMax(100);
  e.SetMaxAllow(maxAllow);
}

TEST_F(KxEditCheck, RulesByKind) {
  using K = TKxEditKind;
  const CheckCase cases[] = {
      {"currency at max", [](TKxEdit& e) { Currency(e, true); }, "100", nullptr},
      {"currency above max", [](TKxEdit& e) { Currency(e, true); }, "100.001", "不能大于100.00元！"},
      {"currency max not allowed", [](TKxEdit& e) { Currency(e, false); }, "100", "不能大于等于100.00元！"},
      {"currency cents", [](TKxEdit& e) { Currency(e, true); }, "12.345", "只能精确到分！"},
      {"currency at an allowed bound skips the cents rule", [](TKxEdit& e) { Currency(e, true); }, "100.000001",
       nullptr},
      {"currency grouped", [](TKxEdit& e) { Currency(e, true); }, "1,2.5", nullptr},
      {"currency below min", [](TKxEdit& e) { Currency(e, true); e.SetMin(1); e.SetMinAllow(false); }, "1",
       "不能小于等于1.00元！"},
      {"currency unreadable", [](TKxEdit& e) { Currency(e, true); }, "1.2.3", "应为金额！"},
      {"expand plain", [](TKxEdit& e) { e.SetKind(K::heExpandCurrency); }, "5", nullptr},
      {"expand mills", [](TKxEdit& e) { e.SetKind(K::heExpandCurrency); }, "5.1234", "只能精确到厘！"},
      {"expand above max", [](TKxEdit& e) { e.SetKind(K::heExpandCurrency); e.SetMax(10); }, "10.5",
       "不能大于10.00元！"},
      {"integer too long", [](TKxEdit& e) { e.SetKind(K::heInteger); }, "12345678901234567890",
       "应为整数或整数已超出范围！"},
      {"integer above max", [](TKxEdit& e) { e.SetKind(K::heInteger); e.SetMax(99); }, "100", "不能大于99元！"},
      {"numeric decimals", [](TKxEdit& e) { e.SetKind(K::heNumeric); e.SetNumericPrec(2); }, "1.234",
       "只能精确到小数点后2位！"},
      {"numeric at max", [](TKxEdit& e) { e.SetKind(K::heNumeric); e.SetNumericPrec(2); e.SetMax(2.5); }, "2.5",
       nullptr},
      {"numeric max not allowed",
       [](TKxEdit& e) { e.SetKind(K::heNumeric); e.SetNumericPrec(2); e.SetMax(2.5); e.SetMaxAllow(false); }, "2.5",
       "不能大于等于2.50元！"},
      {"impossible date", [](TKxEdit& e) { e.SetKind(K::heDate); }, "20230230", "应为日期！"},
      {"date at max", [](TKxEdit& e) { e.SetKind(K::heDate); e.SetMax(20231231); }, "20231231", nullptr},
      {"date after max", [](TKxEdit& e) { e.SetKind(K::heDate); e.SetMax(20231231); }, "20240101",
       "不能大于20231231元！"},
      {"impossible time", [](TKxEdit& e) { e.SetKind(K::heTime); e.SetMax(235959); }, "126000", "应为时间！"},
      {"empty refused", [](TKxEdit& e) { e.AllowEmpty = false; e.SetMinLength(3); }, "", "不能为空！"},
      {"empty allowed", [](TKxEdit& e) { e.SetMinLength(3); }, "  ", nullptr},
      {"too short", [](TKxEdit& e) { e.SetMaxLength(5); e.SetMinLength(3); }, "ab", "长度应该为3~5位!"},
      {"too short, no maximum", [](TKxEdit& e) { e.SetMinLength(3); }, "ab", "长度应该为3位!"},
      {"too long", [](TKxEdit& e) { e.SetMaxLength(3); e.SetMinLength(3); }, "abcd", "长度应该为3位!"},
      {"sql word", [](TKxEdit& e) { e.AllowSQLWord = false; }, "o'k", "不能含有SQL关键字: [']"},
      {"sql word after failed rule", [](TKxEdit& e) { e.AllowSQLWord = false; e.SetMinLength(5); }, "o'k",
       "不能含有SQL关键字: [']"},
  };
  for (const CheckCase& c : cases) Expect(c);
}

TEST_F(KxEditCheck, SiteSwitchesForQuotesAndLeadingSigns) {
  const CheckCase quote{"quote", [](TKxEdit&) {}, "it's", "不允许输入英文单引号"};
  const CheckCase plainQuote{"quote, switch off", [](TKxEdit&) {}, "it's", nullptr};
  Expect(plainQuote);
  {
    ScopedEnvironment on("Q57-SYS-63220", "1");
    Expect(quote);
  }
  ScopedEnvironment on("Q57-SYS-63518", "1");
  Expect({"sign, low tag", [](TKxEdit& e) { e.Tag = 9999; }, "=1", "不允许首位输入+、-、@、="});
  Expect({"sign, high tag", [](TKxEdit& e) { e.Tag = 10000; }, "=1", nullptr});
}

TEST_F(KxEditCheck, OnValidateRunsOnlyAfterTheOtherRulesAndCanRefuse) {
  TKxEdit& edit = *First;
  edit.SetMinLength(2);
  bool verdict = true;
  edit.OnValidate = [&](TObject* sender, bool& valid) {
    EXPECT_EQ(sender, &edit);
    valid = verdict;
  };
  edit.SetText("a");
  EXPECT_FALSE(edit.CheckInput());
  EXPECT_EQ(edit.ValidateCount, 0);
  edit.SetText("ab");
  verdict = false;
  EXPECT_FALSE(edit.CheckInput());
  EXPECT_EQ(edit.ValidateCount, 1);
  verdict = true;
  EXPECT_TRUE(edit.CheckInput());
  EXPECT_EQ(edit.ValidateCount, 2);
  EXPECT_EQ(edit.SavedText, "ab");
  EXPECT_TRUE(edit.CheckInput());  // unchanged since the last success: not checked again
  EXPECT_EQ(edit.ValidateCount, 2);
}

// A refusal forgets the last valid text outside emNormal, so going back to
// it is validated again; emNormal keeps it for Esc.
TEST_F(KxEditCheck, ARefusalForgetsTheLastValidTextOutsideNormalMode) {
  const struct {
    const char* name;
    TKxEditMode mode;
    const char* refused;  // "a" breaks MinLength, "xy" the form's check
    int calls;            // OnValidate calls when "ab" is back
  } cases[] = {
      {"kx, form's check", TKxEditMode::emKX, "xy", 3},
      {"kx, own rule", TKxEditMode::emKX, "a", 2},
      {"frame, form's check", TKxEditMode::emValidFrame, "xy", 3},
      {"normal, form's check", TKxEditMode::emNormal, "xy", 2},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TKxEdit> owned(NewEdit());
    TKxEdit& edit = *owned;
    edit.SetMinLength(2);
    edit.SetZEditMode(c.mode);
    int calls = 0;
    edit.OnValidate = [&](TObject*, bool& valid) {
      ++calls;
      valid = edit.Text() != "xy";
    };
    edit.SetText("ab");
    ASSERT_TRUE(edit.CheckInput()) << c.name;
    edit.SetText(c.refused);
    EXPECT_FALSE(edit.CheckInput()) << c.name;
    edit.SetText("ab");
    EXPECT_TRUE(edit.CheckInput()) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

TEST_F(KxEditCheck, AValidNumberIsShownGrouped) {
  TKxEdit& edit = *First;
  edit.SetKind(TKxEditKind::heCurrency);
  edit.CommaUsed = true;
  edit.SetText("1234.5");
  EXPECT_TRUE(edit.CheckInput());
  EXPECT_EQ(edit.Text(), "1,234.50");
  EXPECT_FALSE(edit.TextChangedSinceCheck());
}

TEST_F(KxEditCheck, NormalModeKeepsTheFocusWhileInvalidAndEscRestores) {
  First->SetKind(TKxEditKind::heInteger);
  First->SetMax(10);
  First->SetFocus();
  First->SetText("7");
  First->SetZEditMode(TKxEditMode::emNormal);
  First->SetText("70");
  Second->SetFocus();
  EXPECT_TRUE(First->Focused());
  ASSERT_EQ(Driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(Driver.MessageBoxes()[0].Text, "数量不能大于10元！");
  Driver.PressKeys("Esc");
  EXPECT_EQ(First->Text(), "7");
  Second->SetFocus();
  EXPECT_TRUE(Second->Focused());
  EXPECT_EQ(Driver.MessageBoxes().size(), 1u);
}

TEST_F(KxEditCheck, EnteringALaterEditValidatesTheEarlierOnes) {
  First->SetKind(TKxEditKind::heInteger);
  First->SetMax(10);
  First->SetFocus();
  First->SetText("70");
  Driver.Click(*Form, TTestDriver::CenterOf(*Second));
  EXPECT_TRUE(First->Focused());
  ASSERT_EQ(Driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(Driver.MessageBoxes()[0].Text, "数量不能大于10元！");
  First->SetText("5");
  Second->SetFocus();
  EXPECT_TRUE(Second->Focused());
  EXPECT_EQ(Driver.MessageBoxes().size(), 1u);
}

TEST_F(KxEditCheck, ValidFrameModeChecksOnlyTheOwnFrame) {
  auto* frame = new TFrame(Form.get());
  frame->SetParent(Form.get());
  frame->SetTabStop(false);
  auto* framed = NewEdit();
  framed->SetParent(frame);
  framed->SetZEditMode(TKxEditMode::emValidFrame);
  First->SetKind(TKxEditKind::heInteger);
  First->SetMax(10);
  First->SetFocus();
  First->SetText("70");
  framed->SetFocus();
  EXPECT_TRUE(framed->Focused());
  EXPECT_TRUE(Driver.MessageBoxes().empty());
}

}  // namespace
