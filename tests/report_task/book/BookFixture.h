// Shared by the book's suites: a host database on SQLite with the tables the
// load statement reads, a host folder of its own for the book's log, and
// text table packets built row by row.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "messaging/Packetx.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"
#include "report_task/uETFTranEntMainPush.h"

namespace book_test {

using TRow = std::map<std::string, std::string>;

// One table: the columns, then one value per column and row ("" when a row
// names no value for a column).
inline std::string Packet(const std::vector<std::string>& columns, const std::vector<TRow>& rows) {
  TPackEx pack(true);
  // The section is opened with its column and row counts, so exactly that many names and then
  // columns x rows values have to follow, in this order.
  pack.BeginSection(static_cast<int32_t>(columns.size()), static_cast<int32_t>(rows.size()));
  for (const auto& column : columns) pack.AddField(column);
  for (const auto& row : rows)
    for (const auto& column : columns) {
      // Values follow the order of columns, not of the row's map. A key of the row that is not
      // among columns is dropped without notice, so a test that adds a field must add its column
      // too.
      const auto found = row.find(column);
      pack.AddValue(found == row.end() ? "" : found->second);
    }
  // Pointer and length keep zero bytes inside the packet, where a plain C string would end at the
  // first one.
  return std::string(pack.Buffer(), pack.Length());
}

// Columns of an order-placed row (filter and unpacking).
inline const std::vector<std::string>& EntrustColumns() {
  static const std::vector<std::string> columns = {
      "report_serial_no", "entrust_serial_no", "entrust_direction", "close_direction", "entrust_price_type",
      "entrust_price", "entrust_amount", "report_code", "zared_seat", "stockholder_id", "entrust_balance",
      "market_no", "entrust_launch_type", "busin_class", "combi_id", "fund_id", "entrust_time", "asset_id",
      "operator_no", "invest_type", "business_date", "entrust_origin", "third_remark", "entrust_status",
      "batch_serial_no", "instance_id", "option_covered_flag", "autotrade_no", "comp_id", "algo_ordid",
      "tran_reff", "entrust_station", "entrust_ip", "entrust_dkid", "entrust_flag"};
  return columns;
}

// Columns of a deal row.
inline const std::vector<std::string>& DealColumns() {
  static const std::vector<std::string> columns = {
      "business_date", "realdeal_serial_no", "deal_no", "busin_class", "entrust_serial_no", "report_serial_no",
      "report_code", "market_no", "stockholder_id", "zared_seat", "entrust_direction", "close_type",
      "deal_time", "deal_amount", "deal_price", "deal_balance", "fund_id", "asset_id", "combi_id",
      "option_covered_flag", "entrust_status"};
  return columns;
}

// A process host folder of its own (the book's log goes to its Logs/) while
// modules still come from the build's folder.
class THostFolder {
 public:
  // Both settings are read in the initializer list, before the body changes them, so the
  // destructor has the former host path to go back to.
  THostFolder() : FModuleFolder(GetModuleFolder()), FHostExe(GetHostExePath()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name go into the folder's name, so the logs and databases of different tests
    // do not mix.
    FFolder = NewTestSubfolder("kxbook_" + std::string(info->test_suite_name()) + "_" + info->name());
    // Sets the module folder explicitly to the value read above before the host path moves, so
    // that it does not move along with it.
    SetModuleFolder(FModuleFolder);
    SetHostExePath((FFolder / "vobhost").string());
  }
  ~THostFolder() {
    SetHostExePath(FHostExe);
    // The overload with an error code does not throw when a file cannot be removed, as an
    // exception leaving a destructor would end the test run.
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  const std::filesystem::path& Folder() const { return FFolder; }

  // Every line of the book's log files, without the line heads.
  std::vector<std::string> BookLog() const {
    // A book that logged nothing may leave no Logs folder, which gives an empty result rather than
    // an error. With several log files the lines come in directory order, so callers should count
    // or search lines instead of relying on their position.
    std::vector<std::string> lines;
    const auto logs = FFolder / "Logs";
    if (!std::filesystem::exists(logs)) return lines;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
      if (entry.path().filename().string().rfind("TranPushLog_", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      for (std::string line; std::getline(in, line);) {
        // The stream is binary, so the carriage return of a CRLF line end is still there and would
        // spoil whole-line comparisons.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Cuts after the first "]: " only, so a later one in the message survives; a line without
        // a head is returned whole.
        const size_t text = line.find("]: ");
        lines.push_back(text == std::string::npos ? line : line.substr(text + 3));
      }
    }
    return lines;
  }

 private:
  std::string FModuleFolder;
  std::string FHostExe;
  std::filesystem::path FFolder;
};

// The host database with the tables of the load statement.
class THostDatabase {
 public:
  explicit THostDatabase(const std::filesystem::path& file)
      : FConnectionString("Provider=SQLite;Data Source=" + file.string()) {
    std::ofstream(file, std::ios::binary);  // an empty file is an empty database
    // Keeps the connection from asking for a login, which would block an unattended run.
    FConnection.LoginPrompt = false;
    FConnection.SetConnectionString(FConnectionString);
    // The column prefixes give the types: l_ integer, en_ real, c_ and vc_ text. No key or unique
    // constraint is declared, so a test may insert the same serial number twice.
    Exec(
        "create table tentrusts (l_report_serial_no integer, l_entrust_serial_no integer, c_entrust_direction text,"
        " c_close_direction text, c_price_type text, en_entrust_price real, l_entrust_amount integer,"
        " vc_report_code text, vc_seat_id text, vc_report_seat text, vc_stockholder_id text, en_balance real,"
        " c_market_no text, c_launch_flag text, c_busin_class text, l_basecombi_id integer, l_fund_id integer,"
        " l_entrust_time integer, l_asset_id integer, l_operator_no integer, c_invest_type text, l_date integer,"
        " c_entrust_origin text, vc_third_reff text, c_entrust_status text, l_batch_serial_no integer,"
        " l_instance_id integer, c_zared_option text, l_autotrade_no integer, l_comp_id integer,"
        " vc_algo_ordid text, vc_tran_reff text, vc_mac text, vc_ip_address text, vc_volserial_no text,"
        " vc_revoke_cause text, l_cancel_amount integer, l_first_busin_time integer, l_busin_amount integer,"
        " en_busin_balance real, vc_entrust_flag text, l_confirm_time integer, c_cancel_flag text,"
        " vc_inter_code text)");
    Exec(
        "create table trealdeal (l_realdeal_serial_no integer, l_report_serial_no integer,"
        " l_entrust_serial_no integer, c_entrust_direction text, vc_report_code text, vc_report_seat text,"
        " vc_stockholder_id text, en_balance real, c_market_no text, c_busin_class text, l_basecombi_id integer,"
        " l_fund_id integer, l_operator_no integer, l_date integer, c_zared_option text, l_business_time integer,"
        " l_deal_amount integer, vc_deal_no text, en_deal_price real, c_close_type text, vc_inter_code text)");
    Exec("create table tfundinfo (l_fund_id integer)");
    Exec("create table tasset (l_asset_id integer, l_fund_id integer)");
    Exec("create table tcombi (l_combi_id integer, l_asset_id integer)");
    Exec("create table tstockinfo (vc_inter_code text, vc_report_code text, c_market_no text)");
    Exec("create table tentrustscombi (l_entrust_serial_no integer)");
    // One fund, one asset in it and two combinations of that asset: the parents of the rows that
    // AddOrder and AddDeal write by default. Changing an id here means changing it there and in
    // ConfigureAsEngine.
    Exec("insert into tfundinfo values (1)");
    Exec("insert into tasset values (11, 1)");
    Exec("insert into tcombi values (1001, 11)");
    Exec("insert into tcombi values (1002, 11)");
    Exec("insert into tstockinfo values ('830001j', '830001', 'j')");
    // A second security in another market, k, while the default rows and NewBook use market j.
    Exec("insert into tstockinfo values ('830002k', '830002', 'k')");
  }

  const std::string& ConnectionString() const { return FConnectionString; }

  // Runs one statement that returns no rows, on the fixture's own connection. The text goes to the
  // database as it is, so callers quote their literals.
  void Exec(const std::string& sql) {
    TADOQuery query(nullptr);
    query.SetConnection(&FConnection);
    query.SQL().SetText(sql);
    query.ExecSQL();
  }

  // An order of security 830001 in market j, combination 1001; changes
  // replaces the values of the named columns.
  void AddOrder(int serial, const std::map<std::string, std::string>& changes = {}) {
    // Values are SQL literals, not plain text: a changed status is passed as "'2'" with its own
    // quotes, a number without. The report number is the serial number plus 5000, so order 7 has
    // 5007, and AddDeal derives the same number from its order argument. The balance is 1000 x
    // 10.5 = 10500; a test that changes price or amount must change it as well if the two are to
    // agree.
    std::map<std::string, std::string> v = {
        {"l_report_serial_no", IntToStr(serial + 5000)}, {"l_entrust_serial_no", IntToStr(serial)},
        {"c_entrust_direction", "'1'"}, {"c_close_direction", "'0'"}, {"c_price_type", "'0'"},
        {"en_entrust_price", "10.5"}, {"l_entrust_amount", "1000"}, {"vc_report_code", "'830001'"},
        {"vc_seat_id", "'S01'"}, {"vc_report_seat", "'S01'"}, {"vc_stockholder_id", "'A001'"},
        {"en_balance", "10500"}, {"c_market_no", "'j'"}, {"c_launch_flag", "'1'"}, {"c_busin_class", "'1'"},
        {"l_basecombi_id", "1001"}, {"l_fund_id", "1"}, {"l_entrust_time", "93000"}, {"l_asset_id", "11"},
        {"l_operator_no", "7"}, {"c_invest_type", "'1'"}, {"l_date", "20260105"}, {"c_entrust_origin", "'x'"},
        {"vc_third_reff", "'r'"}, {"c_entrust_status", "'4'"}, {"l_batch_serial_no", "0"},
        {"l_instance_id", "3"}, {"c_zared_option", "'0'"}, {"l_autotrade_no", "4"}, {"l_comp_id", "5"},
        {"vc_algo_ordid", "'al'"}, {"vc_tran_reff", "'tr'"}, {"vc_mac", "'mac'"}, {"vc_ip_address", "'ip'"},
        {"vc_volserial_no", "'dk'"}, {"vc_revoke_cause", "'rc'"}, {"l_cancel_amount", "0"},
        {"l_first_busin_time", "0"}, {"l_busin_amount", "0"}, {"en_busin_balance", "0"},
        {"vc_entrust_flag", "'03'"}, {"l_confirm_time", "93001"}, {"c_cancel_flag", "'0'"},
        {"vc_inter_code", "'830001j'"}};
    Insert("tentrusts", v, changes);
  }

  // A deal of the given order, same security and combination.
  void AddDeal(int serial, int order, const std::map<std::string, std::string>& changes = {}) {
    // The order named here need not exist, as nothing ties the tables together. The defaults agree
    // with AddOrder's in security, seat, holder and combination, and the balance is 100 x 10.5 =
    // 1050.
    std::map<std::string, std::string> v = {
        {"l_realdeal_serial_no", IntToStr(serial)}, {"l_report_serial_no", IntToStr(order + 5000)},
        {"l_entrust_serial_no", IntToStr(order)}, {"c_entrust_direction", "'1'"},
        {"vc_report_code", "'830001'"}, {"vc_report_seat", "'S01'"}, {"vc_stockholder_id", "'A001'"},
        {"en_balance", "1050"}, {"c_market_no", "'j'"}, {"c_busin_class", "'1'"}, {"l_basecombi_id", "1001"},
        {"l_fund_id", "1"}, {"l_operator_no", "7"}, {"l_date", "20260105"}, {"c_zared_option", "'0'"},
        {"l_business_time", "93100"}, {"l_deal_amount", "100"}, {"vc_deal_no", "'D" + IntToStr(serial) + "'"},
        {"en_deal_price", "10.5"}, {"c_close_type", "'c'"}, {"vc_inter_code", "'830001j'"}};
    Insert("trealdeal", v, changes);
  }

 private:
  void Insert(const std::string& table, std::map<std::string, std::string> values,
              const std::map<std::string, std::string>& changes) {
    // values is a copy taken by value, so the changes touch this one row. A column missing from
    // the defaults is added, and a misspelt one therefore reaches the insert statement.
    for (const auto& [column, value] : changes) values[column] = value;
    std::string names, texts;
    for (const auto& [column, value] : values) {
      // Names and values are joined in the same pass over the map, which keeps the nth value with
      // the nth column.
      names += (names.empty() ? "" : ", ") + column;
      texts += (texts.empty() ? "" : ", ") + value;
    }
    Exec("insert into " + table + " (" + names + ") values (" + texts + ")");
  }

  // NewBook hands this string to the book, so the book reads the same file that the fixture fills.
  std::string FConnectionString;
  TADOConnection FConnection{nullptr};
};

// The engine's filters in simple mode: the orders and deals of the given
// combinations, at most maxEntrusts orders and maxDeals deals per load.
inline void ConfigureFilters(TEntrustMainPush& book, std::initializer_list<const char*> combiIds,
                             int32_t maxEntrusts, int32_t maxDeals) {
  // One list serves both filters, so orders and deals are always restricted to the same
  // combinations.
  TStringList combis;
  for (const char* id : combiIds) combis.Add(id);
  TEntrustFilterRecord entrust;
  entrust.combi_id = &combis;
  entrust.AllMode = false;
  TDealFilterRecord deal;
  deal.combi_id = &combis;
  book.SetEntrustFilter(entrust);
  book.SetDealFilter(deal);
  // The counts also set the size at which the book's lists are trimmed, so a small maximum affects
  // pushed records as well as loads.
  book.SetMaxCount(maxEntrusts, maxDeals);
}

// The engine's configuration: market j, simple mode, combinations 1001 and
// 1002 on both filters.
inline void ConfigureAsEngine(TEntrustMainPush& book, int32_t maxCount = 100000) {
  // Both combinations exist in THostDatabase, so rows added with the defaults pass these filters.
  // The one maximum applies to orders and to deals.
  ConfigureFilters(book, {"1001", "1002"}, maxCount, maxCount);
}

// A book on the fixture's database, with its log in the fixture's folder.
class BookTest : public ::testing::Test {
 protected:
  BookTest() : FDatabase(FHost.Folder() / "host.db") {}

  // The returned book belongs to the test body and so ends before the fixture's members: its log
  // folder and database outlive it.
  std::unique_ptr<TEntrustMainPush> NewBook(const std::string& markets = "j") {
    return std::make_unique<TEntrustMainPush>(nullptr, MsgFilterRecord{markets, ""}, FDatabase.ConnectionString());
  }

  // The order of these two members matters: the database file is created inside FHost's folder,
  // and in reverse order the connection is closed before the folder is deleted.
  THostFolder FHost;
  THostDatabase FDatabase;
};

// Owns the copies a snapshot hands out.
class TSnapshot {
 public:
  // With true the list owns its objects, so the copies are freed with the snapshot or when the
  // list is cleared.
  TSnapshot() : List(true) {}
  TStringList List;
  std::vector<int32_t> Keys() const {
    std::vector<int32_t> keys;
    // The list's strings are the serial numbers as text. They are returned in list order, which
    // lets a test check the sorting too.
    for (int i = 0; i < List.Count(); ++i) keys.push_back(StrToInt(List.Strings(i)));
    return keys;
  }
};

}  // namespace book_test
