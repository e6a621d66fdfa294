/*
 * Checks when buttons accept the focus, clicks and shortcuts, depending on whether the fields in
 * front of them are valid. GateForm supplies a check box that can refuse validation, the button
 * under test and an edit behind it. Clicks counts the OnClick calls, so a test can tell a
 * swallowed key from one that acted.
 */
#include "GateForm.h"

namespace {

class KxButtonTest : public GateForm {
 protected:
  template <class T>
  T* PlaceButton(int modalResult) {
    // Place builds a new form and destroys the previous one, so button pointers from an earlier
    // call must not be used again.
    T* button = Place<T>(25);
    button->ModalResult = modalResult;
    button->OnClick = [this](TObject*) { ++Clicks; };
    return button;
  }
  // Tab from the gate to the button, with and without a refusing gate.
  template <class T>
  void ExpectEntryGuarded() {
    // A refusing gate holds the focus for mrNone and mrOk. mrCancel gets through, so a user can
    // leave a form with invalid input.
    const struct {
      int modalResult;
      bool gateRefuses;
      bool buttonFocused;
    } cases[] = {{mrNone, true, false}, {mrOk, true, false}, {mrCancel, true, true}, {mrNone, false, true}};
    for (const auto& c : cases) {
      T* button = PlaceButton<T>(c.modalResult);
      GateRefuses = c.gateRefuses;
      Driver.PressKeys("Tab");
      EXPECT_EQ(button->Focused(), c.buttonFocused) << c.modalResult << " " << c.gateRefuses;
      EXPECT_EQ(Gate->Focused(), !c.buttonFocused);
    }
  }
  int Clicks = 0;
};

TEST_F(KxButtonTest, ButtonsRefuseTheFocusOverAnInvalidFieldUnlessTheyCancel) {
  ExpectEntryGuarded<TKxButton>();
  ExpectEntryGuarded<TKxBitBtn>();
}

TEST_F(KxButtonTest, AltOIsSwallowedWhileAFieldInFrontIsInvalid) {
  auto* button = PlaceButton<TKxBitBtn>(mrOk);
  button->SetCaption("&OK");
  GateRefuses = true;
  Driver.PressKeys("Alt+O");
  EXPECT_EQ(Clicks, 0);
  EXPECT_TRUE(Gate->Focused());
  GateRefuses = false;
  Driver.PressKeys("Alt+O");
  EXPECT_EQ(Clicks, 1);
}

TEST_F(KxButtonTest, OneClickPerMousePress) {
  auto* button = PlaceButton<TKxBitBtn>(mrNone);
  button->SetFocus();
  // Of these two Space presses just one counts. The mouse click brings the total to 2, and the
  // Space after it adds nothing.
  Driver.PressKeys("Space");
  Driver.PressKeys("Space");
  EXPECT_EQ(Clicks, 1);
  Driver.Click(*Form, TTestDriver::CenterOf(*button));
  EXPECT_EQ(Clicks, 2);
  Driver.PressKeys("Space");
  EXPECT_EQ(Clicks, 2);
}

TEST_F(KxButtonTest, APressWhoseReleaseWasLostCountsAsOneClick) {
  auto* button = PlaceButton<TKxBitBtn>(mrNone);
  button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  // No button-up message is sent; the move with no button flag is the sign that the button is no
  // longer held. It must finish the click and release the capture.
  button->Perform(WM_MOUSEMOVE, 0, MakeLParam(6, 6));
  Driver.Pump();
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(KxButtonTest, ArrowsMoveTheFocusFromABitmapButton) {
  auto* button = PlaceButton<TKxBitBtn>(mrNone);
  for (const char* key : {"Right", "Down"}) {
    button->SetFocus();
    Driver.PressKeys(key);
    EXPECT_TRUE(After->Focused()) << key;
  }
  for (const char* key : {"Left", "Up"}) {
    button->SetFocus();
    Driver.PressKeys(key);
    EXPECT_TRUE(Gate->Focused()) << key;
  }
  EXPECT_EQ(Clicks, 0);
}

// In emValidFrame only the fields of the button's own frame are checked.
TEST_F(KxButtonTest, FrameModeChecksOnlyTheFieldsOfTheFrame) {
  Place<TEdit>();
  auto* frame = new TFrame(Form.get());
  frame->SetParent(Form.get());
  frame->SetBounds(200, 0, 180, 100);
  auto* inner = new TKxCheckBox(Form.get());
  inner->SetParent(frame);
  inner->SetBounds(5, 5, 100, 20);
  inner->SetTabStop(true);
  bool innerRefuses = false;
  inner->SetZEditMode(TKxEditMode::emValidFrame);
  inner->OnValidate = [&](TObject*, bool& valid) { valid = !innerRefuses; };
  auto* button = new TKxBitBtn(Form.get());
  button->SetParent(frame);
  button->SetBounds(5, 40, 75, 25);
  button->SetTabStop(true);
  button->ZEditMode = TKxEditMode::emValidFrame;
  GateRefuses = true;
  // The gate refuses but lies outside the frame, so it is not asked. The inner box is validated
  // here and its state remembered.
  EXPECT_TRUE(button->PrecedingControlsValid());
  innerRefuses = true;
  // Still true although the inner box would now refuse, because its state has not changed since it
  // was accepted. SetChecked below changes it and makes OnValidate run again.
  EXPECT_TRUE(button->PrecedingControlsValid());
  inner->SetChecked(true);
  EXPECT_FALSE(button->PrecedingControlsValid());
  EXPECT_TRUE(inner->Focused());
  button->ZEditMode = TKxEditMode::emKX;
  // With the inner box accepting again, the refusal below can come only from the gate, which emKX
  // includes.
  innerRefuses = false;
  EXPECT_FALSE(button->PrecedingControlsValid());
  EXPECT_TRUE(Gate->Focused());
}

}  // namespace
