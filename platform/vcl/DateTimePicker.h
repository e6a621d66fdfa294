// A date or time picker: the value shown by a display format, edited field
// by field (Left/Right choose the field, Up/Down step it, digits type it),
// with an optional check box and, for dates, a calendar that drops down.
//
// As the system's picker, it reports to itself with CN_NOTIFY (lParam: the
// NMHDR of the notification): DTN_DATETIMECHANGE after every change by the
// user (NMDATETIMECHANGE), DTN_DROPDOWN and DTN_CLOSEUP around the calendar.
// The base handling raises OnChange, OnDropDown and OnCloseUp.
#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/vcl/Controls.h"

constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags = 0;  // GDT_VALID or GDT_NONE (check box cleared)
  SYSTEMTIME st{};
};
constexpr UINT DTN_CLOSEUP = static_cast<UINT>(-753), DTN_DROPDOWN = static_cast<UINT>(-754),
               DTN_DATETIMECHANGE = static_cast<UINT>(-759);
constexpr DWORD GDT_VALID = 0, GDT_NONE = 1;
constexpr WPARAM GDTR_MIN = 1, GDTR_MAX = 2;
// lParam: SYSTEMTIME* (GET and SET), SYSTEMTIME[2] (SETRANGE), a format
// text or null for the default (SETFORMAT). GETMONTHCAL gives the window of
// the dropped calendar, or null.
constexpr UINT DTM_GETSYSTEMTIME = 0x1001, DTM_SETSYSTEMTIME = 0x1002, DTM_SETRANGE = 0x1004,
               DTM_SETFORMAT = 0x1005, DTM_GETMONTHCAL = 0x1008;
// The SYSTEMTIME the picker's messages carry for a date and time.
SYSTEMTIME ToSystemTime(TDateTime value);
// Styles of the month calendar window.
constexpr DWORD MCS_NOTODAYCIRCLE = 0x0008, MCS_NOTODAY = 0x0010;

enum class TDateTimeKind { dtkDate, dtkTime };
enum class TDTDateMode { dmComboBox, dmUpDown };
enum class TDTDateFormat { dfShort, dfLong };

// Raised for a value outside MinDate..MaxDate or a range whose end comes
// before its start.
class EDateTimeError : public Exception {
 public:
  using Exception::Exception;
};

class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* owner);
  ~TDateTimePicker() override;

  TDateTime DateTime() const { return FDateTime; }
  void SetDateTime(TDateTime value);
  TDateTime Date() const;
  void SetDate(TDateTime value);
  TDateTime Time() const;
  void SetTime(TDateTime value);
  // 0 is no limit.
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime value);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime value);

  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind kind);
  TDTDateMode DateMode = TDTDateMode::dmComboBox;
  TDTDateFormat DateFormat = TDTDateFormat::dfShort;
  // Display format in the picker's own notation (yyyy yy MM M dd d HH H hh h
  // mm m ss s tt, 'quoted' text); empty: "yyyy-MM-dd" for dates, "HH:mm:ss"
  // for times.
  const std::string& Format() const { return FFormat; }
  void SetFormat(const std::string& format);
  bool ShowCheckbox = false;
  bool Checked() const { return FChecked; }
  void SetChecked(bool checked);
  // The text shown now.
  std::string DisplayText() const;
  // The field being edited: 0 for the first of the format.
  int CurrentField() const { return FField; }
  bool CalendarOpen() const { return FCalendar != nullptr; }
  void SetCalendarOpen(bool open);
  // A day chosen in the dropped calendar: the value becomes that date and
  // the calendar closes.
  void PickCalendarDate(TDateTime date);

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  void Dispatch(TMessage& message) override;

 protected:
  virtual void Change();
  virtual void DropDown();
  virtual void CloseUp();
  void DefaultHandler(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  enum class TPart { Year, Month, Day, Hour, Minute, Second };
  std::vector<TPart> Parts() const;
  std::string EffectiveFormat() const;
  void StepPart(int delta);
  void TypeDigit(int digit);
  void ChangeByUser(TDateTime value);
  void Notify(UINT code);
  TDateTime Clamped(TDateTime value) const;

  TDateTime FDateTime = 0;
  TDateTime FMinDate = 0;
  TDateTime FMaxDate = 0;
  TDateTimeKind FKind = TDateTimeKind::dtkDate;
  std::string FFormat;
  bool FChecked = true;
  int FField = 0;
  std::string FTyped;
  HWND FCalendar = nullptr;
};
