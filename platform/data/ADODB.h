// ADO-style components: a connection named by its connection string, and the
// query and stored-procedure datasets that run on it. Failures raise
// Exception with the provider's message (EDatabaseError, see DbSession.h,
// for the database's own).
//
// Threads: the components take no lock. A connection and the datasets on it
// are used by one thread at a time; a thread of its own needs a connection
// of its own, as the engine, the settings dialog and the book each have.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"

class TDbSession;
struct TDbParam;
class TCustomADODataSet;

enum TParameterDirection : uint8_t { pdUnknown, pdInput, pdOutput, pdInputOutput, pdReturnValue };

// A value is bound as its DataType when that is set; Null binds NULL. An
// integer type takes a whole number of its range (ftSmallint 16 bits, ftWord
// 16 unsigned, ftInteger 32, ftLargeint 64): a text must be digits after an
// optional sign, a real is rounded to the nearest, halves to the even
// neighbour; any other value fails the statement with EConvertError.
struct TParameter {
  std::string Name;
  TFieldType DataType = ftUnknown;
  TParameterDirection Direction = pdInput;
  int Size = 0;
  Variant Value;
};

class TParameters {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TParameter& Items(int index);  // raises when out of range
  TParameter& operator[](int index) { return Items(index); }
  TParameter* FindParam(const std::string& name);  // without regard to case
  TParameter& ParamByName(const std::string& name);  // "Parameter 'x' not found"
  TParameter& AddParameter();
  TParameter& CreateParameter(const std::string& name, TFieldType dataType,
                              TParameterDirection direction, int size, const Variant& value);
  void Clear() { FItems.clear(); }
  // One parameter per name, in order; a parameter whose name was there before
  // keeps its type and value. Empty names (positional placeholders) become
  // Param1, Param2, ... by position.
  void Rebuild(const std::vector<std::string>& names);

 private:
  std::vector<std::unique_ptr<TParameter>> FItems;
};

// Opens on first use (or Connected := true). Changing the connection string
// closes an open connection first. Freeing the connection detaches the
// datasets that use it.
class TADOConnection : public TComponent {
 public:
  explicit TADOConnection(TComponent* owner);
  ~TADOConnection() override;

  const std::string& ConnectionString() const { return FConnectionString; }
  void SetConnectionString(const std::string& connectionString);
  bool Connected() const { return FSession != nullptr; }
  void SetConnected(bool connected);
  void Open();
  void Close();
  // The open session, opened when needed.
  TDbSession& Session();

  // Kept for the callers: the embedded provider asks for no login and keeps
  // its connection until Close.
  bool LoginPrompt = true;
  bool KeepConnection = true;

 private:
  friend class TCustomADODataSet;
  void Attach(TCustomADODataSet* dataSet);
  void Detach(TCustomADODataSet* dataSet);
  std::string FConnectionString;
  std::unique_ptr<TDbSession> FSession;
  std::vector<TCustomADODataSet*> FDataSets;
};

// A dataset on a connection component or on a connection of its own.
class TCustomADODataSet : public TDataSet {
 public:
  explicit TCustomADODataSet(TComponent* owner);
  ~TCustomADODataSet() override;

  TADOConnection* Connection() const { return FConnection; }
  // Closes the dataset and uses the given connection (nullptr: none).
  void SetConnection(TADOConnection* connection);
  // Closes the dataset, leaves the connection component and drops its own
  // connection; a non-empty text makes a new own connection on next use, an
  // empty one leaves the dataset without a connection.
  void SetConnectionString(const std::string& connectionString);
  const std::string& ConnectionString() const;

  virtual TParameters& Parameters() { return FParameters; }

 protected:
  // The session to run on: the connection component's or its own.
  TDbSession& Session();
  // The parameters as values to bind, converted to their data types.
  std::vector<TDbParam> BoundValues();

 private:
  friend class TADOConnection;
  void ConnectionGone();
  TADOConnection* FConnection = nullptr;
  std::string FOwnConnectionString;
  std::unique_ptr<TDbSession> FOwnSession;
  TParameters FParameters;
};

// A statement given as lines of SQL; its placeholders (:name, @name, ?) make
// its parameters. Open runs a statement with rows, ExecSQL one without.
class TADOQuery : public TCustomADODataSet {
 public:
  explicit TADOQuery(TComponent* owner);
  ~TADOQuery() override;

  TStrings& SQL() { return FSQL; }
  // The parameters of the current SQL text.
  TParameters& Parameters() override;
  // Gives the number of rows changed.
  int ExecSQL();

 protected:
  TDbRows OpenRows() override;
  std::unique_ptr<TDbCursor> OpenCursor() override;
  bool CommandChanged() const override;

 private:
  std::string StatementText() const;
  TStringList FSQL;
  std::string FParsedSql;
  std::string FOpenedSql;
};

// Calls the stored procedure ProcedureName with the input parameters in
// order; the first output parameter (output, input-output or return value)
// receives its result.
class TADOStoredProc : public TCustomADODataSet {
 public:
  explicit TADOStoredProc(TComponent* owner);
  ~TADOStoredProc() override;

  const std::string& ProcedureName() const { return FProcedureName; }
  void SetProcedureName(const std::string& name);
  void ExecProc();

 protected:
  TDbRows OpenRows() override;  // raises: procedures give no rows here

 private:
  std::string FProcedureName;
};
