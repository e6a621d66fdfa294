// Forms, the application object, the screen and timers.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "tests/platform/vcl/VclTestControls.h"

namespace {

// A dialog with an OK and a Cancel button, as the settings dialog has.
class TDialog : public TForm {
 public:
  // The handlers are set in the constructor so that OnCreate is in place before CreateForm fires
  // it. The buttons belong to the dialog and are freed with it.
  explicit TDialog(TComponent* owner) : TForm(owner) {
    SetCaption("设置");
    OK = new TButton(this);
    OK->SetParent(this);
    OK->SetCaption("确定");
    // The click handler is left empty: pressing the button hands this value to the form, which
    // ends the modal loop.
    OK->ModalResult = mrOk;
    OK->SetBounds(104, 8, 75, 25);
    Cancel = new TButton(this);
    Cancel->SetParent(this);
    Cancel->SetCaption("取消");
    Cancel->ModalResult = mrCancel;
    Cancel->Cancel = true;
    Cancel->SetBounds(191, 8, 75, 25);
    OnCreate = [this](TObject*) { Log.push_back("create"); };
    OnShow = [this](TObject*) { Log.push_back("show"); };
    OnClose = [this](TObject*, TCloseAction& action) {
      Log.push_back("close");
      // Read anew at every close, so a test can change the answer between two attempts to close.
      action = CloseAction;
    };
  }
  TButton* OK;
  TButton* Cancel;
  TEventLog Log;
  TCloseAction CloseAction = TCloseAction::caHide;
};

TEST(ModalForm, ShowModalRunsItsLoopUntilAButtonSetsTheModalResult) {
  TTestDriver driver;
  std::unique_ptr<TDialog> dialog(CreateForm<TDialog>(nullptr));
  EXPECT_EQ(dialog->Log, TEventLog{"create"});
  // The answer has to be registered first, since ShowModal does not return until the dialog is
  // closed. The callback runs inside its loop.
  driver.AnswerModal([&](TCustomForm& form) {
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(form.Modal());
    driver.Click(form, TTestDriver::CenterOf(*dialog->OK));
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->Modal());
  EXPECT_EQ(dialog->Log, (TEventLog{"create", "show", "close"}));

  // The same dialog again: Esc presses the cancel button.
  driver.AnswerModal([&](TCustomForm&) { driver.PressKeys("Esc"); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST(ModalForm, CloseHandlerCanRefuseTheEndAndOtherFormsWaitDisabled) {
  TTestDriver driver;
  std::unique_ptr<TForm> owner(CreateForm<TForm>(nullptr));
  owner->Show();
  std::unique_ptr<TDialog> dialog(CreateForm<TDialog>(nullptr));
  // With caNone the dialog refuses to close until the callback switches it to caHide.
  dialog->CloseAction = TCloseAction::caNone;
  driver.AnswerModal([&](TCustomForm& form) {
    EXPECT_FALSE(owner->Enabled());
    form.SetModalResult(mrOk);  // refused by OnClose: the loop goes on
    // Gives the message loop something to process, so the result just set gets its chance to close
    // the form and be refused.
    PostMessage(form.Handle(), WM_NULL, 0, 0);
    driver.Pump();
    EXPECT_TRUE(form.Visible());
    dialog->CloseAction = TCloseAction::caHide;
    form.Close();  // closing a modal form answers Cancel
  });
  // The refused OK has left no trace; the answer comes from the later Close.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(owner->Enabled());
  EXPECT_TRUE(owner->Active());  // the form active before the dialog is active again
  EXPECT_THROW(owner->ShowModal(), EInvalidOperation);  // already visible
}

TEST(Form, CloseHidesOrFreesAsTheHandlerDecides) {
  TTestDriver driver;
  // Held by a plain pointer because caFree makes the form delete itself; a smart pointer would
  // delete it a second time.
  auto* dialog = CreateForm<TDialog>(nullptr);
  dialog->Show();
  dialog->Close();
  EXPECT_FALSE(dialog->Visible());
  bool freed = false;
  // The form cannot be asked anything once it is gone, so its last event reports through a local
  // flag.
  dialog->OnDestroy = [&](TObject*) { freed = true; };
  dialog->CloseAction = TCloseAction::caFree;
  dialog->Show();
  dialog->Close();
  EXPECT_FALSE(freed);  // freed once the messages under way are done
  driver.Pump();
  EXPECT_TRUE(freed);
}

TEST(Form, StyleAndPositionShapeTheWindow) {
  TTestDriver driver;
  // The screen size is set before the form shows, as centring depends on it. Whole-number division
  // gives (1024 - 277) / 2 = 373 and (768 - 182) / 2 = 293; the frame adds nothing to the client
  // size here.
  SetSystemMetric(SM_CXSCREEN, 1024);
  SetSystemMetric(SM_CYSCREEN, 768);
  std::unique_ptr<TForm> form(CreateForm<TForm>(nullptr));
  form->SetClientWidth(277);
  form->SetClientHeight(182);
  form->SetFormStyle(TFormStyle::fsStayOnTop);
  form->SetPosition(TPosition::poScreenCenter);
  form->Show();
  EXPECT_EQ(form->Left(), (1024 - 277) / 2);
  EXPECT_EQ(form->Top(), (768 - 182) / 2);
  EXPECT_TRUE(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  auto* child = new TPanel(form.get());
  child->SetParent(form.get());
  // Kept for comparison: when the form's window is replaced, the child must get a new window too,
  // under the form's new one.
  HWND oldChild = child->Handle();
  form->SetFormStyle(TFormStyle::fsNormal);  // a new window, shown as the form is, with its children
  EXPECT_FALSE(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_TRUE(child->HandleAllocated());
  EXPECT_NE(child->Handle(), oldChild);
  EXPECT_EQ(GetParent(child->Handle()), form->Handle());
  EXPECT_EQ(Screen->ActiveForm(), form.get());
  EXPECT_EQ(Screen->Width(), 1024);
}

TEST(Timer, FiresOnTheVirtualClockWhileMessagesArePumped) {
  TTestDriver driver;
  TTimer timer(nullptr);
  int fired = 0;
  timer.SetOnTimer([&](TObject*) { ++fired; });
  // The timer starts enabled with an interval of 1000, so 999 is one short and the next
  // millisecond fires it.
  driver.AdvanceClock(999);
  EXPECT_EQ(fired, 0);
  driver.AdvanceClock(1);
  EXPECT_EQ(fired, 1);
  driver.AdvanceClock(1000);
  EXPECT_EQ(fired, 2);
  // The new interval counts from the time of the change, so the third event comes 250 later.
  timer.SetInterval(250);
  driver.AdvanceClock(250);
  EXPECT_EQ(fired, 3);
  timer.SetEnabled(false);
  driver.AdvanceClock(5000);
  EXPECT_EQ(fired, 3);
}

TEST(ApplicationObject, ReportsErrorsInABoxSilencesAbortAndHandsThemToOnException) {
  TTestDriver driver;
  Application->Title = "任务";
  // The parameter is auto so that the error is thrown with its own type. HandleException is given
  // no error and takes the one being handled, so it must be called inside the catch block.
  const auto fail = [](auto error) {
    try {
      throw error;
    } catch (...) {
      Application->HandleException(nullptr);
    }
  };
  fail(Exception("连接失败"));
  // Adds no second box: the count below stays at one.
  fail(EAbort());
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "连接失败");
  EXPECT_EQ(driver.MessageBoxes()[0].Caption, "任务");
  EXPECT_EQ(driver.MessageBoxes()[0].Flags, MB_OK | MB_ICONERROR);

  std::string handled;
  // An error from the standard library reaches the handler as an Exception with its text kept.
  // While a handler is set, no box is shown.
  Application->OnException = [&](TObject*, const Exception& error) { handled = error.Message(); };
  fail(std::runtime_error("bad"));
  // The application object outlives this test and the handler refers to a local, so it has to be
  // removed. The title is cleared at the end for the same reason.
  Application->OnException = nullptr;
  EXPECT_EQ(handled, "bad");
  EXPECT_EQ(driver.MessageBoxes().size(), 1u);

  // The answer is queued first, because the call below waits for one.
  driver.QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(Application->MessageBox("继续?", "提示", MB_YESNO), IDNO);
  EXPECT_EQ(Application->ExeName(), GetHostExePath());
  Application->Title.clear();
}

TEST(ApplicationObject, ALibraryCanAdoptAnotherApplicationAndPutItsOwnBack) {
  TTestDriver driver;
  TApplication* own = Application;
  auto host = std::make_unique<TApplication>(nullptr);
  // The global is a plain pointer: assigning it passes no ownership, and host still decides when
  // the second application dies.
  Application = host.get();
  auto* monitor = Application->CreateForm<TForm>();
  auto* engine = new TPanel(Application);
  engine->SetParentWindow(Application->Handle());
  EXPECT_EQ(Application->MainForm(), monitor);
  EXPECT_EQ(monitor->Owner(), host.get());
  EXPECT_EQ(GetParent(engine->Handle()), host->Handle());
  // The library's own application goes back before the host is freed, or the global would point to
  // a deleted object.
  Application = own;
  EXPECT_NE(Application->Handle(), host->Handle());
  bool engineFreed = false;
  struct TWatch : TComponent {
    TWatch(TComponent* owner, bool& freed) : TComponent(owner), FFreed(freed) {}
    ~TWatch() override { FFreed = true; }
    bool& FFreed;
  };
  // The watcher is owned by the panel and the panel by the host application, so the flag shows
  // that freeing works down both levels.
  new TWatch(engine, engineFreed);
  host.reset();  // the host's application frees what it owns
  EXPECT_TRUE(engineFreed);
  EXPECT_EQ(Application, own);
}

}  // namespace
