// The pack's check box, check list box, buttons and spin edit. They follow
// the validated edit's keyboard and validation rules; the buttons and the
// spin edit refuse the focus while a control in front of them in the tab
// order is invalid, so a dialog cannot be confirmed over an invalid field.
#pragma once

#include <functional>
#include <string>

#include "controls/KxCtrls.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/SpinEdit.h"
#include "platform/vcl/StdCtrls.h"

// A check box validated through OnValidate when its State changed since the
// last validation. Enter (emKX, emValidFrame) and the Up and Down arrows move
// the focus; in emNormal Esc brings back the state of the last validation.
class TCustomKxCheckBox : public TCustomCheckBox, public TKxInputCheck {
 public:
  explicit TCustomKxCheckBox(TComponent* owner);

  // The state number (0 unchecked, 1 checked, 2 grayed) at the last
  // successful validation; -1 for none.
  int SavedState = -1;
  TCheckInputEvent OnValidate;
  bool ValueValid = false;

  TKxEditMode ZEditMode() const { return FZEditMode; }
  // Entering emNormal saves the current state.
  void SetZEditMode(TKxEditMode mode);

  // Runs OnValidate when the state changed; a refusal takes the focus back
  // and, in emKX and emValidFrame, forgets the saved state.
  bool CheckInput() override;
  void ResetInput();
  void Dispatch(TMessage& message) override;

 protected:
  void KeyPress(char& key) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  TKxEditMode FZEditMode = TKxEditMode::emKX;
};

class TKxCheckBox : public TCustomKxCheckBox {
 public:
  using TCustomKxCheckBox::TCustomKxCheckBox;
};

// A check list whose items are "code|name" (MaskChar separates the fields).
// AsString is the codes of the checked items joined by MaskChar.
class TKxCheckListBox : public TCheckListBox, public TKxInputCheck {
 public:
  explicit TKxCheckListBox(TComponent* owner);

  char MaskChar = '|';
  // Pixel offset of the name column.
  int ValueWidth = 0;
  // AsString at the last validation; CR LF, which no AsString equals, for none.
  std::string SavedText;
  TCheckInputEvent OnValidate;
  TMeasureColorEvent OnMeasureColor;
  bool ValueValid() const { return FValueValid; }

  std::string AsString() const;
  // Checks exactly the items whose codes the value lists; in emKX and
  // emValidFrame the validation state is reset first.
  void SetAsString(const std::string& value);

  TKxEditMode ZEditMode() const { return FZEditMode; }
  // Entering emNormal saves the current AsString.
  void SetZEditMode(TKxEditMode mode);

  bool CheckInput() override;
  // emNormal: back to SavedText; otherwise the saved value is forgotten.
  void ResetInput();
  void CheckAll(bool checked);
  void Clear();

 protected:
  void KeyPress(char& key) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  // Code at the item's left, name ValueWidth further, in the colours
  // OnMeasureColor chose.
  void DrawItem(int index, RECT rect, TOwnerDrawState state) override;

 private:
  TKxEditMode FZEditMode = TKxEditMode::emKX;
  bool FValueValid = false;
};

// A bitmap button that wants the arrow keys to move the focus, honours one
// click per mouse press (a form shown again starts with a new press), and
// refuses the focus and Alt+O while a control in front of it is invalid (a
// Cancel button always takes it).
class TKxBitBtn : public TBitBtn {
 public:
  explicit TKxBitBtn(TComponent* owner);

  TKxEditMode ZEditMode = TKxEditMode::emKX;

  // True for a Cancel button; otherwise the controls in front of it are
  // validated (only those of its frame in emValidFrame), false at the
  // first invalid one.
  bool PrecedingControlsValid();
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;

 protected:
  void KeyDown(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  bool IsGuardedAccelerator(const TMessage& message) const;
  bool FClickLatched = false;
  bool FLeftDown = false;
};

// A push button that refuses the focus while a control in front of it is
// invalid, unless its ModalResult is mrCancel.
class TKxButton : public TButton {
 public:
  using TButton::TButton;

 protected:
  void DoEnter() override;
};

enum class TKxSpinKind { skInteger, skNumberic };

// A spin edit that also steps real numbers (skNumberic) with at most
// dNumericPrec decimals typed; entry validates the controls in front of it.
class TKxSpinEdit : public TSpinEdit {
 public:
  explicit TKxSpinEdit(TComponent* owner);

  long double dIncrement = 1.0L;
  TKxSpinKind Kind = TKxSpinKind::skInteger;

  int dNumericPrec() const { return FNumericPrec; }
  // 0 or less becomes 1.
  void SetdNumericPrec(int value);
  // The text as a number; MinValue when it is none.
  long double dValue() const;
  // Shown clamped to MinValue..MaxValue unless the two are equal.
  void SetdValue(long double value);
  long double ClampValue(long double value) const;

 protected:
  void UpClick() override;
  void DownClick() override;
  void KeyPress(char& key) override;
  void DoEnter() override;
  // skNumberic: a real value, within the limits; skInteger: the framework's.
  void ShowKeptValue() override;

 private:
  void Step(int direction);
  bool RefusesKey(char key) const;
  int FNumericPrec = 1;
};
