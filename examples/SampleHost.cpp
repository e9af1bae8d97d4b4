// A small host program: it creates a logger, adds a text file, a CSV file, a web page, the
// system log, a database table, a TCP server and a live page for web browsers beside the
// console, logs a short tour of what an entry can hold, and saves its configuration.
//
// SampleHost [port] [--wait seconds] [--stream] [--browser-port port]: the tour starts once a
// peer (a log viewer, or a browser showing the live page) has connected or after the wait (5 s;
// 0 does not wait); --stream repeats it until the program is stopped, so that a viewer
// connected later still gets entries. The live page is on port 8888 unless given.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "examples/SampleTCPServer.h"
#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingDataSourceOutputHandler.h"
#include "logging/QUVLoggingEventLogOutputHandler.h"
#include "logging/QUVLoggingHTMLMarkUp.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "logging/QUVLoggingTextOutputHandler.h"
#include "platform/data/SQLite.h"
#include "platform/fmx/Bitmap.h"
#include "platform/os/EventLog.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

// A small order model the host registers, so that the logger writes an order member by member.
struct TAddress {
  std::string Street = "12 Harbour Road";
  std::string City = "Lyon";
};
QUV_RECORD(TAddress)

namespace {

class TCustomer : public rtl::TObject {
  QUV_CLASS(TCustomer, rtl::TObject)
 public:
  std::string Name = "Ada Lovelace";
  int Orders = 7;
};

class TOrder : public rtl::TObject {
  QUV_CLASS(TOrder, rtl::TObject)
 public:
  int Number = 1042;
  TCustomer* Customer = nullptr;
  std::vector<int> Quantities{3, 1, 12};
  TAddress ShipTo;
  double Total() const { return 99.5; }
};

// One line per member; the logger finds the members from here.
void RegisterOrderTypes() {
  rtti::RegisterRecord<TAddress>("TAddress").Field("Street", &TAddress::Street).Field("City", &TAddress::City);
  rtti::RegisterClass<TCustomer>().Property("Name", &TCustomer::Name).Property("Orders", &TCustomer::Orders);
  rtti::RegisterClass<TOrder>()
      .Property("Number", &TOrder::Number)
      .Property("Customer", &TOrder::Customer)
      .Property("Quantities", &TOrder::Quantities)
      .Property("ShipTo", &TOrder::ShipTo)
      .Property("Total", &TOrder::Total);
}

// A small PNG the host draws itself, pixel by pixel (a console program has no window system
// to paint with): a blue square with an orange disc.
void LogPicture(TQUVCustomLogger& ALogger) {
  constexpr int size = 48;
  fmx::TBitmap picture(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
      picture.SetPixel(x, y, dx * dx + dy * dy <= 32 * 32 ? 0xFFFFAB23 : 0xFF1E62D0);
    }
  rtl::TMemoryStream png;
  picture.SaveToStream(&png);
  png.SetPosition(0);
  ALogger.InfoFormat("A picture the host drew: {%pichex} (48 x 48 PNG)", {&png});
}

void Tour(TQUVCustomLogger& ALogger) {
  ALogger.Info("Sample host started");
  // Early in the tour, so that a log viewer shows it in its first screen.
  LogPicture(ALogger);
  ALogger.Trace("Trace: the finest detail");
  ALogger.Debug(3.25);
  ALogger.Warning("Disk space is getting low");
  ALogger.Error(404);
  ALogger.Custom("A custom entry");
  ALogger.InfoFormat("{%d} of {%d} steps done in {%.2f} s", {3, 5, 1.4567});
  ALogger.InfoValues({1, "two", 3.0, true});
  ALogger.Info("Nested work:");
  {
    TQUVLoggerIndentation indentation(ALogger);
    ALogger.Info("Grüße aus Köln, 東京からこんにちは, ¡hola!");
    TQUVLoggerIndentation deeper(ALogger);
    ALogger.Debug("two levels deep");
  }
  TCustomer customer;
  TOrder order;
  order.Customer = &customer;
  ALogger.Info("An order, member by member:");
  ALogger.Info(&order);
  try {
    throw std::runtime_error("Something went wrong");
  } catch (const std::exception& e) {
    ALogger.Exception(e);
  }
  ALogger.Info("Sample host done");
}

// The logger's settings and handlers, as an INI file and as a component stream, under the
// program's name in the documents folder.
void SaveConfiguration(TQUVCustomLogger& ALogger) {
  const std::string name = TQUVLoggerUtils::GetDefaultOutputFileName();
  try {
    ALogger.SaveConfigurationToFile("");
    std::printf("\nThe configuration is saved as an INI file in %s.config\n", name.c_str());
    ALogger.SaveConfigurationToFileStream("");
    std::printf("and as a component stream in %s.stream.config\n", name.c_str());
  } catch (const std::exception& e) {
    std::printf("\nThe configuration could not be saved: %s\n", e.what());
  }
}

// A table "log" in an SQLite file beside the other files, made on the first run.
struct TSampleDatabase {
  data::TSQLiteConnection Connection;
  data::TSQLiteTable Table;
  data::TDataSource Source{nullptr};
};

std::unique_ptr<TSampleDatabase> OpenSampleDatabase(const std::string& AFileName) {
  auto database = std::make_unique<TSampleDatabase>();
  try {
    database->Connection.SetDatabaseName(AFileName);
    database->Connection.Open();
    database->Connection.ExecSQL(
        "CREATE TABLE IF NOT EXISTS log (TimeStamp TEXT, ThreadID TEXT, Level TEXT, Name TEXT, Value TEXT, Type TEXT)");
    database->Table.SetConnection(&database->Connection);
    database->Table.SetTableName("log");
    database->Table.Open();
    database->Source.SetDataSet(&database->Table);
    // Named and registered, so that the saved component stream finds it again.
    database->Source.SetName("SampleLogSource");
    rtl::RegisterGlobalComponent(&database->Source);
  } catch (const std::exception& e) {
    std::printf("The database %s could not be opened: %s\n", AFileName.c_str(), e.what());
    return nullptr;
  }
  return database;
}

bool SystemLogReachable() {
  os::TEventSourceHandle handle = os::RegisterEventSource("", "SampleHost");
  os::DeregisterEventSource(handle);
  return handle != nullptr;
}

// The file: address of an absolute file name, each path segment percent-encoded.
std::string FileAddress(const std::string& AFileName) {
  std::string address = "file://";
  for (const std::string& segment : rtl::Split(std::filesystem::absolute(AFileName).string(), "/"))
    if (!segment.empty()) {
      address += '/';
      address += QUVLoggingHTMLMarkUp::PathSegment(segment);
    }
  return address;
}

struct TSampleOptions {
  int WaitSeconds = 5;
  bool Stream = false;
  int BrowserPort = TQUVLoggerBrowserOutputHandler::DefaultPort;
};

// The options after the optional port; a wrong one ends the program with the usage.
std::optional<TSampleOptions> ParseOptions(int argc, char** argv) {
  TSampleOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stream") {
      options.Stream = true;
    } else if (arg == "--wait" && i + 1 < argc) {
      const auto seconds = rtl::TryStrToInt(argv[++i]);
      if (!seconds || *seconds < 0) return std::nullopt;
      options.WaitSeconds = *seconds;
    } else if (arg == "--browser-port" && i + 1 < argc) {
      const auto port = rtl::TryStrToInt(argv[++i]);
      if (!port || *port < 0 || *port > 65535) return std::nullopt;
      options.BrowserPort = *port;
    } else if (i > 1 || arg.starts_with("--")) {
      return std::nullopt;
    }
  }
  return options;
}

// The live page on APort; says where, or why there is none.
std::unique_ptr<TQUVLoggerBrowserOutputHandler> StartLivePage(int APort) {
  try {
    auto page = std::make_unique<TQUVLoggerBrowserOutputHandler>(nullptr, APort);
    std::printf("Live page on port %d: open http://127.0.0.1:%d/ in a browser.\n", static_cast<int>(page->BoundPort()),
                static_cast<int>(page->BoundPort()));
    std::fflush(stdout);
    return page;
  } catch (const net::ESocketError& e) {
    std::printf("The live page is not served: %s\n", e.what());
    return nullptr;
  }
}

// Until the first peer (a log viewer or a live page) has connected, for at most ASeconds.
void WaitForPeer(const TQUVLoggerTCPServerOutputHandler* AServer, const TQUVLoggerBrowserOutputHandler* ALivePage,
                 int ASeconds) {
  const bool server = AServer && AServer->Server();
  if (ASeconds == 0 || (!server && !ALivePage)) return;
  std::printf("Waiting up to %d s for a peer (a log viewer or a live page) to connect...\n", ASeconds);
  std::fflush(stdout);
  const auto connected = [&] {
    return (server && AServer->Server()->ConnectionCount() > 0) || (ALivePage && ALivePage->PageCount() > 0);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ASeconds);
  while (!connected() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

volatile std::sig_atomic_t GStopRequested = 0;

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TSampleOptions> options = ParseOptions(argc, argv);
  if (!options) {
    std::printf("usage: SampleHost [port] [--wait seconds] [--stream] [--browser-port port]\n");
    return 2;
  }
  const bool portGiven = argc > 1 && !std::string(argv[1]).starts_with("--");
  RegisterOrderTypes();
  TQUVCustomLogger logger;
  logger.SetOutputs({loTimeStamp, loThreadID, loLogLevel, loName, loValue, loType});
  // Each file is started anew on every run, in the documents folder under the program's name.
  TQUVLoggerTextOutputHandler textFile;
  TQUVLoggerCSVOutputHandler csvFile;
  TQUVLoggerHTMLOutputHandler htmlFile;
  for (TQUVLoggerBaseOutputHandler* file : std::initializer_list<TQUVLoggerBaseOutputHandler*>{&textFile, &csvFile, &htmlFile}) {
    file->Clear();
    logger.RegisterOutputHandler(file);
  }
  // Every entry also goes to the system log, and into a row of the database's table.
  TQUVLoggerEventLogOutputHandler systemLog;
  logger.RegisterOutputHandler(&systemLog);
  const std::string databaseFile = TQUVLoggerUtils::GetDefaultOutputFileName() + ".sqlite";
  const std::unique_ptr<TSampleDatabase> database = OpenSampleDatabase(databaseFile);
  TQUVLoggerDataSourceOutputHandler table(database ? &database->Source : nullptr);
  TQUVLoggerDataSourceOutputHandlerFields& columns = *table.Fields();
  columns.SetTimeStamp("TimeStamp");
  columns.SetThreadID("ThreadID");
  columns.SetLogLevel("Level");
  columns.SetName("Name");
  columns.SetValue("Value");
  columns.SetType("Type");
  logger.RegisterOutputHandler(&table);
  const auto tcpServer = StartSampleTCPServer(portGiven ? 2 : 1, argv);
  if (tcpServer) logger.RegisterOutputHandler(tcpServer.get());
  const auto livePage = StartLivePage(options->BrowserPort);
  if (livePage) logger.RegisterOutputHandler(livePage.get());
  WaitForPeer(tcpServer.get(), livePage.get(), options->WaitSeconds);

  Tour(logger);
  SaveConfiguration(logger);
  if (options->Stream) {
    std::signal(SIGINT, [](int) { GStopRequested = 1; });
    std::signal(SIGTERM, [](int) { GStopRequested = 1; });
    std::printf("\nRepeating the tour every second until stopped (Ctrl+C).\n");
    std::fflush(stdout);
    while (!GStopRequested) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (!GStopRequested) Tour(logger);
    }
  }

  if (tcpServer) logger.UnregisterOutputHandler(tcpServer.get());
  if (livePage) logger.UnregisterOutputHandler(livePage.get());
  logger.UnregisterOutputHandlers({&textFile, &csvFile, &htmlFile, &systemLog, &table});
  std::printf("\nThe entries are also in the text file %s,\nthe CSV file %s\nand a web page: open %s in a browser.\n",
              textFile.FileName().c_str(), csvFile.FileName().c_str(), FileAddress(htmlFile.FileName()).c_str());
  if (SystemLogReachable())
    std::printf("They went to this computer's system log under the source %s (journalctl -t %s shows them).\n",
                systemLog.Source().c_str(), systemLog.Source().c_str());
  else
    std::printf("This computer has no system log at %s, so the event log handler dropped its entries.\n",
                os::EventLogSocketPath().c_str());
  if (database)
    std::printf("Each entry is also a row of the table \"log\" in the SQLite file %s\n(sqlite3 %s \"SELECT * FROM log\").\n",
                databaseFile.c_str(), databaseFile.c_str());
  return 0;
}
