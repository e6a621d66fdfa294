// The validation cycle that the edit, the combo box and the check combo
// share. Each control keeps its state under the names its users know and
// lends it here for one step.
#pragma once

#include <functional>
#include <string>

#include "controls/KxCtrls.h"

// What a validated control lends the cycle.
struct TValidatedValue {
  TWinControl& Control;
  TKxEditMode Mode;
  const TCheckInputEvent& OnValidate;
  bool ShowValidCount;
  // The control's text at its last successful validation.
  std::string& SavedText;
  bool& ValueValid;
  int& ValidateCount;
};

// One validation. Only when changed: the control's own rules (none when
// empty) run first, then OnValidate while the verdict holds, counted and,
// with ShowValidCount, repainted. A success remembers the control's text. A
// refusal runs resetInput outside emNormal, so that the same text is checked
// again even when it equals the last valid one, and gives the control the
// focus back. ValueValid takes the verdict, which is returned.
bool ValidateValue(const TValidatedValue& value, bool changed, const std::function<bool()>& rules,
                   const std::function<void()>& resetInput);

// The control's ResetInput: in emNormal restoreSaved (when given) puts the
// saved value back; in the other modes the saved text becomes one no text
// equals, so that the next validation runs. ValueValid is cleared.
void ForgetValidation(const TValidatedValue& value, const std::function<void()>& restoreSaved);
