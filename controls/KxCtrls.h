// Common ground of the pack's input controls.
#pragma once

#include "platform/vcl/Controls.h"

// The validation a control of the pack runs before its content is used.
class TKxInputCheck {
 public:
  virtual ~TKxInputCheck() = default;
  // False when the content breaks the control's rules; the control has
  // then told the user and usually taken the focus.
  virtual bool CheckInput() = 0;
};

// An abstract windowed control whose validation ValidateControl runs.
class TBcWinControl : public TWinControl, public TKxInputCheck {
 public:
  explicit TBcWinControl(TComponent* owner) : TWinControl(owner) {}
};
