#include "controls/KxButtons.h"

#include <algorithm>
#include <vector>

#include "controls/Kxutils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr char kBackspace = 8, kEnter = 13, kEsc = 27;
// No AsString equals it, so the next validation always runs.
const char* const kNothingSaved = "\r\n";

bool MovesOnWithEnter(TKxEditMode mode) { return mode != TKxEditMode::emNormal; }

void FocusNeighbour(TWinControl* control, bool forward) { SelectNextTabControl(control, control, forward, true); }

}  // namespace

// --- Check box -------------------------------------------------------------------

TCustomKxCheckBox::TCustomKxCheckBox(TComponent* owner) : TCustomCheckBox(owner) { ResetInput(); }

void TCustomKxCheckBox::SetZEditMode(TKxEditMode mode) {
  if (mode == TKxEditMode::emNormal) SavedState = static_cast<int>(State());
  FZEditMode = mode;
}

// A refused state is never saved. In emNormal the last valid state stays
// saved for Esc; a changed state differs from it, so it is checked again.
bool TCustomKxCheckBox::CheckInput() {
  bool valid = true;
  const int state = static_cast<int>(State());
  if (state != SavedState) {
    if (OnValidate) OnValidate(this, valid);
    if (valid) SavedState = state;
  }
  if (!valid) {
    if (MovesOnWithEnter(FZEditMode)) ResetInput();
    FocusQuietly(this);
  }
  ValueValid = valid;
  return valid;
}

void TCustomKxCheckBox::ResetInput() {
  SavedState = -1;
  ValueValid = false;
}

void TCustomKxCheckBox::KeyPress(char& key) {
  TCustomCheckBox::KeyPress(key);
  if (key == kEnter && MovesOnWithEnter(FZEditMode)) {
    key = 0;
    FocusNeighbour(this, true);
  } else if (key == kEsc && FZEditMode == TKxEditMode::emNormal && SavedState >= 0) {
    SetState(static_cast<TCheckBoxState>(SavedState));
  }
}

void TCustomKxCheckBox::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_UP || key == VK_DOWN) {
    const bool forward = key == VK_DOWN;
    key = 0;
    FocusNeighbour(this, forward);
    return;
  }
  TCustomCheckBox::KeyDown(key, shift);
}

// The arrows reach a check box as dialog keys; they move the focus in the
// tab order of tab stops, as on key down.
void TCustomKxCheckBox::Dispatch(TMessage& message) {
  TCustomCheckBox::Dispatch(message);
  if (message.Msg != CN_KEYDOWN) return;
  if (message.WParam == VK_UP || message.WParam == VK_DOWN) {
    FocusNeighbour(this, message.WParam == VK_DOWN);
    message.WParam = 0;
    message.Result = 1;
  }
}

void TCustomKxCheckBox::DoEnter() {
  if (FZEditMode == TKxEditMode::emNormal) return;
  if (ValidateControlsBefore(this, {FrameRule(this, FZEditMode), TAtOwnPosition::FocusItAndFail})) TCustomCheckBox::DoEnter();
}

void TCustomKxCheckBox::DoExit() {
  TCustomCheckBox::DoExit();
  if (FZEditMode == TKxEditMode::emNormal && !ValidateControl(this)) Abort();
}

// --- Check list box --------------------------------------------------------------

TKxCheckListBox::TKxCheckListBox(TComponent* owner) : TCheckListBox(owner) {
  Style = TListBoxStyle::lbStandard;
  ResetInput();
}

std::string TKxCheckListBox::AsString() const {
  std::string codes;
  bool first = true;
  for (int i = 0; i < Count(); ++i) {
    if (!Checked(i)) continue;
    if (!first) codes += MaskChar;
    codes += ExtractField(Items().Strings(i), 0, MaskChar);
    first = false;
  }
  return codes;
}

void TKxCheckListBox::SetAsString(const std::string& value) {
  if (MovesOnWithEnter(FZEditMode)) ResetInput();
  std::string framed = value;
  if (framed.empty() || framed.front() != MaskChar) framed.insert(framed.begin(), MaskChar);
  if (framed.back() != MaskChar || framed.size() == 1) framed += MaskChar;
  for (int i = 0; i < Count(); ++i) {
    const std::string code = ExtractField(Items().Strings(i), 0, MaskChar);
    SetChecked(i, !value.empty() && framed.find(MaskChar + code + MaskChar) != std::string::npos);
  }
}

void TKxCheckListBox::SetZEditMode(TKxEditMode mode) {
  if (mode == TKxEditMode::emNormal) SavedText = AsString();
  FZEditMode = mode;
}

bool TKxCheckListBox::CheckInput() {
  bool valid = true;
  const std::string current = AsString();
  if (current != SavedText) {
    if (OnValidate) OnValidate(this, valid);
    if (valid) {
      SavedText = current;
    } else if (MovesOnWithEnter(FZEditMode)) {
      ResetInput();
      FocusQuietly(this);
    }
  }
  FValueValid = valid;
  return valid;
}

void TKxCheckListBox::ResetInput() {
  if (FZEditMode == TKxEditMode::emNormal)
    SetAsString(SavedText);
  else
    SavedText = kNothingSaved;
  FValueValid = false;
}

void TKxCheckListBox::CheckAll(bool checked) {
  for (int i = 0; i < Count(); ++i) SetChecked(i, checked);
}

void TKxCheckListBox::Clear() {
  ResetInput();
  TCheckListBox::Clear();
}

void TKxCheckListBox::KeyPress(char& key) {
  if (key == kEnter && MovesOnWithEnter(FZEditMode)) {
    key = 0;
    if (ItemIndex() < Count() - 1)
      SetItemIndex(ItemIndex() + 1);
    else
      FocusNeighbour(this, true);
    return;
  }
  if (key == kEsc && FZEditMode == TKxEditMode::emNormal) {
    key = 0;
    SetAsString(SavedText);
    SetItemIndex(-1);
    return;
  }
  TCheckListBox::KeyPress(key);
}

void TKxCheckListBox::KeyDown(WORD& key, TShiftState shift) {
  if (shift == ssCtrl && (key == 'A' || key == 'D')) CheckAll(key == 'A');
  if (key == VK_UP && ItemIndex() == 0) {
    key = 0;
    FocusNeighbour(this, false);
    return;
  }
  if (key == VK_DOWN && ItemIndex() == Count() - 1) {
    key = 0;
    FocusNeighbour(this, true);
    return;
  }
  TCheckListBox::KeyDown(key, shift);
}

void TKxCheckListBox::DoEnter() {
  if (FZEditMode == TKxEditMode::emNormal) return;
  if (ValidateControlsBefore(this, {FrameRule(this, FZEditMode)})) TCheckListBox::DoEnter();
}

void TKxCheckListBox::DoExit() {
  TCheckListBox::DoExit();
  if (FZEditMode == TKxEditMode::emNormal && !ValidateControl(this)) Abort();
  SetItemIndex(-1);
}

// The framework draws the check mark in front of the rectangle's first
// kCheckWidth pixels; the two columns go behind it.
void TKxCheckListBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  TCheckListBox::DrawItem(index, rect, state);
  if (index < 0 || index >= Count()) return;
  if (OnMeasureColor) OnMeasureColor(this, index, state);
  const RECT text{rect.left + kCheckWidth, rect.top, rect.right, rect.bottom};
  TCanvas& canvas = Canvas();
  canvas.FillRect(text);
  const std::string& item = Items().Strings(index);
  canvas.TextOut(text.left + 2, text.top, ExtractField(item, 0, MaskChar));
  canvas.TextOut(text.left + ValueWidth + 2, text.top, ExtractField(item, 1, MaskChar));
}

// --- Bitmap button ---------------------------------------------------------------

TKxBitBtn::TKxBitBtn(TComponent* owner) : TBitBtn(owner) {}

bool TKxBitBtn::PrecedingControlsValid() {
  if (ModalResult == mrCancel) return true;
  return ValidateControlsBefore(this, {FrameRule(this, ZEditMode)});
}

bool TKxBitBtn::IsGuardedAccelerator(const TMessage& message) const {
  const auto c = static_cast<char>(message.WParam);
  return message.Msg == CM_DIALOGCHAR && (c == 'o' || c == 'O') && CanFocus() &&
         UpperCase(Caption()).find("&O") != std::string::npos && GetKeyState(VK_MENU) < 0;
}

// Alt+O would confirm over an invalid field: it is swallowed then.
void TKxBitBtn::WndProc(TMessage& message) {
  if (IsGuardedAccelerator(message) && !PrecedingControlsValid()) {
    message.Result = 1;
    return;
  }
  TBitBtn::WndProc(message);
}

void TKxBitBtn::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      TBitBtn::Dispatch(message);
      message.Result |= DLGC_WANTARROWS;
      return;
    case CN_COMMAND:
      // One click per mouse press: Space after a click waits for a press.
      if (FClickLatched) return;
      TBitBtn::Dispatch(message);
      FClickLatched = true;
      return;
    case WM_KILLFOCUS:
      TBitBtn::Dispatch(message);
      // Its form closed: the next showing starts with a new press.
      if (!Showing()) FClickLatched = false;
      return;
    default:
      TBitBtn::Dispatch(message);
  }
}

void TKxBitBtn::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) {
    const bool forward = key == VK_RIGHT || key == VK_DOWN;
    key = 0;
    FocusNeighbour(this, forward);
    return;
  }
  TBitBtn::KeyDown(key, shift);
}

void TKxBitBtn::DoEnter() {
  if (PrecedingControlsValid()) TBitBtn::DoEnter();
}

void TKxBitBtn::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) FLeftDown = true;
  TBitBtn::MouseDown(button, shift, x, y);
  FClickLatched = false;
}

void TKxBitBtn::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) FLeftDown = false;
  TBitBtn::MouseUp(button, shift, x, y);
}

// A press whose release was lost counts as a click.
void TKxBitBtn::MouseMove(TShiftState shift, int x, int y) {
  TBitBtn::MouseMove(shift, x, y);
  if (FLeftDown && !(shift & ssLeft) && HandleAllocated()) {
    PostMessage(Handle(), CN_COMMAND, static_cast<WPARAM>(BN_CLICKED) << 16, 0);
    PostMessage(Handle(), WM_LBUTTONUP, 0, MakeLParam(x, y));
  }
}

// --- Button ----------------------------------------------------------------------

void TKxButton::DoEnter() {
  if (ModalResult == mrCancel || ValidateControlsBefore(this, {})) TButton::DoEnter();
}

// --- Spin edit -------------------------------------------------------------------

TKxSpinEdit::TKxSpinEdit(TComponent* owner) : TSpinEdit(owner) {}

void TKxSpinEdit::SetdNumericPrec(int value) { FNumericPrec = value <= 0 ? 1 : value; }

long double TKxSpinEdit::ClampValue(long double value) const {
  if (MinValue == MaxValue) return value;
  return std::clamp(value, static_cast<long double>(MinValue), static_cast<long double>(MaxValue));
}

long double TKxSpinEdit::dValue() const {
  double value = 0;
  return TryStrToFloat(Text(), value) ? value : MinValue;
}

void TKxSpinEdit::SetdValue(long double value) { SetText(FloatToStr(static_cast<double>(ClampValue(value)))); }

void TKxSpinEdit::Step(int direction) {
  if (ReadOnly) {
    MessageBeep(0);
    return;
  }
  if (Kind == TKxSpinKind::skNumberic)
    SetdValue(dValue() + direction * dIncrement);
  else
    SetValue(Value() + direction * Increment);
}

void TKxSpinEdit::UpClick() { Step(1); }
void TKxSpinEdit::DownClick() { Step(-1); }

bool TKxSpinEdit::RefusesKey(char key) const {
  if (key == kBackspace || SelLength() != 0) return false;
  const std::string text = Trim(Text());
  const size_t point = text.find('.');
  if (point == std::string::npos) return false;
  if (key == '.') return true;
  return Kind == TKxSpinKind::skNumberic && static_cast<int>(text.size() - point) > FNumericPrec;
}

void TKxSpinEdit::KeyPress(char& key) {
  if (RefusesKey(key)) {
    key = 0;
    return;
  }
  TSpinEdit::KeyPress(key);
}

void TKxSpinEdit::ShowKeptValue() {
  if (Kind == TKxSpinKind::skInteger) {
    TSpinEdit::ShowKeptValue();
    return;
  }
  // A text that is no number reads as MinValue; it shows that, as a value
  // beyond the limits shows the limit.
  double typed = 0;
  if (!TryStrToFloat(Text(), typed) || ClampValue(dValue()) != dValue()) SetdValue(dValue());
}

void TKxSpinEdit::DoEnter() {
  if (ValidateControlsBefore(this, {})) TSpinEdit::DoEnter();
}
