/*
 * Checks a combo box whose entries are texts split by '|' into a code, a name and further fields,
 * from the first-letter lookup for Chinese names up to drawing, type-ahead, focus and validation.
 * Most tests use a shown form with three filled boxes: the driver sends keys and moves the clock,
 * and the outcome is read from the selection, the focus or the recorded drawing. The boxes share
 * one tab order, so a validation handler on one can decide whether another gets the focus. State
 * such as the running search and the last valid text stays in the box, so the statements of a test
 * depend on their order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/KxComboBox.h"
#include "platform/vcl/TestDriver.h"
#include "platform/win/Windows.h"

namespace {

// Opens the item drawing to the tests.
class TTestCombo : public TKxComboBox {
 public:
  using TKxComboBox::DrawItem;
  using TKxComboBox::TKxComboBox;
};

// The order matters to the searches: "6" stops at index 0, "60003" has to go on to index 1 and
// "601" to index 3, while index 2 alone begins with 0.
const std::vector<std::string> kStocks = {"600000|浦发银行", "600036|招商银行", "000001|平安银行",
                                          "601398|工商银行"};

// A shown form with three combo boxes of stocks in tab order, the first focused.
class KxComboForm : public testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateForm<TForm>(nullptr));
    for (int i = 0; i < 3; ++i) {
      // The form is the owner and frees the boxes, so the fixture keeps plain pointers and must
      // not delete them.
      Combos[i] = new TTestCombo(Form.get());
      Combos[i]->SetParent(Form.get());
      Combos[i]->SetBounds(10, 10 + 30 * i, 100, 20);
      for (const auto& item : kStocks) Combos[i]->Items().Add(item);
    }
    Form->Show();
    Combos[0]->SetFocus();
  }

  // Each byte as a WM_CHAR queued before any is handled, as an input method
  // delivers a double-byte character.
  void TypeQueued(TWinControl& control, const std::string& bytes) {
    // The cast keeps bytes from 0x80 up positive; a signed char such as 0xD0 would otherwise reach
    // the message sign-extended.
    for (char c : bytes) PostMessage(control.Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
    Driver.Pump();
  }

  // No selection reads as an empty text, which lets the tables write "" for it.
  std::string Selected(const TTestCombo& combo) const {
    return combo.ItemIndex() < 0 ? std::string() : combo.Items().Strings(combo.ItemIndex());
  }

  // Declared before Form, so the form and its boxes are destroyed while the driver still exists.
  TTestDriver Driver;
  std::unique_ptr<TForm> Form;
  TTestCombo* Combos[3] = {};
};

// The pairs sit on both sides of the borders between letters: B0 C4 is still A and B0 C5 already
// B, B4 ED is C and B4 EE is D. Codes before B0 A1 or after D7 F9 belong to no letter and give
// '_'.
TEST(PinyinInitials, FirstLetterOfAreaPositionCode) {
  const struct {
    unsigned char lead, trail;
    char letter;
  } cases[] = {
      {0xB0, 0xA1, 'A'}, {0xB0, 0xC4, 'A'}, {0xB0, 0xC5, 'B'}, {0xB4, 0xED, 'C'}, {0xB4, 0xEE, 'D'}, {0xD7, 0xF9, 'Z'},
      {0xD7, 0xFA, '_'}, {0xD8, 0xA1, '_'}, {0xA1, 0xA1, '_'}, {0x81, 0x40, '_'},
  };
  for (const auto& c : cases) EXPECT_EQ(c.letter, GbFirstLetter(c.lead, c.trail)) << std::hex << int(c.lead) << int(c.trail);
}

// Each double-byte character gives one capital, ASCII letters are raised to capitals and digits
// stay. A '_' matches one character whether it stands in the pattern or in the text, so a
// character without a letter cannot block a match. An empty pattern matches, and one longer than
// the text does not.
TEST(PinyinInitials, TextsAndWildcards) {
  EXPECT_EQ("CSSJ", PinyinInitials("测试数据"));
  EXPECT_EQ("AB1Z", PinyinInitials("ab1Z"));
  EXPECT_EQ("ZS_", PinyinInitials("招商\x81\x40"));
  EXPECT_EQ("A_", PinyinInitials("a\xB0"));  // a lead byte without its trail

  EXPECT_TRUE(MatchWithWildcard("CS", "CSSJ"));
  EXPECT_TRUE(MatchWithWildcard("C_", "CSSJ"));
  EXPECT_TRUE(MatchWithWildcard("CS", "C_SJ"));
  EXPECT_TRUE(MatchWithWildcard("", "CSSJ"));
  EXPECT_FALSE(MatchWithWildcard("CSSJX", "CSSJ"));
  EXPECT_FALSE(MatchWithWildcard("SC", "CSSJ"));
}

TEST_F(KxComboForm, DrawsCodeTwoSpacesAndName) {
  TTestCombo& combo = *Combos[0];
  combo.Items().Clear();
  combo.Items().Add("600000|浦发银行|PF");
  const auto drawn = [&] {
    combo.Canvas().ClearRecording();
    combo.DrawItem(0, RECT{3, 4, 100, 20}, 0);
    const auto texts = combo.Canvas().DrawnTexts();
    return texts.empty() ? std::string("<none>") : texts.back();
  };
  EXPECT_EQ("600000  浦发银行", drawn());
  // Refers into the recording, so it has to be read before the next drawn() clears it. The text
  // starts exactly at the top left corner of the item's rectangle, 3 and 4.
  const auto& text = combo.Canvas().Recording().back();
  EXPECT_EQ(3, text.points.at(0).x);
  EXPECT_EQ(4, text.points.at(0).y);
  // Fields count from 0, so 2 picks "PF", which goes in parentheses before the name.
  combo.ValueSecondTextIndex = 2;
  EXPECT_EQ("600000  (PF)浦发银行", drawn());
  combo.ShowValueText = false;
  EXPECT_EQ("(PF)浦发银行", drawn());

  std::vector<int> measured;
  // With OnDrawItem set the box writes no text itself, yet the colour hook still runs for item 0.
  combo.OnMeasureColor = [&](TWinControl*, int index, TOwnerDrawState) { measured.push_back(index); };
  combo.OnDrawItem = [](TWinControl*, int, const RECT&, TOwnerDrawState) {};
  EXPECT_EQ("<none>", drawn());
  combo.Canvas().ClearRecording();
  combo.DrawItem(1, RECT{0, 0, 10, 10}, 0);  // beyond the last item: nothing, not even the hook
  EXPECT_EQ(std::vector<int>{0}, measured);
}

// The half second counts from the previous key, not from the first: "03" comes 500 ms after the
// opening "6" but only 100 ms after the key before it, and still extends "600" to "60003". A gap
// of exactly 500 ms starts a new search. Backspace shortens the search but leaves the selection,
// so 601398 stays selected at "60".
TEST_F(KxComboForm, TypeAheadExtendsTheSearchWithinHalfASecond) {
  TTestCombo& combo = *Combos[0];
  const struct {
    const char* typed;
    int pauseMs;
    const char* selected;
    const char* search;
  } steps[] = {
      {"6", 0, "600000|浦发银行", "6"},
      {"0", 100, "600000|浦发银行", "60"},
      {"1", 100, "601398|工商银行", "601"},
      {"\b", 100, "601398|工商银行", "60"},
      {"0", 100, "600000|浦发银行", "600"},
      {"03", 100, "600036|招商银行", "60003"},
      {"0", 500, "000001|平安银行", "0"},
      // A key that finds nothing is not added: "6", "x", then "0" searches "60".
      {"6", 500, "600000|浦发银行", "6"},
      {"x", 100, "600000|浦发银行", "6"},
      {"0", 100, "600000|浦发银行", "60"},
  };
  // The steps run on one box and build on each other, so rows cannot be reordered or dropped
  // alone.
  for (const auto& step : steps) {
    Driver.AdvanceClock(step.pauseMs);
    Driver.TypeText(step.typed);
    EXPECT_EQ(step.selected, Selected(combo)) << "after " << step.typed;
    EXPECT_EQ(step.search, combo.SearchText) << "after " << step.typed;
  }
}

TEST_F(KxComboForm, NameAndPinyinSearch) {
  TTestCombo& combo = *Combos[0];
  combo.Items().Add("300001|测试数据");
  combo.Items().Add("300002|中国");
  const struct {
    bool pinyin;
    const char* typed;
    const char* selected;
  } cases[] = {
      {false, "招商", "600036|招商银行"},
      {false, "工", "601398|工商银行"},
      {false, "cs", ""},
      {true, "cs", "300001|测试数据"},
      {true, "GS", "601398|工商银行"},
      {true, "xy", ""},
      // 泄 (D0 B9) is the trail byte of 中 and the lead byte of 国.
      {false, "泄", ""},
      {true, "泄", ""},
      {false, "中", "300002|中国"},
  };
  for (const auto& c : cases) {
    // A search that finds nothing leaves the selection alone, so without this reset a row
    // expecting "" would see the item of the row before.
    combo.SetItemIndex(-1);
    combo.PinyinSearch = c.pinyin;
    // Longer than the half second, so each row starts a fresh search.
    Driver.AdvanceClock(1000);
    TypeQueued(combo, c.typed);
    EXPECT_EQ(c.selected, Selected(combo)) << c.typed;
  }
}

// The second call finds the item that is already selected, so both counters stay at 1. A text that
// matches nothing returns false and keeps the selection; an empty text also returns false but
// clears it.
TEST_F(KxComboForm, SelectionEventsOnlyWhenTheItemChanges) {
  TTestCombo& combo = *Combos[0];
  int clicks = 0, selects = 0;
  combo.OnClick = [&](TObject*) { ++clicks; };
  combo.OnSelect = [&](TObject*) { ++selects; };
  EXPECT_TRUE(combo.SelectItem("6000"));
  EXPECT_TRUE(combo.SelectItem("600000"));
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(1, selects);
  EXPECT_EQ(-1, combo.SavedItemIndex);
  EXPECT_FALSE(combo.SelectItem("9"));
  EXPECT_EQ("600000|浦发银行", Selected(combo));
  EXPECT_FALSE(combo.SelectItem(""));
  EXPECT_EQ(-1, combo.ItemIndex());
}

TEST_F(KxComboForm, EditStyleCompletesTheTypedText) {
  TTestCombo& combo = *Combos[0];
  combo.SetStyle(TComboBoxStyle::csDropDown);
  combo.SetFocus();
  Driver.TypeText("600");
  EXPECT_EQ("600000|浦发银行", combo.Text());
  EXPECT_EQ(3, combo.SelStart());
  // The completed part is selected behind the three typed characters, so the next key replaces it.
  // Backspace therefore removes only the completion, and "600" is not completed again.
  EXPECT_EQ(static_cast<int>(combo.Text().size()) - 3, combo.SelLength());
  Driver.TypeText("\b");
  EXPECT_EQ("600", combo.Text());
  EXPECT_EQ(-1, combo.ItemIndex());
}

TEST_F(KxComboForm, ArrowsAndEnterMoveTheFocusNotTheSelection) {
  TTestCombo& combo = *Combos[1];
  combo.SetFocus();
  combo.SetItemIndex(1);
  int keyDowns = 0;
  combo.OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keyDowns; };
  Driver.PressKeys("Down");
  EXPECT_TRUE(Combos[2]->Focused());
  combo.SetFocus();
  Driver.PressKeys("Up");
  EXPECT_TRUE(Combos[0]->Focused());
  EXPECT_EQ(1, combo.ItemIndex());
  // Read before Enter is pressed, so it shows only that the two arrows never reach OnKeyDown.
  EXPECT_EQ(0, keyDowns);
  combo.SetFocus();
  Driver.PressKeys("Enter");
  EXPECT_TRUE(Combos[2]->Focused());
}

// The width is name column plus code column plus 5, or plus 20 when a scroll bar is needed: 54 +
// 42 + 5 = 101. The box's own width is the lower bound, so 150 wins over 101. The long name needs
// 329 and is cut to the maximum of 300; a maximum of 0 means no limit.
TEST_F(KxComboForm, DropDownWidthFollowsTheWidestEntry) {
  // Font model: 6 px a byte, 12 px a double-byte character; a blank follows
  // each measured field. Codes "600000 " 42 px, names "浦发银行 " 54 px.
  const struct {
    int items;
    int width;
    int maxWidth;
    const char* longName;
    int expected;
  } cases[] = {
      {9, 100, 300, nullptr, 54 + 42 + 20},  // more items than rows: scroll bar room
      {8, 100, 300, nullptr, 54 + 42 + 5},
      {8, 150, 300, nullptr, 150},
      {8, 100, 300, "一二三四五六七八九十一二三四五六七八九十一二三", 300},
      {8, 100, 0, "一二三四五六七八九十一二三四五六七八九十一二三", 23 * 12 + 6 + 42 + 5},
  };
  for (const auto& c : cases) {
    // A new box for each row, because the code column is measured only at the first opening.
    TTestCombo combo(Form.get());
    combo.SetParent(Form.get());
    combo.SetWidth(c.width);
    combo.MaxDropDownWidth = c.maxWidth;
    for (int i = 0; i < c.items; ++i) combo.Items().Add(i == 0 && c.longName ? std::string("600000|") + c.longName : "600000|浦发银行");
    combo.SetDroppedDown(true);
    EXPECT_EQ(c.expected, combo.Perform(CB_GETDROPPEDWIDTH)) << c.items << " " << c.width;
    EXPECT_EQ(42, combo.ValueWidth);
    combo.SetDroppedDown(false);
  }
}

TEST_F(KxComboForm, ValueColumnIsMeasuredOnce) {
  TTestCombo& combo = *Combos[0];
  combo.SetDroppedDown(true);
  combo.SetDroppedDown(false);
  // This longer code would need a wider column, but the 42 from the first opening stays. A box
  // opened without entries gets 20.
  combo.Items().Add("6000000000000|长代码");
  combo.SetDroppedDown(true);
  EXPECT_EQ(42, combo.ValueWidth);
  combo.SetDroppedDown(false);
  TTestCombo empty(Form.get());
  empty.SetParent(Form.get());
  empty.SetDroppedDown(true);
  EXPECT_EQ(20, empty.ValueWidth);
}

TEST_F(KxComboForm, RefusedValueIsCheckedAgainInKxMode) {
  TTestCombo& combo = *Combos[0];
  bool accept = false;
  combo.OnValidate = [&](TObject* sender, bool& valid) {
    EXPECT_EQ(&combo, sender);
    valid = accept;
  };
  combo.SetItemIndex(0);
  EXPECT_FALSE(combo.CheckInput());
  EXPECT_FALSE(combo.ValueValid());
  EXPECT_FALSE(combo.CheckInput());  // unchanged, but the refusal forgot the saved text
  // One handler call for each CheckInput; ValueValid in between reports the last result without
  // asking again.
  EXPECT_EQ(2, combo.ValidateCount);
  accept = true;
  EXPECT_TRUE(combo.CheckInput());
  EXPECT_TRUE(combo.CheckInput());  // unchanged since the success: no new call
  EXPECT_EQ(3, combo.ValidateCount);
  EXPECT_TRUE(combo.ValueValid());
  EXPECT_EQ("600000|浦发银行", combo.SavedText);
}

// A refusal forgets the last valid value outside emNormal, so going back to
// it is validated again; emNormal keeps it for Esc.
TEST_F(KxComboForm, ARefusalForgetsTheLastValidValueOutsideNormalMode) {
  const struct {
    TKxEditMode mode;
    int calls;  // OnValidate calls when the valid item is back
  } cases[] = {{TKxEditMode::emKX, 3}, {TKxEditMode::emValidFrame, 3}, {TKxEditMode::emNormal, 2}};
  for (const auto& c : cases) {
    auto combo = std::make_unique<TTestCombo>(Form.get());
    combo->SetParent(Form.get());
    for (const auto& item : kStocks) combo->Items().Add(item);
    combo->ZEditMode = c.mode;
    int calls = 0;
    combo->OnValidate = [&](TObject*, bool& valid) {
      ++calls;
      valid = combo->ItemIndex() != 1;
    };
    // Item 0 is accepted (call 1), item 1 refused (call 2), then item 0 returns. Where the refusal
    // dropped the saved text this takes call 3; in emNormal the text still equals the saved one
    // and no call is made.
    combo->SetItemIndex(0);
    ASSERT_TRUE(combo->CheckInput());
    combo->SetItemIndex(1);
    EXPECT_FALSE(combo->CheckInput());
    combo->SetItemIndex(0);
    EXPECT_TRUE(combo->CheckInput());
    EXPECT_EQ(c.calls, calls) << static_cast<int>(c.mode);
  }
}

TEST_F(KxComboForm, EnteringValidatesTheControlsInFront) {
  bool firstValid = false;
  Combos[0]->OnValidate = [&](TObject*, bool& valid) { valid = firstValid; };
  int entered = 0;
  Combos[2]->OnEnter = [&](TObject*) { ++entered; };
  // The second box has no handler and counts as valid, so the refusal of the first alone sends the
  // focus back, before OnEnter could run.
  Combos[2]->SetFocus();
  EXPECT_TRUE(Combos[0]->Focused());
  EXPECT_EQ(0, entered);
  firstValid = true;
  Combos[2]->SetFocus();
  EXPECT_TRUE(Combos[2]->Focused());
  EXPECT_EQ(1, entered);
}

TEST_F(KxComboForm, ValidFrameModePassesOverControlsOutsideItsFrame) {
  auto* frame = new TFrame(Form.get());
  frame->SetParent(Form.get());
  frame->SetBounds(0, 200, 200, 100);
  auto* inFrame = new TTestCombo(Form.get());
  // The form owns this box too; only its parent places it in the frame. The refusing first box is
  // outside and is not asked.
  inFrame->SetParent(frame);
  inFrame->ZEditMode = TKxEditMode::emValidFrame;
  Combos[0]->OnValidate = [](TObject*, bool& valid) { valid = false; };
  Combos[0]->SetItemIndex(0);
  inFrame->SetFocus();
  EXPECT_TRUE(inFrame->Focused());
}

TEST_F(KxComboForm, NormalModeEntersSilentlyAndKeepsTheFocusWhileInvalid) {
  TTestCombo& combo = *Combos[1];
  combo.ZEditMode = TKxEditMode::emNormal;
  combo.SetItemIndex(2);
  ASSERT_TRUE(combo.CheckInput());  // no handler yet: the current item is the saved one
  bool accept = false;
  combo.OnValidate = [&](TObject*, bool& valid) { valid = accept; };
  Combos[0]->OnValidate = [](TObject*, bool& valid) { valid = false; };
  Combos[0]->SetItemIndex(0);
  int entered = 0;
  combo.OnEnter = [&](TObject*) { ++entered; };
  combo.SetFocus();
  EXPECT_TRUE(combo.Focused());  // the invalid combo in front is not checked
  EXPECT_EQ(0, entered);
  combo.SetItemIndex(3);
  Combos[2]->SetFocus();
  EXPECT_TRUE(combo.Focused());
  // Restores item 2, saved by the CheckInput above. The handler still refuses, so the box can be
  // left only because its text equals the saved one.
  Driver.PressKeys("Esc");
  EXPECT_EQ("000001|平安银行", Selected(combo));
  // Valid again, it lets the focus go; the later emKX combo checks the
  // invalid first one, which takes the focus.
  Combos[2]->SetFocus();
  EXPECT_TRUE(Combos[0]->Focused());
}

TEST_F(KxComboForm, ClearForgetsTheSavedValue) {
  TTestCombo& combo = *Combos[0];
  combo.SetItemIndex(0);
  ASSERT_TRUE(combo.CheckInput());
  int calls = 0;
  // The handler leaves valid untouched, and the check succeeds: the flag starts out true.
  combo.OnValidate = [&](TObject*, bool&) { ++calls; };
  combo.Clear();
  // No one-line text equals this mark, so even the emptied box counts as changed and the next
  // check calls the handler.
  EXPECT_EQ("\r\n", combo.SavedText);
  EXPECT_EQ(0, combo.Items().Count());
  EXPECT_TRUE(combo.CheckInput());
  EXPECT_EQ(1, calls);
}

TEST_F(KxComboForm, PaintsTheValidationCounterWhenSwitchedOn) {
  TTestCombo& combo = *Combos[0];
  combo.OnValidate = [](TObject*, bool&) {};
  combo.SetItemIndex(0);
  combo.CheckInput();
  for (const char* value : {"0", "1"}) {
    // Set between two paints of the same box, so the switch has to be read at each paint.
    SetEnvironmentVariable("KX_SHOW_VALID_COUNT", value);
    combo.OverlayCanvas().ClearRecording();
    combo.Perform(WM_PAINT);
    const std::vector<std::string> expected =
        value == std::string("1") ? std::vector<std::string>{"1", "1"} : std::vector<std::string>{};
    EXPECT_EQ(expected, combo.OverlayCanvas().DrawnTexts());
  }
  // The environment belongs to the whole process and would carry over into later tests.
  SetEnvironmentVariable("KX_SHOW_VALID_COUNT", "");
}

}  // namespace
