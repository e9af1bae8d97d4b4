#pragma once
// The CSV file handler: a header row of column captions, then one delimited row per entry, in
// a ".csv" file.
#include <atomic>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Export.h"

// The header comes first in a file that is new or empty, so a handler that appends to a filled
// file writes none. A field that holds the delimiter, a double quote, CR or LF is quoted, its
// quotes doubled; a picture entry ("{%pic}") adds no row.
class QUV_EXPORT TQUVLoggerCSVOutputHandler : public TQUVLoggerCustomFileOutputHandler {
  QUV_CLASS(TQUVLoggerCSVOutputHandler, TQUVLoggerCustomFileOutputHandler)
 public:
  TQUVLoggerCSVOutputHandler() = default;
  explicit TQUVLoggerCSVOutputHandler(std::string AFileName);
  // The delimiter is one UTF-16 unit, written in UTF-8; a delimiter of 0 puts nothing between
  // the fields.
  TQUVLoggerCSVOutputHandler(std::string AFileName, char16_t ADelimiter);

  char16_t Delimiter() const { return FDelimiter; }
  void SetDelimiter(char16_t AValue) { FDelimiter = AValue; }

  void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void WriteValuesToRegistry(os::TRegistry& ARegistry) override;
  void ReadValuesFromRegistry(os::TRegistry& ARegistry) override;

 protected:
  void GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation, std::string& AText) override;
  std::string GetOutputExtension() const override { return ".csv"; }

 private:
  std::atomic<char16_t> FDelimiter{u';'};
  // Under the handler's lock: the delimiter's text in UTF-8, made again when it changes.
  char16_t FTextDelimiter = 0;
  std::string FDelimiterText;
};
