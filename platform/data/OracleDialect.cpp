#include "platform/data/OracleDialect.h"

std::string RewriteOracleSql(const std::string& sql) { return sql; }
