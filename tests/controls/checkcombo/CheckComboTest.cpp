// The multi-select check combo: text and marks, keys, change handling,
// validation, and its drop-down list and drop button.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/KxchkcmCondition.h"
#include "controls/kxcheckcombox.h"
#include "platform/vcl/TestDriver.h"

namespace {

// Drives a check combo on a small form with simulated clicks and keys, then compares its text with
// the marks in its drop-down list, which have to tell the same story. Most tests load items, show
// and focus the form, act, and read both back; a change made in the list shows up in the text, and
// a text set by code shows up as marks. Codes of one character are joined without a separator,
// longer ones with commas, so many tests exist for both modes. Limits, read-only and validation
// are checked through the text that remains, and message boxes are counted by the driver.
class CheckComboForm : public ::testing::Test {
 protected:
  // The form owns the combo and the edit, so the raw pointers last only as long as the form. Tab
  // orders 0 and 1 make the edit the place where Enter or Down goes when it leaves the combo.
  void SetUp() override {
    form.reset(CreateForm<TForm>(nullptr));
    form->SetBounds(0, 0, 400, 300);
    combo = new Tkxcheckcombo(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 120, 21);
    combo->SetTabOrder(0);
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 60, 120, 21);
    other->SetTabStop(true);
    other->SetTabOrder(1);
  }
  // Items as a form resource gives them: the text mode follows the codes.
  void Load(const std::vector<std::string>& items) {
    // Items go in before EndLoading, the order in which reading a form resource ends.
    for (const std::string& item : items) combo->Items().Add(item);
    combo->EndLoading();
  }
  // The form is shown first, as a control on a hidden form cannot take the focus and the keys of
  // the driver would not reach it.
  void ShowFocused() {
    form->Show();
    combo->SetFocus();
  }
  // One entry per item in list order, so index i lines up with the i-th item that was loaded.
  std::vector<bool> Marks() const {
    std::vector<bool> marks;
    for (int i = 0; i < combo->Items().Count(); ++i) marks.push_back(combo->PopupGrid()->Checked(i));
    return marks;
  }

  // Declared before the form and so destroyed after it: the driver is still there while the form
  // and its controls go down.
  TTestDriver driver;
  std::unique_ptr<TForm> form;
  Tkxcheckcombo* combo = nullptr;
  TEdit* other = nullptr;
};

TEST_F(CheckComboForm, TwoCharacterCodesSwitchToCommaModeAndJoinInListOrder) {
  Load({"01|甲", "05|乙", "12|丙"});
  EXPECT_EQ(combo->CommaSeparated(), 1);
  ShowFocused();
  combo->DropDown();
  // Rows are 16 px high, so y = 21 lies in the second row and x = 5 in its check box. Clicking 05
  // before 01 shows that the text follows the list, not the order of the clicks.
  driver.ClickWindow(*combo->PopupGrid(), POINT{5, 16 + 5});  // 05 first
  driver.ClickWindow(*combo->PopupGrid(), POINT{5, 5});
  EXPECT_EQ(combo->Text(), "01,05");
  combo->CloseUp();
  EXPECT_EQ(combo->Text(), "01,05");
  combo->SetText("12,01");
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true}));
  // Setting the text marks rows 0 and 2 for "12,01"; Update then writes the text anew from list
  // order, which gives "01,12".
  combo->Update();
  EXPECT_EQ(combo->Text(), "01,12");
}

// Marks must never become substrings of one another: built in code, with
// no form resource read, the combo still separates codes longer than one.
TEST_F(CheckComboForm, CodesLongerThanOneCharacterAreSeparatedAlsoWhenCreatedInCode) {
  // EndLoading is left out here, so the comma mode has to come from the items alone. Joined
  // without commas, 01 and 10 would read "0110", which holds 11 as well, and the third item would
  // count as marked.
  for (const char* item : {"01|A", "10|B", "11|C"}) combo->Items().Add(item);
  EXPECT_EQ(combo->CommaSeparated(), 1);
  ShowFocused();
  combo->DropDown();
  driver.ClickWindow(*combo->PopupGrid(), POINT{5, 5});
  driver.ClickWindow(*combo->PopupGrid(), POINT{5, 16 + 5});
  EXPECT_EQ(combo->Text(), "01,10");
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false}));
  combo->CloseUp();
  EXPECT_EQ(combo->Text(), "01,10");
}

// While the focus stays, the text keeps the typing order "BA"; leaving the control puts it into
// list order. Both keys of "BX" are refused, B because it is already chosen and X because no item
// has it.
TEST_F(CheckComboForm, SingleCharacterCodesTakeEachCodeOnceAndSortOnExit) {
  Load({"A|甲", "B|乙", "C|丙"});
  EXPECT_EQ(combo->CommaSeparated(), 0);
  ShowFocused();
  driver.TypeText("BA");
  EXPECT_EQ(combo->Text(), "BA");
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false}));
  driver.TypeText("BX");  // a chosen code and a code that is none
  EXPECT_EQ(combo->Text(), "BA");
  other->SetFocus();
  EXPECT_EQ(combo->Text(), "AB");
  EXPECT_FALSE(combo->PopupGrid()->Visible());
}

// The mode follows the items and the mask character as they stand when it
// is needed, whichever was set first.
TEST_F(CheckComboForm, TheMaskCharacterCountsWhenSetAfterTheItems) {
  // The lambdas read the member combo when they run, so each fills the control made for its own
  // round. A mode settled while the items went in, or at EndLoading, would have been worked out
  // without the ';' that ends the code A.
  const struct {
    const char* name;
    std::function<void()> fill;
    int mode;
    const char* text;
    std::vector<bool> marks;
  } cases[] = {
      {"items then mask", [&] { combo->Items().Add("A;甲"), combo->Items().Add("B;乙"), combo->FMaskChar = ';'; }, 0,
       "AB", {true, true}},
      {"mask then items", [&] { combo->FMaskChar = ';', combo->Items().Add("A;甲"), combo->Items().Add("B;乙"); }, 0,
       "AB", {true, true}},
      {"items then mask, long codes", [&] { combo->Items().Add("01;甲"), combo->Items().Add("02;乙"), combo->FMaskChar = ';'; },
       1, "01,02", {true, true}},
      {"loaded, then mask", [&] { Load({"A;甲", "B;乙"}), combo->FMaskChar = ';'; }, 0, "AB", {true, true}},
  };
  for (const auto& c : cases) {
    // A new form and combo for each round, so no mode or mask is left over from the round before.
    // The edit is not made again, and the rounds do without it.
    form.reset(CreateForm<TForm>(nullptr));
    combo = new Tkxcheckcombo(form.get());
    combo->SetParent(form.get());
    c.fill();
    combo->SetText(c.text);
    // The marks are compared before CommaSeparated is asked, so they have to be right without that
    // call having brought the mode up to date.
    EXPECT_EQ(Marks(), c.marks) << c.name;
    EXPECT_EQ(combo->CommaSeparated(), c.mode) << c.name;
    combo->Update();
    EXPECT_EQ(combo->Text(), c.text) << c.name;
  }
}

// 珺 is AC 42: its trail byte is no code B.
TEST_F(CheckComboForm, SingleCharacterCodesNeverMatchATrailByte) {
  // The byte 42 is already in the text as the second half of 珺, yet B must still count as not
  // chosen: no mark at first, and the typed B is accepted.
  Load({"A|甲", "B|乙"});
  ShowFocused();
  combo->SetText("珺");
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false}));
  // Caret positions count bytes, so 2 is the place right after the one double-byte character.
  combo->SetSelStart(2);
  driver.TypeText("B");
  EXPECT_EQ(combo->Text(), "珺B");
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true}));
}

// A text, the comma typed at its end, and what must be there afterwards.
struct CommaCase {
  const char* name;
  // Chooses the items to load: two-character codes when true, one-character codes when false.
  bool commaMode;
  const char* initial;
  const char* expected;
};

class CommaKey : public CheckComboForm, public ::testing::WithParamInterface<CommaCase> {};

// A comma is taken only where it ends a code. It is refused in an empty text and after another
// comma, where it would leave an empty code, and in single-character mode, where nothing is
// separated.
TEST_P(CommaKey, OnlySeparatesCodesInCommaMode) {
  const CommaCase& c = GetParam();
  if (c.commaMode)
    Load({"01|甲", "05|乙"});
  else
    Load({"A|甲", "B|乙"});
  ShowFocused();
  combo->SetText(c.initial);
  // The byte length of the text is the caret position at its end, so the comma is typed after the
  // last code.
  combo->SetSelStart(static_cast<int>(combo->Text().size()));
  driver.TypeText(",");
  EXPECT_EQ(combo->Text(), c.expected);
}

// The name of each case becomes part of the test name, so it must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, CommaKey,
                         ::testing::Values(CommaCase{"EmptyText", true, "", ""},
                                           CommaCase{"AfterComma", true, "01,", "01,"},
                                           CommaCase{"SingleMode", false, "A", "A"},
                                           CommaCase{"AfterCode", true, "01", "01,"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CheckComboForm, FullWidthCommaLeadByteIsTakenAsComma) {
  Load({"01|甲", "05|乙"});
  ShowFocused();
  combo->SetText("05");
  combo->SetSelStart(2);
  char lead = static_cast<char>(0xA3);
  // The cast to unsigned char matters where char is signed: A3 would otherwise be widened to a
  // negative number and arrive as a different character code.
  combo->Perform(WM_CHAR, static_cast<unsigned char>(lead), 0);
  EXPECT_EQ(combo->Text(), "05,");
}

// The whole double-byte character is one ",": its trail byte never stays.
TEST_F(CheckComboForm, FullWidthCommaIsConsumedWhole) {
  // The character is A3 AC in GBK. A left-over AC would join a following A (41) into one
  // double-byte character, but not a following 1 (31), which is no trail byte, so both are typed.
  // In the third case the second comma is refused because it follows a comma. Unlike
  // single-character mode, comma mode lets A in although no code holds it.
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {{"，A", "05,A"}, {"，1", "05,1"}, {"，，", "05,"}};
  Load({"01|甲", "05|乙"});
  ShowFocused();
  for (const auto& c : cases) {
    // Starts each round from the same code with the caret behind it, as the round before has left
    // more text.
    combo->SetText("05");
    combo->SetSelStart(2);
    driver.TypeText(c.typed);
    EXPECT_EQ(combo->Text(), c.expected) << c.typed;
  }
}

// The first Ctrl+A comes with the list closed and must leave the text empty; the same key with the
// list open marks all three items.
TEST_F(CheckComboForm, CtrlAAndCtrlDActOnlyWithTheListOpen) {
  Load({"01|甲", "05|乙", "12|丙"});
  ShowFocused();
  driver.PressKeys("Ctrl+A");
  EXPECT_EQ(combo->Text(), "");
  combo->DropDown();
  driver.PressKeys("Ctrl+A");
  EXPECT_EQ(combo->Text(), "01,05,12");
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true}));
  driver.PressKeys("Ctrl+D");
  EXPECT_EQ(combo->Text(), "");
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
}

TEST_F(CheckComboForm, SpaceTogglesTheSelectedItemAndEnterClosesTheList) {
  Load({"01|甲", "05|乙", "12|丙"});
  ShowFocused();
  // Opening by key selects the first item at once, so one Down leads to 05 and the next to 12.
  // Space marks the selected item without closing the list.
  driver.PressKeys("Alt+Down");
  ASSERT_TRUE(combo->PopupGrid()->Visible());
  EXPECT_EQ(combo->PopupGrid()->ItemIndex(), 0);
  driver.PressKeys("Down");
  driver.PressKeys("Space");
  driver.PressKeys("Down");
  driver.PressKeys("Space");
  EXPECT_EQ(combo->Text(), "05,12");
  // Enter has two meanings: with the list open it only closes it and the focus stays.
  driver.PressKeys("Enter");
  EXPECT_FALSE(combo->PopupGrid()->Visible());
  EXPECT_TRUE(combo->Focused());
  driver.PressKeys("Enter");  // with the list closed Enter moves on
  EXPECT_TRUE(other->Focused());
}

// A digit is looked for anywhere in a code: 1 is found in 01, which stands before 12, so item 0 is
// selected although only 12 begins with it.
TEST_F(CheckComboForm, CodeTypeAheadSelectsTheFirstUnmarkedMatch) {
  Load({"01|浦发银行", "02|测试数据", "12|招商银行"});
  ShowFocused();
  driver.TypeText("1");
  EXPECT_TRUE(combo->PopupGrid()->Visible());
  EXPECT_EQ(combo->PopupGrid()->ItemIndex(), 0);
  combo->SetText("01,");
  // Position 3 is behind the comma, so the typed letter begins a new entry and is not added to 01.
  combo->SetSelStart(3);
  driver.TypeText("c");  // no code holds it: the pinyin initials cssj do
  EXPECT_EQ(combo->PopupGrid()->ItemIndex(), 1);
}

// Chinese text is looked up in the names: only the third item holds 招商, and the list opens on it
// by itself.
TEST_F(CheckComboForm, ATypedNameOpensTheListOnItsItem) {
  Load({"01|浦发银行", "02|测试数据", "12|招商银行"});
  ShowFocused();
  driver.TypeText("招商");
  EXPECT_TRUE(combo->PopupGrid()->Visible());
  EXPECT_EQ(combo->PopupGrid()->ItemIndex(), 2);
}

// 泄 (D0 B9) is the trail byte of 中 and the lead byte of 国: a name
// matches only from a character's first byte.
TEST_F(CheckComboForm, ATypedNameMatchesWholeCharacters) {
  // 中国 is D6 D0 B9 FA, so a search byte by byte would find 泄 across its two characters and select
  // item 0 instead of 1. 洪 shows that a match may start later in the name, as long as it starts at
  // a character.
  const struct {
    const char* typed;
    int selected;
  } cases[] = {{"泄", 1}, {"国", 0}, {"洪", 1}};
  Load({"01|中国", "02|泄洪"});
  ShowFocused();
  for (const auto& c : cases) {
    combo->CloseUp();
    combo->SetText("");
    // Clears the selection the round before has left, so the index compared below comes from this
    // round.
    combo->PopupGrid()->SetItemIndex(-1);
    driver.TypeText(c.typed);
    EXPECT_EQ(combo->PopupGrid()->ItemIndex(), c.selected) << c.typed;
  }
}

// The text 01 stands before the control takes the focus and the list opens; 01,05 comes after that
// and is what Esc takes back. The marks must go back with the text.
TEST_F(CheckComboForm, EscClosesTheListAndRestoresInNormalMode) {
  Load({"01|甲", "05|乙"});
  combo->SetText("01");
  combo->SetZEditMode(TKxEditMode::emNormal);
  ShowFocused();
  combo->DropDown();
  combo->SetText("01,05");
  driver.PressKeys("Esc");
  EXPECT_FALSE(combo->PopupGrid()->Visible());
  EXPECT_EQ(combo->Text(), "01");
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
}

TEST_F(CheckComboForm, ArrowsMoveTheFocusOnlyWhileTheListIsClosed) {
  Load({"01|甲", "05|乙"});
  ShowFocused();
  combo->DropDown();
  // With the list open, Down moves within it. It lands on item 0, so DropDown called from code had
  // selected nothing yet, unlike Alt+Down, which starts on item 0.
  driver.PressKeys("Down");
  EXPECT_TRUE(combo->Focused());
  EXPECT_EQ(combo->PopupGrid()->ItemIndex(), 0);
  driver.PressKeys("Ctrl+L");  // closed and opened afresh
  EXPECT_TRUE(combo->PopupGrid()->Visible());
  combo->CloseUp();
  // With the list closed, the same key goes to the next control in tab order and does not open the
  // list.
  driver.PressKeys("Down");
  EXPECT_TRUE(other->Focused());
  EXPECT_FALSE(combo->PopupGrid()->Visible());
}

// Three marks are within the limit of 3 and bring no message. The fourth brings exactly one, and
// both the text and PreviousText stay at the last accepted value.
TEST_F(CheckComboForm, MoreMarksThanAllowedBringBackThePreviousText) {
  Load({"01|甲", "02|乙", "03|丙", "04|丁"});
  combo->ChargeCount = true;
  combo->MaxCheckCount = 3;
  ShowFocused();
  combo->SetText("01,02,03");
  combo->SetText("01,02,03,04");
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].Text, "选择项不允许超过3项");
  EXPECT_EQ(driver.MessageBoxes()[0].Caption, "提示");
  EXPECT_EQ(combo->Text(), "01,02,03");
  EXPECT_EQ(combo->PreviousText, "01,02,03");
}

// However the text came, by code without the focus, by the filter dialog or
// typed, the count limit goes back to the last text within it.
TEST_F(CheckComboForm, TheCountLimitGoesBackToTheLastTextWithinIt) {
  const struct {
    const char* name;
    std::function<void()> set;  // sets 01,02 with the focus elsewhere
  } cases[] = {
      {"code before the form is shown", [&] { combo->SetText("01,02"); }},
      {"code while another control has the focus",
       [&] {
         form->Show();
         other->SetFocus();
         combo->SetText("01,02");
       }},
      {"filter dialog",
       [&] {
         ShowFocused();
         // The answer is registered before the key press, because a modal dialog keeps PressKeys
         // from returning until it is closed.
         driver.AnswerModal([&](TCustomForm& shown) {
           // A cast to a reference throws when some other form is shown, so a wrong dialog cannot
           // go unnoticed.
           auto& dialog = dynamic_cast<TfrmChkcmCondition&>(shown);
           driver.ClickWindow(*dialog.chkListItems, POINT{5, 5});
           // Rows in the dialog are 12 px high, not 16 as in the drop-down list, so y = 17 is its
           // second row.
           driver.ClickWindow(*dialog.chkListItems, POINT{5, 12 + 5});
           dialog.kxBtnOk->Click();
         });
         driver.PressKeys("Ctrl+F");
       }},
      {"typed", [&] { ShowFocused(), driver.TypeText("01,02"); }},
  };
  // Each way of marking a third item is tried after each way of setting the text, eight
  // combinations in all.
  const struct {
    const char* name;
    std::function<void()> mark;  // marks 03 as well
  } marks[] = {
      {"click in the list", [&] { combo->DropDown(), driver.ClickWindow(*combo->PopupGrid(), POINT{5, 32 + 5}); }},
      // The dialog counts only the marks its filter shows.
      {"filter dialog",
       [&] {
         driver.AnswerModal([&](TCustomForm& shown) {
           auto& dialog = dynamic_cast<TfrmChkcmCondition&>(shown);
           // The filter 3 leaves only 03 in the list, so it is row 0. One visible mark is within
           // the dialog's limit of 2, and it is the combo that refuses the resulting 01,02,03.
           dialog.edtInput->SetText("3");
           driver.ClickWindow(*dialog.chkListItems, POINT{5, 5});
           dialog.kxBtnOk->Click();
         });
         driver.PressKeys("Ctrl+F");
       }},
  };
  Load({"01|甲", "02|乙", "03|丙", "04|丁"});
  combo->ChargeCount = true;
  combo->MaxCheckCount = 2;
  for (const auto& c : cases)
    for (const auto& m : marks) {
      combo->CloseUp();
      combo->SetText("");
      // Hidden again, so the first case really sets its text on a form that is not shown. Cases
      // that need the form show it themselves.
      form->Hide();
      c.set();
      ASSERT_EQ(combo->Text(), "01,02") << c.name;
      ShowFocused();
      // Message boxes add up over all combinations, so only the difference of one is compared.
      const size_t before = driver.MessageBoxes().size();
      m.mark();
      EXPECT_EQ(combo->Text(), "01,02") << c.name << ", " << m.name;
      EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false, false})) << c.name << ", " << m.name;
      EXPECT_EQ(driver.MessageBoxes().size(), before + 1) << c.name << ", " << m.name;
    }
}

// OnChange is raised also when the change handling fails; the error goes on.
TEST_F(CheckComboForm, AnErrorInTheChangeHandlingStillRaisesOnChange) {
  Load({"01|甲", "05|乙"});
  ShowFocused();
  int changes = 0;
  // Counts the calls; the exception comes from OnDropDown, which runs in the middle of the change
  // handling because the typed name opens the list.
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->OnDropDown = [](TObject*) { throw Exception("refused"); };
  EXPECT_THROW(combo->SetText("甲"), Exception);  // the name opens the list
  EXPECT_EQ(changes, 1);
}

// The label needs two things: exactly one chosen item and the focus elsewhere. Taking the focus
// back hides it, and with two codes it stays hidden even without the focus. The caption is the
// code, two spaces and the name.
TEST_F(CheckComboForm, OneChosenItemIsDescribedWhileTheFocusIsElsewhere) {
  Load({"01|甲", "05|乙"});
  ShowFocused();
  combo->SetText("05");
  other->SetFocus();
  EXPECT_TRUE(combo->DescriptionLabel()->Visible());
  EXPECT_EQ(combo->DescriptionLabel()->Caption(), "05  乙");
  combo->SetFocus();
  EXPECT_FALSE(combo->DescriptionLabel()->Visible());
  combo->SetText("01,05");
  other->SetFocus();
  EXPECT_FALSE(combo->DescriptionLabel()->Visible());
}

// One key press on a text, with the caret before and after it. Carets count bytes: "a甲" has three,
// so Back from 3 takes two bytes and leaves the caret at 1.
struct DeleteCase {
  const char* name;
  const char* text;
  int caret;
  const char* key;
  const char* expected;
  int caretAfter;
};

class DeleteKeys : public CheckComboForm, public ::testing::WithParamInterface<DeleteCase> {};

// A byte such as 42 may be the letter B or the second half of a character, which only the bytes
// before it can tell. Taking a single byte would leave half a character, which could join the byte
// that follows it. In "a珺中" Back from 5 removes bytes 3 and 4 and must leave the 42 of 珺 with its
// AC.
TEST_P(DeleteKeys, RemoveAWholeDoubleByteCharacter) {
  const DeleteCase& c = GetParam();
  Load({"01|甲"});
  ShowFocused();
  combo->SetText(c.text);
  combo->SetSelStart(c.caret);
  driver.PressKeys(c.key);
  EXPECT_EQ(combo->Text(), c.expected);
  EXPECT_EQ(combo->SelStart(), c.caretAfter);
}

// The literals "\x88" "1" are written apart because a hex escape takes in every hex digit that
// follows; as one literal the 1 would belong to the escape. The digit is 31, below the range of
// GBK trail bytes, so the two bytes are separate characters.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteKeys,
                         ::testing::Values(DeleteCase{"BackAfterChinese", "a甲", 3, "Back", "a", 1},
                                           DeleteCase{"BackAfterAscii", "甲a", 3, "Back", "甲", 2},
                                           DeleteCase{"BackAtStart", "ab", 0, "Back", "ab", 0},
                                           DeleteCase{"DeleteChinese", "甲a", 0, "Delete", "a", 0},
                                           DeleteCase{"DeleteAscii", "a甲", 0, "Delete", "甲", 0},
                                           // GBK extension characters: 堃 is 88 D2, 珺 AC 42.
                                           DeleteCase{"BackAfterGbk", "堃", 2, "Back", "", 0},
                                           DeleteCase{"BackGbkBeforeChinese", "堃中", 2, "Back", "中", 0},
                                           DeleteCase{"BackChineseAfterGbk", "a珺中", 5, "Back", "a珺", 3},
                                           DeleteCase{"DeleteGbkWithLetterTrail", "珺中", 0, "Delete", "中", 0},
                                           DeleteCase{"DeleteGbkAfterAscii", "a堃b", 1, "Delete", "ab", 1},
                                           DeleteCase{"BackGbkThenBack", "1珺", 3, "Back", "1", 1},
                                           // A lead byte before a byte that is no trail byte stands alone.
                                           DeleteCase{"BackDigitAfterLoneLead", "\x88" "1", 2, "Back", "\x88", 1},
                                           DeleteCase{"DeleteLoneLead", "\x88" "1", 0, "Delete", "1", 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CheckComboForm, ReadOnlyRefusesKeysAndGreysTheControl) {
  Load({"A|甲", "B|乙"});
  // Kept before the switch, as leaving read-only has to bring back this very colour.
  const TColor normal = combo->Color();
  combo->SetReadOnly(true);
  EXPECT_EQ(combo->Color(), clBtnFace);
  ShowFocused();
  driver.TypeText("A");
  EXPECT_EQ(combo->Text(), "");
  combo->SetReadOnly(false);
  EXPECT_EQ(combo->Color(), normal);
}

// Read-only: no key, click or dialog of the user changes the text or the
// marks, not even into list order.
TEST_F(CheckComboForm, ReadOnlyRefusesEveryPathThatChangesTheText) {
  // Several texts are 05,01, out of list order on purpose: opening, closing or clicking would
  // normally rewrite them as 01,05, and that too would be a change.
  const struct {
    const char* name;
    const char* text;
    std::function<void()> act;
  } cases[] = {
      {"Delete at the start", "01,05", [&] { combo->SetSelStart(0), driver.PressKeys("Delete"); }},
      {"Ctrl+F, 05 marked, OK", "01",
       [&] {
         driver.AnswerModal([&](TCustomForm& shown) {
           auto& dialog = dynamic_cast<TfrmChkcmCondition&>(shown);
           driver.ClickWindow(*dialog.chkListItems, POINT{5, 12 + 5});
           dialog.kxBtnOk->Click();
         });
         driver.PressKeys("Ctrl+F");
       }},
      {"Ctrl+L", "05,01", [&] { driver.PressKeys("Ctrl+L"); }},
      {"Enter with the list open", "05,01", [&] { combo->DropDown(), driver.PressKeys("Enter"); }},
      {"click into the list", "05,01",
       [&] { combo->DropDown(), driver.ClickWindow(*combo->PopupGrid(), POINT{5, 5}); }},
      {"paste", "01", [&] { SetClipboardText(",05"), combo->SelectAll(), combo->Perform(WM_PASTE); }},
  };
  Load({"01|甲", "05|乙"});
  combo->SetReadOnly(true);
  ShowFocused();
  for (const auto& c : cases) {
    // Code may still set the text of a read-only control; the refusal concerns only what the user
    // does.
    combo->SetText(c.text);
    c.act();
    EXPECT_EQ(combo->Text(), c.text) << c.name;
    // Closing is one more step that could rewrite the text, so the text is compared before and
    // after it.
    combo->CloseUp();
    EXPECT_EQ(combo->Text(), c.text) << c.name;
    // Each text holds 01, so the first mark is always expected; the second depends on whether the
    // text holds 05.
    EXPECT_EQ(Marks(), (std::vector<bool>{true, std::string(c.text).find("05") != std::string::npos})) << c.name;
  }
}

TEST_F(CheckComboForm, ARefusedValueIsCheckedAgainAndKeepsTheFocus) {
  Load({"01|甲", "05|乙"});
  bool accept = false;
  // The lambda holds accept by reference, so changing the variable later changes the answer of the
  // same handler.
  combo->OnValidate = [&](TObject*, bool& valid) { valid = accept; };
  ShowFocused();
  combo->SetText("05");
  EXPECT_FALSE(combo->CheckInput());
  EXPECT_FALSE(combo->ValueValid);
  // After a refusal SavedText does not hold the refused 05. It differs from the text, so the next
  // CheckInput asks the handler again although nothing was typed in between.
  EXPECT_EQ(combo->SavedText, "\r\n");
  accept = true;
  EXPECT_TRUE(combo->CheckInput());
  EXPECT_TRUE(combo->ValueValid);
  EXPECT_EQ(combo->SavedText, "05");
  EXPECT_EQ(combo->ValidateCount, 2);
  EXPECT_TRUE(combo->CheckInput());  // unchanged: not asked again
  EXPECT_EQ(combo->ValidateCount, 2);
}

// Moving the focus to the edit sets off the check; the refusal brings the focus back to the combo,
// and the value stays marked as not valid.
TEST_F(CheckComboForm, NormalModeKeepsTheFocusWhileRefused) {
  Load({"01|甲", "05|乙"});
  combo->SetZEditMode(TKxEditMode::emNormal);
  combo->OnValidate = [](TObject*, bool& valid) { valid = false; };
  ShowFocused();
  combo->SetText("05");
  other->SetFocus();
  EXPECT_TRUE(combo->Focused());
  EXPECT_FALSE(combo->ValueValid);
}

// --- The list and the button ------------------------------------------------------------

std::vector<std::string> Items(int count, const std::string& name) {
  std::vector<std::string> items;
  // Numbering starts at 10, so the codes have two digits for up to 90 items and the code column
  // keeps one width.
  for (int i = 0; i < count; ++i) items.push_back(std::to_string(10 + i) + "|" + name);
  return items;
}

TEST_F(CheckComboForm, ListWidthFollowsTheContent) {
  const std::string name(20, 'n');  // 21 x 6 px with the space
  // Width without a limit is 126 for the name, 20 for the code column and 20 more, which gives 166
  // for up to 8 items. The ninth needs a scroll bar, and the last 20 becomes 35: 181. A limit of
  // 170 cuts that to 170, and a limit of 0 means none.
  struct {
    int items;
    int limit;
    int width;
  } cases[] = {{8, 0, 126 + 20 + 20}, {9, 0, 126 + 20 + 35}, {9, 170, 170}, {1, 0, 166}};
  form->Show();
  for (const auto& c : cases) {
    // Closed first, so that DropDown opens the list anew and works out its width for the new
    // items.
    combo->CloseUp();
    combo->Items().Clear();
    for (const std::string& item : Items(c.items, name)) combo->Items().Add(item);
    combo->SetMaxDropDownWidth(c.limit);
    combo->DropDown();
    EXPECT_EQ(combo->PopupGrid()->Width(), c.width) << c.items << " items, limit " << c.limit;
    EXPECT_EQ(combo->ValueWidth, 20);
  }
  combo->CloseUp();
  // A negative limit is taken as 0, that is, as no limit.
  combo->SetMaxDropDownWidth(-5);
  EXPECT_EQ(combo->MaxDropDownWidth(), 0);
  combo->Items().Clear();
  combo->Items().Add("1|a");
  combo->DropDown();
  EXPECT_EQ(combo->PopupGrid()->Width(), 120);  // never narrower than the control
}

TEST_F(CheckComboForm, ListHeightAndPlaceBelowOrAbove) {
  form->Show();
  for (const std::string& item : Items(9, "n")) combo->Items().Add(item);
  combo->DropDown();
  TPopupGrid* list = combo->PopupGrid();
  // At most eight rows are shown, so nine items give 136 px.
  EXPECT_EQ(list->Height(), 8 * 16 + 8);
  const POINT origin = combo->ClientOrigin();
  EXPECT_EQ(list->Left(), origin.x - GetSystemMetrics(SM_CXBORDER) - 1);
  EXPECT_EQ(list->Top(), origin.y - GetSystemMetrics(SM_CYBORDER) + combo->Height());
  // A tool window has no button in the taskbar, as befits a drop-down list.
  EXPECT_NE(GetWindowLongPtr(list->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_TRUE(combo->Focused() || !form->Active());
  combo->CloseUp();

  // Even without items the list keeps the height of one row, 24 px with its border space.
  combo->Items().Clear();
  // The combo ends at least 31 px below the top of the form, which leaves 9 px or less to the edge
  // of the screen. The 24 px list does not fit there and must open above, its bottom edge on the
  // top of the control.
  form->SetTop(Screen->Height() - 40);
  combo->DropDown();
  EXPECT_EQ(list->Height(), 16 + 8);
  const int below = combo->ClientOrigin().y - GetSystemMetrics(SM_CYBORDER) + combo->Height();
  EXPECT_EQ(list->Top(), below - combo->Height() - list->Height());
}

TEST_F(CheckComboForm, ANarrowControlNeverOpens) {
  Load({"01|甲"});
  int dropped = 0;
  combo->OnDropDown = [&](TObject*) { ++dropped; };
  form->Show();
  // At 20 px the list stays closed and OnDropDown is not raised; 21 px is the first width that
  // opens it, hence the single call.
  combo->SetWidth(20);
  combo->DropDown();
  EXPECT_FALSE(combo->PopupGrid()->Visible());
  combo->SetWidth(21);
  combo->DropDown();
  EXPECT_TRUE(combo->PopupGrid()->Visible());
  EXPECT_EQ(dropped, 1);
}

TEST_F(CheckComboForm, ClicksInTheListMarkItemsAndKeepItOpen) {
  Load({"01|甲", "05|乙", "12|丙"});
  ShowFocused();
  combo->DropDown();
  TPopupGrid* list = combo->PopupGrid();
  driver.ClickWindow(*list, POINT{5, 16 + 5});   // check box of 05
  driver.ClickWindow(*list, POINT{5, 32 + 5});   // check box of 12
  EXPECT_EQ(combo->Text(), "05,12");
  EXPECT_TRUE(list->Visible());
  // The list is clicked but does not take the focus, so keys still go to the combo.
  EXPECT_TRUE(combo->Focused());
  // Set while the list is already open: each click has to look at the read-only state, not only
  // the opening.
  combo->SetReadOnly(true);
  driver.ClickWindow(*list, POINT{5, 5});
  EXPECT_EQ(combo->Text(), "05,12");
}

TEST_F(CheckComboForm, DrawsCodeAndNameColumns) {
  // Fields count from 0, so 2 is the x of 01|甲|x. It is drawn in brackets in front of the name.
  combo->ValueSecondTextIndex = 2;
  Load({"01|甲|x"});
  int measured = 0;
  combo->OnMeasureColor = [&](TWinControl*, int, TOwnerDrawState) { ++measured; };
  form->Show();
  combo->DropDown();
  TPopupGrid* list = combo->PopupGrid();
  // Drops what the opening has drawn, so the recording holds only the repaint that follows.
  list->Canvas().ClearRecording();
  list->Repaint();
  std::vector<std::pair<int, std::string>> texts;
  for (const TDrawOp& op : list->Canvas().Recording())
    if (op.kind == TDrawOp::Kind::Text) texts.emplace_back(op.points[0].x, op.text);
  // Must stop the test here: with fewer than two texts, size() - 2 would wrap round to a huge
  // index.
  ASSERT_GE(texts.size(), 2u);
  const int left = TCheckListBox::kCheckWidth;
  EXPECT_EQ(texts[texts.size() - 2], std::make_pair(left + 2, std::string("01")));
  EXPECT_EQ(texts.back(), std::make_pair(left + combo->ValueWidth + 2, std::string("(x)甲")));
  EXPECT_GE(measured, 1);
}

TEST_F(CheckComboForm, DropButtonOpensAndClosesTheList) {
  Load({"01|甲", "05|乙"});
  form->Show();
  const TComboButton* button = combo->DropButton();
  EXPECT_FALSE(button->ThemedLook());
  EXPECT_EQ(button->Width(), 17);
  EXPECT_EQ(button->Parent(), combo->ButtonPanel());
  EXPECT_EQ(combo->ButtonPanel()->Left(), combo->ClientWidth() - 17);
  // In coordinates of the form: the button is 17 px wide, so 8 is its middle. The same point is
  // clicked twice, and the second click has to close the list, not open it afresh.
  const POINT center{combo->Left() + combo->ButtonPanel()->Left() + 8, combo->Top() + 10};
  driver.Click(*form, center);
  EXPECT_TRUE(combo->Focused());
  EXPECT_TRUE(combo->PopupGrid()->Visible());
  EXPECT_EQ(combo->PopupGrid()->ItemIndex(), 0);
  driver.Click(*form, center);
  EXPECT_FALSE(combo->PopupGrid()->Visible());
}

TEST_F(CheckComboForm, APressOnTheButtonDraggedIntoTheListGoesOnThere) {
  Load({"01|甲", "05|乙"});
  ShowFocused();
  TComboButton* button = combo->DropButton();
  // Only the press is sent, without a release, so the button still counts as held when the mouse
  // moves on.
  button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  TPopupGrid* list = combo->PopupGrid();
  ASSERT_TRUE(list->Visible());
  combo->ButtonPanel()->SetMouseCapture(true);
  // Onto the check box of the second item, in the button's coordinates.
  const POINT target = button->ScreenToClient(list->ClientToScreen(POINT{5, 16 + 5}));
  // The move goes to the button although the point lies outside it, as it would during a drag. The
  // list has to take it over as a press on row 1, marking and selecting the item.
  button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(target.x, target.y));
  EXPECT_TRUE(list->Checked(1));
  EXPECT_EQ(list->ItemIndex(), 1);
}

// Stands outside the fixture because the look is chosen while the combo is built, so the path of
// the host has to be changed before that.
TEST(CheckComboButton, AManifestBesideTheHostGivesTheThemedLook) {
  TTestDriver driver;
  const std::string exe = GetHostExePath();
  const std::string fake = GetModuleFolder() + "/checkcombo_themed_host";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the combo is created.
  std::ofstream(fake + ".manifest") << "<assembly/>";
  SetHostExePath(fake);
  std::unique_ptr<TForm> form(CreateForm<TForm>(nullptr));
  auto* combo = new Tkxcheckcombo(form.get());
  // Path and file are put back before the first comparison, so later tests find the real host
  // whatever comes out here.
  SetHostExePath(exe);
  std::remove((fake + ".manifest").c_str());
  EXPECT_TRUE(combo->DropButton()->ThemedLook());
  EXPECT_TRUE(combo->DropButton()->Flat);
  EXPECT_EQ(combo->ButtonPanel()->Width(), 15);
  EXPECT_EQ(combo->ButtonPanel()->Height(), 16);
}

}  // namespace
