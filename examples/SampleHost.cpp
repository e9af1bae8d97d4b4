// A small host program: it creates a logger, adds a text file, a CSV file, a web page and a
// TCP server beside the console, logs a short tour of what an entry can hold, and saves its configuration.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "examples/SampleTCPServer.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingHTMLMarkUp.h"
#include "logging/QUVLoggingHTMLOutputHandler.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "logging/QUVLoggingTextOutputHandler.h"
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

// The file: address of an absolute file name, each path segment percent-encoded.
std::string FileAddress(const std::string& AFileName) {
  std::string address = "file://";
  for (const std::string& segment : rtl::Split(std::filesystem::absolute(AFileName).string(), "/"))
    if (!segment.empty()) address += "/" + QUVLoggingHTMLMarkUp::PathSegment(segment);
  return address;
}

}  // namespace

int main(int argc, char** argv) {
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
  const auto tcpServer = StartSampleTCPServer(argc, argv);
  if (tcpServer) logger.RegisterOutputHandler(tcpServer.get());

  Tour(logger);
  SaveConfiguration(logger);

  if (tcpServer) logger.UnregisterOutputHandler(tcpServer.get());
  logger.UnregisterOutputHandlers({&textFile, &csvFile, &htmlFile});
  std::printf("\nThe entries are also in the text file %s,\nthe CSV file %s\nand a web page: open %s in a browser.\n",
              textFile.FileName().c_str(), csvFile.FileName().c_str(), FileAddress(htmlFile.FileName()).c_str());
  return 0;
}
