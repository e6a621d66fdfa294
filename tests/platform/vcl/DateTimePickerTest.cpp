// The date-time picker edited through its window.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/DateTimePicker.h"
#include "platform/vcl/TestDriver.h"
#include "tests/platform/vcl/VclTestControls.h"

namespace {

// Logs the notifications as a derived picker sees them before the base.
class TWatchedPicker : public TDateTimePicker {
 public:
  using TDateTimePicker::TDateTimePicker;
  TEventLog Log;
  // The log entry is made before the base class runs, so it records the order in which
  // notifications arrive. Any code other than a change or a drop-down is logged as a close-up.
  void Dispatch(TMessage& message) override {
    if (message.Msg == CN_NOTIFY) {
      const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(message.LParam);
      const UINT code = change->nmhdr.code;
      // The flags are read once the code is known to be a date change, because the structures of
      // other notifications need not have that field.
      Log.push_back(code == DTN_DATETIMECHANGE ? (change->dwFlags == GDT_NONE ? "change:none" : "change")
                    : code == DTN_DROPDOWN     ? "dropdown"
                                               : "closeup");
    }
    TDateTimePicker::Dispatch(message);
  }
};

class PickerForm : public ::testing::Test {
 protected:
  void SetUp() override {
    form.reset(CreateForm<TForm>(nullptr));
    picker = new TWatchedPicker(form.get());
    picker->SetParent(form.get());
    picker->SetBounds(10, 10, 186, 21);
    // The value sits on two edges the tests use: February has no day 31, and one hour past 23
    // wraps to 0.
    picker->SetDateTime(EncodeDate(2027, 1, 31) + EncodeTime(23, 59, 0, 0));
    form->Show();
  }
  TTestDriver driver;
  std::unique_ptr<TForm> form;
  TWatchedPicker* picker = nullptr;
};

TEST_F(PickerForm, ArrowsChooseAndStepFieldsKeepingTheDateValid) {
  EXPECT_EQ(picker->DisplayText(), "2027-01-31");
  struct Step {
    const char* keys;
    const char* shown;
  };
  // Right moves from year to month. Up gives February and cuts day 31 to 28, which stays 28 back
  // in January; another Down wraps to December without touching the year. Left returns to the
  // year, and a further Left wraps round to the day.
  for (const Step& step : {Step{"Right", "2027-01-31"}, Step{"Up", "2027-02-28"}, Step{"Down", "2027-01-28"},
                           Step{"Down", "2027-12-28"}, Step{"Left", "2027-12-28"}, Step{"Up", "2028-12-28"},
                           Step{"Left", "2028-12-28"}, Step{"Up", "2028-12-29"}}) {
    driver.PressKeys(step.keys);
    EXPECT_EQ(picker->DisplayText(), step.shown) << "after " << step.keys;
  }
  // Five of the eight keys change the date; the three that move between fields notify nobody.
  EXPECT_EQ(picker->Log, (TEventLog(5, "change")));
  EXPECT_EQ(FormatDateTime("hh:nn:ss", picker->Time()), "23:59:00");
}

TEST_F(PickerForm, DigitsFillAFieldAndMoveOn) {
  driver.TypeText("2030");
  // Fields count from 0, so the fourth digit of the year has moved the entry on to the month.
  EXPECT_EQ(picker->CurrentField(), 1);
  driver.TypeText("02");
  driver.TypeText("31");  // 3 fits February, 31 does not: the day stays 3
  EXPECT_EQ(picker->DisplayText(), "2030-02-03");
  // The refused 31 ended the entry, so this digit starts the day afresh instead of being joined to
  // the 3.
  driver.TypeText("1");
  EXPECT_EQ(picker->DisplayText(), "2030-02-01");
}

TEST_F(PickerForm, RangeRefusesTheProgramAndHoldsTheUser) {
  picker->SetMaxDate(EncodeDate(2027, 6, 30));
  // A date out of range throws when the program sets it, and so does a minimum beyond the maximum,
  // while the key press below is merely held at the limit.
  EXPECT_THROW(picker->SetDate(EncodeDate(2027, 7, 1)), EDateTimeError);
  EXPECT_THROW(picker->SetMinDate(EncodeDate(2028, 1, 1)), EDateTimeError);
  driver.PressKeys("Up");  // year 2028 is beyond the end: held at it
  EXPECT_EQ(picker->DisplayText(), "2027-06-30");
  SYSTEMTIME range[2] = {};
  // The third member is the day of the week, so the 0 is the weekday and the 1 after it is the
  // day: 1 August 2027.
  range[0] = SYSTEMTIME{2027, 8, 0, 1, 0, 0, 0, 0};
  // The flag names the minimum alone, so the old maximum of 30 June is dropped and reads as 0. The
  // date, now below the range, is raised to the new minimum.
  SendMessage(picker->Handle(), DTM_SETRANGE, GDTR_MIN, reinterpret_cast<LPARAM>(range));
  EXPECT_EQ(picker->Date(), EncodeDate(2027, 8, 1));
  EXPECT_EQ(picker->MaxDate(), 0);
}

TEST_F(PickerForm, CheckBoxAndFormatsAndTimeKind) {
  picker->ShowCheckbox = true;
  // Space clears the check box. The picker then reports no date, yet the structure is still filled
  // with the value it holds.
  driver.PressKeys("Space");
  SYSTEMTIME st{};
  EXPECT_EQ(SendMessage(picker->Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_NONE);
  EXPECT_EQ(st.wDay, 31);
  EXPECT_EQ(picker->Log, TEventLog{"change:none"});
  const std::string blank = "   ";
  SendMessage(picker->Handle(), DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(blank.c_str()));
  EXPECT_EQ(picker->DisplayText(), "   ");
  picker->SetFormat("yyyy'年'M'月'd'日'");
  EXPECT_EQ(picker->DisplayText(), "2027年1月31日");
  // A null format removes the custom one, so the time kind can show its own default.
  SendMessage(picker->Handle(), DTM_SETFORMAT, 0, 0);
  picker->SetKind(TDateTimeKind::dtkTime);
  EXPECT_EQ(picker->DisplayText(), "23:59:00");
  driver.PressKeys("Up");  // the hour wraps
  EXPECT_EQ(picker->DisplayText(), "00:59:00");
  // The hour went from 23 to 0 without carrying into the date.
  EXPECT_EQ(picker->Date(), EncodeDate(2027, 1, 31));
}

TEST_F(PickerForm, CalendarDropsFromTheButtonAndAPickedDayClosesIt) {
  int dropped = 0, changed = 0;
  picker->OnDropDown = [&](TObject*) { ++dropped; };
  picker->OnChange = [&](TObject*) { ++changed; };
  // The picker reaches from 10 to 196 across, so this point is on the button, 5 pixels from its
  // right edge.
  driver.Click(*form, POINT{10 + 186 - 5, 15});
  ASSERT_TRUE(picker->CalendarOpen());
  HWND calendar = reinterpret_cast<HWND>(SendMessage(picker->Handle(), DTM_GETMONTHCAL, 0, 0));
  ASSERT_TRUE(IsWindow(calendar));
  // Adds one bit to the style read back from the window, so its other bits survive.
  SetWindowLongPtr(calendar, GWL_STYLE, GetWindowLongPtr(calendar, GWL_STYLE) | MCS_NOTODAY);
  picker->PickCalendarDate(EncodeDate(2027, 3, 15));
  EXPECT_FALSE(picker->CalendarOpen());
  EXPECT_FALSE(IsWindow(calendar));
  EXPECT_EQ(picker->DisplayText(), "2027-03-15");
  // The change comes before the close-up, so a close-up handler already finds the picked date.
  EXPECT_EQ(picker->Log, (TEventLog{"dropdown", "change", "closeup"}));
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(changed, 1);
  driver.PressKeys("Alt+Down");
  EXPECT_TRUE(picker->CalendarOpen());
  driver.PressKeys("Esc");
  EXPECT_FALSE(picker->CalendarOpen());
}

}  // namespace
