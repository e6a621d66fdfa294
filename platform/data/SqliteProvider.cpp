// The embedded provider: an SQLite database file that speaks for the host's
// Oracle database. Statements pass through the Oracle rewriter before SQLite
// prepares them; an empty text reads (and binds) as NULL, as in Oracle.
#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>

#include "platform/data/DatabaseServices.h"
#include "platform/data/DbSession.h"
#include "platform/data/OracleDialect.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/OwnedLock.h"

namespace {

// --- Connection strings ------------------------------------------------------

// "Key=Value;..." with keys compared without regard to case; a value may be
// enclosed in double or single quotes.
std::map<std::string, std::string> ParseConnectionString(const std::string& text) {
  std::map<std::string, std::string> items;
  size_t i = 0;
  while (i < text.size()) {
    const size_t eq = text.find('=', i);
    if (eq == std::string::npos) break;
    const std::string key = LowerCase(Trim(text.substr(i, eq - i)));
    size_t j = eq + 1;
    while (j < text.size() && text[j] == ' ') ++j;
    std::string value;
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      const size_t close = text.find(text[j], j + 1);
      value = text.substr(j + 1, (close == std::string::npos ? text.size() : close) - j - 1);
      j = close == std::string::npos ? text.size() : close + 1;
      const size_t semi = text.find(';', j);
      i = semi == std::string::npos ? text.size() : semi + 1;
    } else {
      const size_t semi = text.find(';', j);
      value = Trim(text.substr(j, (semi == std::string::npos ? text.size() : semi) - j));
      i = semi == std::string::npos ? text.size() : semi + 1;
    }
    if (!key.empty()) items[key] = value;
  }
  return items;
}

// --- Errors ------------------------------------------------------------------

TDbFault FaultOf(int code) {
  switch (code & 0xff) {
    case SQLITE_READONLY: return TDbFault::dfReadOnly;
    case SQLITE_BUSY: case SQLITE_LOCKED: return TDbFault::dfLocked;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: return TDbFault::dfCorrupt;
    default: return TDbFault::dfOther;
  }
}

// The connection's last failure, in SQLite's words.
EDatabaseError LastError(sqlite3* db) {
  return EDatabaseError(sqlite3_errmsg(db), FaultOf(sqlite3_extended_errcode(db)));
}

[[noreturn]] void RaiseLastError(sqlite3* db) { throw LastError(db); }

// --- Values ------------------------------------------------------------------

std::string SqliteDateText(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }

void BindValue(sqlite3_stmt* stmt, int index, const Variant& v) {
  switch (v.VarType()) {
    case TVarType::varEmpty: case TVarType::varNull:
      sqlite3_bind_null(stmt, index);
      return;
    case TVarType::varBoolean:
      sqlite3_bind_int(stmt, index, v.AsBoolean() ? 1 : 0);
      return;
    case TVarType::varSmallint: case TVarType::varInteger: case TVarType::varShortInt:
    case TVarType::varByte: case TVarType::varWord: case TVarType::varLongWord:
    case TVarType::varInt64:
      sqlite3_bind_int64(stmt, index, v.AsInt64());
      return;
    case TVarType::varSingle: case TVarType::varDouble: case TVarType::varCurrency:
      sqlite3_bind_double(stmt, index, v.AsFloat());
      return;
    case TVarType::varDate: {
      const std::string text = SqliteDateText(v.AsDateTime());
      sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    case TVarType::varString: {
      const std::string text = v.AsString();
      if (text.empty()) {
        sqlite3_bind_null(stmt, index);
      } else {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
      return;
    }
  }
}

// The connection is opened without SQLite's own mutex, which it would take
// for every call (twice for each column read); the session's lock is held
// instead for a span of calls: a row, a statement, a procedure call. It is
// recursive because a stored procedure runs on the session from inside a step.
using TConnectionMutex = TOwnedLock;
using TConnectionLock = std::lock_guard<TConnectionMutex>;

Variant ArgumentValue(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return Variant(static_cast<int64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
      return Variant(sqlite3_value_double(value));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const char* p = static_cast<const char*>(sqlite3_value_blob(value));
      const int n = sqlite3_value_bytes(value);
      if (n == 0) return Variant::Null();
      return Variant(std::string(p, static_cast<size_t>(n)));
    }
    default:
      return Variant::Null();
  }
}

void SetResult(sqlite3_context* context, const Variant& v) {
  switch (v.VarType()) {
    case TVarType::varEmpty: case TVarType::varNull:
      sqlite3_result_null(context);
      return;
    case TVarType::varBoolean:
      sqlite3_result_int(context, v.AsBoolean() ? 1 : 0);
      return;
    case TVarType::varSingle: case TVarType::varDouble: case TVarType::varCurrency:
      sqlite3_result_double(context, v.AsFloat());
      return;
    case TVarType::varDate: case TVarType::varString: {
      const std::string text = v.VarType() == TVarType::varDate ? SqliteDateText(v.AsDateTime()) : v.AsString();
      sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    default:
      sqlite3_result_int64(context, v.AsInt64());
      return;
  }
}

// Declared types as Oracle writes them: NUMBER(p) holds integers,
// NUMBER(p,s) and NUMBER reals; text otherwise.
TFieldType TypeOfDeclaration(const char* declared) {
  if (!declared) return ftString;
  const std::string d = UpperCase(declared);
  if (d.find("INT") != std::string::npos) return ftInteger;
  if (d.find("NUMBER") != std::string::npos || d.find("NUMERIC") != std::string::npos ||
      d.find("DECIMAL") != std::string::npos) {
    const size_t open = d.find('(');
    if (open == std::string::npos) return ftFloat;
    const size_t comma = d.find(',', open);
    return comma == std::string::npos || StrToIntDef(d.substr(comma + 1, d.find(')') - comma - 1), 1) == 0
               ? ftInteger
               : ftFloat;
  }
  if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
      d.find("DOUB") != std::string::npos) {
    return ftFloat;
  }
  return ftString;
}

// --- Statements --------------------------------------------------------------

// Prepared and finalized under the connection's lock; the calls between
// are the caller's to lock (REQUIRES: FMutex is held by the calling thread).
class TStatement {
 public:
  TStatement(sqlite3* db, TConnectionMutex& mutex, const std::string& sql) : FDb(db), FMutex(mutex) {
    TConnectionLock lock(FMutex);
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &FStmt, &tail) != SQLITE_OK) {
      RaiseLastError(db);
    }
    if (!FStmt) throw Exception("SQL text holds no statement");
    for (const TSqlToken& t : TokenizeSql(tail ? std::string(tail) : std::string())) {
      if (t.Significant() && !t.IsSymbol(";")) throw Exception("SQL text holds more than one statement");
    }
  }
  ~TStatement() {
    TConnectionLock lock(FMutex);
    sqlite3_finalize(FStmt);
  }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  void Bind(const TDbParams& params) {
    assert(FMutex.HeldByCurrentThread());
    const int count = sqlite3_bind_parameter_count(FStmt);
    for (int i = 1; i <= count; ++i) {
      const char* name = sqlite3_bind_parameter_name(FStmt, i);
      if (!name || name[0] == '?') {
        // SQLite numbers placeholders as the statement's parameter list does.
        const int n = name && name[1] ? StrToInt(name + 1) : i;
        if (n < 1 || n > static_cast<int>(params.size())) {
          throw Exception(Format("No value for parameter %d", n));
        }
        BindValue(FStmt, i, params[static_cast<size_t>(n - 1)].Value);
        continue;
      }
      const std::string wanted(name + 1);
      auto it = std::find_if(params.begin(), params.end(),
                             [&](const TDbParam& p) { return SameText(p.Name, wanted); });
      if (it == params.end()) throw Exception("No value for parameter " + wanted);
      BindValue(FStmt, i, it->Value);
    }
  }

  // True while there is a row.
  bool Step() {
    assert(FMutex.HeldByCurrentThread());
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    RaiseLastError(FDb);
  }

  // The value in the given column of the current row.
  Variant ColumnValue(int column) const {
    assert(FMutex.HeldByCurrentThread());
    return ArgumentValue(sqlite3_column_value(FStmt, column));
  }

  sqlite3_stmt* Handle() const { return FStmt; }

 private:
  sqlite3* FDb;
  TConnectionMutex& FMutex;
  sqlite3_stmt* FStmt = nullptr;
};

// One value of a row as SQLite gave it; a text's bytes are in the row's
// text buffer.
struct TCell {
  int Type = SQLITE_NULL;  // SQLITE_NULL for an empty text as well
  int64_t Integer = 0;
  double Real = 0;
  size_t TextAt = 0;
  size_t TextLength = 0;
};

// A statement's rows, one at a time: the current row is read under one hold
// of the connection's lock into cells and one text buffer reused from row to
// row; its variants are built only when asked for.
class TSqliteCursor : public TDbCursor {
 public:
  TSqliteCursor(sqlite3* db, TConnectionMutex& mutex, const std::string& sql, const TDbParams& params)
      : FMutex(mutex), FStmt(db, mutex, RewriteOracleSql(sql)) {
    TConnectionLock lock(FMutex);
    FStmt.Bind(params);
    sqlite3_stmt* h = FStmt.Handle();
    const int columns = sqlite3_column_count(h);
    if (columns == 0) throw Exception("The statement gives no result set");
    // The declarations are read once, not per row.
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(h, c);
      FColumns.emplace_back(name ? name : "");
      const char* declared = sqlite3_column_decltype(h, c);
      FTypes.push_back(TypeOfDeclaration(declared));
      FTyped.push_back(declared != nullptr);
      if (!declared) ++FUntyped;
    }
    FCells.resize(FColumns.size());
  }

  const std::vector<std::string>& Columns() const override { return FColumns; }
  const std::vector<TFieldType>& Types() const override { return FTypes; }

  const std::vector<Variant>& Row() const override {
    if (!FRowBuilt) {
      FRow.resize(FCells.size());
      for (size_t c = 0; c < FCells.size(); ++c) FRow[c] = CellVariant(FCells[c]);
      FRowBuilt = true;
    }
    return FRow;
  }
  // The current row's values, handed over.
  std::vector<Variant> TakeRow() {
    Row();
    FRowBuilt = false;
    return std::move(FRow);
  }

  bool IsNull(int column) const override { return Cell(column).Type == SQLITE_NULL; }
  std::string AsString(int column) const override {
    const TCell& cell = Cell(column);
    if (cell.Type == SQLITE_TEXT) return FText.substr(cell.TextAt, cell.TextLength);
    if (cell.Type == SQLITE_NULL) return std::string();
    return CellVariant(cell).AsString();
  }
  int32_t AsInteger(int column) const override {
    const TCell& cell = Cell(column);
    if (cell.Type == SQLITE_INTEGER && cell.Integer >= INT32_MIN && cell.Integer <= INT32_MAX) {
      return static_cast<int32_t>(cell.Integer);
    }
    if (cell.Type == SQLITE_NULL) return 0;
    return CellVariant(cell).AsInteger();
  }
  double AsFloat(int column) const override {
    const TCell& cell = Cell(column);
    if (cell.Type == SQLITE_FLOAT) return cell.Real;
    if (cell.Type == SQLITE_INTEGER) return static_cast<double>(cell.Integer);
    if (cell.Type == SQLITE_NULL) return 0.0;
    return CellVariant(cell).AsFloat();
  }

  bool Next() override {
    if (FDone) return false;
    FRowBuilt = false;
    {
      TConnectionLock lock(FMutex);
      if (!FStmt.Step()) {
        FDone = true;
        return false;
      }
      ReadCells(FStmt.Handle());
    }
    // A column without a declared type takes the type of its first value.
    for (size_t c = 0; FUntyped > 0 && c < FCells.size(); ++c) {
      if (!FTyped[c] && FCells[c].Type != SQLITE_NULL) {
        FTypes[c] = TypeOfCell(FCells[c]);
        FTyped[c] = true;
        --FUntyped;
      }
    }
    return true;
  }

 private:
  // REQUIRES: FMutex is held by the calling thread.
  void ReadCells(sqlite3_stmt* h) {
    assert(FMutex.HeldByCurrentThread());
    FText.clear();
    for (size_t c = 0; c < FCells.size(); ++c) {
      TCell& cell = FCells[c];
      sqlite3_value* value = sqlite3_column_value(h, static_cast<int>(c));
      cell.Type = sqlite3_value_type(value);
      switch (cell.Type) {
        case SQLITE_INTEGER:
          cell.Integer = sqlite3_value_int64(value);
          break;
        case SQLITE_FLOAT:
          cell.Real = sqlite3_value_double(value);
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const char* p = static_cast<const char*>(sqlite3_value_blob(value));
          const int n = sqlite3_value_bytes(value);
          if (n == 0) {
            cell.Type = SQLITE_NULL;
            break;
          }
          cell.Type = SQLITE_TEXT;
          cell.TextAt = FText.size();
          cell.TextLength = static_cast<size_t>(n);
          FText.append(p, cell.TextLength);
          break;
        }
        default:
          cell.Type = SQLITE_NULL;
      }
    }
  }

  const TCell& Cell(int column) const {
    static const TCell null;
    return column >= 0 && column < static_cast<int>(FCells.size()) ? FCells[static_cast<size_t>(column)] : null;
  }

  Variant CellVariant(const TCell& cell) const {
    switch (cell.Type) {
      case SQLITE_INTEGER: return Variant(cell.Integer);
      case SQLITE_FLOAT: return Variant(cell.Real);
      case SQLITE_TEXT: return Variant(FText.substr(cell.TextAt, cell.TextLength));
      default: return Variant::Null();
    }
  }

  static TFieldType TypeOfCell(const TCell& cell) {
    switch (cell.Type) {
      case SQLITE_INTEGER:
        return cell.Integer >= INT32_MIN && cell.Integer <= INT32_MAX ? ftInteger : ftLargeint;
      case SQLITE_FLOAT: return ftFloat;
      default: return ftString;
    }
  }

  TConnectionMutex& FMutex;
  TStatement FStmt;
  std::vector<std::string> FColumns;
  std::vector<TFieldType> FTypes;
  std::vector<bool> FTyped;
  size_t FUntyped = 0;
  std::vector<TCell> FCells;
  std::string FText;
  mutable std::vector<Variant> FRow;
  mutable bool FRowBuilt = false;
  bool FDone = false;
};

// --- The session -------------------------------------------------------------

void SysdateFunction(sqlite3_context* context, int, sqlite3_value**) {
  const std::string text = SqliteDateText(DatabaseNow());
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

class TSqliteSession;

struct TProcedureBinding {
  TSqliteSession* Session;
  std::string Name;
};

class TSqliteSession : public TDbSession {
 public:
  explicit TSqliteSession(const std::string& file) {
    if (file.empty()) throw Exception("Connection string names no Data Source");
    if (!FileExists(file)) throw Exception("Database file not found: " + file);
    if (sqlite3_open_v2(file.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      if (!FDb) throw Exception("out of memory");
      const EDatabaseError failure = LastError(FDb);
      sqlite3_close(FDb);
      throw failure;
    }
    // Several connections share the file (the host's and the task's): a
    // writer waits for another instead of failing at once. SQLite waits only
    // where a transaction begins; one that has read and then writes after
    // another connection wrote fails at once, so a transaction that will
    // write begins as a writer (CallProcedure).
    sqlite3_busy_timeout(FDb, 10000);
    sqlite3_create_function(FDb, "kx_sysdate", 0, SQLITE_UTF8, nullptr, SysdateFunction, nullptr, nullptr);
    for (const std::string& name : StoredProcedureNames()) RegisterOnConnection(name);
  }
  ~TSqliteSession() override { sqlite3_close_v2(FDb); }

  TDbRows Query(const std::string& sql, const TDbParams& params) override {
    TSqliteCursor cursor(FDb, FMutex, sql, params);
    TDbRows rows;
    while (cursor.Next()) rows.Rows.push_back(cursor.TakeRow());
    rows.Columns = cursor.Columns();
    rows.Types = cursor.Types();
    return rows;
  }

  std::unique_ptr<TDbCursor> OpenCursor(const std::string& sql, const TDbParams& params) override {
    return std::make_unique<TSqliteCursor>(FDb, FMutex, sql, params);
  }

  int Execute(const std::string& sql, const TDbParams& params) override {
    TConnectionLock lock(FMutex);
    TStatement stmt(FDb, FMutex, RewriteOracleSql(sql));
    stmt.Bind(params);
    while (stmt.Step()) {
    }
    return sqlite3_changes(FDb);
  }

  Variant CallProcedure(const std::string& name, const std::vector<Variant>& inputs) override {
    TConnectionLock lock(FMutex);
    // Only registered names (letters, digits, "_") reach the statement text.
    RegisterOnConnection(name);
    std::string sql = "select " + name + "(";
    TDbParams params;
    for (size_t i = 0; i < inputs.size(); ++i) {
      sql += i ? ",?" : "?";
      params.emplace_back(inputs[i]);
    }
    sql += ")";
    // A call is one transaction: a procedure that fails leaves nothing
    // behind. It reads before it writes, so the outermost call takes the
    // write lock first, waiting for other writers; a call inside another
    // runs in that one's transaction.
    const bool outermost = sqlite3_get_autocommit(FDb) != 0;
    Execute(outermost ? "begin immediate" : "savepoint kx_procedure", {});
    try {
      Variant result = Variant::Null();
      {
        TStatement stmt(FDb, FMutex, sql);
        stmt.Bind(params);
        if (stmt.Step()) result = stmt.ColumnValue(0);
      }
      Execute(outermost ? "commit" : "release kx_procedure", {});
      return result;
    } catch (...) {
      sqlite3_exec(FDb, outermost ? "rollback" : "rollback to kx_procedure; release kx_procedure", nullptr, nullptr,
                   nullptr);
      throw;
    }
  }

 private:
  static void ProcedureFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* binding = static_cast<TProcedureBinding*>(sqlite3_user_data(context));
    TStoredProcedure procedure = FindStoredProcedure(binding->Name);
    if (!procedure) {
      sqlite3_result_error(context, ("Stored procedure not found: " + binding->Name).c_str(), -1);
      return;
    }
    std::vector<Variant> args;
    for (int i = 0; i < argc; ++i) args.push_back(ArgumentValue(argv[i]));
    try {
      SetResult(context, procedure(*binding->Session, args));
    } catch (const std::exception& e) {
      sqlite3_result_error(context, e.what(), -1);
    }
  }

  static void FreeBinding(void* binding) { delete static_cast<TProcedureBinding*>(binding); }

  void RegisterOnConnection(const std::string& name) {
    const std::string key = LowerCase(name);
    if (!FindStoredProcedure(key)) throw Exception("Stored procedure not found: " + name);
    if (FRegistered.count(key)) return;
    auto* binding = new TProcedureBinding{this, key};
    if (sqlite3_create_function_v2(FDb, key.c_str(), -1, SQLITE_UTF8, binding, ProcedureFunction, nullptr,
                                   nullptr, FreeBinding) != SQLITE_OK) {
      RaiseLastError(FDb);
    }
    FRegistered[key] = true;
  }

  TConnectionMutex FMutex;
  sqlite3* FDb = nullptr;
  std::map<std::string, bool> FRegistered;
};

}  // namespace

std::unique_ptr<TDbSession> OpenDbSession(const std::string& connectionString) {
  const std::map<std::string, std::string> items = ParseConnectionString(connectionString);
  auto provider = items.find("provider");
  if (provider == items.end() || provider->second.empty()) {
    throw Exception("Connection string names no Provider");
  }
  if (!SameText(provider->second, "SQLite")) throw Exception("Provider not found: " + provider->second);
  auto source = items.find("data source");
  return std::make_unique<TSqliteSession>(source == items.end() ? std::string() : source->second);
}
