#include "platform/vcl/TestDriver.h"

#include <cctype>
#include <map>

namespace {

const std::map<std::string, WORD>& KeyNames() {
  static const std::map<std::string, WORD> names = {
      {"TAB", VK_TAB},     {"ENTER", VK_RETURN}, {"ESC", VK_ESCAPE},  {"SPACE", VK_SPACE},
      {"BACK", VK_BACK},   {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT}, {"UP", VK_UP},
      {"DOWN", VK_DOWN},   {"HOME", VK_HOME},    {"END", VK_END},     {"DELETE", VK_DELETE},
      {"INSERT", VK_INSERT}, {"PGUP", VK_PRIOR}, {"PGDN", VK_NEXT},   {"F4", VK_F4}};
  return names;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

HWND KeyTarget() {
  if (HWND focus = GetFocus()) return focus;
  return GetActiveWindow();
}

}  // namespace

TTestDriver::TTestDriver(int64_t localMillis) : FClock(localMillis) {
  SetProcessClock(&FClock);
  SetMessageBoxService([this](HWND, const std::string& text, const std::string& caption, UINT flags) {
    FBoxes.push_back(TMessageBoxCall{text, caption, flags});
    if (FBoxAnswers.empty()) return IDOK;
    const int answer = FBoxAnswers.front();
    FBoxAnswers.pop_front();
    return answer;
  });
  FPreviousModalHook = Application->OnModalBegin;
  Application->OnModalBegin = [this](TCustomForm* form) {
    if (FModalAnswers.empty()) return;
    auto answer = std::move(FModalAnswers.front());
    FModalAnswers.pop_front();
    answer(*form);
  };
}

TTestDriver::~TTestDriver() {
  Pump();
  if (Application) Application->OnModalBegin = FPreviousModalHook;
  SetMessageBoxService({});
  SetProcessClock(nullptr);
  for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) SetKeyDown(key, false);
}

void TTestDriver::AdvanceClock(int64_t ms) {
  FClock.Advance(ms);
  Pump();
}

void TTestDriver::Pump() { Application->ProcessMessages(); }

void TTestDriver::TypeText(const std::string& text) {
  for (char c : text) {
    PostMessage(KeyTarget(), WM_CHAR, static_cast<unsigned char>(c), 1);
    Pump();
  }
}

void TTestDriver::SetModifiers(TShiftState shift, bool down) {
  if (shift & ssShift) SetKeyDown(VK_SHIFT, down);
  if (shift & ssCtrl) SetKeyDown(VK_CONTROL, down);
  if (shift & ssAlt) SetKeyDown(VK_MENU, down);
}

void TTestDriver::PressKey(WORD key, TShiftState shift) {
  SetModifiers(shift, true);
  const bool alt = (shift & ssAlt) != 0;
  PostMessage(KeyTarget(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1);
  Pump();
  if (alt && std::isalnum(key))
    PostMessage(KeyTarget(), WM_SYSCHAR, static_cast<WPARAM>(std::tolower(key)), 1);
  Pump();
  PostMessage(KeyTarget(), alt ? WM_SYSKEYUP : WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  Pump();
  SetModifiers(shift, false);
}

void TTestDriver::PressKeys(const std::string& chord) {
  TShiftState shift = 0;
  std::string rest = Upper(chord);
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    const std::string modifier = rest.substr(0, plus);
    if (modifier == "SHIFT") shift |= ssShift;
    else if (modifier == "CTRL") shift |= ssCtrl;
    else if (modifier == "ALT") shift |= ssAlt;
    else throw Exception("Unknown modifier: " + modifier);
    rest = rest.substr(plus + 1);
  }
  WORD key = 0;
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0])))
    key = static_cast<WORD>(rest[0]);
  else if (auto it = KeyNames().find(rest); it != KeyNames().end())
    key = it->second;
  else
    throw Exception("Unknown key: " + rest);
  PressKey(key, shift);
}

HWND TTestDriver::TargetAt(TCustomForm& form, POINT point, POINT& local) const {
  if (HWND capture = GetCapture()) {
    if (TWinControl* holder = FindControl(capture)) {
      const POINT screen = form.ClientToScreen(point);
      local = holder->ScreenToClient(screen);
      return capture;
    }
  }
  TWinControl* target = &form;
  local = point;
  for (;;) {
    TControl* child = target->ControlAtPos(local, false, true);
    auto* windowed = dynamic_cast<TWinControl*>(child);
    if (!windowed) break;
    local = POINT{local.x - windowed->Left(), local.y - windowed->Top()};
    target = windowed;
  }
  return target->Handle();
}

void TTestDriver::SendMouse(TCustomForm& form, POINT point, UINT msg, WPARAM keys) {
  POINT local;
  HWND target = TargetAt(form, point, local);
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  PostMessage(target, msg, keys, MakeLParam(local.x, local.y));
  Pump();
}

void TTestDriver::Click(TCustomForm& form, POINT point) {
  SetActiveWindow(form.Handle());
  SendMouse(form, point, WM_MOUSEMOVE, 0);
  SendMouse(form, point, WM_LBUTTONDOWN, MK_LBUTTON);
  SendMouse(form, point, WM_LBUTTONUP, 0);
}

void TTestDriver::ClickWindow(TWinControl& control, POINT point) {
  for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    PostMessage(control.Handle(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MakeLParam(point.x, point.y));
    Pump();
  }
}

void TTestDriver::DoubleClick(TCustomForm& form, POINT point) {
  Click(form, point);
  SendMouse(form, point, WM_LBUTTONDBLCLK, MK_LBUTTON);
  SendMouse(form, point, WM_LBUTTONUP, 0);
}

void TTestDriver::MoveMouse(TCustomForm& form, POINT point) { SendMouse(form, point, WM_MOUSEMOVE, 0); }

void TTestDriver::Wheel(TCustomForm& form, POINT point, int delta) {
  POINT local;
  HWND target = TargetAt(form, point, local);
  const POINT screen = form.ClientToScreen(point);
  const WPARAM wParam = static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16;
  PostMessage(target, WM_MOUSEWHEEL, wParam, MakeLParam(screen.x, screen.y));
  Pump();
}

POINT TTestDriver::CenterOf(const TControl& control) {
  const TCustomForm* form = GetParentForm(&control);
  const POINT screen = control.ClientToScreen(POINT{control.Width() / 2, control.Height() / 2});
  return form ? form->ScreenToClient(screen) : screen;
}

void TTestDriver::AnswerModal(std::function<void(TCustomForm& form)> answer) {
  FModalAnswers.push_back(std::move(answer));
}
