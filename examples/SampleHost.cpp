// A small host program: it creates a logger, adds a text file and a TCP server beside the
// console, logs a short tour of what an entry can hold, and saves its configuration.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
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

// One plain line per entry, as the console shows it.
class TSampleTextFileHandler : public TQUVLoggerCustomFileOutputHandler {
  QUV_CLASS(TSampleTextFileHandler, TQUVLoggerCustomFileOutputHandler)

 protected:
  void GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation, std::string& AText) override {
    TQUVLoggerUtils::AppendConcatenatedLogMessage(AText, AOutputInformation, true, 0);
    AText = TQUVLoggerUtils::StripHTML(std::move(AText));
    AText += "\r\n";
  }
};

void Tour(TQUVCustomLogger& ALogger) {
  ALogger.Info("Sample host started");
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

// A TCP server handler, so that a log viewer or any peer can connect and receive the entries;
// on the port given as the first argument, else 8887. None when the port cannot be listened on.
std::unique_ptr<TQUVLoggerTCPServerOutputHandler> StartTCPServer(int argc, char** argv) {
  const auto port = argc > 1 ? rtl::TryStrToInt(argv[1]) : TQUVLoggerTCPOutputHandler::DefaultPort;
  if (!port || *port < 0 || *port > 65535) {
    std::printf("Not a port number: %s; the TCP server handler is not started.\n", argv[1]);
    return nullptr;
  }
  try {
    auto server = std::make_unique<TQUVLoggerTCPServerOutputHandler>(nullptr, *port);
    std::printf("TCP server handler listening on port %d: connect a log viewer to receive the entries.\n",
                static_cast<int>(server->Server()->BoundPort()));
    std::fflush(stdout);  // before the console lines of the entries
    return server;
  } catch (const net::ESocketError& e) {
    std::printf("The TCP server handler is not started: %s\n", e.what());
    return nullptr;
  }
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

}  // namespace

int main(int argc, char** argv) {
  RegisterOrderTypes();
  TQUVCustomLogger logger;
  logger.SetOutputs({loTimeStamp, loThreadID, loLogLevel, loName, loValue, loType});
  TSampleTextFileHandler textFile;
  textFile.Clear();  // start the file anew on every run
  logger.RegisterOutputHandler(&textFile);
  const auto tcpServer = StartTCPServer(argc, argv);
  if (tcpServer) logger.RegisterOutputHandler(tcpServer.get());

  Tour(logger);
  SaveConfiguration(logger);

  if (tcpServer) logger.UnregisterOutputHandler(tcpServer.get());
  logger.UnregisterOutputHandler(&textFile);
  std::printf("\nThe entries are also in the text file %s\n", textFile.FileName().c_str());
  return 0;
}
