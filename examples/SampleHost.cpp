// A small host program: it creates a logger, adds a text file beside the console, and logs a
// short tour of what an entry can hold.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "logging/QUVLoggingCore.h"

namespace {

// One plain line per entry, as the console shows it.
class TSampleTextFileHandler : public TQUVLoggerCustomFileOutputHandler {
  QUV_CLASS(TSampleTextFileHandler, TQUVLoggerCustomFileOutputHandler)

 protected:
  std::string GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation) override {
    return TQUVLoggerUtils::StripHTML(TQUVLoggerUtils::GetConcatenatedLogMessage(AOutputInformation, true, 0)) +
           "\r\n";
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

}  // namespace

int main() {
  TQUVCustomLogger logger;
  logger.SetOutputs({loTimeStamp, loThreadID, loLogLevel, loName, loValue, loType});
  TSampleTextFileHandler textFile;
  textFile.Clear();  // start the file anew on every run
  logger.RegisterOutputHandler(&textFile);

  Tour(logger);

  logger.UnregisterOutputHandler(&textFile);
  std::printf("\nThe entries are also in the text file %s\n", textFile.FileName().c_str());
  return 0;
}
