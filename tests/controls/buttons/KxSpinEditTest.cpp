/*
 * Checks the spin edit with real and whole numbers: how values are shown, read, typed, stepped and
 * brought into range. Kind selects which value and which increment apply. Reading the value and
 * showing it follow different rules, since setting or leaving the field applies the range while
 * reading does not. The fixture sets a range of 0 to 100 that some tests replace.
 */
#include <string>

#include "GateForm.h"
#include "platform/win/Windows.h"

namespace {

class KxSpinEditTest : public GateForm {
 protected:
  void SetUp() override {
    Spin = Place<TKxSpinEdit>();
    Spin->MinValue = 0;
    Spin->MaxValue = 100;
  }
  std::string Type(const std::string& text, int selStart, int selLength, const std::string& typed) {
    Spin->SetText(text);
    Spin->SetFocus();
    // The selection is set after the text and the focus, so it is the one in force when typing
    // starts. A length of 0 places just the caret.
    Spin->SetSelStart(selStart);
    Spin->SetSelLength(selLength);
    Driver.TypeText(typed);
    return Spin->Text();
  }
  TKxSpinEdit* Spin = nullptr;
};

TEST_F(KxSpinEditTest, RealValuesAreShownWithinTheRangeUnlessItIsEmpty) {
  const struct {
    int min, max;
    long double value;
    const char* text;
  } cases[] = {{1, 100, 150, "100"}, {0, 0, 150, "150"}, {1, 100, 0.5L, "1"}, {1, 100, 12.5L, "12.5"},
               {-5, 5, -7, "-5"}};
  for (const auto& c : cases) {
    Spin->MinValue = c.min;
    Spin->MaxValue = c.max;
    Spin->SetdValue(c.value);
    EXPECT_EQ(Spin->Text(), c.text) << c.min << ".." << c.max << " " << static_cast<double>(c.value);
  }
}

TEST_F(KxSpinEditTest, TextThatIsNoNumberReadsAsTheMinimum) {
  Spin->MinValue = 3;
  Spin->SetText("abc");
  EXPECT_EQ(Spin->dValue(), 3);
  // A readable number is returned as it stands, even below the minimum of 3.
  Spin->SetText("2.5");
  EXPECT_EQ(Spin->dValue(), 2.5L);
  // A precision below 1 is raised to 1.
  Spin->SetdNumericPrec(0);
  EXPECT_EQ(Spin->dNumericPrec(), 1);
}

TEST_F(KxSpinEditTest, TypedDecimalsAreLimited) {
  // With two decimals already present, skNumberic refuses another digit wherever the caret is,
  // unless a selection is replaced. Backspace still works. skInteger does not limit decimals, but
  // it refuses a second point and letters.
  const struct {
    TKxSpinKind kind;
    const char* text;
    int selStart, selLength;
    const char* typed;
    const char* result;
  } cases[] = {
      {TKxSpinKind::skNumberic, "1.25", 4, 0, "3", "1.25"},
      {TKxSpinKind::skNumberic, "1.25", 0, 0, "9", "1.25"},
      {TKxSpinKind::skNumberic, "1.25", 0, 4, "9", "9"},
      {TKxSpinKind::skNumberic, "1.25", 4, 0, "\b", "1.2"},
      {TKxSpinKind::skNumberic, "1.2", 3, 0, "5", "1.25"},
      {TKxSpinKind::skNumberic, "1.2", 3, 0, ".", "1.2"},
      {TKxSpinKind::skNumberic, "12", 2, 0, ".5", "12.5"},
      {TKxSpinKind::skInteger, "1.25", 4, 0, "3", "1.253"},
      {TKxSpinKind::skInteger, "1.", 2, 0, ".", "1."},
      {TKxSpinKind::skInteger, "12", 2, 0, "a", "12"},
  };
  Spin->SetdNumericPrec(2);
  for (const auto& c : cases) {
    Spin->Kind = c.kind;
    EXPECT_EQ(Type(c.text, c.selStart, c.selLength, c.typed), c.result)
        << static_cast<int>(c.kind) << " " << c.text << " + " << c.typed;
  }
}

TEST_F(KxSpinEditTest, ArrowsStepByTheIncrementOfTheKind) {
  Spin->SetFocus();
  Spin->Kind = TKxSpinKind::skNumberic;
  Spin->dIncrement = 0.5L;
  // 99.75 plus 0.5 would be 100.25, so the step stops at the maximum of 100.
  Spin->SetText("99.75");
  Driver.PressKeys("Up");
  EXPECT_EQ(Spin->Text(), "100");
  Spin->SetText("1");
  Driver.PressKeys("Down");
  EXPECT_EQ(Spin->Text(), "0.5");
  Spin->Kind = TKxSpinKind::skInteger;
  Spin->Increment = 2;
  Spin->SetText("3");
  Driver.PressKeys("Up");
  EXPECT_EQ(Spin->Text(), "5");
}

TEST_F(KxSpinEditTest, AReadOnlySpinEditBeepsAndKeepsItsValue) {
  for (TKxSpinKind kind : {TKxSpinKind::skInteger, TKxSpinKind::skNumberic}) {
    Spin->Kind = kind;
    Spin->ReadOnly = true;
    Spin->SetText("7");
    const int beeps = BeepCount();
    // The two clicks hit the upper and the lower half of the button. Each must beep, and the beep
    // count is compared with its earlier value because it keeps running.
    Driver.ClickWindow(Spin->Button(), POINT{5, 2});
    Driver.ClickWindow(Spin->Button(), POINT{5, Spin->Button().Height() - 2});
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_EQ(Spin->Text(), "7");
  }
}

TEST_F(KxSpinEditTest, LeavingBringsARealValueIntoTheRange) {
  Spin->Kind = TKxSpinKind::skNumberic;
  Spin->SetFocus();
  Spin->SetText("150.5");
  After->SetFocus();
  EXPECT_EQ(Spin->Text(), "100");
  // Set while the focus is elsewhere, the text stays out of range until the field has been entered
  // and left.
  Spin->SetText("-0.5");
  Spin->SetFocus();
  After->SetFocus();
  EXPECT_EQ(Spin->Text(), "0");
}

// The text shown after leaving is the value read: dValue for real numbers,
// Value for whole ones.
TEST_F(KxSpinEditTest, LeavingShowsTheValueKeptOfTheKind) {
  // Text that is already a valid value is left as typed, so 1. keeps its point. Text that cannot
  // be read for the kind falls back to the minimum, 0 here, which is why 12.5 becomes 0 as a whole
  // number.
  const struct {
    TKxSpinKind kind;
    const char* text;
    const char* shown;
  } cases[] = {
      {TKxSpinKind::skNumberic, "12.5", "12.5"}, {TKxSpinKind::skNumberic, "1.", "1."},
      {TKxSpinKind::skNumberic, "-", "0"},       {TKxSpinKind::skNumberic, "", "0"},
      {TKxSpinKind::skInteger, "12.5", "0"},     {TKxSpinKind::skInteger, "150", "100"},
      {TKxSpinKind::skInteger, "42", "42"},
  };
  for (const auto& c : cases) {
    Spin->Kind = c.kind;
    Spin->SetFocus();
    Spin->SetText(c.text);
    After->SetFocus();
    EXPECT_EQ(Spin->Text(), c.shown) << static_cast<int>(c.kind) << " " << c.text;
  }
}

TEST_F(KxSpinEditTest, EntryIsRefusedWhileAControlInFrontIsInvalid) {
  int enters = 0;
  Spin->OnEnter = [&](TObject*) { ++enters; };
  GateRefuses = true;
  Driver.PressKeys("Tab");
  EXPECT_TRUE(Gate->Focused());
  GateRefuses = false;
  Driver.PressKeys("Tab");
  EXPECT_TRUE(Spin->Focused());
  // The refused first attempt must not have fired OnEnter.
  EXPECT_EQ(enters, 1);
}

}  // namespace
