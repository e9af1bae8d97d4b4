#pragma once
// The text file handler: one plain line per entry, as the console shows it, in a ".log" file.
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Export.h"

// Each entry adds the console's line (the column texts, three blanks per indent level in
// front, no mark-up) and CR LF.
class QUV_EXPORT TQUVLoggerTextOutputHandler : public TQUVLoggerCustomFileOutputHandler {
  QUV_CLASS(TQUVLoggerTextOutputHandler, TQUVLoggerCustomFileOutputHandler)
 public:
  using TQUVLoggerCustomFileOutputHandler::TQUVLoggerCustomFileOutputHandler;

 protected:
  void GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation, std::string& AText) override;
};
