/*
 * Checks a date and time picker derived from the VCL one: its limits, blank display, calendar,
 * spin buttons, moves between fields, validation and flat painting. The fixture shows two pickers
 * holding the same moment; tests drive them with messages, keys and a simulated clock, then read
 * the display text, focus, button state or recorded drawing. Calls qualified with TDateTimePicker
 * read the base class's own limit beside the one the picker reports. Focus, current field and last
 * accepted value carry over between statements, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/KxDatePickers.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"

namespace {

// The whole part of a TDateTime counts days and the fraction is the time of day, so kDay + 1 is
// the same time on the next day.
const TDateTime kDay = EncodeDate(2027, 1, 15) + EncodeTime(10, 20, 30, 0);

// As a vector a rectangle is compared in one step and printed in full on failure.
std::vector<int> Coords(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// A control of the pack that is always valid and counts its checks.
class TCountedControl : public TBcWinControl {
 public:
  using TBcWinControl::TBcWinControl;
  int Checks = 0;
  bool CheckInput() override {
    ++Checks;
    return true;
  }
};

// A shown form with two pickers in tab order, the first focused.
class KxPickerForm : public testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateForm<TForm>(nullptr));
    for (int i = 0; i < 2; ++i) {
      Pickers[i] = new TKxDateTimePicker(Form.get());
      Pickers[i]->SetParent(Form.get());
      // The painting and button tests rely on this size of 100 by 21.
      Pickers[i]->SetBounds(10, 10 + 30 * i, 100, 21);
      Pickers[i]->SetDateTime(kDay);
    }
    Form->Show();
    Pickers[0]->SetFocus();
  }

  // Sends only the press, so the button stays held until the test sends the release itself.
  void Press(TWinControl& control, POINT p) {
    SendMessage(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.x, p.y));
  }

  TTestDriver Driver;
  std::unique_ptr<TForm> Form;
  TKxDateTimePicker* Pickers[2] = {};
};

// Pretends to be the named host executable for the life of the object.
class THostName {
 public:
  explicit THostName(const std::string& name) : FSaved(GetHostExePath()) { SetHostExePath("/opt/host/" + name); }
  // Restores the path on every way out of the scope, so a failed assertion does not leave later
  // tests under a false host name.
  ~THostName() { SetHostExePath(FSaved); }

 private:
  std::string FSaved;
};

// The picker reports the limit it was given on every host; only the limit passed to the base class
// is lowered to the end of 9990. The host name is compared with case, so the lower-case spelling
// keeps the year 9999.
TEST_F(KxPickerForm, MaxDateIsLimitedOnTheNewClientHostOnly) {
  const TDateTime far = EncodeDate(9999, 6, 1) + EncodeTime(12, 0, 0, 0);
  const struct {
    const char* host;
    TDateTime range;
  } cases[] = {
      {"V6Orevo.exe", EncodeDate(9990, 12, 31)},
      {"V6Orevo.vshost.exe", EncodeDate(9990, 12, 31)},
      {"v6orevo.exe", std::trunc(far)},
      {"vobhost", std::trunc(far)},
  };
  for (const auto& c : cases) {
    // Created before the picker, so the name is in place during the picker's whole life.
    THostName host(c.host);
    TKxDateTimePicker picker(Form.get());
    picker.SetParent(Form.get());
    picker.SetMaxDate(far);
    EXPECT_EQ(far, picker.MaxDate()) << c.host;
    EXPECT_EQ(c.range, std::trunc(picker.TDateTimePicker::MaxDate())) << c.host;
  }
}

TEST_F(KxPickerForm, MaxDateBeforeMinDateIsRefusedAndChangesNothing) {
  TKxDateTimePicker& picker = *Pickers[0];
  picker.SetMinDate(EncodeDate(2027, 1, 1));
  picker.SetMaxDate(EncodeDate(2027, 12, 31));
  // The check comes before any change: both the picker's limit and the base's still hold the end
  // of 2027 afterwards.
  EXPECT_THROW(picker.SetMaxDate(EncodeDate(2026, 12, 31)), EDateTimeError);
  EXPECT_EQ(EncodeDate(2027, 12, 31), picker.MaxDate());
  EXPECT_EQ(EncodeDate(2027, 12, 31), picker.TDateTimePicker::MaxDate());
  // A lower limit moves the value down to it, time of day kept.
  picker.SetMaxDate(EncodeDate(2027, 1, 10));
  EXPECT_EQ(EncodeDate(2027, 1, 10) + EncodeTime(10, 20, 30, 0), picker.DateTime());
  // Zero stands for "no limit" in a VCL picker and reaches the base unchanged.
  picker.SetMinDate(0);
  picker.SetMaxDate(0);
  EXPECT_EQ(0, picker.TDateTimePicker::MaxDate());
}

TEST_F(KxPickerForm, BlankDisplayKeepsTheNormalFormat) {
  TKxDateTimePicker& picker = *Pickers[1];
  picker.SetFormat("yyyy/MM/dd");
  picker.SetShowBlank(true);
  EXPECT_EQ("   ", picker.DisplayText());
  picker.SetFormatBlank("");
  EXPECT_EQ("  ", picker.FormatBlank());
  EXPECT_EQ("  ", picker.DisplayText());
  // The normal format was kept aside while the blank was shown, so it returns without being set
  // again.
  picker.SetShowBlank(false);
  EXPECT_EQ("2027/01/15", picker.DisplayText());
}

// An up-down picker drops the blank as soon as it gets the focus, since its value can be stepped
// at once. A drop-down picker keeps it through entry and through a calendar closed without a pick;
// only a picked date ends it.
TEST_F(KxPickerForm, BlankEndsWhenTheUserTakesThePickerUp) {
  TKxDateTimePicker& spin = *Pickers[1];
  spin.DateMode = TDTDateMode::dmUpDown;
  spin.SetShowBlank(true);
  spin.SetFocus();
  EXPECT_FALSE(spin.ShowBlank());
  EXPECT_EQ("2027-01-15", spin.DisplayText());

  TKxDateTimePicker& dropDown = *Pickers[0];
  Pickers[1]->SetFocus();
  dropDown.SetShowBlank(true);
  dropDown.SetFocus();
  EXPECT_TRUE(dropDown.ShowBlank());
  dropDown.SetCalendarOpen(true);
  dropDown.SetCalendarOpen(false);  // closed without a pick
  EXPECT_TRUE(dropDown.ShowBlank());
  dropDown.SetCalendarOpen(true);
  dropDown.PickCalendarDate(EncodeDate(2027, 2, 3));
  EXPECT_FALSE(dropDown.ShowBlank());
  EXPECT_EQ("2027-02-03", dropDown.DisplayText());
  EXPECT_FALSE(dropDown.DateChanged);
}

TEST_F(KxPickerForm, CalendarTodaySwitches) {
  TKxDateTimePicker& picker = *Pickers[0];
  const struct {
    bool today, circle;
    intptr_t style;
  } cases[] = {{true, true, 0}, {false, true, MCS_NOTODAY}, {true, false, MCS_NOTODAYCIRCLE}};
  for (const auto& c : cases) {
    picker.ShowToday = c.today;
    picker.ShowTodayCircle = c.circle;
    picker.SetCalendarOpen(true);
    // The calendar window exists only while it is open, so its style has to be read before the
    // closing call below.
    const auto calendar = reinterpret_cast<HWND>(picker.Perform(DTM_GETMONTHCAL));
    ASSERT_NE(nullptr, calendar);
    EXPECT_EQ(c.style, GetWindowLongPtr(calendar, GWL_STYLE) & (MCS_NOTODAY | MCS_NOTODAYCIRCLE));
    // An open calendar holds the drop-down button in its pressed state.
    EXPECT_EQ(TDateTimePickerEx::kLowerDown, picker.ButtonState);
    picker.SetCalendarOpen(false);
  }
}

// The press steps once at once. The timer adds steps after 400, 500 and 600 ms, so the hour goes
// from 10 to 11, 12, 13 and 14, which gives 14:20:30.
TEST_F(KxPickerForm, HeldSpinButtonRepeatsAfter400ThenEvery100Ms) {
  TKxDateTimePicker& picker = *Pickers[1];
  picker.SetKind(TDateTimeKind::dtkTime);
  int changes = 0;
  picker.OnChange = [&](TObject*) { ++changes; };
  const POINT upper{picker.Width() - 10, 3};
  Press(picker, upper);
  EXPECT_TRUE(picker.Focused());
  EXPECT_EQ(TDateTimePickerEx::kUpperDown, picker.ButtonState);
  const struct {
    int advanceMs;
    // Counted from the press; the rows of 399 and 99 ms stop 1 ms short of a repeat to pin both
    // intervals.
    int changes;
  } steps[] = {{399, 1}, {1, 2}, {99, 2}, {1, 3}, {100, 4}};
  EXPECT_EQ(1, changes);
  for (const auto& step : steps) {
    Driver.AdvanceClock(step.advanceMs);
    EXPECT_EQ(step.changes, changes);
  }
  EXPECT_EQ("14:20:30", picker.DisplayText());
  // Outside the button column the timer runs on but sends nothing.
  SendMessage(picker.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(5, 5));
  Driver.AdvanceClock(100);
  EXPECT_EQ(4, changes);
  // Released away from the buttons, which must stop the timer all the same.
  SendMessage(picker.Handle(), WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_FALSE(picker.RepeatTimer()->Enabled());
  // The lower half steps down and goes hot on release.
  const POINT lower{picker.Width() - 10, 12};
  Press(picker, lower);
  SendMessage(picker.Handle(), WM_LBUTTONUP, 0, MakeLParam(lower.x, lower.y));
  EXPECT_EQ("13:20:30", picker.DisplayText());
  EXPECT_EQ(TDateTimePickerEx::kLowerHot, picker.ButtonState);
}

// With a check box a changed value makes the picker send itself arrow keys. In up-down mode and
// for times it sends Right once more than the index of the field, so field 1 gives two. A
// drop-down date sends Left instead: two for field 0, one for field 1, three for field 2. Without
// a check box nothing is sent.
TEST_F(KxPickerForm, InputPositionFollowsAChangeWithACheckBox) {
  using D = TDTDateMode;
  const struct {
    TDateTimeKind kind;
    TDTDateMode mode;
    bool checkBox;
    int field;  // the field stepped with Up
    std::vector<WORD> sent;
  } cases[] = {
      {TDateTimeKind::dtkDate, D::dmComboBox, true, 0, {VK_LEFT, VK_LEFT}},
      {TDateTimeKind::dtkDate, D::dmComboBox, true, 1, {VK_LEFT}},
      {TDateTimeKind::dtkDate, D::dmComboBox, true, 2, {VK_LEFT, VK_LEFT, VK_LEFT}},
      {TDateTimeKind::dtkDate, D::dmUpDown, true, 0, {VK_RIGHT}},
      {TDateTimeKind::dtkDate, D::dmUpDown, true, 1, {VK_RIGHT, VK_RIGHT}},
      {TDateTimeKind::dtkTime, D::dmComboBox, true, 1, {VK_RIGHT, VK_RIGHT}},
      {TDateTimeKind::dtkTime, D::dmComboBox, true, 2, {VK_RIGHT, VK_RIGHT, VK_RIGHT}},
      {TDateTimeKind::dtkDate, D::dmComboBox, false, 0, {}},
  };
  for (const auto& c : cases) {
    TKxDateTimePicker& picker = *Pickers[0];
    picker.SetKind(c.kind);
    picker.DateMode = c.mode;
    picker.ShowCheckbox = c.checkBox;
    picker.SetDateTime(kDay);
    // Counts from field 0, where the loop at the end of each row brings the picker back.
    for (int i = 0; i < c.field; ++i) Driver.PressKeys("Right");
    std::vector<WORD> keys;
    // Installed after the moves to the field, so it records only Up and the keys that follow from
    // it.
    picker.OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
    Driver.PressKeys("Up");
    picker.OnKeyDown = nullptr;
    std::vector<WORD> expected{VK_UP};
    expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    EXPECT_EQ(expected, keys) << int(c.kind) << int(c.mode) << c.checkBox << c.field;
    while (picker.CurrentField() != 0) Driver.PressKeys("Left");
  }
}

// The value before a change is the one the picker holds when the change
// arrives, also when code set it: a Space that only toggles the check box
// moves nothing.
TEST_F(KxPickerForm, AValueSetByCodeIsTheValueBeforeTheNextChange) {
  TKxDateTimePicker& picker = *Pickers[0];
  picker.ShowCheckbox = true;
  picker.SetDate(EncodeDate(2026, 3, 4));
  std::vector<WORD> keys;
  picker.OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  // Against a remembered 2027-01-15 the value would look changed here and arrows would follow.
  Driver.PressKeys("Space");
  EXPECT_EQ(std::vector<WORD>{VK_SPACE}, keys);
  EXPECT_EQ(0, picker.CurrentField());
  keys.clear();
  picker.SetDate(EncodeDate(2025, 3, 4));
  Driver.PressKeys("Up");  // the year steps from the value set by code
  // Up turns 2025 into 2026, which is the date set first. A picker still remembering that date
  // would see no change and send no arrows.
  EXPECT_EQ((std::vector<WORD>{VK_UP, VK_LEFT, VK_LEFT}), keys);
}

TEST_F(KxPickerForm, CloseUpMovesOneFieldRight) {
  TKxDateTimePicker& picker = *Pickers[0];
  picker.ShowCheckbox = true;
  picker.SetCalendarOpen(true);
  EXPECT_TRUE(picker.CalendarOpen());
  picker.PickCalendarDate(EncodeDate(2028, 3, 4));  // changes three parts: nothing sent while open
  EXPECT_FALSE(picker.CalendarOpen());
  // Closing sends one step to the right, from field 0 to field 1, however many parts the pick
  // changed.
  EXPECT_EQ(1, picker.CurrentField());
}

TEST_F(KxPickerForm, EnterMovesOnAndEntryValidatesTheControlsInFront) {
  Driver.PressKeys("Enter");
  EXPECT_TRUE(Pickers[1]->Focused());

  bool accept = false;
  Pickers[0]->OnValidate = [&](TObject*, bool& valid) { valid = accept; };
  Pickers[0]->SetFocus();
  // The value has to differ from the accepted one, or the check would pass without asking the
  // handler.
  Pickers[0]->SetDateTime(kDay + 1);
  int entered = 0;
  Pickers[1]->OnEnter = [&](TObject*) { ++entered; };
  Pickers[1]->SetFocus();
  EXPECT_TRUE(Pickers[0]->Focused());
  // A mouse click is held back in the same way as SetFocus.
  Driver.ClickWindow(*Pickers[1], POINT{20, 5});
  EXPECT_TRUE(Pickers[0]->Focused());
  EXPECT_EQ(0, entered);
  EXPECT_FALSE(Pickers[0]->ValueValid());
  accept = true;
  Pickers[1]->SetFocus();
  EXPECT_TRUE(Pickers[1]->Focused());
  EXPECT_EQ(1, entered);
  // The value is stored as accepted only now, when the handler agrees.
  EXPECT_EQ(kDay + 1, Pickers[0]->AcceptedDateTime);
}

// A click brings both a mouse press and a change of focus; checking at each of them would count 2.
TEST_F(KxPickerForm, AClickIsValidatedOnceAtThePress) {
  auto* front = new TCountedControl(Form.get());
  front->SetParent(Form.get());
  front->SetTabStop(true);
  // Added last, the control would stand behind the pickers; order 0 puts it in front, where
  // entering a picker checks it.
  front->SetTabOrder(0);
  front->SetFocus();
  Driver.ClickWindow(*Pickers[1], POINT{20, 5});
  EXPECT_TRUE(Pickers[1]->Focused());
  EXPECT_EQ(1, front->Checks);
  EXPECT_TRUE(Pickers[1]->Entered);
  Pickers[0]->SetFocus();
  EXPECT_FALSE(Pickers[1]->Entered);
}

TEST_F(KxPickerForm, UnchangedValueIsNotValidatedAgain) {
  TKxDateTimePicker& picker = *Pickers[1];
  int calls = 0;
  bool accept = false;
  picker.OnValidate = [&](TObject*, bool& valid) {
    ++calls;
    valid = accept;
  };
  // The current value is marked as accepted beforehand, so the first check passes without a call.
  picker.AcceptedDateTime = picker.DateTime();
  EXPECT_TRUE(picker.CheckInput());
  EXPECT_EQ(0, calls);
  picker.SetDateTime(kDay + 2);
  EXPECT_FALSE(picker.CheckInput());
  EXPECT_TRUE(picker.Focused());
  EXPECT_FALSE(picker.CheckInput());
  // A refused value is never stored as accepted, so each check asks again. The third call accepts
  // and stores it, and the check after that is skipped.
  EXPECT_EQ(2, calls);
  accept = true;
  EXPECT_TRUE(picker.CheckInput());
  EXPECT_TRUE(picker.CheckInput());
  EXPECT_EQ(3, calls);
}

TEST_F(KxPickerForm, FlatButtonFacesFollowTheButtonState) {
  TKxDateTimePicker& picker = *Pickers[0];
  picker.SetCtl3D(false);
  picker.ButtonColor = clRed;
  picker.ButtonDownColor = clBlue;
  picker.ButtonHotColor = clLime;
  // Sets the state by hand, repaints and returns the face colours in drawing order: one for a
  // drop-down picker, upper then lower for an up-down one.
  const auto faces = [&](uint8_t state) {
    picker.ButtonState = state;
    picker.Canvas().ClearRecording();
    picker.Perform(WM_PAINT);
    std::vector<TColor> colors;
    for (const auto& op : picker.Canvas().Recording())
      if (op.kind == TDrawOp::Kind::RoundRect || op.kind == TDrawOp::Kind::Rectangle) colors.push_back(op.brushColor);
    return colors;
  };
  using P = TDateTimePickerEx;
  EXPECT_EQ(std::vector<TColor>{clRed}, faces(P::kNone));
  EXPECT_EQ(std::vector<TColor>{clBlue}, faces(P::kLowerDown));
  EXPECT_EQ(std::vector<TColor>{clLime}, faces(P::kLowerHot));
  const auto& button = picker.Canvas().Recording().front();
  // For a width of 100 the left edge is 100 - 17 - 5 = 78 and the right edge 98; the face runs
  // from 2 px above the top to 2 px short of the height of 21.
  EXPECT_EQ((std::vector<int>{100 - 17 - 5, -2, 98, 19}), Coords(button.rect));
  picker.SetCalendarOpen(true);
  // The open calendar alone gives the pressed colour, although the state is set to kNone.
  EXPECT_EQ(std::vector<TColor>{clBlue}, faces(P::kNone));
  picker.SetCalendarOpen(false);

  picker.DateMode = TDTDateMode::dmUpDown;
  EXPECT_EQ((std::vector<TColor>{clRed, clRed}), faces(P::kNone));
  EXPECT_EQ((std::vector<TColor>{clBlue, clRed}), faces(P::kUpperDown));
  EXPECT_EQ((std::vector<TColor>{clLime, clRed}), faces(P::kUpperHot));
  EXPECT_EQ((std::vector<TColor>{clRed, clBlue}), faces(P::kLowerDown));
  EXPECT_EQ((std::vector<TColor>{clRed, clLime}), faces(P::kLowerHot));

  picker.SetCtl3D(true);
  // With the 3D look on, the picker draws no faces of its own.
  EXPECT_TRUE(faces(P::kNone).empty());
}

TEST_F(KxPickerForm, FlatFrameAndCheckBox) {
  TKxDateTimePicker& picker = *Pickers[0];
  picker.SetCtl3D(false);
  picker.ShowCheckbox = true;
  picker.Canvas().ClearRecording();
  picker.Perform(WM_NCPAINT);
  std::vector<std::pair<int, int>> outline;
  for (const auto& op : picker.Canvas().Recording())
    if (op.kind == TDrawOp::Kind::Line && op.penColor == picker.BorderColor)
      outline.emplace_back(op.points.at(1).x, op.points.at(1).y);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {99, 0}, {99, 20}, {0, 20}}), outline);

  picker.Canvas().ClearRecording();
  picker.Perform(WM_PAINT);
  const auto& ops = picker.Canvas().Recording();
  const auto box = std::find_if(ops.begin(), ops.end(), [](const TDrawOp& op) {
    return op.kind == TDrawOp::Kind::Rectangle && !op.filled;
  });
  ASSERT_NE(ops.end(), box);
  EXPECT_EQ((std::vector<int>{2, 2, 14, 14}), Coords(box->rect));  // 21 px high: a 12 px box
  // The mark is filled from the middle of the box: (2 + 14) / 2 = 8 both ways.
  const auto mark = std::find_if(ops.begin(), ops.end(), [&](const TDrawOp& op) {
    return op.kind == TDrawOp::Kind::FloodFill && op.brushColor == picker.MarkColor;
  });
  ASSERT_NE(ops.end(), mark);
  EXPECT_EQ(8, mark->points.at(0).x);
  EXPECT_EQ(8, mark->points.at(0).y);
}

}  // namespace
