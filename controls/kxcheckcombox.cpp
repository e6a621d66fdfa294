/*
 * An edit box with a drop-down check list, in which the text of chosen codes and the marks
 * describe the same choice. Typed or assigned text reaches the marks through Change and
 * SyncChecksFromText; marks set in the list go back through TextFromMarks. Where both run, the
 * text has to be read first, or old marks would overwrite what was typed. Codes are
 * comma-separated or single characters, as CommaMode reports, and the typing and matching code
 * branches on that. The focus stays in the edit while the list is open, so keys, wheel and drags
 * are passed on from here.
 */
#include "controls/kxcheckcombox.h"

#include <algorithm>
#include <vector>

#include "controls/KxValidation.h"
#include "controls/KxchkcmCondition.h"
#include "controls/Kxutils.h"
#include "controls/PYIndexUnit2.h"
#include "controls/uMsgBoxPublic.h"
#include "platform/rtl/Gbk.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr char kBackspace = 8, kEnter = 13, kEsc = 27;
// Other bits, such as mouse buttons, are masked out so that the modifiers can be compared for
// equality: Ctrl+Shift+F is not Ctrl+F.
constexpr TShiftState kModifiers = ssShift | ssAlt | ssCtrl;

std::string TextAfterLastComma(const std::string& text) {
  const size_t comma = text.rfind(',');
  return comma == std::string::npos ? text : text.substr(comma + 1);
}

bool IsCodeKey(char key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

}  // namespace

Tkxcheckcombo::Tkxcheckcombo(TComponent* owner) : TCustomEdit(owner) {
  AutoSize = false;
  const bool themed = HostHasManifest();
  FButtonPanel = new TWinControl(this);
  FButtonPanel->SetParent(this);
  FButtonPanel->SetBounds(0, 0, themed ? 15 : 17, themed ? 16 : 15);
  FDropButton = new TComboButton(this, themed);
  FDropButton->SetParent(FButtonPanel);
  FDropButton->SetBounds(0, 0, FButtonPanel->Width(), FButtonPanel->Height());

  FDescriptionLabel = new TLabel(this);
  FDescriptionLabel->SetVisible(false);
  FDescriptionLabel->SetParent(this);
  FDescriptionLabel->SetLeft(1);
  FDescriptionLabel->SetTop(2);
  // The label lies over the text area and takes the click, which has to focus the edit.
  FDescriptionLabel->OnClick = [this](TObject*) {
    if (CanFocus()) SetFocus();
  };

  FPopupGrid = new TPopupGrid(this);
  FPopupGrid->SetTabStop(true);
  FPopupGrid->SetVisible(false);
  FPopupGrid->SetParent(this);
  FPopupGrid->SetCtl3D(false);
  FPopupGrid->SetParentCtl3D(false);

  SetHeight(21);
  // Remembered for SetReadOnly, which puts this colour back when editing is allowed again.
  SavedColor = Color();
  ShowValidCount = ShowValidCountEnabled();
}

Tkxcheckcombo::~Tkxcheckcombo() {
  // The list and the buttons call back into this control while they go.
  DestroyComponents();
}

TStrings& Tkxcheckcombo::Items() { return FPopupGrid->Items(); }

void Tkxcheckcombo::SetItems(const TStrings& items) { FPopupGrid->Items().Assign(items); }

// 0 stands for no limit, and negative values end up there.
void Tkxcheckcombo::SetMaxDropDownWidth(int value) { FMaxDropDownWidth = std::max(0, value); }

void Tkxcheckcombo::SetZEditMode(TKxEditMode mode) {
  // The text at this moment becomes what Esc restores and what CheckInput compares with.
  if (mode == TKxEditMode::emNormal) SavedText = Text();
  FZEditMode = mode;
}

void Tkxcheckcombo::SetReadOnly(bool value) {
  // Without this test, setting false again would replace a colour set in the meantime by
  // SavedColor.
  if (value == FReadOnly) return;
  FReadOnly = value;
  // The edit box itself refuses typing, deleting, cutting and pasting.
  TCustomEdit::ReadOnly = value;
  SetColor(value ? clBtnFace : SavedColor);
}

// --- Items and marks ---------------------------------------------------------------

std::string Tkxcheckcombo::ItemValueText(int index) const {
  return ExtractField(FPopupGrid->Items().Strings(index), ValueTextIndex, FMaskChar);
}

// With ValueSecondTextIndex 2, "01|北京|BJ" reads "(BJ)北京".
std::string Tkxcheckcombo::ItemDisplayText(int index) const {
  const std::string& item = FPopupGrid->Items().Strings(index);
  const std::string name = ExtractField(item, 1, FMaskChar);
  if (ValueSecondTextIndex < 1) return name;
  return "(" + ExtractField(item, ValueSecondTextIndex, FMaskChar) + ")" + name;
}

void Tkxcheckcombo::CheckItem(int index, bool marked) { FPopupGrid->SetChecked(index, marked); }

// Exact and case-sensitive; of duplicate codes the first item counts, and -1 means none.
int Tkxcheckcombo::IndexOfValue(const std::string& code) const {
  for (int i = 0; i < FPopupGrid->Count(); ++i)
    if (ItemValueText(i) == code) return i;
  return -1;
}

bool Tkxcheckcombo::ItemChosen(int index) const {
  const std::string code = ItemValueText(index);
  // Commas around both sides keep a code from matching inside another: in ",1,12," the code 2 is
  // not found, while 12 is.
  if (CommaMode()) return ("," + Text() + ",").find("," + code + ",") != std::string::npos;
  return FindWholeChars(Text(), code) != std::string::npos;
}

void Tkxcheckcombo::SyncChecksFromText() {
  for (int i = FPopupGrid->Count() - 1; i >= 0; --i) {
    const bool chosen = ItemChosen(i);
    // Marks that already agree are left alone, so a change of text touches just the items it
    // concerns.
    if (FPopupGrid->Checked(i) != chosen) FPopupGrid->SetChecked(i, chosen);
  }
}

int Tkxcheckcombo::MarkedCount() const {
  int count = 0;
  for (int i = 0; i < FPopupGrid->Count(); ++i)
    if (FPopupGrid->Checked(i)) ++count;
  return count;
}

void Tkxcheckcombo::TextFromMarks() {
  if (!FReadOnly) SetText(FPopupGrid->MarkedValuesText());
}

void Tkxcheckcombo::Update() {
  // Marks first: in the reverse order the old marks would replace the text.
  SyncChecksFromText();
  TextFromMarks();
}

void Tkxcheckcombo::Clear() {
  TCustomEdit::Clear();
  SetText("");
  Update();
}

void Tkxcheckcombo::Loaded() {
  TCustomEdit::Loaded();
  // A text stored with the form is dropped, so the control starts without a choice.
  SetText("");
}

int Tkxcheckcombo::CommaSeparated() const {
  // Once 1, the answer stays; a 0 is kept as long as FMaskChar is the one it was found with, which
  // saves scanning the items on each call.
  if (FCommaSeparated == 1 || (FCodesDecided && FCodesMask == FMaskChar)) return FCommaSeparated;
  for (int i = 0; i < FPopupGrid->Count() && FCommaSeparated != 1; ++i) {
    const std::string& item = FPopupGrid->Items().Strings(i);
    // One code longer than a byte is enough: "01|北京" asks for commas, "1|北京" does not. The first
    // field counts here, whatever ValueTextIndex is.
    if (item.substr(0, item.find(FMaskChar)).size() > 1) FCommaSeparated = 1;
  }
  FCodesDecided = true;
  FCodesMask = FMaskChar;
  return FCommaSeparated;
}

bool Tkxcheckcombo::ContainsDigit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

bool Tkxcheckcombo::ListVisible() const { return FPopupGrid->Visible(); }

bool Tkxcheckcombo::EntryMode() const {
  return FZEditMode == TKxEditMode::emKX || FZEditMode == TKxEditMode::emValidFrame;
}

// --- Opening and closing the list -----------------------------------------------------

void Tkxcheckcombo::DropDown() {
  if (ListVisible() || Width() <= 20) return;
  // Called before the items are read, so a handler can still fill the list.
  if (OnDropDown) OnDropDown(this);
  const TStrings& items = FPopupGrid->Items();
  const int count = items.Count();
  // An empty list still gets one row.
  const int rows = std::max(1, std::min(count, DropDownCount));
  ValueWidth = std::max(20, MaxFieldTextWidth(Font(), items, ValueTextIndex, FMaskChar));
  int width = Width();
  if (AutoGridSize) {
    width = MaxFieldTextWidth(Font(), items, 1, FMaskChar) + ValueWidth + (count > DropDownCount ? 35 : 20);
    width = std::max(width, Width());
    // Applied last, so the limit wins even over the width of the control itself.
    if (FMaxDropDownWidth != 0) width = std::min(width, FMaxDropDownWidth);
  }
  const int height = rows * FPopupGrid->ItemHeight + 8;
  const POINT origin = ClientOrigin();
  const int x = origin.x - GetSystemMetrics(SM_CXBORDER) - 1;
  int y = origin.y - GetSystemMetrics(SM_CYBORDER) + Height();
  // No room below, so the list ends where the edit begins: with a screen of 768, y 700, an edit of
  // 21 and a list of 136, 836 is too low and y becomes 543.
  if (y + height > Screen->Height()) y = y - Height() - height;

  const HWND list = FPopupGrid->Handle();
  // Hidden while its extended style changes, because the taskbar takes up the tool window style
  // when a window is shown again.
  ShowWindow(list, SW_HIDE);
  SetWindowLongPtr(list, GWL_EXSTYLE, GetWindowLongPtr(list, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  FPopupGrid->SetBounds(x, y, width, height);
  // The focus is then set to the edit, because typing goes on there while the list is open.
  FPopupGrid->Show();
  ::SetFocus(Handle());
}

void Tkxcheckcombo::CloseUp() {
  FPopupGrid->Hide();
  // Also runs when the list was not open, as on losing the focus, and so brings marks and text
  // into line.
  Update();
}

void Tkxcheckcombo::OpenWithFirstItem() {
  DropDown();
  Update();
  if (FPopupGrid->Count() > 0) FPopupGrid->SetItemIndex(0);
}

void Tkxcheckcombo::MoveListSelection(int step) {
  const int last = FPopupGrid->Count() - 1;
  if (last < 0) return;
  // Stops at the ends without wrapping; with nothing selected (-1), a step either way lands on
  // item 0.
  FPopupGrid->SetItemIndex(std::clamp(FPopupGrid->ItemIndex() + step, 0, last));
}

// --- Window and layout -------------------------------------------------------------------

void Tkxcheckcombo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  // Windows honours EM_SETRECTNP, which SetEditRect sends, for multi-line edits only. Clipping the
  // children keeps the edit from painting over the button.
  params.Style |= ES_MULTILINE | WS_CLIPCHILDREN;
}

void Tkxcheckcombo::CreateWnd() {
  TCustomEdit::CreateWnd();
  // A new window is sized once, as Windows does with WM_SIZE.
  LayoutButton();
  FPopupGrid->HandleNeeded();
}

void Tkxcheckcombo::SetEditRect() {
  // Ends one pixel left of the button panel so that text does not run under it; it has to be set
  // again whenever the panel moves.
  RECT rect{0, 0, FButtonPanel->Left() - 1, ClientHeight() + 1};
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
}

void Tkxcheckcombo::LayoutButton() {
  if (HasState(TComponentStateFlag::csDesigning)) FPopupGrid->SetBounds(0, Height() + 1, 10, 10);
  const int ownHeight = FontModelTextExtent(Font(), "0").cy;
  const int systemHeight = FontModelTextExtent(Screen->SystemFont(), "0").cy;
  // With an own text height of 12, a system height of 16 and a border of 1, this is 12 + 3 + 4 + 1
  // = 20.
  const int minHeight = ownHeight + std::min(systemHeight, ownHeight) / 4 + 4 * GetSystemMetrics(SM_CYBORDER) + 1;
  if (Height() < minHeight) {
    // The new height brings WM_SIZE, which calls this method again, so the rest is left to that
    // call.
    SetHeight(minHeight);
    return;
  }
  const int buttonWidth = FDropButton->Width();
  // Placed before SetEditRect, which reads the panel's left edge.
  FButtonPanel->SetBounds(ClientWidth() - buttonWidth, 0, buttonWidth, ClientHeight());
  FDropButton->SetHeight(FButtonPanel->Height());
  SetEditRect();
}

// --- Keys ----------------------------------------------------------------------------------

void Tkxcheckcombo::ToggleAll(bool marked) {
  for (int i = 0; i < FPopupGrid->Count(); ++i) FPopupGrid->SetChecked(i, marked);
  // Once after the loop, so the text changes in one step and the count limit sees the final marks.
  TextFromMarks();
}

// Deletes the selection, or else the character after (forward) or before
// the caret; a double-byte character goes whole.
void Tkxcheckcombo::DeleteAtCaret(bool forward) {
  if (SelLength() > 0) {
    const int start = SelStart();
    SetSelText("");
    SetSelStart(start);
    return;
  }
  const std::string text = Text();
  const auto caret = static_cast<size_t>(SelStart());
  // Backspace in "01,02" with the caret at 4 gives from 3 and to 4, so "01,2" remains with the
  // caret at 3. At either end of the text both are equal and nothing happens.
  const size_t from = forward ? caret : PreviousCharIndex(text, caret);
  const size_t to = forward ? NextCharIndex(text, caret) : caret;
  if (from == to) return;
  SetText(text.substr(0, from) + text.substr(to));
  // Setting the whole text sends the caret to the start, so it is put back.
  SetSelStart(static_cast<int>(from));
}

void Tkxcheckcombo::KeyDown(WORD& key, TShiftState shift) {
  const TShiftState modifiers = shift & kModifiers;
  const bool ctrl = modifiers == ssCtrl;
  const bool alt = modifiers == ssAlt;
  switch (key) {
    case VK_DELETE:
      if (FReadOnly) return;
      DeleteAtCaret(true);
      // Cleared because the edit would otherwise delete another character itself.
      key = 0;
      SyncChecksFromText();
      return;
    case 'A':
    case 'D':
      if (!FReadOnly && ctrl && ListVisible()) {
        ToggleAll(key == 'A');
        key = 0;
      }
      return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        if (ListVisible())
          FPopupGrid->Perform(WM_KEYDOWN, key, 0);
        else
          OpenWithFirstItem();
        key = 0;
      } else if (ListVisible()) {
        // The page keys move by one item as well.
        MoveListSelection(key == VK_PRIOR || key == VK_UP ? -1 : 1);
        key = 0;
      } else if (key == VK_UP || key == VK_DOWN) {
        // With the list closed, Up and Down walk the tab order like Shift+Tab and Tab.
        SelectNextTabControl(this, this, key == VK_DOWN, true);
        key = 0;
      }
      return;
    case 'F':
      if (ctrl) {
        key = 0;
        if (!FReadOnly) ShowFilterDialog();
      }
      return;
    case 'L':
      if (ctrl) {
        key = 0;
        // DropDown returns at once while the list shows, so it has to close first to be filled and
        // sized anew.
        CloseUp();
        DropDown();
      }
      return;
    case VK_ESCAPE:
      // With the list open, KeyPress closes it on Esc, and the base must not act on the key as
      // well.
      if (!ListVisible()) TCustomEdit::KeyDown(key, shift);
      return;
    default:
      return;
  }
}

void Tkxcheckcombo::ShowFilterDialog() {
  TfrmChkcmCondition* dialog = GetConditionForm();
  // The dialog is shared by the process, so this control's limits have to replace those of its
  // last user.
  dialog->MaxCheckCount = MaxCheckCount;
  dialog->MaxTextLength = MaxLength();
  dialog->ChargeCount = ChargeCount;
  dialog->PrepareList(Items(), Text(), CommaMode());
  if (dialog->ShowModal() == mrOk) SetText(dialog->GetResultText());
}

// A code key: opens the list and, in single-character mode, lets in only a
// code not yet chosen; in comma mode it moves the list to the first unmarked
// item that the code typed so far names.
void Tkxcheckcombo::TypeCode(char& key) {
  DropDown();
  if (!CommaMode()) {
    std::string codes;
    for (int i = 0; i < FPopupGrid->Count(); ++i) codes += ItemValueText(i);
    // Refused when no item's code holds the character or when the text has it already.
    if (codes.find(key) == std::string::npos || FindWholeChars(Text(), std::string(1, key)) != std::string::npos) {
      key = 0;
      return;
    }
    const int index = IndexOfValue(std::string(1, key));
    if (index >= 0) {
      // Marked ahead of the text: the key is not cleared, so the edit still inserts it.
      CheckItem(index, true);
      FPopupGrid->SetItemIndex(index);
    }
    return;
  }
  // The key is not in the text yet: with "01,0" and '2' the token is "02".
  const std::string token = TextAfterLastComma(Text() + key);
  const auto firstUnmarked = [&](auto&& matches) {
    for (int i = 0; i < FPopupGrid->Count(); ++i)
      if (!FPopupGrid->Checked(i) && matches(i)) return i;
    return -1;
  };
  int index = firstUnmarked([&](int i) { return FindWholeChars(ItemValueText(i), token) != std::string::npos; });
  // No code matched, so the letters are tried as pinyin initials of the shown name, without regard
  // to case.
  if (index < 0) {
    const std::string upperToken = UpperCase(token);
    index = firstUnmarked([&](int i) {
      return FindWholeChars(UpperCase(StringToPinyinInitials(ItemDisplayText(i))), upperToken) != std::string::npos;
    });
  }
  if (index >= 0) FPopupGrid->SetItemIndex(index);
}

void Tkxcheckcombo::KeyPress(char& key) {
  // The second byte of the full-width character taken as ",".
  const bool trailOfFullWidth = FFullWidthLead && IsDBCSTrailByte(static_cast<unsigned char>(key));
  // Cleared for each key, so the flag reaches just the byte right after the lead byte.
  FFullWidthLead = false;
  if (trailOfFullWidth) {
    key = 0;
    return;
  }
  if (key == kEnter) {
    key = 0;
    // Enter closes an open list first; in the entry modes a second Enter then moves on to the next
    // control.
    if (ListVisible()) {
      CloseUp();
      SelectAll();
    } else if (EntryMode()) {
      SyncChecksFromText();
      TextFromMarks();
      SelectNextTabControl(this, this, true, true);
    }
    return;
  }
  if (FReadOnly) {
    key = 0;
    return;
  }
  // The full-width comma arrives as two key bytes, 0xA3 first. That byte is turned into ',', and
  // the flag makes the next call swallow the second.
  if (static_cast<unsigned char>(key) == 0xA3) {
    key = ',';
    FFullWidthLead = true;
  }
  switch (key) {
    case kBackspace:
      DeleteAtCaret(false);
      key = 0;
      SyncChecksFromText();
      return;
    case kEsc:
      // Done before CloseUp, whose Update brings the marks in line with the restored text.
      if (FZEditMode == TKxEditMode::emNormal) SetText(SavedText);
      if (ListVisible()) {
        CloseUp();
        SelectAll();
        key = 0;
      } else {
        TCustomEdit::KeyPress(key);
      }
      return;
    case ' ': {
      // A blank is not typed; it toggles the selected item of the open list.
      key = 0;
      const int index = FPopupGrid->ItemIndex();
      if (!ListVisible() || index < 0) return;
      CheckItem(index, !FPopupGrid->Checked(index));
      TextFromMarks();
      SetSelStart(static_cast<int>(Text().size()));
      return;
    }
    case ',':
      // A comma needs a code before it: it is refused in an empty text, after a closing comma and
      // in single-character mode.
      if (Text().empty() || Text().back() == ',' || !CommaMode()) {
        key = 0;
        return;
      }
      SyncChecksFromText();
      return;
    default:
      // Other characters, such as Chinese ones, go to the edit and are looked up in Change.
      if (IsCodeKey(key)) TypeCode(key);
  }
}

// --- Change handling --------------------------------------------------------------------

// A name typed in Chinese opens the list on the first item that holds it.
void Tkxcheckcombo::ChineseTypeAhead() {
  const std::string token = TextAfterLastComma(Text());
  // An odd number of bytes cannot consist of double-byte characters alone.
  if (token.empty() || token.size() % 2 != 0 || ContainsDigit(token)) return;
  for (int i = 0; i < FPopupGrid->Count(); ++i) {
    const std::string& item = FPopupGrid->Items().Strings(i);
    if (FindWholeChars(item, token) == std::string::npos) continue;
    // An item that equals the token needs no list; either way the first hit ends the search.
    if (item != token) {
      DropDown();
      FPopupGrid->SetItemIndex(i);
    }
    return;
  }
}

// The code and name of the one chosen item while the control has not the
// focus; the label hides in every other case.
void Tkxcheckcombo::ShowDescription(const std::string& separator) {
  try {
    std::string text;
    if (FPopupGrid->MarkedItemsText(text) == 1 && !Focused()) {
      const std::vector<std::string> lines = SplitText(text, '|');
      if (lines.size() > 1) {
        // at() throws when the item has too few fields, and the handler at the end then leaves the
        // label as it is.
        const std::string code = Trim(lines.at(static_cast<size_t>(ValueTextIndex)));
        // The item "01|北京" with a blank as separator shows "01 北京".
        std::string caption = code + separator + lines[1];
        if (ValueSecondTextIndex >= 1)
          caption = code + separator + "(" + lines.at(static_cast<size_t>(ValueSecondTextIndex)) + ")" + lines[1];
        FDescriptionLabel->SetCaption(caption);
        FDescriptionLabel->Show();
        return;
      }
    }
    FDescriptionLabel->Hide();
  } catch (const std::exception&) {
  }
}

void Tkxcheckcombo::EnforceCheckCount() {
  if (!ChargeCount) return;
  if (MarkedCount() > MaxCheckCount) {
    const std::string message = "选择项不允许超过" + IntToStr(MaxCheckCount) + "项";
    ShowPromptBox(message.c_str(), "提示", MB_ICONINFORMATION | MB_TOPMOST);
    // With a limit of 2 and "1,2" remembered, marking 3 gives "1,2,3" and three marks, so the text
    // returns to "1,2"; the change this causes takes the third mark off again.
    SetText(PreviousText);
  }
  RememberTextWithinCount();
}

// A text set by the program or the filter dialog is the one to go back to
// as much as a typed one.
void Tkxcheckcombo::RememberTextWithinCount() {
  if (ChargeCount && MarkedCount() <= MaxCheckCount) PreviousText = Text();
}

void Tkxcheckcombo::Change() {
  try {
    bool interactive = true;
    if (!HasState(TComponentStateFlag::csDesigning)) {
      try {
        FDescriptionLabel->Hide();
        SyncChecksFromText();
        const TCustomForm* form = GetParentForm(this);
        // A text set without the focus must not open the list or show a message.
        interactive = form && form->Visible() && Focused();
      } catch (const Exception& error) {
        // The window is not shown yet.
        if (error.Message().find("has no parent window") == std::string::npos) throw;
      }
    }
    if (interactive) {
      ChineseTypeAhead();
      ShowDescription(" ");
      EnforceCheckCount();
    } else {
      RememberTextWithinCount();
    }
  } catch (...) {
    // Stands in for a finally block: the closing step runs on both paths, and the error still
    // reaches the caller.
    FinishChange();
    throw;
  }
  FinishChange();
}

// The last step of the change handling, also after an error in it.
void Tkxcheckcombo::FinishChange() {
  if (Trim(Text()).empty()) FDescriptionLabel->Hide();
  // Comes last, so that change handlers find the marks and the label up to date.
  TCustomEdit::Change();
}

// --- Focus and validation -------------------------------------------------------------------

// Validates the controls in front of this one in the tab order, from the
// first of the form; false when one of them failed (it has the focus now).
bool Tkxcheckcombo::ValidatePredecessors() {
  return ValidateControlsBefore(this, {FrameRule(this, FZEditMode), TAtOwnPosition::EndWalk});
}

void Tkxcheckcombo::DoEnter() {
  // The result is not needed here: on a failure the focus has already gone to the failing control.
  if (EntryMode()) ValidatePredecessors();
  TCustomEdit::DoEnter();
}

void Tkxcheckcombo::DoExit() {
  TCustomEdit::DoExit();
  // Abort raises a silent exception, which keeps the focus from leaving.
  if (FZEditMode == TKxEditMode::emNormal && !ValidateControl(this)) Abort();
}

void Tkxcheckcombo::HandleExit(TMessage& message) {
  try {
    // The text is settled before the base handles the exit, which runs DoExit and its validation
    // on it. When this fails, the base does not see the message and the focus comes back.
    TextFromMarks();
  } catch (...) {
    SelectAll();
    FocusQuietly(this);
    throw;
  }
  TCustomEdit::Dispatch(message);
  Invalidate();
}

TValidatedValue Tkxcheckcombo::Validation() {
  return {*this, FZEditMode, OnValidate, ShowValidCount, SavedText, ValueValid, ValidateCount};
}

bool Tkxcheckcombo::CheckInput() {
  return ValidateValue(Validation(), Text() != SavedText, nullptr, [this] { ResetInput(); });
}

void Tkxcheckcombo::ResetInput() { ForgetValidation(Validation(), nullptr); }

// --- Mouse and messages -----------------------------------------------------------------

void Tkxcheckcombo::MouseMove(TShiftState shift, int x, int y) {
  // A drag that began in the edit holds the mouse capture, so the list gets no mouse messages of
  // its own.
  if ((shift & ssLeft) && HandleAllocated() && GetCapture() == Handle()) ForwardDragToList(this, FPopupGrid, x, y);
  TCustomEdit::MouseMove(shift, x, y);
}

void Tkxcheckcombo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      // A multi-line edit keeps Enter and Esc for itself.
      TCustomEdit::Dispatch(message);
      message.Result |= DLGC_WANTALLKEYS;
      return;
    case WM_SIZE:
      TCustomEdit::Dispatch(message);
      LayoutButton();
      return;
    case WM_PAINT:
      TCustomEdit::Dispatch(message);
      // Painted after the base, or the edit would cover the count.
      PaintValidCount(this, FOverlayCanvas, IntToStr(ValidateCount), kCheckComboButtonInset);
      return;
    case WM_SETFOCUS:
      TCustomEdit::Dispatch(message);
      FDescriptionLabel->Hide();
      return;
    case WM_KILLFOCUS:
      TCustomEdit::Dispatch(message);
      // Closes first, since ShowDescription reads the marks that Update settles.
      CloseUp();
      ShowDescription("  ");
      return;
    case CM_ENTER:
      SelectAll();
      TCustomEdit::Dispatch(message);
      Invalidate();
      return;
    case CM_EXIT:
      HandleExit(message);
      return;
    case WM_LBUTTONUP:
      ReleaseCapture();
      TCustomEdit::Dispatch(message);
      return;
    case WM_MOUSEWHEEL:
      TCustomEdit::Dispatch(message);
      // The wheel message goes to the focused edit. Testing the handle avoids creating the list's
      // window just for this.
      if (FPopupGrid->HandleAllocated()) SendMessage(FPopupGrid->Handle(), WM_MOUSEWHEEL, message.WParam, message.LParam);
      return;
    case CM_HINTSHOW:
      // A nonzero result suppresses the hint while the list is open.
      message.Result = ListVisible() ? 1 : 0;
      return;
    case CM_CANCELMODE: {
      // LParam carries the control that caused the message; this control's own parts, and drop
      // buttons in general, leave the list open.
      const auto* sender = reinterpret_cast<const TControl*>(message.LParam);
      const bool ours = sender == this || sender == FButtonPanel || sender == FDropButton || sender == FPopupGrid ||
                        dynamic_cast<const TComboButton*>(sender) != nullptr;
      if (!ours) CloseUp();
      return;
    }
    default:
      TCustomEdit::Dispatch(message);
  }
}
