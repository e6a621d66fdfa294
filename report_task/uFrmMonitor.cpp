/*
 * Shows four totals over the report records in a small fixed window. The loop thread counts the
 * list in UpdateCounts and sends the finished numbers as a window message; Dispatch receives it
 * and ShowCounts writes the captions. The list itself is read on the calling thread only.
 */
#include "report_task/uFrmMonitor.h"

#include "host_services/uHostProtocol.h"
#include "platform/rtl/SysUtils.h"
#include "report_task/uRecordDeclare.h"

namespace {

TLabel* NewLabel(TFrmMonitor& form, TWinControl* parent, const char* name, int left, int top, const char* caption) {
  auto* label = new TLabel(&form);
  label->SetName(name);
  label->SetParent(parent);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetCaption(caption);
  return label;
}

}  // namespace

TMonitorCounts CountReports(const TStringList& ReportList) {
  TMonitorCounts counts;
  counts.Sample = ReportList.Count();
  for (int i = 0; i < ReportList.Count(); ++i) {
    // The cast is unchecked, so the list must hold TAddReportRecord objects and nothing else.
    const auto& record = *static_cast<const TAddReportRecord*>(ReportList.Objects(i));
    if (record.l_unentrust_time > 0) ++counts.Unuse;
    if (record.l_unentrust_time == 0 && record.l_quoted_time == 0) ++counts.Stop;
  }
  // The two tests above exclude each other, one needing an unquoted time above 0 and the other
  // exactly 0, so no record is subtracted twice. Ten records, two with unquoted time and three
  // with both times 0, leave 10 - 2 - 3 = 5.
  counts.Effective = counts.Sample - counts.Unuse - counts.Stop;
  return counts;
}

TFrmMonitor::TFrmMonitor(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("ETF做市报表数据监控窗口");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(343);
  SetClientHeight(133);
  Font().SetName("MS Sans Serif");
  Font().SetHeight(-11);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(TAlign::alTop);
  Panel1->SetHeight(133);
  Label1 = NewLabel(*this, Panel1, "Label1", 24, 32, "采样个数：");
  lblSampleCount = NewLabel(*this, Panel1, "lblSampleCount", 104, 32, "0");
  Label5 = NewLabel(*this, Panel1, "Label5", 189, 32, "无效挂单个数：");
  lblUnuseCount = NewLabel(*this, Panel1, "lblUnuseCount", 285, 32, "0");
  Label3 = NewLabel(*this, Panel1, "Label3", 24, 75, "停牌个数：");
  lblStopCount = NewLabel(*this, Panel1, "lblStopCount", 104, 75, "0");
  Label4 = NewLabel(*this, Panel1, "Label4", 189, 75, "有效挂单个数：");
  lblEffectiveCount = NewLabel(*this, Panel1, "lblEffectiveCount", 285, 75, "0");
}

void TFrmMonitor::UpdateCounts(const TStringList& ReportList) {
  TMonitorCounts counts = CountReports(ReportList);
  // The captions belong to the window's thread; the send waits until it has
  // set them, so the counts live long enough.
  SendMessage(Handle(), WM_TASK_MONITOR_COUNTS, reinterpret_cast<WPARAM>(&counts), 0);
}

void TFrmMonitor::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_TASK_MONITOR_COUNTS) {
    // WParam carries the address of the sender's local variable, so it may be read during this
    // call but not kept.
    ShowCounts(*reinterpret_cast<const TMonitorCounts*>(Message.WParam));
    Message.Result = 0;
    return;
  }
  // Everything else must reach the base class, or the form would stop handling its ordinary
  // messages.
  TForm::Dispatch(Message);
}

void TFrmMonitor::ShowCounts(const TMonitorCounts& counts) {
  lblSampleCount->SetCaption(IntToStr(counts.Sample));
  lblStopCount->SetCaption(IntToStr(counts.Stop));
  lblUnuseCount->SetCaption(IntToStr(counts.Unuse));
  lblEffectiveCount->SetCaption(IntToStr(counts.Effective));
}
