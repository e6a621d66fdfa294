#include "host_services/U_TranConfig.h"

#include "host_services/U_WriteLog.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Texts enter the statements quoted: in single quotes, inner quotes doubled.
std::string SelectSql(const std::string& Key1, const std::string& Key2) {
  return " select VC_KEY_VALUE from topconfigure a where a.vc_key_no1 = " + QuotedStr(Key1) +
         " and a.vc_key_no2 = " + QuotedStr(Key2);
}

std::string UpdateSql(const std::string& Key1, const std::string& Key2, const std::string& Value) {
  return " update topconfigure a set a.vc_key_value = " + QuotedStr(Value) + " where a.vc_key_no1 = " +
         QuotedStr(Key1) + " and a.vc_key_no2 = " + QuotedStr(Key2);
}

std::string InsertSql(const std::string& Key1, const std::string& Key2, const std::string& Value) {
  return " insert into topconfigure(L_ROLE_ID,L_OPERATOR_NO,VC_KEY_NO1,Vc_Key_No2,VC_KEY_VALUE,c_Key_Status) "
         "values(-1,1000," +
         QuotedStr(Key1) + "," + QuotedStr(Key2) + "," + QuotedStr(Value) + " ,'1')";
}

void SetStatement(TADOQuery* Query, const std::string& Sql) {
  Query->Close();
  Query->SQL().Clear();
  Query->SQL().Add(Sql);
}

// Runs the select; a failure is logged under Caller and leaves the query closed.
void OpenSelect(const std::string& Caller, const std::string& Sql, TKxWriteLog* Log, TADOQuery* Query) {
  try {
    SetStatement(Query, Sql);
    Query->Open();
  } catch (const std::exception& e) {
    Log->AddLog("[" + Caller + "]:sql查询出错，sql = " + Sql + ";  错误信息:" + e.what());
  }
}

}  // namespace

std::string Tran_GetConfig(const std::string& Key1, const std::string& Key2, const std::string& Default,
                           TKxWriteLog* Log, TADOQuery* Query) {
  const std::string sql = SelectSql(Key1, Key2);
  OpenSelect("Tran_GetConfig", sql, Log, Query);
  if (Query->RecordCount() == 0) return Default;
  try {
    Query->First();
    return Query->FieldByName("vc_key_value").AsString();
  } catch (const std::exception&) {
    Log->AddLog("[Tran_GetConfig]:获取配置信息出错");
    return "";
  }
}

void Tran_SetConfig(const std::string& Key1, const std::string& Key2, const std::string& Value,
                    TKxWriteLog* Log, TADOQuery* Query) {
  OpenSelect("Tran_SetConfig", SelectSql(Key1, Key2), Log, Query);
  const std::string sql = Query->RecordCount() != 0 ? UpdateSql(Key1, Key2, Value) : InsertSql(Key1, Key2, Value);
  try {
    SetStatement(Query, sql);
    Query->ExecSQL();
  } catch (const std::exception& e) {
    Log->AddLog("[Tran_SetConfig]:sql执行出错，sql = " + sql + ";  错误信息:" + e.what());
  }
}

int32_t HhmmssToSeconds(int32_t V) { return V / 10000 * 3600 + (V % 10000) / 100 * 60 + V % 100; }
