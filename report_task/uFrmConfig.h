// The settings dialog of the task: the sampling interval (1 to 100 seconds)
// read from and written to the settings table on a connection of its own.
#pragma once

#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TADOConnection;
class TADOQuery;
class TKxButton;
class TKxSpinEdit;
class TKxWriteLog;

class TfrmConfig : public TForm {
 public:
  // Create it with CreateForm: OnCreate opens the database and reads the
  // stored interval; a failed read of the table leaves no dialog.
  explicit TfrmConfig(TComponent* AOwner);
  ~TfrmConfig() override;

  // The interval the spin edit shows now, in seconds.
  int GetInterval() const;

  TPanel* Panel1;
  TImage* Image1;
  TLabel* Label1;
  TPanel* Panel2;
  TLabel* Label2;
  TKxSpinEdit* sampleInterval;
  TLabel* Label3;
  TPanel* Panel3;
  TKxButton* btnOK;
  TKxButton* btnCancel;

  void FormCreate(TObject* Sender);
  // Saves the interval, then closes with OK.
  void btnOKClick(TObject* Sender);
  // Closes with Cancel; nothing is saved.
  void btnCancelClick(TObject* Sender);

 private:
  void CreateComponents();
  void CreateDataObjects();
  void LoadInterval();
  void SaveInterval();

  std::unique_ptr<TKxWriteLog> FLog;
  std::unique_ptr<TADOConnection> FConnection;
  std::unique_ptr<TADOQuery> FQuery;
};
