// Controls: TControl (bounds, visibility, text, font, colour, mouse) and
// TWinControl, a control on a real window of platform/win. A windowed
// control's window is created on first use on the thread that asks for it and
// belongs to that thread; its messages go to the virtual WndProc, which hands
// them to Dispatch by number. Derived classes handle a message by overriding
// Dispatch and calling the base class's Dispatch for the numbers they leave.
//
// Focus moves in this order: WM_KILLFOCUS to the old window, WM_SETFOCUS to
// the new one, then CM_EXIT along the old control and its parents up to the
// container both share, then CM_ENTER down to the new control. An exception
// (EAbort) raised by an exit handler cancels the move and puts the focus
// back; a SetFocus made inside an exit or enter handler wins over the move
// under way.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Messages of the framework itself.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;    // lParam: the control that caused it
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;     // wParam: key; result 1 = handled
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;    // wParam: character; result 1 = handled
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_ENTER = CM_BASE + 22;
constexpr UINT CM_EXIT = CM_BASE + 23;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 26;  // result 1: the control takes the key itself
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;         // result 0 lets the hint show
// Key messages reflected to the focused control before they are dispatched.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

// WM_GETDLGCODE answers: the keys a control keeps instead of the dialog.
constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4,
                  DLGC_WANTCHARS = 0x80;

// Mouse message parameters.
constexpr WPARAM MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8;
constexpr LPARAM MakeLParam(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr POINT PointFromLParam(LPARAM l) {
  return POINT{static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>((l >> 16) & 0xFFFF)};
}
constexpr int WHEEL_DELTA = 120;

using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;
// Shift, Alt and Ctrl as the key state reads them now.
TShiftState KeyboardShiftState();

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, POINT mousePos, bool& handled)>;

// Raised for an operation the control's state does not allow, e.g.
// "Cannot focus a disabled or invisible window".
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// Window class styles of TCreateParams::ClassStyle.
constexpr UINT CS_DBLCLKS = 0x0008, CS_SAVEBITS = 0x0800;

// Control styles.
constexpr uint32_t csAcceptsControls = 0x1, csCaptureMouse = 0x2, csClickEvents = 0x4,
                   csDoubleClicks = 0x8, csOpaque = 0x10;

class TWinControl;
class TCustomForm;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);

  // Bounds in the parent's client coordinates (a form's: the screen's).
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
  virtual void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  // The client area: (0, 0, ClientWidth, ClientHeight).
  RECT ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  void SetClientWidth(int value) { SetWidth(FWidth - ClientWidth() + value); }
  void SetClientHeight(int value) { SetHeight(FHeight - ClientHeight() + value); }
  // Screen position of the client area's origin.
  virtual POINT ClientOrigin() const;
  POINT ClientToScreen(POINT point) const;
  POINT ScreenToClient(POINT point) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);

  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible together with every parent.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);

  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& text) { SetText(text); }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& text);

  // The control's font; with ParentFont it follows the parent's. Changing it
  // turns ParentFont off.
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool value);

  std::string Hint;
  // With ParentShowHint (the default) the parent's setting counts; setting
  // ShowHint turns ParentShowHint off.
  bool ShowHint() const;
  void SetShowHint(bool value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool value) { FParentShowHint = value; }

  uint32_t ControlStyle = 0;

  // The mouse capture of the calling thread: a windowed control captures its
  // window, a graphic control its parent's.
  bool MouseCapture() const;
  void SetMouseCapture(bool capture);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;

  // Runs the message through WndProc at once on the calling thread.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual void WndProc(TMessage& message);
  virtual void Dispatch(TMessage& message);
  // What is done with a message no handler took: nothing here, the window's
  // default procedure for a windowed control.
  virtual void DefaultHandler(TMessage& message);

  virtual void Invalidate();
  virtual void Update();
  void Repaint();
  virtual void Click();

 protected:
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  // True when a handler took the wheel; otherwise the parent gets it.
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos);
  virtual void TextChanged() {}
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  // Windowed controls move their window.
  virtual void BoundsChanged() {}
  // The control was given a new parent (or none).
  virtual void ParentChanged() {}
  // Sends CM_CANCELMODE from this control to the active control of its form.
  void SendCancelMode();

 private:
  friend class TWinControl;
  friend class TCustomForm;
  void HandleMouseMessage(TMessage& message);
  void TakeParentFont();
  void TakeParentColor();
  void TakeParentCtl3D();

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = TAlign::alNone;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FText;
  TFont FFont;
  bool FParentFont = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FTakingParentFont = false;
  bool FLeftPressed = false;
};

// A control without a window, drawn on its parent's window.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  // Its own canvas, attached to the parent's window; records every paint.
  TCanvas& Canvas() { return FCanvas; }
  // Clears the recording and paints.
  void PaintNow();
  void Invalidate() override;

 protected:
  virtual void Paint() {}
  void ParentChanged() override;

 private:
  TCanvas FCanvas;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The window, created now on the calling thread (parents first) if it
  // does not exist yet.
  HWND Handle();
  bool HandleAllocated() const { return FHandle.load() != nullptr; }
  void HandleNeeded() { Handle(); }
  // The window handle of a parent outside the framework, used when the
  // control has no Parent.
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND window);
  // Makes the window, and those of the children that had one, again with
  // fresh create parameters; nothing when there is no window yet.
  void RecreateWnd();
  // The window is not a child of the parent's window although the control
  // has a parent (create parameters without WS_CHILD, or SetParent(window,
  // nullptr) once made; e.g. a drop-down list shown as a tool window): its
  // bounds are screen coordinates, it lies outside the parent's area for hit
  // testing, and showing it takes no activation.
  bool Floating() const;
  POINT ClientOrigin() const override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const { return FControls.at(static_cast<size_t>(index)); }
  // True for this control and any control inside it.
  bool ContainsControl(const TControl* control) const;
  // The visible child at a client point (the last one on top), or none.
  TControl* ControlAtPos(POINT point, bool allowDisabled, bool allowWinControls = false) const;
  // Sends the message to every child until one answers with a result.
  void Broadcast(TMessage& message);

  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value) { FTabStop = value; }
  // Painting goes through an off-screen bitmap (no difference without a display).
  bool DoubleBuffered = false;
  // Windowed controls in tab order, each container followed by its own.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  // The next control from current (none: from the start) that can take the
  // focus; checkParent keeps to this control's own children.
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop, bool checkParent) const;
  void SelectNext(TWinControl* current, bool forward, bool checkTabStop);

  // This control and its parents up to the form are visible and enabled.
  virtual bool CanFocus() const;
  bool Focused() const;
  // Raises EInvalidOperation when the control cannot take the focus.
  virtual void SetFocus();

  void Realign();
  void Invalidate() override;
  void Update() override;

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

 protected:
  struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    UINT ClassStyle = 0;
  };
  virtual void CreateParams(TCreateParams& params);
  // Creates the window from CreateParams.
  virtual void CreateWnd();
  virtual void DestroyWnd();

  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void DoEnter();
  virtual void DoExit();
  // Places the aligned children inside rect (the client area).
  virtual void AlignControls(RECT& rect);
  // Paints the window itself, then the graphic children.
  virtual void PaintWindow() {}
  void PaintHandler();
  void PaintControls();

  void BoundsChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend class TControl;
  friend class TCustomForm;
  friend TWinControl* FindControl(HWND window);
  static LRESULT StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void DestroyHandle();
  void LeaveFocus();
  void CollectAllocated(std::vector<TWinControl*>& list);
  bool HandleFocusMessage(TMessage& message);
  bool HandleKeyMessage(TMessage& message);
  bool ForwardToGraphicChild(TMessage& message);
  void DoDialogKey(TMessage& message);

  std::atomic<HWND> FHandle{nullptr};
  HWND FParentWindow = nullptr;
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  bool FAligning = false;
};

// A windowed control with a canvas of its own.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas& Canvas() { return FCanvas; }

 protected:
  virtual void Paint() {}
  void PaintWindow() override;
  void CreateWnd() override;

 private:
  TCanvas FCanvas;
};

// The form at the top of the control's parent chain, or none.
TCustomForm* GetParentForm(const TControl* control);
// The control of one of this framework's windows, or none.
TWinControl* FindControl(HWND window);
// The control of the calling thread that holds the mouse capture, or none.
TControl* GetCaptureControl();
