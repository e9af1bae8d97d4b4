// The data source handler on a real SQLite file: the row an entry appends (read back with the
// sqlite3 command-line tool), the columns Fields names, failures that add no row and leave no
// pending record, the record that stays current, the bound controls, and a data source that
// goes while set.
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingDataSourceOutputHandler.h"
#include "platform/data/SQLite.h"
#include "tests/logging/TempFolderTest.h"

namespace {

// Builds a Warning entry that lists all eight outputs. Each output text is a distinct bracketed
// placeholder, except the value, which is AValue, so every column a test reads can be traced to
// one output.
TQUVLoggerOutputInformation Entry(std::string AValue) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = TQUVLoggerLogLevel::Warning;
  info.Outputs = {loTimeStamp, loProcessID, loThreadID, loMemoryUsage, loLogLevel, loName, loValue, loType};
  info.TimeStampOutput = "[ts]";
  info.ProcessIDOutput = "[pid]";
  info.ThreadIDOutput = "[tid]";
  info.MemoryUsageOutput = "[mem]";
  info.LogLevelOutput = "[Warning]";
  info.NameOutput = "[n]";
  info.ValueOutput = std::move(AValue);
  info.TypeOutput = "[string]";
  return info;
}

// Each test gets a new SQLite file with an eight-column TEXT table named log, a table data set
// opened on it, and FSource pointing at that data set. The connection must be open before the
// CREATE TABLE, and the data set can only be opened once the table exists.
class DataSourceHandler : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    FConnection.SetDatabaseName(File("log.sqlite"));
    FConnection.Open();
    FConnection.ExecSQL(
        "CREATE TABLE log (ts TEXT, pid TEXT, tid TEXT, mem TEXT, level TEXT, name TEXT, value TEXT, type TEXT)");
    FTable.SetConnection(&FConnection);
    FTable.SetTableName("log");
    FTable.Open();
    FSource.SetDataSet(&FTable);
  }
  // Names the columns so that the row order ts, pid, tid, mem, level, name, value, type lines up
  // with Entry's placeholders under SELECT *.
  void NameAllColumns(TQUVLoggerDataSourceOutputHandlerFields& AFields) {
    AFields.SetTimeStamp("ts");
    AFields.SetProcessID("pid");
    AFields.SetThreadID("tid");
    AFields.SetMemoryUsage("mem");
    AFields.SetLogLevel("level");
    AFields.SetName("name");
    AFields.SetValue("value");
    AFields.SetType("type");
  }
  // What the sqlite3 tool prints for ASQL on the file.
  std::string Query(const std::string& ASQL) {
    // Runs the sqlite3 tool through the shell. It joins columns with '|' and prints NULL for
    // missing values, so an empty text and an unset column read differently. Stderr is merged so
    // tool errors show up in the compared text. ASQL must hold no double quote, because the shell
    // command wraps it in double quotes.
    const std::string command = "sqlite3 -separator '|' -nullvalue NULL '" + File("log.sqlite") + "' \"" + ASQL + "\" 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      // Reads until fread returns 0. If popen fails, the output stays empty, so the test's
      // expectation fails visibly.
      for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
      ::pclose(pipe);
    }
    return output;
  }
  // The message of a failed entry and of the cause nested in it.
  static std::string Failure(TQUVLoggerDataSourceOutputHandler& AHandler, const TQUVLoggerOutputInformation& AEntry) {
    // Gives "no failure" when Log does not throw, so the expectation prints what was expected
    // against that text.
    try {
      AHandler.Log(AEntry);
    } catch (const rtl::Exception& e) {
      std::string text = e.Message();
      try {
        // If e carries a nested data::EDatabaseError, its message is appended after " / ". Without
        // a nested exception, the text is the outer message alone.
        std::rethrow_if_nested(e);
      } catch (const data::EDatabaseError& cause) {
        text += " / " + cause.Message();
      }
      return text;
    }
    return "no failure";
  }

  data::TSQLiteConnection FConnection;
  data::TSQLiteTable FTable;
  data::TDataSource FSource{nullptr};
};

}  // namespace

// The value holds an apostrophe, double quotes and a percent sign, and it comes back from the file
// exactly as given.
TEST_F(DataSourceHandler, EveryNamedColumnGetsItsText) {
  TQUVLoggerDataSourceOutputHandler handler(&FSource);
  NameAllColumns(*handler.Fields());
  handler.Log(Entry("it's \"quoted\" 50%"));
  EXPECT_EQ(Query("SELECT * FROM log"), "[ts]|[pid]|[tid]|[mem]|[Warning]|[n]|it's \"quoted\" 50%|[string]\n");
}

// Even with no column named, Log still appends a row, and every column of it is NULL.
TEST_F(DataSourceHandler, AllNamesEmptyAppendsAnEmptyRow) {
  TQUVLoggerDataSourceOutputHandler handler(&FSource);
  handler.Log(Entry("v"));
  EXPECT_EQ(Query("SELECT * FROM log"), "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL\n");
}

// mem is named but loMemoryUsage is not among the outputs, so it gets an empty text, the nothing
// before the first '|'. name is not named at all, so it stays NULL.
TEST_F(DataSourceHandler, ColumnOutsideTheOutputsGetsAnEmptyText) {
  TQUVLoggerDataSourceOutputHandler handler(&FSource);
  handler.Fields()->SetMemoryUsage("mem");
  handler.Fields()->SetValue("value");
  TQUVLoggerOutputInformation entry = Entry("v");
  entry.Outputs = {loValue};
  handler.Log(entry);
  EXPECT_EQ(Query("SELECT mem, value, name FROM log"), "|v|NULL\n");
}

// Both a name the table lacks and one that looks like SQL fail each time with the same message. So
// a failed entry does not block the next one, and the name is looked up as a field, never run:
// sqlite_master still lists only log at the end.
TEST_F(DataSourceHandler, NameTheTableLacksFailsEveryEntryAndAddsNoRow) {
  for (const std::string& column : {std::string("missing"), std::string("x\"; DROP TABLE log; --")}) {
    TQUVLoggerDataSourceOutputHandler handler(&FSource);
    handler.Fields()->SetValue("value");
    handler.Fields()->SetType(column);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(Failure(handler, Entry("v")), "Could not append new record. / Field '" + column + "' not found");
    // No half-filled record stays to be posted by the data set's next move.
    EXPECT_EQ(FTable.State(), data::dsBrowse);
    // First is a data-set move. A pending insert would be posted here, so the zero count after it
    // shows that none was left.
    FTable.First();
    EXPECT_EQ(Query("SELECT count(*) FROM log"), "0\n");
  }
  EXPECT_EQ(Query("SELECT name FROM sqlite_master"), "log\n");
}

// The CHECK constraint refuses 'bad'. That entry must fail, and the 'good' entry after it must be
// the only row stored.
TEST_F(DataSourceHandler, RefusedValueFailsAndLaterEntriesStillGoIn) {
  FConnection.ExecSQL("CREATE TABLE strict (value TEXT CHECK (value <> 'bad'))");
  data::TSQLiteTable strict;
  strict.SetConnection(&FConnection);
  strict.SetTableName("strict");
  strict.Open();
  FSource.SetDataSet(&strict);
  TQUVLoggerDataSourceOutputHandler handler(&FSource);
  handler.Fields()->SetValue("value");
  const std::string failure = Failure(handler, Entry("bad"));
  // rfind with position 0 tests that failure starts with the prefix. The rest of the message comes
  // from SQLite.
  EXPECT_EQ(failure.rfind("Could not append new record. / Cannot insert into table strict", 0), 0u) << failure;
  handler.Log(Entry("good"));
  EXPECT_EQ(Query("SELECT value FROM strict"), "good\n");
}

// Two rows are inserted with SQL, behind the data set's back. Closing and reopening the table
// loads them, with 'first' as the current record. Each data-change notice checks that the table is
// browsing that record again.
TEST_F(DataSourceHandler, CurrentRecordStaysAndControlsHearNothingMeanwhile) {
  FConnection.ExecSQL("INSERT INTO log (name) VALUES ('first'), ('second')");
  FTable.Close();
  FTable.Open();
  TQUVLoggerDataSourceOutputHandler handler(&FSource);
  handler.Fields()->SetValue("value");
  int notices = 0;
  FSource.OnDataChange = [&](rtl::TObject*, data::TField*) {
    EXPECT_EQ(FTable.State(), data::dsBrowse);
    EXPECT_EQ(FTable.FieldByName("name").AsString(), "first");
    ++notices;
  };
  handler.Log(Entry("v"));
  // One notice once the controls are on again, on the record that was current.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(FTable.FieldByName("name").AsString(), "first");
  FSource.OnDataChange = nullptr;
  EXPECT_EQ(Query("SELECT count(*) FROM log WHERE value = 'v'"), "1\n");
}

// SetFields copies the names into the handler's own Fields object. The pointer stays the same, and
// later changes to the source object do not reach the handler.
TEST_F(DataSourceHandler, AssignedFieldsAreCopied) {
  TQUVLoggerDataSourceOutputHandler handler(&FSource);
  TQUVLoggerDataSourceOutputHandlerFields fields;
  NameAllColumns(fields);
  TQUVLoggerDataSourceOutputHandlerFields* own = handler.Fields();
  handler.SetFields(&fields);
  EXPECT_EQ(handler.Fields(), own);
  fields.SetValue("changed later");
  EXPECT_EQ(handler.Fields()->Value(), "value");
  EXPECT_EQ(handler.Fields()->TimeStamp(), "ts");
  EXPECT_EQ(handler.Fields()->Type(), "type");
}

// There are three ways to have no open data set: no data source, a data source without a data set,
// and a closed table. In each, CheckDataSet is false, Log drops the entry without throwing, and no
// row is written.
TEST_F(DataSourceHandler, WithoutAnOpenDataSetEntriesAreDropped) {
  TQUVLoggerDataSourceOutputHandler none;
  EXPECT_FALSE(none.CheckDataSet());
  EXPECT_NO_THROW(none.Log(Entry("v")));
  data::TDataSource empty(nullptr);
  TQUVLoggerDataSourceOutputHandler noDataSet(&empty);
  EXPECT_FALSE(noDataSet.CheckDataSet());
  EXPECT_NO_THROW(noDataSet.Log(Entry("v")));
  TQUVLoggerDataSourceOutputHandler closed(&FSource);
  FTable.Close();
  EXPECT_FALSE(closed.CheckDataSet());
  EXPECT_NO_THROW(closed.Log(Entry("v")));
  EXPECT_EQ(Query("SELECT count(*) FROM log"), "0\n");
}

// Only the entry logged before the data source is freed is stored. After the reset, the handler
// reports no data source and drops the next entry.
TEST_F(DataSourceHandler, FreedDataSourceIsForgotten) {
  auto source = std::make_unique<data::TDataSource>(nullptr);
  source->SetDataSet(&FTable);
  TQUVLoggerDataSourceOutputHandler handler(source.get());
  handler.Log(Entry("v"));
  source.reset();
  EXPECT_EQ(handler.DataSource(), nullptr);
  EXPECT_NO_THROW(handler.Log(Entry("v")));
  EXPECT_EQ(Query("SELECT count(*) FROM log"), "1\n");
}

// The argument list holds the data source as an rtl::TComponent*, which matches the constructor
// that takes a data source. Unregistering first leaves this handler as the only output, and
// Info(42) writes "[Value: 42]" to the value column.
TEST_F(DataSourceHandler, CreatedByClassWithADataSource) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  auto* handler = static_cast<TQUVLoggerDataSourceOutputHandler*>(logger.RegisterOutputHandlerClass(
      TQUVLoggerDataSourceOutputHandler::StaticClass(), {static_cast<rtl::TComponent*>(&FSource)}));
  EXPECT_EQ(handler->DataSource(), &FSource);
  handler->Fields()->SetValue("value");
  logger.Info(42);
  EXPECT_EQ(Query("SELECT value FROM log"), "[Value: 42]\n");
}
