// The monitor window the task hands to its host: four counts over this run's
// report records, brought up to date after every cycle.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/ExtCtrls.h"

class TStringList;

struct TMonitorCounts {
  int Sample = 0;     // report records
  int Unuse = 0;      // not quoting to the rules (l_unentrust_time above 0)
  int Stop = 0;       // neither unquoted nor quoted time: auction or suspended
  int Effective = 0;  // the rest
  bool operator==(const TMonitorCounts&) const = default;
};

// Counts over a list of TAddReportRecord objects.
TMonitorCounts CountReports(const TStringList& ReportList);

class TFrmMonitor : public TForm {
 public:
  explicit TFrmMonitor(TComponent* AOwner);

  // Called on the loop thread: counts the records at once and has the
  // captions set on the thread that owns the window, waiting until they are.
  void UpdateCounts(const TStringList& ReportList);

  TPanel* Panel1;
  TLabel* Label1;
  TLabel* lblSampleCount;
  TLabel* Label5;
  TLabel* lblUnuseCount;
  TLabel* Label3;
  TLabel* lblStopCount;
  TLabel* Label4;
  TLabel* lblEffectiveCount;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void ShowCounts(const TMonitorCounts& counts);
};
