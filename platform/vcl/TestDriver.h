// Drives the framework from a test, without a display: installs a manual
// process clock and a message box recorder for its lifetime, types text and
// key chords into the focused window, clicks at points of a form, pumps the
// calling thread's messages and answers modal forms. Everything runs on the
// calling thread, which must own the windows it drives.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"

class TTestDriver {
 public:
  struct TMessageBoxCall {
    std::string Text;
    std::string Caption;
    UINT Flags = 0;
  };

  // The manual clock starts at the given local time (ms since 1970).
  explicit TTestDriver(int64_t localMillis = 1'800'000'000'000);
  ~TTestDriver();
  TTestDriver(const TTestDriver&) = delete;
  TTestDriver& operator=(const TTestDriver&) = delete;

  TManualClock& Clock() { return FClock; }
  // Moves the clock forward, then handles the messages that became due.
  void AdvanceClock(int64_t ms);
  // Handles the messages waiting for the calling thread.
  void Pump();

  // Each byte as one WM_CHAR to the focused window (a double-byte character
  // arrives as two).
  void TypeText(const std::string& text);
  // Key down and up with the given modifiers held: "Tab", "Shift+Tab",
  // "Ctrl+C", "Alt+X", "Enter", "Esc", "Left", "F4", "A". Alt chords go as
  // system keys with WM_SYSCHAR. Raises Exception for an unknown key name.
  void PressKeys(const std::string& chord);
  void PressKey(WORD key, TShiftState shift = 0);

  // Mouse input at a point of the form's client area: the window under it
  // (or the one holding the capture) gets the messages. The form is
  // activated first, as a click does.
  void Click(TCustomForm& form, POINT point);
  // A press and release straight to the control's window, at a point of
  // its client area (a floating window lies outside its form).
  void ClickWindow(TWinControl& control, POINT point);
  void DoubleClick(TCustomForm& form, POINT point);
  void MoveMouse(TCustomForm& form, POINT point);
  void Wheel(TCustomForm& form, POINT point, int delta);
  // The centre of a control, in its form's client coordinates.
  static POINT CenterOf(const TControl& control);

  // Answers the next modal forms, in order, from inside their loops.
  void AnswerModal(std::function<void(TCustomForm& form)> answer);

  // Message boxes shown since the driver started; they are answered with the
  // queued answers, IDOK once the queue is empty.
  const std::vector<TMessageBoxCall>& MessageBoxes() const { return FBoxes; }
  void QueueMessageBoxAnswer(int answer) { FBoxAnswers.push_back(answer); }

 private:
  HWND TargetAt(TCustomForm& form, POINT point, POINT& local) const;
  void SendMouse(TCustomForm& form, POINT point, UINT msg, WPARAM keys);
  void SetModifiers(TShiftState shift, bool down);

  TManualClock FClock;
  std::vector<TMessageBoxCall> FBoxes;
  std::deque<int> FBoxAnswers;
  std::deque<std::function<void(TCustomForm&)>> FModalAnswers;
  std::function<void(TCustomForm*)> FPreviousModalHook;
};
