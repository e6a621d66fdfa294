/*
 * Checks helper functions for number text, input checks, text measuring, focus movement and
 * control nesting against expected results. The text tests run tables of inputs through plain
 * functions and mostly print the input when a comparison fails. The tab order tests share a
 * fixture that builds a fresh shown form for each test; they check which control
 * FindNextTabControl returns and that SelectNextTabControl focuses it. Tests that change
 * process-wide state put it back at the end.
 */
#include "controls/Kxutils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/KxCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"

namespace {

TEST(ChineseNumerals, Numbers) {
  // A run of zeros inside a number gives one 零, so 10050 reads 壹万零伍拾. Text that is no number reads
  // as zero. Amounts too large for words come back as grouped digits with two decimals:
  // 9999900000000 is still spelled out, 9999999999999 is not.
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"10050", "壹万零伍拾"},
      {"100000000", "壹亿"},
      {"1234.56", "壹仟贰佰叁拾肆点伍陆"},
      {"0.5", "零点伍"},
      {"-12", "负壹拾贰"},
      {"0", "零"},
      {"abc", "零"},
      {"12000000000000", "12,000,000,000,000.00"},
      {"-12000000000000", "12,000,000,000,000.00"},
      {"100010001", "壹亿零壹万零壹"},
      {"1000000000000", "壹万亿"},
      {"9999900000000", "玖万玖仟玖佰玖拾玖亿"},
      {"9999999999999", "9,999,999,999,999.00"},
      {"+7.", "柒"},
      {"1.05", "壹点零伍"},
      {"20", "贰拾"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToChineseWords(c.text), c.words) << c.text;
}

TEST(Grouping, ThousandSeparatorsAndAmounts) {
  const struct {
    const char* digits;
    const char* grouped;
  } groups[] = {{"", ""}, {"123", "123"}, {"1234", "1,234"}, {"123456", "123,456"}, {"1234567", "1,234,567"}};
  for (const auto& c : groups) EXPECT_EQ(InsertThousandSeparators(c.digits), c.grouped) << c.digits;

  // The flag chooses three decimals when true and two when false, and short fractions are padded,
  // so 0.5 becomes 0.500.
  EXPECT_EQ(FormatAmountGrouped(false, -1234.5), "-1,234.50");
  EXPECT_EQ(FormatAmountGrouped(true, 0.5), "0.500");
  EXPECT_EQ(FormatAmountGrouped(false, 1234567.891), "1,234,567.89");
  // The fraction is cut off, not rounded: -1234567.5 gives -1,234,567.
  EXPECT_EQ(FormatIntegerGrouped(-1234567.5), "-1,234,567");
  EXPECT_EQ(FormatIntegerGrouped(999), "999");
  EXPECT_EQ(FormatIntegerGrouped(1234567890123456.0), "1,234,567,890,123,456");
  // Here the first argument is an upper limit on decimals. 1234.5 is not padded to two places,
  // while 1234.56789 is rounded to three.
  EXPECT_EQ(FormatFloatGrouped(2, 1234.5), "1,234.5");
  EXPECT_EQ(FormatFloatGrouped(3, 1234.56789), "1,234.568");
  EXPECT_EQ(FormatAmountText(true, 1234567.5), "1,234,567.500");
  EXPECT_EQ(RemoveCommas("1,234,567.5"), "1234567.5");
}

TEST(Fields, ExtractField) {
  // 丨 (D8 7C) carries the separator byte as its second byte.
  const std::string item = "600001|浦发银行";
  // The literals are split after \x7C because the hex escape would otherwise take the following b
  // as another digit. An index below zero or past the last field gives an empty string, an empty
  // field between two separators still counts, and a lone lead byte at the end is dropped.
  const struct {
    std::string text;
    int index;
    const char* field;
  } cases[] = {
      {item, 0, "600001"},
      {item, 1, "浦发银行"},
      {item, 2, ""},
      {item, -1, ""},
      {"", 0, ""},
      {"a\xD8\x7C" "b|c", 0, "a\xD8\x7C" "b"},
      {"a\xD8\x7C" "b|c", 1, "c"},
      {"a||c", 1, ""},
      {"a||c", 2, "c"},
      {"ab\xB0", 0, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractField(c.text, c.index, '|'), c.field) << c.text << " " << c.index;
}

TEST(Tolerance, FollowsTheFirstOperand) {
  // The loose tolerance needs a first operand above 10. A difference of 0.000001 is therefore
  // unequal seen from 10 but equal seen from 10.000001, so swapping the operands changes the
  // answer.
  EXPECT_FALSE(FloatEquals(10, 10.000001));
  EXPECT_TRUE(FloatEquals(10.000001, 10));
  EXPECT_FALSE(FloatEquals(-20, -20.000001));  // not above 10: the tight tolerance
  EXPECT_TRUE(FloatGreater(10.0001, 10));
  EXPECT_FALSE(FloatGreater(10.000001, 10));
  EXPECT_FALSE(FloatLess(10, 10.000001));  // the tolerance of the greater operand
  EXPECT_TRUE(FloatLess(10, 10.0001));
  EXPECT_TRUE(FloatGreaterOrEqual(10.000001, 10));
  EXPECT_TRUE(FloatLessOrEqual(5, 5));
  EXPECT_FALSE(FloatLessOrEqual(5.1, 5));
  EXPECT_EQ(MaxFloat(1, 2), 2);
  EXPECT_EQ(MaxFloat(3, 2), 3);
}

TEST(InputChecks, SqlWordsQuotesAndLeadingSigns) {
  std::string message;
  // CheckSqlWords reports through its result, which is empty when the text passes. The two checks
  // below return true for text they refuse and put the reason in message.
  EXPECT_EQ(CheckSqlWords("abc"), "");
  EXPECT_EQ(CheckSqlWords("o'k"), "不能含有SQL关键字: [']");
  EXPECT_TRUE(CheckSingleQuote("it's", message));
  EXPECT_EQ(message, "不允许输入英文单引号");
  message.clear();
  EXPECT_FALSE(CheckSingleQuote("its", message));
  EXPECT_EQ(message, "");
  // Blanks and tabs in front are skipped before the first character is judged, so indenting a sign
  // does not hide it.
  for (const char* text : {"  =1", "+1", "-1", "@a", "\t=x"}) {
    message.clear();
    EXPECT_TRUE(CheckLeadingSign(text, message)) << text;
    EXPECT_EQ(message, "不允许首位输入+、-、@、=");
  }
  for (const char* text : {"", "   ", "1-2", "a=b"}) EXPECT_FALSE(CheckLeadingSign(text, message)) << text;
}

TEST(InputChecks, ValidCountSwitch) {
  // The variable belongs to the whole process, so the value found here is put back for the tests
  // that follow.
  const std::string saved = GetEnvironmentVariable("KX_SHOW_VALID_COUNT");
  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", "1");
  EXPECT_TRUE(ShowValidCountEnabled());
  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", "yes");
  EXPECT_FALSE(ShowValidCountEnabled());
  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", saved);
}

TEST(Measure, TextInTheFontModel) {
  TFont font;
  const SIZE size = MeasureText(font, "ab中");
  // Each narrow character counts 6, the wide one 12, and 5 is added to both width and height.
  EXPECT_EQ(size.cx, 6 + 6 + 12 + 5);
  EXPECT_EQ(size.cy, 12 + 5);
  TStringList items;
  items.Add("1|中文");
  items.Add("22|a");
  items.Add("333");
  // The widest first field is 333, so 3 * 6 plus an extra 6. For field 1 the item without a
  // separator adds nothing, and an empty list gives 0 without the extra.
  EXPECT_EQ(MaxFieldTextWidth(font, items, 0, '|'), 3 * 6 + 6);
  EXPECT_EQ(MaxFieldTextWidth(font, items, 1, '|'), 2 * 12 + 6);
  EXPECT_EQ(MaxFieldTextWidth(font, TStringList(), 1, '|'), 0);
}

class TFailingInput : public TBcWinControl {
 public:
  using TBcWinControl::TBcWinControl;
  bool Valid = false;
  bool CheckInput() override { return Valid; }
};

TEST(Validation, RunsThePackValidationOnly) {
  TFailingInput input(nullptr);
  EXPECT_FALSE(ValidateControl(&input));
  input.Valid = true;
  EXPECT_TRUE(ValidateControl(&input));
  // A plain edit brings no validation of its own and null is no control at all; both count as
  // valid.
  TEdit plain(nullptr);
  EXPECT_TRUE(ValidateControl(&plain));
  EXPECT_TRUE(ValidateControl(nullptr));
}

// A shown form with four edits in tab order; the third has no tab stop.
class TabOrder : public testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateForm<TForm>(nullptr));
    for (int i = 0; i < 4; ++i) {
      // The form owns the edits, so the raw pointers in Edits are good only as long as Form lives.
      Edits[i] = new TEdit(Form.get());
      Edits[i]->SetParent(Form.get());
      Edits[i]->SetTabStop(i != 2);
    }
    Form->Show();
  }
  // Declared before Form so that the form is destroyed first, while the driver still exists.
  TTestDriver Driver;
  std::unique_ptr<TForm> Form;
  TEdit* Edits[4] = {};
};

TEST_F(TabOrder, WalksAroundAndSkipsWhatCannotTakeTheFocus) {
  // The walk starts after the second argument and wraps at both ends; the third argument gives the
  // direction. With the last argument true, edits without a tab stop are passed over, so from
  // Edits[1] the answer is Edits[3] instead of Edits[2].
  EXPECT_EQ(FindNextTabControl(Edits[0], Edits[3], true, true), Edits[0]);
  EXPECT_EQ(FindNextTabControl(Edits[0], Edits[0], false, true), Edits[3]);
  EXPECT_EQ(FindNextTabControl(Edits[0], Edits[1], true, true), Edits[3]);
  EXPECT_EQ(FindNextTabControl(Edits[0], Edits[1], true, false), Edits[2]);
  Edits[0]->SetEnabled(false);
  EXPECT_EQ(FindNextTabControl(Edits[1], Edits[3], true, true), Edits[1]);
  // A start outside the tab order begins at the first (or last) control.
  EXPECT_EQ(FindNextTabControl(Edits[1], nullptr, true, true), Edits[1]);
  EXPECT_EQ(FindNextTabControl(Edits[1], nullptr, false, true), Edits[3]);
}

TEST_F(TabOrder, StartIsTheAnswerWhenNothingElseQualifies) {
  // With Edits[1] disabled, Edits[2] lacking a tab stop and Edits[3] hidden, the walk comes round
  // to its start. Once that is disabled too, the result is null.
  Edits[1]->SetEnabled(false);
  Edits[3]->Hide();
  EXPECT_EQ(FindNextTabControl(Edits[0], Edits[0], true, true), Edits[0]);
  Edits[0]->SetEnabled(false);
  EXPECT_EQ(FindNextTabControl(Edits[0], Edits[0], true, true), nullptr);
}

TEST_F(TabOrder, NoParentFormNoControl) {
  TEdit loose(nullptr);
  EXPECT_EQ(FindNextTabControl(&loose, &loose, true, true), nullptr);
  SelectNextTabControl(&loose, &loose, true, true);  // nothing to focus, nothing raised
}

TEST_F(TabOrder, SelectNextFocusesTheControlFound) {
  Edits[0]->SetFocus();
  SelectNextTabControl(Edits[0], Edits[0], true, true);
  EXPECT_TRUE(Edits[1]->Focused());
  SelectNextTabControl(Edits[0], Edits[1], true, true);
  EXPECT_TRUE(Edits[3]->Focused());
}

TEST(Containers, FramesAndParents) {
  TTestDriver driver;
  std::unique_ptr<TForm> form(CreateForm<TForm>(nullptr));
  auto* frame = new TFrame(form.get());
  frame->SetParent(form.get());
  // The form owns this edit but the frame is its parent. Both edits have the same owner, so the
  // checks below show that nesting follows the parent.
  auto* inner = new TEdit(form.get());
  inner->SetParent(frame);
  auto* outer = new TEdit(form.get());
  outer->SetParent(form.get());
  EXPECT_EQ(FindParentFrame(inner), frame);
  EXPECT_EQ(FindParentFrame(frame), frame);
  EXPECT_EQ(FindParentFrame(outer), nullptr);
  EXPECT_TRUE(IsControlInside(frame, inner));
  EXPECT_TRUE(IsControlInside(inner, inner));
  EXPECT_TRUE(IsControlInside(form.get(), inner));
  EXPECT_FALSE(IsControlInside(frame, outer));
  EXPECT_FALSE(IsControlInside(inner, frame));
}

}  // namespace
