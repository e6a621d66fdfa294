#include "platform/vcl/Controls.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/vcl/Forms.h"

namespace {

// Mouse state of one thread, as the window system keeps its capture.
struct TThreadMouse {
  TControl* capture = nullptr;
  TControl* under = nullptr;  // the control that last had CM_MOUSEENTER
};
thread_local TThreadMouse tMouse;

bool IsMouseMessage(UINT msg) {
  return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_MOUSEWHEEL;
}

bool PointIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

TShiftState MouseShift(WPARAM keys) {
  TShiftState shift = 0;
  if (keys & MK_SHIFT) shift |= ssShift;
  if (keys & MK_CONTROL) shift |= ssCtrl;
  if (keys & MK_LBUTTON) shift |= ssLeft;
  if (keys & MK_RBUTTON) shift |= ssRight;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// One window class per class style, registered on first use.
std::string ControlClassName(UINT classStyle, WNDPROC proc) {
  static std::mutex lock;
  static std::set<UINT> registered;
  const std::string name = "TKxControl" + std::to_string(classStyle);
  std::lock_guard<std::mutex> guard(lock);
  if (registered.insert(classStyle).second) {
    WNDCLASS wc;
    wc.style = classStyle;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(wc);
  }
  return name;
}

}  // namespace

TShiftState KeyboardShiftState() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

TCustomForm* GetParentForm(const TControl* control) {
  if (!control) return nullptr;
  while (control->Parent()) control = control->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

TControl* GetCaptureControl() { return tMouse.capture; }

// --- TControl ---------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {
  ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
  FFont.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  if (tMouse.capture == this) tMouse.capture = nullptr;
  if (tMouse.under == this) tMouse.under = nullptr;
  if (TCustomForm* form = GetParentForm(this)) form->RemoveFocus(this);
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) {
    if (TCustomForm* form = GetParentForm(this)) form->RemoveFocus(this);
    FParent->RemoveControl(this);
  }
  FParent = parent;
  if (parent) {
    parent->InsertControl(this);
    TakeParentFont();
    TakeParentColor();
    TakeParentCtl3D();
  }
  ParentChanged();
  if (parent) parent->Realign();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  Invalidate();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  BoundsChanged();
  if (FParent && FAlign != TAlign::alNone) FParent->Realign();
  Invalidate();
}

POINT TControl::ClientOrigin() const {
  if (!FParent) return POINT{FLeft, FTop};
  const POINT origin = FParent->ClientOrigin();
  return POINT{origin.x + FLeft, origin.y + FTop};
}

POINT TControl::ClientToScreen(POINT point) const {
  const POINT origin = ClientOrigin();
  return POINT{point.x + origin.x, point.y + origin.y};
}

POINT TControl::ScreenToClient(POINT point) const {
  const POINT origin = ClientOrigin();
  return POINT{point.x - origin.x, point.y - origin.y};
}

void TControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  if (!visible) Invalidate();
  FVisible = visible;
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
  if (FParent) FParent->Realign();
  if (visible) Invalidate();
}

bool TControl::Showing() const { return FVisible && (!FParent || FParent->Showing()); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  EnabledChanged();
  Perform(CM_ENABLEDCHANGED, enabled ? 1 : 0);
  Invalidate();
}

void TControl::SetText(const std::string& text) {
  if (text == FText) return;
  FText = text;
  TextChanged();
  Perform(CM_TEXTCHANGED);
  Invalidate();
}

void TControl::SetParentFont(bool value) {
  FParentFont = value;
  if (value) TakeParentFont();
}

void TControl::TakeParentFont() {
  if (!FParentFont || !FParent) return;
  FTakingParentFont = true;
  FFont.Assign(FParent->FFont);
  FTakingParentFont = false;
}

void TControl::SetColor(TColor color) {
  FParentColor = false;
  if (color == FColor) return;
  FColor = color;
  ColorChanged();
}

void TControl::SetParentColor(bool value) {
  FParentColor = value;
  if (value) TakeParentColor();
}

void TControl::TakeParentColor() {
  if (!FParentColor || !FParent || FColor == FParent->FColor) return;
  FColor = FParent->FColor;
  ColorChanged();
}

void TControl::SetCtl3D(bool value) {
  FParentCtl3D = false;
  if (value == FCtl3D) return;
  FCtl3D = value;
  Perform(CM_CTL3DCHANGED);
  if (auto* windowed = dynamic_cast<TWinControl*>(this))
    for (TControl* child : std::vector<TControl*>(windowed->FControls)) child->Perform(CM_PARENTCTL3DCHANGED);
  Invalidate();
}

void TControl::SetParentCtl3D(bool value) {
  FParentCtl3D = value;
  if (value) TakeParentCtl3D();
}

void TControl::TakeParentCtl3D() {
  if (!FParentCtl3D || !FParent || FCtl3D == FParent->FCtl3D) return;
  SetCtl3D(FParent->FCtl3D);
  FParentCtl3D = true;
}

bool TControl::ShowHint() const { return FParentShowHint && FParent ? FParent->ShowHint() : FShowHint; }

void TControl::SetShowHint(bool value) {
  FShowHint = value;
  FParentShowHint = false;
}

void TControl::FontChanged() {
  if (!FTakingParentFont) FParentFont = false;
  Perform(CM_FONTCHANGED);
  Invalidate();
}

void TControl::ColorChanged() {
  Perform(CM_COLORCHANGED);
  Invalidate();
}

void TControl::VisibleChanged() {}
void TControl::EnabledChanged() {}

bool TControl::MouseCapture() const { return tMouse.capture == this; }

void TControl::SetMouseCapture(bool capture) {
  if (capture) {
    tMouse.capture = this;
    auto* windowed = dynamic_cast<TWinControl*>(this);
    if (windowed)
      ::SetCapture(windowed->Handle());
    else if (FParent)
      ::SetCapture(FParent->Handle());
  } else if (tMouse.capture == this) {
    tMouse.capture = nullptr;
    ::ReleaseCapture();
  }
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

void TControl::Dispatch(TMessage& message) {
  if (IsMouseMessage(message.Msg)) {
    if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK || message.Msg == WM_RBUTTONDOWN)
      SendCancelMode();
    HandleMouseMessage(message);
    return;
  }
  switch (message.Msg) {
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case CM_PARENTFONTCHANGED:
      TakeParentFont();
      return;
    case CM_PARENTCOLORCHANGED:
      TakeParentColor();
      return;
    case CM_PARENTCTL3DCHANGED:
      TakeParentCtl3D();
      return;
    default:
      DefaultHandler(message);
  }
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::HandleMouseMessage(TMessage& message) {
  const POINT p = PointFromLParam(message.LParam);
  const TShiftState shift = MouseShift(message.WParam);
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const bool doubleClick = message.Msg == WM_LBUTTONDBLCLK;
      if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
      FLeftPressed = true;
      if (doubleClick && (ControlStyle & csDoubleClicks)) DblClick();
      MouseDown(TMouseButton::mbLeft, doubleClick ? (shift | ssDouble) : shift, p.x, p.y);
      return;
    }
    case WM_LBUTTONUP: {
      const bool pressed = FLeftPressed;
      FLeftPressed = false;
      if (MouseCapture()) SetMouseCapture(false);
      if (pressed && (ControlStyle & csClickEvents) && PointIn(ClientRect(), p)) Click();
      MouseUp(TMouseButton::mbLeft, shift, p.x, p.y);
      return;
    }
    case WM_RBUTTONDOWN:
      MouseDown(TMouseButton::mbRight, shift, p.x, p.y);
      return;
    case WM_RBUTTONUP:
      MouseUp(TMouseButton::mbRight, shift, p.x, p.y);
      return;
    case WM_MOUSEMOVE:
      if (tMouse.under != this) {
        TControl* previous = tMouse.under;
        tMouse.under = this;
        if (previous) previous->Perform(CM_MOUSELEAVE);
        Perform(CM_MOUSEENTER);
      }
      MouseMove(shift, p.x, p.y);
      return;
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<int16_t>((message.WParam >> 16) & 0xFFFF);
      if (DoMouseWheel(MouseShift(message.WParam & 0xFFFF), delta, p))
        message.Result = 1;
      else if (FParent)
        message.Result = FParent->Perform(message.Msg, message.WParam, message.LParam);
      return;
    }
    default:
      return;
  }
}

void TControl::SendCancelMode() {
  TCustomForm* form = GetParentForm(this);
  if (form && form->ActiveControl() && form->ActiveControl() != this)
    form->ActiveControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::Invalidate() {
  if (FParent) FParent->Invalidate();
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// --- TGraphicControl --------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

void TGraphicControl::PaintNow() {
  FCanvas.ClearRecording();
  FCanvas.Font().Assign(Font());
  Paint();
}

void TGraphicControl::Invalidate() {
  TWinControl* parent = Parent();
  if (!parent || !parent->HandleAllocated()) return;
  const RECT bounds = BoundsRect();
  InvalidateRect(parent->Handle(), &bounds, TRUE);
}

void TGraphicControl::ParentChanged() {
  TWinControl* parent = Parent();
  FCanvas.AttachWindow(parent && parent->HandleAllocated() ? parent->Handle() : nullptr);
}

// --- TWinControl ------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  if (TCustomForm* form = GetParentForm(this); form && form != this) form->RemoveFocus(this);
  while (!FControls.empty()) delete FControls.back();
  DestroyHandle();
}

LRESULT TWinControl::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (!control && msg == WM_CREATE) {
    control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(control));
    control->FHandle.store(hwnd);
  }
  if (!control) return DefWindowProc(hwnd, msg, wParam, lParam);
  TMessage message{msg, wParam, lParam, 0};
  try {
    control->WndProc(message);
  } catch (...) {
    if (Application) Application->HandleException(control);
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
    control->FHandle.store(nullptr);
  }
  return message.Result;
}

TWinControl* FindControl(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  // Only windows of the framework's own classes carry a control.
  if (GetWindowLongPtr(window, GWLP_WNDPROC) != reinterpret_cast<intptr_t>(&TWinControl::StaticWndProc))
    return nullptr;
  return reinterpret_cast<TWinControl*>(GetWindowLongPtr(window, GWLP_USERDATA));
}

HWND TWinControl::Handle() {
  if (HWND handle = FHandle.load()) return handle;
  if (Parent()) Parent()->Handle();
  CreateWnd();
  return FHandle.load();
}

void TWinControl::SetParentWindow(HWND window) {
  if (window == FParentWindow) return;
  FParentWindow = window;
  if (HandleAllocated() && !Parent()) ::SetParent(FHandle.load(), window);
}

void TWinControl::RecreateWnd() {
  if (!HandleAllocated()) return;
  std::vector<TWinControl*> allocated;
  CollectAllocated(allocated);
  DestroyHandle();
  for (TWinControl* control : allocated) control->Handle();
}

void TWinControl::CollectAllocated(std::vector<TWinControl*>& list) {
  if (!HandleAllocated()) return;
  list.push_back(this);
  for (TControl* child : FControls)
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) windowed->CollectAllocated(list);
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = Text();
  params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (Parent()) {
    params.Style |= WS_CHILD;
    params.WndParent = Parent()->Handle();
  } else if (FParentWindow) {
    params.Style |= WS_CHILD;
    params.WndParent = FParentWindow;
  }
  if (FTabStop) params.Style |= WS_TABSTOP;
  if (Visible()) params.Style |= WS_VISIBLE;
  if (!Enabled()) params.Style |= WS_DISABLED;
  params.X = Left();
  params.Y = Top();
  params.Width = Width();
  params.Height = Height();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  const std::string className = ControlClassName(params.ClassStyle, &StaticWndProc);
  if (Parent() && !(params.Style & WS_CHILD)) params.WndParent = nullptr;
  HWND handle = CreateWindowEx(params.ExStyle, className, params.Caption, params.Style, params.X, params.Y,
                               params.Width, params.Height, params.WndParent, nullptr, nullptr, this);
  if (!handle) throw EInvalidOperation("Error creating window");
  FHandle.store(handle);
  for (TControl* child : FControls)
    if (auto* graphic = dynamic_cast<TGraphicControl*>(child)) graphic->Canvas().AttachWindow(handle);
  // A new window is painted once messages are handled, as a shown one is.
  InvalidateRect(handle, nullptr, TRUE);
}

POINT TWinControl::ClientOrigin() const {
  return Floating() ? POINT{Left(), Top()} : TControl::ClientOrigin();
}

bool TWinControl::Floating() const {
  const HWND handle = FHandle.load();
  return Parent() && handle && ::GetParent(handle) != Parent()->FHandle.load();
}

void TWinControl::DestroyWnd() {
  HWND handle = FHandle.exchange(nullptr);
  if (!handle) return;
  // Messages of the going window no longer reach this object.
  SetWindowLongPtr(handle, GWLP_USERDATA, 0);
  DestroyWindow(handle);
}

void TWinControl::DestroyHandle() {
  if (!HandleAllocated()) return;
  for (TControl* child : FControls)
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) windowed->DestroyHandle();
  DestroyWnd();
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) FTabList.push_back(windowed);
}

void TWinControl::RemoveControl(TControl* control) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), control), FTabList.end());
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->DestroyHandle();
  if (!HasState(TComponentStateFlag::csDestroying)) Realign();
}

bool TWinControl::ContainsControl(const TControl* control) const {
  for (; control; control = control->Parent())
    if (control == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(POINT point, bool allowDisabled, bool allowWinControls) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
    auto* windowed = dynamic_cast<TWinControl*>(c);
    if (windowed && (!allowWinControls || windowed->Floating())) continue;
    if (PointIn(c->BoundsRect(), point)) return c;
  }
  return nullptr;
}

void TWinControl::Broadcast(TMessage& message) {
  // A handler may add or remove controls: walk a copy.
  const std::vector<TControl*> children = FControls;
  for (TControl* child : children) {
    child->WndProc(message);
    if (message.Result != 0) return;
  }
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& list = Parent()->FTabList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  const size_t at = std::clamp<size_t>(order < 0 ? list.size() : static_cast<size_t>(order), 0, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* control : FTabList) {
    list.push_back(control);
    control->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int count = static_cast<int>(list.size());
  int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
  if (start == count) start = forward ? count - 1 : 0;
  int i = start;
  do {
    i = forward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* candidate = list[static_cast<size_t>(i)];
    if (candidate->CanFocus() && (!checkTabStop || candidate->TabStop()) &&
        (!checkParent || candidate->Parent() == this))
      return candidate;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, forward, checkTabStop, !checkTabStop)) next->SetFocus();
}

bool TWinControl::CanFocus() const {
  const TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (const TControl* c = this; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return HandleAllocated() && GetFocus() == FHandle.load(); }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
  } else if (FParentWindow) {
    ::SetFocus(Handle());
  } else {
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  }
}

void TWinControl::Realign() {
  if (FAligning) return;
  FAligning = true;
  RECT rect = ClientRect();
  try {
    AlignControls(rect);
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

// Top and bottom controls take whole rows, then left and right ones whole
// columns of what is left, then client controls the rest; each kind in the
// order of its current position.
void TWinControl::AlignControls(RECT& rect) {
  const auto place = [&](TAlign align) {
    std::vector<TControl*> aligned;
    for (TControl* c : FControls)
      if (c->Visible() && c->Align() == align) aligned.push_back(c);
    std::stable_sort(aligned.begin(), aligned.end(), [align](TControl* a, TControl* b) {
      switch (align) {
        case TAlign::alTop: return a->Top() < b->Top();
        case TAlign::alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
        case TAlign::alLeft: return a->Left() < b->Left();
        case TAlign::alRight: return a->Left() + a->Width() > b->Left() + b->Width();
        default: return false;
      }
    });
    for (TControl* c : aligned) {
      const int w = rect.right - rect.left, h = rect.bottom - rect.top;
      switch (align) {
        case TAlign::alTop:
          c->SetBounds(rect.left, rect.top, w, c->Height());
          rect.top += c->Height();
          break;
        case TAlign::alBottom:
          c->SetBounds(rect.left, rect.bottom - c->Height(), w, c->Height());
          rect.bottom -= c->Height();
          break;
        case TAlign::alLeft:
          c->SetBounds(rect.left, rect.top, c->Width(), h);
          rect.left += c->Width();
          break;
        case TAlign::alRight:
          c->SetBounds(rect.right - c->Width(), rect.top, c->Width(), h);
          rect.right -= c->Width();
          break;
        case TAlign::alClient:
          c->SetBounds(rect.left, rect.top, w, h);
          break;
        case TAlign::alNone:
          break;
      }
    }
  };
  place(TAlign::alTop);
  place(TAlign::alBottom);
  place(TAlign::alLeft);
  place(TAlign::alRight);
  place(TAlign::alClient);
}

void TWinControl::Invalidate() {
  if (HWND handle = FHandle.load()) InvalidateRect(handle, nullptr, TRUE);
}

void TWinControl::Update() {
  if (HWND handle = FHandle.load()) UpdateWindow(handle);
}

void TWinControl::BoundsChanged() {
  if (HWND handle = FHandle.load()) MoveWindow(handle, Left(), Top(), Width(), Height(), TRUE);
  Realign();
}

// A control that is hidden or disabled gives up the focus it or a child of
// it holds: the form takes it, and the control is exited.
void TWinControl::LeaveFocus() {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this) form->DefocusControl(this);
}

void TWinControl::VisibleChanged() {
  if (!Visible()) LeaveFocus();
  if (HWND handle = FHandle.load()) ShowWindow(handle, Visible() ? (Floating() ? SW_SHOWNOACTIVATE : SW_SHOW) : SW_HIDE);
}

void TWinControl::EnabledChanged() {
  if (!Enabled()) LeaveFocus();
  if (HWND handle = FHandle.load()) EnableWindow(handle, Enabled() ? TRUE : FALSE);
}

void TWinControl::TextChanged() {
  if (HWND handle = FHandle.load()) SetWindowText(handle, Text());
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* child : std::vector<TControl*>(FControls)) child->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl* child : std::vector<TControl*>(FControls)) child->Perform(CM_PARENTCOLORCHANGED);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::PaintHandler() {
  PaintWindow();
  PaintControls();
}

void TWinControl::PaintControls() {
  for (TControl* child : std::vector<TControl*>(FControls))
    if (auto* graphic = dynamic_cast<TGraphicControl*>(child); graphic && graphic->Visible()) graphic->PaintNow();
}

bool TWinControl::ForwardToGraphicChild(TMessage& message) {
  if (message.Msg == WM_MOUSEWHEEL) return false;
  TControl* target = nullptr;
  if (TControl* capture = GetCaptureControl()) {
    if (capture->Parent() == this && !dynamic_cast<TWinControl*>(capture)) target = capture;
  } else {
    target = ControlAtPos(PointFromLParam(message.LParam), false);
  }
  if (!target) return false;
  const POINT p = PointFromLParam(message.LParam);
  TMessage forwarded = message;
  forwarded.LParam = MakeLParam(p.x - target->Left(), p.y - target->Top());
  target->WndProc(forwarded);
  message.Result = forwarded.Result;
  return true;
}

void TWinControl::DoDialogKey(TMessage& message) {
  const auto key = static_cast<int>(message.WParam);
  LRESULT mask = 0;
  if (key == VK_TAB)
    mask = DLGC_WANTTAB;
  else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)
    mask = DLGC_WANTARROWS;
  else if (key == VK_RETURN || key == VK_ESCAPE)
    mask = DLGC_WANTALLKEYS;
  message.Result = 0;
  if (mask == 0 || Perform(CM_WANTSPECIALKEY, message.WParam, message.LParam) != 0 ||
      (Perform(WM_GETDLGCODE) & mask) != 0)
    return;
  TCustomForm* form = GetParentForm(this);
  if (form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0) message.Result = 1;
}

bool TWinControl::HandleKeyMessage(TMessage& message) {
  TCustomForm* form = GetParentForm(this);
  TCustomForm* preview = form && form != this && form->KeyPreview ? form : nullptr;
  switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN;
      WORD key = static_cast<WORD>(message.WParam);
      const TShiftState shift = KeyboardShiftState();
      if (preview) down ? preview->KeyDown(key, shift) : preview->KeyUp(key, shift);
      if (key != 0) down ? KeyDown(key, shift) : KeyUp(key, shift);
      if (key == 0) return true;
      message.WParam = key;
      DefaultHandler(message);
      return true;
    }
    case WM_CHAR: {
      char c = static_cast<char>(message.WParam);
      if (preview) preview->KeyPress(c);
      if (c != 0) KeyPress(c);
      if (c == 0) return true;
      message.WParam = static_cast<unsigned char>(c);
      DefaultHandler(message);
      return true;
    }
    case WM_SYSCHAR:
      if (form && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0) return true;
      DefaultHandler(message);
      return true;
    default:
      return false;
  }
}

bool TWinControl::HandleFocusMessage(TMessage& message) {
  switch (message.Msg) {
    case WM_SETFOCUS:
      DefaultHandler(message);
      if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
      return true;
    case CM_ENTER:
      DoEnter();
      return true;
    case CM_EXIT:
      DoExit();
      return true;
    default:
      return false;
  }
}

void TWinControl::Dispatch(TMessage& message) {
  if (IsMouseMessage(message.Msg)) {
    if (ForwardToGraphicChild(message)) return;
    const bool press = message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK;
    if (press || message.Msg == WM_RBUTTONDOWN) SendCancelMode();
    if (press && FTabStop && CanFocus() && !Focused()) {
      SetFocus();
      // An exit handler that refused the move keeps the press from the control.
      if (!Focused() && GetParentForm(this)->Active()) return;
    }
    HandleMouseMessage(message);
    return;
  }
  if (HandleFocusMessage(message) || HandleKeyMessage(message)) return;
  switch (message.Msg) {
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      DoDialogKey(message);
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
      Broadcast(message);
      return;
    case WM_PAINT:
      PaintHandler();
      message.Result = 0;
      return;
    default:
      TControl::Dispatch(message);
  }
}

void TWinControl::DefaultHandler(TMessage& message) {
  // Framework messages and reflected keys mean nothing to the window.
  if (message.Msg >= CM_BASE && message.Msg < CN_BASE + 0x400) return;
  if (HWND handle = FHandle.load())
    message.Result = DefWindowProc(handle, message.Msg, message.WParam, message.LParam);
}

// --- TCustomControl ---------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}
TCustomControl::~TCustomControl() = default;

void TCustomControl::CreateWnd() {
  TWinControl::CreateWnd();
  FCanvas.AttachWindow(Handle());
}

void TCustomControl::PaintWindow() {
  FCanvas.ClearRecording();
  FCanvas.Font().Assign(Font());
  Paint();
}
