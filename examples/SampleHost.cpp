// A small host program: it creates a logger, adds a text file and a TCP server beside the
// console, logs a short tour of what an entry can hold, and saves its configuration.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "examples/SampleTCPServer.h"
#include "logging/QUVLoggingCore.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  TQUVCustomLogger logger;
  logger.SetOutputs({loTimeStamp, loThreadID, loLogLevel, loName, loValue, loType});
  TSampleTextFileHandler textFile;
  textFile.Clear();  // start the file anew on every run
  logger.RegisterOutputHandler(&textFile);
  const auto tcpServer = StartSampleTCPServer(argc, argv);
  if (tcpServer) logger.RegisterOutputHandler(tcpServer.get());

  Tour(logger);
  SaveConfiguration(logger);

  if (tcpServer) logger.UnregisterOutputHandler(tcpServer.get());
  logger.UnregisterOutputHandler(&textFile);
  std::printf("\nThe entries are also in the text file %s\n", textFile.FileName().c_str());
  return 0;
}
