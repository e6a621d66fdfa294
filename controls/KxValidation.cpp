/*
 * Runs a control's rules and OnValidate on changed text only, and records verdict and accepted
 * text in state borrowed by reference from the control.
 */
#include "controls/KxValidation.h"

namespace {

// No single-line text equals it.
const char* const kNothingSaved = "\r\n";

}  // namespace

bool ValidateValue(const TValidatedValue& value, bool changed, const std::function<bool()>& rules,
                   const std::function<void()>& resetInput) {
  bool valid = true;
  if (changed) {
    if (rules) valid = rules();
    if (valid && value.OnValidate) {
      ++value.ValidateCount;
      value.OnValidate(&value.Control, valid);
      if (value.ShowValidCount) value.Control.Repaint();
    }
    // Tested again because OnValidate may have turned the verdict; a refused text must not become
    // the saved one.
    if (valid) {
      value.SavedText = value.Control.Text();
    } else {
      if (value.Mode != TKxEditMode::emNormal) resetInput();
      if (value.Control.CanFocus()) FocusQuietly(&value.Control);
    }
  }
  value.ValueValid = valid;
  return valid;
}

void ForgetValidation(const TValidatedValue& value, const std::function<void()>& restoreSaved) {
  if (value.Mode != TKxEditMode::emNormal)
    value.SavedText = kNothingSaved;
  else if (restoreSaved)
    restoreSaved();
  value.ValueValid = false;
}
