#pragma once
// A data set over one table of an SQLite 3 database file. Table and column names are only ever
// written into SQL as double-quoted identifiers (inner quotes doubled); values are bound. A
// record's bookmark is its rowid; the cursor walks the rows in rowid order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/DB.h"

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// AName as an SQL identifier: in double quotes, each inner quote doubled.
std::string QuoteIdentifier(const std::string& AName);

// One database file, opened in serialized threading mode, so that several threads may use it.
class TSQLiteConnection : public rtl::TComponent {
  QUV_CLASS(TSQLiteConnection, rtl::TComponent)
 public:
  explicit TSQLiteConnection(rtl::TComponent* AOwner = nullptr) : rtl::TComponent(AOwner) {}
  // Its tables are closed and forget it.
  ~TSQLiteConnection() override;

  const std::string& DatabaseName() const { return FDatabaseName; }
  // Closes an open database first.
  void SetDatabaseName(std::string AValue);
  // Opens the file, creating it when missing; EDatabaseError with SQLite's message on failure.
  void Open();
  // Closes its tables first.
  void Close();
  bool Connected() const { return FHandle != nullptr; }
  // Runs the host's own SQL (schema, pragmas); EDatabaseError on failure.
  void ExecSQL(const std::string& ASQL);

  sqlite3* Handle() const { return FHandle; }
  // EDatabaseError with the database's last message.
  [[noreturn]] void RaiseError(const std::string& AWhat) const;

 private:
  friend class TSQLiteTable;
  std::string FDatabaseName;
  sqlite3* FHandle = nullptr;
  std::vector<class TSQLiteTable*> FTables;
};

class TSQLiteTable : public TDataSet {
  QUV_CLASS(TSQLiteTable, TDataSet)
 public:
  explicit TSQLiteTable(rtl::TComponent* AOwner = nullptr) : TDataSet(AOwner) {}
  ~TSQLiteTable() override;

  TSQLiteConnection* Connection() const { return FConnection; }
  // Closes the table first.
  void SetConnection(TSQLiteConnection* AValue);
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string AValue);

 protected:
  // EDatabaseError without a connected connection, or when the table does not exist.
  std::vector<std::string> InternalOpen() override;
  void InternalClose() override;
  std::optional<int64_t> InternalFirst(std::vector<std::optional<std::string>>& AValues) override;
  std::optional<int64_t> InternalNext(int64_t APosition, std::vector<std::optional<std::string>>& AValues) override;
  std::optional<int64_t> InternalGoto(int64_t APosition, std::vector<std::optional<std::string>>& AValues) override;
  // One INSERT of the assigned columns, prepared once for each set of columns and kept.
  int64_t InternalInsert(const std::vector<const TField*>& AAssigned) override;

 private:
  sqlite3_stmt* Prepare(const std::string& ASQL);
  std::optional<int64_t> ReadRow(sqlite3_stmt* AStatement, std::vector<std::optional<std::string>>& AValues);
  void FinalizeStatements();

  TSQLiteConnection* FConnection = nullptr;
  std::string FTableName;
  sqlite3_stmt* FFirst = nullptr;
  sqlite3_stmt* FNext = nullptr;
  sqlite3_stmt* FGoto = nullptr;
  sqlite3_stmt* FInsert = nullptr;
  // The fields FInsert names, in order.
  std::vector<const TField*> FInsertFields;
};

}  // namespace data
