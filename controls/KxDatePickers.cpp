#include "controls/KxDatePickers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/Kxutils.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr TColor Rgb(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

constexpr TColor kArrowColor = Rgb(128, 128, 128);
constexpr TColor kDisabledCheckFace = Rgb(236, 233, 216);
// The system combo box's drop button; the platform offers no query for it.
constexpr int kComboButtonWidth = 17;
constexpr UINT kRepeatFirstMs = 400;
constexpr UINT kRepeatNextMs = 100;
constexpr int kUp = 1, kDown = 2;

const TDateTime kNewClientMaxDate = EncodeDate(9990, 12, 31);

bool PointIn(const RECT& rect, POINT p) {
  return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

// The new-generation client host limits its pickers' range.
bool OnNewClientHost() {
  const std::string name = ExtractFileName(GetHostExePath());
  return name == "V6Orevo.exe" || name == "V6Orevo.vshost.exe";
}

// Keyboard and mouse messages, also as reflected to the control: what a
// change by the user starts with.
bool IsUserInput(UINT msg) {
  const UINT m = msg >= CN_BASE ? msg - CN_BASE : msg;
  return (m >= WM_KEYDOWN && m <= WM_KEYDOWN + 9) || (m >= WM_MOUSEMOVE && m <= WM_MOUSEMOVE + 14);
}

}  // namespace

// --- TDateTimePickerEx ------------------------------------------------------------

TDateTimePickerEx::TDateTimePickerEx(TComponent* owner)
    : TDateTimePicker(owner),
      BorderColor(Rgb(190, 190, 190)),
      ButtonColor(clWhite),
      ButtonDownColor(clWhite),
      ButtonHotColor(clWhite),
      MarkColor(Rgb(211, 211, 211)),
      ButtonWidth(kComboButtonWidth) {
  DoubleBuffered = true;
}

TDateTimePickerEx::~TDateTimePickerEx() = default;

void TDateTimePickerEx::SetBorderStyle(TFormBorderStyle style) {
  if (style == FBorderStyle) return;
  FBorderStyle = style;
  if (!HandleAllocated()) return;
  Perform(WM_NCPAINT);
  Invalidate();
  Update();
}

void TDateTimePickerEx::SetFormatBlank(const std::string& format) {
  if (format == FFormatBlank) return;
  FFormatBlank = format.empty() ? "  " : format;
  if (FShowBlank) ApplyDisplayFormat();
}

void TDateTimePickerEx::SetShowBlank(bool value) {
  if (value == FShowBlank) return;
  FShowBlank = value;
  ApplyDisplayFormat();
}

void TDateTimePickerEx::ApplyDisplayFormat() {
  if (!FBlankShown) FNormalFormat = Format();
  FBlankShown = FShowBlank;
  const std::string& format = FShowBlank ? FFormatBlank : FNormalFormat;
  Perform(DTM_SETFORMAT, 0, format.empty() ? 0 : reinterpret_cast<LPARAM>(format.c_str()));
}

bool TDateTimePickerEx::SpinStyle() const {
  return DateMode == TDTDateMode::dmUpDown || Kind() == TDateTimeKind::dtkTime;
}

void TDateTimePickerEx::CreateWnd() {
  TDateTimePicker::CreateWnd();
  ButtonWidth = kComboButtonWidth;
  FCanvas.AttachWindow(Handle());
  ApplyDisplayFormat();
}

void TDateTimePickerEx::DoEnter() {
  if (FShowBlank && SpinStyle()) SetShowBlank(false);
  TDateTimePicker::DoEnter();
}

// --- Notifications -------------------------------------------------------------

void TDateTimePickerEx::HandleNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (!header) return;
  switch (header->code) {
    case DTN_DATETIMECHANGE:
      if (ShowCheckbox) SetChecked(reinterpret_cast<const NMDATETIMECHANGE*>(header)->dwFlags != GDT_NONE);
      TDateTimePicker::Dispatch(message);
      DateChanged = true;
      break;
    case DTN_DROPDOWN:
      RepaintCount = 0;
      TDateTimePicker::Dispatch(message);
      ButtonState = kLowerDown;
      if (const auto calendar = reinterpret_cast<HWND>(Perform(DTM_GETMONTHCAL))) {
        intptr_t style = GetWindowLongPtr(calendar, GWL_STYLE);
        if (!ShowToday) style |= MCS_NOTODAY;
        if (!ShowTodayCircle) style |= MCS_NOTODAYCIRCLE;
        SetWindowLongPtr(calendar, GWL_STYLE, style);
      }
      break;
    case DTN_CLOSEUP:
      TDateTimePicker::Dispatch(message);
      if (DateChanged && FShowBlank) SetShowBlank(false);
      DateChanged = false;
      break;
    default:
      TDateTimePicker::Dispatch(message);
  }
  message.Result = 0;
}

// --- Mouse on the buttons ----------------------------------------------------------

RECT TDateTimePickerEx::UpperHalf() const { return RECT{Width() - 21, 0, Width() - 4, (Height() - 4) / 2}; }
RECT TDateTimePickerEx::LowerHalf() const {
  return RECT{Width() - 21, (Height() - 4) / 2, Width() - 4, Height() - 4};
}
RECT TDateTimePickerEx::ButtonColumn() const { return RECT{Width() - 21, 0, Width() - 4, Height() - 4}; }

void TDateTimePickerEx::SendArrow(int direction) {
  const WPARAM key = direction == kUp ? VK_UP : VK_DOWN;
  Perform(WM_KEYDOWN, key);
  Perform(WM_KEYUP, key);
}

void TDateTimePickerEx::StartRepeat(int direction) {
  if (!FRepeatTimer) FRepeatTimer = std::make_unique<TTimer>(nullptr);
  FRepeatTimer->SetEnabled(false);
  FRepeatTimer->SetOnTimer([this](TObject*) { RepeatTick(); });
  FRepeatTimer->SetInterval(kRepeatFirstMs);
  FRepeatTimer->Tag = direction;
  FRepeatTimer->SetEnabled(true);
}

void TDateTimePickerEx::StopRepeat() {
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TDateTimePickerEx::RepeatTick() {
  try {
    FRepeatTimer->SetInterval(kRepeatNextMs);
    if (FMouseOver && PointIn(ButtonColumn(), FMouse)) SendArrow(static_cast<int>(FRepeatTimer->Tag));
  } catch (...) {
    StopRepeat();
    throw;
  }
}

void TDateTimePickerEx::ButtonDown(TMessage& message) {
  FMouse = PointFromLParam(message.LParam);
  FMouseOver = true;
  const bool upper = PointIn(UpperHalf(), FMouse), lower = PointIn(LowerHalf(), FMouse);
  if (SpinStyle() && (upper || lower)) {
    ButtonState = upper ? kUpperDown : kLowerDown;
    if (CanFocus()) FocusQuietly(this);
    SendArrow(upper ? kUp : kDown);
    StartRepeat(upper ? kUp : kDown);
  } else {
    if (SpinStyle()) ButtonState = kNone;
    TDateTimePicker::Dispatch(message);
  }
  Invalidate();
}

void TDateTimePickerEx::ButtonUp(TMessage& message) {
  StopRepeat();
  TDateTimePicker::Dispatch(message);
  if (!SpinStyle()) return;
  const POINT p = PointFromLParam(message.LParam);
  if (PointIn(UpperHalf(), p)) ButtonState = kUpperHot;
  else if (PointIn(LowerHalf(), p)) ButtonState = kLowerHot;
  Invalidate();
}

void TDateTimePickerEx::TrackMouse(TMessage& message) {
  TDateTimePicker::Dispatch(message);
  FMouse = PointFromLParam(message.LParam);
  FMouseOver = true;
  if (!SpinStyle()) {
    ButtonState = PointIn(ButtonColumn(), FMouse) ? kLowerHot : kNone;
  } else if (PointIn(UpperHalf(), FMouse)) {
    if (ButtonState != kUpperDown) {
      StopRepeat();
      ButtonState = kUpperHot;
    }
  } else if (PointIn(LowerHalf(), FMouse)) {
    if (ButtonState != kLowerDown) {
      StopRepeat();
      ButtonState = kLowerHot;
    }
  } else {
    ButtonState = kNone;
  }
  Invalidate();
}

// --- Flat painting -------------------------------------------------------------------

void TDateTimePickerEx::PaintFrame() {
  const int w = Width(), h = Height();
  FCanvas.Pen().Color = FBorderStyle == TFormBorderStyle::bsNone && Parent() ? Parent()->Color() : BorderColor;
  FCanvas.MoveTo(0, h);
  FCanvas.LineTo(0, 0);
  FCanvas.LineTo(w - 1, 0);
  FCanvas.LineTo(w - 1, h - 1);
  FCanvas.LineTo(0, h - 1);
  if (FBorderStyle != TFormBorderStyle::bsSingle || !Parent()) return;
  FCanvas.Pen().Color = Color();
  FCanvas.MoveTo(1, h - 2);
  FCanvas.LineTo(1, 1);
  FCanvas.LineTo(w - 2, 1);
  FCanvas.LineTo(w - 2, h - 2);
  FCanvas.LineTo(1, h - 2);
}

void TDateTimePickerEx::PaintArrow(int x, int y, bool down) {
  const auto triangle = [&](int tipY) {
    FCanvas.Polygon({POINT{x, y}, POINT{x + 6, y}, POINT{x + 3, tipY}});
  };
  FCanvas.Brush().Style = TBrushStyle::bsSolid;
  if (Enabled()) {
    FCanvas.Pen().Color = kArrowColor;
    FCanvas.Brush().Color = kArrowColor;
  } else {
    FCanvas.Pen().Color = clWhite;
    FCanvas.Brush().Color = clWhite;
    triangle(down ? y + 6 : y - 3);
    FCanvas.Pen().Color = MarkColor;
    FCanvas.Brush().Color = MarkColor;
  }
  triangle(down ? y + 3 : y - 3);
}

void TDateTimePickerEx::PaintDropButton() {
  const int w = Width(), h = Height(), bw = ButtonWidth;
  TColor face = ButtonState == kLowerDown ? ButtonDownColor : ButtonState == kLowerHot ? ButtonHotColor : ButtonColor;
  if (TDateTimePicker::CalendarOpen()) face = ButtonDownColor;
  FCanvas.Pen().Color = BorderColor;
  FCanvas.Brush().Style = TBrushStyle::bsSolid;
  FCanvas.Brush().Color = face;
  FCanvas.RoundRect(w - bw - 5, -2, w - 2, h - 2, 6, 6);
  const RECT arrow{w - bw - 4, -1, w - 2, h - 3};
  PaintArrow(arrow.left + (arrow.right - arrow.left) / 2 - 3, (arrow.bottom - arrow.top) / 2 - 3, true);
}

void TDateTimePickerEx::PaintSpinButtons() {
  const int w = Width(), h = Height(), bw = ButtonWidth, middle = (h - 4) / 2;
  const auto button = [&](const RECT& rect, bool pressed, bool hot) {
    FCanvas.Pen().Color = BorderColor;
    FCanvas.Brush().Style = TBrushStyle::bsSolid;
    FCanvas.Brush().Color = pressed ? ButtonDownColor : hot ? ButtonHotColor : ButtonColor;
    FCanvas.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    return rect.left + (rect.right - rect.left) / 2 - 3;
  };
  const int upperX = button(RECT{w - bw - 4, -1, w - 2, middle}, ButtonState == kUpperDown, ButtonState == kUpperHot);
  PaintArrow(upperX, (h - 4) / 4, false);
  const int lowerX = button(RECT{w - bw - 4, middle, w - 2, h - 3}, ButtonState == kLowerDown, ButtonState == kLowerHot);
  PaintArrow(lowerX, middle + middle / 2, true);
}

void TDateTimePickerEx::PaintCheckBox() {
  const int w = Width(), h = Height();
  int size;
  RECT box;
  if (w >= 2 * h - 8) {
    size = h - 9;
    box = RECT{2, 2, size + 2, size + 2};
  } else {
    size = (w + 8) / 2 - 9;
    box = RECT{2, (h - 1 - size) / 2 - 1, size + 2, (h - 2 - size) / 2 - 1 + size};
  }
  FCanvas.Pen().Color = BorderColor;
  FCanvas.Brush().Style = TBrushStyle::bsClear;
  FCanvas.Rectangle(box.left, box.top, box.right, box.bottom);
  const RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  const int band = size < 24 ? 1 : 2 * ((size - 24) / 16) + 3;
  FCanvas.Brush().Style = TBrushStyle::bsSolid;
  FCanvas.Brush().Color = Enabled() ? Color() : kDisabledCheckFace;
  FCanvas.FillRect(RECT{inner.left, inner.top, inner.right, inner.top + band});
  FCanvas.FillRect(RECT{inner.left, inner.bottom - band, inner.right, inner.bottom});
  FCanvas.FillRect(RECT{inner.left, inner.top, inner.left + band, inner.bottom});
  FCanvas.FillRect(RECT{inner.right - band, inner.top, inner.right, inner.bottom});
  const int faceX = inner.left + band, faceY = inner.top + band;
  FCanvas.Brush().Color = ButtonColor;
  FCanvas.FloodFill(faceX, faceY, FCanvas.Pixel(faceX, faceY), TCanvas::TFillStyle::fsSurface);
  if (!Checked()) return;
  const int inset = size < 24 ? 4 : ((size - 24) / 16 + 1) * 4 + 4;
  const int markX = inner.left + inset + 1, markY = (box.top + box.bottom) / 2;
  FCanvas.Brush().Color = Enabled() ? MarkColor : kArrowColor;
  FCanvas.FloodFill(markX, markY, FCanvas.Pixel(markX, markY), TCanvas::TFillStyle::fsSurface);
}

void TDateTimePickerEx::PaintButtons() {
  if (SpinStyle())
    PaintSpinButtons();
  else if (Kind() == TDateTimeKind::dtkDate && DateMode == TDTDateMode::dmComboBox)
    PaintDropButton();
  if (ShowCheckbox) PaintCheckBox();
}

void TDateTimePickerEx::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CN_NOTIFY:
      HandleNotify(message);
      return;
    case WM_NCPAINT:
      TDateTimePicker::Dispatch(message);
      if (!Ctl3D()) PaintFrame();
      return;
    case WM_PAINT:
      TDateTimePicker::Dispatch(message);
      if (!Ctl3D()) PaintButtons();
      return;
    case WM_SETCURSOR:
      TDateTimePicker::Dispatch(message);
      // Shows the pressed drop button while the calendar is open.
      if (TDateTimePicker::CalendarOpen() && RepaintCount < 3) {
        ++RepaintCount;
        Invalidate();
      }
      return;
    case WM_LBUTTONDOWN:
      ButtonDown(message);
      return;
    case WM_LBUTTONUP:
      ButtonUp(message);
      return;
    case WM_MOUSEMOVE:
      TrackMouse(message);
      return;
    case CM_CTL3DCHANGED:
      TDateTimePicker::Dispatch(message);
      RecreateWnd();
      return;
    case CM_MOUSELEAVE:
      StopRepeat();
      TDateTimePicker::Dispatch(message);
      FMouseOver = false;
      ButtonState = kNone;
      Invalidate();
      return;
    default:
      TDateTimePicker::Dispatch(message);
  }
}

// --- TCustomKxDateTimePicker ----------------------------------------------------------

TCustomKxDateTimePicker::TCustomKxDateTimePicker(TComponent* owner)
    : TDateTimePickerEx(owner),
      AcceptedDateTime(DateTime()),
      FValueHeld(DateTime()) {}

void TCustomKxDateTimePicker::SetMaxDate(TDateTime value) {
  TDateTime limited = value;
  if (OnNewClientHost()) {
    if (Kind() == TDateTimeKind::dtkDate) limited = std::trunc(limited);
    limited = std::min(limited, kNewClientMaxDate);
  }
  if (MinDate() != 0 && limited < MinDate())
    throw EDateTimeError("Date is less than minimum of " + FormatDateTime("yyyy-mm-dd", MinDate()));
  if (limited == FMaxDate) return;
  ApplyRange(MinDate(), limited);
  FMaxDate = value;
}

void TCustomKxDateTimePicker::ApplyRange(TDateTime minDate, TDateTime maxDate) {
  minDate = std::trunc(minDate);
  maxDate = std::trunc(maxDate);
  TDateTime value = DateTime();
  if (minDate != 0 && std::trunc(value) < minDate) value = minDate + (value - std::trunc(value));
  if (maxDate != 0 && std::trunc(value) > maxDate) value = maxDate + (value - std::trunc(value));
  const SYSTEMTIME range[2] = {ToSystemTime(minDate), ToSystemTime(maxDate)};
  const WPARAM flags = (minDate != 0 ? GDTR_MIN : 0) | (maxDate != 0 ? GDTR_MAX : 0);
  // The range lives in the control here, so it is set with or without a window.
  if (!Perform(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range))) throw EDateTimeError("Invalid date range");
  if (value != DateTime()) SetDateTime(value);
}

// Validates the controls in front of the picker in the tab order; false at
// the first invalid one, which has taken the focus.
bool TCustomKxDateTimePicker::ValidateControlsInFront() {
  const TCustomForm* form = GetParentForm(this);
  if (!form) return true;
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  const auto own = std::find(order.begin(), order.end(), this);
  TWinControl* c = FindNextTabControl(this, nullptr, true, false);
  for (size_t steps = 0; c && c != this && steps < order.size(); ++steps) {
    if (std::find(order.begin(), own, c) == own) break;  // past the picker
    if (!ValidateControl(c)) return false;
    c = FindNextTabControl(this, c, true, false);
  }
  return true;
}

void TCustomKxDateTimePicker::KeyPress(char& key) {
  TDateTimePickerEx::KeyPress(key);
  if (key != VK_RETURN) return;
  SelectNextTabControl(this, this, true, true);
  key = 0;
}

void TCustomKxDateTimePicker::DoEnter() {
  if (!Entered && !ValidateControlsInFront()) return;
  TDateTimePickerEx::DoEnter();
}

void TCustomKxDateTimePicker::DoExit() {
  Entered = false;
  TDateTimePickerEx::DoExit();
}

void TCustomKxDateTimePicker::SendKeys(WORD key, int count) {
  for (int i = 0; i < count; ++i) Perform(WM_KEYDOWN, key);
}

// After a change the picker's input position is moved along its fields by
// arrow keys, part by part; nothing is sent while the calendar is open.
void TCustomKxDateTimePicker::MoveInputPosition(TDateTime before, TDateTime after) {
  int parts[2][3];
  for (int i = 0; i < 2; ++i) {
    const TDateTime value = i == 0 ? before : after;
    int msec;
    if (Kind() == TDateTimeKind::dtkTime)
      DecodeTime(value, parts[i][0], parts[i][1], parts[i][2], msec);
    else
      DecodeDate(value, parts[i][0], parts[i][1], parts[i][2]);
  }
  const bool dropDownDate = Kind() == TDateTimeKind::dtkDate && DateMode == TDTDateMode::dmComboBox;
  const WORD key = dropDownDate ? VK_LEFT : VK_RIGHT;
  const int counts[3] = {dropDownDate ? 2 : 1, dropDownDate ? 1 : 2, 3};
  for (int part = 0; part < 3; ++part) {
    if (parts[0][part] == parts[1][part]) continue;
    FocusQuietly(this);
    if (!FCalendarOpen) SendKeys(key, counts[part]);
  }
}

void TCustomKxDateTimePicker::Dispatch(TMessage& message) {
  if (IsUserInput(message.Msg)) FValueHeld = DateTime();
  if (message.Msg == WM_LBUTTONDOWN && !Entered) {
    if (!ValidateControlsInFront()) return;
    Entered = true;
  }
  const auto* header = message.Msg == CN_NOTIFY ? reinterpret_cast<const NMHDR*>(message.LParam) : nullptr;
  if (!header) {
    TDateTimePickerEx::Dispatch(message);
    return;
  }
  switch (header->code) {
    case DTN_DROPDOWN:
      TDateTimePickerEx::Dispatch(message);
      FCalendarOpen = true;
      break;
    case DTN_CLOSEUP:
      TDateTimePickerEx::Dispatch(message);
      if (CanFocus()) FocusQuietly(this);
      SendKeys(VK_RIGHT, 1);
      FCalendarOpen = false;
      break;
    case DTN_DATETIMECHANGE:
      if (ShowCheckbox) {
        const TDateTime before = FValueHeld;
        TDateTimePickerEx::Dispatch(message);
        FValueHeld = DateTime();
        MoveInputPosition(before, FValueHeld);
      } else {
        TDateTimePickerEx::Dispatch(message);
      }
      break;
    default:
      TDateTimePickerEx::Dispatch(message);
  }
}

// --- TKxDateTimePicker ---------------------------------------------------------------

bool TKxDateTimePicker::CheckInput() {
  bool valid = true;
  if (DateTime() != AcceptedDateTime) {
    if (OnValidate) OnValidate(this, valid);
    if (valid)
      AcceptedDateTime = DateTime();
    else if (CanFocus())
      FocusQuietly(this);
  }
  FValueValid = valid;
  return valid;
}
