/*
 * Runs top-level forms, the message loop that feeds them and the list of forms on the screen.
 * TApplication fetches a message, offers keys to their control first and then dispatches it to its
 * window; a form's Dispatch turns activation, close and dialog keys into focus moves, hiding or
 * deletion. FActiveControl names the control that should have the focus, while FFocusedControl
 * marks how far the exit and enter notifications have got. Forms register with Screen when
 * constructed, and leave it and the main form slot when destroyed. ShowModal nests the same
 * message handling inside whatever called it.
 */
#include "platform/vcl/Forms.h"

#include <algorithm>

namespace {

// Sets a flag for the lifetime of a scope.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  // The flag ends up false whatever it was before, so two guards on one flag must not nest;
  // SetFocusedControl makes one only while FExiting is false.
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
};

// Drops the directory and the last extension: "bin/tool.tar.gz" gives "tool.tar". A leading dot is
// not taken as an extension, so ".tool" stays whole.
std::string FileStem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

TApplicationSlot Application(new TApplication(nullptr));
// Initialised after Application, in the order of this file. A form constructed while Screen is
// still null is not registered with it.
TScreen* Screen = new TScreen(nullptr);

// --- TFrame -----------------------------------------------------------------

TFrame::TFrame(TComponent* owner) : TCustomControl(owner) {
  ControlStyle |= csAcceptsControls;
  SetBounds(0, 0, 320, 240);
}

// --- TCustomForm ------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TCustomControl(owner) {
  // Written straight to the field, so VisibleChanged does not run and no window is needed yet.
  FVisible = false;
  FParentFont = false;
  FParentColor = false;
  FColor = clBtnFace;
  ControlStyle |= csAcceptsControls;
  SetBounds(0, 0, 320, 240);
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // The handler runs first, while the form's controls still exist and Screen still lists the form.
  if (OnDestroy) OnDestroy(this);
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  // The controls go while the form is still a form, so they can leave its focus.
  Destroying();
  // Owned components go first; the loop then deletes controls that sit on the form but belong to
  // another owner. It takes the last one each time and relies on a deleted control leaving the
  // list.
  DestroyComponents();
  while (ControlCount() > 0) delete Controls(ControlCount() - 1);
  FActiveControl = nullptr;
  FFocusedControl = nullptr;
}

void TCustomForm::AfterConstruction() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == FBorderStyle) return;
  FBorderStyle = style;
  RecreateKeepingActivation();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == FFormStyle) return;
  FFormStyle = style;
  RecreateKeepingActivation();
}

// The new window of an active form is the active window again.
void TCustomForm::RecreateKeepingActivation() {
  const bool wasActive = FActive;
  // Activated ignores a state equal to FActive, so the flag must be cleared for the new window's
  // activation to restore the focus and run OnActivate.
  FActive = false;
  RecreateWnd();
  if (wasActive && Visible()) SetActiveWindow(Handle());
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style &= ~static_cast<DWORD>(WS_VISIBLE);
  // A form without a parent is a real top-level window, so the child style and the parent window
  // inherited from the base class are removed. A form placed in a parent keeps both.
  if (!Parent()) {
    params.Style &= ~static_cast<DWORD>(WS_CHILD);
    params.WndParent = nullptr;
    params.Style |= FBorderStyle == TFormBorderStyle::bsNone ? WS_POPUP : WS_CAPTION;
  }
  if (FBorderStyle == TFormBorderStyle::bsToolWindow || FBorderStyle == TFormBorderStyle::bsSizeToolWin)
    params.ExStyle |= WS_EX_TOOLWINDOW;
  if (FFormStyle == TFormStyle::fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
}

// A form's window is made hidden; a visible form shows it again.
void TCustomForm::CreateWnd() {
  TCustomControl::CreateWnd();
  if (Visible()) ShowWindow(Handle(), SW_SHOW);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  // Null is accepted and clears the choice. Otherwise the control must lie on this form and not be
  // the form itself; CanFocus is not asked while loading.
  if (control && !(control != this && GetParentForm(control) == this &&
                   (HasState(TComponentStateFlag::csLoading) || control->CanFocus())))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = control;
  // An inactive form only remembers the control; Activated gives it the focus later.
  if (FActive && !HasState(TComponentStateFlag::csLoading)) SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  TWinControl* target = FActiveControl ? FActiveControl : this;
  ::SetFocus(target->Handle());
}

void TCustomForm::SetFocusedControl(TWinControl* control) {
  if (control == FFocusedControl && !FExiting) return;
  // Numbers this move. A CM_EXIT or CM_ENTER handler that moves the focus re-enters this method
  // and raises the counter, so the outer call finds another number and stops.
  const unsigned move = ++FFocusMove;
  TWinControl* original = FFocusedControl;
  if (FExiting) {
    // A handler of the exit under way chose this control: the exits sent so
    // far stand, the rest of the old chain is left without them.
    while (FFocusedControl && !FFocusedControl->ContainsControl(control)) FFocusedControl = FFocusedControl->Parent();
  } else {
    TFlagGuard exiting(FExiting);
    try {
      // Climbs from the old control, sending CM_EXIT until an ancestor also holds the new one.
      // Going from an edit in panel A to an edit in panel B exits the edit, then panel A.
      while (FFocusedControl && !FFocusedControl->ContainsControl(control)) {
        TWinControl* leaving = FFocusedControl;
        leaving->Perform(CM_EXIT);
        if (move != FFocusMove) return;  // a handler moved the focus itself
        FFocusedControl = leaving->Parent();
      }
    } catch (...) {
      if (move == FFocusMove && original) {
        // The move is cancelled: the old control keeps the focus.
        FFocusedControl = original;
        FActiveControl = original == this ? nullptr : original;
        // The guard is still alive inside this catch block, so the flag is cleared by hand. The
        // SetFocus below may call back here, and then returns at once because the original is
        // already the focused control.
        FExiting = false;
        if (original->HandleAllocated()) ::SetFocus(original->Handle());
      }
      throw;
    }
  }
  // With no starting point, after the first focus or RemoveFocus, the walk down begins at the
  // form, which itself gets no CM_ENTER.
  if (!FFocusedControl) FFocusedControl = this;
  FActiveControl = control == this ? nullptr : control;
  while (FFocusedControl != control) {
    // Finds the ancestor of the new control just below the current one, so CM_ENTER goes from the
    // outermost container inwards: panel B first, then its edit.
    TWinControl* step = control;
    while (step->Parent() != FFocusedControl) step = step->Parent();
    FFocusedControl = step;
    step->Perform(CM_ENTER);
    if (move != FFocusMove) return;  // a handler moved the focus elsewhere
  }
}

void TCustomForm::DefocusControl(TWinControl* control) {
  if (FActiveControl && control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

void TCustomForm::RemoveFocus(TControl* control) {
  // Walks up from a remembered control, so removing a container also forgets a focused control
  // nested inside it. A null pointer counts as outside.
  const auto inside = [control](const TControl* c) {
    for (; c; c = c->Parent())
      if (c == control) return true;
    return false;
  };
  // Only the pointers are dropped: no CM_EXIT is sent and the focus of the window is not moved.
  if (inside(FActiveControl)) FActiveControl = nullptr;
  if (inside(FFocusedControl)) FFocusedControl = nullptr;
}

void TCustomForm::Activated(bool active) {
  if (active == FActive) return;
  FActive = active;
  if (active) {
    // The remembered control may have been disabled or hidden since it was chosen; the form then
    // takes the focus itself.
    if (FActiveControl && !FActiveControl->CanFocus()) FActiveControl = nullptr;
    SetWindowFocus();
    if (OnActivate) OnActivate(this);
  } else if (OnDeactivate) {
    OnDeactivate(this);
  }
}

void TCustomForm::ApplyPosition() {
  TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
  if (FPosition == TPosition::poScreenCenter && Screen) {
    // Centres on the screen: a 320 by 240 form on 1024 by 768 goes to left (1024 - 320) / 2 = 352
    // and top 264.
    SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
  } else if (FPosition == TPosition::poMainFormCenter && mainForm && mainForm != this) {
    SetBounds(mainForm->Left() + (mainForm->Width() - Width()) / 2,
              mainForm->Top() + (mainForm->Height() - Height()) / 2, Width(), Height());
  }
}

void TCustomForm::VisibleChanged() {
  if (Visible()) {
    // Position, first control and OnShow are all settled before the window appears. Activation
    // comes last, since it leads to Activated, which focuses the control chosen here.
    ApplyPosition();
    if (!FActiveControl) FActiveControl = FindNextControl(nullptr, true, true, false);
    DoShow();
    ShowWindow(Handle(), SW_SHOW);
    SetActiveWindow(Handle());
  } else {
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    DoHide();
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::Show() {
  SetVisible(true);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Close() {
  if (FModal) {
    // A modal form only records the result here. The loop in ShowModal then asks CloseQuery and
    // runs OnClose, so neither runs twice for one close.
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  if (Application && Application->MainForm() == this) Application->Terminate();
  if (action == TCloseAction::caFree)
    Release();
  else
    Hide();
}

void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FModal) throw EInvalidOperation("Cannot make a visible window modal");
  // The other forms of the thread take no input meanwhile.
  std::vector<TCustomForm*> disabled;
  if (Screen)
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* form = Screen->Forms(i);
      // Only forms that are enabled now are disabled and remembered. A nested modal form therefore
      // does not enable the forms an outer one had disabled.
      if (form != this && form->Visible() && form->Enabled()) {
        form->SetEnabled(false);
        disabled.push_back(form);
      }
    }
  HWND previouslyActive = GetActiveWindow();
  const auto restore = [&] {
    FModal = false;
    // The other forms are enabled before this one hides, so there is a window ready to take the
    // activation.
    for (TCustomForm* form : disabled) form->SetEnabled(true);
    if (Visible()) Hide();
    if (previouslyActive && IsWindow(previouslyActive)) SetActiveWindow(previouslyActive);
  };
  FModal = true;
  FModalResult = mrNone;
  // Ends the loop once a result is set and the close is not refused.
  const auto ended = [this] {
    // Ending the application counts as a cancel, unless a result has been set already.
    if (Application && Application->Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
    if (FModalResult == mrNone) return false;
    // A refused close, from CloseQuery or from OnClose choosing caNone, sets the result back to
    // mrNone and the loop goes on.
    TCloseAction action = CloseQuery() ? TCloseAction::caHide : TCloseAction::caNone;
    if (action != TCloseAction::caNone) DoClose(action);
    if (action == TCloseAction::caNone) FModalResult = mrNone;
    return FModalResult != mrNone;
  };
  try {
    Show();
    if (Application && Application->OnModalBegin) Application->OnModalBegin(this);
    while (!ended()) Application->HandleMessage();
  } catch (...) {
    restore();
    throw;
  }
  // Copied before restore, because hiding the form runs OnHide, which could change the result.
  const TModalResult result = FModalResult;
  restore();
  return result;
}

void TCustomForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_ACTIVATE:
      // The low word of WParam holds the activation state; the high word tells whether the window
      // is minimized and is masked off.
      Activated((message.WParam & 0xFFFF) != WA_INACTIVE);
      return;
    case WM_CLOSE:
      Close();
      return;
    case CM_RELEASE:
      // The object is gone after this, so nothing may touch a member before returning.
      delete this;
      return;
    case CM_DIALOGKEY: {
      const auto key = static_cast<int>(message.WParam);
      // GetKeyState is negative while a key is held, so this means Alt is up. Ctrl+Tab and keys
      // pressed with Alt fall through to Broadcast.
      if (GetKeyState(VK_MENU) >= 0) {
        if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          message.Result = 1;
          return;
        }
        if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
          if (FActiveControl && FActiveControl->Parent()) {
            // Arrow keys search from the active control's parent, whereas Tab searches the whole
            // form. Right and Down go forward.
            FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
            message.Result = 1;
          }
          return;
        }
      }
      Broadcast(message);
      return;
    }
    default:
      TCustomControl::Dispatch(message);
  }
}

// --- TApplication -----------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  // Owned forms are destroyed while Application may still point here, so each can clear the main
  // form pointer.
  Destroying();
  DestroyComponents();
  if (HWND handle = FHandle.exchange(nullptr)) {
    // Messages sent while the window is being destroyed then find no object and go to
    // DefWindowProc.
    SetWindowLongPtr(handle, GWLP_USERDATA, 0);
    DestroyWindow(handle);
  }
  // Another object may have been assigned meanwhile; that one is left in place.
  if (Application == this) Application = nullptr;
}

LRESULT TApplication::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* application = reinterpret_cast<TApplication*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (application && msg == WM_CLOSE) {
    application->Terminate();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND TApplication::Handle() {
  if (HWND handle = FHandle.load()) return handle;
  // The static initialiser registers the window class once, on the first call that needs it.
  static const std::string className = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = &TApplication::StaticWndProc;
    wc.lpszClassName = "TKxApplication";
    RegisterClass(wc);
    return wc.lpszClassName;
  }();
  HWND handle = CreateWindowEx(0, className, Title, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
  if (!handle) throw EInvalidOperation("Error creating window");
  SetWindowLongPtr(handle, GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
  FHandle.store(handle);
  return handle;
}

std::string TApplication::ExeName() const { return GetHostExePath(); }

void TApplication::Terminate() {
  FTerminated = true;
  PostQuitMessage(0);
}

bool TApplication::IsKeyMsg(MSG& msg) {
  // Only keyboard messages are offered to the control, moved up by CN_BASE. A nonzero answer means
  // the key is used up, and it is neither translated nor dispatched.
  if (msg.message < WM_KEYDOWN || msg.message > WM_SYSCHAR) return false;
  TWinControl* control = FindControl(msg.hwnd);
  return control && control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

void TApplication::DispatchOne(MSG& msg) {
  try {
    if (IsKeyMsg(msg)) return;
    // Ctrl with a letter types its control character (Ctrl+C is 3).
    const bool ctrlLetter = msg.message == WM_KEYDOWN && msg.wParam >= 'A' && msg.wParam <= 'Z' &&
                            GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
    // The character is posted, not sent, so the key-down dispatched below is handled before it.
    if (ctrlLetter)
      PostMessage(msg.hwnd, WM_CHAR, msg.wParam - 'A' + 1, msg.lParam);
    else
      TranslateMessage(&msg);
    DispatchMessage(&msg);
  } catch (...) {
    // An exception ends only the handling of this message; the loop that called carries on.
    HandleException(this);
  }
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      FTerminated = true;
      return;
    }
    DispatchOne(msg);
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  // GetMessage returns zero for WM_QUIT, which Terminate posts to wake a waiting loop.
  if (!GetMessage(&msg, nullptr, 0, 0)) {
    FTerminated = true;
    return;
  }
  DispatchOne(msg);
}

void TApplication::Run() {
  if (FMainForm && !FMainForm->Visible()) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
  // Reads the stored handle instead of calling Handle(), so showing a message does not create the
  // application window; the owner may be null.
  HWND owner = active ? active->Handle() : FHandle.load();
  return ::MessageBox(owner, text.c_str(), caption.c_str(), flags);
}

void TApplication::ShowException(const Exception& error) {
  MessageBox(error.Message(), Title.empty() ? FileStem(ExeName()) : Title, MB_OK | MB_ICONERROR);
}

void TApplication::HandleException(TObject* sender) {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  const auto report = [&](const Exception& error) {
    if (OnException)
      OnException(sender, error);
    else
      ShowException(error);
  };
  try {
    // Rethrown so that the catch clauses can sort it by type. EAbort has to come before Exception,
    // or it would be reported too.
    std::rethrow_exception(current);
  } catch (const EAbort&) {
  } catch (const Exception& error) {
    report(error);
  } catch (const std::exception& error) {
    report(Exception(error.what()));
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

bool TApplication::ActivateHint(TControl* control) {
  if (!ShowHint || !control || !control->ShowHint() || control->Hint.empty()) return false;
  // A nonzero answer from the control refuses the hint, and the hint shown last stays as it was.
  if (control->Perform(CM_HINTSHOW) != 0) return false;
  FCurrentHint = control->Hint;
  return true;
}

// --- TScreen ----------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
  FSystemFont.SetName(kSystemFontName);
  FSystemFont.SetHeight(-kSystemFontHeight);
  FCanvas.AttachScreen();
  FCanvas.Font().Assign(FSystemFont);
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TCustomForm* TScreen::ActiveForm() const {
  HWND active = GetActiveWindow();
  if (!active) return nullptr;
  // HandleAllocated is tested first so that looking for the active form creates no windows.
  for (TCustomForm* form : FForms)
    if (form->HandleAllocated() && form->Handle() == active) return form;
  return nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  TCustomForm* form = ActiveForm();
  return form ? form->ActiveControl() : nullptr;
}

void TScreen::AddForm(TCustomForm* form) { FForms.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
}
