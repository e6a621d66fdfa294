/*
 * Gives picture buttons their standard captions and results, and runs the speed buttons, which
 * have no window of their own. A speed button's look comes from three flags: FPressing between
 * mouse down and up, FDown for the latched state of a group button, and FMouseInControl for the
 * frame of a flat one. Mouse and dialog messages change these flags and call Invalidate, and Paint
 * then reads them, partly through State. Groups have no object of their own: members find each
 * other by scanning the parent's controls for the same GroupIndex.
 */
#include "platform/vcl/Buttons.h"

#include "platform/vcl/Forms.h"

namespace {

struct TKindLook {
  const char* caption;
  int modalResult;
};

// Captions and results of the standard kinds, in TBitBtnKind order.
constexpr TKindLook kKindLooks[] = {{"", mrNone},        {"OK", mrOk},          {"Cancel", mrCancel},
                                    {"&Help", mrNone},   {"&Yes", mrYes},       {"&No", mrNo},
                                    {"&Close", mrNone},  {"Abort", mrAbort},    {"&Retry", mrRetry},
                                    {"&Ignore", mrIgnore}, {"&All", mrNone}};

}  // namespace

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
  FKind = kind;
  // A custom kind keeps the caption, result and key roles the button has at the moment.
  if (kind == TBitBtnKind::bkCustom) return;
  // The kind is used as the table index, so the enum and the table must keep the same order and
  // length.
  const TKindLook& look = kKindLooks[static_cast<int>(kind)];
  SetCaption(look.caption);
  ModalResult = look.modalResult;
  Default = kind == TBitBtnKind::bkOK || kind == TBitBtnKind::bkYes;
  Cancel = kind == TBitBtnKind::bkCancel || kind == TBitBtnKind::bkNo;
}

// --- TSpeedButton -----------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  ControlStyle &= ~csClickEvents;
  SetBounds(0, 0, 23, 22);
}

TButtonState TSpeedButton::State() const {
  // The order sets the priority: disabled hides the other two states, and a press shows over a
  // latched button.
  if (!Enabled()) return TButtonState::bsDisabled;
  if (FPressing) return TButtonState::bsDown;
  if (FDown) return TButtonState::bsExclusive;
  return TButtonState::bsUp;
}

void TSpeedButton::SetDown(bool down) {
  // Outside a group a button cannot latch, so a request to go down is turned into a request to
  // stay up.
  if (GroupIndex == 0) down = false;
  if (down == FDown) return;
  if (!down && !AllowAllUp) {
    // The last button of a group stays down unless all may be up.
    bool otherDown = false;
    if (Parent())
      for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        otherDown = otherDown || (other && other != this && other->GroupIndex == GroupIndex && other->FDown);
      }
    if (!otherDown) return;
  }
  FDown = down;
  // FDown is already set here, so the group has its new down button before the previous one is let
  // up.
  if (down) ReleaseGroup();
  Invalidate();
}

void TSpeedButton::ReleaseGroup() {
  if (!Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (other && other != this && other->GroupIndex == GroupIndex && other->FDown) {
      // Written directly, as SetDown would repeat the scan for another down button.
      other->FDown = false;
      other->Invalidate();
    }
  }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && Enabled()) {
    FPressing = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // A release counts when the press began on this button; letting go outside its bounds drops the
  // press without a click.
  if (button == TMouseButton::mbLeft && FPressing) {
    FPressing = false;
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    if (inside) {
      // The toggle comes before Click, so a click handler reads the new Down value. If this is the
      // last down button and AllowAllUp is false, SetDown leaves it down, yet Click still runs.
      if (GroupIndex != 0) SetDown(!FDown);
      Click();
    }
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_MOUSEENTER:
      FMouseInControl = true;
      Invalidate();
      break;
    case CM_MOUSELEAVE:
      FMouseInControl = false;
      Invalidate();
      break;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char>(message.WParam), Caption()) && Enabled() && Showing()) {
        Click();
        // Marks the accelerator as handled; the early return keeps the message from the inherited
        // Dispatch.
        message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TGraphicControl::Dispatch(message);
}

void TSpeedButton::Paint() {
  TCanvas& canvas = Canvas();
  const RECT client = ClientRect();
  const TButtonState state = State();
  canvas.Brush().Color = Color();
  canvas.FillRect(client);
  if (!Flat || FMouseInControl || state == TButtonState::bsDown || state == TButtonState::bsExclusive) {
    const bool pressed = state == TButtonState::bsDown || state == TButtonState::bsExclusive;
    // With a clear brush the rectangle draws its outline alone and leaves the background just
    // filled in place.
    canvas.Brush().Style = TBrushStyle::bsClear;
    canvas.Pen().Color = pressed ? clBtnShadow : clBtnHighlight;
    canvas.Rectangle(client.left, client.top, client.right, client.bottom);
    canvas.Brush().Style = TBrushStyle::bsSolid;
  }
  if (!FGlyph.Empty())
    canvas.Draw((Width() - FGlyph.Width() / std::max(1, NumGlyphs)) / 2, (Height() - FGlyph.Height()) / 2, FGlyph);
  if (!Caption().empty()) {
    const SIZE size = canvas.TextExtent(Caption());
    canvas.Brush().Style = TBrushStyle::bsClear;
    canvas.TextOut((Width() - size.cx) / 2, (Height() - size.cy) / 2, Caption());
  }
}
