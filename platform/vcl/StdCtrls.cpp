#include "platform/vcl/StdCtrls.h"

#include <cctype>

#include "platform/vcl/Forms.h"

namespace {

// The caption as shown: "&&" is one "&", a single "&" marks the next
// character and is not shown.
std::string DisplayText(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    else if (caption[i] == '&') continue;
    out += caption[i];
  }
  return out;
}

}  // namespace

bool IsAccel(char key, const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(static_cast<unsigned char>(key));
  }
  return false;
}

// --- TCustomLabel -----------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize) return;
  const SIZE size = FontModelTextExtent(Font(), DisplayText(Caption()));
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TCustomLabel::TextChanged() { AdjustBounds(); }

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TCustomLabel::Paint() {
  TCanvas& canvas = Canvas();
  if (!Transparent) {
    canvas.Brush().Color = Color();
    canvas.Brush().Style = TBrushStyle::bsSolid;
    canvas.FillRect(ClientRect());
  }
  const std::string text = DisplayText(Caption());
  const int width = canvas.TextWidth(text);
  int x = 0;
  if (Alignment == TAlignment::taRightJustify) x = ClientWidth() - width;
  if (Alignment == TAlignment::taCenter) x = (ClientWidth() - width) / 2;
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.TextOut(x, 0, text);
}

void TCustomLabel::Dispatch(TMessage& message) {
  if (message.Msg == CM_DIALOGCHAR && FocusControl && Enabled() &&
      IsAccel(static_cast<char>(message.WParam), Caption()) && FocusControl->CanFocus()) {
    FocusControl->SetFocus();
    message.Result = 1;
    return;
  }
  TGraphicControl::Dispatch(message);
}

// --- TButton ----------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  ControlStyle |= csClickEvents | csCaptureMouse;
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
  if (ModalResult != 0)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  TWinControl::Click();
}

void TButton::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_DIALOGKEY: {
      const auto key = static_cast<int>(message.WParam);
      TCustomForm* form = GetParentForm(this);
      TWinControl* focused = form ? form->ActiveControl() : nullptr;
      // Enter presses the focused button, else the default one.
      const bool active = dynamic_cast<TButton*>(focused) ? focused == this : Default;
      if (((key == VK_RETURN && active) || (key == VK_ESCAPE && Cancel)) && KeyboardShiftState() == 0 &&
          CanFocus()) {
        Click();
        message.Result = 1;
      }
      return;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
        Click();
        message.Result = 1;
      }
      return;
    case WM_GETDLGCODE:
      message.Result = 0;
      return;
    default:
      TWinControl::Dispatch(message);
  }
}
