// Forms, frames, the application object and the screen.
//
// A form is a top-level window without a frame: its client area is its whole
// size. It keeps the focused control of its own and
// runs the focus sequence (see Controls.h); Tab, Shift+Tab and the arrow keys
// move through its tab order. ShowModal runs a message loop of its own until
// ModalResult is set.
//
// The application object owns a hidden window and the forms created through
// it. `Application` is the process's current application object: a library
// keeps its own and may adopt another one (the host's) by assigning it, and
// puts its own back when it is done.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT,
                       mrRetry = IDRETRY, mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

// A container of controls designed as a unit and placed on forms.
class TFrame : public TCustomControl {
 public:
  explicit TFrame(TComponent* owner);
};

class TCustomForm : public TCustomControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Runs OnCreate. Call it once the most derived constructor is done; the
  // CreateForm helpers below do.
  virtual void AfterConstruction();

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle style);

  // The control that has (or gets, when the form is activated) the focus.
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* control);
  bool Active() const { return FActive; }
  // Makes the control the form's focused control, running CM_EXIT and
  // CM_ENTER (see Controls.h). Called when the control's window gets the focus.
  void SetFocusedControl(TWinControl* control);
  TWinControl* FocusedControl() const { return FFocusedControl; }
  void FocusControl(TWinControl* control) { SetActiveControl(control); }
  // The form takes the focus from the control when it or a child of it has it.
  void DefocusControl(TWinControl* control);

  void Show();
  void Close();
  // Closes and frees the form once the messages being handled are done.
  void Release();
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult result) { FModalResult = result; }
  bool Modal() const { return FModal; }
  bool KeyPreview = false;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  void Dispatch(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void VisibleChanged() override;
  virtual bool CloseQuery();
  virtual void DoClose(TCloseAction& action);
  virtual void DoShow();
  virtual void DoHide();

 private:
  friend class TControl;
  friend class TWinControl;
  void SetWindowFocus();
  void RecreateKeepingActivation();
  void ApplyPosition();
  // Forgets a control that goes.
  void RemoveFocus(TControl* control);
  void Activated(bool active);

  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  TPosition FPosition = TPosition::poDesigned;
  TFormStyle FFormStyle = TFormStyle::fsNormal;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  bool FActive = false;
  bool FExiting = false;
  unsigned FFocusMove = 0;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

using TExceptionEvent = std::function<void(TObject* sender, const Exception& error)>;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // The hidden application window, created on first use.
  HWND Handle();
  bool HandleAllocated() const { return FHandle.load() != nullptr; }

  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* form) { FMainForm = form; }
  // Creates a form owned by the application (the first one becomes the main
  // form) and runs its OnCreate.
  template <class T, class... Args>
  T* CreateForm(Args&&... args);

  std::string Title;
  // The host executable's path.
  std::string ExeName() const;
  bool Terminated() const { return FTerminated; }
  void Terminate();

  // Handles the messages waiting for the calling thread, then returns.
  void ProcessMessages();
  // Waits for one message and handles it.
  void HandleMessage();
  // Shows the main form, then handles messages until Terminate or WM_QUIT.
  void Run();
  // Key pre-processing, translation and dispatch of one message.
  void DispatchOne(MSG& msg);

  int MessageBox(const std::string& text, const std::string& caption, UINT flags = MB_OK);
  // Called inside a catch block: EAbort is silent; anything else goes to
  // OnException or is shown in a message box.
  void HandleException(TObject* sender);
  void ShowException(const Exception& error);
  TExceptionEvent OnException;

  // Told when a form has started its modal loop; test harnesses answer the
  // form from here.
  std::function<void(TCustomForm* form)> OnModalBegin;

  // Hint handling: CM_HINTSHOW asks the control; the hint shown last.
  bool ShowHint = true;
  bool ActivateHint(TControl* control);
  const std::string& CurrentHint() const { return FCurrentHint; }

 private:
  static LRESULT StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool IsKeyMsg(MSG& msg);

  std::atomic<HWND> FHandle{nullptr};
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  std::string FCurrentHint;
};

// The process's current application object. Reads and assignments are
// atomic: a library puts its own object back from whichever thread ends.
class TApplicationSlot {
 public:
  explicit TApplicationSlot(TApplication* application) : FApplication(application) {}
  TApplicationSlot(const TApplicationSlot&) = delete;
  TApplicationSlot& operator=(const TApplicationSlot&) = delete;
  TApplicationSlot& operator=(TApplication* application) {
    FApplication.store(application);
    return *this;
  }
  operator TApplication*() const { return FApplication.load(); }
  TApplication* operator->() const { return FApplication.load(); }

 private:
  std::atomic<TApplication*> FApplication;
};
extern TApplicationSlot Application;

// Constructs a form and runs its OnCreate, freeing it again when that fails.
template <class T, class... Args>
T* CreateForm(Args&&... args) {
  T* form = new T(std::forward<Args>(args)...);
  try {
    form->AfterConstruction();
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

template <class T, class... Args>
T* TApplication::CreateForm(Args&&... args) {
  T* form = ::CreateForm<T>(this, std::forward<Args>(args)...);
  if (!FMainForm) FMainForm = form;
  return form;
}

// The screen: its size from the system metrics, the forms, the active form
// and control of the calling thread, and the system font.
class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* owner);
  int Width() const;
  int Height() const;
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int index) const { return FForms.at(static_cast<size_t>(index)); }
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;
  // The system font: 16 px high under the font model.
  TFont& SystemFont() { return FSystemFont; }
  TFont& HintFont() { return FHintFont; }
  // A canvas on the screen, with the system font.
  TCanvas& Canvas() { return FCanvas; }

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  std::vector<TCustomForm*> FForms;
  TFont FSystemFont;
  TFont FHintFont;
  TCanvas FCanvas;
};

extern TScreen* Screen;
