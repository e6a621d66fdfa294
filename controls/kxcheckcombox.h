// Tkxcheckcombo: an edit with a drop button and a drop-down check list for
// choosing several entries of a code table. Its text lists the chosen codes:
// joined with "," in comma mode (CommaSeparated 1, e.g. 01,05,12), written
// one after the other in single-character mode (0, e.g. ACF). Text and check
// marks follow each other; closing the list, Enter and leaving the control
// rewrite the text from the marks in list order. Items are texts of fields
// separated by FMaskChar: field ValueTextIndex is the code, field 1 the name,
// field ValueSecondTextIndex (when 1 or more) a second text.
#pragma once

#include <functional>
#include <string>

#include "controls/KxCheckComboList.h"
#include "controls/KxCtrls.h"
#include "platform/vcl/StdCtrls.h"

class Tkxcheckcombo;
using TKxCheckComboCompareEvent = std::function<int(Tkxcheckcombo* list, int index1, int index2)>;

class Tkxcheckcombo : public TCustomEdit, public TKxInputCheck {
 public:
  explicit Tkxcheckcombo(TComponent* owner);
  ~Tkxcheckcombo() override;

  // Pixel width of the code column of the list; measured at each drop-down.
  int ValueWidth = 0;
  char FMaskChar = '|';
  int DropDownCount = 8;
  // Kept with the control; nothing acts on it.
  int DropDownWidth = 0;
  TNotifyEvent OnDropDown;
  // The text at the last successful validation.
  std::string SavedText;
  TCheckInputEvent OnValidate;
  // The colour given back when ReadOnly is switched off.
  TColor SavedColor;
  // Widen the list to its content.
  bool AutoGridSize = true;
  TMeasureColorEvent OnMeasureColor;
  int ValueTextIndex = 0;
  int ValueSecondTextIndex = 0;
  // Kept with the control; nothing acts on them.
  TSortType SortType = TSortType::stNone;
  TKxCheckComboCompareEvent OnCompare;
  bool CaseSensitive = false;
  bool ValueValid = false;
  // How often OnValidate ran.
  int ValidateCount = 0;
  bool ShowValidCount;
  // The last text that kept within MaxCheckCount, typed or set by code.
  std::string PreviousText;
  // Enforce MaxCheckCount.
  bool ChargeCount = false;
  int MaxCheckCount = 1000;

  TPopupGrid* PopupGrid() const { return FPopupGrid; }
  TComboButton* DropButton() const { return FDropButton; }
  TWinControl* ButtonPanel() const { return FButtonPanel; }
  TLabel* DescriptionLabel() const { return FDescriptionLabel; }
  // The canvas of the validation counter.
  TCanvas& OverlayCanvas() { return FOverlayCanvas; }
  TCanvas& CanvasGrid() { return FPopupGrid->Canvas(); }

  TStrings& Items();
  void SetItems(const TStrings& items);
  int MaxDropDownWidth() const { return FMaxDropDownWidth; }
  // 0 = no limit; a negative value counts as 0.
  void SetMaxDropDownWidth(int value);
  TKxEditMode ZEditMode() const { return FZEditMode; }
  // Switching to emNormal takes the text as the saved one.
  void SetZEditMode(TKxEditMode mode);
  bool ReadOnly() const { return FReadOnly; }
  // No changes by the user: no key, click or the filter dialog changes the
  // text or the marks; the control turns button-face grey meanwhile.
  void SetReadOnly(bool value);

  // 0: single-character codes; 1: comma-separated codes. Switches to 1, and
  // stays there, once an item's text before its first FMaskChar is longer
  // than one character, so that no mark is a substring of another. The
  // items and FMaskChar are read as they stand when the mode is asked for,
  // whatever order they were set in.
  int CommaSeparated() const;
  // The items changed: the mode is decided again when next asked for.
  void ItemCodesChanged() { FCodesDecided = false; }

  // Field ValueTextIndex of item index.
  std::string ItemValueText(int index) const;
  // Field 1, behind "(" + field ValueSecondTextIndex + ")" when there is one.
  std::string ItemDisplayText(int index) const;
  void CheckItem(int index, bool marked);
  // The first item whose code equals code exactly, or -1.
  int IndexOfValue(const std::string& code) const;
  // Every mark from the text, by the rule of the text mode.
  void SyncChecksFromText();
  // The text := the codes of the marked items in list order; a read-only
  // combo keeps the text the program gave it.
  void TextFromMarks();
  // Marks from the text, then the text from the marks.
  void Update() override;
  // Empties the text and every mark.
  void Clear() override;

  bool CheckInput() override;
  // Forgets the last validation so that the next CheckInput runs again.
  void ResetInput();

  virtual void CloseUp();
  virtual void DropDown();

  static bool ContainsDigit(const std::string& text);

  void Dispatch(TMessage& message) override;

 protected:
  void Loaded() override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Change() override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  TValidatedValue Validation();
  bool CommaMode() const { return CommaSeparated() == 1; }
  bool ItemChosen(int index) const;
  bool ListVisible() const;
  bool EntryMode() const;
  int MarkedCount() const;
  void OpenWithFirstItem();
  void MoveListSelection(int step);
  void ToggleAll(bool marked);
  void DeleteAtCaret(bool forward);
  void TypeCode(char& key);
  void ShowFilterDialog();
  void ChineseTypeAhead();
  void ShowDescription(const std::string& separator);
  void EnforceCheckCount();
  void RememberTextWithinCount();
  void FinishChange();
  bool ValidatePredecessors();
  void SetEditRect();
  void LayoutButton();
  void HandleExit(TMessage& message);

  TCanvas FOverlayCanvas;
  TPopupGrid* FPopupGrid = nullptr;
  TComboButton* FDropButton = nullptr;
  TWinControl* FButtonPanel = nullptr;
  TLabel* FDescriptionLabel = nullptr;
  int FMaxDropDownWidth = 300;
  TKxEditMode FZEditMode = TKxEditMode::emKX;
  bool FReadOnly = false;
  mutable int FCommaSeparated = 0;
  // The items and the mask character FCodesMask were looked at since the
  // items last changed.
  mutable bool FCodesDecided = false;
  mutable char FCodesMask = 0;
  // A full-width character's lead byte was taken as ","; its trail byte goes too.
  bool FFullWidthLead = false;
};
