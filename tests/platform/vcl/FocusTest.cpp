// Focus moves, tab order and dialog keys on a shown form.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "tests/platform/vcl/VclTestControls.h"

namespace {

// A, then the container P holding P1 and P2, then D; the form shows with A focused.
class FocusForm : public ::testing::Test {
 protected:
  // The order of creation gives the tab order. Positions inside P are relative to P.
  void SetUp() override {
    form.reset(CreateForm<TForm>(nullptr));
    form->SetName("F");
    form->SetBounds(100, 50, 300, 200);
    A = new TLoggingBox(form.get(), form.get(), "A", log, RECT{0, 0, 50, 20});
    P = new TLoggingContainer(form.get(), form.get(), "P", log, RECT{0, 30, 200, 100});
    P1 = new TLoggingBox(form.get(), P, "P1", log, RECT{5, 5, 55, 25});
    P2 = new TLoggingBox(form.get(), P, "P2", log, RECT{60, 5, 110, 25});
    D = new TLoggingBox(form.get(), form.get(), "D", log, RECT{0, 150, 50, 170});
    form->Show();
    // Showing the form already logs A getting the focus; clearing here lets each test compare the
    // log from its own first move.
    log.clear();
  }

  TTestDriver driver;
  TEventLog log;
  std::unique_ptr<TForm> form;
  TLoggingBox* A = nullptr;
  TLoggingContainer* P = nullptr;
  TLoggingBox* P1 = nullptr;
  TLoggingBox* P2 = nullptr;
  TLoggingBox* D = nullptr;
};

TEST_F(FocusForm, ShowFocusesTheFirstTabStopAndMovesRunKillSetExitEnter) {
  EXPECT_TRUE(A->Focused());
  EXPECT_EQ(form->ActiveControl(), A);
  P2->SetFocus();
  // The window messages come first, the exit and enter events after them. Entering runs from the
  // outside in, so P comes before P2; leaving, seen further down, runs from the inside out.
  EXPECT_EQ(log, (TEventLog{"kill:A", "set:P2", "exit:A", "enter:P", "enter:P2"}));
  log.clear();
  P1->SetFocus();  // inside the same container: no exit or enter of P
  EXPECT_EQ(log, (TEventLog{"kill:P2", "set:P1", "exit:P2", "enter:P1"}));
  log.clear();
  D->SetFocus();
  EXPECT_EQ(log, (TEventLog{"kill:P1", "set:D", "exit:P1", "exit:P", "enter:D"}));
  EXPECT_EQ(form->ActiveControl(), D);
}

TEST_F(FocusForm, AbortInAnExitHandlerCancelsTheMoveSilently) {
  // The handler writes its own entry, so the count of one below shows that it ran once for the
  // refused move.
  A->OnExit = [this](TObject*) {
    log.push_back("exit:A");
    // Abort raises the silent exception: it unwinds out of the handler and stops the move, and no
    // message box appears.
    Abort();
  };
  D->SetFocus();
  EXPECT_TRUE(A->Focused());
  EXPECT_EQ(form->ActiveControl(), A);
  EXPECT_EQ(std::count(log.begin(), log.end(), "enter:D"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit:A"), 1);
  EXPECT_TRUE(driver.MessageBoxes().empty());
  // The refusal holds for Tab and for a click too.
  driver.PressKeys("Tab");
  driver.Click(*form, TTestDriver::CenterOf(*D));
  EXPECT_TRUE(A->Focused());
  // Once the handler lets go, the move goes through.
  A->OnExit = nullptr;
  driver.PressKeys("Tab");
  EXPECT_TRUE(P1->Focused());
}

TEST_F(FocusForm, SetFocusInsideAnExitOrEnterHandlerWins) {
  A->OnExit = [this](TObject*) {
    log.push_back("exit:A");
    A->OnExit = nullptr;
    P1->SetFocus();
  };
  D->SetFocus();
  // The inner SetFocus has the last word. The outer move to D has to notice this and give up, or D
  // would get an enter event without holding the focus.
  EXPECT_TRUE(P1->Focused());
  EXPECT_EQ(form->ActiveControl(), P1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "enter:D"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "enter:P1"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit:A"), 1);

  D->OnEnter = [this](TObject*) {
    D->OnEnter = nullptr;
    A->SetFocus();
  };
  D->SetFocus();
  EXPECT_TRUE(A->Focused());
  EXPECT_EQ(form->ActiveControl(), A);
}

TEST_F(FocusForm, KeepingTheFocusFromAnExitHandlerSendsNoSecondEnter) {
  A->OnExit = [this](TObject*) {
    log.push_back("exit:A");
    A->OnExit = nullptr;
    A->SetFocus();
    Abort();
  };
  D->SetFocus();
  EXPECT_TRUE(A->Focused());
  // A was still the active control when it took the focus back, so this does not count as entering
  // it again.
  EXPECT_EQ(std::count(log.begin(), log.end(), "enter:A"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "enter:D"), 0);
}

TEST_F(FocusForm, ControlsThatCannotTakeTheFocusRaise) {
  P2->SetEnabled(false);
  EXPECT_THROW(P2->SetFocus(), EInvalidOperation);
  P->Hide();
  // P1 is itself visible and enabled; its hidden container is enough to rule it out.
  EXPECT_FALSE(P1->CanFocus());
  EXPECT_THROW(P1->SetFocus(), EInvalidOperation);
  EXPECT_TRUE(A->Focused());
}

TEST_F(FocusForm, HidingOrDisablingTheFocusedControlExitsItAndTheFormTakesTheFocus) {
  P1->SetFocus();
  log.clear();
  P->Hide();
  // P1 exits before its container, and no control is entered, since the focus goes to the form
  // itself.
  EXPECT_EQ(log, (TEventLog{"kill:P1", "exit:P1", "exit:P"}));
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(GetFocus(), form->Handle());
  // With no active control, Tab starts from the beginning of the tab order.
  driver.PressKeys("Tab");
  EXPECT_EQ(FocusedName(), "A");
  log.clear();
  A->SetEnabled(false);
  EXPECT_EQ(log, (TEventLog{"kill:A", "exit:A"}));
}

TEST_F(FocusForm, TabAndShiftTabWalkTheTabOrderThroughContainers) {
  struct Step {
    const char* keys;
    const char* focused;
  };
  // P is no tab stop, but the walk goes into it, and both ends wrap. From A the arrow goes to P
  // itself, the next sibling, without descending to P1.
  const Step steps[] = {{"Tab", "P1"},       {"Tab", "P2"},       {"Tab", "D"},  {"Tab", "A"},
                        {"Shift+Tab", "D"},  {"Shift+Tab", "P2"}, {"Shift+Tab", "P1"},
                        {"Shift+Tab", "A"},
                        // arrows keep to the siblings and ignore tab stops
                        {"Right", "P"},      {"Left", "A"}};
  for (const Step& step : steps) {
    driver.PressKeys(step.keys);
    EXPECT_EQ(FocusedName(), step.focused) << "after " << step.keys;
  }
}

TEST_F(FocusForm, TabSkipsDisabledAndNonTabStopControlsAndFollowsTabOrder) {
  P1->SetEnabled(false);
  P2->SetTabStop(false);
  driver.PressKeys("Tab");
  // P1 is disabled and P2 is no tab stop, so D is the next control after A that qualifies.
  EXPECT_EQ(FocusedName(), "D");
  D->SetTabOrder(0);  // D now comes first: backwards it wraps past P2, P1 and P to A
  driver.PressKeys("Shift+Tab");
  EXPECT_EQ(FocusedName(), "A");
}

TEST_F(FocusForm, ControlAskingForTabGetsItAsAKey) {
  // The flag claims Tab for the control, so the key arrives as an ordinary key press and is not
  // used to move the focus.
  A->DialogCode = DLGC_WANTTAB;
  std::vector<WORD> keys;
  A->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  driver.PressKeys("Tab");
  EXPECT_TRUE(A->Focused());
  EXPECT_EQ(keys, std::vector<WORD>{VK_TAB});
  driver.PressKeys("Ctrl+Tab");  // Ctrl+Tab is never a dialog key
  EXPECT_TRUE(A->Focused());
}

TEST_F(FocusForm, ClickFocusesAndSendsCancelModeToTheActiveControl) {
  driver.Click(*form, TTestDriver::CenterOf(*P2));
  EXPECT_TRUE(P2->Focused());
  // Cancel mode reaches A while it is still the active control, before the focus moves, hence it
  // is the first entry.
  EXPECT_EQ(log.front(), "cancelmode:A");
}

TEST_F(FocusForm, DestroyingTheFocusedControlLeavesTheFormWithoutIt) {
  P->SetParent(nullptr);  // P1 and P2 leave the form with their container
  // P1 still has its parent P, but the chain no longer ends in a form, so there is nowhere to put
  // the focus.
  EXPECT_THROW(P1->SetFocus(), EInvalidOperation);
  // A has the focus at this point. The form must drop its pointer to it, or ActiveControl would
  // point to freed memory.
  delete A;
  EXPECT_EQ(form->ActiveControl(), nullptr);
  D->SetFocus();
  EXPECT_TRUE(D->Focused());
  delete P;
}

TEST(FocusDialogKeys, EnterPressesTheDefaultButtonUnlessAnotherButtonIsFocusedAndEscTheCancelButton) {
  TTestDriver driver;
  TEventLog log;
  std::unique_ptr<TForm> form(CreateForm<TForm>(nullptr));
  auto* box = new TLoggingBox(form.get(), form.get(), "Box", log, RECT{0, 0, 50, 20});
  auto* ok = new TButton(form.get());
  ok->SetParent(form.get());
  ok->Default = true;
  ok->SetBounds(10, 40, 75, 25);
  auto* cancel = new TButton(form.get());
  cancel->SetParent(form.get());
  cancel->Cancel = true;
  cancel->SetBounds(100, 40, 75, 25);
  ok->OnClick = [&](TObject*) { log.push_back("ok"); };
  cancel->OnClick = [&](TObject*) { log.push_back("cancel"); };
  form->Show();
  ASSERT_TRUE(box->Focused());
  log.clear();
  // The focus is in the box, not on a button, so Enter goes to the button marked as default.
  driver.PressKeys("Enter");
  driver.PressKeys("Esc");
  EXPECT_EQ(log, (TEventLog{"ok", "cancel"}));
  // A focused button takes Enter for itself, ahead of the default button.
  cancel->SetFocus();
  log.clear();
  driver.PressKeys("Enter");
  EXPECT_EQ(log, TEventLog{"cancel"});
}

}  // namespace
