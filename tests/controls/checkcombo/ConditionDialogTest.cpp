// The filter dialog, driven through the check combo's Ctrl+F and directly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/KxchkcmCondition.h"
#include "controls/kxcheckcombox.h"
#include "platform/vcl/TestDriver.h"

namespace {

// Opens the filter dialog from a focused combo, clicks and types in it while it is modal, and
// compares the combo's text after it has closed. The answer runs inside the key press that opens
// the dialog, so it has to end with OK or Cancel before the test can go on. Marks outlive a change
// of the filter, and limits are applied at each click rather than at OK. The last tests use the
// shared dialog instance without a combo: PrepareList fills it anew and GetResultText gives the
// codes in list order.
class ConditionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    form.reset(CreateForm<TForm>(nullptr));
    form->SetBounds(0, 0, 400, 300);
    combo = new Tkxcheckcombo(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 120, 21);
    for (const char* item : {"01|甲", "02|乙", "03|丙"}) combo->Items().Add(item);
    combo->EndLoading();
    form->Show();
    combo->SetFocus();
  }
  // Opens the dialog with Ctrl+F and runs answer inside it.
  void Filter(const std::function<void(TfrmChkcmCondition&)>& answer) {
    // Registered before the key press, which returns only once the dialog is closed. The reference
    // cast throws if another form comes up.
    driver.AnswerModal([&](TCustomForm& shown) { answer(dynamic_cast<TfrmChkcmCondition&>(shown)); });
    driver.PressKeys("Ctrl+F");
  }
  // A marked row gets a "+" behind its text, so one comparison covers which rows the filter
  // leaves, their order and their marks.
  static std::vector<std::string> Shown(TfrmChkcmCondition& dialog) {
    std::vector<std::string> shown;
    for (int i = 0; i < dialog.chkListItems->Count(); ++i)
      shown.push_back(dialog.chkListItems->Items().Strings(i) + (dialog.chkListItems->Checked(i) ? "+" : ""));
    return shown;
  }
  // The row counts within what the filter shows now, not within all items. Rows are 12 px high, so
  // row 2 is clicked at y = 29.
  void ClickCheck(TfrmChkcmCondition& dialog, int row) {
    driver.ClickWindow(*dialog.chkListItems, POINT{5, 12 * row + 5});
  }

  // Declared first and so destroyed last, after the form with its controls.
  TTestDriver driver;
  std::unique_ptr<TForm> form;
  Tkxcheckcombo* combo = nullptr;
};

TEST_F(ConditionDialog, FilteredMarksJoinTheChosenCodesInListOrder) {
  combo->SetText("01,03");
  Filter([&](TfrmChkcmCondition& dialog) {
    EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"01|甲+", "02|乙", "03|丙+"}));
    // 01 and 03 disappear from view but stay marked; 02 is now row 0, and OK joins all three.
    dialog.edtInput->SetText("2");
    EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"02|乙"}));
    ClickCheck(dialog, 0);
    dialog.kxBtnOk->Click();
  });
  EXPECT_EQ(combo->Text(), "01,02,03");
}

TEST_F(ConditionDialog, OnlyChosenAndChangesSurviveAnotherFilter) {
  combo->SetText("02");
  Filter([&](TfrmChkcmCondition& dialog) {
    dialog.edtInput->SetText("丙");
    ClickCheck(dialog, 0);         // 03 under the filter
    dialog.edtInput->SetText("");  // filter changed: the mark is kept
    EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"01|甲", "02|乙+", "03|丙+"}));
    ClickCheck(dialog, 1);  // 02 off
    // Shows only marked rows. 02 was marked when the dialog opened, but its mark was taken off
    // above, so only 03 remains.
    dialog.chkChecked->SetChecked(true);
    EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"03|丙+"}));
    dialog.kxBtnOk->Click();
  });
  EXPECT_EQ(combo->Text(), "03");
}

// The click marks 03 in the dialog only; without OK nothing of it reaches the combo.
TEST_F(ConditionDialog, CancelLeavesTheTextAlone) {
  combo->SetText("01");
  Filter([&](TfrmChkcmCondition& dialog) {
    ClickCheck(dialog, 2);
    dialog.kxbtnCancel->Click();
  });
  EXPECT_EQ(combo->Text(), "01");
}

TEST_F(ConditionDialog, AResultLongerThanMaxLengthIsRefused) {
  combo->SetMaxLength(5);
  combo->SetText("01,02");
  Filter([&](TfrmChkcmCondition& dialog) {
    // "01,02" already has the full 5 characters and a third code would make 8. The click is
    // refused at once: the box stays empty, and OK brings no second message.
    ClickCheck(dialog, 2);
    EXPECT_FALSE(dialog.chkListItems->Checked(2));
    dialog.kxBtnOk->Click();
  });
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "控件选中总长度最长不允许超过5,请减少选中项!");
  EXPECT_EQ(combo->Text(), "01,02");
}

// The limit is on the text the marks make, whatever the text started as.
TEST_F(ConditionDialog, TheLengthLimitMeasuresTheResultText) {
  // In the last case 03 and 01 fill the 5 characters, so the later click on 02 is refused and the
  // result is "01,03". Starting from "03" the same length is reached without a message.
  const struct {
    const char* text;
    std::vector<int> rows;  // clicked in this order
    const char* result;
    size_t messages;
  } cases[] = {
      {"", {0, 1}, "01,02", 0},    {"01", {1}, "01,02", 0}, {"01,02", {2}, "01,02", 1},
      {"", {0, 1, 2}, "01,02", 1}, {"03", {0}, "01,03", 0}, {"", {2, 0, 1}, "01,03", 1},
  };
  combo->SetMaxLength(5);
  for (const auto& c : cases) {
    combo->SetText(c.text);
    // The driver keeps the messages of all rounds, so each round compares only what it has added.
    const size_t before = driver.MessageBoxes().size();
    Filter([&](TfrmChkcmCondition& dialog) {
      for (int row : c.rows) ClickCheck(dialog, row);
      dialog.kxBtnOk->Click();
    });
    EXPECT_EQ(combo->Text(), c.result) << "from \"" << c.text << "\"";
    EXPECT_EQ(driver.MessageBoxes().size(), before + c.messages) << "from \"" << c.text << "\"";
  }
}

// The dialog itself refuses the second mark, so the combo gets 01 back unchanged and has no reason
// for a message of its own.
TEST_F(ConditionDialog, MoreMarksThanAllowedAreRefusedWithThePrompt) {
  combo->ChargeCount = true;
  combo->MaxCheckCount = 1;
  combo->SetText("01");
  Filter([&](TfrmChkcmCondition& dialog) {
    ClickCheck(dialog, 1);
    EXPECT_FALSE(dialog.chkListItems->Checked(1));
    dialog.kxBtnOk->Click();
  });
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "选择项不允许超过1项");
  EXPECT_EQ(combo->Text(), "01");
}

// Ctrl+A marks in list order as clicks would: the first mark a limit
// refuses shows its message and ends the marking. Marks Ctrl+D cleared
// are not brought back.
TEST_F(ConditionDialog, CtrlAKeepsBothLimits) {
  const struct {
    const char* name;
    int maxLength;
    int maxCheckCount;  // 0: not charged
    const char* message;
    const char* text;
    bool clearFirst;  // Ctrl+D before Ctrl+A
  } cases[] = {
      {"length", 5, 0, "控件选中总长度最长不允许超过5,请减少选中项!", "01", false},
      {"count", 0, 2, "选择项不允许超过2项", "01", false},
      {"length after Ctrl+D", 5, 0, "控件选中总长度最长不允许超过5,请减少选中项!", "02,03", true},
      {"count after Ctrl+D", 0, 2, "选择项不允许超过2项", "02,03", true},
  };
  for (const auto& c : cases) {
    combo->SetMaxLength(c.maxLength);
    // A count of 0 switches the count limit off and a length of 0 sets no length limit, so each
    // case tests one limit alone.
    combo->ChargeCount = c.maxCheckCount > 0;
    combo->MaxCheckCount = c.maxCheckCount;
    combo->SetText(c.text);
    const size_t before = driver.MessageBoxes().size();
    Filter([&](TfrmChkcmCondition& dialog) {
      // Ctrl+A and Ctrl+D have to reach the list, not the filter input.
      dialog.chkListItems->SetFocus();
      if (c.clearFirst) driver.PressKeys("Ctrl+D");
      driver.PressKeys("Ctrl+A");
      // From "02,03" Ctrl+D clears both, then 01 and 02 are marked and 03 is refused. Had the
      // cleared marks come back, 03 would be marked here.
      EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"01|甲+", "02|乙+", "03|丙"})) << c.name;
      dialog.kxBtnOk->Click();
    });
    ASSERT_EQ(driver.MessageBoxes().size(), before + 1) << c.name;
    EXPECT_EQ(driver.MessageBoxes().back().Text, c.message);
    EXPECT_EQ(combo->Text(), "01,02") << c.name;
  }
}

// The one dialog instance is opened again and again: each opening's Space
// press on OK is a new press.
TEST_F(ConditionDialog, SpaceOnOkConfirmsEveryOpening) {
  const char* const codes[] = {"01", "02", "03"};
  for (int row = 0; row < 3; ++row) {
    const std::string text = codes[row];
    combo->SetText("");
    bool closedBySpace = false;
    Filter([&](TfrmChkcmCondition& dialog) {
      ClickCheck(dialog, row);
      dialog.kxBtnOk->SetFocus();
      driver.PressKeys("Space");
      driver.PressKeys("Space");  // no second click
      // Read while the answer still runs, so it shows that the Space press itself had confirmed
      // the dialog.
      closedBySpace = dialog.ModalResult() == mrOk;
      // Closes the dialog if Space failed to, as the modal loop would otherwise not end and the
      // test would hang instead of failing.
      if (!closedBySpace) dialog.kxbtnCancel->Click();
    });
    EXPECT_TRUE(closedBySpace) << text;
    EXPECT_EQ(combo->Text(), closedBySpace ? text : "") << text;
  }
}

// 泄 (D0 B9) is the trail byte of 中 and the lead byte of 国: a match starts
// only where a character does.
TEST(ConditionDialogAlone, TheFilterMatchesWholeCharacters) {
  TTestDriver driver;
  TfrmChkcmCondition* dialog = GetConditionForm();
  TStringList items;
  for (const char* item : {"01|中国", "02|泄洪", "03|国泄"}) items.Add(item);
  // The last argument is true for codes separated by commas; the single-character test below
  // passes false.
  dialog->PrepareList(items, "", true);
  const struct {
    const char* filter;
    std::vector<std::string> shown;
  } cases[] = {{"泄", {"02|泄洪", "03|国泄"}}, {"国", {"01|中国", "03|国泄"}}, {"中国", {"01|中国"}}, {"1", {"01|中国"}}};
  for (const auto& c : cases) {
    // Each new filter fills the list again from all items, so the order of the cases does not
    // matter. 国泄 is B9 FA D0 B9 and matches 泄 at its second character, while 中国 holds the same two
    // bytes only across two characters.
    dialog->edtInput->SetText(c.filter);
    std::vector<std::string> shown;
    for (int i = 0; i < dialog->chkListItems->Count(); ++i) shown.push_back(dialog->chkListItems->Items().Strings(i));
    EXPECT_EQ(shown, c.shown) << c.filter;
  }
}

TEST(ConditionDialogAlone, SingleCharacterCodesAreMatchedAsSubstrings) {
  TTestDriver driver;
  TfrmChkcmCondition* dialog = GetConditionForm();
  // Both calls give the same instance, so a test has to call PrepareList before it relies on any
  // contents.
  EXPECT_EQ(GetConditionForm(), dialog);
  TStringList items;
  for (const char* item : {"A|甲", "B|乙", "C|丙"}) items.Add(item);
  dialog->PrepareList(items, "CA", false);
  // The text passed in is kept as it was, while GetResultText builds its own from the marks, in
  // list order.
  EXPECT_EQ(dialog->SelectedText, "CA");
  EXPECT_TRUE(dialog->chkListItems->Checked(0));
  EXPECT_FALSE(dialog->chkListItems->Checked(1));
  EXPECT_EQ(dialog->GetResultText(), "AC");
  dialog->PrepareList(items, "珺", false);  // AC 42: its trail byte is no code B
  EXPECT_FALSE(dialog->chkListItems->Checked(1));
  EXPECT_EQ(dialog->GetResultText(), "");
}

TEST(ConditionDialogAlone, WideItemsWidenTheFormUpToFiftyCharacters) {
  TTestDriver driver;
  TfrmChkcmCondition* dialog = GetConditionForm();
  // Text wider than 355 px widens the form by the excess: 73 characters make 438 px, so 83 more.
  // 203 characters would need 1218 px and are cut to 600, which gives 245.
  struct {
    std::string name;
    int widening;
  } cases[] = {{std::string(20, 'n'), 0},           // fits
               {std::string(70, 'n'), 73 * 6 - 355},  // "01|" + 70 characters of 6 px
               {std::string(200, 'n'), 600 - 355}};    // at most 50 x 12 px
  for (const auto& c : cases) {
    TStringList items;
    items.Add("01|" + c.name);
    dialog->PrepareList(items, "", true);
    // The instance is shared and still has the width of the round before. Widening has to start
    // from 416 each time, or the third case would add its 245 to the earlier 83.
    EXPECT_EQ(dialog->Width(), 416 + c.widening) << c.name.size();
    EXPECT_EQ(dialog->chkListItems->Width(), 385 + c.widening);
    EXPECT_EQ(dialog->kxBtnOk->Left(), 232 + c.widening);
    EXPECT_EQ(dialog->edtInput->Width(), 281 + c.widening);
  }
  // The code column has a lower bound here, while the combo's own list gives two-character codes
  // only 20 px.
  EXPECT_EQ(dialog->chkListItems->ValueWidth, 40);  // "01" + 8 is narrower
}

}  // namespace
