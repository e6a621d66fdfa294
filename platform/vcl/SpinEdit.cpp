#include "platform/vcl/SpinEdit.h"

#include <climits>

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
  BoundsChanged();
}

int TSpinEdit::CheckValue(int value) const {
  if (MinValue == MaxValue) return value;
  return std::clamp(value, MinValue, MaxValue);
}

int TSpinEdit::Value() const {
  int64_t value = 0;
  if (!TryStrToInt64(Text(), value) || value < INT_MIN || value > INT_MAX) return MinValue;
  return static_cast<int>(value);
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

void TSpinEdit::Dispatch(TMessage& message) {
  if (message.Msg == CM_EXIT) {
    TCustomEdit::Dispatch(message);
    if (CheckValue(Value()) != Value()) SetValue(Value());
    return;
  }
  TCustomEdit::Dispatch(message);
}
