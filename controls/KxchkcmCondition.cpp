/*
 * Lets the user choose codes from a list of "code|text" items and returns them as one string.
 * PrepareList must come first: it copies the items, sets the separator and the initial choice, and
 * fills the visible list. SelectedText holds the choice while the filter hides part of the items;
 * CollectChecks carries the visible check marks into it, and RebuildList sets the marks from it
 * again. GetResultText reads the choice back in the order of the full item list. GetConditionForm
 * hands out one shared form.
 */
#include "controls/KxchkcmCondition.h"

#include <algorithm>

#include "controls/Kxutils.h"
#include "controls/uMsgBoxPublic.h"
#include "platform/rtl/Gbk.h"
#include "platform/rtl/SysUtils.h"

namespace {

TfrmChkcmCondition* ConditionForm = nullptr;

constexpr int kBaseFormWidth = 416, kBaseListWidth = 385, kBaseCancelLeft = 312, kBaseOkLeft = 232,
              kBaseCheckedLeft = 296, kBaseInputWidth = 281;

// An item such as "01|North" gives "01".
std::string CodeOf(const std::string& item) { return ExtractField(item, 0, '|'); }

// The list's item index follows the press before its check box toggles, so
// that OnClickCheck sees the item just clicked.
class TConditionCheckList : public TKxCheckListBox {
 public:
  using TKxCheckListBox::TKxCheckListBox;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    if (button == TMouseButton::mbLeft) {
      const int index = ItemAtPos(POINT{x, y}, true);
      // A press below the last item gives a negative index and leaves the current item alone.
      if (index >= 0) SetItemIndex(index);
    }
    TKxCheckListBox::MouseDown(button, shift, x, y);
  }
};

// The owner frees the control, so the plain pointer returned needs no delete. The parent is set
// before the tab order, which is a position among that parent's children.
template <class T>
T* Place(TComponent* owner, TWinControl* parent, int left, int top, int width, int height, int tabOrder) {
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  control->SetTabOrder(tabOrder);
  return control;
}

}  // namespace

TfrmChkcmCondition::TfrmChkcmCondition(TComponent* owner) : TForm(owner) {
  SetCaption("请选择过滤条件");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Font().SetName("宋体");
  Font().SetHeight(-12);
  SetClientWidth(400);
  SetClientHeight(256);

  pnl1 = new TPanel(this);
  pnl1->SetParent(this);
  pnl1->SetAlign(TAlign::alTop);
  pnl1->SetHeight(217);
  pnl1->SetTabOrder(0);

  edtInput = Place<TKxEdit>(this, pnl1, 8, 8, kBaseInputWidth, 20, 0);
  edtInput->SetKind(TKxEditKind::heString);
  edtInput->Caption = "字符串";
  edtInput->AllowEmpty = true;
  edtInput->AllowSQLWord = true;
  edtInput->CommaUsed = false;
  edtInput->SetMinLength(0);
  edtInput->SetMax(1000000000);
  edtInput->SetMinAllow(true);
  edtInput->SetMaxAllow(true);
  edtInput->SetNumericPrec(0);
  edtInput->SetZEditMode(TKxEditMode::emKX);
  edtInput->SetTabStop(true);

  chkChecked = Place<TKxCheckBox>(this, pnl1, kBaseCheckedLeft, 8, 97, 17, 1);
  chkChecked->SetCaption("只显示已选");
  chkChecked->SetZEditMode(TKxEditMode::emKX);
  chkChecked->SetTabStop(true);

  chkListItems = Place<TConditionCheckList>(this, pnl1, 8, 32, kBaseListWidth, 177, 2);
  chkListItems->ItemHeight = 12;
  chkListItems->MaskChar = '|';
  chkListItems->ValueWidth = 40;
  chkListItems->SetZEditMode(TKxEditMode::emKX);
  chkListItems->SetTabStop(true);

  kxBtnOk = Place<TKxBitBtn>(this, this, kBaseOkLeft, 224, 75, 25, 1);
  kxBtnOk->SetCaption("确定");
  kxBtnOk->ModalResult = mrOk;
  kxBtnOk->SetTabStop(true);
  kxbtnCancel = Place<TKxBitBtn>(this, this, kBaseCancelLeft, 224, 75, 25, 2);
  kxbtnCancel->SetCaption("取消");
  kxbtnCancel->ModalResult = mrCancel;
  kxbtnCancel->SetTabStop(true);

  // The handlers are attached last, so that setting up the controls above cannot run them on a
  // half-built form.
  edtInput->OnChange = [this](TObject* sender) { edtInputChange(sender); };
  kxBtnOk->OnClick = [this](TObject* sender) { kxBtnOkClick(sender); };
  chkChecked->OnClick = [this](TObject* sender) { chkCheckedClick(sender); };
  chkListItems->OnClickCheck = [this](TObject* sender) { chkListItemsClickCheck(sender); };
  chkListItems->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
    chkListItemsKeyDown(sender, key, shift);
  };
}

TfrmChkcmCondition::~TfrmChkcmCondition() {
  // Otherwise GetConditionForm would go on handing out the destroyed form.
  if (ConditionForm == this) ConditionForm = nullptr;
  // The handlers above use the components while they go.
  DestroyComponents();
}

TfrmChkcmCondition* GetConditionForm() {
  if (!ConditionForm) ConditionForm = CreateForm<TfrmChkcmCondition>(static_cast<TApplication*>(Application));
  return ConditionForm;
}

// Separators around both sides make the code match as a whole: in ",11,2," the search for ",1,"
// finds nothing, though "11" contains "1". Without comma mode FSeparator is empty and the bare
// code is searched for.
bool TfrmChkcmCondition::Chosen(const std::string& code) const {
  return FindWholeChars(FSeparator + SelectedText + FSeparator, FSeparator + code + FSeparator) != std::string::npos;
}

void TfrmChkcmCondition::PrepareList(const TStrings& items, const std::string& text, bool commaMode) {
  if (!FAllItems) FAllItems = std::make_unique<TStringList>();
  FAllItems->Assign(items);
  FSeparator = commaMode ? "," : "";
  AdjustLayout();
  // Resetting these two controls can run their handlers, which may write marks of the previous
  // list into SelectedText. The new choice is therefore assigned after them and the list rebuilt
  // last.
  edtInput->SetText("");
  chkChecked->SetChecked(false);
  // The separator at the end lets CollectChecks simply append: "1,2," plus "5," gives "1,2,5,".
  SelectedText = text + FSeparator;
  RebuildList();
}

std::string TfrmChkcmCondition::GetResultText() const { return ResultTextWith(std::string()); }

// Walks the full item list, so the result follows its order and leaves out codes that are not in
// it. extraCode is counted as chosen without touching SelectedText, which lets a limit be tried
// out first.
std::string TfrmChkcmCondition::ResultTextWith(const std::string& extraCode) const {
  std::string result;
  if (!FAllItems) return result;
  for (int i = 0; i < FAllItems->Count(); ++i) {
    const std::string code = CodeOf(FAllItems->Strings(i));
    if (Chosen(code) || (!extraCode.empty() && code == extraCode)) result += code + FSeparator;
  }
  // Each code was added with its comma, so the last one is surplus: "1,2," becomes "1,2".
  if (FSeparator == "," && !result.empty()) result.pop_back();
  return result;
}

void TfrmChkcmCondition::RebuildList() {
  chkListItems->Items().Clear();
  if (FAllItems) {
    const std::string filter = edtInput->Text();
    const bool filtered = !Trim(filter).empty();
    for (int i = 0; i < FAllItems->Count(); ++i) {
      const std::string& item = FAllItems->Strings(i);
      const std::string code = CodeOf(item);
      const bool chosen = Chosen(code);
      // An item stays if the filter text occurs in its code or in its second field.
      if (filtered && FindWholeChars(code, filter) == std::string::npos &&
          FindWholeChars(ExtractField(item, 1, '|'), filter) == std::string::npos)
        continue;
      if (chkChecked->Checked() && !chosen) continue;
      const int index = chkListItems->Items().Add(item);
      if (chosen) chkListItems->SetChecked(index, true);
    }
  }
  // The marks now equal SelectedText, so there is nothing to collect.
  ChecksChanged = false;
}

// Visits only the shown items, so codes hidden by the filter keep their state in SelectedText.
void TfrmChkcmCondition::CollectChecks() {
  for (int i = 0; i < chkListItems->Count(); ++i) {
    const std::string code = CodeOf(chkListItems->Items().Strings(i));
    // The separator put in front makes the position found equal to the code's own position in
    // SelectedText. For "1,2," and code 2, ",2," is found at 2 in ",1,2,,"; erasing two characters
    // from there leaves "1,".
    const size_t position = FindWholeChars(FSeparator + SelectedText + FSeparator, FSeparator + code + FSeparator);
    const bool marked = chkListItems->Checked(i);
    if (marked && position == std::string::npos)
      SelectedText += code + FSeparator;
    else if (!marked && position != std::string::npos)
      SelectedText.erase(position, code.size() + FSeparator.size());
  }
}

void TfrmChkcmCondition::AdjustLayout() {
  // Starts again from the base sizes, so that widening for one list does not add to that of the
  // one before.
  SetWidth(kBaseFormWidth);
  chkListItems->SetWidth(kBaseListWidth);
  kxbtnCancel->SetLeft(kBaseCancelLeft);
  kxBtnOk->SetLeft(kBaseOkLeft);
  chkChecked->SetLeft(kBaseCheckedLeft);
  edtInput->SetWidth(kBaseInputWidth);

  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  int valueWidth = 0;
  int textWidth = 0;
  for (int i = 0; i < FAllItems->Count(); ++i) {
    const std::string& item = FAllItems->Strings(i);
    valueWidth = std::max(valueWidth, canvas.TextWidth(CodeOf(item)));
    textWidth = std::max(textWidth, canvas.TextWidth(item));
  }
  chkListItems->ValueWidth = std::max(valueWidth + 8, chkListItems->ValueWidth);
  // The width counted is limited to that of 50 Chinese characters, so one very long item cannot
  // stretch the form without end.
  textWidth = std::min(textWidth, 50 * canvas.TextWidth("字"));
  const int listWidth = chkListItems->Width();
  if (textWidth <= listWidth - 30) return;
  // A text of 500 pixels in a list of 385 gives d = 145: the list grows to 530, leaving 30 pixels
  // beside the text, and the rest of the form widens or moves by the same amount.
  const int d = textWidth - listWidth + 30;
  SetWidth(Width() + d);
  chkListItems->SetWidth(listWidth + d);
  edtInput->SetWidth(edtInput->Width() + d);
  kxbtnCancel->SetLeft(kxbtnCancel->Left() + d);
  kxBtnOk->SetLeft(kxBtnOk->Left() + d);
  chkChecked->SetLeft(chkChecked->Left() + d);
}

void TfrmChkcmCondition::edtInputChange(TObject*) {
  // Rebuilding clears the list, so changed marks must reach SelectedText first or they would be
  // lost.
  if (ChecksChanged) CollectChecks();
  RebuildList();
}

// GetResultText reads SelectedText, so marks that are still only in the list are collected before
// the dialog's result is used.
void TfrmChkcmCondition::kxBtnOkClick(TObject*) { CollectChecks(); }

void TfrmChkcmCondition::chkCheckedClick(TObject*) {
  CollectChecks();
  RebuildList();
}

void TfrmChkcmCondition::chkListItemsKeyDown(TObject*, WORD& key, TShiftState shift) {
  if (key == 'A' && shift == ssCtrl) MarkAllWithinLimits();
  // Ctrl+A starts from the chosen codes: those Ctrl+D cleared are chosen no more.
  if (key == 'D' && shift == ssCtrl) CollectChecks();
  // Set for every key, since the keyboard can change marks too; collecting unchanged marks does no
  // harm.
  ChecksChanged = true;
}

void TfrmChkcmCondition::chkListItemsClickCheck(TObject*) {
  const int index = chkListItems->ItemIndex();
  // The limits come before CollectChecks, so that a refused mark is already gone when the marks
  // are collected.
  if (index >= 0 && chkListItems->Checked(index)) KeepMarkWithinLimits(index);
  CollectChecks();
  ChecksChanged = true;
}

bool TfrmChkcmCondition::KeepMarkWithinLimits(int index) {
  bool kept = true;
  const std::string code = ExtractField(chkListItems->Items().Strings(index), 0, chkListItems->MaskChar);
  // The new code may not be in SelectedText yet, so the length is worked out as if it were. With
  // "01,02" chosen, adding "03" gives "01,02,03", 8 bytes, which a limit of 7 refuses. A
  // MaxTextLength of 0 sets no limit.
  if (MaxTextLength > 0 && static_cast<int>(ResultTextWith(code).size()) > MaxTextLength) {
    chkListItems->SetChecked(index, false);
    kept = false;
    Application->MessageBox("控件选中总长度最长不允许超过" + IntToStr(MaxTextLength) + ",请减少选中项!",
                            Application->Title);
  }
  if (ChargeCount) {
    int marked = 0;
    for (int i = 0; i < chkListItems->Count(); ++i) {
      if (chkListItems->Checked(i)) ++marked;
      if (marked > MaxCheckCount) {
        const std::string message = "选择项不允许超过" + IntToStr(MaxCheckCount) + "项";
        ShowPromptBox(message.c_str(), "提示", MB_ICONINFORMATION | MB_TOPMOST);
        // Takes back the mark just made at index, not the one at which the count ran over.
        chkListItems->SetChecked(index, false);
        kept = false;
        break;
      }
    }
  }
  return kept;
}

// The list has just marked every shown item. They are taken back to the
// chosen ones and marked again in list order, each as a click would, until
// the first a limit refuses.
void TfrmChkcmCondition::MarkAllWithinLimits() {
  for (int i = 0; i < chkListItems->Count(); ++i)
    chkListItems->SetChecked(i, Chosen(CodeOf(chkListItems->Items().Strings(i))));
  for (int i = 0; i < chkListItems->Count(); ++i) {
    if (chkListItems->Checked(i)) continue;
    chkListItems->SetChecked(i, true);
    if (!KeepMarkWithinLimits(i)) break;
    // Collected after each mark, so that the length check for the next item includes this one.
    CollectChecks();
  }
}
