#include "controls/KxComboBox.h"

#include <algorithm>
#include <vector>

#include "controls/Gb2312Blocks.h"
#include "controls/KxValidation.h"
#include "controls/Kxutils.h"
#include "platform/rtl/Gbk.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

// Keys typed further apart than this start a new search in the list styles.
constexpr DWORD kSearchResetMs = 500;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Bytes of the character that ends at position end (two for a double-byte one).
size_t CharBytesBefore(const std::string& text, size_t end) {
  if (end == 0) return 0;
  return end >= 2 && IsTrailByte(text, end - 1) ? 2 : 1;
}

}  // namespace

// --- Pinyin initials ------------------------------------------------------------

bool MatchWithWildcard(const std::string& pattern, const std::string& text) {
  if (text.size() < pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != text[i] && pattern[i] != '_' && text[i] != '_') return false;
  return true;
}

char GbFirstLetter(unsigned char lead, unsigned char trail) { return Gb2312Level1Letter(lead, trail); }

std::string PinyinInitials(const std::string& text) {
  std::string initials;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsTrailByte(text, i)) continue;
    if (IsDBCSLeadByte(c))
      initials += i + 1 < text.size() ? GbFirstLetter(c, static_cast<unsigned char>(text[i + 1])) : '_';
    else
      initials += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
  }
  return initials;
}

// --- Construction ---------------------------------------------------------------

TCustomKxComboBox::TCustomKxComboBox(TComponent* owner) : TCustomComboBox(owner) {
  SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  ResetInput();
  ShowValidCount = ShowValidCountEnabled();
}

TCustomKxComboBox::~TCustomKxComboBox() = default;

// --- Validation -----------------------------------------------------------------

TValidatedValue TCustomKxComboBox::Validation() {
  return {*this, ZEditMode, OnValidate, ShowValidCount, SavedText, FValueValid, ValidateCount};
}

bool TCustomKxComboBox::CheckInput() {
  return ValidateValue(Validation(), Text() != SavedText, nullptr, [this] { ResetInput(); });
}

void TCustomKxComboBox::ResetInput() {
  ForgetValidation(Validation(), [this] {
    if (HasEdit())
      SetText(SavedText);
    else
      SelectWholeText(SavedText);
  });
}

void TCustomKxComboBox::Clear() {
  ResetInput();
  TCustomComboBox::Clear();
}

// The list styles show the selected item: their text follows the selection.
void TCustomKxComboBox::SelectWholeText(const std::string& text) {
  const auto& items = Items();
  int found = -1;
  for (int i = 0; i < items.Count() && found < 0; ++i)
    if (items.Strings(i) == text) found = i;
  SetItemIndex(found);
}

// --- Type-ahead -----------------------------------------------------------------

bool TCustomKxComboBox::SelectItem(const std::string& text) {
  if (text.empty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  const LRESULT prefixMatch =
      Perform(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  const int index = prefixMatch != CB_ERR ? static_cast<int>(prefixMatch) : FindItemByName(text);
  if (index < 0) return false;
  const bool changed = index != ItemIndex();
  Perform(CB_SETCURSEL, static_cast<WPARAM>(index));
  if (HasEdit()) {
    const std::string& item = Items().Strings(index);
    const std::string shown = StartsWith(item, text) ? item : text;
    SetText(shown);
    Perform(CB_SETEDITSEL, 0, MakeLParam(static_cast<int>(text.size()), static_cast<int>(shown.size())));
  } else {
    // The typed text, so the next key extends what was typed.
    SearchText = text;
  }
  if (changed) {
    Click();
    Select();
    SavedItemIndex = -1;
  }
  return true;
}

int TCustomKxComboBox::FindItemByName(const std::string& text) const {
  const std::string typed = PinyinInitials(text);
  const auto& items = Items();
  for (int i = 0; i < items.Count(); ++i) {
    const std::string& item = items.Strings(i);
    const std::string name = MaskChar == 0 ? item : ExtractField(item, 1, MaskChar);
    if (StartsWith(item, text) || StartsWith(name, text)) return i;
    if (PinyinSearch && MatchWithWildcard(typed, PinyinInitials(name))) return i;
  }
  return -1;
}

void TCustomKxComboBox::PrepareSearchText() {
  if (HasEdit()) {
    SearchText = Text();
    return;
  }
  const DWORD now = GetTickCount();
  if (now - LastKeyTime >= kSearchResetMs) SearchText.clear();
  LastKeyTime = now;
}

void TCustomKxComboBox::TypeBackspace() {
  if (HasEdit() && SelLength() > 0) {
    const int start = SelStart();
    std::string text = Text();
    text.erase(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
    SetItemIndex(-1);
    SetText(text);
    SetSelStart(start);
  } else if (HasEdit() && !Text().empty()) {
    const auto caret = static_cast<size_t>(SelStart());
    const size_t removed = CharBytesBefore(Text(), caret);
    std::string text = Text();
    text.erase(caret - removed, removed);
    SetItemIndex(-1);
    SetText(text);
    SetSelStart(static_cast<int>(caret - removed));
    SearchText = text;
  } else if (!HasEdit()) {
    SearchText.erase(SearchText.size() - CharBytesBefore(SearchText, SearchText.size()));
  }
}

// True when the key found an item and is used up.
bool TCustomKxComboBox::TypeAhead(char key) {
  if (AutoDropDown && !DroppedDown()) SetDroppedDown(true);
  std::string candidate = HasEdit() && SelLength() > 0
                              ? SearchText.substr(0, static_cast<size_t>(SelStart()))
                              : SearchText;
  candidate += key;
  MSG next{};
  if (IsDBCSLeadByte(static_cast<unsigned char>(key)) && HandleAllocated() &&
      PeekMessage(&next, Handle(), 0, 0, PM_NOREMOVE) && next.message == WM_CHAR) {
    // The trail byte waits in the queue: search for the whole character.
    candidate += static_cast<char>(next.wParam);
    if (!SelectItem(candidate)) return false;
    PeekMessage(&next, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    return true;
  }
  return SelectItem(candidate);
}

// --- Keyboard -------------------------------------------------------------------

void TCustomKxComboBox::KeyPress(char& key) {
  if (ZEditMode != TKxEditMode::emNormal && key == VK_RETURN) {
    SelectNextTabControl(this, this, true, true);
    key = 0;
  } else if (ZEditMode == TKxEditMode::emNormal && key == VK_ESCAPE) {
    SelectWholeText(SavedText);
  }
  TCustomComboBox::KeyPress(key);
  if (!AutoComplete || key == 0) return;
  PrepareSearchText();
  // The trail byte follows its lead byte on to the system combo box: alone
  // it would be searched as the first byte of another character.
  const bool trailOfPassedLead = FLeadPassedOn && IsDBCSTrailByte(static_cast<unsigned char>(key));
  FLeadPassedOn = false;
  if (trailOfPassedLead) return;
  switch (key) {
    case VK_ESCAPE:
      return;
    case VK_TAB:
      if (AutoDropDown && DroppedDown()) SetDroppedDown(false);
      return;
    case VK_BACK:
      TypeBackspace();
      key = 0;
      Change();
      return;
    default:
      if (TypeAhead(key))
        key = 0;
      else
        FLeadPassedOn = IsDBCSLeadByte(static_cast<unsigned char>(key));
  }
}

// Up and Down move the focus, never the selection.
void TCustomKxComboBox::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_UP || key == VK_DOWN) {
    SelectNextTabControl(this, this, key == VK_DOWN, true);
    key = 0;
    return;
  }
  TCustomComboBox::KeyDown(key, shift);
}

// --- Focus ----------------------------------------------------------------------

// Validates the controls in front of the combo box in the tab order; false
// when one of them failed (it has taken the focus) or another control got it.
bool TCustomKxComboBox::ValidatePredecessors() {
  return ValidateControlsBefore(this, {FrameRule(this, ZEditMode), TAtOwnPosition::FocusItAndFail});
}

// emNormal enters silently: no validation and no OnEnter.
void TCustomKxComboBox::DoEnter() {
  if (ZEditMode == TKxEditMode::emNormal) return;
  if (ValidatePredecessors()) TCustomComboBox::DoEnter();
}

void TCustomKxComboBox::DoExit() {
  TCustomComboBox::DoExit();
  if (ZEditMode == TKxEditMode::emNormal && !ValidateControl(this)) Abort();
}

// --- List -----------------------------------------------------------------------

void TCustomKxComboBox::Click() {
  TCustomComboBox::Click();
  SavedItemIndex = ItemIndex();
}

int TCustomKxComboBox::DropDownWidth() {
  if (!AutoDropDownWidth) return Width();
  if (ValueWidth == 0) ValueWidth = std::max(20, MaxFieldTextWidth(Font(), Items(), ValueTextIndex, MaskChar));
  // Room for the scroll bar when not every item fits.
  const int margin = Items().Count() > DropDownCount ? 20 : 5;
  int width = std::max(MaxFieldTextWidth(Font(), Items(), 1, MaskChar) + ValueWidth + margin, Width());
  if (MaxDropDownWidth != 0) width = std::min(width, MaxDropDownWidth);
  return width;
}

void TCustomKxComboBox::DropDown() {
  SavedItemIndex = -1;
  Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(DropDownWidth()));
  TCustomComboBox::DropDown();
}

void TCustomKxComboBox::CloseUp() {
  if (SavedItemIndex >= 0) SetItemIndex(SavedItemIndex);
  TCustomComboBox::CloseUp();
}

std::string TCustomKxComboBox::ItemText(int index) const {
  const std::string& item = Items().Strings(index);
  const std::string name = ExtractField(item, 1, MaskChar);
  std::string text =
      ValueSecondTextIndex < 1 ? name : "(" + ExtractField(item, ValueSecondTextIndex, MaskChar) + ")" + name;
  if (ShowValueText) text = ExtractField(item, ValueTextIndex, MaskChar) + "  " + text;
  return text;
}

void TCustomKxComboBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  if (index < 0 || index >= Items().Count()) return;
  if (OnMeasureColor) OnMeasureColor(this, index, state);
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  Canvas().FillRect(rect);
  Canvas().TextOut(rect.left, rect.top, ItemText(index));
}

void TCustomKxComboBox::Dispatch(TMessage& message) {
  TCustomComboBox::Dispatch(message);
  if (message.Msg == WM_PAINT) PaintValidCount(this, FOverlayCanvas, IntToStr(ValidateCount));
}
