// Date-time pickers of the pack: a flat look with its own buttons and a
// blank display (TDateTimePickerEx), the pack's keyboard and entry checks
// (TCustomKxDateTimePicker) and validation by the form's own check
// (TKxDateTimePicker).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/KxCtrls.h"
#include "platform/vcl/DateTimePicker.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

// With Ctl3D off the picker draws a one-pixel frame, its drop-down button or
// spin buttons (hot tracking, auto-repeat while held) and its check box
// itself. ShowBlank shows FormatBlank instead of the value until the user
// takes the picker up.
class TDateTimePickerEx : public TDateTimePicker {
 public:
  // ButtonState values.
  static constexpr uint8_t kNone = 0, kUpperDown = 1, kLowerDown = 2, kUpperHot = 3, kLowerHot = 4;

  explicit TDateTimePickerEx(TComponent* owner);
  ~TDateTimePickerEx() override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  // Redraws the whole window, frame included, at once.
  void SetBorderStyle(TFormBorderStyle style);
  // Frame, button outline and check-box frame.
  TColor BorderColor;
  TColor ButtonColor;
  // Face while pressed or while the calendar is open.
  TColor ButtonDownColor;
  TColor ButtonHotColor;
  // Check mark; arrows of a disabled picker.
  TColor MarkColor;
  const std::string& FormatBlank() const { return FFormatBlank; }
  // An empty format becomes two spaces.
  void SetFormatBlank(const std::string& format);
  bool ShowBlank() const { return FShowBlank; }
  void SetShowBlank(bool value);
  // The dropped calendar shows its today line and circles today.
  bool ShowToday = true;
  bool ShowTodayCircle = true;
  // A date change was notified since the last close-up.
  bool DateChanged = false;
  // Width of the drop-down button, measured at window creation.
  int ButtonWidth;
  // Repaints done while the calendar is open.
  int RepaintCount = 0;
  // Auto-repeat of the spin buttons; none before the first press.
  TTimer* RepeatTimer() const { return FRepeatTimer.get(); }
  uint8_t ButtonState = kNone;

  // The picker's own drawing surface.
  TCanvas& Canvas() { return FCanvas; }

  void Dispatch(TMessage& message) override;

 protected:
  void CreateWnd() override;
  void DoEnter() override;
  // The spin buttons stand for the dmUpDown dates and for times.
  bool SpinStyle() const;

 private:
  void ApplyDisplayFormat();
  void HandleNotify(TMessage& message);
  void ButtonDown(TMessage& message);
  void ButtonUp(TMessage& message);
  void TrackMouse(TMessage& message);
  void StartRepeat(int direction);
  void StopRepeat();
  void RepeatTick();
  void SendArrow(int direction);
  void PaintFrame();
  void PaintButtons();
  void PaintDropButton();
  void PaintSpinButtons();
  void PaintArrow(int x, int y, bool down);
  void PaintCheckBox();
  RECT UpperHalf() const;
  RECT LowerHalf() const;
  RECT ButtonColumn() const;

  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSingle;
  std::string FFormatBlank = "   ";
  bool FShowBlank = false;
  // The framework keeps one display format: the normal one waits here while
  // the blank one is shown.
  std::string FNormalFormat;
  bool FBlankShown = false;
  std::unique_ptr<TTimer> FRepeatTimer;
  // The platform has no cursor query: the last mouse position over the
  // picker stands for it.
  POINT FMouse{};
  bool FMouseOver = false;
  TCanvas FCanvas;
};

// Enter moves to the next control; entering first validates the controls
// in front in the tab order; after a change the input position moves with
// arrow keys. MaxDate replaces the framework's: on the new-generation client
// host the range ends at 9990-12-31.
class TCustomKxDateTimePicker : public TDateTimePickerEx {
 public:
  explicit TCustomKxDateTimePicker(TComponent* owner);

  // The value at the last successful validation.
  TDateTime AcceptedDateTime;
  TCheckInputEvent OnValidate;
  bool ValueValid() const { return FValueValid; }
  // The value given, not the limited one; 0: no limit.
  TDateTime MaxDate() const { return FMaxDate; }
  // EDateTimeError when the value lies before a non-zero MinDate.
  void SetMaxDate(TDateTime value);
  // Entered by a mouse click in this focus period.
  bool Entered = false;
  bool CalendarOpen() const { return FCalendarOpen; }

  void Dispatch(TMessage& message) override;

 protected:
  void KeyPress(char& key) override;
  void DoEnter() override;
  void DoExit() override;
  bool FValueValid = false;

 private:
  bool ValidateControlsInFront();
  void ApplyRange(TDateTime minDate, TDateTime maxDate);
  void MoveInputPosition(TDateTime before, TDateTime after);
  void SendKeys(WORD key, int count);

  TDateTime FMaxDate = 0;
  bool FCalendarOpen = false;
  // The framework's picker takes a user's new value before it notifies the
  // change: the value it held when the input that changed it arrived, be it
  // the user's last one or one set by code since, is kept here.
  TDateTime FValueHeld;
};

// Validates the chosen value with the form's OnValidate; a refusal takes the
// focus back and keeps the value to be checked again.
class TKxDateTimePicker : public TCustomKxDateTimePicker, public TKxInputCheck {
 public:
  using TCustomKxDateTimePicker::TCustomKxDateTimePicker;
  bool CheckInput() override;
};
