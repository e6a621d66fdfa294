// Windows, messages, layout, keyboard and mouse of controls.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "tests/platform/vcl/VclTestControls.h"

namespace {

// Both numbers lie above WM_USER, the range where a window class may define its own messages, so
// neither can be mistaken for a system message such as the WM_NULL posted below to wake the loop.
constexpr UINT WM_TEST_STOP = WM_USER + 101;
constexpr UINT WM_TEST_FAIL = WM_USER + 102;

// A control whose window exists only to receive messages, handled by number.
class TMessageTarget : public TWinControl {
 public:
  using TWinControl::TWinControl;
  // Atomic, as the handler's thread writes it and the test reads it. It starts at 0, which is no
  // thread's id, so a handler that did not run cannot pass for one on the right thread.
  std::atomic<DWORD> HandledOn{0};
  void Dispatch(TMessage& message) override {
    switch (message.Msg) {
      case WM_TEST_STOP:
        HandledOn = GetCurrentThreadId();
        message.Result = 10;
        return;
      case WM_TEST_FAIL:
        // The throw leaves Dispatch before Result is set, which is why the send below is expected
        // to return 0.
        throw Exception("处理失败");
      default:
        TWinControl::Dispatch(message);
    }
  }
};

TEST(WindowedControl, WindowIsMadeOnFirstUseAndMessagesGoToHandlersByNumber) {
  TTestDriver driver;
  TMessageTarget target(nullptr);
  // The target has no parent control, so the window it will hang from is given by handle. This
  // must come before the first Handle() call; the next check shows that it does not create the
  // window by itself.
  target.SetParentWindow(Application->Handle());
  EXPECT_FALSE(target.HandleAllocated());
  HWND handle = target.Handle();
  EXPECT_TRUE(target.HandleAllocated());
  EXPECT_EQ(GetWindowThreadProcessId(handle, nullptr), GetCurrentThreadId());
  EXPECT_EQ(GetParent(handle), Application->Handle());
  EXPECT_EQ(FindControl(handle), &target);
  // The application's window is a real window but belongs to no control, so the lookup answers
  // null rather than a wrong control.
  EXPECT_EQ(FindControl(Application->Handle()), nullptr);
  EXPECT_EQ(SendMessage(handle, WM_TEST_STOP, 0, 0), 10);
  // Perform must give the same answer as SendMessage, so a caller may use either to reach a
  // handler.
  EXPECT_EQ(target.Perform(WM_TEST_STOP), 10);

  // Another thread's send is handled on the window's own thread.
  std::atomic<LRESULT> answer{0};
  // SendMessage blocks this thread until the window's thread has handled the message. The answer
  // is stored before WM_NULL is posted: the posted message wakes a waiting HandleMessage, and by
  // then the loop condition can see the 10 and end.
  std::thread sender([&] {
    answer = SendMessage(handle, WM_TEST_STOP, 0, 0);
    PostMessage(handle, WM_NULL, 0, 0);
  });
  while (answer == 0) Application->HandleMessage();
  // The lambda holds references to locals of the test, so the thread has to end before they go out
  // of scope.
  sender.join();
  EXPECT_EQ(answer, 10);
  // The earlier sends already stored this thread's id. The check fails if the send from the other
  // thread was handled over there, as that would have replaced the id with the sender's.
  EXPECT_EQ(target.HandledOn, GetCurrentThreadId());

  // A failing handler is reported by the application, not thrown at the sender.
  EXPECT_EQ(SendMessage(handle, WM_TEST_FAIL, 0, 0), 0);
  // ASSERT rather than EXPECT, since the next line reads element 0 and must not run on an empty
  // list.
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "处理失败");

  target.RecreateWnd();
  EXPECT_NE(target.Handle(), nullptr);
  // Windows may give the old handle value to a new window, so a live window under that number is
  // accepted as long as it no longer leads to this control.
  EXPECT_FALSE(IsWindow(handle) && FindControl(handle) == &target);
}

TEST(WindowedControl, FreeingAParentFreesItsChildrenAndTheirWindows) {
  TTestDriver driver;
  auto* parent = new TPanel(nullptr);
  parent->SetParentWindow(Application->Handle());
  // Neither panel has an owner, so the parent link alone can free the child.
  auto* child = new TPanel(nullptr);
  child->SetParent(parent);
  // Asking for the handle makes the child's window now, so there is a window to lose. The value is
  // kept in a local because the child itself is gone after the delete.
  HWND childWindow = child->Handle();
  EXPECT_EQ(GetParent(childWindow), parent->Handle());
  bool freed = false;
  struct TWatch : TLabel {
    // A label has no window to test for, so its destructor reports through the flag. The flag is
    // held by reference and must outlive the label.
    TWatch(TWinControl* parent, bool& freed) : TLabel(nullptr), FFreed(freed) { SetParent(parent); }
    ~TWatch() override { FFreed = true; }
    bool& FFreed;
  };
  new TWatch(child, freed);
  delete parent;
  EXPECT_TRUE(freed);
  EXPECT_FALSE(IsWindow(childWindow));
}

// A list that drops down from its parent as a top-level tool window.
class TDropList : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  // The base fills in the parameters first and the changes are made on top of its result. Clearing
  // WS_CHILD makes the window top-level; the two extended styles keep it off the taskbar and above
  // ordinary windows.
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.Style &= ~static_cast<DWORD>(WS_CHILD);
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  }
};

TEST(WindowedControl, AChildCanFloatAsATopLevelToolWindowWithoutTakingActivation) {
  TTestDriver driver;
  TEventLog log;
  std::unique_ptr<TForm> form(CreateForm<TForm>(nullptr));
  form->SetBounds(100, 100, 300, 200);
  // The box gets the focus when the form shows. It is there so that the later checks can tell
  // whether showing the list took focus or activation away.
  auto* box = new TLoggingBox(form.get(), form.get(), "Box", log, RECT{0, 0, 50, 20});
  auto* list = new TDropList(form.get());
  list->SetParent(form.get());
  list->SetVisible(false);
  list->SetBounds(300, 400, 80, 60);  // screen coordinates once it floats
  form->Show();
  list->HandleNeeded();
  list->Show();
  EXPECT_TRUE(list->Floating());
  EXPECT_EQ(GetParent(list->Handle()), nullptr);
  EXPECT_TRUE(GetWindowLongPtr(list->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  EXPECT_TRUE(box->Focused());
  // The list's left edge of 300 plus 1 gives 301. If the list were mapped like an ordinary child,
  // the form's own left edge of 100 would be added as well.
  EXPECT_EQ(list->ClientToScreen(POINT{1, 1}).x, 301);
  // The form's area under the list's numbers is not the list's.
  EXPECT_EQ(form->ControlAtPos(POINT{200, 150}, false, true), nullptr);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  driver.ClickWindow(*list, POINT{5, 5});
  EXPECT_EQ(clicks, 1);
}

// A list that leaves its parent's window once it has one.
class TDetachedList : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  // The base has to make the window before it can be moved out. This class leaves the creation
  // style alone, so floating has to be recognised from the window's actual parent and not from a
  // style changed in CreateParams.
  void CreateWnd() override {
    TWinControl::CreateWnd();
    ::SetParent(Handle(), nullptr);
  }
};

TEST(WindowedControl, AWindowTakenOutOfItsParentFloatsToo) {
  TTestDriver driver;
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* list = new TDetachedList(&form);
  list->SetParent(&form);
  list->SetBounds(300, 400, 80, 60);
  EXPECT_FALSE(list->Floating());  // no window yet
  list->HandleNeeded();
  EXPECT_TRUE(list->Floating());
  // The top of 400 is taken as a screen coordinate; the form's own top of 100 is not added to it.
  EXPECT_EQ(list->ClientToScreen(POINT{0, 0}).y, 400);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetCaption("新窗口");
  form.Show();
  driver.Pump();  // new windows paint once messages are handled
  EXPECT_EQ(label->Canvas().DrawnTexts(), std::vector<std::string>{"新窗口"});
}

TEST(Layout, AlignedChildrenShareTheClientAreaAndCoordinatesMapToTheScreen) {
  // The form is not shown in this test, so the alignment must work without Show.
  TForm form(nullptr);
  form.SetBounds(100, 50, 0, 0);
  form.SetClientWidth(277);
  form.SetClientHeight(182);
  // Sets the parent, then the height, then the alignment. The height is what a top or bottom panel
  // keeps, while its width comes from the form; for the client panel both are replaced by the
  // space left over.
  auto make = [&](TAlign align, int height) {
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetHeight(height);
    panel->SetAlign(align);
    return panel;
  };
  TPanel* top = make(TAlign::alTop, 60);
  TPanel* bottom = make(TAlign::alBottom, 42);
  TPanel* middle = make(TAlign::alClient, 80);
  struct Case {
    TPanel* panel;
    RECT bounds;
  };
  // The client panel gets what the other two leave: 182 - 60 - 42 = 80 high, from 60 to 140.
  for (const Case& c : {Case{top, {0, 0, 277, 60}}, Case{bottom, {0, 140, 277, 182}}, Case{middle, {0, 60, 277, 140}}}) {
    const RECT r = c.panel->BoundsRect();
    // RECT has no equality operator, so the four sides are compared as vectors, which also print
    // on failure.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom}));
  }
  form.SetClientHeight(200);  // the client panel takes the growth
  // 200 - 60 - 42 = 98 for the middle, and the bottom panel moves down to 200 - 42 = 158 with its
  // height unchanged.
  EXPECT_EQ(middle->Height(), 98);
  EXPECT_EQ(bottom->Top(), 158);

  auto* label = new TLabel(&form);
  label->SetParent(middle);
  label->SetBounds(10, 5, 20, 12);
  // Each level adds its offset: 100 for the form, 0 for the panel, 10 for the label and 1 for the
  // point give 111 across; 50 + 60 + 5 + 2 = 117 down.
  const POINT screen = label->ClientToScreen(POINT{1, 2});
  EXPECT_EQ(screen.x, 111);
  EXPECT_EQ(screen.y, 117);
  // Going back stops at the panel, so the label's offset stays in the result: 10 + 1 = 11 and 5 +
  // 2 = 7.
  const POINT back = middle->ScreenToClient(screen);
  EXPECT_EQ(back.x, 11);
  EXPECT_EQ(back.y, 7);
}

TEST(Appearance, FontAndColourFollowTheParentUntilSetOnTheControl) {
  TForm form(nullptr);
  form.Font().SetName("宋体");
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* label = new TLabel(&form);
  label->SetParent(panel);
  EXPECT_EQ(label->Font().Name(), "宋体");
  // The change has to pass through the panel to reach the label, as both still follow their
  // parents.
  form.Font().SetHeight(-12);
  EXPECT_EQ(label->Font().Height(), -12);
  EXPECT_TRUE(label->ParentFont());
  // Changing the font through the reference is enough to end the following; ParentFont is not set
  // by hand.
  label->Font().SetHeight(-21);
  EXPECT_FALSE(label->ParentFont());
  // One change to the form now tells the two apart: the panel still follows and gets -9, the label
  // keeps its own -21.
  form.Font().SetHeight(-9);
  EXPECT_EQ(label->Font().Height(), -21);
  EXPECT_EQ(panel->Font().Height(), -9);

  panel->SetColor(clWhite);
  EXPECT_EQ(label->Color(), clWhite);  // labels take their parent's colour
  EXPECT_FALSE(panel->ParentColor());
  // The panel's own colour stops the form's from coming through, just as the label's own font did
  // above.
  form.SetColor(clRed);
  EXPECT_EQ(panel->Color(), clWhite);
}

TEST(Label, AutoSizesToItsCaptionAndPaintsItOnItsCanvas) {
  TTestDriver driver;
  TForm form(nullptr);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetCaption("采样个数：");
  // Five full-width characters at 12 pixels each make 60. Below, the four letters of Name at 6
  // pixels make 24; counting the mark would give 30.
  EXPECT_EQ(label->Width(), 60);
  EXPECT_EQ(label->Height(), 12);
  label->SetCaption("&Name");  // the accelerator mark is not shown
  EXPECT_EQ(label->Width(), 24);
  form.Show();
  form.Repaint();
  EXPECT_EQ(label->Canvas().DrawnTexts(), std::vector<std::string>{"Name"});
}

class MouseForm : public ::testing::Test {
 protected:
  void SetUp() override {
    form.reset(CreateForm<TForm>(nullptr));
    panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(10, 10, 200, 100);
    label = new TLabel(form.get());
    label->SetParent(panel);
    label->SetBounds(20, 20, 50, 12);
    // Keeps the label at its 50 by 12 area, on which the points in the tests depend, instead of
    // letting it follow the caption.
    label->SetAutoSize(false);
    for (TControl* c : std::initializer_list<TControl*>{panel, label}) {
      TControl* control = c;
      // The handlers copy the name, because they run long after this loop has ended.
      const std::string name = c == panel ? "panel" : "label";
      control->OnClick = [this, name](TObject*) { log.push_back("click:" + name); };
      control->OnDblClick = [this, name](TObject*) { log.push_back("dblclick:" + name); };
      control->OnMouseEnter = [this, name](TObject*) { log.push_back("enter:" + name); };
      control->OnMouseLeave = [this, name](TObject*) { log.push_back("leave:" + name); };
      control->OnMouseDown = [this, name](TObject*, TMouseButton, TShiftState shift, int x, int y) {
        // Logs the position as the control receives it, so a wrong coordinate mapping shows up in
        // the log text, and marks the second press of a double click.
        log.push_back("down:" + name + ":" + std::to_string(x) + "," + std::to_string(y) +
                      ((shift & ssDouble) ? ":double" : ""));
      };
    }
    form->Show();
  }
  // Members are destroyed in reverse order, so the form and its controls go first, while the log
  // their handlers write to and the driver still exist. The panel and label are plain pointers
  // because the form owns them.
  TTestDriver driver;
  TEventLog log;
  std::unique_ptr<TForm> form;
  TPanel* panel = nullptr;
  TLabel* label = nullptr;
};

TEST_F(MouseForm, PressesReachTheGraphicControlUnderThePointInItsOwnCoordinates) {
  driver.Click(*form, POINT{35, 35});  // label at (30, 30) in form coordinates
  // The point is 35 - 10 - 20 = 5 in the label, both ways. The pointer goes straight to the label,
  // so the panel beneath it logs no enter.
  EXPECT_EQ(log, (TEventLog{"enter:label", "down:label:5,5", "click:label"}));
  log.clear();
  driver.Click(*form, POINT{150, 80});
  EXPECT_EQ(log, (TEventLog{"leave:label", "enter:panel", "down:panel:140,70", "click:panel"}));
  log.clear();
  label->SetEnabled(false);  // a disabled graphic control lets the press through to its parent
  driver.Click(*form, POINT{35, 35});
  // The position is now relative to the panel, 35 - 10 = 25. There is no new enter, since the
  // pointer was already over the panel after the previous click.
  EXPECT_EQ(log, (TEventLog{"down:panel:25,25", "click:panel"}));
}

TEST_F(MouseForm, DoubleClickAndCaptureKeepTheReleaseWithThePressedControl) {
  driver.DoubleClick(*form, POINT{150, 80});
  // The first press is a complete click. At the second, the double click is reported before the
  // press that carries the double flag, and its release clicks once more.
  EXPECT_EQ(log, (TEventLog{"enter:panel", "down:panel:140,70", "click:panel", "dblclick:panel",
                            "down:panel:140,70:double", "click:panel"}));
  log.clear();
  // A press on the panel captures the mouse: the release outside is the panel's, with no click.
  bool released = false;
  // The panel is 200 wide, so an x above 200 proves that the release arrived in the panel's
  // coordinates from outside it.
  panel->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int) { released = x > 200; };
  // Posted straight to the panel's window, so the point is in panel coordinates. At 50 down it
  // lies below the label, which ends at 32.
  PostMessage(panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(50, 50));
  driver.Pump();
  EXPECT_EQ(GetCaptureControl(), panel);
  POINT local;
  (void)local;
  // Goes to whichever window holds the capture, as Windows delivers mouse input while the mouse is
  // captured.
  PostMessage(GetCapture(), WM_LBUTTONUP, 0, MakeLParam(250, 50));
  driver.Pump();
  EXPECT_TRUE(released);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), "click:panel"), 0);
}

TEST_F(MouseForm, AnUnhandledWheelGoesToTheParent) {
  std::vector<std::string> wheels;
  // The wheel turns outside the label, which covers 30 to 80 by 30 to 42 on the form. This handler
  // is there to show up in the list if the message goes astray.
  label->OnMouseWheel = [&](TObject*, TShiftState, int, POINT, bool&) { wheels.push_back("label"); };
  form->OnMouseWheel = [&](TObject*, TShiftState, int delta, POINT, bool& handled) {
    wheels.push_back("form:" + std::to_string(delta));
    handled = true;
  };
  // WHEEL_DELTA is 120. The panel under the point has no wheel handler, so the form gets the
  // message with the amount unchanged.
  driver.Wheel(*form, POINT{150, 80}, -WHEEL_DELTA);
  EXPECT_EQ(wheels, std::vector<std::string>{"form:-120"});
}

TEST(Keyboard, CharactersKeysAndAcceleratorsReachTheFocusedControl) {
  TTestDriver driver;
  TEventLog log;
  std::unique_ptr<TForm> form(CreateForm<TForm>(nullptr));
  auto* first = new TLoggingBox(form.get(), form.get(), "First", log, RECT{0, 0, 50, 20});
  auto* second = new TLoggingBox(form.get(), form.get(), "Second", log, RECT{0, 30, 50, 50});
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  label->SetCaption("&Second");
  label->SetFocusControl(second);
  std::string typed;
  first->OnKeyPress = [&](TObject*, char& key) {
    typed += key;
    if (key == 'x') key = 0;
  };
  std::vector<std::string> keys;
  // Key codes are virtual keys, 67 for C and 65 for A. Shift is not written to the list, so
  // Shift+A appears as a plain 65.
  first->OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
    keys.push_back(std::to_string(key) + ((shift & ssCtrl) ? "+ctrl" : ""));
  };
  form->Show();
  ASSERT_TRUE(first->Focused());

  driver.TypeText("a采");
  EXPECT_EQ(typed, "a采");  // the double-byte character arrives as its two bytes
  // One byte for the letter and two for the character. In UTF-8 the same text would take four
  // bytes, so the literal has to be compiled in a double-byte code page.
  EXPECT_EQ(typed.size(), 3u);
  typed.clear();
  driver.PressKeys("Ctrl+C");
  driver.PressKeys("Shift+A");  // the key translates to a character
  EXPECT_EQ(keys, (std::vector<std::string>{"67+ctrl", "65"}));
  // The two parts are joined at run time because a hex escape takes every hex digit that follows:
  // written as one literal, the A would become part of the escape.
  EXPECT_EQ(typed, "\x03" + std::string("A"));  // Ctrl+C types its control character

  form->KeyPreview = true;
  std::string previewed;
  form->OnKeyPress = [&](TObject*, char& key) {
    previewed += key;
    if (key == 'q') key = 0;  // the form eats it: the control never sees it
  };
  typed.clear();
  driver.TypeText("pq");
  EXPECT_EQ(previewed, "pq");
  EXPECT_EQ(typed, "p");

  // The mark in the label's caption makes S its accelerator. A label cannot take the focus itself,
  // so it passes it to the control set as its FocusControl.
  driver.PressKeys("Alt+S");
  EXPECT_TRUE(second->Focused());
  delete second;  // the label forgets the control it pointed to
  EXPECT_EQ(label->FocusControl(), nullptr);
  // The accelerator still belongs to the label but has nothing to focus. No check follows; the key
  // press just has to complete.
  driver.PressKeys("Alt+S");
}

TEST(Hint, CmHintShowDecidesWhetherTheHintShows) {
  TForm form(nullptr);
  struct TNoHint : TPanel {
    using TPanel::TPanel;
    // A result of 1 refuses the hint. Returning here keeps the base class from answering the
    // message in its own way.
    void Dispatch(TMessage& message) override {
      if (message.Msg == CM_HINTSHOW) {
        message.Result = 1;
        return;
      }
      TPanel::Dispatch(message);
    }
  };
  auto* plain = new TPanel(&form);
  auto* refusing = new TNoHint(&form);
  for (TPanel* p : {plain, static_cast<TPanel*>(refusing)}) {
    p->SetParent(&form);
    p->Hint = "提示";
  }
  EXPECT_FALSE(Application->ActivateHint(plain));  // the form shows no hints
  // Both panels follow the form's setting and carry the same text, so from here on the refusal can
  // come from the message alone.
  form.SetShowHint(true);
  EXPECT_TRUE(Application->ActivateHint(plain));
  EXPECT_EQ(Application->CurrentHint(), "提示");
  EXPECT_FALSE(Application->ActivateHint(refusing));
  // Setting the value on the panel ends its following of the form, which still shows hints.
  plain->SetShowHint(false);
  EXPECT_FALSE(plain->ParentShowHint());
  EXPECT_FALSE(Application->ActivateHint(plain));
}

}  // namespace
