/*
 * Checks the validated check box and check list box: when OnValidate runs, what a refusal does,
 * and how keys change values or move the focus. Both controls remember the last accepted value and
 * skip validation while it is unchanged. The edit mode decides what happens after a refusal and
 * whether Esc restores that value. Each fixture places its control between the gate and a plain
 * edit, so focus can be seen leaving in either direction.
 */
#include <string>
#include <vector>

#include "GateForm.h"

namespace {

using S = TCheckBoxState;

class KxCheckBoxTest : public GateForm {
 protected:
  void SetUp() override {
    Box = Place<TKxCheckBox>();
    // The handlers are attached after Place has built and shown the form, so the counters start
    // with the actions of the test.
    Box->OnValidate = [this](TObject*, bool& valid) {
      ++BoxChecks;
      valid = !BoxRefuses;
    };
    Box->OnEnter = [this](TObject*) { ++BoxEnters; };
  }
  TKxCheckBox* Box = nullptr;
  bool BoxRefuses = false;
  int BoxChecks = 0;
  int BoxEnters = 0;
};

TEST_F(KxCheckBoxTest, OnValidateRunsOnlyForAChangedState) {
  EXPECT_TRUE(Box->CheckInput());
  EXPECT_TRUE(Box->CheckInput());
  // The second call finds the state already accepted and skips the handler. SavedState then holds
  // 0 for unchecked, and checking the box makes the handler run a second time.
  EXPECT_EQ(BoxChecks, 1);
  EXPECT_EQ(Box->SavedState, 0);
  Box->SetState(S::cbChecked);
  EXPECT_TRUE(Box->CheckInput());
  EXPECT_EQ(BoxChecks, 2);
  EXPECT_TRUE(Box->ValueValid);
}

TEST_F(KxCheckBoxTest, ARefusalForgetsTheStateAndTakesTheFocus) {
  BoxRefuses = true;
  EXPECT_FALSE(Box->CheckInput());
  EXPECT_FALSE(Box->ValueValid);
  // -1 matches no state, so the next CheckInput calls the handler again even though the box has
  // not changed. That is why BoxChecks reaches 2.
  EXPECT_EQ(Box->SavedState, -1);
  EXPECT_TRUE(Box->Focused());
  EXPECT_FALSE(Box->CheckInput());
  EXPECT_EQ(BoxChecks, 2);
}

TEST_F(KxCheckBoxTest, EntryValidatesTheControlsInFront) {
  GateRefuses = true;
  Driver.PressKeys("Tab");
  EXPECT_TRUE(Gate->Focused());
  EXPECT_EQ(BoxEnters, 0);
  GateRefuses = false;
  Driver.PressKeys("Tab");
  EXPECT_TRUE(Box->Focused());
  EXPECT_EQ(BoxEnters, 1);
}

TEST_F(KxCheckBoxTest, EnterAndArrowsMoveTheFocus) {
  Box->SetFocus();
  Driver.PressKeys("Enter");
  EXPECT_TRUE(After->Focused());
  Box->SetFocus();
  Driver.PressKeys("Down");
  EXPECT_TRUE(After->Focused());
  Box->SetFocus();
  Driver.PressKeys("Up");
  EXPECT_TRUE(Gate->Focused());
  // The keys moved the focus without toggling the box.
  EXPECT_EQ(Box->State(), S::cbUnchecked);
}

TEST_F(KxCheckBoxTest, NormalModeHasNoEntryEventAndEscRestoresTheLastValidState) {
  Box->SetState(S::cbChecked);
  Box->SetZEditMode(TKxEditMode::emNormal);
  // After the switch to emNormal the saved state is the one the box had, 1 for checked. Esc
  // returns to it after Space has cleared the box.
  EXPECT_EQ(Box->SavedState, 1);
  Box->SetFocus();
  EXPECT_EQ(BoxEnters, 0);
  Driver.PressKeys("Space");
  EXPECT_EQ(Box->State(), S::cbUnchecked);
  Driver.PressKeys("Esc");
  EXPECT_EQ(Box->State(), S::cbChecked);
  Driver.PressKeys("Enter");
  EXPECT_TRUE(Box->Focused());
}

TEST_F(KxCheckBoxTest, NormalModeKeepsTheFocusWhileInvalid) {
  Box->SetZEditMode(TKxEditMode::emNormal);
  Box->SetFocus();
  // The state has to differ from the saved one, or leaving would not run the handler and the
  // refusal would go unnoticed.
  Box->SetState(S::cbChecked);
  BoxRefuses = true;
  After->SetFocus();
  EXPECT_TRUE(Box->Focused());
  BoxRefuses = false;
  After->SetFocus();
  EXPECT_TRUE(After->Focused());
}

// A refused state is not the one Esc goes back to: in emNormal Esc restores
// the state the box was last left with validly, and the refused state is
// checked again.
TEST_F(KxCheckBoxTest, NormalModeEscAfterARefusalRestoresTheLastValidState) {
  Box->SetZEditMode(TKxEditMode::emNormal);
  Box->SetFocus();
  Driver.PressKeys("Space");
  BoxRefuses = true;
  Driver.PressKeys("Tab");
  EXPECT_TRUE(Box->Focused());
  EXPECT_EQ(BoxChecks, 1);
  // Unlike the -1 in the refusal test above, emNormal keeps the last accepted state, here 0,
  // because Esc needs it.
  EXPECT_EQ(Box->SavedState, 0);
  Driver.PressKeys("Esc");
  EXPECT_EQ(Box->State(), S::cbUnchecked);
  Driver.PressKeys("Space");
  Driver.PressKeys("Tab");
  EXPECT_TRUE(Box->Focused());
  // The box is checked again and still differs from the saved 0, so the handler runs once more.
  // The accepted third run then saves 1, and the last Esc goes back to checked.
  EXPECT_EQ(BoxChecks, 2);
  BoxRefuses = false;
  Driver.PressKeys("Tab");
  EXPECT_TRUE(After->Focused());
  EXPECT_EQ(BoxChecks, 3);
  EXPECT_EQ(Box->SavedState, 1);
  Box->SetFocus();
  Driver.PressKeys("Space");
  Driver.PressKeys("Esc");
  EXPECT_EQ(Box->State(), S::cbChecked);
}

class KxCheckListBoxTest : public GateForm {
 protected:
  void SetUp() override {
    List = Place<TKxCheckListBox>(60);
    for (const char* item : {"01|A", "02|B", "03|C"}) List->Items().Add(item);
  }
  // One character per item, x for checked and - for unchecked, so a whole list compares as one
  // string.
  std::string Marks() const {
    std::string marks;
    for (int i = 0; i < List->Count(); ++i) marks += List->Checked(i) ? 'x' : '-';
    return marks;
  }
  TKxCheckListBox* List = nullptr;
};

TEST_F(KxCheckListBoxTest, AsStringListsTheCheckedCodes) {
  EXPECT_EQ(List->AsString(), "");
  List->SetChecked(0, true);
  List->SetChecked(2, true);
  EXPECT_EQ(List->AsString(), "01|03");
  // MaskChar both ends the code within an item and joins the codes. With a comma, the items hold
  // no separator and appear whole.
  List->MaskChar = ',';
  EXPECT_EQ(List->AsString(), "01|A,03|C");
}

TEST_F(KxCheckListBoxTest, WritingAsStringChecksTheListedCodes) {
  // Codes must match in full. Neither 0 nor 1 selects 01, and 101|x03 selects nothing although
  // both parts contain a real code. Separators at either end are ignored.
  const struct {
    const char* value;
    const char* marks;
  } cases[] = {{"03", "--x"}, {"0", "---"}, {"", "---"}, {"|01|02|", "xx-"},
               {"02|03", "-xx"}, {"01|", "x--"}, {"1|3", "---"}, {"101|x03", "---"}};
  for (const auto& c : cases) {
    // Starting from all checked proves that writing a value also clears the items it does not
    // list.
    List->CheckAll(true);
    List->SetAsString(c.value);
    EXPECT_EQ(Marks(), c.marks) << c.value;
  }
}

TEST_F(KxCheckListBoxTest, ValidationRunsForAChangedValueAndARefusalForgetsIt) {
  int checks = 0;
  bool refuse = false;
  List->OnValidate = [&](TObject*, bool& valid) {
    ++checks;
    valid = !refuse;
  };
  EXPECT_TRUE(List->CheckInput());
  EXPECT_TRUE(List->CheckInput());
  EXPECT_EQ(checks, 1);
  List->SetChecked(1, true);
  refuse = true;
  EXPECT_FALSE(List->CheckInput());
  EXPECT_FALSE(List->ValueValid());
  EXPECT_TRUE(List->Focused());
  EXPECT_FALSE(List->CheckInput());
  // One accepted run and two refused ones. The refusal forgot the value, so the repeat on the same
  // marks was not skipped.
  EXPECT_EQ(checks, 3);
}

TEST_F(KxCheckListBoxTest, NormalModeEscAndResetBringBackTheSavedValue) {
  List->SetChecked(0, true);
  // The value saved for this mode is 01, taken with the first item already checked. Esc and
  // ResetInput both return to it, and Esc also drops the current item.
  List->SetZEditMode(TKxEditMode::emNormal);
  List->SetFocus();
  List->SetItemIndex(1);
  Driver.PressKeys("Space");
  EXPECT_EQ(List->AsString(), "01|02");
  Driver.PressKeys("Esc");
  EXPECT_EQ(List->AsString(), "01");
  EXPECT_EQ(List->ItemIndex(), -1);
  List->SetChecked(2, true);
  List->ResetInput();
  EXPECT_EQ(List->AsString(), "01");
}

TEST_F(KxCheckListBoxTest, EnterWalksTheItemsThenLeaves) {
  List->SetFocus();
  List->SetItemIndex(0);
  Driver.PressKeys("Enter");
  EXPECT_EQ(List->ItemIndex(), 1);
  // This press goes from item 1 to item 2, the last one. The next has no item left to go to, so it
  // leaves the list and clears the current item.
  Driver.PressKeys("Enter");
  Driver.PressKeys("Enter");
  EXPECT_TRUE(After->Focused());
  EXPECT_EQ(List->ItemIndex(), -1);
}

TEST_F(KxCheckListBoxTest, ArrowsLeaveAtTheEndsAndCtrlLettersMarkAll) {
  List->SetFocus();
  List->SetItemIndex(0);
  Driver.PressKeys("Ctrl+A");
  EXPECT_EQ(Marks(), "xxx");
  Driver.PressKeys("Ctrl+D");
  EXPECT_EQ(Marks(), "---");
  Driver.PressKeys("Down");
  EXPECT_EQ(List->ItemIndex(), 1);
  Driver.PressKeys("Up");
  // The first Up returns to item 0; this one is pressed at the top and therefore leaves the list.
  Driver.PressKeys("Up");
  EXPECT_TRUE(Gate->Focused());
  List->SetFocus();
  List->SetItemIndex(2);
  Driver.PressKeys("Down");
  EXPECT_TRUE(After->Focused());
}

TEST_F(KxCheckListBoxTest, EntryIsRefusedWhileAControlInFrontIsInvalid) {
  GateRefuses = true;
  Driver.PressKeys("Tab");
  EXPECT_TRUE(Gate->Focused());
}

TEST_F(KxCheckListBoxTest, ItemsAreDrawnInTwoColumnsInTheColoursOfTheForm) {
  List->ValueWidth = 30;
  std::vector<int> measured;
  List->OnMeasureColor = [&](TWinControl*, int index, TOwnerDrawState) {
    measured.push_back(index);
    // Red marks the text drawn for items, so the loop below can pick it out of everything else
    // recorded on the canvas.
    List->Canvas().Font().SetColor(clRed);
  };
  List->HandleNeeded();
  List->Repaint();
  EXPECT_EQ(measured, (std::vector<int>{0, 1, 2}));
  std::vector<std::string> texts;
  for (const TDrawOp& op : List->Canvas().Recording()) {
    if (op.kind != TDrawOp::Kind::Text || op.fontColor != clRed) continue;
    texts.push_back(op.text + "@" + std::to_string(op.points.at(0).x) + "," + std::to_string(op.points.at(0).y));
  }
  // Codes start just right of the check mark and names ValueWidth, here 30, further on. Each row
  // lies ItemHeight below the one before.
  const int left = TCheckListBox::kCheckWidth + 2;
  const int row = List->ItemHeight;
  const std::vector<std::string> expected = {
      "01@" + std::to_string(left) + ",0",         "A@" + std::to_string(left + 30) + ",0",
      "02@" + std::to_string(left) + "," + std::to_string(row), "B@" + std::to_string(left + 30) + "," + std::to_string(row),
      "03@" + std::to_string(left) + "," + std::to_string(2 * row), "C@" + std::to_string(left + 30) + "," + std::to_string(2 * row)};
  EXPECT_EQ(texts, expected);
}

}  // namespace
