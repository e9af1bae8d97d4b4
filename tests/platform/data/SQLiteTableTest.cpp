// The data set over an SQLite table: appending, posting, cancelling, walking, bookmarks, the
// notices to bound controls, and names that only ever become quoted identifiers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "platform/data/SQLite.h"
#include "tests/platform/rtl/TempDir.h"

namespace {

// Each test gets a fresh SQLite file in a temporary folder with a table "log" whose value column
// is NOT NULL with a default, and a data set set to that table but not yet opened. The members are
// destroyed in reverse order: table, then connection, then folder.
class SQLiteTable : public ::testing::Test {
 protected:
  void SetUp() override {
    FConnection.SetDatabaseName(FFolder.File("db.sqlite"));
    FConnection.Open();
    FConnection.ExecSQL("CREATE TABLE log (id INTEGER PRIMARY KEY, name TEXT, value TEXT NOT NULL DEFAULT 'none')");
    FTable.SetConnection(&FConnection);
    FTable.SetTableName("log");
  }
  // Appends a row and posts it; afterwards the posted row is the current record.
  void Append(const std::string& AName, const std::string& AValue) {
    FTable.Append();
    FTable.FieldByName("name").SetAsString(AName);
    FTable.FieldByName("value").SetAsString(AValue);
    FTable.Post();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Walks from First until Eof, so the cursor ends past the last record.
    for (FTable.First(); !FTable.Eof(); FTable.Next()) names.push_back(FTable.FieldByName("name").AsString());
    return names;
  }

  TempDir FFolder;
  data::TSQLiteConnection FConnection;
  data::TSQLiteTable FTable;
};

}  // namespace

TEST(SQLiteIdentifiers, QuotedWithInnerQuotesDoubled) {
  EXPECT_EQ(data::QuoteIdentifier("log"), "\"log\"");
  // Inner quotes are doubled, so the whole injected text stays one identifier; even an empty name
  // gets its pair of quotes.
  EXPECT_EQ(data::QuoteIdentifier("x\"; DROP TABLE log; --"), "\"x\"\"; DROP TABLE log; --\"");
  EXPECT_EQ(data::QuoteIdentifier(""), "\"\"");
}

TEST_F(SQLiteTable, AppendPostWalkAndBookmarks) {
  FTable.Open();
  EXPECT_EQ(FTable.State(), data::dsBrowse);
  EXPECT_TRUE(FTable.Eof());
  // On an empty table no bookmark can be taken, and the returned one tests false.
  EXPECT_FALSE(FTable.GetBookmark());
  Append("a", "1");
  Append("b", "2");
  // The posted record is current.
  EXPECT_EQ(FTable.FieldByName("name").AsString(), "b");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  FTable.First();
  data::TBookmark first = FTable.GetBookmark();
  FTable.Next();
  // After Next moved to "b", the bookmark brings back "a"; its id is 1, the first INTEGER PRIMARY
  // KEY value.
  FTable.GotoBookmark(first);
  EXPECT_EQ(FTable.FieldByName("name").AsString(), "a");
  EXPECT_EQ(FTable.FieldByName("id").AsString(), "1");
  // Freeing also clears the caller's bookmark, so it tests false.
  FTable.FreeBookmark(first);
  EXPECT_FALSE(first);
  // A field left out takes the column's default; names ignore case.
  FTable.Append();
  FTable.FieldByName("NAME").SetAsString("c");
  FTable.Post();
  FTable.Close();
  // Closing and reopening reads the rows back from the table, so "value" shows the default SQLite
  // stored. The two Next calls reach the third row, "c".
  FTable.Open();
  FTable.Next();
  FTable.Next();
  EXPECT_EQ(FTable.FieldByName("value").AsString(), "none");
  EXPECT_FALSE(FTable.FieldByName("value").IsNull());
}

TEST_F(SQLiteTable, FailedPostStaysPendingAndCancelGoesBack) {
  FTable.Open();
  Append("a", "1");
  FTable.Append();
  FTable.FieldByName("name").SetAsString("half");
  FTable.FieldByName("value").Clear();  // NULL into NOT NULL
  // The failed post keeps the insert state with its edits, so the row can still be fixed or
  // cancelled.
  EXPECT_THROW(FTable.Post(), data::EDatabaseError);
  EXPECT_EQ(FTable.State(), data::dsInsert);
  // Cancel drops the pending row and goes back to the last posted record, "a".
  FTable.Cancel();
  EXPECT_EQ(FTable.State(), data::dsBrowse);
  EXPECT_EQ(FTable.FieldByName("name").AsString(), "a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
  // Fields take values only while appending.
  EXPECT_THROW(FTable.FieldByName("name").SetAsString("x"), data::EDatabaseError);
}

TEST_F(SQLiteTable, MissingNamesAreErrorsNotSQL) {
  FTable.Open();
  try {
    // The field name is only looked up, never put into SQL, and the error message repeats it as
    // given.
    FTable.FieldByName("x\"; DROP TABLE log; --");
    FAIL();
  } catch (const data::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'x\"; DROP TABLE log; --' not found");
  }
  FTable.Close();
  FTable.SetTableName("log\"; DROP TABLE log; --");
  // The quoted name matches no table, so Open fails and the data set stays closed.
  EXPECT_THROW(FTable.Open(), data::EDatabaseError);
  EXPECT_FALSE(FTable.Active());
  // A table whose name needs quoting works as any other.
  FConnection.ExecSQL("CREATE TABLE \"odd \"\"name\"\"\" (\"a b\" TEXT)");
  FTable.SetTableName("odd \"name\"");
  FTable.Open();
  FTable.Append();
  FTable.FieldByName("a b").SetAsString("it's");
  FTable.Post();
  FTable.First();
  EXPECT_EQ(FTable.FieldByName("a b").AsString(), "it's");
  FTable.SetTableName("log");
  FTable.Open();
  // Opening "log" again shows that the odd names earlier dropped nothing.
  EXPECT_TRUE(FTable.Active());
}

TEST_F(SQLiteTable, BoundControlsHearNothingWhileDisabled) {
  data::TDataSource source(nullptr);
  source.SetDataSet(&FTable);
  int notices = 0;
  // Each notice must come from the data source as its Sender.
  source.OnDataChange = [&](rtl::TObject* Sender, data::TField*) {
    EXPECT_EQ(Sender, &source);
    ++notices;
  };
  FTable.Open();
  EXPECT_GT(notices, 0);
  notices = 0;
  // Disabling nests: notices resume only after the second EnableControls, and the append made
  // meanwhile is reported once, as a single notice.
  FTable.DisableControls();
  FTable.DisableControls();
  Append("a", "1");
  FTable.EnableControls();
  EXPECT_EQ(notices, 0);
  FTable.EnableControls();
  EXPECT_EQ(notices, 1);
  // Nothing happened while disabled: nothing to tell.
  FTable.DisableControls();
  FTable.EnableControls();
  EXPECT_EQ(notices, 1);
}

TEST_F(SQLiteTable, EitherSideGoingClearsTheLink) {
  data::TDataSource source(nullptr);
  {
    data::TSQLiteTable table;
    table.SetConnection(&FConnection);
    table.SetTableName("log");
    // The table's destructor clears the source's link, so DataSet() reads null once the block
    // ends.
    source.SetDataSet(&table);
    EXPECT_EQ(source.DataSet(), &table);
  }
  EXPECT_EQ(source.DataSet(), nullptr);
  {
    data::TDataSource other(nullptr);
    // This source is destroyed while linked; FTable must forget it, or the Open below would call
    // its FAIL handler.
    other.SetDataSet(&FTable);
    other.OnDataChange = [](rtl::TObject*, data::TField*) { FAIL(); };
  }
  FTable.Open();  // the freed data source hears nothing
  {
    auto connection = std::make_unique<data::TSQLiteConnection>();
    connection->SetDatabaseName(FFolder.File("db.sqlite"));
    connection->Open();
    data::TSQLiteTable table;
    table.SetConnection(connection.get());
    table.SetTableName("log");
    table.Open();
    // Freeing the connection closes the table and clears its connection, so a later Open throws.
    connection.reset();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.Connection(), nullptr);
    EXPECT_THROW(table.Open(), data::EDatabaseError);
  }
}
