// 10,000 entries appended through the data source handler beside a raw loop of the same
// prepared INSERT with the same bound texts. Both sides write to a file of their own with the
// same journal mode and synchronous setting, one transaction per row. The raw loop is a peer
// and talks to SQLite itself.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "InterleavedRuns.h"
#include "RatioReporter.h"
#include "logging/QUVLoggingDataSourceOutputHandler.h"
#include "platform/data/SQLite.h"

namespace {

// Each timed round appends this many rows, and the items reported are rounds times Rows, so the
// rate is rows per second.
constexpr int Rows = 10000;
// Both sides run this same script on a fresh file. The columns are the names the handler's fields
// map to and the raw INSERT lists. The CREATE TABLE has no IF NOT EXISTS, so it needs the empty
// file that TBenchDatabase gives.
const char* const Schema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
    "CREATE TABLE log (ts TEXT, pid TEXT, tid TEXT, mem TEXT, level TEXT, name TEXT, value TEXT, type TEXT)";

// One fixed entry with all eight outputs filled in, so every row written carries the same eight
// texts.
TQUVLoggerOutputInformation Entry() {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = TQUVLoggerLogLevel::Info;
  info.Outputs = {loTimeStamp, loProcessID, loThreadID, loMemoryUsage, loLogLevel, loName, loValue, loType};
  info.TimeStampOutput = "[12/14/2026 16:20:05]";
  info.ProcessIDOutput = "[4242]";
  info.ThreadIDOutput = "[4243]";
  info.MemoryUsageOutput = "[Memory usage: 10.5 MB]";
  info.LogLevelOutput = "[Info]";
  info.NameOutput = "[Name: counter]";
  info.ValueOutput = "[Value: 42]";
  info.TypeOutput = "[Type: Integer]";
  return info;
}

// A fresh database file for one side, removed afterwards.
class TBenchDatabase {
 public:
  // The name carries the process id, so two sides or two concurrent runs never share a file. The
  // Remove here clears anything left by an earlier run with the same name, so CREATE TABLE finds
  // no table.
  explicit TBenchDatabase(const char* AName)
      : FFile((std::filesystem::temp_directory_path() /
               (std::string(AName) + "-" + std::to_string(::getpid()) + ".sqlite"))
                  .string()) {
    Remove();
  }
  ~TBenchDatabase() { Remove(); }
  const std::string& File() const { return FFile; }

 private:
  void Remove() const {
    // WAL mode leaves the -wal and -shm files beside the database, so all three go. A name that
    // does not exist is not an error for std::filesystem::remove.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(FFile + suffix);
  }
  std::string FFile;
};

void DataSourceHandler(benchmark::State& AState) {
  const TQUVLoggerOutputInformation entry = Entry();
  for (auto _ : AState) {
    // Opening the database, running the schema and wiring the table, source and handler are kept
    // out of the measured time.
    AState.PauseTiming();
    {
      TBenchDatabase database("quv-bench-handler");
      data::TSQLiteConnection connection;
      connection.SetDatabaseName(database.File());
      connection.Open();
      connection.ExecSQL(Schema);
      data::TSQLiteTable table;
      table.SetConnection(&connection);
      table.SetTableName("log");
      table.Open();
      data::TDataSource source(nullptr);
      source.SetDataSet(&table);
      // Each setter below ties one output of the entry to the Schema column of that name.
      TQUVLoggerDataSourceOutputHandler handler(&source);
      TQUVLoggerDataSourceOutputHandlerFields& fields = *handler.Fields();
      fields.SetTimeStamp("ts");
      fields.SetProcessID("pid");
      fields.SetThreadID("tid");
      fields.SetMemoryUsage("mem");
      fields.SetLogLevel("level");
      fields.SetName("name");
      fields.SetValue("value");
      fields.SetType("type");
      AState.ResumeTiming();
      for (int i = 0; i < Rows; ++i) handler.Log(entry);
      // Timing stays paused as the block closes, so destroying the handler, table and connection
      // and removing the files is not measured either. The resume after it balances this pause.
      AState.PauseTiming();
    }
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * Rows);
}

void RawPreparedInsert(benchmark::State& AState) {
  const TQUVLoggerOutputInformation entry = Entry();
  // In the order the handler fills the columns.
  const std::array<const std::string*, 8> texts = {&entry.NameOutput,        &entry.ThreadIDOutput,
                                                   &entry.ProcessIDOutput,   &entry.LogLevelOutput,
                                                   &entry.MemoryUsageOutput, &entry.TimeStampOutput,
                                                   &entry.ValueOutput,       &entry.TypeOutput};
  for (auto _ : AState) {
    AState.PauseTiming();
    {
      TBenchDatabase database("quv-bench-raw");
      sqlite3* db = nullptr;
      // If the file exists, sqlite3_open_v2 opens it; otherwise it is created, in SQLite's
      // serialized threading mode.
      sqlite3_open_v2(database.File().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr);
      sqlite3_exec(db, Schema, nullptr, nullptr, nullptr);
      sqlite3_stmt* insert = nullptr;
      // A length of -1 reads the SQL up to its terminating NUL. SQLITE_PREPARE_PERSISTENT tells
      // SQLite the statement is kept and stepped many times.
      sqlite3_prepare_v3(db,
                         "INSERT INTO \"log\" (\"name\", \"tid\", \"pid\", \"level\", \"mem\", \"ts\", \"value\", "
                         "\"type\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
      AState.ResumeTiming();
      for (int i = 0; i < Rows; ++i) {
        // SQLite parameters count from 1, hence column + 1, and texts follows the INSERT's column
        // order. SQLITE_STATIC makes SQLite use the strings in place, which holds because entry
        // outlives the statement.
        for (int column = 0; column < 8; ++column)
          sqlite3_bind_text64(insert, column + 1, texts[column]->data(), texts[column]->size(), SQLITE_STATIC,
                              SQLITE_UTF8);
        // Outside a transaction each step commits on its own. Any result but SQLITE_DONE marks the
        // run as failed with SQLite's message.
        if (sqlite3_step(insert) != SQLITE_DONE) AState.SkipWithError(sqlite3_errmsg(db));
        // The reset readies the statement for the next row's bindings and step.
        sqlite3_reset(insert);
      }
      // Finalizing the statement and closing the database are excluded from the time, as the
      // handler's teardown is.
      AState.PauseTiming();
      sqlite3_finalize(insert);
      sqlite3_close(db);
    }
    AState.ResumeTiming();
  }
  AState.SetItemsProcessed(AState.iterations() * Rows);
}

// One round per repetition, since each round writes a whole 10,000-row file. Only the aggregates
// of the 15 repetitions are reported.
BENCHMARK(DataSourceHandler)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(RawPreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // When this returns false, the program ends with status 1 before any benchmark runs.
  if (!InitializeInterleavedRuns(argc, argv)) return 1;
  TRatioReporter reporter;
  // The reporter keeps each benchmark's times so PrintRatio can compare the two sides.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  // At least 0.8 of the raw loop's rate: at most 1.25 of its time.
  PrintRatio(reporter, "DataSourceHandler", "RawPreparedInsert", 1.25);
  return 0;
}
