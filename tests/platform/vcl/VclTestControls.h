// Small controls that log what reaches them, shared by the framework's tests.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

using TEventLog = std::vector<std::string>;

// A focusable windowed control that logs focus messages and enter/exit.
class TLoggingBox : public TWinControl {
 public:
  // The log is kept by reference and must outlive the control. The handlers read Name() when they
  // run, so a later rename shows in the log.
  TLoggingBox(TComponent* owner, TWinControl* parent, const std::string& name, TEventLog& log, RECT bounds)
      : TWinControl(owner), FLog(log) {
    SetName(name);
    SetParent(parent);
    SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    SetTabStop(true);
    OnEnter = [this](TObject*) { FLog.push_back("enter:" + Name()); };
    OnExit = [this](TObject*) { FLog.push_back("exit:" + Name()); };
  }
  // The answer to WM_GETDLGCODE, by which a test says which keys the box wants for itself.
  LRESULT DialogCode = 0;

  // Logs a message before the base class handles it, so entries caused by that handling come after
  // it. WM_GETDLGCODE is answered here and goes no further.
  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_SETFOCUS) FLog.push_back("set:" + Name());
    if (message.Msg == WM_KILLFOCUS) FLog.push_back("kill:" + Name());
    if (message.Msg == CM_CANCELMODE) FLog.push_back("cancelmode:" + Name());
    if (message.Msg == WM_GETDLGCODE) {
      message.Result = DialogCode;
      return;
    }
    TWinControl::Dispatch(message);
  }

 private:
  TEventLog& FLog;
};

// A container that logs enter/exit but takes no tab stop itself.
class TLoggingContainer : public TWinControl {
 public:
  TLoggingContainer(TComponent* owner, TWinControl* parent, const std::string& name, TEventLog& log, RECT bounds)
      : TWinControl(owner) {
    SetName(name);
    SetParent(parent);
    SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    // Captures the caller's log itself, not the parameter, so the handler stays valid after the
    // constructor as long as that log lives.
    OnEnter = [this, &log](TObject*) { log.push_back("enter:" + Name()); };
    OnExit = [this, &log](TObject*) { log.push_back("exit:" + Name()); };
  }
};

// Gives an empty name when FindControl finds no control for the focused window.
inline std::string FocusedName() {
  TWinControl* focused = FindControl(GetFocus());
  return focused ? focused->Name() : "";
}
