#include "peers/host/hostdb/HostDatabase.h"

#include <cstdio>
#include <fstream>

#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"

// Types as Oracle declares them; NUMBER(p) holds integers, NUMBER(p,s) reals,
// CHAR and VARCHAR2 texts.
const std::vector<std::string>& HostDatabaseSchema() {
  static const std::vector<std::string> schema = {
      // The securities the task reports on, with their combination ids.
      "create table tcl_pelqvobaccount (\n"
      "  vc_inter_code varchar2(16) not null primary key,\n"
      "  l_marketcombi_id number(10))",

      // One row of statistics per security and day.
      "create table tcl_pelqvobreportdetail (\n"
      "  l_date number(8) not null,\n"
      "  vc_inter_code varchar2(16) not null,\n"
      "  c_quote_now char(1),\n"
      "  l_best_prebuy_amount number(16),\n"
      "  l_best_presale_amount number(16),\n"
      "  en_best_buy_price number(18,4),\n"
      "  en_best_sale_price number(18,4),\n"
      "  en_best_price_ratio number(18,6),\n"
      "  l_unentrust_time number(10),\n"
      "  l_total_quoted_time number(10),\n"
      "  l_total_unused_time number(10),\n"
      "  c_open_quoted_flag char(1),\n"
      "  c_close_quoted_flag char(1),\n"
      "  en_sum_time_net_price number(20,4),\n"
      "  l_entrust_amount number(16),\n"
      "  l_busin_amount number(16),\n"
      "  en_best_buy_balance number(20,4),\n"
      "  en_best_sale_balance number(20,4),\n"
      "  en_sum_time_net_rate number(20,6),\n"
      "  l_totaltrade_time number(10),\n"
      "  primary key (l_date, vc_inter_code))",

      "create table tstockinfo (\n"
      "  vc_inter_code varchar2(16) not null primary key,\n"
      "  vc_report_code varchar2(32),\n"
      "  vc_stock_name varchar2(64),\n"
      "  c_market_no char(1),\n"
      "  c_stop_flag char(1))",

      // Trading hours as hhmmss.
      "create table tmarketinfo (\n"
      "  c_market_no char(1) not null primary key,\n"
      "  l_morning_open_time number(6),\n"
      "  l_morning_close_time number(6),\n"
      "  l_afternoon_open_time number(6),\n"
      "  l_afternoon_close_time number(6))",

      "create table tsysteminfo (\n"
      "  l_init_date number(8))",

      "create table tentrusts (\n"
      "  l_entrust_serial_no number(10) not null primary key,\n"
      "  l_report_serial_no number(10),\n"
      "  l_date number(8),\n"
      "  vc_inter_code varchar2(16),\n"
      "  vc_report_code varchar2(32),\n"
      "  c_market_no char(1),\n"
      "  c_entrust_direction varchar2(4),\n"
      "  c_close_direction char(1),\n"
      "  c_price_type char(1),\n"
      "  en_entrust_price number(18,4),\n"
      "  l_entrust_amount number(16),\n"
      "  en_balance number(20,4),\n"
      "  vc_seat_id varchar2(20),\n"
      "  vc_report_seat varchar2(20),\n"
      "  vc_stockholder_id varchar2(20),\n"
      "  c_launch_flag char(1),\n"
      "  c_busin_class char(1),\n"
      "  l_basecombi_id number(10),\n"
      "  l_fund_id number(10),\n"
      "  l_asset_id number(10),\n"
      "  l_operator_no number(10),\n"
      "  l_entrust_time number(6),\n"
      "  c_invest_type char(1),\n"
      "  c_entrust_origin char(1),\n"
      "  vc_third_reff varchar2(64),\n"
      "  c_entrust_status char(1),\n"
      "  c_cancel_flag char(1),\n"
      "  l_batch_serial_no number(10),\n"
      "  l_instance_id number(10),\n"
      "  c_zared_option char(1),\n"
      "  l_autotrade_no number(10),\n"
      "  l_comp_id number(10),\n"
      "  vc_algo_ordid varchar2(64),\n"
      "  vc_tran_reff varchar2(64),\n"
      "  vc_mac varchar2(64),\n"
      "  vc_ip_address varchar2(64),\n"
      "  vc_volserial_no varchar2(64),\n"
      "  vc_revoke_cause varchar2(256),\n"
      "  l_cancel_amount number(16),\n"
      "  l_first_busin_time number(6),\n"
      "  l_busin_amount number(16),\n"
      "  en_busin_balance number(20,4),\n"
      "  vc_entrust_flag varchar2(8),\n"
      "  l_confirm_time number(6))",

      "create table trealdeal (\n"
      "  l_realdeal_serial_no number(10) not null primary key,\n"
      "  l_date number(8),\n"
      "  vc_deal_no varchar2(32),\n"
      "  l_entrust_serial_no number(10),\n"
      "  l_report_serial_no number(10),\n"
      "  vc_inter_code varchar2(16),\n"
      "  vc_report_code varchar2(32),\n"
      "  c_market_no char(1),\n"
      "  c_entrust_direction varchar2(4),\n"
      "  c_close_type char(1),\n"
      "  c_busin_class char(1),\n"
      "  vc_report_seat varchar2(20),\n"
      "  vc_stockholder_id varchar2(20),\n"
      "  l_basecombi_id number(10),\n"
      "  l_fund_id number(10),\n"
      "  l_operator_no number(10),\n"
      "  l_business_time number(6),\n"
      "  l_deal_amount number(16),\n"
      "  en_deal_price number(18,4),\n"
      "  en_balance number(20,4),\n"
      "  c_zared_option char(1))",

      // Orders that belong to a combination order (by batch serial number).
      "create table tentrustscombi (\n"
      "  l_entrust_serial_no number(10) not null)",

      "create table tfundinfo (\n"
      "  l_fund_id number(10) not null primary key,\n"
      "  vc_fund_name varchar2(64))",

      "create table tasset (\n"
      "  l_asset_id number(10) not null primary key,\n"
      "  l_fund_id number(10),\n"
      "  vc_asset_name varchar2(64))",

      "create table tcombi (\n"
      "  l_combi_id number(10) not null primary key,\n"
      "  l_asset_id number(10),\n"
      "  l_fund_id number(10),\n"
      "  vc_combi_name varchar2(64))",

      "create table tsysparameter (\n"
      "  l_serial_no number(10) not null primary key,\n"
      "  vc_name varchar2(64),\n"
      "  vc_value varchar2(256))",

      // Key/value settings of the tasks.
      "create table topconfigure (\n"
      "  l_role_id number(10),\n"
      "  l_operator_no number(10),\n"
      "  vc_key_no1 varchar2(64) not null,\n"
      "  vc_key_no2 varchar2(64) not null,\n"
      "  vc_key_value varchar2(256),\n"
      "  c_key_status char(1))",

      // The day totals of every cycle sum orders and deals per security.
      "create index tentrusts_totals on tentrusts (vc_inter_code, c_entrust_status, l_entrust_amount)",
      "create index trealdeal_totals on trealdeal (vc_inter_code, l_deal_amount)",
      // The book's load asks for the combination orders of every order and deal.
      "create index tentrustscombi_serial on tentrustscombi (l_entrust_serial_no)",
  };
  return schema;
}

std::string HostConnectionString(const std::string& path) { return "Provider=SQLite;Data Source=" + path; }

std::string CreateHostDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw Exception("Cannot create the database file " + path);
  }
  const std::string connectionString = HostConnectionString(path);
  TADOQuery query(nullptr);
  query.SetConnectionString(connectionString);
  // The host writes while the task reads: readers do not wait for writers.
  query.SQL().SetText("pragma journal_mode = wal");
  query.Open();
  for (const std::string& statement : HostDatabaseSchema()) {
    query.Close();
    query.SQL().SetText(statement);
    query.ExecSQL();
  }
  return connectionString;
}
