// Standard controls: labels and push buttons.
#pragma once

#include "platform/vcl/Controls.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A text drawn on the parent. With AutoSize the label takes the size of its
// caption under the font model. An accelerator ("&X" in the caption) focuses
// FocusControl.
class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* owner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Transparent = false;
  TWinControl* FocusControl = nullptr;
  void Dispatch(TMessage& message) override;

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;

 private:
  void AdjustBounds();
  bool FAutoSize = true;
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
};

// True when the caption marks `key` as its accelerator ("&X", letter case ignored).
bool IsAccel(char key, const std::string& caption);

// A push button. Enter presses the default button, Esc the cancel button;
// a click sets the form's ModalResult to the button's.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  bool Default = false;
  bool Cancel = false;
  int ModalResult = 0;
  void Click() override;
  void Dispatch(TMessage& message) override;
};
