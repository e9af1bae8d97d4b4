/*
 * Gives a data set over one SQLite table by keeping a few prepared statements per open table on a
 * shared connection handle. A TSQLiteConnection owns the handle and a list of the tables attached
 * to it, and a table adds or removes itself in SetConnection, so closing or destroying the
 * connection can close them first. On open a table reads its column names, then prepares SELECTs
 * that fetch the first row, the next row after a rowid, and the row at a rowid. Each read steps
 * one statement, copies the row and resets it; inserts reuse one INSERT while the same fields are
 * assigned.
 */
#include "platform/data/SQLite.h"

#include <sqlite3.h>

#include <algorithm>

namespace data {

// Doubles each inner quote, so the name `a"b` becomes `"a""b"`.
std::string QuoteIdentifier(const std::string& AName) {
  std::string quoted = "\"";
  for (const char c : AName) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// --- TSQLiteConnection --------------------------------------------------------------------------

TSQLiteConnection::~TSQLiteConnection() {
  while (!FTables.empty()) FTables.back()->SetConnection(nullptr);
  // Runs after every table has detached, so FTables is empty here and Close only closes the
  // handle.
  Close();
}

void TSQLiteConnection::SetDatabaseName(std::string AValue) {
  // Closing first means the open handle always belongs to the file FDatabaseName names.
  Close();
  FDatabaseName = std::move(AValue);
}

void TSQLiteConnection::Open() {
  if (FHandle) return;
  sqlite3* handle = nullptr;
  // SQLITE_OPEN_FULLMUTEX gives serialized mode, whose per-connection mutex InternalInsert takes.
  const int rc = sqlite3_open_v2(FDatabaseName.c_str(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails; the message is read from it before it
    // is closed here.
    const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    throw EDatabaseError("Cannot open " + FDatabaseName + ": " + message);
  }
  FHandle = handle;
}

void TSQLiteConnection::Close() {
  if (!FHandle) return;
  // Tables finalize their statements before the handle goes, so sqlite3_close_v2 can release it at
  // once.
  for (TSQLiteTable* table : FTables) table->Close();
  sqlite3_close_v2(FHandle);
  FHandle = nullptr;
}

void TSQLiteConnection::ExecSQL(const std::string& ASQL) {
  if (!FHandle) throw EDatabaseError("Database not connected");
  if (sqlite3_exec(FHandle, ASQL.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) RaiseError("SQL failed");
}

void TSQLiteConnection::RaiseError(const std::string& AWhat) const {
  throw EDatabaseError(AWhat + ": " + (FHandle ? sqlite3_errmsg(FHandle) : "not connected"));
}

// --- TSQLiteTable -------------------------------------------------------------------------------

TSQLiteTable::~TSQLiteTable() {
  Close();
  SetConnection(nullptr);
}

// Closes the table before it leaves a connection, so it never stays open on a handle it no longer
// belongs to.
void TSQLiteTable::SetConnection(TSQLiteConnection* AValue) {
  if (AValue == FConnection) return;
  Close();
  if (FConnection) std::erase(FConnection->FTables, this);
  FConnection = AValue;
  if (FConnection) FConnection->FTables.push_back(this);
}

void TSQLiteTable::SetTableName(std::string AValue) {
  Close();
  FTableName = std::move(AValue);
}

sqlite3_stmt* TSQLiteTable::Prepare(const std::string& ASQL) {
  sqlite3_stmt* statement = nullptr;
  // A length of -1 reads the SQL up to its terminating NUL; RaiseError never returns, so a
  // non-null statement is only returned on success.
  if (sqlite3_prepare_v3(FConnection->Handle(), ASQL.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK)
    FConnection->RaiseError("Cannot prepare a statement on table " + FTableName);
  return statement;
}

std::vector<std::string> TSQLiteTable::InternalOpen() {
  if (!FConnection || !FConnection->Connected()) throw EDatabaseError("Database not connected");
  std::vector<std::string> names;
  sqlite3_stmt* columns = Prepare("SELECT name FROM pragma_table_info(?1)");
  // SQLITE_STATIC is enough because FTableName is unchanged until the statement is finalized
  // below.
  sqlite3_bind_text(columns, 1, FTableName.data(), static_cast<int>(FTableName.size()), SQLITE_STATIC);
  while (sqlite3_step(columns) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(columns, 0)));
  sqlite3_finalize(columns);
  if (names.empty()) throw EDatabaseError("Table '" + FTableName + "' not found");
  // rowid comes first so that ReadRow's column i + 1 holds field i; for columns a and b of t:
  // SELECT rowid, "a", "b" FROM "t".
  std::string select = "SELECT rowid";
  for (const std::string& name : names) select += ", " + QuoteIdentifier(name);
  select += " FROM " + QuoteIdentifier(FTableName);
  try {
    FFirst = Prepare(select + " ORDER BY rowid LIMIT 1");
    // Moving forward asks for the smallest rowid above the current one, so rows inserted or
    // deleted meanwhile do not break the walk.
    FNext = Prepare(select + " WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
    FGoto = Prepare(select + " WHERE rowid = ?1");
  } catch (...) {
    // If a later Prepare fails, the statements already made are finalized; finalizing a null
    // statement does nothing.
    FinalizeStatements();
    throw;
  }
  return names;
}

void TSQLiteTable::FinalizeStatements() {
  for (sqlite3_stmt** statement : {&FFirst, &FNext, &FGoto, &FInsert}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  // Clearing the field list forces the next insert to prepare a new statement.
  FInsertFields.clear();
}

void TSQLiteTable::InternalClose() { FinalizeStatements(); }

std::optional<int64_t> TSQLiteTable::ReadRow(sqlite3_stmt* AStatement,
                                             std::vector<std::optional<std::string>>& AValues) {
  std::optional<int64_t> position;
  const int rc = sqlite3_step(AStatement);
  if (rc == SQLITE_ROW) {
    position = sqlite3_column_int64(AStatement, 0);
    // AValues' size, set by the caller, decides how many columns are read.
    for (size_t i = 0; i < AValues.size(); ++i) {
      const int column = static_cast<int>(i) + 1;
      // A NULL column resets the value, so NULL stays distinct from an empty string.
      if (sqlite3_column_type(AStatement, column) == SQLITE_NULL) {
        AValues[i].reset();
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(AStatement, column));
        // The byte count keeps text with embedded NUL bytes whole; the text must be copied before
        // the reset below invalidates it.
        AValues[i].emplace(text, static_cast<size_t>(sqlite3_column_bytes(AStatement, column)));
      }
    }
  }
  // Resetting and clearing bindings before raising leaves the statement ready for its next use
  // even after an error.
  sqlite3_reset(AStatement);
  sqlite3_clear_bindings(AStatement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) FConnection->RaiseError("Cannot read table " + FTableName);
  return position;
}

std::optional<int64_t> TSQLiteTable::InternalFirst(std::vector<std::optional<std::string>>& AValues) {
  return ReadRow(FFirst, AValues);
}

std::optional<int64_t> TSQLiteTable::InternalNext(int64_t APosition, std::vector<std::optional<std::string>>& AValues) {
  sqlite3_bind_int64(FNext, 1, APosition);
  return ReadRow(FNext, AValues);
}

std::optional<int64_t> TSQLiteTable::InternalGoto(int64_t APosition, std::vector<std::optional<std::string>>& AValues) {
  sqlite3_bind_int64(FGoto, 1, APosition);
  return ReadRow(FGoto, AValues);
}

int64_t TSQLiteTable::InternalInsert(const std::vector<const TField*>& AAssigned) {
  // Statements are cached by the exact field pointers in order; {A, B} then {B, A} prepares again.
  if (!FInsert || FInsertFields != AAssigned) {
    sqlite3_finalize(FInsert);
    // Nulling first means a failing Prepare leaves no finalized statement behind.
    FInsert = nullptr;
    FInsertFields.clear();
    std::string sql = "INSERT INTO " + QuoteIdentifier(FTableName);
    if (AAssigned.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string columns, values;
      for (size_t i = 0; i < AAssigned.size(); ++i) {
        columns += (i ? ", " : "") + QuoteIdentifier(AAssigned[i]->FieldName());
        // For two fields the SQL becomes INSERT INTO "t" ("a", "b") VALUES (?, ?).
        values += (i ? ", ?" : "?");
      }
      sql += " (" + columns + ") VALUES (" + values + ")";
    }
    FInsert = Prepare(sql);
    FInsertFields = AAssigned;
  }
  for (size_t i = 0; i < AAssigned.size(); ++i) {
    const int parameter = static_cast<int>(i) + 1;
    if (AAssigned[i]->IsNull()) {
      sqlite3_bind_null(FInsert, parameter);
    } else {
      // The field keeps its text until the step below has run.
      const std::string& text = *AAssigned[i]->Value();
      sqlite3_bind_text64(FInsert, parameter, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
  }
  // The connection's lock keeps another thread's insert from coming between the step and the
  // rowid it gives.
  sqlite3_mutex* lock = sqlite3_db_mutex(FConnection->Handle());
  sqlite3_mutex_enter(lock);
  const int rc = sqlite3_step(FInsert);
  // Read while the lock is held, so the rowid is this insert's.
  const int64_t rowid = sqlite3_last_insert_rowid(FConnection->Handle());
  if (rc != SQLITE_DONE) {
    // The message is copied before the lock is released, while no other thread can overwrite it.
    const std::string message = sqlite3_errmsg(FConnection->Handle());
    sqlite3_mutex_leave(lock);
    sqlite3_reset(FInsert);
    sqlite3_clear_bindings(FInsert);
    throw EDatabaseError("Cannot insert into table " + FTableName + ": " + message);
  }
  sqlite3_mutex_leave(lock);
  sqlite3_reset(FInsert);
  sqlite3_clear_bindings(FInsert);
  return rowid;
}

}  // namespace data
