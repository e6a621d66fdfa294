#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/KxButtons.h"
#include "peers/host/hostdb/HostDatabase.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestDriver.h"
#include "platform/vcl/TestFolder.h"
#include "report_task/uFrmConfig.h"
#include "report_task/uTaskMain.h"
#include "tests/host_services/hostdata/HostWindowFixture.h"

namespace {

// Stored texts of the interval and the value the dialog shows and the engine
// takes; a wrong one is logged by the engine.
const struct {
  const char* stored;  // nullptr: no row
  int taken;
  bool wrong;
} kStoredIntervals[] = {{nullptr, 1, false}, {"30", 30, false}, {"100", 100, false}, {"abc", 1, true},
                        {"500", 100, true},  {"0", 1, true},    {"-3", 1, true},     {"1.5", 1, true}};

// The host hands over the connection string of a fresh host database; the
// host executable sits in a folder of its own, where the logs go.
class FrmConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    FPath = TestTempFolder() + "kx_frmconfig_test.db";
    Host.BufferText = CreateHostDatabase(FPath);
    FHostFolder = NewTestSubfolder("kx_frmconfig_host");
    FSavedHostExe = GetHostExePath();
    SetHostExePath((FHostFolder / "vobhost").string());
  }
  void TearDown() override {
    SetHostExePath(FSavedHostExe);
    std::error_code ignored;
    std::filesystem::remove_all(FHostFolder, ignored);
    std::remove(FPath.c_str());
  }
  // Every line of the engine's log files.
  std::string TaskLog() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(FHostFolder / "Logs"))
      if (entry.path().filename().string().rfind("PelqvobReportLog_", 0) == 0) {
        std::ifstream in(entry.path(), std::ios::binary);
        text += std::string(std::istreambuf_iterator<char>(in), {});
      }
    return text;
  }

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
  std::filesystem::path FHostFolder;
  std::string FSavedHostExe;
};

TEST_F(FrmConfigTest, TheStoredIntervalIsShownWithinOneToHundred) {
  for (const auto& c : kStoredIntervals) {
    Exec("delete from topconfigure");
    if (c.stored) Store(c.stored);
    auto dialog = NewDialog();
    EXPECT_EQ(dialog->sampleInterval->Text(), IntToStr(c.taken)) << (c.stored ? c.stored : "(none)");
    EXPECT_EQ(dialog->GetInterval(), c.taken);
  }
}

TEST_F(FrmConfigTest, TheEngineTakesTheStoredIntervalAsTheDialogShowsItAndLogsAWrongOne) {
  for (const auto& c : kStoredIntervals) {
    Exec("delete from topconfigure");
    if (c.stored) Store(c.stored);
    {
      TTaskMain engine(nullptr);
      EXPECT_EQ(engine.Interval(), c.taken) << (c.stored ? c.stored : "(none)");
    }
    const std::string line = std::string("[TTaskMain.LoadCollectInterval]采集时间间隔设置错误:") +
                             (c.stored ? c.stored : "") + ",按" + IntToStr(c.taken) + "秒采集\r\n";
    EXPECT_EQ(TaskLog().find(line) != std::string::npos, c.wrong) << (c.stored ? c.stored : "(none)");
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

// What OK stores is what the field shows: a text that is no whole number,
// or one beyond the limits, shows the value kept once the field is left.
TEST_F(FrmConfigTest, OkStoresTheIntervalTheFieldShows) {
  const struct {
    const char* typed;
    int kept;
  } cases[] = {{"3.5", 1}, {"99999999999", 100}, {"-99999999999", 1}, {"150", 100},
               {"0", 1},   {"", 1},              {"-", 1},             {"077", 77}};
  auto dialog = NewDialog();
  for (const auto& c : cases) {
    EXPECT_EQ(Answer(*dialog, c.typed, &TfrmConfig::btnOK), mrOk) << c.typed;
    EXPECT_EQ(Stored(), IntToStr(c.kept) + ";") << c.typed;
    EXPECT_EQ(dialog->sampleInterval->Text(), IntToStr(c.kept)) << c.typed;
    EXPECT_EQ(dialog->GetInterval(), c.kept) << c.typed;
  }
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
