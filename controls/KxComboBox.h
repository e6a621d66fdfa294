// The validated combo box of code-table items: each item is a text of fields
// split by MaskChar, field 0 the code and field 1 the name. Texts are GBK bytes.
#pragma once

#include <functional>
#include <string>

#include "controls/KxCtrls.h"
#include "platform/vcl/StdCtrls.h"

// True when text is at least as long as pattern and every byte of pattern
// equals the byte of text at its position, or either of them is "_".
bool MatchWithWildcard(const std::string& pattern, const std::string& text);
// The upper-case first pinyin letter of a GB2312 level-1 character, "_" for
// any other byte pair.
char GbFirstLetter(unsigned char lead, unsigned char trail);
// Single-byte characters as they are (letters upper-cased), each double-byte
// character as its GbFirstLetter.
std::string PinyinInitials(const std::string& text);

// A drop-down list that draws each item as its code, two spaces and its
// name, selects by typed code, name or (with PinyinSearch) pinyin initials,
// widens its list to the widest entry, moves the focus with Enter, Up and
// Down, and validates its value with OnValidate as its mode says.
class TCustomKxComboBox : public TCustomComboBox, public TKxInputCheck {
 public:
  explicit TCustomKxComboBox(TComponent* owner);
  ~TCustomKxComboBox() override;

  // Field separator of the items; 0 makes the name search use the whole item.
  char MaskChar = '|';
  // The type-ahead text collected so far.
  std::string SearchText;
  // Tick count of the last typed key (list styles).
  DWORD LastKeyTime = 0;
  // Width of the value column in the dropped list; measured once, 0 before.
  int ValueWidth = 0;
  // The text at the last successful validation.
  std::string SavedText;
  TCheckInputEvent OnValidate;
  TMeasureColorEvent OnMeasureColor;
  TKxEditMode ZEditMode = TKxEditMode::emKX;
  // Upper limit of the dropped list's width; 0: none.
  int MaxDropDownWidth = 300;
  bool AutoDropDownWidth = true;
  // Draw the value field in front of the item text.
  bool ShowValueText = true;
  // Field number of the value (the code).
  int ValueTextIndex = 0;
  // Field number of a text drawn in parentheses before the name; below 1: none.
  int ValueSecondTextIndex = 0;
  int ValidateCount = 0;
  bool ShowValidCount = false;
  // The item of the last click, put back when the list closes; -1: none.
  int SavedItemIndex = -1;
  // Also match the pinyin initials of the names.
  bool PinyinSearch = false;
  // The type-ahead is on; the first typed key opens the list.
  bool AutoComplete = true;
  bool AutoDropDown = false;

  bool ValueValid() const { return FValueValid; }
  TCanvas& OverlayCanvas() { return FOverlayCanvas; }

  // Runs OnValidate when the text changed since the last successful check;
  // a refusal takes the focus back (and, outside emNormal, forgets SavedText).
  bool CheckInput() override;
  // emNormal: back to SavedText; other modes: the next check runs again.
  void ResetInput();
  void Clear() override;
  // Selects the item for a typed text: by prefix of the whole item, else by
  // FindItemByName. False when nothing matched.
  bool SelectItem(const std::string& text);
  // The first item that begins with text or whose name does (or, with
  // PinyinSearch, whose name's initials match); -1 when none.
  int FindItemByName(const std::string& text) const;

  void Click() override;
  // Paints the validation counter over the face.
  void Dispatch(TMessage& message) override;

 protected:
  void DrawItem(int index, RECT rect, TOwnerDrawState state) override;
  void KeyPress(char& key) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  void DropDown() override;
  void CloseUp() override;

 private:
  TValidatedValue Validation();
  std::string ItemText(int index) const;
  void SelectWholeText(const std::string& text);
  void PrepareSearchText();
  void TypeBackspace();
  bool TypeAhead(char key);
  int DropDownWidth();
  bool ValidatePredecessors();

  TCanvas FOverlayCanvas;
  bool FValueValid = false;
  // The last key was a lead byte whose search failed; it went on.
  bool FLeadPassedOn = false;
};

class TKxComboBox : public TCustomKxComboBox {
 public:
  using TCustomKxComboBox::TCustomKxComboBox;
};
