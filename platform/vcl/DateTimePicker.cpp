/*
 * Holds one date and time, shows it as formatted text and lets the user edit it one field at a
 * time. The same walk over the format gives both the shown text and the list of editable fields,
 * so a field index always refers to the order on screen. Keys, digits, calendar picks and clicks
 * on the step button end in one routine that clamps the value, refreshes the text and notifies.
 * Notifications go back to the picker itself as CN_NOTIFY, and Dispatch turns them into the
 * events. Changes made by code refresh the text but send no notification.
 */
#include "platform/vcl/DateTimePicker.h"

#include <cmath>
#include <mutex>
#include <utility>

SYSTEMTIME ToSystemTime(TDateTime value) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  // DayOfWeek counts from 1 for Sunday, while SYSTEMTIME counts from 0, hence the minus one.
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(value) - 1);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  st.wMilliseconds = static_cast<WORD>(msec);
  return st;
}

namespace {

constexpr int kButtonWidth = 17;

// The date and the time of day add up to one value: whole days plus a fraction of a day.
// wDayOfWeek is ignored, since the date already fixes it.
TDateTime FromSystemTime(const SYSTEMTIME& st) {
  return EncodeDate(st.wYear, st.wMonth, st.wDay) + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

// The month must be 1 to 12, as it indexes the table directly. Century years are leap years only
// when divisible by 400: 2000 has 29 days in February, 1900 has 28.
int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Pads with zeros on the left but never cuts: 7 at width 2 gives "07", and 12 at width 1 stays
// "12".
std::string Padded(int value, size_t width) {
  std::string text = std::to_string(value);
  return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

// Walks a display format: calls field(token) for every field token and
// literal(text) for everything else.
template <class Field, class Literal>
void WalkFormat(const std::string& format, Field field, Literal literal) {
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    // Quoted text reaches the literal callback without its quotes, so letters such as d or M
    // inside it are not taken for fields. Without a closing quote, the rest of the format is
    // literal.
    if (c == '\'') {
      const size_t end = format.find('\'', i + 1);
      literal(format.substr(i + 1, (end == std::string::npos ? format.size() : end) - i - 1));
      i = end == std::string::npos ? format.size() : end + 1;
      continue;
    }
    if (std::string("yMdHhmst").find(c) != std::string::npos) {
      // A run of the same letter is one token, and its length tells the caller how wide to print
      // it. "yyyy-MM" gives field "yyyy", literal "-", field "MM".
      size_t n = 1;
      while (i + n < format.size() && format[i + n] == c) ++n;
      field(std::string(n, c));
      i += n;
      continue;
    }
    literal(std::string(1, c));
    ++i;
  }
}

// The month calendar that drops down: a hidden window whose styles the
// owner may set.
HWND CreateCalendarWindow() {
  // A window class name can be registered only once per process, while a calendar window is
  // created at each drop down.
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASS wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "TKxMonthCalendar";
    RegisterClass(wc);
  });
  return CreateWindowEx(WS_EX_TOOLWINDOW, "TKxMonthCalendar", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                        nullptr, nullptr);
}

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner), FDateTime(::Now()) {
  SetTabStop(true);
  SetBounds(0, 0, 186, 21);
  SetColor(clWindow);
  SetText(DisplayText());
}

TDateTimePicker::~TDateTimePicker() {
  // Destroys the window directly instead of through SetCalendarOpen, so no OnCloseUp handler runs
  // while the picker is being destroyed.
  if (FCalendar) DestroyWindow(FCalendar);
}

// Limits compare whole days, and a value that is moved keeps its time of day. With a maximum of
// 100, 102.25 becomes 100.25, while 100.75 stays as it is.
TDateTime TDateTimePicker::Clamped(TDateTime value) const {
  if (FMinDate != 0 && std::trunc(value) < std::trunc(FMinDate)) value = std::trunc(FMinDate) + (value - std::trunc(value));
  if (FMaxDate != 0 && std::trunc(value) > std::trunc(FMaxDate)) value = std::trunc(FMaxDate) + (value - std::trunc(value));
  return value;
}

// Unlike edits by the user, which are clamped, a value out of range set by code throws. Both
// checks come before the first assignment, so a rejected value leaves the picker unchanged.
// Half-typed digits are dropped because they belonged to the old value.
void TDateTimePicker::SetDateTime(TDateTime value) {
  if (FMinDate != 0 && std::trunc(value) < std::trunc(FMinDate))
    throw EDateTimeError("Date is less than minimum of " + FormatDateTime("yyyy-mm-dd", FMinDate));
  if (FMaxDate != 0 && std::trunc(value) > std::trunc(FMaxDate))
    throw EDateTimeError("Date exceeds maximum of " + FormatDateTime("yyyy-mm-dd", FMaxDate));
  FDateTime = value;
  FTyped.clear();
  SetText(DisplayText());
}

TDateTime TDateTimePicker::Date() const { return std::trunc(FDateTime); }
// Date and time are set separately: each setter takes its own part of the argument and keeps the
// other part of the current value. Both go through SetDateTime and so can throw on the range.
void TDateTimePicker::SetDate(TDateTime value) { SetDateTime(std::trunc(value) + Time()); }
TDateTime TDateTimePicker::Time() const { return FDateTime - std::trunc(FDateTime); }
void TDateTimePicker::SetTime(TDateTime value) { SetDateTime(Date() + (value - std::trunc(value))); }

// Passing 0 removes the limit. A new limit pulls the current value into the range instead of
// rejecting it, and does so without a notification.
void TDateTimePicker::SetMinDate(TDateTime value) {
  if (value != 0 && FMaxDate != 0 && std::trunc(value) > std::trunc(FMaxDate))
    throw EDateTimeError("Invalid date range");
  FMinDate = value;
  FDateTime = Clamped(FDateTime);
  SetText(DisplayText());
}

void TDateTimePicker::SetMaxDate(TDateTime value) {
  if (value != 0 && FMinDate != 0 && std::trunc(value) < std::trunc(FMinDate))
    throw EDateTimeError("Invalid date range");
  FMaxDate = value;
  FDateTime = Clamped(FDateTime);
  SetText(DisplayText());
}

void TDateTimePicker::SetKind(TDateTimeKind kind) {
  FKind = kind;
  // The default formats for dates and times have different fields, so editing starts again at the
  // first one.
  FField = 0;
  SetText(DisplayText());
}

void TDateTimePicker::SetFormat(const std::string& format) {
  FFormat = format;
  // The new format may have fewer fields. The index must stay below the number of fields, because
  // StepPart and TypeDigit use it unchecked; with no fields at all it becomes 0 and they return
  // early.
  FField = std::min(FField, std::max(0, static_cast<int>(Parts().size()) - 1));
  SetText(DisplayText());
}

void TDateTimePicker::SetChecked(bool checked) {
  FChecked = checked;
  Invalidate();
}

// A format set by the caller wins over Kind and DateFormat, and DateFormat matters only for dates.
std::string TDateTimePicker::EffectiveFormat() const {
  if (!FFormat.empty()) return FFormat;
  if (FKind == TDateTimeKind::dtkTime) return "HH:mm:ss";
  return DateFormat == TDTDateFormat::dfLong ? "yyyy'年'M'月'd'日'" : "yyyy-MM-dd";
}

// Lists the editable fields in display order. Literals and the AM/PM token add no entry, so the
// field index skips them: "hh:mm tt" has two fields, hour and minute.
std::vector<TDateTimePicker::TPart> TDateTimePicker::Parts() const {
  std::vector<TPart> parts;
  WalkFormat(
      EffectiveFormat(),
      [&](const std::string& token) {
        switch (token[0]) {
          case 'y': parts.push_back(TPart::Year); break;
          case 'M': parts.push_back(TPart::Month); break;
          case 'd': parts.push_back(TPart::Day); break;
          case 'H':
          case 'h': parts.push_back(TPart::Hour); break;
          case 'm': parts.push_back(TPart::Minute); break;
          case 's': parts.push_back(TPart::Second); break;
          default: break;
        }
      },
      [](const std::string&) {});
  return parts;
}

std::string TDateTimePicker::DisplayText() const {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(FDateTime, year, month, day);
  DecodeTime(FDateTime, hour, minute, second, msec);
  std::string text;
  WalkFormat(
      EffectiveFormat(),
      [&](const std::string& token) {
        const size_t n = token.size();
        switch (token[0]) {
          // Three or more letters show the full year; fewer show its last two digits. 2005 gives
          // "2005" for yyyy, "05" for yy and "5" for y.
          case 'y': text += n >= 3 ? Padded(year, 4) : Padded(year % 100, n == 1 ? 1 : 2); break;
          case 'M': text += Padded(month, n); break;
          case 'd': text += Padded(day, n); break;
          case 'H': text += Padded(hour, n); break;
          // The 12-hour clock has no hour 0: midnight and noon both show 12, and 13 shows 1.
          case 'h': text += Padded(hour % 12 == 0 ? 12 : hour % 12, n); break;
          case 'm': text += Padded(minute, n); break;
          case 's': text += Padded(second, n); break;
          case 't': text += hour < 12 ? "AM" : "PM"; break;
          default: break;
        }
      },
      [&](const std::string& literal) { text += literal; });
  return text;
}

// The structure lives on the stack, so it is valid only during the Perform call; a handler must
// copy what it wants to keep. nmhdr is the first member, which lets Dispatch read the same pointer
// as an NMHDR.
void TDateTimePicker::Notify(UINT code) {
  NMDATETIMECHANGE change;
  change.nmhdr.hwndFrom = HandleAllocated() ? Handle() : nullptr;
  change.nmhdr.code = code;
  change.dwFlags = ShowCheckbox && !FChecked ? GDT_NONE : GDT_VALID;
  change.st = ToSystemTime(FDateTime);
  Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
}

// Common end of edits by the user. It clamps instead of throwing and notifies after the value and
// text are updated, so handlers see the new state. The notification is sent even if clamping left
// the value as it was.
void TDateTimePicker::ChangeByUser(TDateTime value) {
  FDateTime = Clamped(value);
  SetText(DisplayText());
  Notify(DTN_DATETIMECHANGE);
}

void TDateTimePicker::StepPart(int delta) {
  const std::vector<TPart> parts = Parts();
  if (parts.empty()) return;
  int year, month, day, hour, minute, second, msec;
  DecodeDate(FDateTime, year, month, day);
  DecodeTime(FDateTime, hour, minute, second, msec);
  // Wraps within the range without carrying into the next field. January minus one is 0: (0 - 1) %
  // 12 is -1, plus 12 is 11, and adding low gives 12, December of the same year. Adding span first
  // makes the negative remainder positive.
  const auto wrap = [](int value, int low, int high) {
    const int span = high - low + 1;
    return low + ((value - low) % span + span) % span;
  };
  switch (parts[static_cast<size_t>(FField)]) {
    // The year stops at its ends instead of wrapping round.
    case TPart::Year: year = std::clamp(year + delta, 1753, 9999); break;
    case TPart::Month: month = wrap(month + delta, 1, 12); break;
    case TPart::Day: day = wrap(day + delta, 1, DaysInMonth(year, month)); break;
    case TPart::Hour: hour = wrap(hour + delta, 0, 23); break;
    case TPart::Minute: minute = wrap(minute + delta, 0, 59); break;
    case TPart::Second: second = wrap(second + delta, 0, 59); break;
  }
  // A new month or year can be shorter: stepping from 31 January would give 31 February, so the
  // day drops to 28 or 29 before encoding.
  day = std::min(day, DaysInMonth(year, month));
  ChangeByUser(EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec));
}

// Digits fill the current field; a full field moves on to the next one.
void TDateTimePicker::TypeDigit(int digit) {
  const std::vector<TPart> parts = Parts();
  if (parts.empty()) return;
  const TPart part = parts[static_cast<size_t>(FField)];
  const size_t width = part == TPart::Year ? 4 : 2;
  FTyped += static_cast<char>('0' + digit);
  const int typed = std::stoi(FTyped);
  int year, month, day, hour, minute, second, msec;
  DecodeDate(FDateTime, year, month, day);
  DecodeTime(FDateTime, hour, minute, second, msec);
  // Numbers out of range leave the field unchanged, yet the digits still count towards its width.
  // For a month, "0" changes nothing and a following "5" makes "05", which sets May.
  const auto accept = [&](int& field, int low, int high) {
    if (typed >= low && typed <= high) field = typed;
  };
  switch (part) {
    // A year is taken only once all four digits are in; the other fields apply after each digit,
    // so typing 1 then 2 sets January first and then December.
    case TPart::Year: if (FTyped.size() == width) accept(year, 1753, 9999); break;
    case TPart::Month: accept(month, 1, 12); break;
    case TPart::Day: accept(day, 1, DaysInMonth(year, month)); break;
    case TPart::Hour: accept(hour, 0, 23); break;
    case TPart::Minute: accept(minute, 0, 59); break;
    case TPart::Second: accept(second, 0, 59); break;
  }
  day = std::min(day, DaysInMonth(year, month));
  // ChangeByUser runs OnChange, and a handler that calls SetDateTime clears FTyped. The copy keeps
  // the digits so that the next one still joins them.
  const std::string keep = FTyped;
  ChangeByUser(EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec));
  FTyped = keep;
  if (FTyped.size() >= width) {
    FTyped.clear();
    // Typing stops at the last field, whereas the Left and Right keys wrap round.
    FField = std::min(FField + 1, static_cast<int>(parts.size()) - 1);
  }
}

void TDateTimePicker::SetCalendarOpen(bool open) {
  // Asking for the current state does nothing, so each notification marks a real change. Only
  // dates have a calendar, but closing is allowed for either kind.
  if (open == CalendarOpen() || (open && FKind != TDateTimeKind::dtkDate)) return;
  if (open) {
    FCalendar = CreateCalendarWindow();
    // Sent after the window exists, so an OnDropDown handler can fetch it with DTM_GETMONTHCAL.
    Notify(DTN_DROPDOWN);
  } else {
    // FCalendar is cleared before the window is destroyed, so code that runs during or after that
    // sees the calendar as closed and cannot destroy it twice.
    DestroyWindow(std::exchange(FCalendar, nullptr));
    Notify(DTN_CLOSEUP);
  }
}

void TDateTimePicker::PickCalendarDate(TDateTime date) {
  if (!CalendarOpen()) return;
  // The value changes before the calendar closes, so OnChange comes before OnCloseUp. The time of
  // day is kept.
  ChangeByUser(std::trunc(date) + Time());
  SetCalendarOpen(false);
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

void TDateTimePicker::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TDateTimePicker::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The button takes the rightmost kButtonWidth pixels and is tested before the check box. It
  // toggles the calendar for dates in combo box mode; otherwise its upper half steps the current
  // field up and its lower half down.
  if (button == TMouseButton::mbLeft && x >= Width() - kButtonWidth) {
    if (FKind == TDateTimeKind::dtkDate && DateMode == TDTDateMode::dmComboBox)
      SetCalendarOpen(!CalendarOpen());
    else
      StepPart(y < Height() / 2 ? 1 : -1);
  } else if (button == TMouseButton::mbLeft && ShowCheckbox && x < 16) {
    FChecked = !FChecked;
    Notify(DTN_DATETIMECHANGE);
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TDateTimePicker::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CN_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
      if (!header) return;
      if (header->code == DTN_DATETIMECHANGE) Change();
      if (header->code == DTN_DROPDOWN) DropDown();
      if (header->code == DTN_CLOSEUP) CloseUp();
      return;
    }
    case WM_GETDLGCODE:
      // Asks for arrow keys and characters, which a dialog would otherwise use to move between
      // controls.
      message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case CM_WANTSPECIALKEY: {
      const auto key = static_cast<int>(message.WParam);
      // Enter and Escape are claimed only while the calendar is open, where they close it.
      // Otherwise they stay free for the form's own use.
      message.Result = CalendarOpen() && (key == VK_RETURN || key == VK_ESCAPE) ? 1 : 0;
      return;
    }
    case WM_KILLFOCUS:
      // Leaving the control closes the calendar and forgets a half-typed number, then the message
      // goes on to the base class.
      SetCalendarOpen(false);
      FTyped.clear();
      break;
    default:
      break;
  }
  TWinControl::Dispatch(message);
}

void TDateTimePicker::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const auto key = static_cast<int>(message.WParam);
      // A negative GetKeyState means the key is down, so Alt is noticed even when the message is a
      // plain WM_KEYDOWN.
      const bool alt = message.Msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
      const int last = std::max(0, static_cast<int>(Parts().size()) - 1);
      if (key == VK_F4 || (alt && key == VK_DOWN)) {
        SetCalendarOpen(!CalendarOpen());
      } else if (CalendarOpen() && (key == VK_RETURN || key == VK_ESCAPE)) {
        SetCalendarOpen(false);
      } else if (key == VK_LEFT) {
        // Moving to another field or stepping ends the number being typed; otherwise its digits
        // would join the next ones typed.
        FTyped.clear();
        FField = FField > 0 ? FField - 1 : last;
      } else if (key == VK_RIGHT) {
        FTyped.clear();
        FField = FField < last ? FField + 1 : 0;
      } else if (key == VK_UP || key == VK_DOWN) {
        FTyped.clear();
        StepPart(key == VK_UP ? 1 : -1);
      } else {
        // Leaves the switch, so keys not used here reach the base handler; those handled above
        // return instead.
        break;
      }
      return;
    }
    case WM_CHAR: {
      const auto c = static_cast<unsigned char>(message.WParam);
      if (c >= '0' && c <= '9') {
        TypeDigit(c - '0');
      } else if (c == ' ' && ShowCheckbox) {
        FChecked = !FChecked;
        Notify(DTN_DATETIMECHANGE);
      }
      return;
    }
    case DTM_GETSYSTEMTIME:
      // The value is filled in even when the check box is cleared; the result is what tells the
      // caller whether it counts.
      if (auto* st = reinterpret_cast<SYSTEMTIME*>(message.LParam)) *st = ToSystemTime(FDateTime);
      message.Result = ShowCheckbox && !FChecked ? GDT_NONE : GDT_VALID;
      return;
    case DTM_SETSYSTEMTIME:
      if (message.WParam == GDT_NONE) {
        FChecked = false;
      } else if (const auto* st = reinterpret_cast<const SYSTEMTIME*>(message.LParam)) {
        FChecked = true;
        // A value set by message is clamped, not rejected, and sends no notification.
        FDateTime = Clamped(FromSystemTime(*st));
        SetText(DisplayText());
      }
      message.Result = TRUE;
      return;
    case DTM_SETRANGE: {
      const auto* range = reinterpret_cast<const SYSTEMTIME*>(message.LParam);
      // Each call replaces both limits: one whose flag is missing becomes 0, no limit. With
      // GDTR_MIN alone, an earlier maximum is removed.
      FMinDate = range && (message.WParam & GDTR_MIN) ? FromSystemTime(range[0]) : 0;
      FMaxDate = range && (message.WParam & GDTR_MAX) ? FromSystemTime(range[1]) : 0;
      FDateTime = Clamped(FDateTime);
      SetText(DisplayText());
      message.Result = TRUE;
      return;
    }
    case DTM_SETFORMAT: {
      const char* format = reinterpret_cast<const char*>(message.LParam);
      SetFormat(format ? format : "");
      message.Result = TRUE;
      return;
    }
    case DTM_GETMONTHCAL:
      message.Result = reinterpret_cast<LRESULT>(FCalendar);
      return;
    default:
      break;
  }
  TWinControl::DefaultHandler(message);
}
