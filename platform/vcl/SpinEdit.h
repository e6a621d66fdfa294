// A spin edit: an integer edit with up and down buttons at its right edge.
#pragma once

#include "platform/vcl/StdCtrls.h"

// The pair of arrow buttons of a spin edit: a press on the upper half is an
// up click, on the lower half a down click.
class TSpinButton : public TWinControl {
 public:
  explicit TSpinButton(TComponent* owner);
  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
};

// Value is the text as an integer: MinValue when it is no whole number, a
// number beyond the int range taken at its end. Values are kept within
// MinValue..MaxValue unless the two are equal. Up and Down, and the buttons,
// step by Increment; typing takes digits, signs and the decimal point only;
// leaving the edit shows the value kept, so the text and Value agree.
class TSpinEdit : public TCustomEdit {
 public:
  explicit TSpinEdit(TComponent* owner);
  int Value() const;
  void SetValue(int value);
  int MinValue = 0;
  int MaxValue = 0;
  int Increment = 1;
  bool EditorEnabled = true;
  TSpinButton& Button() { return *FButton; }
  void Dispatch(TMessage& message) override;

 protected:
  // Beep instead when read-only.
  virtual void UpClick();
  virtual void DownClick();
  int CheckValue(int value) const;
  // On leaving: the text := the value kept, when it shows another.
  virtual void ShowKeptValue();
  virtual bool IsValidChar(char key) const;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void BoundsChanged() override;

 private:
  TSpinButton* FButton;
};
