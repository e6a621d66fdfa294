/*
 * Lays out the settings dialog in code and moves one number, the sampling interval, between its
 * spin edit and the settings store. The constructor makes the controls and hooks FormCreate to
 * OnCreate; the log, connection and query come into being when that event fires, followed at once
 * by the read of the stored value. OK writes the number before it sets the modal result, and the
 * caller then takes it from the spin edit through GetInterval.
 */
#include "report_task/uFrmConfig.h"

#include "controls/KxButtons.h"
#include "host_services/U_TranConfig.h"
#include "host_services/U_WriteLog.h"
#include "host_services/uConnectionString.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"

namespace {

// TTaskMain::LoadCollectInterval spells out the same two keys and the same default, so a change
// here must be made there too.
const char* const kTaskKey = "pelqvobreporttask";
const char* const kIntervalKey = "collectinterval";
const char* const kDefaultInterval = "1";

template <class T>
T* NewChild(TfrmConfig& form, TWinControl* parent) {
  // The form is the owner and frees the control; the parent only decides where it is shown. The
  // raw pointers kept in the members therefore need no delete.
  auto* child = new T(&form);
  child->SetParent(parent);
  return child;
}

TPanel* NewPanel(TfrmConfig& form, TAlign align, int height) {
  auto* panel = NewChild<TPanel>(form, &form);
  panel->SetAlign(align);
  panel->SetHeight(height);
  return panel;
}

TLabel* NewLabel(TfrmConfig& form, TWinControl* parent, int left, int top, const char* caption) {
  auto* label = NewChild<TLabel>(form, parent);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetCaption(caption);
  return label;
}

TKxButton* NewButton(TfrmConfig& form, TWinControl* parent, int left, const char* caption) {
  auto* button = NewChild<TKxButton>(form, parent);
  button->SetBounds(left, 8, 75, 25);
  button->SetCaption(caption);
  return button;
}

}  // namespace

TfrmConfig::TfrmConfig(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("股转精选层报表统计设置窗口");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(277);
  SetClientHeight(182);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetPosition(TPosition::poScreenCenter);
  Font().SetName("宋体");
  Font().SetCharset(GB2312_CHARSET);
  Font().SetHeight(-12);
  CreateComponents();
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
}

TfrmConfig::~TfrmConfig() {
  FLog.reset();
  FConnection.reset();
  FQuery.reset();
}

void TfrmConfig::CreateComponents() {
  Panel1 = NewPanel(*this, TAlign::alTop, 60);
  Panel1->SetColor(clWhite);
  Image1 = NewChild<TImage>(*this, Panel1);
  Image1->SetAlign(TAlign::alRight);
  Image1->SetWidth(80);
  Image1->SetHeight(58);
  Image1->Picture().SetSize(80, 58);
  Label1 = NewLabel(*this, Panel1, 8, 16, "采样时间设置");
  Label1->Font().SetName("宋体");
  Label1->Font().SetHeight(-21);

  Panel3 = NewPanel(*this, TAlign::alBottom, 42);
  // alClient fills what the other two panels leave: 182 - 60 - 42 = 80.
  Panel2 = NewPanel(*this, TAlign::alClient, 80);
  Label2 = NewLabel(*this, Panel2, 24, 32, "采集时间间隔:");
  sampleInterval = NewChild<TKxSpinEdit>(*this, Panel2);
  sampleInterval->SetBounds(112, 28, 108, sampleInterval->Height());
  // These limits match kMinInterval and kMaxInterval, to which the task clamps a stored value.
  sampleInterval->MinValue = 1;
  sampleInterval->MaxValue = 100;
  sampleInterval->SetValue(1);
  sampleInterval->SetdValue(1);
  sampleInterval->dIncrement = 1;
  sampleInterval->SetTabOrder(0);
  Label3 = NewLabel(*this, Panel2, 232, 32, "秒");

  btnOK = NewButton(*this, Panel3, 104, "确定");
  btnOK->OnClick = [this](TObject* Sender) { btnOKClick(Sender); };
  btnCancel = NewButton(*this, Panel3, 191, "取消");
  btnCancel->OnClick = [this](TObject* Sender) { btnCancelClick(Sender); };
}

void TfrmConfig::FormCreate(TObject*) {
  CreateDataObjects();
  LoadInterval();
}

// The dialog keeps a connection of its own, apart from the engine's.
void TfrmConfig::CreateDataObjects() {
  // The order matters: LoadInterval hands over both log and query, and the query needs the
  // connection.
  FLog = std::make_unique<TKxWriteLog>("pelqvobReportTaskCfg", "", 100);
  FConnection = std::make_unique<TADOConnection>(nullptr);
  FConnection->LoginPrompt = false;
  FConnection->SetConnectionString(GetConnectionString());
  FConnection->KeepConnection = true;
  FQuery = std::make_unique<TADOQuery>(nullptr);
  FQuery->SetConnection(FConnection.get());
}

void TfrmConfig::LoadInterval() {
  const std::string stored = Tran_GetConfig(kTaskKey, kIntervalKey, kDefaultInterval, FLog.get(), FQuery.get());
  // A text that is no whole number shows as 1.
  sampleInterval->SetValue(StrToIntDef(stored, 1));
}

void TfrmConfig::SaveInterval() {
  Tran_SetConfig(kTaskKey, kIntervalKey, IntToStr(sampleInterval->Value()), FLog.get(), FQuery.get());
}

void TfrmConfig::btnOKClick(TObject*) {
  // If saving throws, the modal result stays unset.
  SaveInterval();
  SetModalResult(mrOk);
}

void TfrmConfig::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

int TfrmConfig::GetInterval() const { return sampleInterval->Value(); }
