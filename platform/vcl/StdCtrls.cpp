/*
 * Turns messages, mouse presses and keys into the state changes and events of labels, buttons,
 * edits, check boxes and list boxes. Dispatch takes dialog and control messages, DefaultHandler
 * the keys, MouseDown and MouseUp the clicks, and these paths meet in shared methods such as
 * Click, Toggle, Replace and SetItemIndex. An edit keeps its selection as two byte offsets into
 * GBK text, an anchor that stays and a caret that moves. A list box holds its items in a
 * TItemStrings, whose callback keeps the selected index on its item.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/rtl/Gbk.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ItemStrings.h"

namespace {

// The caption as shown: "&&" is one "&", a single "&" marks the next
// character and is not shown.
std::string DisplayText(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    // The character after an ampersand is copied whatever it is, so "R&&D &File" gives "R&D File".
    // An ampersand at the very end marks nothing and is dropped.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    else if (caption[i] == '&') continue;
    out += caption[i];
  }
  return out;
}

}  // namespace

// The first single "&" decides and later ones are not looked at; "&&" pairs are stepped over. For
// "A&&B &Copy" both c and C match, b does not.
bool IsAccel(char key, const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    // The casts are needed because toupper is undefined for negative values, which GBK bytes are
    // where char is signed.
    return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(static_cast<unsigned char>(key));
  }
  return false;
}

// --- TCustomLabel -----------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize) return;
  // Measured without the accelerator mark: "&Name" counts as four characters, 24 px wide.
  const SIZE size = FontModelTextExtent(Font(), DisplayText(Caption()));
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TCustomLabel::TextChanged() { AdjustBounds(); }

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TCustomLabel::Paint() {
  TCanvas& canvas = Canvas();
  if (!Transparent) {
    canvas.Brush().Color = Color();
    canvas.Brush().Style = TBrushStyle::bsSolid;
    canvas.FillRect(ClientRect());
  }
  const std::string text = DisplayText(Caption());
  const int width = canvas.TextWidth(text);
  int x = 0;
  // A text wider than the label gets a negative x and loses its left part: 80 px in a width of 60
  // starts at -20 when right-justified, at -10 when centred.
  if (Alignment == TAlignment::taRightJustify) x = ClientWidth() - width;
  if (Alignment == TAlignment::taCenter) x = (ClientWidth() - width) / 2;
  // A clear brush keeps the text from painting a background of its own, which matters when the
  // label is transparent.
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.TextOut(x, 0, text);
}

void TCustomLabel::SetFocusControl(TWinControl* control) {
  // The old target is released before the new one is registered. The registration is what lets
  // Notification reset the pointer when the target is destroyed, so that Dispatch does not use a
  // dead control.
  if (FFocusControl) RemoveFreeNotification(FFocusControl);
  FFocusControl = control;
  if (control) control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::Dispatch(TMessage& message) {
  // A label takes no focus itself, so its accelerator hands the focus to FFocusControl. Result 1
  // marks the character as used; if a condition fails, the message goes on to the base class.
  if (message.Msg == CM_DIALOGCHAR && FFocusControl && Enabled() &&
      IsAccel(static_cast<char>(message.WParam), Caption()) && FFocusControl->CanFocus()) {
    FFocusControl->SetFocus();
    message.Result = 1;
    return;
  }
  TGraphicControl::Dispatch(message);
}

// --- TButton ----------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  // The control raises its own clicks, from MouseUp, the space key and dialog keys. Left on, the
  // base class's mouse clicks could make one press count twice.
  ControlStyle &= ~csClickEvents;
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
  // The form's result is set before the click event runs, so a handler can still change it, for
  // example back to 0 to keep a dialog open.
  if (ModalResult != 0)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  TWinControl::Click();
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) FPressed = true;
  TWinControl::MouseDown(button, shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Press and release must both fall on the button: dragging off before letting go cancels the
  // click, and a release without an earlier press here does nothing.
  const bool clicked = button == TMouseButton::mbLeft && FPressed && x >= 0 && y >= 0 && x < Width() && y < Height();
  if (button == TMouseButton::mbLeft) FPressed = false;
  // The notification code travels in the high word, where Dispatch reads it. Mouse and space key
  // thus take the same way to Click as a CN_COMMAND sent from elsewhere.
  if (clicked) Perform(CN_COMMAND, static_cast<WPARAM>(BN_CLICKED) << 16);
  TWinControl::MouseUp(button, shift, x, y);
}

void TButton::DefaultHandler(TMessage& message) {
  if (message.Msg == WM_KEYUP && message.WParam == VK_SPACE) {
    Perform(CN_COMMAND, static_cast<WPARAM>(BN_CLICKED) << 16);
    return;
  }
  TWinControl::DefaultHandler(message);
}

void TButton::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CN_COMMAND:
      if (((message.WParam >> 16) & 0xFFFF) == BN_CLICKED) Click();
      return;
    case CM_DIALOGKEY: {
      const auto key = static_cast<int>(message.WParam);
      TCustomForm* form = GetParentForm(this);
      TWinControl* focused = form ? form->ActiveControl() : nullptr;
      // Enter presses the focused button, else the default one.
      const bool active = dynamic_cast<TButton*>(focused) ? focused == this : Default;
      // Default counts only while the focus is not on a button, so Enter on a focused Cancel
      // button does not press the default one as well. Escape goes by Cancel alone, wherever the
      // focus is. Result stays untouched when the key is not taken.
      if (((key == VK_RETURN && active) || (key == VK_ESCAPE && Cancel)) && KeyboardShiftState() == 0 &&
          CanFocus()) {
        Click();
        message.Result = 1;
      }
      return;
    }
    case CM_DIALOGCHAR:
      // The accelerator clicks without moving the focus, unlike that of a check box.
      if (IsAccel(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
        Click();
        message.Result = 1;
      }
      return;
    default:
      TWinControl::Dispatch(message);
  }
}

// --- TCustomEdit ------------------------------------------------------------

namespace {

std::string ApplyCase(const std::string& text, TEditCharCase charCase) {
  if (charCase == TEditCharCase::ecNormal) return text;
  return charCase == TEditCharCase::ecUpperCase ? AnsiUpperCase(text) : AnsiLowerCase(text);
}

// The longest head of text, at most room bytes, that ends on a character boundary.
std::string FitBytes(const std::string& text, size_t room) {
  // Steps by whole characters, so a double-byte one is never halved: two of them, 4 bytes, with
  // room for 3 give the first one only.
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = NextCharIndex(text, end);
    if (next > room) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
}

// Walks from the start of the text because a GBK trail byte cannot be told from other bytes by its
// value alone. A position inside a double-byte character falls back to its start, one outside the
// text to the nearer end.
int TCustomEdit::ClampToChar(int position) const {
  const std::string& text = Text();
  position = std::clamp(position, 0, static_cast<int>(text.size()));
  int i = 0;
  while (i < position) {
    const int next = static_cast<int>(NextCharIndex(text, static_cast<size_t>(i)));
    if (next > position) break;
    i = next;
  }
  return i;
}

// One byte back may land inside a double-byte character, and the clamp then finds its start: with
// such a character in bytes 2 and 3, position 4 goes to 3 and then to 2. Position 0 stays 0.
int TCustomEdit::PreviousCharStart(int position) const { return ClampToChar(position - 1); }

int TCustomEdit::NextCharEnd(int position) const {
  const std::string& text = Text();
  if (position >= static_cast<int>(text.size())) return static_cast<int>(text.size());
  return static_cast<int>(NextCharIndex(text, static_cast<size_t>(position)));
}

// The caret may lie before the anchor, as after Shift+Left, so the start is the smaller of the
// two.
int TCustomEdit::SelStart() const { return std::min(FAnchor, FCaret); }
int TCustomEdit::SelLength() const { return std::abs(FCaret - FAnchor); }

void TCustomEdit::SetSelStart(int position) { FAnchor = FCaret = ClampToChar(position); }

void TCustomEdit::SetSelLength(int length) {
  // SelStart reads both ends, so the start is fixed in the anchor before the caret moves. A
  // negative length counts as 0.
  FAnchor = SelStart();
  FCaret = ClampToChar(FAnchor + std::max(length, 0));
}

std::string TCustomEdit::SelText() const {
  return Text().substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

void TCustomEdit::SetSelText(const std::string& text) { Replace(text, false); }

void TCustomEdit::SelectAll() {
  FAnchor = 0;
  FCaret = static_cast<int>(Text().size());
}

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::ClearSelection() {
  if (SelLength() > 0) Replace("", false);
}

void TCustomEdit::CopyToClipboard() {
  // An empty selection leaves the clipboard as it was instead of emptying it.
  if (PasswordChar == 0 && SelLength() > 0) SetClipboardText(SelText());
}

void TCustomEdit::CutToClipboard() {
  if (ReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  if (ReadOnly) return;
  std::string text = GetClipboardText();
  // Without a line break the search gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find_first_of("\r\n"));  // one line only
  Replace(text, true);
}

// Replaces the selection; typed text that does not fit MaxLength is cut to
// what fits.
void TCustomEdit::Replace(const std::string& text, bool byUser) {
  const int start = SelStart();
  const int length = SelLength();
  std::string insert = ApplyCase(text, CharCase);
  const std::string& current = Text();
  if (FMaxLength > 0) {
    // Room is the limit less the bytes that stay: a limit of 10 with 9 bytes of text, 3 of them
    // selected, leaves 4. It is negative when the text already exceeds the limit, and must become
    // 0 before the cast to an unsigned type.
    const int room = FMaxLength - (static_cast<int>(current.size()) - length);
    insert = FitBytes(insert, static_cast<size_t>(std::max(room, 0)));
  }
  const std::string next = current.substr(0, static_cast<size_t>(start)) + insert +
                           current.substr(static_cast<size_t>(start + length));
  if (byUser && next != current) Modified = true;
  // The caret is placed before SetText, so that an OnChange handler run by TextChanged finds the
  // new selection. FReplacing keeps TextChanged from resetting it to 0.
  FAnchor = FCaret = start + static_cast<int>(insert.size());
  FReplacing = true;
  try {
    SetText(next);
  } catch (...) {
    // The flag must come down even when a handler throws; left up, a later SetText would keep
    // offsets that belong to the old text.
    FReplacing = false;
    throw;
  }
  FReplacing = false;
}

// A typed character that does not fit MaxLength is refused with a beep.
void TCustomEdit::InsertTyped(const std::string& character) {
  // A double-byte character must fit whole: with a limit of 5 and 4 bytes of unselected text, a
  // pair would make 6 and is refused. The selected bytes do not count, as the character replaces
  // them.
  if (FMaxLength > 0 && Text().size() - static_cast<size_t>(SelLength()) + character.size() > static_cast<size_t>(FMaxLength)) {
    MessageBeep(0);
    return;
  }
  Replace(character, true);
}

void TCustomEdit::MoveCaret(int position, bool extend) {
  // The caret moves first; an anchor left behind extends the selection, one that follows drops it.
  FCaret = ClampToChar(position);
  if (!extend) FAnchor = FCaret;
}

void TCustomEdit::TextChanged() {
  TWinControl::TextChanged();
  // Text set from outside puts the caret at the start and forgets a half-typed double-byte
  // character, whose second byte would otherwise complete it in the new text.
  if (!FReplacing) {
    FAnchor = FCaret = 0;
    FPendingLeadByte = -1;
  }
  Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::DoEnter() {
  // Selects before the base class runs its enter handling, so an enter handler can still choose
  // another selection.
  if (AutoSelect) SelectAll();
  TWinControl::DoEnter();
}

RECT TCustomEdit::EditRect() const { return FHasEditRect ? FEditRect : ClientRect(); }

void TCustomEdit::CreateWnd() {
  FHasEditRect = false;  // a new window lays out in its client area again
  TWinControl::CreateWnd();
}

void TCustomEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case EM_GETSEL:
      message.Result = MakeLParam(SelStart(), SelStart() + SelLength());
      return;
    case EM_SETSEL: {
      const auto start = static_cast<int>(static_cast<intptr_t>(message.WParam));
      const auto end = static_cast<int>(message.LParam);
      const int length = static_cast<int>(Text().size());
      // A negative value stands for the end of the text: 0 and -1 select everything, -1 and -1 put
      // the caret at the end. A start beyond the end is kept, with the caret before the anchor.
      FAnchor = ClampToChar(start < 0 ? length : start);
      FCaret = ClampToChar(end < 0 ? length : end);
      return;
    }
    case EM_SETRECTNP:
      // A null rectangle brings back the client area as the layout area.
      if (const auto* rect = reinterpret_cast<const RECT*>(message.LParam)) {
        FEditRect = *rect;
        FHasEditRect = true;
      } else {
        FHasEditRect = false;
      }
      return;
    case EM_GETRECT:
      if (auto* rect = reinterpret_cast<RECT*>(message.LParam)) *rect = EditRect();
      return;
    case EM_REPLACESEL:
      if (const char* text = reinterpret_cast<const char*>(message.LParam)) Replace(text, false);
      return;
    case EM_LIMITTEXT:
      SetMaxLength(static_cast<int>(message.WParam));
      return;
    case EM_SETREADONLY:
      ReadOnly = message.WParam != 0;
      message.Result = TRUE;
      return;
    case WM_GETDLGCODE:
      message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_COPY:
      CopyToClipboard();
      return;
    case WM_CUT:
      CutToClipboard();
      return;
    case WM_PASTE:
      PasteFromClipboard();
      return;
    case WM_CLEAR:
      // ClearSelection does not look at ReadOnly, so it is tested here; the cut and paste methods
      // test it themselves.
      if (!ReadOnly) ClearSelection();
      return;
    default:
      TWinControl::Dispatch(message);
  }
}

void TCustomEdit::DefaultHandler(TMessage& message) {
  if (message.Msg == WM_CHAR) {
    const auto c = static_cast<unsigned char>(message.WParam);
    // A double-byte character arrives as two WM_CHAR messages. The lead byte is held back until
    // the second one comes, so that the text never contains half a character. If that is no trail
    // byte, the lead byte is dropped and the new byte handled as an ordinary key.
    if (FPendingLeadByte >= 0) {
      const std::string pair{static_cast<char>(FPendingLeadByte), static_cast<char>(c)};
      FPendingLeadByte = -1;
      if (IsDBCSTrailByte(c)) {
        InsertTyped(pair);
        return;
      }
    }
    switch (c) {
      // Ctrl+C, Ctrl+V and Ctrl+X arrive as these control characters.
      case 3: Perform(WM_COPY); return;
      case 22: Perform(WM_PASTE); return;
      case 24: Perform(WM_CUT); return;
      case VK_BACK:
        if (ReadOnly) return;
        // With nothing selected, the anchor steps back over the previous character, which makes
        // that character the selection to delete. At the start of the text the selection stays
        // empty and nothing happens.
        if (SelLength() == 0) FAnchor = PreviousCharStart(FCaret);
        if (SelLength() > 0) Replace("", true);
        return;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) return;
    if (ReadOnly) return;
    if (IsDBCSLeadByte(c)) {
      FPendingLeadByte = c;
      return;
    }
    InsertTyped(std::string(1, static_cast<char>(c)));
    return;
  }
  if (message.Msg == WM_KEYDOWN) {
    // GetKeyState sets the top bit of its short result while the key is down, which makes it
    // negative.
    const bool extend = GetKeyState(VK_SHIFT) < 0;
    switch (static_cast<int>(message.WParam)) {
      case VK_LEFT: MoveCaret(PreviousCharStart(FCaret), extend); return;
      case VK_RIGHT: MoveCaret(NextCharEnd(FCaret), extend); return;
      case VK_HOME: MoveCaret(0, extend); return;
      case VK_END: MoveCaret(static_cast<int>(Text().size()), extend); return;
      case VK_DELETE:
        if (ReadOnly) return;
        // The mirror of backspace: the caret steps over the next character to select it, and at
        // the end of the text nothing is deleted.
        if (SelLength() == 0) FCaret = NextCharEnd(FCaret);
        if (SelLength() > 0) Replace("", true);
        return;
      default:
        break;
    }
  }
  TWinControl::DefaultHandler(message);
}

// --- TCustomCheckBox --------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TWinControl(owner) {
  ControlStyle &= ~csClickEvents;
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::SetState(TCheckBoxState state) {
  // Without this return, setting the same state again would raise Click. A real change raises it
  // whether it comes from code or from the user.
  if (state == FState) return;
  FState = state;
  Invalidate();
  Click();
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it a box that code
// has set to grayed goes to checked and does not come back to grayed.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case TCheckBoxState::cbUnchecked:
      SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
  }
}

void TCustomCheckBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) FPressed = true;
  TWinControl::MouseDown(button, shift, x, y);
}

void TCustomCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  const bool clicked = button == TMouseButton::mbLeft && FPressed && x >= 0 && y >= 0 && x < Width() && y < Height();
  if (button == TMouseButton::mbLeft) FPressed = false;
  if (clicked) Toggle();
  TWinControl::MouseUp(button, shift, x, y);
}

void TCustomCheckBox::DefaultHandler(TMessage& message) {
  if (message.Msg == WM_KEYUP && message.WParam == VK_SPACE) {
    Toggle();
    return;
  }
  TWinControl::DefaultHandler(message);
}

void TCustomCheckBox::Dispatch(TMessage& message) {
  if (message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // Toggles only if the focus has really arrived; the character counts as used either way.
    if (Focused()) Toggle();
    message.Result = 1;
    return;
  }
  TWinControl::Dispatch(message);
}

// --- TCustomListBox ---------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* owner)
    : TCustomControl(owner),
      FItems(std::make_unique<TItemStrings>([this] { return FSorted; },
                                            [this](TItemStrings::TChange change, int index) {
                                              // Runs after each reported change of the items:
                                              // deleting item 0 while item 2 is selected leaves 1,
                                              // the same entry. The index is assigned directly,
                                              // without SetItemIndex, so the list does not scroll
                                              // to it.
                                              FItemIndex = TItemStrings::Follow(FItemIndex, change, index);
                                              if (change == TItemStrings::TChange::Cleared) FTopIndex = 0;
                                              ItemsChanged();
                                            })) {
  ControlStyle &= ~csClickEvents;
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
}

// Defined here, where TItemStrings is a complete type, as deleting the items requires.
TCustomListBox::~TCustomListBox() = default;

TStrings& TCustomListBox::Items() { return *FItems; }
const TStrings& TCustomListBox::Items() const { return *FItems; }
int TCustomListBox::Count() const { return FItems->Count(); }
void TCustomListBox::Clear() { FItems->Clear(); }

TItemFlags& TCustomListBox::Flags(int index) { return FItems->At(index).Flags; }
const TItemFlags& TCustomListBox::Flags(int index) const { return FItems->At(index).Flags; }

void TCustomListBox::SetItemIndex(int index) {
  // An index out of range clears the selection instead of raising an error.
  if (index < -1 || index >= Count()) index = -1;
  if (index == FItemIndex) return;
  FItemIndex = index;
  // Keep the selected item in view.
  const int rows = std::max(1, ClientHeight() / std::max(1, ItemHeight));
  // Scrolls no further than needed: with 5 rows and top item 0, selecting item 7 makes 3 the top
  // item, so that 7 fills the last row. Clearing the selection does not scroll.
  if (index >= 0 && index < FTopIndex) FTopIndex = index;
  if (index >= FTopIndex + rows) FTopIndex = index - rows + 1;
  Invalidate();
}

void TCustomListBox::SetTopIndex(int index) {
  // The inner max keeps the upper bound at 0 for an empty list; clamp needs bounds in order.
  FTopIndex = std::clamp(index, 0, std::max(0, Count() - 1));
  Invalidate();
}

void TCustomListBox::SetSorted(bool sorted) {
  if (sorted == FSorted) return;
  FSorted = sorted;
  // Sorting reports Cleared, so the selection and scroll position are reset. Switching it off
  // keeps the present order.
  if (sorted) FItems->Sort();
}

int TCustomListBox::ItemAtPos(POINT point, bool existing) const {
  if (point.x < 0 || point.x >= ClientWidth() || point.y < 0) return -1;
  // With top item 2 and 16 px rows, y = 40 gives 2 + 2 = 4. The max guards against division by
  // zero. Below the last item the result is -1, or Count() when the caller accepts a place after
  // the end.
  const int index = FTopIndex + point.y / std::max(1, ItemHeight);
  if (index < Count()) return index;
  return existing ? -1 : Count();
}

RECT TCustomListBox::ItemRect(int index) const {
  const int top = (index - FTopIndex) * ItemHeight;
  return RECT{0, top, ClientWidth(), top + ItemHeight};
}

void TCustomListBox::ItemsChanged() {
  if (FItemIndex >= Count()) FItemIndex = -1;
  Invalidate();
}

void TCustomListBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  if (Style == TListBoxStyle::lbOwnerDrawFixed && OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  Canvas().FillRect(rect);
  Canvas().TextOut(rect.left + 2, rect.top, Items().Strings(index));
}

void TCustomListBox::Paint() {
  Canvas().Brush().Color = Color();
  Canvas().FillRect(ClientRect());
  for (int i = FTopIndex; i < Count(); ++i) {
    const RECT rect = ItemRect(i);
    // Stops at the first row wholly below the client area, so one cut off by the edge is still
    // drawn.
    if (rect.top >= ClientHeight()) break;
    TOwnerDrawState state = 0;
    if (i == FItemIndex) state |= odSelected;
    if (i == FItemIndex && Focused()) state |= odFocused;
    if (!Enabled() || !Flags(i).Enabled) state |= odDisabled;
    const bool selected = (state & odSelected) != 0;
    // Set anew for each row before DrawItem, since an owner-draw handler relies on these colours
    // and may have changed them for the row before.
    Canvas().Brush().Color = selected ? clHighlight : Color();
    Canvas().Font().SetColor(selected ? clHighlightText : Font().Color());
    DrawItem(i, rect, state);
  }
}

void TCustomListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) {
    const int index = ItemAtPos(POINT{x, y}, true);
    // Click is raised even when the item was already selected, unlike with the keys, where only a
    // new index raises it.
    if (index >= 0) {
      SetItemIndex(index);
      Click();
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomListBox::Dispatch(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  TCustomControl::Dispatch(message);
}

void TCustomListBox::DefaultHandler(TMessage& message) {
  if (message.Msg == WM_KEYDOWN && Count() > 0) {
    const int rows = std::max(1, ClientHeight() / std::max(1, ItemHeight));
    int index = FItemIndex;
    switch (static_cast<int>(message.WParam)) {
      // From no selection, -1, both Up and Down go to item 0, and Page Down goes to item rows or
      // the last one if the list is shorter. The Count() test above keeps Count() - 1 from being
      // negative.
      case VK_UP: index = std::max(0, index - 1); break;
      case VK_DOWN: index = std::min(Count() - 1, index + 1); break;
      case VK_HOME: index = 0; break;
      case VK_END: index = Count() - 1; break;
      case VK_PRIOR: index = std::max(0, index - rows); break;
      case VK_NEXT: index = std::min(Count() - 1, std::max(index, 0) + rows); break;
      default: TCustomControl::DefaultHandler(message); return;
    }
    if (index != FItemIndex) {
      SetItemIndex(index);
      Click();
    }
    return;
  }
  TCustomControl::DefaultHandler(message);
}

// --- TCheckListBox ----------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) {}

void TCheckListBox::SetChecked(int index, bool checked) {
  SetState(index, checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TCheckListBox::SetState(int index, TCheckBoxState state) {
  // Set by code, so ClickCheck is not raised; ToggleItem, which serves mouse and keyboard, raises
  // it. A bad index throws in Flags.
  Flags(index).State = state;
  Invalidate();
}

void TCheckListBox::SetItemEnabled(int index, bool enabled) {
  Flags(index).Enabled = enabled;
  Invalidate();
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::ToggleItem(int index) {
  if (!ItemEnabled(index)) return;
  // A reference into the item itself, so the assignments below change the list. It is not used
  // after ClickCheck, whose handler might delete items and leave it dangling.
  TCheckBoxState& state = Flags(index).State;
  switch (state) {
    case TCheckBoxState::cbUnchecked:
      state = AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
      break;
    case TCheckBoxState::cbChecked: state = TCheckBoxState::cbUnchecked; break;
    case TCheckBoxState::cbGrayed: state = TCheckBoxState::cbChecked; break;
  }
  Invalidate();
  ClickCheck();
}

void TCheckListBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  TCanvas& canvas = Canvas();
  // Paint has put the row's colour in the brush. The check box needs another, so the colour is
  // saved here and put back before the base class fills the rest of the row.
  const TColor itemBrush = canvas.Brush().Color;
  // Centres the 12 px box: a 16 px row gives an offset of 2, a row lower than 12 px an offset of
  // 0.
  const int top = rect.top + std::max(0, (rect.bottom - rect.top - 12) / 2);
  canvas.Brush().Color = ItemEnabled(index) ? clWindow : clBtnFace;
  canvas.Pen().Color = clBtnShadow;
  canvas.Rectangle(rect.left + 1, top, rect.left + 13, top + 12);
  if (State(index) != TCheckBoxState::cbUnchecked) {
    canvas.Pen().Color = State(index) == TCheckBoxState::cbGrayed ? clGrayText : clWindowText;
    canvas.MoveTo(rect.left + 4, top + 6);
    canvas.LineTo(rect.left + 6, top + 9);
    canvas.LineTo(rect.left + 11, top + 3);
  }
  canvas.Brush().Color = itemBrush;
  // The rectangle starts to the right of the box, so neither the default drawing nor an owner-draw
  // handler is given the box's area.
  TCustomListBox::DrawItem(index, RECT{rect.left + kCheckWidth, rect.top, rect.right, rect.bottom}, state);
}

void TCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A press on the box toggles the item first; the base class then selects it and raises Click, so
  // OnClickCheck runs before the selection has moved.
  if (button == TMouseButton::mbLeft && x < kCheckWidth) {
    const int index = ItemAtPos(POINT{x, y}, true);
    if (index >= 0) ToggleItem(index);
  }
  TCustomListBox::MouseDown(button, shift, x, y);
}

void TCheckListBox::DefaultHandler(TMessage& message) {
  // Space toggles the selected item and goes no further; with no selection it is left to the base
  // class.
  if (message.Msg == WM_CHAR && message.WParam == ' ' && ItemIndex() >= 0) {
    ToggleItem(ItemIndex());
    return;
  }
  TCustomListBox::DefaultHandler(message);
}
