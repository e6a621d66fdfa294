// Edits, check boxes, buttons and list boxes driven through their windows.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/SpinEdit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "tests/platform/vcl/VclTestControls.h"

namespace {

// Gives each test a fresh form and a driver that feeds it input. The form is declared after the
// driver and so is destroyed before it.
class StdForm : public ::testing::Test {
 protected:
  // The form is not shown here, so a test can add and set up its controls first and call Show when
  // it needs focus or painting.
  void SetUp() override {
    form.reset(CreateForm<TForm>(nullptr));
    form->SetBounds(0, 0, 400, 300);
  }
  // Creates a control owned by and placed on the form; as in VCL, the owner frees it, so callers
  // must not delete the pointer. The bounds are given as edges and turned into a size: RECT{10,
  // 10, 130, 31} makes a control 120 wide and 21 high.
  template <class T>
  T* Add(RECT bounds) {
    auto* control = new T(form.get());
    control->SetParent(form.get());
    control->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return control;
  }
  TTestDriver driver;
  std::unique_ptr<TForm> form;
};

// One typing run: the starting text and selection, the keys, and the text and caret expected
// afterwards. Offsets and lengths count bytes, so the caret after "a采b" is 4. A maxLength of 0
// means no limit.
struct TypingCase {
  const char* name;
  int maxLength;
  const char* initial;
  int selStart, selLength;
  const char* keys;  // typed bytes; "\b" is Backspace
  const char* expected;
  int caret;
};

class EditTyping : public StdForm, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(EditTyping, EditsBytesWithoutSplittingDoubleByteCharacters) {
  const TypingCase& c = GetParam();
  auto* edit = Add<TEdit>(RECT{10, 10, 130, 31});
  // Keeps focus from selecting the whole text, which would let the first key replace it.
  edit->AutoSelect = false;
  edit->SetMaxLength(c.maxLength);
  form->Show();
  // The text comes first because the selection refers to it, and the start comes before the length
  // because setting SelStart in VCL collapses the selection.
  edit->SetText(c.initial);
  edit->SetSelStart(c.selStart);
  edit->SetSelLength(c.selLength);
  // Taken after the setup, so that a beep counted below comes from the typing.
  const int beeps = BeepCount();
  driver.TypeText(c.keys);
  EXPECT_EQ(edit->Text(), c.expected);
  EXPECT_EQ(edit->SelStart(), c.caret);
  if (c.maxLength > 0) {
    EXPECT_GT(BeepCount(), beeps);  // the refused character is heard
  }
}

// With "采样" a caret at 3 lies between the two bytes of 样. It moves back to 2, x goes in there and
// the caret ends at 3. With a limit of 4, "abc" has one byte left: 采 needs two and is refused
// whole, while the d after it still fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditTyping,
    ::testing::Values(TypingCase{"MixedText", 0, "", 0, 0, "a采b", "a采b", 4},
                      TypingCase{"ReplacesSelection", 0, "12345", 1, 3, "x", "1x5", 2},
                      TypingCase{"BackspaceTakesWholeCharacter", 0, "a采", 3, 0, "\b", "a", 1},
                      TypingCase{"CaretInsideCharacterSnapsToItsStart", 0, "采样", 3, 0, "x", "采x样", 3},
                      TypingCase{"MaxLengthRefusesWhatDoesNotFit", 4, "abc", 3, 0, "采d", "abcd", 4},
                      TypingCase{"ControlCharactersTypeNothing", 0, "ab", 2, 0, "\t\r\x1b", "ab", 2}),
    [](const auto& test) { return std::string(test.param.name); });

// Runs one edit through a chain of steps in which each starts from the text, caret and clipboard
// left by the one before, so a step can't be moved or dropped on its own.
TEST_F(StdForm, EditKeysClipboardReadOnlyAndChangeEvents) {
  auto* edit = Add<TEdit>(RECT{10, 10, 130, 31});
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  form->Show();
  // Keys go to the focused window, so the rest means nothing unless Show gave the focus to the
  // edit.
  ASSERT_TRUE(edit->Focused());
  driver.TypeText("股转A");
  // One event per character, not per byte: three events for five bytes.
  EXPECT_EQ(changes, 3);
  driver.PressKeys("Left");
  driver.PressKeys("Shift+Left");  // selects the whole double-byte character
  EXPECT_EQ(edit->SelText(), "转");
  driver.PressKeys("Ctrl+X");
  EXPECT_EQ(GetClipboardText(), "转");
  EXPECT_EQ(edit->Text(), "股A");
  driver.PressKeys("End");
  // A single-line edit takes the pasted text up to the line break, so the second line is dropped.
  SetClipboardText("精选\r\n第二行");
  driver.PressKeys("Ctrl+V");
  EXPECT_EQ(edit->Text(), "股A精选");
  EXPECT_TRUE(edit->Modified);
  driver.PressKeys("Home");
  driver.PressKeys("Delete");
  EXPECT_EQ(edit->Text(), "A精选");

  // A handler that sets the key to 0 swallows it before it reaches the text.
  edit->OnKeyPress = [](TObject*, char& key) {
    if (key == 'z') key = 0;
  };
  driver.TypeText("z");
  EXPECT_EQ(edit->Text(), "A精选");
  edit->ReadOnly = true;
  driver.TypeText("y");
  // The clipboard still holds the text pasted earlier, so a paste that got through would show in
  // the edit.
  SendMessage(edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->Text(), "A精选");

  edit->PasswordChar = '*';
  edit->SelectAll();
  // A known text is put on the clipboard first, so that a copy from a password edit would be
  // noticed by overwriting it.
  SetClipboardText("unchanged");
  edit->CopyToClipboard();
  EXPECT_EQ(GetClipboardText(), "unchanged");
}

// Drives the edit through window messages instead of its methods and checks that both see the same
// state.
TEST_F(StdForm, EditMessagesSelectReplaceAndKeepTheEditRectangle) {
  auto* edit = Add<TEdit>(RECT{10, 10, 130, 31});
  edit->SetText("600000|浦发");
  HWND h = edit->Handle();
  SendMessage(h, EM_SETSEL, 0, 8);  // the end falls inside a double-byte character
  // The code and the bar take bytes 0 to 6 and 浦 takes 7 and 8, so an end of 8 moves back to 7.
  // The result packs the start in the low word and the end in the high word.
  EXPECT_EQ(SendMessage(h, EM_GETSEL, 0, 0), MakeLParam(0, 7));
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("600036|"));
  EXPECT_EQ(edit->Text(), "600036|浦发");
  // An end of -1 stands for the end of the text: 7 bytes plus two double-byte characters are 11.
  SendMessage(h, EM_SETSEL, 0, -1);
  EXPECT_EQ(edit->SelLength(), 11);
  // Until a rectangle is set, the edit rectangle spans the control's width of 130 - 10 = 120.
  EXPECT_EQ(edit->EditRect().right, 120);
  RECT narrow{0, 0, 100, 22};
  SendMessage(h, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&narrow));
  RECT got{};
  SendMessage(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.right, 100);
  SendMessage(h, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(edit->ReadOnly);
}

TEST_F(StdForm, Ctl3DFollowsTheParentUntilSetOnTheControl) {
  auto* panel = Add<TEdit>(RECT{0, 0, 10, 10});
  form->SetCtl3D(false);
  EXPECT_FALSE(panel->Ctl3D());
  panel->SetCtl3D(true);
  // The form is already false, so it goes to true and back: the last call is then a real change
  // that the control must ignore.
  form->SetCtl3D(true);
  form->SetCtl3D(false);
  EXPECT_TRUE(panel->Ctl3D());
  TBitmap arrow;
  arrow.LoadSystemBitmap(OBM_COMBO);
  EXPECT_EQ(arrow.Width(), 16);
  EXPECT_EQ(arrow.Pixel(7, 7), clBlack);
  // A number that names no system bitmap raises the same exception as a missing resource.
  EXPECT_THROW(arrow.LoadSystemBitmap(1), EResNotFound);
}

// Without AllowGrayed the box alternates between two states. With it the round is unchecked,
// grayed, checked.
TEST_F(StdForm, CheckBoxTogglesByClickAndSpaceAndReportsEveryChange) {
  auto* box = Add<TCheckBox>(RECT{10, 10, 100, 27});
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  driver.Click(*form, TTestDriver::CenterOf(*box));
  EXPECT_TRUE(box->Checked());
  driver.PressKeys("Space");
  EXPECT_FALSE(box->Checked());
  box->AllowGrayed = true;
  driver.PressKeys("Space");
  EXPECT_EQ(box->State(), TCheckBoxState::cbGrayed);
  driver.PressKeys("Space");
  EXPECT_EQ(box->State(), TCheckBoxState::cbChecked);
  box->SetChecked(true);  // no change: no event
  box->SetChecked(false);
  // One mouse click, three presses of Space and the one SetChecked call that changed the state. A
  // change made by the program raises OnClick too, unlike in the list and combo boxes below.
  EXPECT_EQ(clicks, 5);
}

// A button that vetoes its own clicks, as a validating button does.
class TGuardedButton : public TButton {
 public:
  using TButton::TButton;
  // While false, the mouse and the keyboard press the button but OnClick is not raised.
  bool Allow = false;
  // The press comes back to the button as CN_COMMAND. Returning before the inherited Dispatch
  // stops it there, so OnClick is not reached; other messages pass through unchanged.
  void Dispatch(TMessage& message) override {
    if (message.Msg == CN_COMMAND && !Allow) return;
    TButton::Dispatch(message);
  }
};

TEST_F(StdForm, ButtonClicksArriveAsCommandNotifications) {
  auto* button = Add<TGuardedButton>(RECT{10, 10, 85, 35});
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  driver.Click(*form, TTestDriver::CenterOf(*button));
  driver.PressKeys("Space");
  EXPECT_EQ(clicks, 0);
  button->Allow = true;
  driver.Click(*form, TTestDriver::CenterOf(*button));
  driver.PressKeys("Space");
  EXPECT_EQ(clicks, 2);
  // Pressed inside, released outside: no click.
  PostMessage(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  // Positions are relative to the button, which is 75 wide, so x = 200 is well outside.
  PostMessage(button->Handle(), WM_LBUTTONUP, 0, MakeLParam(200, 5));
  // Posted messages wait in the queue until they are pumped, so the count may be checked only
  // after this.
  driver.Pump();
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdForm, ListBoxSelectsByMouseAndKeysAndKeepsTheSelectionOnItsItem) {
  auto* list = Add<TListBox>(RECT{10, 10, 130, 74});  // four rows of 16
  for (const char* item : {"甲", "乙", "丙", "丁", "戊", "己"}) list->Items().Add(item);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  // The click falls 35 pixels below the top of the list, and 35 / 16 gives row 2.
  driver.Click(*form, POINT{20, 10 + 16 * 2 + 3});
  EXPECT_EQ(list->ItemIndex(), 2);
  driver.PressKeys("Down");
  EXPECT_EQ(list->ItemIndex(), 3);
  driver.PressKeys("End");
  EXPECT_EQ(list->ItemIndex(), 5);
  // Four rows fit, so showing item 5 as the last row puts item 5 - 3 = 2 at the top.
  EXPECT_EQ(list->TopIndex(), 2);  // scrolled so that the selection shows
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(list->Focused());  // arrows stay with the list

  list->Items().Insert(0, "首");
  // The selection belongs to the item, not to the number: inserting before it moves 5 to 6, and
  // deleting the selected item leaves none.
  EXPECT_EQ(list->ItemIndex(), 6);
  list->Items().Delete(6);
  EXPECT_EQ(list->ItemIndex(), -1);
  // The list is still scrolled to item 2, so the first visible row is 2. Below the last item the
  // flag decides between -1 and the item count, here 6.
  EXPECT_EQ(list->ItemAtPos(POINT{5, 5}, true), 2);
  EXPECT_EQ(list->ItemAtPos(POINT{5, 300}, true), -1);
  EXPECT_EQ(list->ItemAtPos(POINT{5, 300}, false), 6);

  list->SetTopIndex(0);
  list->Repaint();
  // Only the four visible rows are drawn, and the recording holds just this one paint.
  EXPECT_EQ(list->Canvas().DrawnTexts(), (std::vector<std::string>{"首", "甲", "乙", "丙"}));
  // In a sorted list Add puts the item at its place in the order, not at the end.
  list->SetSorted(true);
  list->Items().Add("A");
  EXPECT_EQ(list->Items().Strings(0), "A");
}

TEST_F(StdForm, CheckListBoxTogglesInTheCheckAreaAndWithSpace) {
  auto* list = Add<TCheckListBox>(RECT{10, 10, 130, 106});
  for (const char* item : {"001|甲", "002|乙", "003|丙"}) list->Items().Add(item);
  // A disabled item ignores clicks on its check area but can still be checked by the program.
  list->SetItemEnabled(2, false);
  std::vector<int> checkClicks;
  list->OnClickCheck = [&](TObject*) { checkClicks.push_back(list->ItemIndex()); };
  form->Show();
  driver.Click(*form, POINT{10 + 5, 10 + 16 + 5});  // check area of item 1
  EXPECT_TRUE(list->Checked(1));
  driver.Click(*form, POINT{10 + 60, 10 + 5});  // text of item 0: selects only
  EXPECT_FALSE(list->Checked(0));
  EXPECT_EQ(list->ItemIndex(), 0);
  driver.PressKeys("Space");
  EXPECT_TRUE(list->Checked(0));
  driver.Click(*form, POINT{10 + 5, 10 + 32 + 5});  // disabled item
  EXPECT_FALSE(list->Checked(2));
  // The check area of item 1 and Space on item 0 count. The click on the text and the one on the
  // disabled item do not.
  EXPECT_EQ(checkClicks.size(), 2u);
  list->SetChecked(2, true);  // the program's change raises nothing
  EXPECT_EQ(checkClicks.size(), 2u);
  list->Items().Delete(0);
  EXPECT_TRUE(list->Checked(0));  // marks move with their items
  EXPECT_TRUE(list->Checked(1));
  list->Repaint();
  const auto& ops = list->Canvas().Recording();
  // Painting records other operations besides text, so the first text is searched for. Its start
  // shows that the item is drawn to the right of the check area.
  const auto text = std::find_if(ops.begin(), ops.end(), [](const TDrawOp& op) { return op.kind == TDrawOp::Kind::Text; });
  ASSERT_NE(text, ops.end());
  EXPECT_EQ(text->points[0].x, TCheckListBox::kCheckWidth + 2);
}

TEST_F(StdForm, SpeedButtonsOfAGroupStayDownOneAtATime) {
  TSpeedButton* buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = Add<TSpeedButton>(RECT{10 + 30 * i, 10, 33 + 30 * i, 32});
    // A shared group number other than 0 ties the buttons together: pressing one releases the
    // others.
    buttons[i]->GroupIndex = 1;
  }
  int clicks = 0;
  buttons[1]->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  driver.MoveMouse(*form, TTestDriver::CenterOf(*buttons[1]));
  EXPECT_TRUE(buttons[1]->MouseInControl());
  driver.Click(*form, TTestDriver::CenterOf(*buttons[1]));
  EXPECT_TRUE(buttons[1]->Down());
  EXPECT_EQ(buttons[1]->State(), TButtonState::bsExclusive);
  driver.Click(*form, TTestDriver::CenterOf(*buttons[1]));
  EXPECT_TRUE(buttons[1]->Down());  // the last one down stays down
  driver.Click(*form, TTestDriver::CenterOf(*buttons[2]));
  EXPECT_FALSE(buttons[1]->Down());
  EXPECT_TRUE(buttons[2]->Down());
  EXPECT_FALSE(buttons[1]->MouseInControl());
  // The second click leaves the button down yet still raises OnClick. The click on the neighbour
  // releases this button without an event for it.
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdForm, BitBtnKindsGiveCaptionAndModalResult) {
  auto* ok = Add<TBitBtn>(RECT{10, 10, 85, 35});
  ok->SetKind(TBitBtnKind::bkOK);
  auto* cancel = Add<TBitBtn>(RECT{100, 10, 175, 35});
  cancel->SetKind(TBitBtnKind::bkCancel);
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_TRUE(ok->Default);
  EXPECT_TRUE(cancel->Cancel);
  // The answer must be registered before ShowModal, which returns only after the form has been
  // closed. Enter presses the OK button, whose kind supplies the modal result.
  driver.AnswerModal([&](TCustomForm&) { driver.PressKeys("Enter"); });
  EXPECT_EQ(form->ShowModal(), mrOk);
}

TEST_F(StdForm, SpinEditStepsClampsAndFiltersKeys) {
  auto* spin = Add<TSpinEdit>(RECT{10, 10, 130, 31});
  auto* other = Add<TEdit>(RECT{10, 50, 130, 71});
  spin->MinValue = 1;
  spin->MaxValue = 100;
  spin->SetValue(99);
  form->Show();
  ASSERT_TRUE(spin->Focused());
  driver.PressKeys("Up");
  driver.PressKeys("Up");
  EXPECT_EQ(spin->Value(), 100);
  driver.PressKeys("Down");
  EXPECT_EQ(spin->Text(), "99");
  driver.ClickWindow(spin->Button(), POINT{5, 2});  // upper half
  EXPECT_EQ(spin->Value(), 100);
  spin->SelectAll();
  driver.TypeText("5a00");  // the letter is refused
  // Typing may leave the range for a while: 500 stays although the maximum is 100, because the
  // text is brought into range only when the focus leaves.
  EXPECT_EQ(spin->Text(), "500");
  other->SetFocus();
  EXPECT_EQ(spin->Text(), "100");  // brought back into range on leaving
  spin->SetText("x");
  // Text that is not a whole number reads as the minimum.
  EXPECT_EQ(spin->Value(), 1);
  // Leaving shows the value kept whatever was typed or set.
  const struct {
    // Numbers too large for an int go to the nearer limit, while "3.5" and the empty text are not
    // whole numbers and give the minimum, 1.
    const char* text;
    const char* shown;
  } left[] = {{"3.5", "1"}, {"99999999999", "100"}, {"-99999999999", "1"}, {"0", "1"}, {"", "1"}, {"+42", "42"}};
  for (const auto& c : left) {
    // The control must have the focus first, or moving it to the other edit would not count as
    // leaving.
    spin->SetFocus();
    spin->SetText(c.text);
    other->SetFocus();
    EXPECT_EQ(spin->Text(), c.shown) << c.text;
    EXPECT_EQ(spin->Value(), std::stoi(c.shown)) << c.text;
  }
  spin->SetFocus();
  spin->SelectAll();
  driver.TypeText("7.5");
  driver.PressKeys("Up");  // steps from the value the text reads as
  // "7.5" is no whole number and reads as 1, so one step up gives 2.
  EXPECT_EQ(spin->Text(), "2");
  spin->ReadOnly = true;
  const int beeps = BeepCount();
  // ReadOnly stops the user, not the program: SetValue still works, while a click on the lower
  // half of the button beeps and changes nothing.
  spin->SetValue(5);
  driver.ClickWindow(spin->Button(), POINT{5, 18});
  EXPECT_EQ(spin->Value(), 5);
  EXPECT_GT(BeepCount(), beeps);
  // Equal limits switch the range check off, so 150 is kept.
  spin->MinValue = spin->MaxValue = 0;
  spin->SetValue(150);
  EXPECT_EQ(spin->Value(), 150);
}

TEST_F(StdForm, ComboListDropsBelowAndSelectsByPressKeysAndTyping) {
  // The form is moved away from the corner of the screen so that screen and form positions differ
  // and a mix-up would show.
  form->SetBounds(100, 100, 400, 300);
  auto* combo = Add<TComboBox>(RECT{10, 10, 155, 31});
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* item : {"600000|浦发银行", "600036|招商银行", "000001|平安银行", "Bond"}) combo->Items().Add(item);
  TEventLog log;
  combo->OnClick = [&](TObject*) { log.push_back("click"); };
  combo->OnChange = [&](TObject*) { log.push_back("change:" + combo->Text()); };
  combo->OnDropDown = [&](TObject*) { log.push_back("dropdown"); };
  combo->OnCloseUp = [&](TObject*) { log.push_back("closeup"); };
  form->Show();
  driver.Click(*form, TTestDriver::CenterOf(*combo));
  ASSERT_TRUE(combo->DroppedDown());
  TWinControl* list = combo->ListWindow();
  // The list is placed in screen coordinates under the combo: 100 + 10 across and 100 + 31 down.
  // Its height is four rows and a border of one pixel above and below.
  EXPECT_EQ(list->Left(), 110);
  EXPECT_EQ(list->Top(), 131);
  EXPECT_EQ(list->Height(), 4 * 16 + 2);
  // Opening the list must not take activation away from the form.
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  driver.ClickWindow(*list, POINT{5, 16 * 2 + 3});
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
  // The list closes before the selection is reported, and OnClick comes before OnChange. The text
  // is already the new one when OnChange runs.
  EXPECT_EQ(log, (TEventLog{"dropdown", "closeup", "click", "change:000001|平安银行"}));
  log.clear();
  driver.PressKeys("Down");
  EXPECT_EQ(combo->Text(), "Bond");
  driver.TypeText("6");  // the next item that begins with the typed character
  // The search starts after the current item, the last one, and wraps round to item 0.
  EXPECT_EQ(combo->ItemIndex(), 0);
  driver.PressKeys("F4");
  EXPECT_TRUE(combo->DroppedDown());
  driver.PressKeys("Enter");  // closes the list instead of pressing a default button
  EXPECT_FALSE(combo->DroppedDown());
  combo->SetItemIndex(1);  // the program's selection raises nothing
  EXPECT_EQ(log, (TEventLog{"click", "change:Bond", "click", "change:600000|浦发银行", "dropdown", "closeup"}));
}

// 泄 (D0 B9) is the trail byte of 中 and the lead byte of 国: a list combo
// looks for the typed character whole.
TEST_F(StdForm, ComboListSearchesTypedCharactersWhole) {
  auto* combo = Add<TComboBox>(RECT{10, 10, 155, 31});
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* item : {"中国", "国债", "泄洪"}) combo->Items().Add(item);
  form->Show();
  combo->SetFocus();
  const struct {
    const char* typed;
    int selected;
  } cases[] = {{"泄", 2}, {"国", 1}, {"中", 0}, {"x泄", 2}};
  for (const auto& c : cases) {
    // Clears the selection so that each search starts from the top, whatever the case before it
    // selected.
    combo->SetItemIndex(-1);
    // Looking up 泄 byte by byte would end with B9 and land on 国债, item 1, instead of item 2. In
    // the last case the x matches nothing and must not spoil the search for the character after
    // it.
    driver.TypeText(c.typed);
    EXPECT_EQ(combo->ItemIndex(), c.selected) << c.typed;
  }
}

TEST_F(StdForm, ComboMessagesSearchSelectAndSetTheEditSelection) {
  auto* combo = Add<TComboBox>(RECT{10, 10, 155, 31});
  for (const char* item : {"600000|浦发", "600036|招商", "abc"}) combo->Items().Add(item);
  HWND h = combo->Handle();
  const auto find = [&](int start, const char* text) {
    // Finds items by their beginning. A start of -1 searches from the first item.
    return SendMessage(h, CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text));
  };
  EXPECT_EQ(find(-1, "6000"), 0);
  EXPECT_EQ(find(0, "6000"), 1);  // searches after the start, wrapping
  EXPECT_EQ(find(-1, "ABC"), 2);  // letter case ignored
  EXPECT_EQ(find(-1, "7"), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(combo->Text(), "600036|招商");
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 5, 0), CB_ERR);
  // An index out of range does more than fail: it also clears the selection made before.
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetText("6000");
  // The low word is the start and the high word the end, where -1 means the end of the text: bytes
  // 2 and 3 of "6000" are selected.
  SendMessage(h, CB_SETEDITSEL, 0, MakeLParam(2, -1));
  EXPECT_EQ(combo->SelStart(), 2);
  EXPECT_EQ(combo->SelLength(), 2);
  EXPECT_EQ(SendMessage(h, CB_SETDROPPEDWIDTH, 300, 0), 300);
  EXPECT_EQ(SendMessage(h, CB_GETCOUNT, 0, 0), 3);
}

TEST_F(StdForm, OwnerDrawnComboDrawsItsFaceAndItsListThroughDrawItem) {
  auto* combo = Add<TComboBox>(RECT{10, 10, 155, 31});
  combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  for (const char* item : {"01|甲", "02|乙"}) combo->Items().Add(item);
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  combo->OnDrawItem = [&](TWinControl*, int index, const RECT& rect, TOwnerDrawState state) {
    drawn.emplace_back(index, state);
    // Draws through the combo's canvas even for list rows. The last check shows that such text
    // ends up in the recording of the list window while that window paints.
    combo->Canvas().TextOut(rect.left, rect.top, "#" + std::to_string(index));
  };
  combo->SetItemIndex(1);
  form->Show();
  form->Repaint();
  combo->Repaint();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().first, 1);
  // The flag tells the handler that it is drawing the closed face and not a row of the list.
  EXPECT_TRUE(drawn.back().second & odComboBoxEdit);
  combo->SetDroppedDown(true);
  // Cleared after opening, so that just the two rows of the following repaint are counted.
  drawn.clear();
  combo->ListWindow()->Repaint();
  EXPECT_EQ(drawn.size(), 2u);
  // ListWindow returns a TWinControl, which gives no access to a canvas here. The cast is
  // unchecked and relies on the list being a TCustomControl.
  EXPECT_EQ(static_cast<TCustomControl*>(combo->ListWindow())->Canvas().DrawnTexts(),
            (std::vector<std::string>{"#0", "#1"}));
}

}  // namespace
