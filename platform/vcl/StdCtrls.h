// Standard controls: labels, push buttons, single-line edits, check boxes
// and list boxes (with a check box per item).
//
// The editing behaviour of edits, check boxes and list boxes is that of their
// window's default procedure: it runs for a WM_CHAR or WM_KEYDOWN that the
// control's own KeyPress/KeyDown handlers (and OnKeyPress/OnKeyDown) left.
#pragma once

#include <memory>

#include "platform/vcl/Controls.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A text drawn on the parent. With AutoSize the label takes the size of its
// caption under the font model. An accelerator ("&X" in the caption) focuses
// FocusControl.
class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* owner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Transparent = false;
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* control);
  void Dispatch(TMessage& message) override;

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void AdjustBounds();
  bool FAutoSize = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
};

// True when the caption marks `key` as its accelerator ("&X", letter case ignored).
bool IsAccel(char key, const std::string& caption);

// Button notifications, reflected to the button as CN_COMMAND with the code
// in the high word of wParam.
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr WORD BN_CLICKED = 0;

// A push button. A press and release inside it, or Space, reaches it as
// CN_COMMAND/BN_CLICKED and clicks it. Enter presses the focused button or,
// when no button is focused, the default one; Esc presses the cancel button.
// A click sets the form's ModalResult to the button's.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  bool Default = false;
  bool Cancel = false;
  int ModalResult = 0;
  void Click() override;
  void Dispatch(TMessage& message) override;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DefaultHandler(TMessage& message) override;

 private:
  bool FPressed = false;
};

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// Edit messages, handled as the system's edit does. EM_SETSEL: wParam start,
// lParam end (-1: the end); EM_GETSEL: start | end << 16; EM_SETRECTNP and
// EM_GETRECT: lParam RECT*; EM_REPLACESEL: lParam text.
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECTNP = 0x00B4,
               EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5, EM_SETREADONLY = 0x00CF;
constexpr DWORD ES_MULTILINE = 0x0004;

// A single-line edit of GBK text. Positions count bytes and never fall
// inside a double-byte character; a double-byte character typed as two
// WM_CHARs goes in whole once its second byte arrives. MaxLength (bytes, 0:
// none) limits typing and pasting, not Text set by the program. Ctrl+C,
// Ctrl+X, Ctrl+V and WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR use the clipboard;
// a password edit does not copy.
class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int value) { FMaxLength = value < 0 ? 0 : value; }
  bool ReadOnly = false;
  char PasswordChar = 0;
  bool AutoSelect = true;
  bool AutoSize = true;
  TEditCharCase CharCase = TEditCharCase::ecNormal;
  // True once the user changed the text.
  bool Modified = false;

  int SelStart() const;
  void SetSelStart(int position);
  int SelLength() const;
  void SetSelLength(int length);
  std::string SelText() const;
  // Replaces the selection, as typing it would (MaxLength holds).
  void SetSelText(const std::string& text);
  void SelectAll();
  virtual void Clear();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  // The rectangle the text is laid out in; the client area unless set with
  // EM_SETRECTNP.
  RECT EditRect() const;

  TNotifyEvent OnChange;
  void Dispatch(TMessage& message) override;

 protected:
  virtual void Change();
  void TextChanged() override;
  void DoEnter() override;
  void CreateWnd() override;
  void DefaultHandler(TMessage& message) override;

 private:
  void Replace(const std::string& text, bool byUser);
  void InsertTyped(const std::string& character);
  void MoveCaret(int position, bool extend);
  int PreviousCharStart(int position) const;
  int NextCharEnd(int position) const;
  int ClampToChar(int position) const;

  int FMaxLength = 0;
  int FAnchor = 0;
  int FCaret = 0;
  int FPendingLeadByte = -1;
  bool FReplacing = false;
  bool FHasEditRect = false;
  RECT FEditRect{};
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box. A click or Space toggles it (through grayed when
// AllowGrayed); every change of State raises OnClick, also one made by the
// program.
class TCustomCheckBox : public TWinControl {
 public:
  explicit TCustomCheckBox(TComponent* owner);
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState state);
  bool Checked() const { return FState == TCheckBoxState::cbChecked; }
  void SetChecked(bool checked) { SetState(checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
  bool AllowGrayed = false;
  TAlignment Alignment = TAlignment::taRightJustify;
  void Dispatch(TMessage& message) override;

 protected:
  virtual void Toggle();
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DefaultHandler(TMessage& message) override;

 private:
  TCheckBoxState FState = TCheckBoxState::cbUnchecked;
  bool FPressed = false;
};

class TCheckBox : public TCustomCheckBox {
 public:
  using TCustomCheckBox::TCustomCheckBox;
};

// Owner-draw state of a list item.
using TOwnerDrawState = uint8_t;
constexpr TOwnerDrawState odSelected = 1, odFocused = 2, odDisabled = 4, odChecked = 8;
enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed };
using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, const RECT& rect, TOwnerDrawState state)>;

class TItemStrings;

// Per-item flags kept beside the strings of a list: what check list boxes store.
struct TItemFlags {
  TCheckBoxState State = TCheckBoxState::cbUnchecked;
  bool Enabled = true;
};

// A list of text items, one ItemHeight high each, from TopIndex down. A
// click selects the item under the mouse; Up, Down, Home and End move the
// selection. Each item is drawn by DrawItem: OnDrawItem when the style is
// owner-draw, else the text at the item's left + 2.
class TCustomListBox : public TCustomControl {
 public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;
  TStrings& Items();
  const TStrings& Items() const;
  int Count() const;
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);
  int ItemHeight = 16;
  int TopIndex() const { return FTopIndex; }
  void SetTopIndex(int index);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  TListBoxStyle Style = TListBoxStyle::lbStandard;
  // The item at a client point; -1 when none (existing: only real items,
  // else the position after the last item counts as Count).
  int ItemAtPos(POINT point, bool existing) const;
  RECT ItemRect(int index) const;
  void Clear();

  TDrawItemEvent OnDrawItem;
  void Dispatch(TMessage& message) override;

 protected:
  virtual void DrawItem(int index, RECT rect, TOwnerDrawState state);
  virtual void ItemsChanged();
  TItemFlags& Flags(int index);
  const TItemFlags& Flags(int index) const;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DefaultHandler(TMessage& message) override;

 private:
  std::unique_ptr<TItemStrings> FItems;
  int FItemIndex = -1;
  int FTopIndex = 0;
  bool FSorted = false;
};

class TListBox : public TCustomListBox {
 public:
  using TCustomListBox::TCustomListBox;
};

// A list box with a check box in front of every item (kCheckWidth pixels).
// A click on the check box, or Space, toggles the selected item's mark and
// raises OnClickCheck.
class TCheckListBox : public TCustomListBox {
 public:
  static constexpr int kCheckWidth = 14;
  explicit TCheckListBox(TComponent* owner);
  bool Checked(int index) const { return Flags(index).State == TCheckBoxState::cbChecked; }
  void SetChecked(int index, bool checked);
  TCheckBoxState State(int index) const { return Flags(index).State; }
  void SetState(int index, TCheckBoxState state);
  bool ItemEnabled(int index) const { return Flags(index).Enabled; }
  void SetItemEnabled(int index, bool enabled);
  bool AllowGrayed = false;
  TNotifyEvent OnClickCheck;

 protected:
  virtual void ClickCheck();
  void DrawItem(int index, RECT rect, TOwnerDrawState state) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DefaultHandler(TMessage& message) override;

 private:
  void ToggleItem(int index);
};

// Combo box messages, handled as the system's combo box does. CB_ERR for a
// refused index or a search that found nothing.
constexpr UINT CB_GETEDITSEL = 0x0140, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143,
               CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_RESETCONTENT = 0x014B,
               CB_FINDSTRING = 0x014C, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F,
               CB_SETITEMHEIGHT = 0x0153, CB_GETITEMHEIGHT = 0x0154, CB_GETDROPPEDSTATE = 0x0157,
               CB_FINDSTRINGEXACT = 0x0158, CB_GETDROPPEDWIDTH = 0x015F, CB_SETDROPPEDWIDTH = 0x0160;
constexpr LRESULT CB_ERR = -1;
constexpr TOwnerDrawState odComboBoxEdit = 16;

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboListWindow;

// A combo box: a text (editable in csDropDown and csSimple) and a list of
// items that drops down below it as a floating tool window. A press on the
// control (on its button in the edit styles) or F4 / Alt+Down opens the
// list, a press on one of its items selects it and closes it; Up and Down
// select the neighbouring item. A selection by the user raises OnClick, then
// OnSelect (OnChange when OnSelect is not assigned); a text typed by the user
// raises OnChange. The owner-draw styles draw through DrawItem.
class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;
  TStrings& Items();
  const TStrings& Items() const;
  int ItemIndex() const { return FItemIndex; }
  // Selects without events; in list styles Text follows.
  void SetItemIndex(int index);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  int DropDownCount = 8;
  int ItemHeight = 16;
  // Width of the dropped list; 0 follows the control.
  int DroppedWidth = 0;
  bool DroppedDown() const;
  void SetDroppedDown(bool dropped);
  // The floating list window while dropped, else none.
  TWinControl* ListWindow() const;
  int SelStart() const { return FSelStart; }
  int SelLength() const { return FSelLength; }
  void SetSelStart(int position);
  void SetSelLength(int length);
  virtual void Clear();
  // The canvas being drawn on: the control's face, or the dropped list
  // while its items are drawn.
  TCanvas& Canvas() { return *FDrawCanvas; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  void Dispatch(TMessage& message) override;

 protected:
  friend class TComboListWindow;
  virtual void DrawItem(int index, RECT rect, TOwnerDrawState state);
  virtual void DropDown();
  virtual void CloseUp();
  virtual void Change();
  virtual void Select();
  // A selection by the user: Text follows, then Click and Select.
  void UserSelect(int index);
  bool HasEdit() const { return FStyle == TComboBoxStyle::csDropDown || FStyle == TComboBoxStyle::csSimple; }
  void TextChanged() override;
  void DefaultHandler(TMessage& message) override;
  void PaintWindow() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  int FindString(int after, const std::string& prefix, bool exact) const;
  std::unique_ptr<TItemStrings> FItems;
  std::unique_ptr<TComboListWindow> FList;
  TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
  bool FSorted = false;
  int FItemIndex = -1;
  int FSelStart = 0;
  int FSelLength = 0;
  // A typed lead byte waiting for its trail byte (list styles), or -1.
  int FPendingLeadByte = -1;
  bool FUserTyping = false;
  TCanvas FCanvas;
  TCanvas* FDrawCanvas = &FCanvas;
};

class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
};
