#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "controls/KxButtons.h"
#include "peers/host/hostdb/HostDatabase.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestDriver.h"
#include "report_task/uFrmConfig.h"
#include "tests/host_services/hostdata/HostWindowFixture.h"

namespace {

// The host hands over the connection string of a fresh host database.
class FrmConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    FPath = "/tmp/kx_frmconfig_test_" + IntToStr(getpid()) + ".db";
    Host.BufferText = CreateHostDatabase(FPath);
  }
  void TearDown() override { std::remove(FPath.c_str()); }

  void Exec(const std::string& sql) {
    TADOQuery query(nullptr);
    query.SetConnectionString(HostConnectionString(FPath));
    query.SQL().SetText(sql);
    query.ExecSQL();
  }
  void Store(const std::string& value) {
    Exec("insert into topconfigure values (-1, 1000, 'pelqvobreporttask', 'collectinterval', '" + value + "', '1')");
  }
  // The stored values of the interval, ";" after each.
  std::string Stored() {
    TADOQuery query(nullptr);
    query.SetConnectionString(HostConnectionString(FPath));
    query.SQL().SetText(
        "select vc_key_value from topconfigure where vc_key_no1 = 'pelqvobreporttask' and vc_key_no2 = "
        "'collectinterval'");
    query.Open();
    std::string values;
    for (; !query.Eof(); query.Next()) values += query.Fields(0).AsString() + ";";
    return values;
  }
  std::unique_ptr<TfrmConfig> NewDialog() { return std::unique_ptr<TfrmConfig>(CreateForm<TfrmConfig>(nullptr)); }

  // Shows the dialog modally, types the interval and presses the button.
  int Answer(TfrmConfig& dialog, const std::string& typed, TKxButton* TfrmConfig::*button) {
    Driver.AnswerModal([&](TCustomForm& form) {
      dialog.sampleInterval->SetFocus();
      dialog.sampleInterval->SelectAll();
      Driver.TypeText(typed);
      Driver.Click(form, TTestDriver::CenterOf(*(dialog.*button)));
    });
    return dialog.ShowModal();
  }

  TTestDriver Driver;
  THostWindow Host;
  std::string FPath;
};

TEST_F(FrmConfigTest, TheStoredIntervalIsShownWithinOneToHundred) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{nullptr, "1"}, {"30", "30"}, {"abc", "1"}, {"500", "100"}, {"0", "1"}, {"-3", "1"}};
  for (const auto& c : cases) {
    Exec("delete from topconfigure");
    if (c.stored) Store(c.stored);
    auto dialog = NewDialog();
    EXPECT_EQ(dialog->sampleInterval->Text(), c.shown) << (c.stored ? c.stored : "(none)");
    EXPECT_EQ(IntToStr(dialog->GetInterval()), c.shown);
  }
}

TEST_F(FrmConfigTest, OkStoresTheInterval) {
  auto dialog = NewDialog();
  EXPECT_EQ(Answer(*dialog, "30", &TfrmConfig::btnOK), mrOk);
  EXPECT_EQ(Stored(), "30;");
  EXPECT_EQ(dialog->GetInterval(), 30);
  EXPECT_EQ(Answer(*dialog, "45", &TfrmConfig::btnOK), mrOk);
  EXPECT_EQ(Stored(), "45;");
  EXPECT_EQ(NewDialog()->GetInterval(), 45);
}

TEST_F(FrmConfigTest, CancelStoresNothingAndKeepsTheChangedValueShown) {
  Store("5");
  auto dialog = NewDialog();
  EXPECT_EQ(Answer(*dialog, "40", &TfrmConfig::btnCancel), mrCancel);
  EXPECT_EQ(Stored(), "5;");
  EXPECT_EQ(dialog->GetInterval(), 40);
}

TEST_F(FrmConfigTest, AnUnreadableSettingsTableLeavesNoDialog) {
  Exec("drop table topconfigure");
  EXPECT_THROW(NewDialog(), Exception);
}

}  // namespace
