// The filter dialog of the multi-select check combo: a filter box narrows
// the list to the entries whose code or name holds the typed text, a check
// box shows only the chosen ones, and the marks collect into the text of
// codes the combo takes over on OK. Items are "code|name".
#pragma once

#include <memory>
#include <string>

#include "controls/KxButtons.h"
#include "controls/KxCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TfrmChkcmCondition : public TForm {
 public:
  explicit TfrmChkcmCondition(TComponent* owner);
  ~TfrmChkcmCondition() override;

  TPanel* pnl1;
  TKxBitBtn* kxBtnOk;
  TKxBitBtn* kxbtnCancel;
  TKxEdit* edtInput;
  TKxCheckListBox* chkListItems;
  TKxCheckBox* chkChecked;

  // The chosen codes, each followed by the separator.
  std::string SelectedText;
  // A mark of the shown list changed since the list was last rebuilt.
  bool ChecksChanged = false;
  // Longest allowed result text; 0 or less: no limit.
  int MaxTextLength = 0;
  bool ChargeCount = false;
  int MaxCheckCount = 1000;

  // Starts a use of the dialog: the items, the combo's text and its mode
  // (comma-separated codes or single characters).
  void PrepareList(const TStrings& items, const std::string& text, bool commaMode);
  // The chosen codes in list order, comma-joined in comma mode.
  std::string GetResultText() const;
  // The full item list of the last preparation; none before the first.
  const TStringList* AllItems() const { return FAllItems.get(); }

 private:
  void edtInputChange(TObject* sender);
  void kxBtnOkClick(TObject* sender);
  void chkCheckedClick(TObject* sender);
  void chkListItemsClickCheck(TObject* sender);
  void chkListItemsKeyDown(TObject* sender, WORD& key, TShiftState shift);

  bool Chosen(const std::string& code) const;
  // The result text once extraCode is chosen as well.
  std::string ResultTextWith(const std::string& extraCode) const;
  // A just-made mark of the shown list: taken off again, with the limit's
  // message, when the result would grow beyond MaxTextLength or (with
  // ChargeCount) more than MaxCheckCount entries are marked.
  bool KeepMarkWithinLimits(int index);
  void MarkAllWithinLimits();
  void RebuildList();
  void CollectChecks();
  void AdjustLayout();

  std::unique_ptr<TStringList> FAllItems;
  std::string FSeparator;
};

// The one dialog of the process, owned by the application object; made at
// the first call.
TfrmChkcmCondition* GetConditionForm();
