#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "controls/KxCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"

namespace {

constexpr UINT kPromptFlags = 0x40040;

// A shown form with three validated edits in tab order, the first focused.
class KxEditForm : public testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateForm<TForm>(nullptr));
    for (int i = 0; i < 3; ++i) {
      Edits[i] = new TKxEdit(Form.get());
      Edits[i]->SetParent(Form.get());
      Edits[i]->SetBounds(10, 10 + 30 * i, 100, 20);
      Edits[i]->SetTabStop(true);
      Edits[i]->Caption = "数量";
    }
    Form->Show();
    Edits[0]->SetFocus();
  }

  // Puts the text into the edit with the given selection, then types.
  std::string Type(TKxEdit& edit, const std::string& text, int selStart, int selLength, const std::string& typed) {
    edit.SetText(text);
    edit.SetFocus();
    edit.SetSelStart(selStart);
    edit.SetSelLength(selLength);
    Driver.TypeText(typed);
    return edit.Text();
  }

  std::string LastMessage() const {
    return Driver.MessageBoxes().empty() ? std::string() : Driver.MessageBoxes().back().Text;
  }

  TTestDriver Driver;
  std::unique_ptr<TForm> Form;
  TKxEdit* Edits[3] = {};
};

struct KeyCase {
  TKxEditKind kind;
  const char* text;
  int selStart, selLength;
  const char* typed;
  const char* result;
  bool commaUsed = false;
};

TEST_F(KxEditForm, KeyFilterByKind) {
  using K = TKxEditKind;
  const KeyCase cases[] = {
      {K::heInteger, "", 0, 0, "-", "-"},
      {K::heInteger, "-12", 0, 0, "5", "-12"},
      {K::heInteger, "-12", 0, 1, "7", "712"},
      {K::heInteger, "12", 2, 0, ".", "12"},
      {K::heInteger, "12", 1, 0, "-", "12"},
      {K::heInteger, "9223372036854775807", 19, 0, "1", "9223372036854775807"},
      {K::heCurrency, "12.34", 5, 0, "5", "12.34"},
      {K::heCurrency, "12.34", 2, 0, "5", "125.34"},
      {K::heCurrency, "1.5", 3, 0, ".", "1.5"},
      {K::heCurrency, "1", 1, 0, "\xA1", "1."},
      {K::heCurrency, "", 0, 0, "a", ""},
      {K::heCurrency, "1", 1, 0, ",", "1"},
      {K::heCurrency, "1", 1, 0, ",", "1,", true},
      {K::heCurrency, "-5", 0, 0, "+", "-5"},
      {K::heExpandCurrency, "1.23", 4, 0, "45", "1.234"},
      {K::heExpandCurrency, "1.5", 3, 0, ".", "1.5"},
      {K::heNumeric, "1.5", 3, 0, ".", "1.5"},
      {K::heString, "", 0, 0, "a.b-", "a.b-"},
  };
  for (const KeyCase& c : cases) {
    Edits[1]->SetKind(c.kind);
    Edits[1]->CommaUsed = c.commaUsed;
    if (c.kind == K::heNumeric) Edits[1]->SetNumericPrec(2);
    EXPECT_EQ(Type(*Edits[1], c.text, c.selStart, c.selLength, c.typed), c.result)
        << static_cast<int>(c.kind) << " " << c.text << " + " << c.typed;
  }
}

TEST_F(KxEditForm, ArrowsStepNumbersAndMoveTheFocus) {
  TKxEdit& edit = *Edits[1];
  edit.SetKind(TKxEditKind::heNumeric);
  edit.SetNumericPrec(1);
  edit.DifferUnit = 0.5;
  edit.SetMin(0);
  edit.SetMax(1);
  edit.SetText("0.3");
  edit.SetFocus();
  Driver.PressKeys("Left");
  EXPECT_EQ(edit.Text(), "0");
  EXPECT_EQ(edit.SelStart(), 1);
  Driver.PressKeys("Right");
  EXPECT_EQ(edit.Text(), "0.5");
  Driver.PressKeys("Right");
  Driver.PressKeys("Right");
  EXPECT_EQ(edit.Text(), "1");
  Driver.PressKeys("Down");
  EXPECT_TRUE(Edits[2]->Focused());
  Driver.PressKeys("Down");
  EXPECT_TRUE(Edits[0]->Focused());
  Driver.PressKeys("Up");
  EXPECT_TRUE(Edits[2]->Focused());
}

TEST_F(KxEditForm, LeftInATextEditMovesTheCaretWithoutKeyDownEvent) {
  int keyDowns = 0;
  Edits[0]->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keyDowns; };
  Edits[0]->SetText("abc");
  Edits[0]->SetSelStart(3);
  Driver.PressKeys("Left");
  EXPECT_EQ(Edits[0]->SelStart(), 2);
  EXPECT_EQ(keyDowns, 0);
  Driver.PressKeys("Home");
  EXPECT_EQ(keyDowns, 1);
}

TEST_F(KxEditForm, PreKeyDownCanSwallowAKey) {
  Edits[0]->OnPreKeyDown = [](WORD& key, TShiftState) {
    if (key == VK_DOWN) key = 0;
  };
  Driver.PressKeys("Down");
  EXPECT_TRUE(Edits[0]->Focused());
}

TEST_F(KxEditForm, EnterMovesOnInKxModeAndEscRestoresInNormalMode) {
  Driver.PressKeys("Enter");
  EXPECT_TRUE(Edits[1]->Focused());
  TKxEdit& edit = *Edits[1];
  edit.SetText("kept");
  edit.SetZEditMode(TKxEditMode::emNormal);
  edit.SetText("typed");
  Driver.PressKeys("Esc");
  EXPECT_EQ(edit.Text(), "kept");
  Driver.PressKeys("Enter");
  EXPECT_TRUE(edit.Focused());
}

// Nothing may be typed in front of a sign, but Enter and Esc still work
// with the caret there.
TEST_F(KxEditForm, EnterAndEscPassWithTheCaretInFrontOfASign) {
  TKxEdit& edit = *Edits[1];
  edit.SetKind(TKxEditKind::heInteger);
  edit.SetMin(-100);
  Type(edit, "-12", 0, 0, "");
  Driver.PressKeys("Enter");
  EXPECT_TRUE(Edits[2]->Focused());
  edit.SetText("-7");
  edit.SetZEditMode(TKxEditMode::emNormal);
  Type(edit, "-12", 0, 0, "");
  Driver.PressKeys("Esc");
  EXPECT_EQ(edit.Text(), "-7");
}

TEST(KxEditProperties, SettersKeepBoundsAndPrecisionConsistent) {
  TKxEdit edit(nullptr);
  EXPECT_EQ(edit.Caption, "字符串");
  EXPECT_EQ(edit.Kind(), TKxEditKind::heString);
  EXPECT_EQ(edit.SavedText, "\r\n");
  edit.SetMax(5);  // a text edit has no range
  EXPECT_EQ(edit.Max(), 1e9L);

  edit.SetKind(TKxEditKind::heCurrency);
  edit.SetMax(-5);
  EXPECT_EQ(edit.Max(), 0);
  edit.SetMax(10.126);
  EXPECT_DOUBLE_EQ(static_cast<double>(edit.Max()), 10.13);
  edit.SetMin(20);
  EXPECT_DOUBLE_EQ(static_cast<double>(edit.Min()), 10.13);

  edit.SetKind(TKxEditKind::heNumeric);
  EXPECT_EQ(edit.Max(), 1e9L);
  edit.SetMaxLength(10);
  edit.SetNumericPrec(9);
  EXPECT_EQ(edit.NumericPrec(), 0);
  edit.SetNumericPrec(8);
  EXPECT_EQ(edit.NumericPrec(), 8);

  edit.SetKind(TKxEditKind::heDate);
  EXPECT_EQ(edit.MaxLength(), 8);
  EXPECT_EQ(edit.NumericPrec(), 0);
  edit.SetMinLength(10);
  EXPECT_EQ(edit.MinLength(), 8);
  edit.SetMinLength(-1);
  EXPECT_EQ(edit.MinLength(), 8);

  TKxEdit unnamed(nullptr);
  unnamed.Caption.clear();
  unnamed.SetKind(TKxEditKind::heTime);
  EXPECT_EQ(unnamed.Caption, "输入时间");
  EXPECT_EQ(unnamed.MaxLength(), 6);
}

TEST(KxEditProperties, ValuesShownAtTheKindsPrecision) {
  const struct {
    TKxEditKind kind;
    int prec;
    bool commaUsed;
    long double value;
    const char* shown;
  } cases[] = {
      {TKxEditKind::heCurrency, 0, false, 1234.5, "1234.5"},
      {TKxEditKind::heCurrency, 0, true, 1234.5, "1,234.50"},
      {TKxEditKind::heExpandCurrency, 0, false, 2.0004, "2"},
      {TKxEditKind::heInteger, 0, true, -1234567.4, "-1,234,567"},
      {TKxEditKind::heNumeric, 0, false, 2.74, "2.7"},  // no precision: one decimal
      {TKxEditKind::heNumeric, 3, false, 2.71828, "2.718"},
      {TKxEditKind::heNumeric, 2, true, 12345.678, "12,345.68"},
      {TKxEditKind::heString, 0, false, 0.5, "0.5"},
  };
  for (const auto& c : cases) {
    TKxEdit edit(nullptr);
    edit.SetKind(c.kind);
    edit.SetNumericPrec(c.prec);
    edit.CommaUsed = c.commaUsed;
    edit.SetValue(c.value);
    EXPECT_EQ(edit.Text(), c.shown) << static_cast<double>(c.value);
  }
  TKxEdit edit(nullptr);
  edit.SetKind(TKxEditKind::heInteger);
  edit.SetText("1,234");
  EXPECT_EQ(edit.GetValue(), 1234);
  edit.SetText("x");
  EXPECT_EQ(edit.GetValue(), 0);
}

TEST(KxEditProperties, ChangedMeansADifferentValueForNumbers) {
  TKxEdit edit(nullptr);
  edit.SetKind(TKxEditKind::heInteger);
  edit.SetZEditMode(TKxEditMode::emNormal);
  edit.SavedText = "1000";
  edit.SetText("1,000");
  EXPECT_FALSE(edit.TextChangedSinceCheck());
  edit.SetText("1001");
  EXPECT_TRUE(edit.TextChangedSinceCheck());
  edit.SavedText = "x";
  edit.SetText("y");
  EXPECT_TRUE(edit.TextChangedSinceCheck());
  edit.SetKind(TKxEditKind::heString);
  edit.SavedText = "1000";
  edit.SetText("1,000");
  EXPECT_TRUE(edit.TextChangedSinceCheck());
}

TEST(KxEditProperties, DatesAndTimesFromIntegers) {
  EXPECT_NO_THROW(IntToDate(20240229));
  EXPECT_THROW(IntToDate(20230229), Exception);
  EXPECT_NO_THROW(IntToTime(235959));
  EXPECT_NO_THROW(IntToTime(5));
  EXPECT_THROW(IntToTime(246000), Exception);
}

}  // namespace
