/*
 * Builds the spin edit from a text edit and a child button: arrow keys and button presses both end
 * in UpClick or DownClick, which parse the text, step by Increment and write the clamped result
 * back. The text is the only store of the number, so each read parses it anew. Typed text stays as
 * it is until a step, a SetValue call or CM_EXIT rewrites it.
 */
#include "platform/vcl/SpinEdit.h"

#include <algorithm>
#include <climits>

namespace {

// The text as a whole number, a longer one saturated at the int range;
// false when the text is no whole number.
bool ReadWholeNumber(const std::string& text, int& value) {
  int64_t parsed = 0;
  if (TryStrToInt64(text, parsed)) {
    value = static_cast<int>(std::clamp<int64_t>(parsed, INT_MIN, INT_MAX));
    return true;
  }
  const std::string s = Trim(text);
  // Reached when the conversion fails: digits after at most one sign are then a number too long
  // for 64 bits, saturated by its sign. An empty text or a lone sign is refused.
  const size_t digits = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (s.size() <= digits || s.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  value = s[0] == '-' ? INT_MIN : INT_MAX;
  return true;
}

}  // namespace

TSpinButton::TSpinButton(TComponent* owner) : TWinControl(owner) {
  ControlStyle &= ~csClickEvents;
  SetBounds(0, 0, 15, 21);
}

void TSpinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) {
    if (y < Height() / 2) {
      if (OnUpClick) OnUpClick(this);
    } else if (OnDownClick) {
      OnDownClick(this);
    }
  }
  TWinControl::MouseDown(button, shift, x, y);
}

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner), FButton(new TSpinButton(this)) {
  FButton->SetParent(this);
  FButton->OnUpClick = [this](TObject*) { UpClick(); };
  FButton->OnDownClick = [this](TObject*) { DownClick(); };
  SetText("0");
  // Virtual calls made in the base constructor cannot reach this class's override, so the button
  // is placed here, once it exists.
  BoundsChanged();
}

int TSpinEdit::CheckValue(int value) const {
  if (MinValue == MaxValue) return value;
  return std::clamp(value, MinValue, MaxValue);
}

int TSpinEdit::Value() const {
  int value = 0;
  return ReadWholeNumber(Text(), value) ? value : MinValue;
}

void TSpinEdit::SetValue(int value) { SetText(IntToStr(CheckValue(value))); }

void TSpinEdit::UpClick() {
  if (ReadOnly) {
    MessageBeep(0);
    return;
  }
  SetValue(Value() + Increment);
}

void TSpinEdit::DownClick() {
  if (ReadOnly) {
    MessageBeep(0);
    return;
  }
  SetValue(Value() - Increment);
}

bool TSpinEdit::IsValidChar(char key) const {
  const auto c = static_cast<unsigned char>(key);
  // Control characters such as backspace pass even when EditorEnabled is false; Enter does not.
  if (c < 0x20) return c != VK_RETURN;
  return EditorEnabled && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

void TSpinEdit::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_UP) {
    UpClick();
  } else if (key == VK_DOWN) {
    DownClick();
  }
  TCustomEdit::KeyDown(key, shift);
}

void TSpinEdit::KeyPress(char& key) {
  if (!IsValidChar(key)) {
    key = 0;
    MessageBeep(0);
  }
  if (key != 0) TCustomEdit::KeyPress(key);
}

void TSpinEdit::BoundsChanged() {
  TCustomEdit::BoundsChanged();
  FButton->SetBounds(Width() - FButton->Width(), 0, FButton->Width(), Height());
}

void TSpinEdit::ShowKeptValue() {
  // With a range of 1 to 10, "50" becomes "10", "abc" becomes "1" and "007" becomes "7".
  const std::string kept = IntToStr(CheckValue(Value()));
  if (Text() != kept) SetText(kept);
}

void TSpinEdit::Dispatch(TMessage& message) {
  TCustomEdit::Dispatch(message);
  if (message.Msg == CM_EXIT) ShowKeptValue();
}
